#include "model/cModifyBatch.h"

#include "services/UserMessages.h"

namespace {
thread_local TModifyBatch* gCurrentBatch = nullptr;
}

TModifyBatch::TModifyBatch(TSearchText searchText)
    : mOuter(gCurrentBatch), mNow(NowDateTime()), mSearchText(searchText)
{
    gCurrentBatch = this;
}

TModifyBatch::~TModifyBatch()
{
    gCurrentBatch = mOuter;
    if (!mTurnedDirty)
        return;
    if (mOuter)
        mOuter->ItemTurnedDirty();
    else
        PostToMainForm(WM_UPDATECLOUDSYNCSTATUS);
}

TModifyBatch::TModifyBatch(TSearchText searchText, const TModifyBatch& timeOf)
    : mOuter(gCurrentBatch), mNow(timeOf.mNow), mSearchText(searchText)
{
    gCurrentBatch = this;
}

TModifyBatch* TModifyBatch::Current()
{
    return gCurrentBatch;
}
