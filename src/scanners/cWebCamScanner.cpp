/*
 * Drives the webcam reader window through its handle and passes its barcodes on to the shared
 * list. InitReader() makes the window on first need, and Connect(), Activate() and
 * GetWebCamCount() all go through it. Hiding the window does not destroy it, so a later Connect()
 * reuses the same one with its callback still set.
 */
#include "scanners/cWebCamScanner.h"

#include "services/cVellorPrefs.h"

TWebCamScanner::TWebCamScanner(QStringList& barcodes, TCamBarcodeReaderFactory factory)
    : mFactory(std::move(factory)), mBarcodes(barcodes)
{
    Log(QStringLiteral("TWebCamScanner.Create"), kLogTrace);
}

TWebCamScanner::~TWebCamScanner()
{
    Deactivate();
}

// Can be called repeatedly: an existing reader is kept. With no factory, or one that returns null,
// the result is false and the next call tries again.
bool TWebCamScanner::InitReader()
{
    Log(QStringLiteral("TWebCamScanner.initReader - initreader"), kLogStep);
    if (mCamBarcodeReader) {
        Log(QStringLiteral("TWebCamScanner.initReader - already initialized"), kLogTrace);
    } else if (mFactory) {
        Log(QStringLiteral("TWebCamScanner.initReader - TfmCamBarcodeReader.CreateInstance"), kLogTrace);
        mCamBarcodeReader = mFactory();
        if (mCamBarcodeReader) {
            Log(QStringLiteral("TWebCamScanner.initReader - TfmCamBarcodeReader.SetBarcodeCallBack"), kLogTrace);
            // The callback holds this layer's address, which works because the layer owns the
            // reader.
            mCamBarcodeReader->SetBarcodeCallBack([this](const QString& barcode) { BarcodeCallback(barcode); });
        }
    }
    Log(QStringLiteral("TWebCamScanner.initReader - done"), kLogStep);
    return mCamBarcodeReader != nullptr;
}

bool TWebCamScanner::Connect()
{
    Log(QStringLiteral("TWebCamScanner.Connect"), kLogStep);
    Log(QStringLiteral("TWebCamScanner.Connect - InitReader"), kLogTrace);
    if (!InitReader())
        return false;
    Log(QStringLiteral("TWebCamScanner.Connect - RefreshWebCamList"), kLogTrace);
    // The list is refreshed before counting, so a webcam plugged in since the last call is
    // noticed.
    mCamBarcodeReader->RefreshWebCamList();
    Log(QStringLiteral("TWebCamScanner.Connect - WebcamCount > 0"), kLogTrace);
    if (mCamBarcodeReader->GetWebCamCount() <= 0) {
        // The message is shown through the reader, which therefore has to exist even when there is
        // no webcam to use.
        mCamBarcodeReader->ShowError(ScannerText(QStringLiteral("strNoWebcamsFound"), QStringLiteral("No webcams found.")));
        return false;
    }
    Log(QStringLiteral("TWebCamScanner.Connect - Activate"), kLogTrace);
    Activate();
    return true;
}

bool TWebCamScanner::Disconnect()
{
    Log(QStringLiteral("TWebCamScanner.Disconnect"), kLogStep);
    Log(QStringLiteral("TWebCamScanner.Disconnect - deactivate"), kLogTrace);
    Deactivate();
    return true;
}

void TWebCamScanner::Activate()
{
    Log(QStringLiteral("TWebCamScanner.Activate"), kLogStep);
    // Connect() arrives here with a reader already made; a direct call may not, and without a
    // reader nothing is shown.
    if (!mCamBarcodeReader) {
        Log(QStringLiteral("TWebCamScanner.Activate - initreader"), kLogTrace);
        InitReader();
    }
    if (mCamBarcodeReader) {
        Log(QStringLiteral("TWebCamScanner.Activate - mCamBarcodeReader.Show"), kLogTrace);
        Log(QStringLiteral("TWebCamScanner.Activate - mCamBarcodeReader.BringToFront"), kLogTrace);
        mCamBarcodeReader->ShowReader();
    }
}

void TWebCamScanner::Deactivate()
{
    Log(QStringLiteral("TWebCamScanner.Deactivate"), kLogTrace);
    if (mCamBarcodeReader) {
        Log(QStringLiteral("TWebCamScanner.Deactivate - mCamBarcodeReader.Hide"), kLogTrace);
        mCamBarcodeReader->HideReader();
    }
}

void TWebCamScanner::BarcodeCallback(const QString& barcode)
{
    Log(QStringLiteral("TWebCamScanner.BarcodeCallback"), kLogTrace);
    // An empty barcode would make the list non-empty and so trigger the facade's callback for
    // nothing. Repeated barcodes are kept.
    if (barcode.isEmpty())
        return;
    Log(QStringLiteral("TWebCamScanner.BarcodeCallback - add barcode: %1").arg(barcode), kLogStep);
    mBarcodes.append(barcode);
}

int TWebCamScanner::GetWebCamCount()
{
    Log(QStringLiteral("TWebCamScanner.GetWebCamCount"), kLogTrace);
    // With detection switched off the answer is 0 before any reader window is made. Connect() does
    // not consult this preference, so an explicit request still works.
    if (Prefs && !Prefs->DetectWebCam())
        return 0;
    Log(QStringLiteral("TWebCamScanner.GetWebCamCount - initreader"), kLogTrace);
    if (!InitReader())
        return 0;
    Log(QStringLiteral("TWebCamScanner.GetWebCamCount - refreshwebcamlist"), kLogTrace);
    mCamBarcodeReader->RefreshWebCamList();
    Log(QStringLiteral("TWebCamScanner.GetWebCamCount - webcamcount"), kLogTrace);
    const int count = mCamBarcodeReader->GetWebCamCount();
    Log(QStringLiteral("TWebCamScanner.GetWebCamCount: %1").arg(count), kLogTrace);
    return count;
}

// Tells whether a webcam can be found, not whether the reader is showing. It may create the reader
// on the way, but it does not show it.
bool TWebCamScanner::GetConnected()
{
    Log(QStringLiteral("TWebCamScanner.GetConnected"), kLogTrace);
    const bool connected = GetWebCamCount() > 0;
    Log(QStringLiteral("TWebCamScanner.GetConnected: %1").arg(connected ? QStringLiteral("Yes") : QStringLiteral("No")),
        kLogTrace);
    return connected;
}
