// The comic window's side of the details page and of the barcodes.
#include "ui/main/fMain.h"

#include "model/cData.h"
#include "services/IsbnUtils.h"
#include "services/Logger.h"
#include "services/ScannerFacade.h"
#include "ui/main/cMainViews.h"

void TfmMain::ConnectDetailsPage()
{
    mViews->Hooks().UpdateInfoPanel = [this] { UpdateInfoPanel(); };
}

// The facade's barcodes, else the phone app's last scan.
void TfmMain::SearchBarcodeOnline()
{
    QStringList barcodes = ScannerFacade() ? ScannerFacade()->Barcodes() : QStringList();
    if (barcodes.isEmpty() && PhoneScannerClient() && !PhoneScannerClient()->ScannedBarcode().isEmpty())
        barcodes << NormalizeBarcode(PhoneScannerClient()->ScannedBarcode().remove(QLatin1Char(' ')));
    OpenAddScreen(barcodes);
}

void TfmMain::OpenAddScreen(const QStringList& barcodes)
{
    // The add screen takes the barcodes itself, from the scanner's list or
    // the phone app's last scan, when it opens.
    LogMessage(QStringLiteral("OpenAddScreen: %1").arg(barcodes.size()), false, kLogTrace, CurrentLogLevel());
    acAddByQueryExecute();
}
