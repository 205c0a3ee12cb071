// The base record that begins every record of the collection file, and the
// user-defined values blob inside it.
#include "model/cData.h"

#include "model/UserValuesBlob.h"
#include "model/cCryptStream.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"
#include "services/XmlUtils.h"

#include <QBuffer>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kBitmapFileHeaderSize = 14;

} // namespace

void TDataItem::SaveToStream(TCryptWriter& writer)
{
    writer.WriteInteger(static_cast<std::int32_t>(Id()));
    writer.WriteInteger(static_cast<std::int32_t>(mIndex));
    writer.WriteStringCrypted(TesselHash());
    writer.WriteInteger(static_cast<std::int32_t>(ScaledFrontCoverSize()));
    writer.WriteBoolean(mDirty);
    SaveUserDefinedValuesToStream(writer);
}

void TDataItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    // A value of the wrong kind or a cut-off record leaves the stream out of
    // step with the records that follow, so it stays a read error of the
    // whole file: going on would read the rest of the file as garbage. A
    // blob that cannot be read keeps the stream in step and is kept raw.
    LoadIDFromStream(reader);
    mIndex = reader.ReadInteger();
    if (baseVersion >= 200)
        SetStoredTesselHash(reader.ReadStringCrypted());
    if (baseVersion < 280) {
        mDirty = false;
    } else {
        SetScaledFrontCoverSize(reader.ReadInteger());
        mDirty = reader.ReadBoolean();
    }
    if (baseVersion >= 240)
        LoadUserDefinedValuesFromStream(reader, baseVersion, appVersion);
}

QString TDataItem::UserDefinedValuesXMLText()
{
    const QByteArray bytes = UserDefinedValuesXMLBytes();
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<quint8>(bytes.at(2 * i)) |
                                              (static_cast<quint8>(bytes.at(2 * i + 1)) << 8)));
    return text;
}

QByteArray TDataItem::UserDefinedValuesXMLBytes()
{
    if (mUserValuesState.load(std::memory_order_acquire) == kNoUserValues)
        return QByteArray();
    const TDataList& values = UserDefinedValues();
    if (values.Count() == 0)
        return QByteArray();
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    WriteXMLLine(QStringLiteral("<userdefined>"), stream);
    WriteXMLLine(QStringLiteral("<userdefinedvalues>"), stream);
    for (TDataItem* value : values)
        TDataItem::AddElementToXMLFile(QStringLiteral("userdefinedvalue"), value, stream, xmlUDF, false);
    WriteXMLLine(QStringLiteral("</userdefinedvalues>"), stream);
    WriteXMLLine(QStringLiteral("</userdefined>"), stream);
    return stream.data();
}

namespace {

// The base version from which records hold the blob form a save writes.
constexpr int kCurrentBlobFormVersion = 300;

std::atomic<bool> gReadUserValuesOnLoad{false};

// One lock for reading waiting blobs into their items: reading binds values
// to the registry's fields and pick lists, which the items share. Recursive:
// reading an item's values may ask for them again (the list is then there).
std::recursive_mutex& UserValuesLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// A blob inflated and parsed, before its values are bound to the collection:
// this part needs no lock.
struct TUnpackedUserValues {
    bool ok = false;
    QString xmlText;
    TXmlDocument document;
    QString error;
};

void UnpackAndParse(const QString& blob, int baseVersion, TUnpackedUserValues& result)
{
    if (!UnpackUserValuesBlob(blob, baseVersion, result.xmlText, result.error))
        return;
    if (result.xmlText.isEmpty() || result.document.LoadFromString(result.xmlText, TXmlDocument::TUse::ReadOnly)) {
        result.ok = true;
        return;
    }
    result.error = result.document.EntitiesRefused()
        ? QStringLiteral("The values declare XML entities, which are not read.")
        : QStringLiteral("The values are not XML: %1").arg(result.document.ErrorText());
}

} // namespace

void TDataItem::SetUserValuesReadOnLoad(bool value)
{
    gReadUserValuesOnLoad.store(value, std::memory_order_relaxed);
}

bool TDataItem::UserValuesWaitingToBeRead() const
{
    return mUserValuesState.load(std::memory_order_acquire) == kUserValuesWaiting;
}

QString TDataItem::UserDefinedBlob() const
{
    UserDefinedValues();
    return mUserBlobUnreadable ? StoredUserBlob() : QString();
}

bool TDataItem::AppendWaitingUserValuesSearchText(QString& result, const QString& entry) const
{
    QString blob;
    {
        std::lock_guard lock(UserValuesLock());
        if (mUserValuesState.load(std::memory_order_acquire) != kUserValuesWaiting || mUserBlobUnreadable)
            return false;
        blob = StoredUserBlob();
    }
    QString xmlText;
    QString error;
    return UnpackUserValuesBlob(blob, kCurrentBlobFormVersion, xmlText, error) &&
           AppendUserValuesSearchTextOfXml(xmlText, entry, result);
}

bool TDataItem::AppendUserValuesSearchTextFromWorker(QString& result, const QString& entry) const
{
    const std::uint8_t state = mUserValuesState.load(std::memory_order_acquire);
    if (state == kNoUserValues)
        return true;
    return state == kUserValuesWaiting && AppendWaitingUserValuesSearchText(result, entry);
}

void TDataItem::PrepareUserValues() const
{
    auto* self = const_cast<TDataItem*>(this);
    std::unique_lock lock(UserValuesLock());
    std::uint8_t state = mUserValuesState.load(std::memory_order_acquire);
    if (state == kUserValuesReady || state == kUserValuesReading)
        return; // made by another thread, or this one is reading the blob
    if (state == kNoUserValues) {
        mUserDefinedValues = std::make_unique<TUserDefinedValuesList>(self, self);
        mUserValuesState.store(kUserValuesReady, std::memory_order_release);
        return;
    }
    const QString blob = StoredUserBlob();
    lock.unlock();
    self->ReadUserValuesBlob(blob, kCurrentBlobFormVersion, false);
}

void TDataItem::ReadUserValuesBlob(const QString& blob, int baseVersion, bool intoOwnList)
{
    // Inflating and parsing need no lock; binding the values does. A thread
    // that finds the blob read meanwhile drops its own work.
    TUnpackedUserValues unpacked;
    UnpackAndParse(blob, baseVersion, unpacked);
    std::lock_guard relock(UserValuesLock());
    if (mUserValuesState.load(std::memory_order_acquire) != (intoOwnList ? kUserValuesReady : kUserValuesWaiting))
        return;
    if (!intoOwnList)
        mUserDefinedValues = std::make_unique<TUserDefinedValuesList>(this, this);
    auto& values = static_cast<TUserDefinedValuesList&>(*mUserDefinedValues);
    mUserValuesState.store(kUserValuesReading, std::memory_order_release);
    struct TReadyAtEnd {
        std::atomic<std::uint8_t>& state;
        ~TReadyAtEnd() { state.store(kUserValuesReady, std::memory_order_release); }
    } readyAtEnd{mUserValuesState};
    if (unpacked.ok) {
        try {
            if (!unpacked.document.DocumentElement().isNull())
                LoadUserDefinedValuesFromXMLNode(unpacked.document.DocumentElement(), true);
            // A blob of the current form goes back as it is while the values
            // give the text they gave when read (the blob's own text may
            // differ in what reading ignores); an older form is written anew.
            if (baseVersion >= kCurrentBlobFormVersion && !intoOwnList) {
                values.RememberPackedXml(UserDefinedValuesXMLBytes());
            } else {
                values.ForgetPackedXml();
                SetStoredUserBlob(QString());
            }
            return;
        } catch (const EAppError& e) {
            // Half-read values give way to the whole blob, kept as read.
            if (!intoOwnList)
                values.ClearAndFree();
            unpacked.error = e.message();
        }
    }
    // Never drop what the user stored: the blob goes back into the next save.
    mUserBlobUnreadable = true;
    LogMessage(QStringLiteral("Item %1: its user-defined values cannot be read and are kept as stored. %2")
                   .arg(mID)
                   .arg(unpacked.error),
               false, kLogError, CurrentLogLevel());
}

QString TDataItem::PackedUserValues()
{
    auto& values = static_cast<TUserDefinedValuesList&>(*mUserDefinedValues);
    const QByteArray xml = UserDefinedValuesXMLBytes();
    if (!StoredUserBlob().isEmpty() && values.MatchesPackedXml(xml))
        return StoredUserBlob();
    SetStoredUserBlob(PackUserValuesUtf16(xml));
    values.RememberPackedXml(xml);
    return StoredUserBlob();
}

void TDataItem::SaveUserDefinedValuesToStream(TCryptWriter& writer)
{
    const std::uint8_t state = mUserValuesState.load(std::memory_order_acquire);
    if (state == kUserValuesWaiting) {
        // Never read, so never changed: written back byte for byte.
        writer.WriteStringCryptedLeaveGremlins(StoredUserBlob());
        return;
    }
    if (state != kUserValuesReady || mUserDefinedValues->Count() == 0) {
        // Values that could not be read go back as they came.
        writer.WriteStringCryptedLeaveGremlins(mUserBlobUnreadable ? StoredUserBlob() : QString());
        return;
    }
    auto& values = static_cast<TUserDefinedValuesList&>(*mUserDefinedValues);
    if (mUserBlobUnreadable) {
        LogMessage(QStringLiteral("Item %1: the unreadable user-defined values read with it are replaced by the "
                                  "values it holds now.")
                       .arg(mID),
                   false, kLogError, CurrentLogLevel());
        mUserBlobUnreadable = false;
        SetStoredUserBlob(QString());
        values.ForgetPackedXml();
    }
    if (values.TakePackedForSave())
        writer.WriteStringCryptedLeaveGremlins(StoredUserBlob());
    else
        writer.WriteStringCryptedLeaveGremlins(PackedUserValues());
}

namespace {

// Gives the persons the values name their ids now: a person without one
// takes the collection's next id when its id is first read, which must not
// happen on two threads at once.
void FixPersonIDs(TUserDefinedValuesList& values)
{
    for (int i = 0; i < values.Count(); ++i) {
        TUserDefinedValue* value = values.getItem(i);
        if (!value)
            continue;
        const TUserValueData& data = value->Value();
        if (const auto* person = std::get_if<TDataItem*>(&data); person && *person)
            (*person)->GetID();
        else if (std::holds_alternative<TUserValueInList>(data))
            for (TDataItem* listed : value->getMultiValueAsRefList())
                if (listed)
                    listed->GetID();
    }
}

} // namespace

void TDataItem::PackUserValuesForSave(const std::vector<TDataItem*>& items)
{
    // Only what could change anything shared happens here, on this thread;
    // making each item's text, comparing it with the kept blob's and
    // compressing it runs on the workers, each item on one of them.
    std::vector<TDataItem*> pending;
    for (TDataItem* item : items) {
        if (!item || item->mUserBlobUnreadable ||
            item->mUserValuesState.load(std::memory_order_acquire) != kUserValuesReady ||
            item->mUserDefinedValues->Count() == 0)
            continue;
        FixPersonIDs(static_cast<TUserDefinedValuesList&>(*item->mUserDefinedValues));
        // The blob lives with the extras: made here, not by the workers.
        item->Extras();
        pending.push_back(item);
    }
    const auto pack = [](TDataItem* item) {
        auto& values = static_cast<TUserDefinedValuesList&>(*item->mUserDefinedValues);
        try {
            const QByteArray xml = item->UserDefinedValuesXMLBytes();
            if (item->StoredUserBlob().isEmpty() || !values.MatchesPackedXml(xml)) {
                item->SetStoredUserBlob(PackUserValuesUtf16(xml));
                values.RememberPackedXml(xml);
            }
            values.SetPackedForSave();
        } catch (...) {
            // Left to the item's record, which packs it again.
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({std::max(1U, std::thread::hardware_concurrency()), 8, (pending.size() + 63) / 64});
    std::atomic<std::size_t> next{0};
    const auto work = [&pending, &next, &pack] {
        constexpr std::size_t kChunk = 32;
        for (std::size_t start = next.fetch_add(kChunk); start < pending.size(); start = next.fetch_add(kChunk))
            for (std::size_t i = start; i < std::min(pending.size(), start + kChunk); ++i)
                pack(pending[i]);
    };
    std::vector<std::thread> workers;
    try {
        for (std::size_t i = 1; i < threads; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads, the same work.
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
}

void TDataItem::ReadWaitingUserValues(const TDataListBase& items)
{
    // Removing no values reads an item's values and those of its parts.
    const TDataRefList none(nullptr, nullptr);
    for (TDataItem* item : items)
        if (item)
            item->RemoveUserDefinedValues(none);
}

void TDataItem::LoadUserDefinedValuesFromStream(TCryptReader& reader, int baseVersion, int)
{
    SetStoredUserBlob(reader.ReadStringCryptedLeaveGremlins());
    mUserBlobUnreadable = false;
    if (mUserValuesState.load(std::memory_order_acquire) == kUserValuesReady) {
        // An item that holds values already takes the record's into them
        // at once, as records were always read.
        if (!StoredUserBlob().isEmpty())
            ReadUserValuesBlob(StoredUserBlob(), baseVersion, true);
        return;
    }
    mUserValuesState.store(StoredUserBlob().isEmpty() ? kNoUserValues : kUserValuesWaiting,
                           std::memory_order_release);
    if (StoredUserBlob().isEmpty())
        return;
    // An older blob form is read now: the save writes the current one.
    if (baseVersion < kCurrentBlobFormVersion || gReadUserValuesOnLoad.load(std::memory_order_relaxed))
        ReadUserValuesBlob(StoredUserBlob(), baseVersion, false);
}

void TDataItem::LoadUserDefinedValuesFromXMLNode(const TXmlElement& element, bool overwrite)
{
    const TXmlElement values = element.FindElement(QStringLiteral("userdefinedvalues"), true);
    if (values.isNull())
        return;
    // The list reads as the item does (an update or a plain read); its flag
    // is cleared again whatever happens.
    TUserDefinedValuesList& list = UserValues();
    struct TUpdatingScope {
        TDataObject& object;
        ~TUpdatingScope() { object.SetUpdating(false); }
    } scope{list};
    list.SetUpdating(Updating());
    list.LoadDataListFromXMLNode(values, QStringLiteral("userdefinedvalue"), overwrite);
}

void TDataItem::LoadBitmapFromStream(TCryptReader& reader)
{
    if (!reader.ReadBoolean())
        return;
    reader.FlushBuffer();
    const qint64 start = reader.Position();
    // A bitmap file: "BM", its whole size (little-endian), reserved words
    // and the offset of the pixels.
    QIODevice& stream = reader.Stream();
    const QByteArray header = stream.read(kBitmapFileHeaderSize);
    bool skipped = false;
    if (header.size() == kBitmapFileHeaderSize && header.startsWith("BM")) {
        quint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<quint32>(static_cast<quint8>(header.at(2 + i))) << (8 * i);
        const qint64 end = start + static_cast<qint64>(size);
        if (size > static_cast<quint32>(kBitmapFileHeaderSize) && end <= stream.size()) {
            reader.SetPosition(end);
            skipped = true;
        }
    }
    if (!skipped)
        reader.SetPosition(start);
}
