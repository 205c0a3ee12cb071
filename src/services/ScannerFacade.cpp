#include "services/ScannerFacade.h"

void TScannerFacade::StartWedgeScan(const void* form)
{
    SetScanning(form, true);
    if (!Connected())
        ActivateCueCat();
}

void TKeyboardWedgeScanner::SetScanning(const void* form, bool on)
{
    if (on) {
        // A new scan starts from nothing.
        mScanningForm = form;
        mKeys.clear();
    } else if (mScanningForm == form) {
        mScanningForm = nullptr;
    }
}

bool TKeyboardWedgeScanner::GoCat(QString& errorText)
{
    // A wedge types the barcode as plain characters; anything else it sent
    // (a prefix of control characters, blanks) is not part of it.
    QString barcode;
    for (const char character : mKeys)
        if (character > ' ' && character < 127)
            barcode += QLatin1Char(character);
    mKeys.clear();
    if (barcode.isEmpty()) {
        errorText = QStringLiteral("The scanner sent no barcode. Please scan again.");
        return false;
    }
    mBarcodes.append(barcode);
    return true;
}

namespace {

TScannerFacade* gScanner = nullptr;
TPhoneScannerClient* gPhoneScanner = nullptr;

} // namespace

TScannerFacade* GlobalScannerFacade()
{
    return gScanner;
}

void SetGlobalScannerFacade(TScannerFacade* scanner)
{
    gScanner = scanner;
}

TPhoneScannerClient* GlobalPhoneScanner()
{
    return gPhoneScanner;
}

void SetGlobalPhoneScanner(TPhoneScannerClient* scanner)
{
    gPhoneScanner = scanner;
}
