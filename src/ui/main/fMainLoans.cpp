// Lending and returning comics, the side chart's commands, the options and
// their follow-up, the maker's web links, currency conversion, the details
// page saved or copied, a cover dropped on the details area, and the image
// viewers the details page opens.
#include "ui/main/fMain.h"
#include "ui/tools/fStats.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cLoans.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/ImageFileNames.h"
#include "services/ImageUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/tools/fLoan.h"
#include "ui/tools/fLoanManager.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/tools/fConvertCurrency.h"
#include "ui/edit/fDataItemImages.h"
#include "ui/filters/fSelectKVXFields.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fFullSizeImage.h"
#include "ui/main/fImagesPopup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QTimer>

namespace {
// These two names form the entry from which acWebAffiliateExecute reads its address, so renaming
// either one leaves an address stored earlier unfound.
const QString kSettings = QStringLiteral("Settings");
const QString kAffiliateUrl = QStringLiteral("AffiliateUrl");

// QSaveFile writes to a temporary file and puts it in the target's place on commit, so a failed
// write leaves an earlier file of that name as it was. The result of write is not looked at
// because commit returns false after a write error; both details exports show their message on
// that one false.
bool WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace

// --- Loans ---

std::vector<TDataItem*> TfmMain::LoanCommandItems(bool lent) const
{
    // The comics a loan command can work on: the selection when the main list is shown, otherwise
    // the current collection item alone. The filter at the end keeps those whose loan state equals
    // lent. With three comics selected and one of them out, false gives the other two and true
    // gives the one. An empty result is normal, and both loan commands stop on it.
    std::vector<TDataItem*> items;
    if (mListType == kListTypeMain) {
        TDataRefList selected(nullptr, nullptr);
        const_cast<TfmMain*>(this)->GetSelectedItems(selected, true);
        items.assign(selected.begin(), selected.end());
    } else if (TDataItem* current = GetCurrentCollectionItem()) {
        items.push_back(current);
    }
    // Null entries go as well, so the loan commands can use the pointers without a test of their
    // own.
    std::erase_if(items, [lent](TDataItem* item) { return !item || (item->LoanInfo() != nullptr) != lent; });
    return items;
}

// Entry mode 0 opens the form for a new loan, any other value for editing one. On false the caller
// has to drop its loan object, which is why both callers keep it out of the lists until the form
// was accepted.
bool TfmMain::OpenLoanForm(TLoanInfo* loan, int entryMode, bool returning)
{
    return TfmLoan::OpenForm(this, loan, entryMode == 0 ? emAdd : emEdit, returning);
}

bool TfmMain::OpenLoanManager(bool sortDate)
{
    return TfmLoanManager::OpenForm(this, sortDate);
}

void TfmMain::acLoanItemExecute()
{
    TRootItem* root = Root();
    if (!root || !GetCurrentCollectionItem()) {
        ShowInfoMessage(FormText(QStringLiteral("IDS_32"),
                                 QStringLiteral("No items selected. Please select one or more items first")));
        return;
    }
    const std::vector<TDataItem*> items = LoanCommandItems(false);
    if (items.empty())
        return;
    // Until the form is accepted the new loan belongs to this pointer alone, so a cancel frees it
    // and the database never sees it.
    auto loan = std::make_unique<TLoanInfo>(root, &root->LoanList());
    // With several comics the form opens without one set here, since its entries then count for
    // the whole group.
    if (items.size() == 1)
        loan->SetItem(items.front());
    if (!OpenLoanForm(loan.get(), 0, false))
        return;
    // The plain pointer is taken before the move empties loan. After AddOwned the root's list owns
    // the object, and the comic is given a pointer to it.
    TLoanInfo* first = loan.get();
    root->LoanList().AddOwned(std::move(loan));
    items.front()->AddLoan(first);
    // The first comic has the form's own loan, so copying starts at index 1: for three comics the
    // loop makes two copies.
    for (std::size_t i = 1; i < items.size(); ++i) {
        // Each loan has a hash of its own: the cloud sync finds loans by it.
        std::unique_ptr<TDataItem> copy = first->Copy(root, &root->LoanList(), false, false);
        TDataItem* added = copy.get();
        root->LoanList().AddOwned(std::move(copy));
        items[i]->AddLoan(added);
    }
    SaveDatabase();
    DoRefresh();
    UpdateInterface();
}

// Returns the lent comics of the selection with a single form, opened on the first one's loan. The
// form edits a copy, so a cancel frees the copy and leaves the loan in the lists untouched. Once
// accepted, the copy replaces the first comic's loan and the remaining comics take over its date.
void TfmMain::acReturnItemExecute()
{
    TRootItem* root = Root();
    if (!root || !GetCurrentCollectionItem()) {
        ShowInfoMessage(FormText(QStringLiteral("IDS_32"),
                                 QStringLiteral("No items selected. Please select one or more items first")));
        return;
    }
    const std::vector<TDataItem*> items = LoanCommandItems(true);
    if (items.empty())
        return;
    TDataItem* firstItem = items.front();
    auto* current = dynamic_cast<TLoanInfo*>(firstItem->LoanInfo());
    if (!current)
        return;
    std::unique_ptr<TDataItem> copyOwned = current->Copy(root, &root->LoanList(), true, true);
    auto* copy = static_cast<TLoanInfo*>(copyOwned.get());
    // For a group the form is not tied to one comic; the link to the first one is put back during
    // the swap below.
    if (items.size() > 1)
        copy->SetItem(nullptr);
    if (!OpenLoanForm(copy, 1, true))
        return;
    const TDateTime returnDate = copy->ReturnDate();
    // The edited copy takes the place of the first item's loan.
    firstItem->LoanList().Remove(current);
    firstItem->SetLoanInfo(nullptr);
    // Extract hands the old loan over to replaced, which keeps it alive until the swap is
    // finished. The comic's own list and loan pointer have to let go of it beforehand, or they
    // would point to freed memory after the reset below.
    std::unique_ptr<TDataItem> replaced = root->LoanList().Extract(current);
    copy->SetItem(firstItem);
    firstItem->SetLoanInfo(copy);
    root->LoanList().AddOwned(std::move(copyOwned));
    firstItem->LoanList().Add(copy);
    copy->Return(returnDate);
    firstItem->Modify();
    // The other comics keep their own loans and take only the return date; whatever else was
    // changed in the form applies to the first comic's loan.
    for (std::size_t i = 1; i < items.size(); ++i)
        if (auto* loan = dynamic_cast<TLoanInfo*>(items[i]->LoanInfo()))
            loan->Return(returnDate);
    replaced.reset();
    SaveDatabase();
    DoRefresh();
    UpdateInterface();
}

void TfmMain::acLoanListExecute()
{
    // The scanner input is off while the manager is open and comes back as the last step. The
    // manager's result is not used: the database is saved and the views are refreshed however it
    // was closed.
    DeactivateScannerInput();
    OpenLoanManager(false);
    SaveDatabase();
    RefreshCollectionTree();
    DoRefresh();
    UpdateInterface();
    ActivateScannerInput();
}

// --- Side chart ---

void TfmMain::acPieChartExecute()
{
    mChartType = 0;
    ShowStatistics(false);
    CalcStats(mStatsGroupPreset, true, true);
}

void TfmMain::acBarChartExecute()
{
    mChartType = 1;
    ShowStatistics(false);
    CalcStats(mStatsGroupPreset, true, true);
}

void TfmMain::acOrderCountExecute()
{
    // Choosing the order already in use returns here, which spares a new calculation.
    if (mChartSortMode == csCount)
        return;
    mChartSortMode = csCount;
    CalcStats(mStatsGroupPreset, true, true);
}

void TfmMain::acOrderNameExecute()
{
    if (mChartSortMode == csName)
        return;
    mChartSortMode = csName;
    CalcStats(mStatsGroupPreset, true, true);
}

void TfmMain::miStatsMenuClick(QAction* sender)
{
    if (!sender || !Root() || !Root()->MetaInfo())
        return;
    // The menu entry carries its field's ID as data. The ID already shown, or one the database's
    // field list does not know, changes nothing. Data that is not a number reads as 0 and goes
    // through the same test.
    const int id = sender->data().toInt();
    if (id == mStatsFieldID || !Root()->MetaInfo()->FieldList().FindFieldByID(id))
        return;
    mStatsFieldID = id;
    sender->setCheckable(true);
    sender->setChecked(true);
    CalcStats(-1, true, true);
}

void TfmMain::acView3DExecute()
{
    mChartView3D = !mChartView3D;
    CalcStats(mStatsGroupPreset, false, true);
}

void TfmMain::acLockChartViewExecute()
{
    // The member holds the state for this run; it is kept for later runs only when there are
    // preferences to write it to.
    mLockChartView = !mLockChartView;
    if (Prefs)
        Prefs->SetLockChartView(mLockChartView);
    if (QAction* lock = findChild<QAction*>(QStringLiteral("acLockChartView"))) {
        lock->setChecked(mLockChartView);
        // The lock's picture of the icon strip: closed or open.
        lock->setProperty("ImageIndex", mLockChartView ? 232 : 233);
    }
}

bool TfmMain::OpenStatistics(const TDataRefList& selection)
{
    if (!Root())
        return false;
    return TfmStats::OpenForm(this, *Root(), std::vector<TDataItem*>(selection.begin(), selection.end()));
}

void TfmMain::acStatsExecute()
{
    TDataRefList selection(nullptr, nullptr);
    // A selection is handed over from two comics up; with one or none selected the form gets an
    // empty list.
    if (GetSelectedCount() > 1)
        GetSelectedItems(selection, true);
    OpenStatistics(selection);
}

// --- Options and other commands ---

void TfmMain::acPrefsExecute()
{
    // The follow-up runs only when ShowOptions returns true, so a cancel leaves the views alone.
    // With a group field preset of -1 the chart is not calculated again here.
    if (!ShowOptions())
        return;
    UpdateStateImages();
    UpdateThumbThreadPool();
    UpdateListViewColumns(false);
    if (mViews)
        mViews->InitFolderTree();
    RefreshCollectionTree();
    InitTemplateList();
    if (mGroupFieldPreset != -1) {
        mStatsGroupPreset = -1;
        CalcStats(mGroupFieldPreset, true, false);
    }
    UpdateInterface();
    RefreshContextBars();
    acRefreshTemplateExecute();
}

void TfmMain::acPrefillSettingsExecute()
{
    TfmAddAutoFieldSettings::OpenForm(this);
}

QString TfmMain::MakerHomeAddress()
{
    return QStringLiteral("https://www.inkvault.app/");
}

// The support, home and affiliate commands below open their addresses through this one method.
void TfmMain::OpenUrl(const QString& address)
{
    OpenDocument(address);
}

void TfmMain::acSupportExecute()
{
    if (dmGlobal)
        OpenUrl(dmGlobal->SupportUrl());
}

void TfmMain::acWebMorvaneHomeExecute()
{
    OpenUrl(MakerHomeAddress());
}

void TfmMain::acWebAffiliateExecute()
{
    // This address comes from the settings, where any text can stand, so it is opened only when
    // IsWebAddress accepts it. Without preferences or without an entry the test gets an empty
    // string.
    const QString address = Prefs ? Prefs->Ini().ReadString(kSettings, kAffiliateUrl, QString()) : QString();
    if (IsWebAddress(address))
        OpenUrl(address.trimmed());
}

bool TfmMain::OpenConvertCurrency()
{
    return TfmConvertCurrency::OpenForm(this);
}

void TfmMain::acConvertCurrencyExecute()
{
    // Cancel (or a cancelled run, which puts everything back) changed nothing to save.
    if (!OpenConvertCurrency())
        return;
    SaveDatabase();
    RefreshCollectionTree();
}

// --- Details page ---

bool TfmMain::ExecuteSaveDetailsDialog(const QString& extension, const QString& filter, QString& fileName)
{
    // Static, so both exports offer the folder of the last accepted save for the rest of the run.
    // A cancel leaves it and fileName as they were.
    static QString lastFolder;
    // Qt separates filters with two semicolons, the filter text may use a bar: "A (*.a)|B (*.b)"
    // becomes "A (*.a);;B (*.b)".
    QFileDialog dialog(this, tr("Save Details"), lastFolder, QString(filter).replace(QLatin1Char('|'), QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one, so notes becomes notes.xml.
    dialog.setDefaultSuffix(extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    lastFolder = QFileInfo(fileName).absolutePath();
    return true;
}

void TfmMain::acSaveAsXMLExecute()
{
    TDataItem* item = GetCurrentItem();
    QString fileName;
    if (!Root() || !ExecuteSaveDetailsDialog(QStringLiteral("xml"),
                                             FormText(QStringLiteral("IDS_34"), QStringLiteral("XML files (*.xml)")),
                                             fileName))
        return;
    TXmlDocument document;
    Root()->CreateXMLDocument(document, item, QString(), false);
    if (!WriteFile(fileName, document.ToBytes()))
        ShowInfoMessage(tr("The file %1 could not be written.").arg(fileName));
}

void TfmMain::acSaveAsHTMLExecute()
{
    QString fileName;
    if (!ExecuteSaveDetailsDialog(QStringLiteral("html"),
                                  FormText(QStringLiteral("IDS_35"), QStringLiteral("HTML files (*.htm *.html)")),
                                  fileName))
        return;
    // The page is built anew for the file, from the item the details area shows, and stored as
    // UTF-8.
    const QString page = BuildDetailsPage(DetailsItem(), true, false, false);
    if (!WriteFile(fileName, page.toUtf8()))
        ShowInfoMessage(tr("The file %1 could not be written.").arg(fileName));
}

void TfmMain::acRefreshTemplateExecute()
{
    // The details page's own refresh: the template again, then the page.
    if (QAction* refresh = findChild<QAction*>(QStringLiteral("cmdRefreshTemplate")))
        refresh->trigger();
}

void TfmMain::acCopyTextExecute()
{
    // The copying itself belongs to the action of this name; without such an action the command
    // does nothing.
    if (QAction* copy = findChild<QAction*>(QStringLiteral("acCopyText")))
        copy->trigger();
}

void TfmMain::DropFrontCover(const QString& file, const QPoint& screenPoint, bool downloaded)
{
    // A downloaded picture is passed on as a forced copy, so the drop setting for linking or
    // asking does not apply to it.
    FrontCoverDrop(file, screenPoint, downloaded);
}

void TfmMain::ShowCoverDropMenu(const QPoint& screenPoint)
{
    if (pmFrontCoverDrop)
        pmFrontCoverDrop->popup(screenPoint);
}

void TfmMain::FrontCoverDrop(const QString& fileName, const QPoint& screenPoint, bool forceCopy)
{
    // The picture is checked (its declared size first) off the graphical
    // thread: a bomb or a damaged file is refused before anything decodes it.
    if (!AcceptCoverPictureFile(fileName))
        return;
    // WebP files take this way too, whatever the case of the suffix: Cover.WEBP is converted and
    // copied even when the setting says link.
    if (forceCopy || QFileInfo(fileName).suffix().compare(QLatin1String("webp"), Qt::CaseInsensitive) == 0) {
        // The image folder keeps JPEG covers: other formats are converted first.
        mDroppedFileRef = ConvertToJpegTemp(fileName);
        miCopyFrontCoverClick();
    } else {
        mDroppedFileRef = fileName;
        // The click handlers take no argument and read the path from mDroppedFileRef, so it has to
        // be set before one of them runs. Without preferences the picture is copied.
        switch (Prefs ? int(Prefs->CoverDropAction()) : int(daCopyAndLink)) {
        case daLink:
            miLinkFrontCoverClick();
            break;
        case daPrompt:
            ShowCoverDropMenu(screenPoint);
            break;
        default:
            miCopyFrontCoverClick();
            break;
        }
    }
    SaveDatabase();
}

// Lets the comic point at the dropped file where it lies, so the stored path no longer finds the
// picture once that file is moved. If the file has gone since the drop the comic stays unchanged,
// but the reference is cleared all the same and a second click does nothing.
void TfmMain::miLinkFrontCoverClick()
{
    TDataItem* item = GetCurrentItem();
    if (!item || mDroppedFileRef.isEmpty())
        return;
    if (SafeFileExists(mDroppedFileRef)) {
        item->SetFrontImageFile(mDroppedFileRef);
        item->CreateThumbnail();
        item->SetShouldUploadUserFrontCover(true);
        item->SetScaledFrontCoverSize(0);
        item->Modify();
    }
    mDroppedFileRef.clear();
    DoRefresh();
}

void TfmMain::miCopyFrontCoverClick()
{
    TDataItem* item = GetCurrentItem();
    if (!item || mDroppedFileRef.isEmpty())
        return;
    const QString folder = Prefs ? Prefs->CurrentImageFolder() : QString();
    // The name is built from the comic's ID and title and keeps the dropped file's own suffix:
    // cover.png hands over .png.
    const QString target = BuildImageFileName(folder, item->Id(), item->DisplayString(), QStringLiteral("f"),
                                              QLatin1Char('.') + QFileInfo(mDroppedFileRef).suffix(), true);
    // A new image folder is made on its first cover.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!CopyFileOrFail(mDroppedFileRef, target))
        return; // the error was shown; the dropped file stays for another try
    if (SafeFileExists(mDroppedFileRef)) {
        item->SetFrontImageFile(target);
        item->SetShouldUploadUserFrontCover(true);
        item->CreateThumbnail();
        item->Modify();
    }
    mDroppedFileRef.clear();
    DoRefresh();
}

// --- Image viewers ---

TfmFullSizeImage* TfmMain::FullSizeImage()
{
    // Made on first use and shown again after that. As a child of the window it is deleted
    // together with it. ImagesPopup below works the same way.
    if (!mFullSizeImage)
        mFullSizeImage = new TfmFullSizeImage(this);
    return mFullSizeImage;
}

TfmImagesPopup* TfmMain::ImagesPopup()
{
    if (!mImagesPopup)
        mImagesPopup = new TfmImagesPopup(this);
    return mImagesPopup;
}

void TfmMain::ShowFullSizeImage(const QString& file, const QString& caption)
{
    TfmFullSizeImage* viewer = FullSizeImage();
    if (!caption.isEmpty())
        viewer->setWindowTitle(caption);
    viewer->SetFilename(file);
    viewer->show();
    viewer->raise();
}

void TfmMain::ShowImagesPopup(TDataItem* item, const QString& file)
{
    // The matching call at the end has to be reached on either way through, so this method must
    // not return from the middle.
    BlockSync(true, false);
    if (item && Root()) {
        QStringList paths;
        item->GetPopupImagePaths(Root()->GetOrphanedImagesFields(), paths);
        ImagesPopup()->InitAndShow(item->DisplayString(), paths, file);
    }
    BlockSync(false, false);
}
