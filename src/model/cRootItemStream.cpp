// The collection file as a whole: the root's blocks in the order the current
// version writes them, and the reader that accepts every older file by the
// version gate of each block.
#include "model/cCredits.h"
#include "model/cCryptStream.h"
#include "model/cLookupRefLists.h"
#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"

#include <QtEndian>
#include <limits>
#include <unordered_map>

namespace {

// Used both for a wrong brand and for a file that ends within its header, so the user reads the
// same text in either case.
QString NotCollectionFileText()
{
    return LangText(QStringLiteral("IDS_45"), QStringLiteral("This file is not a collection file of this program."));
}

QString OtherProductText(const QString& ownApp, const QString& fileApp)
{
    // The language text names the two application strings in this order.
    const QString pattern = LangText(
        QStringLiteral("IDS_46"),
        QStringLiteral("This file is not a %s database: it belongs to the %s program and opens there."));
    // The program's own name comes first and the file's second; swapped, the message would send
    // the user to the wrong program.
    return FormatMessageTemplate(pattern, {ownApp, fileApp});
}

QString NewerFileText(const QString& fileName)
{
    const QString pattern =
        LangText(QStringLiteral("IDS_48"), QStringLiteral("The collection %s%s%s was created with a newer version of "
                                                          "the program; it cannot be opened with this version."));
    // The first and third placeholders take line breaks, which puts the file name on a line of its
    // own.
    return FormatMessageTemplate(pattern, {QStringLiteral("\r\n"), fileName, QStringLiteral("\r\n")});
}

// An obsolete list block of files before base version 130: a date, then
// records of a string and one or two integers up to the end of the list.
// A failure inside it is not the file's end: reading goes on after it.
void SkipObsoleteListBlock(TCryptReader& reader, int integersPerRecord)
{
    // The values are read only to move the reader past them. The integer count has to match the
    // file version, or the next end-of-list test would look at the wrong bytes.
    try {
        reader.ReadDate();
        reader.ReadListBegin();
        while (!reader.EndOfList()) {
            reader.ReadStringCrypted();
            for (int i = 0; i < integersPerRecord; ++i)
                reader.ReadInteger();
        }
        reader.ReadListEnd();
    } catch (const EAppError& e) {
        LogMessage(QStringLiteral("Obsolete list block skipped with an error: %1").arg(e.message()), false, kLogTrace,
                   CurrentLogLevel());
    }
}

void LogLoadStep(const char* text)
{
    LogMessage(QString::fromLatin1(text), false, kLogTrace, CurrentLogLevel());
}

} // namespace

// --- Reading ---

TRootItem::TFileHeader TRootItem::ReadFileHeader(TCryptReader& reader, const QString& fileName)
{
    // The fields are read in the order SaveRootToStream writes them: brand, program, base version,
    // program version, revision. Each check comes as soon as its value is known, so a foreign file
    // is refused before its versions are interpreted.
    TFileHeader header;
    if (reader.ReadString() != QLatin1String(kCollectionFileBrand))
        throw EData(NotCollectionFileText());
    const QString fileApp = reader.ReadString();
    if (fileApp != GetAppStr())
        throw EData(OtherProductText(GetAppStr(), fileApp));
    header.baseVersion = reader.ReadInteger();
    header.appVersion = reader.ReadInteger();
    // Headers carry the revision from base version 230 on; for older files the header keeps its
    // initial value.
    if (header.baseVersion > 229)
        header.tesselRevision = reader.ReadInteger();
    // Either version being newer is enough to refuse the file; equal versions pass.
    if (header.baseVersion > kCollectionFileBaseVersion || header.appVersion > GetAppDbVersion())
        throw EData(NewerFileText(fileName));
    return header;
}

// Judges a file by its header alone, without loading anything into the root. Refusals by
// ReadFileHeader pass through with their own text; only a read error is turned into the message
// for foreign files.
TRootItem::TFileHeader TRootItem::CheckFileHeader(TCryptReader& reader, const QString& fileName)
{
    TFileHeader header;
    try {
        header = ReadFileHeader(reader, fileName);
    } catch (const EReadError&) {
        // Bytes that do not even hold a header are no collection file.
        throw EData(NotCollectionFileText());
    }
    // Stands outside the try block, so what it throws is not translated.
    CheckReadableBaseVersion(header.baseVersion);
    return header;
}

// Reads the blocks strictly in file order. The version gates are part of the format: a read too
// many or too few shifts everything behind it. Fields and lists come before the items that use
// them, and items before the loans that refer to them.
void TRootItem::LoadRootFromStream(TCryptReader& reader, TLoadResult& result)
{
    // Until the header is accepted, base is -1, which is also below the oldest readable version.
    // The handlers therefore test headerAccepted first, or a foreign file would be reported as too
    // old.
    int base = -1;
    bool headerAccepted = false;
    bool oldFieldsAdded = false;
    // Called on success and in each handler below. The flag is cleared before the removal, so a
    // second call does nothing.
    const auto removeOldFields = [&] {
        if (oldFieldsAdded && mMetaInfo) {
            oldFieldsAdded = false;
            mMetaInfo->RemoveOldUserDefinedFieldsFromFieldList();
        }
    };
    // Every item read gets the same time: the clock is read once, not per item.
    const TItemClockScope clock;
    try {
        mTesselRevision = 0;
        const TFileHeader header = ReadFileHeader(reader, mFileName);
        base = header.baseVersion;
        const int app = header.appVersion;
        mTesselRevision = header.tesselRevision;
        headerAccepted = true;

        // This start value stays for files up to base version 239, which do not store the counter.
        mNextUserDefinedID = kFirstUserDefinedFieldID;
        if (base > 239) {
            // A stored value one below the first user-defined ID becomes the first ID plus 1000,
            // while the first ID itself is kept.
            const int stored = reader.ReadInteger();
            // Ids below the first user-defined one would collide with built-in fields.
            mNextUserDefinedID = stored < kFirstUserDefinedFieldID ? kFirstUserDefinedFieldID + 1000 : stored;
        }

        // Newer files have been refused already, so this is true for every file except one where
        // both versions are current.
        result.converted = base < kCollectionFileBaseVersion ||
                           (base == kCollectionFileBaseVersion && app < GetAppDbVersion());
        // Base version 329 still asks for new thumbnails, 330 no longer does.
        result.generateThumbs = base < 330;
        result.baseVersion = base;
        result.appVersion = app;
        // Set before the first block is read, so that the loaders called with this reader find the
        // versions there.
        reader.DbVersionBase = base;
        reader.DbVersionApp = app;
        reader.AppName = CurrentRoot() ? CurrentRoot()->GetAppStr() : GetAppStr();

        // Files before base version 280 have no sync block. From 280 on its five parts are read in
        // the order SaveRootToStream writes them.
        if (base < 280) {
            mUSN = -1;
        } else {
            mDBGuid = reader.ReadStringCrypted();
            mUSN = reader.ReadInteger();
            mUserID = reader.ReadInteger();
            mClearCount = reader.ReadInteger();
            LoadSyncDeleteListFromStream(reader);
        }
        if (base > 309) {
            mCollectionList->LoadFromStream(reader, base, app);
            mActiveCollectionId = reader.ReadInteger();
        }
        // Runs for every version, after the stored collections and the active ID have been read
        // where the file has them.
        InitCollectionList();

        // The next ID sits here in files before base version 110, and behind the items in versions
        // 110 and 120. A negative value or the largest int is ignored, since no further ID could
        // follow the latter.
        if (base < 110) {
            const int nextID = reader.ReadInteger();
            if (nextID >= 0 && nextID < std::numeric_limits<int>::max())
                SetNextID(nextID);
        }
        // Fields added only for reading an old file; removeOldFields takes them out again however
        // the load ends in the handled cases.
        if (base < 240 && mMetaInfo) {
            mMetaInfo->AddOldUserDefinedFieldsToFieldList();
            oldFieldsAdded = true;
        }

        if (mMetaInfo)
            mMetaInfo->LoadUserDefsFromStream(reader, base, app);
        LoadLookupListsFromStream(reader, base, app);
        if (base > 239 && mMetaInfo) {
            mMetaInfo->LoadUserDefinedLookupListsFromStream(reader, base, app);
            mMetaInfo->LoadUserDefinedFieldsFromStream(reader, base, app);
        }

        // Records hold one integer before base version 110 and two in versions 110 and 120. From
        // 130 on the block does not exist.
        if (base < 110)
            SkipObsoleteListBlock(reader, 1);
        else if (base == 110 || base == 120)
            SkipObsoleteListBlock(reader, 2);

        // The load cannot go on without the list, because the blocks behind the items are reached
        // only by reading the items.
        if (!mItemList)
            throw EData(QStringLiteral("This collection has no item list to read into."));
        LogLoadStep("Load Items from stream - start");
        {
            // The fields and lists are all read: the credits find each
            // role's list once for the whole collection.
            const TCreditRolesScope creditRoles(this);
            mItemList->LoadFromStream(reader, base, app);
        }
        LogLoadStep("Load Items from stream - done");
        // Has to come before LinkLoansToItems, which finds the items by raw ID and can keep only
        // one item per ID.
        mItemList->FixDuplicateIDs();

        LoadRootExtensionsFromStream(reader, base, app);
        FinalizeDbConversion(base, app);

        if (base == 110 || base == 120) {
            const int nextID = reader.ReadInteger();
            if (nextID >= 0 && nextID < std::numeric_limits<int>::max())
                SetNextID(nextID);
        }
        if (base > 109)
            mNextIndex = reader.ReadInteger();
        // The loans are read after the items because linking needs the finished item list.
        if (base > 129) {
            mLoanList->LoadFromStream(reader, base, app);
            LinkLoansToItems();
        }
        if (base > 149 && base < 170)
            SkipObsoleteBitmap(reader);
        removeOldFields();
        mItemList->SetCapacity(mItemList->Count());
    } catch (const EFileTooOld&) {
        removeOldFields();
        throw;
    } catch (const EData&) {
        removeOldFields();
        // When an old file fails partway, its age is reported as the reason rather than the error
        // met on the way.
        if (headerAccepted && base < kOldestReadableBaseVersion)
            throw EFileTooOld(FileTooOldMessage(base));
        throw;
    } catch (const EReadError& e) {
        removeOldFields();
        if (headerAccepted && base < kOldestReadableBaseVersion)
            throw EFileTooOld(FileTooOldMessage(base));
        // The recovery shows this text: it says what failed and where.
        throw EDataRead(QStringLiteral("Read Error: %1 (at byte %2 of the file)")
                            .arg(e.message())
                            .arg(reader.Position()));
    }
    // Walked to its end, an old file is still refused: its strings cannot be read.
    if (base < kOldestReadableBaseVersion)
        throw EFileTooOld(FileTooOldMessage(base));
}

// Replaces the list instead of adding to it. Empty hashes are dropped here as they are on saving.
void TRootItem::LoadSyncDeleteListFromStream(TCryptReader& reader)
{
    mSyncDeleteList.clear();
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        const QString hash = reader.ReadStringCrypted();
        if (!hash.isEmpty())
            mSyncDeleteList.append(hash);
    }
    reader.ReadListEnd();
}

// Registry order and the conditions below decide which bytes go to which list, so both have to
// agree with what the file's version wrote. A list released with program version 12 is not
// expected in a file of version 11, but is read from one of version 12.
void TRootItem::LoadLookupListsFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupListInfo* info = infos.getItem(i);
        if (info->List() && !info->IsDynamic() && info->ReleaseVersion() <= appVersion)
            info->List()->LoadFromStream(reader, baseVersion, appVersion);
    }
}

// Connects each loan to its item by the stored item ID and drops loans whose item is gone. The
// test passed to ExtractIf does both: true takes the loan out, false keeps it after linking.
void TRootItem::LinkLoansToItems()
{
    // Items with a negative ID are left out, and if two share an ID, emplace keeps the first.
    std::unordered_map<int, TDataItem*> itemsByID;
    if (mItemList)
        for (TDataItem* item : *mItemList)
            if (item && item->RawID() >= 0)
                itemsByID.emplace(item->RawID(), item);
    std::vector<TDataItem*> linked;
    mLoanList->ExtractIf([&](TDataItem* loan) {
        auto* link = dynamic_cast<TLoanLink*>(loan);
        if (!link)
            return false; // not a loan of this product: nothing to judge it by
        const auto found = itemsByID.find(link->LoanItemID());
        if (found == itemsByID.end())
            return true;
        TDataItem* item = found->second;
        link->SetLoanItem(item);
        // A return date of 0 makes the loan the item's current one. Every loan that is kept,
        // returned or not, also joins the item's loan list.
        if (link->LoanReturnDate() == 0)
            item->SetLoanInfo(loan);
        item->LoanList().Add(loan);
        return false;
    });
}

void TRootItem::SkipObsoleteBitmap(TCryptReader& reader)
{
    // The image was read straight from the stream, past the reader's buffer.
    reader.FlushBuffer();
    // Taken after the flush, so that position and remaining length count from the first byte of
    // the image.
    const qint64 start = reader.Position();
    const qint64 remaining = reader.BytesRemaining();
    // Peeking leaves the stream where it is. A bitmap starts with the letters BM and its total
    // size as four little-endian bytes: 36 10 00 00 gives 0x1036, so the reader jumps 4150 bytes
    // on from the start.
    const QByteArray header = reader.Stream().peek(6);
    quint32 size = 0;
    if (header.size() == 6 && header.startsWith("BM"))
        size = qFromLittleEndian<quint32>(header.constData() + 2);
    // The file header of a bitmap alone takes 14 bytes, and the jump must not pass the end of the
    // file. Without the BM mark, size is still 0 and fails here too.
    if (size >= 14 && size <= remaining) {
        reader.SetPosition(start + size);
        return;
    }
    // Nothing is read after it, so an unreadable image costs nothing.
    LogMessage(QStringLiteral("The obsolete image block at the end of the file is not a bitmap; it was ignored."),
               false, kLogTrace, CurrentLogLevel());
}

// --- Writing ---

bool TRootItem::SaveRootToStream(TCryptWriter& writer)
{
    // Writes the current layout only, so there are no version gates; each block must match what
    // LoadRootFromStream reads for the current base version. EData and write errors reach the
    // caller as exceptions, while the last two handlers log the failure and lead to false.
    try {
        writer.WriteString(QLatin1String(kCollectionFileBrand));
        writer.WriteString(GetAppStr());
        writer.WriteInteger(static_cast<std::int32_t>(kCollectionFileBaseVersion));
        writer.WriteInteger(static_cast<std::int32_t>(GetAppDbVersion()));
        writer.WriteInteger(static_cast<std::int32_t>(mTesselRevision));
        writer.WriteInteger(static_cast<std::int32_t>(mNextUserDefinedID));
        writer.WriteStringCrypted(DBGuid());
        writer.WriteInteger(static_cast<std::int32_t>(mUSN));
        writer.WriteInteger(static_cast<std::int32_t>(mUserID));
        writer.WriteInteger(static_cast<std::int32_t>(mClearCount));
        SaveSyncDeleteListToStream(writer);
        mCollectionList->SaveToStream(writer);
        writer.WriteInteger(static_cast<std::int32_t>(mActiveCollectionId));
        // The reader can pass over missing field metadata, but the writer refuses: a file lacking
        // these blocks would be misread from here on.
        if (!mMetaInfo || !mItemList)
            throw EData(QStringLiteral("This collection has no field registry or item list to save."));
        // The reader takes these four blocks in the same order: user definitions, built-in lists,
        // user-defined lists, user-defined fields.
        mMetaInfo->SaveUserDefsToStream(writer);
        SaveLookupListsToStream(writer);
        mMetaInfo->SaveUserDefinedLookupListsToStream(writer);
        mMetaInfo->SaveUserDefinedFieldsToStream(writer);
        {
            // The changed values are compressed together on several threads
            // first; the records then write the blobs in order.
            std::vector<TDataItem*> items;
            items.reserve(static_cast<std::size_t>(mItemList->Count()));
            for (TDataItem* item : *mItemList)
                items.push_back(item);
            TDataItem::PackUserValuesForSave(items);
        }
        mItemList->SaveToStream(writer);
        SaveRootExtensionsToStream(writer);
        // Index and loans close the file; the reader expects them directly behind the root
        // extensions.
        writer.WriteInteger(static_cast<std::int32_t>(mNextIndex));
        mLoanList->SaveToStream(writer);
        return true;
    } catch (const EData&) {
        throw;
    } catch (const EWriteError& e) {
        LogMessage(QStringLiteral("Collection file write failed: %1").arg(e.message()), false, kLogError,
                   CurrentLogLevel());
        throw EDataWrite(QStringLiteral("Write Error: %1").arg(e.message()));
    } catch (const EAppError& e) {
        LogMessage(QStringLiteral("Collection file not written: %1").arg(e.message()), false, kLogError,
                   CurrentLogLevel());
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("Collection file not written: %1").arg(QString::fromLocal8Bit(e.what())), false,
                   kLogError, CurrentLogLevel());
    }
    // Reached only from the two handlers that log without throwing.
    return false;
}

// Counterpart of LoadSyncDeleteListFromStream. The begin and end marks are written even for an
// empty list, because the reader expects them.
void TRootItem::SaveSyncDeleteListToStream(TCryptWriter& writer)
{
    writer.WriteListBegin();
    for (const QString& hash : mSyncDeleteList)
        if (!hash.isEmpty())
            writer.WriteStringCrypted(hash);
    writer.WriteListEnd();
}

// User-defined lists are left out here, as SaveUserDefinedLookupListsToStream is called for them
// next. The lists go out in registry order, which LoadLookupListsFromStream follows when reading,
// so reordering the registry would assign the data of existing files to other lists.
void TRootItem::SaveLookupListsToStream(TCryptWriter& writer)
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupListInfo* info = infos.getItem(i);
        if (info->List() && !info->IsDynamic() && info->RawID() < kFirstUserDefinedFieldID)
            info->List()->SaveToStream(writer);
    }
}
