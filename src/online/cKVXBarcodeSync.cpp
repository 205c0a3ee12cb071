#include "online/cKVXBarcodeSync.h"

#include <mutex>

namespace {
std::mutex gFactoryLock;
TKVXBarcodeSync::TFactory& Factory()
{
    static TKVXBarcodeSync::TFactory factory;
    return factory;
}
} // namespace

TKVXBarcodeSync::TKVXBarcodeSync(TTesselSearchList& queue, TTesselSearchList& removed, TTesselSearchList& added,
                                 TKVXBarcodeMeta& meta, QString url)
    : mQueue(queue)
    , mRemoved(removed)
    , mAdded(added)
    , mMeta(meta)
    , mUrl(std::move(url))
{
}

void TKVXBarcodeSync::Sync() {}

void TKVXBarcodeSync::SetFactory(TFactory factory)
{
    std::lock_guard<std::mutex> guard(gFactoryLock);
    Factory() = std::move(factory);
}

std::unique_ptr<TKVXBarcodeSync> TKVXBarcodeSync::Create(TTesselSearchList& queue, TTesselSearchList& removed,
                                                         TTesselSearchList& added, TKVXBarcodeMeta& meta,
                                                         const QString& url)
{
    TFactory factory;
    {
        std::lock_guard<std::mutex> guard(gFactoryLock);
        factory = Factory();
    }
    if (factory)
        if (auto run = factory(queue, removed, added, meta, url))
            return run;
    return std::make_unique<TKVXBarcodeSync>(queue, removed, added, meta, url);
}
