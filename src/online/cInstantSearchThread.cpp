#include "online/cInstantSearchThread.h"

#include <QMetaObject>
#include <atomic>

namespace {
std::atomic<int> gLiveThreads{0};
} // namespace

TInstantSearchThread::TInstantSearchThread(const QString& searchString, const QString& additionalString,
                                           TInstantSearchMethod method, std::unique_ptr<TTesselInstantSearch> request,
                                           const QString& url)
    : mInstantSearch(std::move(request))
    , mSearchString(searchString)
    , mAdditionalString(additionalString)
    , mUrl(url)
    , mMethod(std::move(method))
{
    ++gLiveThreads;
    // Both calls reach the graphical thread through its event loop, the
    // reply before the end: the worker never waits for the graphical thread.
    connect(this, &QThread::finished, this, [this] { DoTerminate(); }, Qt::QueuedConnection);
    start();
}

TInstantSearchThread::~TInstantSearchThread()
{
    if (mInstantSearch)
        mInstantSearch->CancelSearch();
    wait();
    --gLiveThreads;
}

int TInstantSearchThread::LiveCount()
{
    return gLiveThreads.load();
}

void TInstantSearchThread::Abort()
{
    mMethod = nullptr;
    if (mInstantSearch)
        mInstantSearch->CancelSearch();
    requestInterruption();
}

void TInstantSearchThread::run()
{
    if (!mInstantSearch)
        return;
    if (mInstantSearch->SearchOnline(mUrl, mSearchString, mAdditionalString))
        QMetaObject::invokeMethod(this, [this] { DeliverReply(); }, Qt::QueuedConnection);
}

void TInstantSearchThread::DeliverReply()
{
    if (mMethod && mInstantSearch)
        mMethod(mInstantSearch.get());
    // The receiver copied what it shows.
    mInstantSearch.reset();
}

void TInstantSearchThread::DoTerminate()
{
    mInstantSearch.reset();
    if (mMethod) {
        // The callback may abort or forget this thread; keep a copy.
        const TInstantSearchMethod method = mMethod;
        method(nullptr);
    }
    deleteLater();
}
