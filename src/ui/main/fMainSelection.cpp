// The selection services of the main window (select all, double-click,
// going up a level), the cover search for the current item, and the small
// commands of the base window: status moves, repair thumbnails, reset lock
// file, refresh language, remove the current item, orphaned images,
// sorting, the phone export and help.
#include "ui/main/fMainBase.h"

#include "sync/cPhoneExport.h"
#include "ui/sync/fMobileReport.h"
#include "ui/sync/fSynciPhone.h"

#include "global/dGlobal.h"
#include "model/cData.h"
#include "model/cModifyBatch.h"
#include "model/cRootItem.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/ImageFileNames.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "services/dLocalisation.h"
#include "services/fProcess.h"
#include "storage/cLockFile.h"
#include "ui/common/cSizePanel.h"
#include "ui/common/cSlidePanel.h"
#include "ui/main/cMainViews.h"
#include "ui/storage/fOrphanedImages.h"
#include "model/ImageSearchParams.h"
#include "ui/add/fSearchImages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QLabel>
#include <QMenu>

// --- Selection ---------------------------------------------------------------------------

void TfmMainBase::acSelectAllExecute()
{
    // The old flag is kept and put back later, not simply cleared, so a caller that already
    // ignores events still ignores them after this returns.
    const bool ignore = std::exchange(mIgnoreEvents, true);
    if (TMainViews* views = MainViews(); views && views->Root()) {
        // The views load rows as they scroll: their own select-all would
        // take the loaded ones only.
        views->SelectAllItems();
    } else if (QWidget* view = ViewControl(mCurrentView)) {
        // A control from ViewControl that is no item view fails the cast and is left alone. The
        // steps below run all the same.
        if (auto* items = qobject_cast<QAbstractItemView*>(view))
            items->selectAll();
    }
    mIgnoreEvents = ignore;
    // These follow-ups run once, after the flag is back to its old value and the whole selection
    // stands, not once per selected row.
    SyncChecksFromSelection();
    UpdateSelectionStatus();
    UpdateCountToolbarWidth();
    UpdateInterface();
}

// The tests run from the general to the special. Nothing happens without a selection. A view other
// than 0 opens the editor at once, and list type 1 shows the item. Only then do the check column
// and the double-click preference count, so that preference affects view 0 alone.
void TfmMainBase::ActivateSelection()
{
    if (GetSelectedCount() == 0)
        return;
    if (mCurrentView != 0) {
        EditSelection();
        return;
    }
    if (mListType == 1) {
        ShowSelectedItem();
        return;
    }
    // A click on the check column ticks; it does not open the editor.
    if (IsCheckColumnHit())
        return;
    if (ComicPrefs && ComicPrefs->DoubleclickAction() == dcaDetails)
        ShowSelectedItem();
    else
        EditSelection();
}

// Returns false when there is no current item, and nothing is selected then. ActivateSelection
// ignores the result.
bool TfmMainBase::ShowSelectedItem()
{
    TDataItem* item = GetCurrentItem();
    if (!item)
        return false;
    SelectItem(item);
    return true;
}

bool TfmMainBase::GoUp()
{
    // The folder tree's parent selection belongs to the views; a window
    // without them has no level to go up to.
    return false;
}

// Triggering the action lets everything connected to it take part. A disabled action ignores
// trigger() in Qt, and the action may not exist at all, so in both cases the command is called
// directly.
void TfmMainBase::EditSelection()
{
    if (acEditItem && acEditItem->isEnabled())
        acEditItem->trigger();
    else
        acEditItemExecute();
}

// --- Cover search --------------------------------------------------------------------------

QString TfmMainBase::GetFindCoverCaption() const
{
    return LangText(QStringLiteral("strFindCover"), QStringLiteral("Find Cover"));
}

// Fills the search form with the item's own keywords and parameters. The form reports through path
// and url, of which only path goes back to the caller. Path starts empty, so a form that sets
// nothing gives an empty string, the same answer as for a null item.
QString TfmMainBase::OpenImageSearch(TDataItem* item, const QString& caption)
{
    if (!item)
        return {};
    TKeywordList keywords;
    TImageParamList params;
    TImageParamList notificationParams;
    item->getKeywords(keywords);
    item->getImageSearchParams(params);
    item->getNotificationParams(notificationParams);
    QString path;
    QString url;
    TfmSearchImages::OpenForm(this, &keywords, &params, &notificationParams, true, caption, 1.4, true, QString(),
                              path, url);
    return path;
}

// Works on the current collection item, and only when the collection may be written. An empty path
// from OpenImageSearch, or one whose file does not exist, ends the command before anything is
// changed.
void TfmMainBase::SearchCover(const QString& caption)
{
    TDataItem* item = GetCurrentCollectionItem();
    if (!item || !Root() || Root()->ModeReadOnly())
        return;
    const QString downloaded = OpenImageSearch(item, caption);
    if (downloaded.isEmpty() || !QFileInfo::exists(downloaded))
        return;
    const QString suffix = QFileInfo(downloaded).suffix();
    // QFileInfo::suffix() comes without its dot, so "jpg" is passed on as ".jpg". A download
    // without an extension passes an empty string rather than a lone dot.
    const QString target = BuildImageFileName(Prefs ? Prefs->ImageBaseFolder() : QString(), item->Id(),
                                              item->DisplayString(), QStringLiteral("f"),
                                              suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, false);
    // QFile::copy never overwrites: an earlier image under the same name would make the copy fail,
    // so it has to go first.
    QFile::remove(target);
    if (QFile::copy(downloaded, target) && QFileInfo::exists(target)) {
        // The item changes only after the copy is known to exist. The new file name is set before
        // CreateThumbnail and Modify, so both work on the item with its new cover.
        item->SetFrontImageFile(target);
        item->CreateThumbnail();
        item->Modify();
        item->SetShouldUploadUserFrontCover(true);
        item->SetScaledFrontCoverSize(0);
        DoRefresh();
    } else {
        ShowErrorDialog(FormatMessageTemplate(
            LangText(QStringLiteral("strCoverCopyFailed"), QStringLiteral("The cover could not be copied to %s.")),
            {target}));
    }
    // The download is removed whether or not the copy worked. The item refers to the target and
    // never to this file.
    QFile::remove(downloaded);
}

// --- Small commands ---------------------------------------------------------------------------

void TfmMainBase::RepairThumbnails()
{
    if (!AskYesNoQuestion(LangText(QStringLiteral("IDS_29"), QStringLiteral("Repair thumbnail images now?"))))
        return;
    // Override cursors are stacked by Qt, so each set needs exactly one restore. The wait cursor
    // covers the regeneration only. The database is saved before the views are refreshed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RegenerateAllThumbnails();
    QApplication::restoreOverrideCursor();
    SaveDatabase();
    RefreshCollectionViews();
}

bool TfmMainBase::AskYesNoQuestion(const QString& text)
{
    return AskYesNo(text) == mrYes;
}

// Sets one status on the selected items and their children. It does nothing outside the main list
// type, without a collection, or when the collection is read-only. An empty selection ends it
// before the progress window is set up.
void TfmMainBase::MoveSelectionToStatus(TCollectionStatus status)
{
    if (mListType != kListTypeMain || !Root() || Root()->ModeReadOnly())
        return;
    TDataRefList items(nullptr, nullptr);
    GetSelectedItemsWithChildren(items);
    if (items.Count() == 0)
        return;
    TProcess process(this);
    process.SetCaption(LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating...")));
    process.SetMaxValue(items.Count());
    // Half a move would leave the selection in two statuses.
    process.HideCancelButton();
    {
        // The inner block matters: the batch and then the progress run are destroyed at its end,
        // so both are finished before the database is saved and the views are refreshed.
        TProcessRun run(process);
        const int count = items.Count();
        // The bar moves by whole percents: no event processing per item.
        const int step = std::max(1, count / 100);
        // The status is no part of the search string: one time stamp and
        // one dirty notice for the whole selection, no search rebuilds.
        TModifyBatch batch(TModifyBatch::TSearchText::Unchanged);
        for (int i = 0; i < count; ++i) {
            items.getItem(i)->SetCollectionStatus(status);
            if ((i + 1) % step == 0)
                process.UpdateProgressBar(i + 1);
        }
    }
    SaveDatabase();
    DoRefresh();
    UpdateInterface();
}

// The question is not asked when no collection is open. After the reset the caption, the views,
// the commands and the list are brought up to date in turn, and the current item is cleared last,
// just before the info panel is updated.
void TfmMainBase::cmdResetLockFileClick()
{
    if (!Root() ||
        !AskYesNoQuestion(LangText(QStringLiteral("strLockReset"),
                                   QStringLiteral("Remove the lock file of this collection and open it again?"))))
        return;
    // Without preferences the file name comes from the collection itself.
    ResetLockFile(*Root(), Prefs ? Prefs->CurrentDatabaseFilename() : Root()->FileName());
    SetCaption();
    SetListValid(true);
    RefreshCollectionViews();
    UpdateReadOnlyCommands();
    UpdateInterface();
    RefreshList();
    SelectItem(nullptr);
    UpdateInfoPanel();
}

// The language file is loaded first because the window caption and the hook that follow are meant
// to use the new texts.
void TfmMainBase::cmdRefreshLanguageClick()
{
    TdmLocalisation& localisation = dmLocalisation();
    localisation.DatamoduleCreate(LanguageFilePath());
    UpdateWindowCaption();
    LanguageChangedHook();
}

// Removes the current item only, whatever else is selected. It is wrapped in a list of one so that
// it takes the same way through RemoveItems as a larger removal.
void TfmMainBase::cmdRemoveCurrentItemClick()
{
    TDataItem* item = GetCurrentCollectionItem();
    if (!item)
        return;
    TDataRefList items(nullptr, nullptr);
    items.Add(item);
    RemoveItems(items);
}

bool TfmMainBase::OpenOrphanedImages()
{
    return TfmOrphanedImages::OpenForm(this);
}

void TfmMainBase::cmdDeleteOrphanedImagesClick()
{
    OpenOrphanedImages();
}

// The action is found by its object name. If the window has no such action, the command does
// nothing.
void TfmMainBase::cmdSortSetsClick()
{
    if (QAction* sort = findChild<QAction*>(QStringLiteral("acEditCurrentSortFields")))
        sort->trigger();
}

// A null list and an empty one differ here: null reaches the form as null, while an empty list
// reaches it as an empty selection. The local copy lives until OpenForm returns.
void TfmMainBase::OpenPhoneExport(const TDataRefList* items)
{
    // The dialog takes the selection as its "Selected items".
    TDataRefList selection(nullptr, nullptr);
    for (int i = 0; items && i < items->Count(); ++i)
        selection.Add(items->getItem(i));
    // No automatic sync changes the collection while it is written out.
    BlockSync(true, false);
    TfmSynciPhone::OpenForm(items ? &selection : nullptr, 2, this,
                            [this](TiPhoneProcess& process, bool& goingOn, bool& force) {
                                return ReportPhoneExport(process, goingOn, force);
                            });
    // Ends the block set before the form was opened. The two calls belong together, so an early
    // return placed between them would leave the sync blocked.
    BlockSync(false, false);
}

// The answer of the report form goes out twice, as the return value and in goingOn, so the two
// always agree. The form receives force directly.
bool TfmMainBase::ReportPhoneExport(TiPhoneProcess& process, bool& goingOn, bool& force)
{
    goingOn = TfmComiciPhoneReport::OpenForm(&process.InsertList(), &process.DeleteList(), &process.UpdateList(), true,
                                            force, this);
    return goingOn;
}

// List types 0 and 1 export without a selection even when items are selected. The other types pass
// their selected items, or null when nothing is selected.
void TfmMainBase::cmdSynciPhoneClick()
{
    if (mListType != 0 && mListType != 1 && GetSelectedCount() > 0) {
        TDataRefList items(nullptr, nullptr);
        GetSelectedItems(items, true);
        OpenPhoneExport(&items);
    } else {
        OpenPhoneExport(nullptr);
    }
}

void TfmMainBase::ShowHelpTopic(const QString& topic)
{
    if (mGlobal)
        mGlobal->ShowHelpTopic(topic, QString());
}

void TfmMainBase::acManualExecute()
{
    ShowHelpTopic(QString());
}

void TfmMainBase::acGettingStartedExecute()
{
    ShowHelpTopic(QStringLiteral("intro"));
}

// Both labels get the same minimum width, that of the wider text plus 15 pixels. With texts 40 and
// 64 pixels wide, both get 79. A missing label is skipped in both loops.
void TfmMainBase::UpdateCountToolbarWidth()
{
    int width = 0;
    for (QLabel* label : {laSelectionCount, laDbTotal})
        if (label)
            width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()));
    for (QLabel* label : {laSelectionCount, laDbTotal})
        if (label)
            label->setMinimumWidth(width + 15);
}

void TfmMainBase::pnTreeResize()
{
    LogStep(QStringLiteral("pnTreeResize-start"));
    AdjustFolderTreeColumns();
    LogStep(QStringLiteral("pnTreeResize-end"));
}

// Gives the position in the passed list, which need not be the order of the views. The result is
// -1 when nothing is selected.
int TfmMainBase::IndexOfFirstSelected(const TDataRefList& list)
{
    TDataRefList selected(nullptr, nullptr);
    GetSelectedItems(selected, false);
    return selected.Count() > 0 ? list.IndexOf(selected.getItem(0)) : -1;
}

void TfmMainBase::btContextMoreClick()
{
    if (auto* menu = findChild<QMenu*>(QStringLiteral("pmContextMore")))
        menu->popup(QCursor::pos());
}

void TfmMainBase::btMultipleContextMoreClick()
{
    if (auto* menu = findChild<QMenu*>(QStringLiteral("pmMultipleContextMore")))
        menu->popup(QCursor::pos());
}

void TfmMainBase::btQuickSearchFieldsMouseUp(const QPoint& globalPos)
{
    if (pmQuickSearchFields)
        pmQuickSearchFields->popup(globalPos);
}

void TfmMainBase::pnTreeConstrainedResize()
{
    if (!pnTree)
        return;
    pnTree->setMinimumHeight(67);
    // A hidden tree must not hold any width, so its minimum drops to 0. A shown one keeps at least
    // 225.
    pnTree->setMinimumWidth(pnTree->isHidden() ? 0 : 225);
}

void TfmMainBase::pnInfoResize()
{
    // Not while the filter panel slides: its frames pass through odd sizes.
    if (!pnInfo || (pnFilterSlide && !pnFilterSlide->IsCollapsed() && !pnFilterSlide->IsFullyExpanded()))
        return;
    QWidget* parent = pnInfo->parentWidget();
    if (!parent)
        return;
    const int unit = 12;
    const int width = std::max(33, std::min(pnInfo->width(), parent->width()));
    // In a parent 300 high the height stays between 12 and 288. The inner max() keeps the upper
    // limit from falling below the lower one in a very small parent, which std::clamp does not
    // allow.
    const int height = std::clamp(pnInfo->height(), unit, std::max(unit, parent->height() - unit));
    if (width != pnInfo->width() || height != pnInfo->height())
        pnInfo->resize(width, height);
    // At its least width or height the panel has no room for content, so the update is left out.
    if (pnInfo->width() > 33 && pnInfo->height() > unit)
        UpdateInfoPanel();
}

void TfmMainBase::pnInfoHotSpotClick()
{
    if (pnInfo && !pnInfo->HotSpotClosed())
        UpdateInfoPanel();
}

// Changes of size that happen while events are ignored do not rebuild the bars.
void TfmMainBase::pnMultipleContextResize()
{
    if (!mIgnoreEvents)
        RefreshContextBars();
}
