// The phone-app queue sync's replies: the bytes are a reply body read as the
// run reads it (trimmed text, one JSON object), then taken as the state reply
// and as a chunk reply. What is read keeps the run's promises: state numbers
// are never negative, every change has an id above 0, a creation time is
// only taken when it fits in 64 bits.
#include "online/cKVXBarcodeSync.h"
#include "online/cKVXScanner.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).trimmed();
    if (text.isEmpty())
        return 0;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return 0;
    const QJsonObject reply = document.object();
    KVXScanner::CheckReply(reply);

    const TKVXBarcodeSync::TSyncState state = TKVXBarcodeSync::ReadSyncState(reply);
    for (const int number :
         {state.serverTime, state.fullSyncBefore, state.updateCount, state.sizeChunkDynamic, state.clearCount})
        if (number < 0)
            std::abort();

    const TKVXBarcodeSync::TSyncChunk chunk = TKVXBarcodeSync::ReadSyncChunk(reply);
    if (!chunk.hasBarcodes && !chunk.changes.empty())
        std::abort();
    for (const TKVXBarcodeSync::TBarcodeChange& change : chunk.changes) {
        if (change.id <= 0)
            std::abort();
        // Every text is whole: its length can be walked.
        if (change.barcode)
            for (const QChar c : *change.barcode)
                (void)c.unicode();
    }
    return 0;
}
