/*
 * Runs the online layer's update lists for the main window. The constructor builds the one list
 * that fits the kind, and the other methods pass their calls on to it. Callers add updates first
 * and then start the run; while it works, the log callback keeps the last error, which
 * UpdateCollection hands to the run's log after the list returns. InstallOnlineUpdateServices
 * stands apart from this and gives the comic form two direct requests for a single comic.
 */
#include "ui/main/cOnlineUpdateLists.h"

#include "comic/cComic.h"
#include "online/cComicIssueUpdate.h"
#include "online/cKeyUpdate.h"
#include "online/cValueUpdate.h"
#include "services/Logger.h"
#include "ui/edit/fComicItemServices.h"

TOnlineUpdateList::TOnlineUpdateList(TUpdateListKind kind, QObject* owner, TRunLog runLog)
    : TTesselUpdateList(kind)
    , mRunLog(std::move(runLog))
{
    // Every line is logged; the last error is the run's and is shown once.
    TLogCallback log = [this](const QString& message, bool error, int code) {
        // Dropped before the error branch, so mLastError is never stored empty; UpdateCollection
        // takes an empty text to mean no error.
        if (message.isEmpty())
            return;
        LogMessage(message, false, error ? kLogError : kLogStep, CurrentLogLevel());
        if (error) {
            mLastError = message;
            // An error without a code becomes -1, so LastError() differs from 0 after it.
            mLastErrorCode = code != 0 ? code : -1;
        }
    };
    // A new kind needs its case here, since the other methods use mList without a null test.
    switch (kind) {
    case TUpdateListKind::Comic:
        mList = std::make_unique<TComicUpdateList>(log, owner);
        break;
    case TUpdateListKind::Batch:
        mList = std::make_unique<TComicBatchUpdateList>(log, owner);
        break;
    case TUpdateListKind::Key:
        mList = std::make_unique<TKeyUpdateList>(log, owner);
        break;
    case TUpdateListKind::Value:
        mList = std::make_unique<TValueUpdateList>(log, owner);
        break;
    }
}

TOnlineUpdateList::~TOnlineUpdateList() = default;

void TOnlineUpdateList::AddUpdate(TDataItem* item, int /*onlineId*/)
{
    // The list takes the item's own online id; unlinked items add nothing.
    mList->AddNewUpdate(item);
}

void TOnlineUpdateList::AddValueUpdate(TDataItem* item, int /*onlineId*/, const QString& gradeName, int slabbed)
{
    if (auto* update = dynamic_cast<TValueUpdate*>(mList->AddNewUpdate(item))) {
        update->SetGrade(gradeName);
        update->SetSlabbed(slabbed == int(cbChecked));
    }
}

int TOnlineUpdateList::UpdateCount() const
{
    return mList->Count();
}

void TOnlineUpdateList::SetShowProgress(bool show, const QString& caption)
{
    mList->SetUseProgressForm(show);
    mList->SetCaption(caption);
}

void TOnlineUpdateList::UpdateCollection()
{
    // Reset for each run, or an earlier run's error would be reported again.
    mLastError.clear();
    mLastErrorCode = 0;
    mList->UpdateCollection(false);
    if (!mLastError.isEmpty() && mRunLog)
        mRunLog(mLastError, true, mLastErrorCode);
}

int TOnlineUpdateList::UpdatedItems() const
{
    return mList->UpdatedItems();
}

bool TOnlineUpdateList::Cancelled() const
{
    return mList->Cancelled();
}

int TOnlineUpdateList::UpdatedValueCount() const
{
    const TValueUpdateList* values = Values();
    return values ? values->GetUpdatedValueCount() : 0;
}

void TOnlineUpdateList::SetMessage(const QString& text)
{
    mList->SetMessage(text);
}

TValueUpdateList* TOnlineUpdateList::Values() const
{
    return dynamic_cast<TValueUpdateList*>(mList.get());
}

TKeyUpdateList* TOnlineUpdateList::Keys() const
{
    return dynamic_cast<TKeyUpdateList*>(mList.get());
}

void InstallOnlineUpdateServices()
{
    TComicFormServices& services = ComicFormServices();
    services.UpdateCreatorsCharacterIds = [](TComic& comic) {
        TComicIssueUpdate update({});
        update.SetUpdateItem(&comic);
        update.SetQZComicID(comic.QZComicID());
        update.UpdateCreatorsCharacterIds();
        return update.Success();
    };
    services.RefreshValue = [](QWidget* owner, TComic& comic, const QString& grade, bool slabbed) {
        // The first argument is the log callback, left empty here; the local list holds this one
        // comic and goes when the call ends.
        TValueUpdateList list({}, owner);
        auto* update = dynamic_cast<TValueUpdate*>(list.AddNewUpdate(&comic));
        if (!update)
            return false;
        update->SetGrade(grade);
        update->SetSlabbed(slabbed);
        list.SetUseProgressForm(owner != nullptr);
        list.UpdateCollection(false);
        return list.UpdatedItems() > 0;
    };
}
