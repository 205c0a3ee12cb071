// The comic window's own commands (adding comics by an online query or in a
// batch, finding duplicates, the list-manager export) and the gating of the
// comic commands by the open collection, the list shown and the selection.
#include "ui/main/fMain.h"

#include "services/TextUtils.h"
#include "ui/tools/fFindDuplicates.h"
#include "ui/edit/fComicBatch.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cPartialDate.h"
#include "platform/registry/Registry.h"
#include "services/DateUtils.h"
#include "services/FileUtils.h"
#include "services/IsbnUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ScannerFacade.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/add/fAddFromAlmanexComic.h"
#include "ui/main/cDetailsPage.h"
#include "ui/tools/fOptions.h"
#include "ui/main/cBookMainViews.h"
#include "ui/main/cListProExport.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <cmath>

namespace {

// Takes null so that callers can pass on the result of Command without checking whether the window
// has that action.
void SetEnabled(QAction* action, bool enabled)
{
    if (action)
        action->setEnabled(enabled);
}

void SetShown(QAction* action, bool shown)
{
    if (action)
        action->setVisible(shown);
}

} // namespace

// 978 and 979 are the prefixes of book numbers in EAN form, so just those codes go through the
// ISBN clean-up; any other barcode comes back unchanged.
QString TfmMain::NormalizeBarcode(const QString& text) const
{
    if (text.startsWith(QStringLiteral("978")) || text.startsWith(QStringLiteral("979")))
        return CleanISBN(text, true);
    return text;
}

// Searches all of the window's descendants by object name and gives null when there is none. A
// submenu is a QMenu and not an action of that name, so it is not found here.
QAction* TfmMain::Command(const QString& name) const
{
    return findChild<QAction*>(name);
}

// The comic that single-item commands work on, or null. It reads the views directly, and gives
// null while their list is not valid.
TDataItem* TfmMain::CurrentComic() const
{
    if (!mViews || !mViews->Root() || !mViews->mListValid)
        return nullptr;
    TDataItem* item = nullptr;
    // The list has a current row, which may differ from the selection; in the other views the
    // first selected item stands in for it.
    if (mViews->mCurrentView == TMainViews::vList) {
        item = dynamic_cast<TDataItem*>(mViews->GetDataObjectFromNode(mViews->tlMain->currentIndex()));
    } else {
        TDataRefList selected(nullptr, nullptr);
        mViews->GetSelectedItems(selected, true, false);
        item = selected.Count() > 0 ? selected.getItem(0) : nullptr;
    }
    // A story is replaced by the comic that owns it, so commands work from the contents view too.
    if (dynamic_cast<TSection*>(item))
        item = dynamic_cast<TDataItem*>(item->Owner());
    // Whatever is not a comic by now becomes null, which is why callers can cast the result to
    // TComic.
    return dynamic_cast<TComic*>(item) ? item : nullptr;
}

int TfmMain::SelectedEntryCount() const
{
    return mViews && mViews->Root() ? mViews->GetSelectedCount() : 0;
}

// --- Gating ----------------------------------------------------------------------

void TfmMain::UpdateReadOnlyCommands()
{
    // The base goes first, so that the settings made here for the same commands are the ones that
    // last.
    TfmMainBaseBook::UpdateReadOnlyCommands();
    // With no collection open this is false, so the commands are shown and enabled; the handlers
    // check for a collection themselves.
    const bool readOnly = Root() && Root()->ModeReadOnly();
    for (const char* name :
         {"acBatchAdd", "acAddByQuery", "acUpdateByQuerying", "acExportListProAll", "acExportListProSelected"}) {
        QAction* action = Command(QString::fromLatin1(name));
        SetEnabled(action, !readOnly);
        SetShown(action, !readOnly);
    }
    // Either name may belong to an action or to a submenu; for a submenu the action that opens it
    // is switched, which hides or shows the whole submenu.
    for (const char* name : {"cmdRepairThumbnails", "subListPro"}) {
        QAction* action = Command(QString::fromLatin1(name));
        if (!action)
            if (auto* menu = findChild<QMenu*>(QString::fromLatin1(name)))
                action = menu->menuAction();
        SetEnabled(action, !readOnly);
        SetShown(action, !readOnly);
    }
}

void TfmMain::UpdateInterface()
{
    // Runs before the rest, since the gating below refines what the base has set.
    TfmMainBaseBook::UpdateInterface();
    const bool readOnly = Root() && Root()->ModeReadOnly();
    TDataItem* current = CurrentComic();
    const int selected = SelectedEntryCount();
    if (QAction* item = Command(QStringLiteral("cmdItemView")))
        item->setChecked(mTreeType == kListTypeMain);
    if (QAction* section = Command(QStringLiteral("cmdSectionView")))
        section->setChecked(mTreeType == kListTypeSection);

    // These commands work on comics as rows. In any other list they are switched off here,
    // whatever is selected.
    if (mListType == kListTypeMain) {
        SetEnabled(Command(QStringLiteral("acUpdateByQuerying")), current && !readOnly);
    } else {
        for (const char* name : {"acUpdateByQuerying", "cmdUnMatchIssues", "cmdMatchSelectedIssues", "cmdFindCover",
                                 "cmdToWish", "cmdToHave", "acSubmitToQZ"})
            SetEnabled(Command(QString::fromLatin1(name)), false);
    }
    const bool submit = current && selected > 0;
    SetEnabled(Command(QStringLiteral("acSubmitToQZ")), submit);
    // Merging needs at least two selected entries besides a current comic.
    SetEnabled(Command(QStringLiteral("cmdMergeIntoTPB")), submit && selected > 1);
    if (QAction* website = Command(QStringLiteral("cmdComicDbWebsite")))
        website->setText(HasOnlineUserName()
                             ? LangText(QStringLiteral("strTesselUserCaption"), QStringLiteral("My Online Collection"))
                             : LangText(QStringLiteral("strKVXCloudCaption"), QStringLiteral("KVX Cloud Website")));

    // In the list, every selected row must be a comic.
    bool allComics = true;
    // Checked in the list view only; elsewhere, or with nothing selected, allComics stays true and
    // does not hold the command back.
    if (mViews && mViews->Root() && mCurrentView == 0 && selected > 0) {
        TDataRefList rows(nullptr, nullptr);
        mViews->GetSelectedItems(rows, false, false);
        for (int i = 0; i < rows.Count() && allComics; ++i)
            allComics = dynamic_cast<TComic*>(rows.getItem(i)) != nullptr;
    }
    bool linked = false;
    if (auto* comic = dynamic_cast<TComic*>(current)) {
        // A comic counts as linked by its own id. A TPB without one counts as linked when none of
        // its stories lacks an id: stories with ids 12 and 40 make it linked, 12 and 0 do not. A
        // TPB without stories stays unlinked.
        linked = comic->QZComicID() > 0;
        if (!linked && comic->IsTPB() && comic->SectionList() && comic->SectionList()->Count() > 0) {
            linked = true;
            for (TDataItem* story : *comic->SectionList())
                if (auto* section = dynamic_cast<TComicSection*>(story); section && section->QZComicID() <= 0)
                    linked = false;
        }
    }
    // With several comics selected the command is offered even if the current one is not linked,
    // because others in the selection may be.
    const bool unmatch =
        allComics && mListType == kListTypeMain && current && !readOnly && (linked || selected > 1);
    SetEnabled(Command(QStringLiteral("cmdUnMatchIssues")), unmatch);
    SetShown(Command(QStringLiteral("cmdUnMatchIssues")), unmatch);
    SetEnabled(Command(QStringLiteral("cmdUpdateFromComicValues")), current != nullptr);
    SetShown(Command(QStringLiteral("cmdValueReport")), true);
    // Zero selected entries are accepted as well, since a current comic can exist without a
    // selection.
    SetEnabled(Command(QStringLiteral("cmdLinkOtherVariant")), current && selected <= 1 && !readOnly);
    // Comes last, after the commands above have their final state.
    RefreshContextBars();
}

// --- Adding comics -------------------------------------------------------------------

bool TfmMain::OpenAddScreen(TDataItem* series, std::vector<TDataItem*>& added)
{
    // The added comics are appended to what the caller's vector already holds; null entries are
    // dropped. A series that is null or of another type reaches the form as null, that is, with no
    // series to start from.
    TDataRefList list(nullptr, nullptr);
    const bool ok = TfmAddFromAlmanexComic::OpenForm(this, dynamic_cast<TSeriesLookupItem*>(series), aComics, list);
    for (int i = 0; i < list.Count(); ++i)
        if (TDataItem* item = list.getItem(i))
            added.push_back(item);
    return ok;
}

void TfmMain::acAddByQueryExecute()
{
    if (!Root() || Root()->ModeReadOnly())
        return;
    CheckDemoDatabase();
    // The add screen reads barcodes itself while it is open.
    DeactivateScannerInput();
    SaveState();
    TDataItem* series = nullptr;
    // In the comic list the current comic's series is handed to the add screen as a starting
    // point; from the stories no series is passed.
    if (mListType == kListTypeMain)
        if (auto* comic = dynamic_cast<TComic*>(CurrentComic()); comic && comic->MainComicSection())
            series = comic->MainComicSection()->Series();
    std::vector<TDataItem*> added;
    // The result is not looked at: what counts is whether comics were added, however the screen
    // was closed.
    OpenAddScreen(series, added);
    if (!added.empty()) {
        // The views show the collection with the last added comic selected.
        added.back()->CreateThumbnail();
        SaveDatabase();
        RefreshCollectionTree();
        RefreshListTree();
        RestoreState(added.back(), true, false);
        SetCaption();
    }
    // Reached with or without added comics, so the scanner input switched off above comes back on
    // either path. Keep it so when adding a return in between.
    ActivateScannerInput();
    UpdateInterface();
    ShowSyncHint();
    StartAutosync();
}

bool TfmMain::OpenComicBatch(TDataItem* comic, std::vector<int>& ticked, std::vector<int>& unticked,
                             bool& createUnticked)
{
    // An item that is not a comic gives false, which the caller treats like a cancelled dialog.
    auto* prepared = dynamic_cast<TComic*>(comic);
    return prepared && TfmComicBatch::OpenForm(this, prepared, ticked, unticked, createUnticked);
}

void TfmMain::acBatchAddExecute()
{
    auto* root = dynamic_cast<TComicRoot*>(Root());
    if (!root || root->ModeReadOnly())
        return;
    CheckDemoDatabase();
    // Remembered before the prepared comic takes an index, so that cancelling can wind the counter
    // back and leave no gap.
    const int firstIndex = root->NextIndex();
    // Each comic made here takes the next index: none is handed out twice.
    auto giveIndex = [root](TDataItem* item) {
        item->SetIndex(root->NextIndex());
        root->SetNextIndex(root->NextIndex() + 1);
    };
    // The prepared comic is a real member of the collection while the dialog is open; each way out
    // must therefore either keep it or take it out again.
    auto* comic = static_cast<TComic*>(root->ItemList()->AddNew());
    comic->SetDefaults();
    SaveState();
    giveIndex(comic);

    std::vector<int> ticked;
    std::vector<int> unticked;
    bool createUnticked = false;
    const bool ok = OpenComicBatch(comic, ticked, unticked, createUnticked);
    // Unticked issues count only if they are to be created. With nothing ticked and 3 and 4
    // unticked, the batch goes on when createUnticked is set and is dropped otherwise.
    if (!ok || (ticked.empty() && !(createUnticked && !unticked.empty()))) {
        // Cancelled or nothing to add: the collection is as it was.
        root->ItemList()->Extract(comic);
        root->SetNextIndex(firstIndex);
        RefreshList();
        return;
    }
    // Each copy is a whole copy of what was typed (series, stories, lists),
    // never with the prepared comic's id: each gets a fresh one.
    auto addCopy = [&](int issue, TCollectionStatus status) {
        std::unique_ptr<TDataItem> made = comic->Copy(root, root->ItemList(), false, false);
        // The plain pointer is taken before the move hands ownership to the item list; made is
        // empty afterwards.
        auto* copy = static_cast<TComic*>(made.get());
        root->ItemList()->AddOwned(std::move(made));
        copy->SetIssueNr(issue);
        copy->SetCollectionStatus(status);
        giveIndex(copy);
        copy->Modify();
    };
    std::size_t firstUnticked = 0;
    // The prepared comic becomes the first issue itself and the others are copies of it. With 5,
    // 6, 7 ticked it turns into 5, and copies are made for 6 and 7.
    if (!ticked.empty()) {
        comic->SetIssueNr(ticked.front());
        comic->SetCollectionStatus(csInCollection);
        for (std::size_t i = 1; i < ticked.size(); ++i)
            addCopy(ticked[i], csInCollection);
    } else {
        comic->SetIssueNr(unticked.front());
        comic->SetCollectionStatus(csNotInCollection);
        // The prepared comic has used up the first unticked issue, so copying starts at the
        // second; starting at 0 would add that issue twice.
        firstUnticked = 1;
    }
    // After a ticked batch firstUnticked is still 0, so every unticked issue gets a copy, marked
    // as not in the collection.
    if (createUnticked)
        for (std::size_t i = firstUnticked; i < unticked.size(); ++i)
            addCopy(unticked[i], csNotInCollection);
    comic->Modify();
    SaveDatabase();
    RefreshCollectionTree();
    RestoreState(comic, true, false);
    SetCaption();
    RefreshList();
}

// True when the form reports changes, which tells the caller to rebuild. Without a collection the
// form is not opened and the result is false.
bool TfmMain::OpenFindDuplicates()
{
    // Removed comics leave as every removed comic does.
    return Root() && TfmFindDuplicatesComic::OpenForm(this, *Root(), [this](const std::vector<TDataItem*>& items) {
               RemoveFromCollection(items);
           });
}

void TfmMain::acFindDuplicatesExecute()
{
    // The state is saved and locked before comics can disappear, and unlocked before it is
    // restored. Both halves run whether or not anything was removed, so keep them paired.
    SaveState();
    LockState();
    if (OpenFindDuplicates()) {
        // Removed or merged comics: the views are built from scratch.
        SaveAndRebuildViews();
    }
    UnlockState();
    RestoreState(nullptr, true, false);
}

// --- The list-manager export -------------------------------------------------------------

bool TfmMain::ExecuteExportDialog(QString& fileName)
{
    TFileDialogData dialog;
    dialog.mSave = true;
    dialog.mDefaultExt = QStringLiteral("csv");
    dialog.mFilter = LangText(QStringLiteral("IDS_57"), QStringLiteral("Comma Separated Files (*.csv)|*.csv"));
    // The last export's path is split for the dialog: "/lists/all.csv" opens the folder "/lists"
    // with "all.csv" as the name. With nothing stored both stay empty.
    const QString previous = Prefs ? Prefs->Ini().ReadString(QStringLiteral("fmMain"), QStringLiteral("ListProFile"), {})
                                   : QString();
    dialog.mInitialDir = previous.isEmpty() ? QString() : QFileInfo(previous).absolutePath();
    dialog.mFileName = previous.isEmpty() ? QString() : QFileInfo(previous).fileName();
    // Cancelling leaves the caller's file name and the stored path as they were.
    if (!ExecuteFileDialog(dialog, this) || dialog.mFileName.isEmpty())
        return false;
    fileName = dialog.mFileName;
    // Stored once the file is chosen, before anything is written, so the path is remembered even
    // if the export then fails.
    if (Prefs)
        Prefs->Ini().WriteString(QStringLiteral("fmMain"), QStringLiteral("ListProFile"), fileName);
    return true;
}

void TfmMain::ExportListPro(const TDataRefList& comics)
{
    QString fileName;
    // A cancelled dialog ends quietly; an error message is kept for a file that could not be
    // written.
    if (!ExecuteExportDialog(fileName))
        return;
    QString error;
    if (!ListProExport::WriteFile(fileName, comics, error))
        ShowErrorMessage(LangText(QStringLiteral("strExportFailed"), QStringLiteral("The export failed: ")) + error);
}

void TfmMain::acExportListProSelectedExecute()
{
    if (mListType != kListTypeMain) {
        ShowInfoMessage(LangText(QStringLiteral("IDS_58"), QStringLiteral("Please switch to the comic list first.")));
        return;
    }
    TDataRefList selected(nullptr, nullptr);
    if (mViews && mViews->Root())
        mViews->GetSelectedItems(selected, true, false);
    ExportListPro(selected);
}

void TfmMain::acExportListProAllExecute()
{
    if (!Root())
        return;
    TDataRefList all(nullptr, nullptr);
    // Goes through the full item list and not the filtered one, so an active filter does not
    // shorten the export.
    for (TDataItem* item : *Root()->ItemList())
        all.Add(item);
    ExportListPro(all);
}

// --- Status texts and folder drops ---------------------------------------------------------


QString TfmMain::GetTotalText(int /*kind*/) const
{
    if (!Root())
        return QString();
    // Counts what passes the current filter, not the whole collection; the kind makes no
    // difference.
    return QStringLiteral("%1 %2").arg(Root()->FilteredItemList().Count()).arg(Root()->GetMainItemPlural());
}

QString TfmMain::GetSelectionText(int kind) const
{
    if (kind != kListTypeMain && kind != kListTypeSection)
        return TfmMainBaseBook::GetSelectionText(kind);
    const int listed = mViews && mViews->mCurrentList ? mViews->mCurrentList->Count() : 0;
    const bool stories = kind == kListTypeSection;
    // The noun follows the number listed, not the number selected: "1 of 5 comics selected", but
    // "0 of 1 comic selected".
    const QString noun = listed == 1
                             ? (stories ? LangText(QStringLiteral("IDS_53"), QStringLiteral("story"))
                                        : LangText(QStringLiteral("IDS_50"), QStringLiteral("comic")))
                             : (stories ? LangText(QStringLiteral("IDS_54"), QStringLiteral("stories"))
                                        : LangText(QStringLiteral("IDS_51"), QStringLiteral("comics")));
    return FillPlaces(LangText(QStringLiteral("IDS_49"), QStringLiteral("%d of %d %s selected")),
                      {QString::number(SelectedEntryCount()), QString::number(listed), noun});
}

// Decides by the folder levels in force before it looks at the item: one unsuitable level is
// enough to refuse the drag. With no folder fields the loop has nothing to object to.
bool TfmMain::CanDragItem(TDataObject* item) const
{
    if (!Root() || Root()->ModeReadOnly() || !mViews)
        return false;
    const bool sections = mTreeType == kListTypeSection;
    // A drop sets the folder's value: dynamic folders and folders the
    // stories do not have cannot take one.
    if (TDataFieldRefList* folders = mViews->GetActiveGroupFields(TListType(mTreeType)))
        for (int i = 0; i < folders->Count(); ++i) {
            TDataField* field = folders->getItem(i)->Field();
            if (!field || field->IsDynamic() || (sections && !field->ListTypes().Contains(kListTypeSection)))
                return false;
        }
    // In the contents view both comics and stories can be dragged, in the comic view comics alone.
    return dynamic_cast<TComic*>(item) || (sections && dynamic_cast<TSection*>(item));
}

// Checks the target and the item's type; whether the folder fields can take a value is decided
// earlier, in CanDragItem.
bool TfmMain::CanDropOnFolder(TDataObject* item, TDataObject* target) const
{
    if (!Root() || Root()->ModeReadOnly() || !dynamic_cast<TLookupItem*>(target))
        return false;
    return dynamic_cast<TComic*>(item) || (mTreeType == kListTypeSection && dynamic_cast<TSection*>(item));
}

// --- Read it -----------------------------------------------------------------------------

bool TfmMain::ToggleReadCurrentComic()
{
    // Returns false, with nothing changed, when there is no current comic or the collection is
    // read-only.
    auto* comic = dynamic_cast<TComic*>(CurrentComic());
    if (!comic || !Root() || Root()->ModeReadOnly())
        return false;
    SaveState();
    // The count is treated as a switch: a comic read 3 times goes to 0, and the next toggle makes
    // it 1, not 3. The reading date is left alone when the comic becomes unread, so a later toggle
    // finds it filled and keeps it.
    const bool read = comic->ReadTimes() < 1;
    comic->SetReadTimes(read ? 1 : 0);
    // Becoming read dates the reading today when the settings ask for it
    // and no date was there.
    if (read && ComicPrefs && ComicPrefs->SetReadWhenFromReadIt() && comic->ReadingDate().IsEmpty())
        comic->ReadingDate().SetExactDate(std::floor(NowDateTime()));
    comic->Modify();
    RefreshList();
    RestoreState(comic, true, false);
    UpdateInterface();
    return true;
}

void TfmMain::RunDetailsAction(const TDetailsNavigation& navigation, const QString& imageSource)
{
    // Two actions are handled here; the rest go to the base with the same navigation and image
    // source.
    switch (navigation.action) {
    case TDetailsAction::ToggleRead:
        ToggleReadCurrentComic();
        break;
    case TDetailsAction::FindMissingIssues:
        // The menu's command, once it does its work; a placeholder stays disabled.
        if (QAction* missing = Command(QStringLiteral("cmdFindMissingIssues")); missing && missing->isEnabled())
            missing->trigger();
        else
            LogStep(QStringLiteral("Find Missing Issues is not available"));
        break;
    default:
        TfmMainBaseBook::RunDetailsAction(navigation, imageSource);
        break;
    }
}

// --- Charts and the thumbnails' fixed pictures ----------------------------------------------

QString TfmMain::GetChartTitle(const QString& fieldName) const
{
    // Any tree type other than the comics' gets the title for stories.
    const QString pattern = mTreeType == kListTypeMain
                                ? LangText(QStringLiteral("strChartTitle"), QStringLiteral("Comics by %s"))
                                : LangText(QStringLiteral("strChartTitleSeries"), QStringLiteral("Stories by %s"));
    return FillPlaces(pattern, {fieldName});
}

void TfmMain::LoadThumbCacheAssets()
{
    // The base adds its own pictures first, then section.png is added to them.
    TfmMainBaseBook::LoadThumbCacheAssets();
    AddThumbCacheImage(GetExeFolder() + QStringLiteral("Assets/section.png"));
}

// --- Options ------------------------------------------------------------------------------

bool TfmMain::OpenOptionsScreen()
{
    return TfmOptions::OpenForm(this);
}

// An empty list is stopped here, so no update run is started for nothing.
void TfmMain::UpdateMarketValues(const TDataRefList& comics)
{
    // The values come again from the online database, in the new currency.
    if (comics.Count() > 0)
        RunValueUpdate(&comics, nullptr);
}

bool TfmMain::ShowOptions()
{
    // Paired with the activation below, which runs for a cancelled screen too.
    DeactivateScannerInput();
    const bool confirmed = OpenOptionsScreen();
    if (confirmed) {
        TAppFonts::SetFonts(this);
        TAppSkins::ReapplySkin();
    }
    ActivateScannerInput();
    // The background sync's timer runs exactly while the setting asks for it.
    if (Prefs && tiAutoSync) {
        // Starting a QTimer that is already running would begin its interval again, so each visit
        // to the options would put the next sync off; hence the test.
        if (Prefs->AutoSync() && !tiAutoSync->isActive())
            tiAutoSync->start();
        else if (!Prefs->AutoSync())
            tiAutoSync->stop();
    }
    // After a cancelled screen the currency flag is left as it is, so the question is still open
    // the next time the options are confirmed.
    if (!confirmed || !Root() || !Root()->CurrencyChanged())
        return confirmed;
    if (AskYesNo(LangText(QStringLiteral("strCurrencyChanged"),
                          QStringLiteral("You have changed the currency. Update the values of all comics now?"))) ==
        mrYes) {
        TDataRefList all(nullptr, nullptr);
        // Takes every comic of the collection, filtered out or not, since the currency applies to
        // all values.
        for (TDataItem* item : *Root()->ItemList())
            all.Add(item);
        UpdateMarketValues(all);
    }
    // Asked once per change, whatever the answer.
    Root()->SetCurrencyChanged(false);
    // Reports whether the options were confirmed, not whether the values were updated.
    return confirmed;
}

void TfmMain::ProductFormShow()
{
    // The scanner may be absent; the menus below are built either way.
    if (TScannerFacade* scanner = ScannerFacade())
        scanner->SetExtraBarcodeTypes({QStringLiteral("UA5"), QStringLiteral("UA2")});
    BuildColumnMenu();
    BuildSortMenu();
}

void TfmMain::SaveAndRebuildViews()
{
    // Comics were removed, merged or relinked: the views are built from scratch.
    SaveDatabase();
    // The order matters: the list is rebuilt from the collection tree, so the tree must be
    // refreshed and the columns set before that. Selection and position are not kept here; callers
    // save and restore the state around this call, as acFindDuplicatesExecute does.
    InitTree();
    RefreshCollectionTree();
    UpdateListViewColumns(0);
    RebuildListFromTree();
    RefreshListTree();
}
