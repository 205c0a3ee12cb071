// The scanner facade over layers that answer as the test says: which
// layers detection and re-activation try and in what order, the kind that
// results, polling and the callback, wedge capture and test mode.
#include "scanners/cScanner.h"

#include "services/cVellorPrefs.h"
#include "support/CueCatCapture.h"
#include "support/GlobalPrefsScope.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Which layer was asked, in order.
using TCalls = QStringList;

// The layers here hold references to the fixture's call list and flags, so a test can change what
// is present after the scanner has been built. The comma operator records the call first and then
// gives the flag as the result.
class TCueCat : public TCueCatLayer {
public:
    TCueCat(TCalls& calls, bool& present) : mCalls(calls), mPresent(present) {}
    bool connect() override { return mCalls << QStringLiteral("CueCat"), mPresent; }

private:
    TCalls& mCalls;
    bool& mPresent;
};

class THid : public TOPR3201Layer {
public:
    THid(TCalls& calls, bool& present) : mCalls(calls), mPresent(present) {}
    bool connect() override { return mCalls << QStringLiteral("OPR3201"), mPresent; }

private:
    TCalls& mCalls;
    bool& mPresent;
};

class TFlic : public TFlicScannerLayer {
public:
    TFlic(QStringList& barcodes, TCalls& calls, bool& present)
        : TFlicScannerLayer(barcodes), mList(barcodes), mCalls(calls), mPresent(present)
    {
    }
    bool connect() override { return mCalls << QStringLiteral("Flic"), mPresent; }
    bool activate(bool force) override { return mCalls << QStringLiteral("Flic activate %1").arg(force), mPresent; }
    bool tick() override
    {
        // The barcode goes into the list that the facade handed to the factory, so it shows up in
        // scanner.Barcodes().
        mCalls << QStringLiteral("Flic tick");
        mList << QStringLiteral("flic barcode");
        return true;
    }

private:
    QStringList& mList;
    TCalls& mCalls;
    bool& mPresent;
};

class TOpticon : public TOpticonScanner {
public:
    TOpticon(QStringList& barcodes, TCalls& calls, bool& present)
        : TOpticonScanner(barcodes), mCalls(calls), mPresent(present)
    {
    }
    // init() succeeds whether or not the scanner is present: loading the library and finding the
    // device are separate steps, and only connect() and activate() follow the flag.
    bool init() override { return mCalls << QStringLiteral("Opticon init"), true; }
    bool connect() override { return mCalls << QStringLiteral("Opticon"), mPresent; }
    bool activate(bool force) override { return mCalls << QStringLiteral("Opticon activate %1").arg(force), mPresent; }
    bool tick() override { return mCalls << QStringLiteral("Opticon tick"), true; }

private:
    TCalls& mCalls;
    bool& mPresent;
};

class TWebCam : public TWebCamScanner {
public:
    TWebCam(QStringList& barcodes, TCalls& calls) : TWebCamScanner(barcodes, {}), mCalls(calls) {}
    // There is no flag for the webcam: once asked, it connects. Detection and re-activation must
    // not ask it, or "Webcam" would turn up in the lists they are compared with.
    bool Connect() override { return mCalls << QStringLiteral("Webcam"), true; }

private:
    TCalls& mCalls;
};

class ScannerFacade : public ::testing::Test {
protected:
    // The factory uses calls and the four flags through this, and the layers keep references to
    // them. They are declared before scanner so that they are built before it and outlive it.
    ScannerFacade()
        : scanner({}, [this](QStringList& barcodes) {
              TScannerLayers layers;
              layers.cueCat = std::make_unique<TCueCat>(calls, cueCat);
              layers.opr3201 = std::make_unique<THid>(calls, hid);
              layers.flic = std::make_unique<TFlic>(barcodes, calls, flic);
              layers.opticon = std::make_unique<TOpticon>(barcodes, calls, opticon);
              layers.webCam = std::make_unique<TWebCam>(barcodes, calls);
              return layers;
          })
    {
    }
    // The layers asked, without the Opticon's library load.
    QStringList Tried() const
    {
        QStringList tried = calls;
        tried.removeAll(QStringLiteral("Opticon init"));
        return tried;
    }

    GlobalPrefsScope prefs;
    TCalls calls;
    bool cueCat = false, hid = false, flic = false, opticon = false;
    TScanner scanner;
};

TEST_F(ScannerFacade, DetectionStopsAtTheFirstLayerFoundInItsOrder)
{
    struct TCase {
        bool hid, cueCat, flic, opticon;
        QStringList tried;
        int kind;
    };
    const QString H = QStringLiteral("OPR3201"), C = QStringLiteral("CueCat"), F = QStringLiteral("Flic"),
                  O = QStringLiteral("Opticon");
    const TCase cases[] = {
        {true, true, true, true, {H}, stOPR3201},
        {false, true, true, true, {H, C}, stCueCat},
        {false, false, true, true, {H, C, F}, stFlic},
        {false, false, false, true, {H, C, F, O}, stOpticon},
        {false, false, false, false, {H, C, F, O}, stNone},
    };
    // One scanner serves all the cases, so each Connect() must detect afresh: after the first case
    // it holds stOPR3201, and the second must end as stCueCat. In the third, OPR3201 and CueCat
    // are asked and refuse, Flic answers, and Opticon is not asked although it is present.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        hid = c.hid, cueCat = c.cueCat, flic = c.flic, opticon = c.opticon;
        calls.clear();
        EXPECT_EQ(scanner.Connect(), c.kind != stNone);
        EXPECT_EQ(Tried(), c.tried);
        EXPECT_EQ(scanner.ScannerType(), c.kind);
        EXPECT_EQ(scanner.Connected(), c.kind != stNone);
    }
}

TEST_F(ScannerFacade, DetectionWithEveryDetectSettingOffTriesNothing)
{
    // All four flags are on, so only the settings can keep a layer from being asked. A forced
    // Activate() obeys them too.
    hid = cueCat = flic = opticon = true;
    Prefs->SetDetectOPR3201(false);
    Prefs->SetDetectCueCat(false);
    Prefs->SetDetectFlic(false);
    Prefs->SetDetectOpticon(false);
    EXPECT_FALSE(scanner.Connect());
    EXPECT_TRUE(Tried().isEmpty());
    EXPECT_EQ(scanner.ScannerType(), stNone);
    EXPECT_FALSE(scanner.Activate(true));
    EXPECT_TRUE(Tried().isEmpty());
    // The settings are saved with the settings object: the next test starts on.
    for (auto set : {&TVellorPrefs::SetDetectOPR3201, &TVellorPrefs::SetDetectCueCat, &TVellorPrefs::SetDetectFlic,
                     &TVellorPrefs::SetDetectOpticon})
        (Prefs->*set)(true);
}

TEST_F(ScannerFacade, ReactivationTriesEveryLayerOnlyWhenDisconnected)
{
    cueCat = opticon = true;
    EXPECT_TRUE(scanner.Activate(true));
    // Re-activation does not stop at a hit: CueCat answers and the others are still asked, in
    // another order than in detection. Two answers make the kind stMultiple.
    EXPECT_EQ(Tried(), (QStringList{"CueCat", "Flic activate 1", "Opticon activate 1", "OPR3201"}));
    EXPECT_EQ(scanner.ScannerType(), stMultiple);
    EXPECT_EQ(scanner.getScannerType(), QStringLiteral("Multiple"));
    EXPECT_TRUE(scanner.activeScanner(stCueCat));
    EXPECT_TRUE(scanner.activeScanner(stOpticon));
    // Connected: nothing is tried again.
    calls.clear();
    EXPECT_TRUE(scanner.Activate(false));
    EXPECT_TRUE(Tried().isEmpty());
    // The Opticon layer's init() still runs in this call, although no device is sought; Tried()
    // leaves it out.
    EXPECT_TRUE(calls.contains(QStringLiteral("Opticon init")));
}

TEST_F(ScannerFacade, OneLayerConnectsAndDisconnectsByItsKind)
{
    EXPECT_TRUE(scanner.connectScanner(stWebcam));
    EXPECT_EQ(scanner.ScannerType(), stWebcam);
    // stNone and stMultiple name no single layer, so there is nothing to connect.
    EXPECT_FALSE(scanner.connectScanner(stNone));
    EXPECT_FALSE(scanner.connectScanner(stMultiple));
    // The cueCat flag is false here, yet the kind becomes stMultiple: ActivateCueCat() counts the
    // wedge as present without a yes from connect().
    scanner.ActivateCueCat();
    EXPECT_EQ(scanner.ScannerType(), stMultiple);
    // The result does not tell whether a layer was dropped: it is false for stCueCat, which goes,
    // and for stNone, which changes nothing. The kind has to be read afterwards.
    EXPECT_FALSE(scanner.disconnectScanner(stCueCat));
    EXPECT_EQ(scanner.ScannerType(), stWebcam);
    EXPECT_FALSE(scanner.disconnectScanner(stNone));
    EXPECT_TRUE(scanner.Connected());
    scanner.disconnectScanner(stWebcam);
    EXPECT_FALSE(scanner.Connected());
    EXPECT_EQ(scanner.ScannerType(), stNone);
    for (int kind = stNone; kind <= stMultiple; ++kind)
        EXPECT_EQ(TScanner::getStatusString(kind), QStringLiteral("Unknown"));
}

TEST_F(ScannerFacade, TheCallbackRunsOnEveryTickUntilTheListIsCleared)
{
    // Two ticks with one waiting barcode give two calls, because Tick() does not empty the list. A
    // receiver has to clear it, or it is called again for the same barcodes.
    int called = 0;
    scanner.SetCallBack([&called] { ++called; });
    scanner.Tick();
    EXPECT_EQ(called, 0); // nothing waits
    scanner.Barcodes() << QStringLiteral("123");
    scanner.Tick();
    scanner.Tick();
    EXPECT_EQ(called, 2);
    scanner.Barcodes().clear();
    scanner.Tick();
    EXPECT_EQ(called, 2);
    // Cleared: barcodes pile up, nobody is called.
    scanner.ClearCallBack();
    scanner.Barcodes() << QStringLiteral("1") << QStringLiteral("2");
    scanner.Tick();
    EXPECT_EQ(called, 2);
    EXPECT_EQ(scanner.Barcodes().size(), 2);
}

TEST_F(ScannerFacade, OnlyPresentBatchScannersArePolled)
{
    scanner.Tick();
    EXPECT_TRUE(Tried().isEmpty());
    flic = true;
    scanner.connectScanner(stFlic);
    // connectScanner() has logged its own call, so the list is cleared to leave only what Tick()
    // asks.
    calls.clear();
    QStringList seen;
    // The copy is taken while the callback runs, which shows that the layers are polled before the
    // callback within the same tick.
    scanner.SetCallBack([&] { seen = scanner.Barcodes(); });
    scanner.Tick();
    EXPECT_EQ(Tried(), QStringList{"Flic tick"});
    EXPECT_EQ(seen, QStringList{"flic barcode"});
}

TEST_F(ScannerFacade, TheKindBeforeAWedgeScanReturnsAfterASuccessfulDecode)
{
    scanner.connectScanner(stWebcam);
    scanner.SetExtraBarcodeTypes({QStringLiteral("UA5")});
    scanner.AddCatPoop('.');
    scanner.AddCatPoop('x');
    EXPECT_EQ(scanner.ScannerType(), stCueCat);
    EXPECT_EQ(scanner.TypeBeforeCapture(), stWebcam);
    QString error;
    // A capture that is no CueCat output: the kind stays CueCat.
    EXPECT_FALSE(scanner.GoCat(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(scanner.ScannerType(), stCueCat);
    // This capture starts while the kind is already stCueCat and still returns to stWebcam, so the
    // remembered kind is not overwritten. The failed capture leaves nothing that spoils this one,
    // and success empties the error text.
    for (const char c : CueCatCapture("IBN", "9780306406157"))
        scanner.AddCatPoop(c);
    EXPECT_TRUE(scanner.GoCat(error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(scanner.ScannerType(), stWebcam);
    EXPECT_EQ(scanner.Barcodes(), QStringList{QStringLiteral("9780306406157")});
}

TEST_F(ScannerFacade, ScanningBelongsToOneWindow)
{
    // A window is told apart by its address, so two ints can serve as windows.
    int a = 0, b = 0;
    scanner.SetScanning(&a, true);
    EXPECT_TRUE(scanner.IsScanning(&a));
    EXPECT_FALSE(scanner.IsScanning(&b));
    scanner.SetScanning(&a, false);
    EXPECT_FALSE(scanner.IsScanning(&a));
}

TEST_F(ScannerFacade, SwitchingTestModeOffEmptiesTheList)
{
    // Turning the mode on leaves waiting barcodes alone; turning it off drops them, so they have
    // to be taken before that.
    scanner.Barcodes() << QStringLiteral("1");
    scanner.SetTestMode(true);
    EXPECT_EQ(scanner.Barcodes().size(), 1);
    scanner.SetTestMode(false);
    EXPECT_TRUE(scanner.Barcodes().isEmpty());
}

} // namespace
