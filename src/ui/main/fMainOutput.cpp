// The export, import and print commands of the File menu: which items each
// hands to its dialog, and how the window is put back together after it.
#include "ui/main/fMain.h"

#include "sync/cIPodExport.h"
#include "ui/sync/fExportIPod.h"
#include "comic/cComicImportSettings.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "ui/main/cMainViews.h"
#include "ui/main/cStatisticsChart.h"
#include "ui/main/fPrintItems.h"
#include "ui/output/fExportAsciiBase.h"
#include "ui/output/fExportXML.h"
#include "ui/output/fExportXSL.h"
#include "ui/output/fImportFromXML.h"
#include "ui/output/fTextImport.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTreeView>

std::unique_ptr<TDataRefList> TfmMain::ExportSelection(bool alwaysMainOnly) const
{
    // List types 0 and 1 list no collection items: the dialog offers all.
    if (GetSelectedCount() <= 0 || mListType == 0 || mListType == 1)
        return nullptr;
    auto selection = std::make_unique<TDataRefList>(nullptr, nullptr);
    const_cast<TfmMain*>(this)->GetSelectedItems(*selection, alwaysMainOnly || mListType == kListTypeMain);
    return selection;
}

TSortFieldRefList* TfmMain::CurrentSortFieldList(int listType) const
{
    return mViews ? mViews->GetCurrentSortFields(TListType(listType)) : nullptr;
}

TExportSource TfmMain::ExportSource(TDataRefList* selection) const
{
    TExportSource source;
    source.root = Root();
    source.selection = selection;
    source.selListType = mListType;
    source.mainSort = [this](int listType) { return CurrentSortFieldList(listType); };
    return source;
}

bool TfmMain::OpenExportDialog(const QString& kind, TDataRefList* selection)
{
    if (kind == QLatin1String("Export to iPod Notes"))
        return OpenIPodExport(selection);
    if (kind == QLatin1String("Export to Text"))
        return TfmExportAsciiBase::OpenForm(ExportSource(selection), this);
    if (kind == QLatin1String("Export to HTML"))
        return TfmExportXSL::OpenForm(ExportSource(selection), Root() ? Root()->GetFieldIDForFirstLetter() : 0, this);
    if (kind == QLatin1String("Export to XML"))
        return TfmExportXML::OpenForm(ExportSource(selection), this);
    qWarning("No export window of the kind %s", qPrintable(kind));
    return false;
}

void TfmMain::acExportAsciiExecute()
{
    // A cell being edited ends its edit: the export reads the stored value.
    if (mViews && mViews->tlMain)
        if (QWidget* editor = QApplication::focusWidget(); editor && mViews->tlMain->viewport()->isAncestorOf(editor))
            mViews->tlMain->setFocus(); // the editor commits as it loses the focus
    std::unique_ptr<TDataRefList> selection = ExportSelection(false);
    OpenPresetExportDialog(QStringLiteral("Export to Text"), selection.get());
}

void TfmMain::OpenPresetExportDialog(const QString& kind, TDataRefList* selection)
{
    SaveColumnWidths();
    OpenExportDialog(kind, selection);
    UpdateListViewColumns(false);
    RefreshCollectionTree();
    BuildColumnMenu();
    BuildSortMenu();
}

void TfmMain::acExportXSLExecute()
{
    std::unique_ptr<TDataRefList> selection = ExportSelection(false);
    OpenPresetExportDialog(QStringLiteral("Export to HTML"), selection.get());
}

void TfmMain::acExportXMLExecute()
{
    std::unique_ptr<TDataRefList> selection = ExportSelection(true);
    OpenExportDialog(QStringLiteral("Export to XML"), selection.get());
}

void TfmMain::acExportIPodExecute()
{
    // The notes export always gets a list, empty when nothing is selected.
    TDataRefList selection(nullptr, nullptr);
    GetSelectedItems(selection, true);
    OpenPresetExportDialog(QStringLiteral("Export to iPod Notes"), &selection);
}

void TfmMain::acExportPhoneExecute()
{
    std::unique_ptr<TDataRefList> selection = ExportSelection(false);
    OpenPhoneExport(selection.get());
}

bool TfmMain::OpenIPodExport(TDataRefList* selection)
{
    // Grouped by series, each series by issue number.
    TComicIPodProcess process(this);
    // No automatic sync changes the collection while it is written out.
    BlockSync(true, false);
    const bool done = TfmExportIPod::OpenForm(selection, &process, 10, 38, 1, int(CollectionStatusFilter()), this);
    BlockSync(false, false);
    return done;
}

QString TfmMain::DefaultPrinterName() const
{
    const QString name = QPrinterInfo::defaultPrinter().printerName();
    // Without any printer of the system a PDF file is still a printer.
    if (name.isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty())
        return QStringLiteral("PDF file");
    return name;
}

bool TfmMain::OpenPrintDialog(TDataRefList* selection)
{
    return TfmPrintItems::OpenForm(selection, mListType, QStringLiteral("print"), this,
                                   [this](int listType) { return CurrentSortFieldList(listType); });
}

void TfmMain::PrintItems(TDataRefList* selection)
{
    if (DefaultPrinterName().isEmpty()) {
        ShowInfoMessage(FormText(QStringLiteral("IDS_36"), QStringLiteral("Can not print. No default printer installed.")));
        return;
    }
    OpenPrintDialog(selection);
}

void TfmMain::acPrintDetailsReportExecute()
{
    std::unique_ptr<TDataRefList> selection = ExportSelection(false);
    SaveState();
    LockState();
    PrintItems(selection.get());
    selection.reset();
    UpdateListViewColumns(false);
    RefreshCollectionTree();
    UnlockState();
    RestoreState(nullptr, true, false);
    BuildColumnMenu();
    BuildSortMenu();
}

bool TfmMain::OpenTextImport(TImportSettings& settings)
{
    return TfmTextImport::OpenForm(this, Root(), settings);
}

void TfmMain::cmdImportFromTextClick()
{
    TRootItem* root = Root();
    if (!root)
        return;
    TComicImportSettings settings;
    if (OpenTextImport(settings) && !settings.mFileName.isEmpty()) {
        // The list must not be painted from items the merge may replace.
        SetListValid(false);
        const int oldNextID = root->NextIDValue();
        if (root->MergeFromTextFile(settings, true))
            SaveDatabase();
        SetListValid(true);
        RefreshCollectionTree();
        UpdateWindowCaption();
        if (root->NextIDValue() != oldNextID && mViews) {
            // The new comics are shown selected, in a list without folders.
            ShowView(0);
            mGroupFieldPreset = -1;
            ShowFolder(-1);
            RefreshCollectionTree();
            std::vector<int> ids;
            int firstIndex = -1;
            const TDataRefList* list = mViews->mCurrentList.get();
            for (int i = 0; list && i < list->Count(); ++i)
                if (TDataItem* item = list->getItem(i); item && item->Id() >= oldNextID) {
                    if (firstIndex < 0)
                        firstIndex = i;
                    ids.push_back(item->Id());
                }
            if (!ids.empty())
                mViews->SelectItemByIds(ids, firstIndex);
            if (mViews->tlMain)
                mViews->tlMain->setFocus();
        }
    }
    SetListValid(true);
}

bool TfmMain::OpenXmlImport()
{
    return TfmImportFromXML::OpenForm(this, Root(), &mImportReplaced);
}

void TfmMain::cmdImportFromXMLClick()
{
    // The list must not be painted from items the import replaces.
    SetListValid(false);
    OpenXmlImport();
    SetListValid(true);
    RefreshCollectionTree();
    UpdateWindowCaption();
    // Replaced comics go only now that no list of the window shows them.
    mImportReplaced.clear();
}

bool TfmMain::RunPrintPreview(const QImage& chart)
{
    QPrintPreviewDialog preview(this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&chart](QPrinter* printer) {
        // The chart as a picture, scaled into the page.
        QPainter painter(printer);
        const QRect page = painter.viewport();
        const QSize size = chart.size().scaled(page.size(), Qt::KeepAspectRatio);
        painter.setViewport(page.x(), page.y(), size.width(), size.height());
        painter.setWindow(chart.rect());
        painter.drawImage(0, 0, chart);
    });
    return preview.exec() == QDialog::Accepted;
}

void TfmMain::cmdPrintStatsClick()
{
    // Print colours (black on white) whatever the look shows on screen.
    if (chMain)
        RunPrintPreview(chMain->PrintImage());
}
