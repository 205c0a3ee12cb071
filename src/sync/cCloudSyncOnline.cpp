// The online updates of the comics a background chunk brings: their
// database answers and pictures are fetched on the sync's own thread, so
// the hand-over to the graphical thread only applies and copies them.
#include "sync/cCloudSync.h"

#include "online/cTesselSearch.h"
#include "online/cTesselUpdate.h"

#include <QDir>
#include <QTemporaryDir>

void TCloudSync::PrefetchOnlineUpdates(const QString& pictureFolder)
{
    // The chunk's cloud items are the process's own, untouched by the
    // graphical thread until the next hand-over.
    for (TDataItem* cloud : mCloudInsertList) {
        if (mCancelled)
            return;
        std::unique_ptr<TTesselUpdate> update = CreateItemUpdate(cloud);
        if (!update || !update->UpdateItem())
            continue;
        if (mIpwClient)
            update->SetHttp(mIpwClient.get());
        TPrefetchedUpdate fetched;
        // Delivered with the insert: no request for the detail.
        fetched.reply = cloud->AlmanexXML();
        if (fetched.reply.isEmpty() && !update->RetrieveUpdate(fetched.reply))
            fetched.reply.clear();
        if (!fetched.reply.isEmpty())
            fetched.images = FetchPictures(*update, fetched.reply, pictureFolder);
        mPrefetched.insert(cloud->TesselHash(), fetched);
    }
}

QHash<QString, QString> TCloudSync::FetchPictures(TTesselUpdate& update, const QString& reply,
                                                  const QString& pictureFolder)
{
    QHash<QString, QString> files;
    for (const QString& url : update.WantedImageUrls(reply)) {
        if (mCancelled)
            break;
        // Comics of one series share the series' backdrop: fetched once a chunk.
        if (const auto known = mPrefetchedFiles.constFind(url); known != mPrefetchedFiles.constEnd()) {
            files.insert(url, *known);
            continue;
        }
        // A folder only this user reaches, with a name of its own: the
        // pictures' names in it need not be guessed-proof.
        if (!mPrefetchFolder) {
            QDir().mkpath(pictureFolder);
            mPrefetchFolder = std::make_unique<QTemporaryDir>(QDir(pictureFolder).filePath(QStringLiteral("cloudXXXXXX")));
        }
        if (!mPrefetchFolder->isValid())
            break;
        // Downloaded as the update would, on the process's client, where a
        // Cancel interrupts it; one that fails stays out of the map.
        QString file = mPrefetchFolder->filePath(QString::number(++mPrefetchedPictures) + ImageExtensionOf(url));
        if (update.DownloadCover(url, file)) {
            files.insert(url, file);
            mPrefetchedFiles.insert(url, file);
        }
    }
    return files;
}

void TCloudSync::ForgetPrefetched()
{
    mPrefetched.clear();
    mPrefetchedFiles.clear();
    mPrefetchFolder.reset();
}
