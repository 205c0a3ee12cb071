/*
 * Puts five scanner families behind one barcode list and one callback. The constructor takes over
 * or builds a layer per family; Connect(), Activate() and connectScanner() record in a flag per
 * family what answered, and Recompute() derives the connected state and the scanner type from
 * those flags. Barcodes gather in mBarcodes, for instance from the webcam layer or from GoCat().
 * Tick() has to be called regularly: it polls the Opticon and the Flic and then runs the callback
 * if barcodes are waiting.
 */
#include "scanners/cScanner.h"

#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"

#include <QCoreApplication>

namespace {

// With no Prefs object these four switches answer true, so detection is on unless a preference
// turns it off.
bool DetectOPR3201() { return !Prefs || Prefs->DetectOPR3201(); }
bool DetectCueCat() { return !Prefs || Prefs->DetectCueCat(); }
bool DetectFlic() { return !Prefs || Prefs->DetectFlic(); }
bool DetectOpticon() { return !Prefs || Prefs->DetectOpticon(); }

QString LibraryPath(const QString& setting, const QString& fileName)
{
    QString path;
    if (Prefs)
        path = Prefs->Ini().ReadString(QStringLiteral("Settings"), setting, QString()).trimmed();
    // A setting made of blanks only is empty after trimming, so it also falls back to the default
    // path.
    return path.isEmpty() ? TScanner::DefaultLibraryPath(fileName) : path;
}

} // namespace

QString TScanner::DefaultLibraryPath(const QString& fileName)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devices/") + fileName;
}

TScanner::TScanner(TCamBarcodeReaderFactory readerFactory, const TLayerFactory& layers)
{
    // The list is declared before the layers in the class, so it already exists here and outlives
    // the layers that keep a reference to it. A factory may fill just some of the slots; each
    // empty one gets the real layer below.
    TScannerLayers given = layers ? layers(mBarcodes) : TScannerLayers();
    mCueCat = given.cueCat ? std::move(given.cueCat) : std::make_unique<TCueCatLayer>();
    if (given.opticon) {
        mOpticon = std::move(given.opticon);
    } else {
        mOpticon = std::make_unique<TOpticonScanner>(mBarcodes);
        // The configured path goes only to a layer made here; one handed in keeps the path it came
        // with.
        mOpticon->SetLibraryPath(LibraryPath(QStringLiteral("Opticon Library"), QStringLiteral("libcsp2.so")));
    }
    if (given.flic) {
        mFlic = std::move(given.flic);
    } else {
        mFlic = std::make_unique<TFlicScannerLayer>(mBarcodes);
        mFlic->SetLibraryPath(LibraryPath(QStringLiteral("Flic Library"), QStringLiteral("libflicapi.so")));
    }
    mOPR3201 = given.opr3201 ? std::move(given.opr3201) : std::make_unique<TOPR3201Layer>();
    mWebCamScanner =
        given.webCam ? std::move(given.webCam) : std::make_unique<TWebCamScanner>(mBarcodes, std::move(readerFactory));
}

TScanner::~TScanner()
{
    // The Opticon releases its port and library, the Flic closes its
    // connection, the webcam hides its reader.
    mOpticon.reset();
    mCueCat.reset();
    mFlic.reset();
    mOPR3201.reset();
    mWebCamScanner.reset();
}

void TScanner::AttachLogger(TLogger logger)
{
    mLogger = logger;
    mCueCat->AttachLogger(logger);
    mFlic->AttachLogger(logger);
    mOpticon->AttachLogger(logger);
    mOPR3201->AttachLogger(logger);
    mWebCamScanner->AttachLogger(logger);
}

void TScanner::Log(const QString& text, TQZLogLevel level) const
{
    if (mLogger)
        mLogger(text, level);
}

void TScanner::Init()
{
    mOpticon->init();
    // Only the scanning window is forgotten. The presence flags, the waiting barcodes and the
    // callback survive, so Activate() can call this while devices are connected.
    mScanHandler = nullptr;
    mScanning = false;
}

QString TScanner::ScannerTypeName(int type)
{
    // The position in this table is the type's number, so its order must follow the scanner type
    // constants. Numbers outside 0 to 6, such as -1 or 7, give "None".
    static const char* const kNames[] = {"None", "Flic", "Opticon OPN", "CueCat", "HID Barcode", "Webcam", "Multiple"};
    return QString::fromLatin1(type >= 0 && type < int(std::size(kNames)) ? kNames[type] : kNames[0]);
}

// Returns how many families are present and sets the type from that. With Flic and Opticon both
// flagged the count is 2 and the type stMultiple; with Flic alone it is 1 and stFlic. mConnected
// is left to the caller.
int TScanner::updateScannerType()
{
    const std::pair<bool, int> kinds[] = {{mGotFlic, stFlic},
                                          {mGotOpticon, stOpticon},
                                          {mGotCueCat, stCueCat},
                                          {mGotOPR3201, stOPR3201},
                                          {mGotWebCam, stWebcam}};
    int count = 0;
    int found = stNone;
    for (const auto& [present, kind] : kinds)
        if (present) {
            ++count;
            found = kind;
        }
    mScannerType = count == 0 ? stNone : count == 1 ? found : stMultiple;
    return count;
}

void TScanner::Recompute()
{
    updateScannerType();
    mConnected = mGotFlic || mGotOpticon || mGotCueCat || mGotOPR3201 || mGotWebCam;
}

// Probes one family after another and stops at the first that answers, so at most one flag is set
// afterwards. If the OPR3201 answers, the CueCat, Flic and Opticon are not tried. The webcam is
// not probed here; it comes in through connectScanner().
bool TScanner::Connect()
{
    mGotFlic = mGotOpticon = mGotCueCat = mGotOPR3201 = mGotWebCam = false;
    if (DetectOPR3201())
        mGotOPR3201 = mOPR3201->connect();
    if (!mGotOPR3201 && DetectCueCat())
        mGotCueCat = mCueCat->connect();
    if (!mGotOPR3201 && !mGotCueCat && DetectFlic())
        mGotFlic = mFlic->connect();
    if (!mGotOPR3201 && !mGotCueCat && !mGotFlic && DetectOpticon())
        mGotOpticon = mOpticon->connect();
    Recompute();
    return mConnected;
}

bool TScanner::Activate(bool forceConfigure)
{
    Init();
    // Unlike Connect(), this tries each enabled family even after one has answered, so several can
    // be flagged and the type can become stMultiple. When already connected nothing is probed and
    // the existing flags stand.
    if (!mConnected) {
        if (DetectCueCat())
            mGotCueCat = mCueCat->connect();
        if (DetectFlic())
            mGotFlic = mFlic->activate(forceConfigure);
        if (DetectOpticon())
            mGotOpticon = mOpticon->activate(forceConfigure);
        if (DetectOPR3201())
            mGotOPR3201 = mOPR3201->connect();
    }
    Recompute();
    return mConnected;
}

bool TScanner::connectScanner(int type)
{
    // The flag is false while the layer connects, so Tick() or activeScanner() called in between
    // treats the device as absent. An unknown type changes no flag and returns false.
    bool result = false;
    switch (type) {
    case stFlic: mGotFlic = false; result = mGotFlic = mFlic->connect(); break;
    case stOpticon: mGotOpticon = false; result = mGotOpticon = mOpticon->connect(); break;
    case stCueCat: mGotCueCat = false; result = mGotCueCat = mCueCat->connect(); break;
    case stOPR3201: mGotOPR3201 = false; result = mGotOPR3201 = mOPR3201->connect(); break;
    case stWebcam: mGotWebCam = false; result = mGotWebCam = mWebCamScanner->Connect(); break;
    default: break;
    }
    Recompute();
    return result;
}

bool TScanner::disconnectScanner(int type)
{
    // The flag is cleared before the layer closes, so Tick() no longer polls it. The CueCat and
    // the OPR3201 have no closing call here; for them only the flag changes.
    bool result = false;
    switch (type) {
    case stFlic: mGotFlic = false; mFlic->Close(); result = mGotFlic; break;
    case stOpticon: mGotOpticon = false; mOpticon->disconnect(); result = mGotOpticon; break;
    case stCueCat: mGotCueCat = false; result = mGotCueCat; break;
    case stOPR3201: mGotOPR3201 = false; result = mGotOPR3201; break;
    case stWebcam: mGotWebCam = false; mWebCamScanner->Disconnect(); result = mGotWebCam; break;
    default: return false;
    }
    Recompute();
    return result;
}

void TScanner::ActivateCueCat()
{
    // Marks the CueCat as present without probing for it. If another family is already flagged,
    // the type becomes stMultiple rather than stCueCat.
    mGotCueCat = true;
    updateScannerType();
    mConnected = true;
}

bool TScanner::activeScanner(int type) const
{
    switch (type) {
    case stFlic: return mGotFlic;
    case stOpticon: return mGotOpticon;
    case stCueCat: return mGotCueCat;
    case stOPR3201: return mGotOPR3201;
    case stWebcam: return mGotWebCam;
    default: return false;
    }
}

void TScanner::AllowedType(const QString& codeType)
{
    mCueCat->AllowCodeType(codeType);
}

void TScanner::SetCallBack(TBarcodeCallback callback)
{
    mCallBackFunction = std::move(callback);
    // An empty function counts as no callback. ClearCallBack() resets only this flag, so Tick()
    // must test the flag and not the stored function.
    mCallBackSet = static_cast<bool>(mCallBackFunction);
}

void TScanner::Tick()
{
    if (mGotOpticon)
        mOpticon->tick();
    if (mGotFlic)
        mFlic->tick();
    // The list is not emptied here: the callback has to take the barcodes out, or it runs again on
    // the next tick.
    if (mCallBackSet && !mBarcodes.isEmpty()) {
        Log(QStringLiteral("TScanner.tick() - callback"), kLogTrace);
        Log(QStringLiteral("TScanner.callback"), kLogTrace);
        if (!mBarcodes.isEmpty()) {
            Log(QStringLiteral("TScanner.mCallBackFunction"), kLogTrace);
            // A copy: the callback may register another one.
            const TBarcodeCallback callback = mCallBackFunction;
            callback();
        }
    }
}

void TScanner::SetTestMode(bool on)
{
    mTestMode = on;
    // Leaving test mode also discards barcodes that no callback has taken yet.
    if (!on)
        mBarcodes.clear();
}

void TScanner::SetScanning(const void* form, bool on)
{
    // There is one slot for all windows, so the last call wins: if A turns scanning on and B then
    // turns it off, IsScanning(A) is false too.
    mScanHandler = form;
    mScanning = on;
}

bool TScanner::IsScanning(const void* form) const
{
    return form && mScanHandler == form && mScanning;
}

void TScanner::AddCatPoop(char character)
{
    // Only the first character of a capture saves the type. By the second it is already stCueCat,
    // and saving again would overwrite the type GoCat() has to restore.
    if (mScannerType != stCueCat) {
        mScannerTypeTemp = mScannerType;
        mScannerType = stCueCat;
    }
    mCueCat->AddCatPoop(quint8(character));
}

// Decodes the characters gathered by AddCatPoop(). Extra types are looked up before they are added
// because AllowCodeType() keeps duplicates, and the list would otherwise grow with each scan.
bool TScanner::GoCat(QString& errorText)
{
    // The product's extra code types (the comic add-ons) are allowed here, as
    // the windows set them on the facade.
    for (const QString& type : ExtraBarcodeTypes())
        if (!mCueCat->AllowedCodeType(type))
            mCueCat->AllowCodeType(type);
    QString message;
    bool result = false;
    if (mCueCat->DecodeCatPoop(message)) {
        errorText.clear();
        mBarcodes.append(QString::fromLatin1(mCueCat->Barcode()));
        // stNone means there is no earlier type to return to, so the type then stays stCueCat.
        if (mScannerTypeTemp != stNone)
            mScannerType = mScannerTypeTemp;
        result = !mBarcodes.isEmpty();
    } else {
        errorText = message;
    }
    // Runs after success and failure alike, and only once Barcode() has been read.
    mCueCat->CleanFurr();
    return result;
}
