// Phone discovery against a DNS-SD library of our own: the phones it
// announces are found with their TXT keys and addresses, and a run ends
// after the silence of the wait time or at once when stopped.
#include "sync/cBonjour.h"

#include "platform/dnssd/DnsSd.h"
#include "support/EventWait.h"

#include <QLibrary>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

void Configure(const char* phones, bool querySupported)
{
    QLibrary fake(QStringLiteral(IK_FAKE_DNSSD));
    using TConfigure = void (*)(const char*, int);
    auto configure = reinterpret_cast<TConfigure>(fake.resolve("FakeDnsSdConfigure"));
    ASSERT_NE(configure, nullptr);
    // Phones are separated by semicolons, and the fields of each by bars: name, host, port, TXT
    // entries, address. The setting outlives this function because QLibrary's destructor does not
    // unload the library.
    configure(phones, querySupported ? 1 : 0);
}

class BonjourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dnssd::SetLibraryPath(QStringLiteral(IK_FAKE_DNSSD));
        // The wait is static and shared by all browsers, so it is set again for each test; one
        // test below raises it to a minute.
        TBonjourBrowser::sWaitMs = 300;
    }
    std::vector<TBonjourService> Discover()
    {
        TBonjourBrowser browser;
        EXPECT_TRUE(browser.init());
        browser.SetServiceType("_morvane._tcp");
        browser.SetServiceDomain("local.");
        QObject receiver;
        bool ended = false;
        browser.Start(&receiver, [&ended] { ended = true; });
        // The limit is far above the 300 ms wait, so a slow machine passes while a browse that
        // never ends still fails.
        EXPECT_TRUE(WaitFor([&ended] { return ended; }, 10000));
        EXPECT_FALSE(browser.Running());
        return browser.Services();
    }
};

TEST_F(BonjourTest, AnnouncedPhonesAreFoundWithTheirAddresses)
{
    Configure("Kim's Phone|kims-phone.local.|5123|type=Comic,device=iphone4,version=2,ip=10.0.0.9|192.168.1.20;"
              "Old Pod|old-pod.local.|5124|type=Comic,version=1|192.168.1.21",
              true);
    const std::vector<TBonjourService> services = Discover();
    ASSERT_EQ(services.size(), 2u);
    // The order in which the phones arrive is not assumed: Kim's is picked by host and the other
    // is whichever remains.
    const TBonjourService& kim = services[0].mHost == "kims-phone.local." ? services[0] : services[1];
    const TBonjourService& pod = &kim == &services[0] ? services[1] : services[0];
    EXPECT_EQ(kim.servicePort(), 5123);
    // The A record overrides the address of the TXT record.
    EXPECT_EQ(kim.serviceIP(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(kim.ServiceType(), QStringLiteral("Comic"));
    EXPECT_EQ(kim.ServiceDevice(), QStringLiteral("iphone4"));
    EXPECT_EQ(kim.ServiceVersion(), 2);
    // The full service name is in DNS escaped form, where a space is written as a backslash and
    // its decimal code, 032.
    EXPECT_TRUE(kim.serviceName().startsWith(QStringLiteral("Kim's\\032Phone.")));
    // This phone announces no device key, so the default answers.
    EXPECT_EQ(pod.ServiceDevice(), QStringLiteral("iPhone"));
    EXPECT_EQ(pod.ServiceVersion(), 1);
}

TEST_F(BonjourTest, WithoutTheRecordQueryTheTxtAddressServes)
{
    // Names under .invalid never resolve, so looking up the host cannot supply an address either
    // and only the ip key is left.
    Configure("Kim|kims-phone.invalid.|5123|type=Comic,ip=10.0.0.9|", false);
    const std::vector<TBonjourService> services = Discover();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].serviceIP(), QStringLiteral("10.0.0.9"));
}

TEST_F(BonjourTest, NoPhoneGivesAnEmptyListAndStopEndsAtOnce)
{
    Configure("", true);
    EXPECT_TRUE(Discover().empty());
    // With a minute to wait, a Stop that sat out the silence would break the 5 second limit below.
    TBonjourBrowser::sWaitMs = 60000;
    TBonjourBrowser browser;
    ASSERT_TRUE(browser.init());
    browser.SetServiceType("_morvane._tcp");
    QObject receiver;
    browser.Start(&receiver, [] {});
    QElapsedTimer timer;
    timer.start();
    browser.Stop();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(browser.Running());
}

TEST(BonjourTxt, KeysAreWholeEntriesOfTheRecord)
{
    struct Case {
        QByteArray txt;
        const char* key;
        QString value;
    };
    // Each entry follows a byte with its length: "device=iphone4" has 14 characters, hence 0x0e.
    // The literals are split after that byte because a hex escape would otherwise swallow the "de"
    // of "device" as further digits.
    const Case cases[] = {
        {"\x0e" "device=iphone4", "device", QStringLiteral("iphone4")},
        // Whole keys only: "devicetype" and "xdevice" are other keys.
        {"\x0f" "devicetype=ipad" "\x0e" "device=iphone4", "device", QStringLiteral("iphone4")},
        {"\x0c" "xdevice=ipad" "\x0e" "device=iphone4", "device", QStringLiteral("iphone4")},
        {"\x0c" "xdevice=ipad", "device", QString()},
        // A value holding "device=" is no key either.
        {"\x0f" "name=device=pad", "device", QString()},
        {"\x0e" "DEVICE=iphone4", "device", QStringLiteral("iphone4")},
        // A length past the end stops the reading; nothing beyond it is taken.
        {"\x0a" "type=Comic" "\x40" "device=ipad", "device", QString()},
        {"\x01" "x" "\x0a" "type=Comic", "type", QStringLiteral("Comic")},
        {"\x0a" "type=Comic", "type", QStringLiteral("Comic")},
        {"\x0b" "version=2.1", "version", QStringLiteral("2")},
        {"\x0a" "type=Comic", "version", QString()},
    };
    for (const Case& test : cases)
        EXPECT_EQ(BonjourTxtValue(test.txt, test.key), test.value) << test.txt.toStdString();
    // A service that has received no record answers with the same defaults.
    TBonjourService service;
    EXPECT_EQ(service.ServiceDevice(), QStringLiteral("iPhone"));
    EXPECT_EQ(service.ServiceVersion(), 0);
    EXPECT_TRUE(service.ServiceType().isEmpty());
}

} // namespace
