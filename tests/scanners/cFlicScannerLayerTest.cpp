// The Bluetooth batch scanner's layer over a stand-in library whose
// answers the test sets: the version check, a stored connection against a
// configured one, busy answers, downloads, and the bounds on the loops.
#include "scanners/cFlicScannerLayer.h"

#include <QLibrary>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The stand-in's controls, reached through the same loaded library.
class TFakeFlic {
public:
    TFakeFlic() : mLibrary(QStringLiteral(IK_FAKE_FLICAPI))
    {
        // Its state outlives the layer's load and unload.
        mLibrary.setLoadHints(QLibrary::PreventUnloadHint);
        EXPECT_TRUE(mLibrary.load());
        mSet = reinterpret_cast<void (*)(const char*, int)>(mLibrary.resolve("fakeflic_set"));
        mAdd = reinterpret_cast<void (*)(const char*)>(mLibrary.resolve("fakeflic_add_barcode"));
        mCalls = reinterpret_cast<int (*)(const char*)>(mLibrary.resolve("fakeflic_calls"));
        reinterpret_cast<void (*)()>(mLibrary.resolve("fakeflic_reset"))();
    }
    void Set(const char* key, int value) { mSet(key, value); }
    void Add(const char* barcode) { mAdd(barcode); }
    int Calls(const char* name) { return mCalls(name); }

private:
    QLibrary mLibrary;
    void (*mSet)(const char*, int) = nullptr;
    void (*mAdd)(const char*) = nullptr;
    int (*mCalls)(const char*) = nullptr;
};

class FlicLayer : public ::testing::Test {
protected:
    FlicLayer()
    {
        layer.SetLibraryPath(QStringLiteral(IK_FAKE_FLICAPI));
        layer.AttachLogger([this](const QString& text, TQZLogLevel) { log << text; });
    }
    TFakeFlic fake;
    QStringList barcodes;
    QStringList log;
    TFlicScannerLayer layer{barcodes};
};

TEST_F(FlicLayer, ALibraryOlderThanVersion32IsNotUsed)
{
    fake.Set("version", 31);
    fake.Set("stored", 1);
    EXPECT_FALSE(layer.connect());
    EXPECT_FALSE(layer.IsLoaded());
    EXPECT_TRUE(log.contains(QStringLiteral("!!!FlicAPI.dll load failed!!!")));
    EXPECT_FALSE(layer.Open(TETHERED, true, true, true));
    EXPECT_EQ(fake.Calls("FlicConnectionOpen"), 0);
    EXPECT_EQ(fake.Calls("FlicConnectionConfigure"), 0);
}

TEST_F(FlicLayer, AStoredConnectionOpensWithoutConfiguring)
{
    fake.Set("stored", 1);
    EXPECT_TRUE(layer.connect());
    EXPECT_EQ(fake.Calls("FlicConnectionOpen"), 1);
    EXPECT_EQ(fake.Calls("FlicConnectionConfigure"), 0);
    // A download was asked for right after the open.
    EXPECT_EQ(fake.Calls("FlicRequestDownload"), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("!!!Flic not open - force configure!!!")));
    // The library is loaded once, however often it is asked.
    layer.Init();
    EXPECT_EQ(fake.Calls("FlicAPIGetVersion"), 1);
}

TEST_F(FlicLayer, WithoutAStoredConnectionTheScannerIsConfigured)
{
    // The open thread configures when the stored connection does not open.
    EXPECT_TRUE(layer.connect());
    EXPECT_EQ(fake.Calls("FlicConnectionOpen"), 1);
    EXPECT_EQ(fake.Calls("FlicConnectionConfigure"), 1);
    // Nothing to configure either: a second, forced attempt, then not open.
    layer.Close();
    fake.Set("configure", 0);
    EXPECT_FALSE(layer.connect());
    EXPECT_TRUE(log.contains(QStringLiteral("!!!Flic not open - force configure!!!")));
    EXPECT_EQ(fake.Calls("FlicConnectionOpen"), 2);
    EXPECT_EQ(fake.Calls("FlicConnectionConfigure"), 3);
    EXPECT_FALSE(layer.IsOpen());
}

TEST_F(FlicLayer, ADownloadWaitsWhileTheScannerIsBusyAndKeepsTheWindowLive)
{
    fake.Set("stored", 1);
    ASSERT_TRUE(layer.connect());
    fake.Set("busy", 3);
    fake.Add("9780306406157");
    fake.Add("76194134189801211");
    // Timers keep running while the download waits.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    EXPECT_TRUE(layer.tick());
    EXPECT_EQ(fake.Calls("FlicGetBarCodeCount"), 4);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(barcodes, (QStringList{"9780306406157", "76194134189801211"}));
    EXPECT_FALSE(layer.IsBusy());
}

TEST_F(FlicLayer, ALibraryThatNeverStopsAnsweringBusyOrFailingDoesNotHoldTheDownload)
{
    fake.Set("stored", 1);
    ASSERT_TRUE(layer.connect());
    layer.SetBusyWait(1);
    layer.SetDownloadLimits(5, 20);
    fake.Set("busy", -1);
    layer.DownloadBarcodes();
    EXPECT_EQ(fake.Calls("FlicGetBarCodeCount"), 6);
    EXPECT_TRUE(barcodes.isEmpty());
    // Barcodes waiting, but every read fails: the reader stops at its bound.
    fake.Set("busy", 0);
    fake.Add("1");
    fake.Set("errors", 1);
    layer.DownloadBarcodes();
    EXPECT_EQ(fake.Calls("FlicGetBarCode"), 20);
    EXPECT_EQ(layer.LastError(), QByteArray("device error"));
}

TEST_F(FlicLayer, OpenCallbacksRunOnceEach)
{
    fake.Set("stored", 1);
    QStringList ran;
    int tag = 0;
    layer.RegisterCallback([&ran] { ran << QStringLiteral("first"); });
    layer.RegisterCallback([&ran] { ran << QStringLiteral("dropped"); }, &tag);
    layer.RegisterCallback([&ran] { ran << QStringLiteral("last"); });
    layer.UnRegisterCallback(&tag);
    layer.Init();
    ASSERT_TRUE(layer.Open(TETHERED, true, false, true));
    EXPECT_EQ(ran, (QStringList{"last", "first"}));
    layer.Close();
    ASSERT_TRUE(layer.Open(TETHERED, true, false, true));
    EXPECT_EQ(ran.size(), 2);
}

TEST(FlicLibrary, AMissingLibraryLeavesTheLayerOff)
{
    QStringList barcodes;
    QStringList log;
    TFlicScannerLayer layer(barcodes);
    layer.SetLibraryPath(QStringLiteral("libflicapi.so"));
    layer.AttachLogger([&log](const QString& text, TQZLogLevel) { log << text; });
    EXPECT_FALSE(layer.connect());
    EXPECT_FALSE(layer.activate(true));
    EXPECT_TRUE(layer.tick());
    EXPECT_TRUE(barcodes.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("!!!FlicAPI.dll load failed!!!")));
}

} // namespace
