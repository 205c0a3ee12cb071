// The hot key's wedge scan: it runs for the window that asked, and only
// with no device layer connected does the wedge scanner become the known one.
#include "services/ScannerFacade.h"

#include <gtest/gtest.h>

namespace {

class TDeviceWedgeScanner : public TKeyboardWedgeScanner {
public:
    explicit TDeviceWedgeScanner(bool connected) : mConnected(connected) {}
    bool Connected() const override { return mConnected; }

private:
    bool mConnected;
};

} // namespace

TEST(ScannerFacadeTest, WedgeScanRunsForItsWindowAndKeepsAConnectedDevice)
{
    struct Case {
        bool connected;
        int expectedType;
    };
    const Case cases[] = {{false, stCueCat}, {true, stNone}};
    for (const Case& c : cases) {
        TDeviceWedgeScanner scanner(c.connected);
        const int form = 0;
        const int otherForm = 0;
        scanner.StartWedgeScan(&form);
        EXPECT_TRUE(scanner.IsScanning(&form)) << c.connected;
        EXPECT_FALSE(scanner.IsScanning(&otherForm)) << c.connected;
        EXPECT_EQ(scanner.ScannerType(), c.expectedType) << c.connected;
    }
}
