// Updating items from the online database: the one flow every update
// command of the window runs through (which items, the run under its
// progress window, the report, the offer to link items that have no online
// link, and the save and refresh afterwards).
#include "ui/main/fMainBase.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/main/cUpdateList.h"

#include <QApplication>

QString TfmMainBase::FormatPlaces(const QString& pattern, const QStringList& values)
{
    QString text;
    auto next = values.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'd' || pattern[i + 1] == u's') &&
            next != values.end()) {
            text += *next++;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

void TfmMainBase::RunUpdateFromOnline()
{
    if (ConfirmDownloadSettings())
        RunUpdateCommand();
}

bool TfmMainBase::ConfirmDownloadSettings()
{
    if (Prefs && Prefs->ShowDownloadSettingsBeforeUpdate())
        return OpenDownloadSettings();
    return true;
}

void TfmMainBase::GetItemsForUpdate(TDataRefList& list)
{
    list.Clear();
    if (mListType == kListTypeMain) {
        GetSelectedItems(list, true);
    } else if (TDataItem* current = GetCurrentItem()) {
        list.Add(current);
    }
}

void TfmMainBase::UpdateItem(TDataItem* item, std::unique_ptr<TTesselUpdateList> updateList, bool matchUnlinked)
{
    TDataRefList items(nullptr, nullptr);
    if (item)
        items.Add(item);
    UpdateItems(items, std::move(updateList), matchUnlinked);
}

void TfmMainBase::UpdateItems(const TDataRefList& items, std::unique_ptr<TTesselUpdateList> updateList,
                              bool matchUnlinked)
{
    if (!updateList)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDataRefList unlinked(nullptr, nullptr);
    TDataItem* selectItem = GetCurrentItem();
    if (items.Count() > 0) {
        SaveState();
        mUpdateList = updateList.get();
        FillUpdateList(items, &unlinked, *updateList, true);
        updateList->SetShowProgress(true, LangText(QStringLiteral("strUpdating"), QStringLiteral("Updating...")));
        updateList->UpdateCollection();
        QApplication::restoreOverrideCursor();
        ReportUpdateResult(*updateList);
        // What was updated before a cancel or an error is saved all the same.
        bool saveNeeded = updateList->UpdatedItems() > 0;
        const bool cancelled = updateList->Cancelled();
        const int lastError = updateList->LastError();
        mUpdateList = nullptr;
        updateList.reset();
        if (matchUnlinked && unlinked.Count() > 0 && !cancelled && lastError == 0) {
            SaveState();
            if (AskYesNoQuestion(LangText(QStringLiteral("strMatchItems"),
                                          QStringLiteral("Some items are not linked to the online database yet. "
                                                         "Would you like to link them now?")))) {
                DeactivateScannerInput();
                MatchUnlinkedItems(unlinked, selectItem);
                ActivateScannerInput();
                saveNeeded = true;
            }
        }
        if (saveNeeded)
            SaveDatabase();
        RefreshCollectionTree();
        RefreshListTree();
        RestoreState(selectItem, true, false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    UpdateInterface();
    QApplication::restoreOverrideCursor();
    StartAutosync(false, true);
}

void TfmMainBase::ReportUpdateResult(TTesselUpdateList& updateList)
{
    // An error was reported by the online layer itself: no summary.
    if (updateList.LastError() != 0)
        return;
    TTesselUpdateList* const running = std::exchange(mUpdateList, &updateList);
    // Items that had nothing to update (none linked) still get the "not
    // updated" summary, so the user sees why before the link question.
    if (updateList.UpdatedItems() > 0)
        ShowUpdateReport(FormatItemsUpdated());
    else
        ShowUpdateReport(FormatPlaces(
            LangText(QStringLiteral("strItemsNotUpdated"), QStringLiteral("%d of %d items updated.")),
            {QString::number(updateList.UpdatedItems()), QString::number(updateList.UpdateCount())}));
    mUpdateList = running;
}

QString TfmMainBase::FormatItemsUpdated() const
{
    if (!mUpdateList)
        return {};
    const int updated = mUpdateList->UpdatedItems();
    const int count = mUpdateList->UpdateCount();
    return FormatPlaces(LangText(QStringLiteral("strItemsUpdated"),
                                          QStringLiteral("%d items updated of %d (%d not updated).")),
                                 {QString::number(updated), QString::number(count), QString::number(count - updated)});
}

void TfmMainBase::ShowUpdateReport(const QString& text)
{
    if (!text.isEmpty())
        ShowInfoMessage(text);
}

void TfmMainBase::FillUpdateList(const TDataRefList& items, TDataRefList* unlinked, TTesselUpdateList& /*updateList*/,
                                 bool /*includeAll*/)
{
    // The family window knows no online links: every item is unlinked.
    if (unlinked)
        for (int i = 0; i < items.Count(); ++i)
            unlinked->Add(items.getItem(i));
}

void TfmMainBase::MatchUnlinkedItems(const TDataRefList& items, TDataItem*& /*selectItem*/)
{
    LogStep(QStringLiteral("Linking %1 items is not available").arg(items.Count()));
}

void TfmMainBase::UnlinkItems(const TDataRefList& list)
{
    for (int i = 0; i < list.Count(); ++i)
        list.getItem(i)->Unlink();
}
