// The base record of every stored item: the version gates, ids, and the
// user-defined values blob in its current and older forms, damaged ones
// included.
#include "model/ModelFixtures.h"
#include "model/UserValuesBlob.h"
#include "model/cUserDefined.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/PayloadPacking.h"
#include "support/EntityXml.h"
#include "support/RecordBytes.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>
#include <zlib.h>

using namespace ik::test;

namespace {

// Builds record bytes by hand or through SaveToStream, loads them into items of one shared root,
// then checks the item and the stream position. Loading into an item without values leaves the
// blob packed; the first UserValues() call unpacks it, and a save writes it back as read unless a
// value was edited. Checks of the packed state must therefore come before anything that touches
// the values. What SaveToStream writes is read back as versions 340 and 2341. kSentinel goes right
// after a record, so a load that takes a field too many or too few makes the next ReadInteger()
// return something else.
constexpr std::int32_t kSentinel = 424242;

// GoogleTest makes a new fixture for each test, so ids and field definitions in the root start
// afresh and no test depends on another.
class DataItemRecordTest : public ::testing::Test {
protected:
    // An item that stores only the base record.
    std::unique_ptr<TDataItem> NewItem() { return std::make_unique<TDataItem>(&mRoot, &mRoot); }

    // The label and type go in first and the text is then parsed by the value itself, so "12" for
    // an integer or "yes" for a bool passes through the same conversion whichever test adds it.
    TUserDefinedValue* AddValue(TDataItem& item, const QString& label, const QString& type, const QString& text)
    {
        TUserDefinedValue* value = item.AddUserDefinedValue(label, type, TListTypeSet{kListTypeMain});
        value->SetValueFromString(text);
        return value;
    }

    // The record written, then read back into a new item of the same root.
    std::unique_ptr<TDataItem> RoundTrip(TDataItem& item)
    {
        // The item is taken by non-const reference because saving can change it: a pending id is
        // replaced by a real one.
        const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { item.SaveToStream(w); });
        TRecordReader reader(bytes, 340, 2341);
        auto loaded = NewItem();
        loaded->LoadFromStream(*reader.reader, 340, 2341);
        // Leftover bytes would mean that writer and reader disagree about the layout. EXPECT is
        // used because ASSERT needs a function that returns void.
        EXPECT_TRUE(reader.reader->BytesRemaining() == 0);
        return loaded;
    }

    // Items made by NewItem() point to this root and share its id counter and field definitions.
    // As a fixture member it outlives the items local to a test body.
    TTestRoot mRoot;
};

// A record of an old file that embedded a picture.
struct TOldRecordItem : TDataItem {
    using TDataItem::TDataItem;
    // Runs the picture step by itself, so the bitmap test needs no complete record around it.
    void Skip(TCryptReader& reader) { LoadBitmapFromStream(reader); }
};

// A base record without hash and cover size as this program writes it.
QByteArray BaseRecordAsWritten(std::int32_t id, std::int32_t index, bool dirty, const QString& blob)
{
    // The order of these writes is the layout itself: id, index, hash, cover size, dirty flag,
    // blob. The empty hash and the size 0 are fixed, so a comparison with saved bytes holds only
    // for items whose cover size is 0. The blob has its own write call because its characters are
    // packed bytes and not text.
    return WrittenBytes([&](TCryptWriter& w) {
        w.WriteInteger(id);
        w.WriteInteger(index);
        w.WriteStringCrypted(QString());
        w.WriteInteger(std::int32_t(0));
        w.WriteBoolean(dirty);
        w.WriteStringCryptedLeaveGremlins(blob);
    });
}

// For example, 41 deflated bytes become 41 characters here, while the current form made by
// PackUserValuesBlob puts two bytes into one character.
QString BlobCharsFromBytes(const QByteArray& bytes)
{
    // Old forms: one byte a character through the ANSI code page.
    return DecodeAnsi(bytes);
}

} // namespace

TEST_F(DataItemRecordTest, VersionGatesDecideWhichValuesARecordHolds)
{
    // One row says which optional fields a record of that base version has; id and index are there
    // in all rows.
    struct Case {
        int base;
        bool hash;
        bool sizeAndDirty;
        bool blob;
    };
    // The rows sit on both sides of each gate: 199/200 for the hash, 239/240 for the blob and
    // 279/280 for cover size and dirty flag.
    const Case cases[] = {
        {199, false, false, false}, {200, true, false, false}, {239, true, false, false},
        {240, true, false, true},   {279, true, false, true},  {280, true, true, true},
        {340, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        TRecordBytes record(c.base, 2341);
        record.Int(17).Int(4);
        if (c.hash)
            record.Str(QStringLiteral("KVX-HASH"));
        // Size and flag came in at 280, later than the blob at 240, yet they stand before it in
        // the record. The order of these steps is therefore the order in the file, not the order
        // of the versions.
        if (c.sizeAndDirty)
            record.Int(512).Bool(true);
        if (c.blob)
            record.Str(QString());
        record.Int(kSentinel);
        TRecordReader reader(record);

        auto item = NewItem();
        // The item starts dirty so that a clean result below 280 has to come from the load and not
        // from the item's initial state.
        item->SetDirty(true);
        item->LoadFromStream(*reader.reader, c.base, 2341);

        EXPECT_EQ(item->RawID(), 17);
        EXPECT_EQ(item->index(), 4);
        // A field that the version lacks must end as its empty default: no hash at 199, and cover
        // size 0 up to 279.
        EXPECT_EQ(item->StoredTesselHash(), c.hash ? QStringLiteral("KVX-HASH") : QString());
        EXPECT_EQ(item->ScaledFrontCoverSize(), c.sizeAndDirty ? 512 : 0);
        // Before 280 every item loads clean.
        EXPECT_EQ(item->Dirty(), c.sizeAndDirty);
        EXPECT_EQ(reader.reader->ReadInteger(), kSentinel) << "the record must leave the stream in step";
    }
}

TEST_F(DataItemRecordTest, OldAnsiStringFilesReadTheirHash)
{
    // Below 220 strings are ANSI bytes; the hash is one of them.
    TRecordBytes record(210, 2341);
    // Version 210 lies between the gates at 200 and 240, so the record ends with the hash and the
    // sentinel follows it directly. The accented letter would come out wrong if the bytes were
    // read in another encoding.
    record.Int(3).Int(1).Str(QStringLiteral("caf\u00e9")).Int(kSentinel);
    TRecordReader reader(record);
    auto item = NewItem();
    item->LoadFromStream(*reader.reader, 210, 2341);
    EXPECT_EQ(item->StoredTesselHash(), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(reader.reader->ReadInteger(), kSentinel);
}

TEST_F(DataItemRecordTest, SavingAssignsAPendingIdAndReadsBackEveryValue)
{
    // With the counter at 30, the save must hand out exactly 30.
    mRoot.SetNextID(30);
    auto item = NewItem();
    item->SetIndex(8);
    item->SetStoredTesselHash(QStringLiteral("H1"));
    item->SetScaledFrontCoverSize(99);
    // A new item is dirty, so the flag is cleared last to make the false read back below a stored
    // value.
    item->SetDirty(false);
    // -1 marks an id that is still pending; the save inside RoundTrip replaces it.
    ASSERT_EQ(item->RawID(), -1);

    auto loaded = RoundTrip(*item);
    // The id is set on the saved item too, not just written to the stream, so a second save would
    // keep the same number.
    EXPECT_EQ(item->RawID(), 30);
    EXPECT_EQ(loaded->RawID(), 30);
    EXPECT_EQ(loaded->index(), 8);
    EXPECT_EQ(loaded->ScaledFrontCoverSize(), 99);
    EXPECT_FALSE(loaded->Dirty());
    // The base item has no hash getter of its own: it writes an empty hash.
    EXPECT_EQ(loaded->StoredTesselHash(), QString());
}

TEST_F(DataItemRecordTest, LoadedIdsRaiseTheRootsNextIdPastThem)
{
    // The counter starts below both ids: loading 5 must lift it past 5 and loading 9 must lift it
    // to 10. Otherwise a later new item could be given an id that is already in use.
    mRoot.SetNextID(3);
    for (int id : {5, 9}) {
        TRecordBytes record(340, 2341);
        record.Int(id).Int(0).Str(QString()).Int(0).Bool(false).Str(QString());
        TRecordReader reader(record);
        // The item is gone after this statement; the raised counter stays because it belongs to
        // the root.
        NewItem()->LoadFromStream(*reader.reader, 340, 2341);
    }
    EXPECT_EQ(mRoot.NextIDValue(), 10);
}

TEST_F(DataItemRecordTest, HostileIdsAndCutOffRecordsAreReadErrors)
{
    {
        TRecordBytes record(340, 2341);
        // Negative ids are refused in a record, although -1 is used in memory for a pending id.
        record.Int(-5).Int(0);
        TRecordReader reader(record);
        EXPECT_THROW(NewItem()->LoadFromStream(*reader.reader, 340, 2341), EAppError);
    }
    {
        TRecordBytes record(340, 2341);
        // The largest 32-bit id leaves no room for a next one, since one past it would overflow.
        record.Int(2147483647).Int(0);
        TRecordReader reader(record);
        EXPECT_THROW(NewItem()->LoadFromStream(*reader.reader, 340, 2341), EAppError);
        // The refused id must not have reached the counter either.
        EXPECT_LT(mRoot.NextIDValue(), 2147483647);
    }
    {
        // A cut-off record would leave every later record out of step.
        TRecordBytes record(340, 2341);
        // The record stops after the hash, so the load runs out of bytes at the cover size.
        record.Int(4).Int(0).Str(QStringLiteral("H"));
        TRecordReader reader(record);
        EXPECT_THROW(NewItem()->LoadFromStream(*reader.reader, 340, 2341), EReadError);
    }
}

TEST_F(DataItemRecordTest, AnItemWithoutValuesWritesAnEmptyBlobAndReadsNone)
{
    auto item = NewItem();
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& w) { item->SaveToStream(w); });
    // The id is asked for after the save, which is what assigned it. Index 0 and the set dirty
    // flag are what a new item starts with.
    EXPECT_EQ(bytes, BaseRecordAsWritten(item->RawID(), 0, true, QString()));
    EXPECT_EQ(RoundTrip(*item)->UserValues().Count(), 0);
}

TEST_F(DataItemRecordTest, ValuesOfEveryKindReadBackInTheirOrder)
{
    auto item = NewItem();
    // Two spaces in a row and the characters special to XML must survive, because the values
    // travel as XML text inside the blob.
    AddValue(*item, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann  Lee <&>"));
    AddValue(*item, QStringLiteral("Copies"), QStringLiteral("integer"), QStringLiteral("12"));
    AddValue(*item, QStringLiteral("Paid"), QStringLiteral("float"), QStringLiteral("3.25"));
    AddValue(*item, QStringLiteral("Read"), QStringLiteral("bool"), QStringLiteral("yes"));
    AddValue(*item, QStringLiteral("Bought"), QStringLiteral("date"), QStringLiteral("07-03-1999"));

    auto loaded = RoundTrip(*item);
    ASSERT_EQ(loaded->UserValues().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TUserDefinedValue* want = item->UserValues().getItem(i);
        TUserDefinedValue* got = loaded->UserValues().getItem(i);
        // Both items belong to the same root, so equal fields show that reading found the existing
        // definition and did not make a second one.
        EXPECT_EQ(got->Field(), want->Field()) << "the same definition of the collection";
        EXPECT_EQ(got->Value(), want->Value());
    }
    // After a good read there is no blob to hand out; the getter returns one when it could not be
    // read, as the damaged blob test shows.
    EXPECT_EQ(loaded->UserDefinedBlob(), QString());
}

TEST_F(DataItemRecordTest, BlobOfOddLengthDropsItsLastByteAndStillReads)
{
    // Find texts whose compressed form has an odd and an even byte count.
    bool seen[2] = {false, false};
    // Longer texts are tried until both parities have turned up; the limit of 400 keeps the loop
    // finite, and the check after it fails if one is missing.
    for (int n = 1; n < 400 && !(seen[0] && seen[1]); ++n) {
        const QString text = QStringLiteral("<userdefined>%1</userdefined>").arg(QString(n, QLatin1Char('x')));
        // The bytes compressed here are the UTF-16 form of the text, two per character, as in the
        // current blob.
        QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        // compress2 takes the buffer's capacity in size and puts the real length there, so size is
        // the compressed byte count from then on.
        uLongf size = compressBound(static_cast<uLong>(utf16.size()));
        QByteArray compressed(static_cast<qsizetype>(size), '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                            reinterpret_cast<const Bytef*>(utf16.constData()), static_cast<uLong>(utf16.size()),
                            Z_DEFAULT_COMPRESSION),
                  Z_OK);
        const int parity = static_cast<int>(size % 2);
        seen[parity] = true;

        const QString blob = PackUserValuesBlob(text);
        // With 41 compressed bytes, 41 / 2 gives 20 characters, which hold 40 bytes; the 41st is
        // lost.
        EXPECT_EQ(blob.size(), static_cast<qsizetype>(size / 2)) << "two bytes a character, odd last byte dropped";
        QString back;
        QString error;
        // A zlib stream ends in a four-byte checksum, so the dropped byte belongs to that and the
        // text itself is complete. Unpacking must accept the stream without it.
        ASSERT_TRUE(UnpackUserValuesBlob(blob, 340, back, error)) << error.toStdString() << " n=" << n;
        EXPECT_EQ(back, text);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(DataItemRecordTest, OlderBlobFormsAreRawDeflateOfAnsiOrUtf8)
{
    struct Case {
        int base;
        QByteArray inflated;
    };
    const QString xml = QStringLiteral("<userdefined>caf\u00e9</userdefined>");
    // The encoding changes at 270: 250 and 269 hold ANSI, 270 and 299 hold UTF-8. The accented
    // letter is one byte in the first and two in the second, so choosing the wrong one changes the
    // text.
    const Case cases[] = {{250, EncodeAnsi(xml)}, {269, EncodeAnsi(xml)}, {270, xml.toUtf8()}, {299, xml.toUtf8()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        QString text;
        QString error;
        ASSERT_TRUE(UnpackUserValuesBlob(BlobCharsFromBytes(RawDeflate(c.inflated)), c.base, text, error))
            << error.toStdString();
        EXPECT_EQ(text, xml);
    }
}

TEST_F(DataItemRecordTest, OldFileBlobGivesTheItemItsValues)
{
    // A file of base version 260: the blob is raw deflate of ANSI XML text.
    auto source = NewItem();
    // Adding the value also puts its field into the shared root, where the item loaded below can
    // find it.
    AddValue(*source, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann"));
    const QString xml = source->UserDefinedValuesXMLText();
    TRecordBytes record(260, 2341);
    // Version 260 has hash and blob but neither cover size nor dirty flag, which start at 280.
    record.Int(6).Int(1).Str(QStringLiteral("H")).Str(BlobCharsFromBytes(RawDeflate(EncodeAnsi(xml))));
    record.Int(kSentinel);
    TRecordReader reader(record);
    auto item = NewItem();
    item->LoadFromStream(*reader.reader, 260, 2341);
    ASSERT_EQ(item->UserValues().Count(), 1);
    // The value is looked up through the id of its field definition, which shows that the old XML
    // was tied to a field of the collection.
    EXPECT_EQ(item->getValueAsStringByID(item->UserValues().getItem(0)->DataField()->RawID(), false),
              QStringLiteral("Ann"));
    EXPECT_EQ(reader.reader->ReadInteger(), kSentinel);
}

TEST_F(DataItemRecordTest, DamagedBlobIsKeptAndWrittenBackUnchanged)
{
    auto source = NewItem();
    AddValue(*source, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann"));
    const QString good = PackUserValuesBlob(source->UserDefinedValuesXMLText());
    QString damaged = good;
    // XOR with a value other than zero always changes the character, so the blob is certain to
    // differ from the good one while its length stays the same.
    damaged[damaged.size() / 2] = QChar(static_cast<char16_t>(damaged.at(damaged.size() / 2).unicode() ^ 0x5A5A));
    // The literal holds a zero character in the middle. QStringLiteral takes its length from the
    // array, so the text after the zero stays part of the blob, and the save must not cut it off
    // there.
    const QString notCompressed = QStringLiteral("\u1234\u0001\u0000garbage");
    // Inflates, but is not XML.
    const QString notXml = PackUserValuesBlob(QStringLiteral("<userdefined><unclosed>"));
    // Inflates to a few kilobytes of XML whose nested entities would expand
    // to megabytes at each read of the value.
    const QString entities
        = PackUserValuesBlob(WithNestedEntities(source->UserDefinedValuesXMLText(), QStringLiteral("Ann")));

    // The folder must exist for the log to be written, and an older log is removed because the
    // messages are counted at the end.
    QDir().mkpath(GetDocumentsProductFolder());
    QFile::remove(LogFilePath());
    const TQZLogLevel savedLevel = CurrentLogLevel();
    // The level is set so that errors reach the log whatever was in force before; the old level is
    // put back after the loop.
    SetCurrentLogLevel(kLogError);
    for (const QString& blob : {damaged, notCompressed, notXml, entities}) {
        TRecordBytes record(340, 2341);
        record.Int(12).Int(2).Str(QStringLiteral("HASH")).Int(0).Bool(false).Str(blob).Int(kSentinel);
        TRecordReader reader(record);
        auto item = NewItem();
        item->LoadFromStream(*reader.reader, 340, 2341);
        // A blob that cannot be read must not stop the load or shift the stream, since the records
        // after it are still good.
        EXPECT_EQ(reader.reader->ReadInteger(), kSentinel);
        // This call is the first to need the values, so it makes the item try the blob and find it
        // unreadable. The result is an empty list, not an exception.
        EXPECT_EQ(item->UserValues().Count(), 0);
        EXPECT_EQ(item->UserDefinedBlob(), blob);
        EXPECT_EQ(item->StoredTesselHash(), QStringLiteral("HASH"));

        // The next save writes the stored characters back as they were.
        const QByteArray saved = WrittenBytes([&](TCryptWriter& w) { item->SaveToStream(w); });
        // The hash "HASH" was loaded but the base item writes an empty one, which is what the
        // expected record holds. The blob must match character for character, so that a save does
        // not lose data that could not be read.
        EXPECT_EQ(saved, BaseRecordAsWritten(12, 2, false, blob));
    }
    SetCurrentLogLevel(savedLevel);
    // Each damaged blob is reported in the log.
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // One message for each of the four blobs, although each item is asked for its values and its
    // blob and is then saved.
    EXPECT_EQ(logged.count(QStringLiteral("Item 12: its user-defined values cannot be read")), 4);
    EXPECT_TRUE(logged.contains(QStringLiteral("The values declare XML entities, which are not read.")));
}

TEST_F(DataItemRecordTest, BitmapOfOldRecordsIsSkippedOrLeftAlone)
{
    QByteArray bitmap("BM");
    // The size counts the whole picture including "BM" and the size field: 2 + 4 + 24 filler bytes
    // make 30. It is stored lowest byte first, here 1E 00 00 00.
    const quint32 size = 30;
    for (int i = 0; i < 4; ++i)
        bitmap.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    bitmap.append(QByteArray(static_cast<int>(size) - 6, '\x11'));

    struct Case {
        bool flag;
        QByteArray picture;
    };
    const Case cases[] = {
        {false, QByteArray()}, // no picture
        {true, bitmap},        // skipped whole
        {true, QByteArray()},  // the flag without a picture: the reader stays
    };
    for (const Case& c : cases) {
        // The picture lies raw between flag and sentinel. In the last case the sentinel follows a
        // set flag directly, and its bytes must not be taken for a picture.
        const QByteArray bytes = TRecordBytes(150).Bool(c.flag).Bytes() + c.picture + TRecordBytes(150).Int(kSentinel).Bytes();
        TRecordReader reader(bytes, 150, 2341);
        TOldRecordItem reading(&mRoot, &mRoot);
        reading.Skip(*reader.reader);
        EXPECT_EQ(reader.reader->ReadInteger(), kSentinel);
    }
}


TEST_F(DataItemRecordTest, AnUnchangedBlobIsWrittenBackAsReadAndOnlyAnEditCompressesAgain)
{
    auto source = NewItem();
    AddValue(*source, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann"));
    AddValue(*source, QStringLiteral("Copies"), QStringLiteral("integer"), QStringLiteral("3"));
    // The stored text differs from what the values give in what reading
    // ignores, as a file written by another version may.
    const QString blob = PackUserValuesBlob(source->UserDefinedValuesXMLText().replace(
        QStringLiteral("<userdefined>"), QStringLiteral("<userdefined><!-- kept -->")));
    // The load below starts from these bytes, and the first save must give exactly them again,
    // with the XML comment still inside the blob.
    const QByteArray record = BaseRecordAsWritten(12, 2, false, blob);

    // How far the values are used before the save: not at all, read into a list, or also turned
    // back into XML text. None of these counts as a change.
    enum class TUse { None, Read, ReadAsText };
    for (TUse use : {TUse::None, TUse::Read, TUse::ReadAsText}) {
        SCOPED_TRACE(static_cast<int>(use));
        TRecordReader reader(record, 340, 2341);
        auto item = NewItem();
        item->LoadFromStream(*reader.reader, 340, 2341);
        // Must be asked before UserValues(), which would unpack the blob.
        EXPECT_TRUE(item->UserValuesWaitingToBeRead());
        if (use != TUse::None)
            EXPECT_EQ(item->UserValues().Count(), 2);
        if (use == TUse::ReadAsText)
            EXPECT_TRUE(item->UserDefinedValuesXMLText() == source->UserDefinedValuesXMLText());
        // The count is not tied to one item and keeps growing, so the test compares differences
        // and not absolute numbers.
        const quint64 before = UserValuesCompressionCount();
        EXPECT_EQ(WrittenBytes([&](TCryptWriter& w) { item->SaveToStream(w); }), record);
        EXPECT_EQ(UserValuesCompressionCount(), before) << "nothing changed, nothing compressed";
        // Where nothing was used before, this is the first read of the values, and it comes after
        // a save; the save must leave them readable.
        EXPECT_EQ(item->UserValues().Count(), 2);

        // An edit is compressed once; the blob it gives is then kept.
        item->FindUserValueByID(item->UserValues().getItem(0)->DataField()->RawID())
            ->SetValueFromString(QStringLiteral("Bo"));
        // The edit makes the old blob useless, so this save packs the values anew. The next one
        // reuses the result, which is why the count rises by one and not by two.
        const QByteArray edited = WrittenBytes([&](TCryptWriter& w) { item->SaveToStream(w); });
        EXPECT_EQ(UserValuesCompressionCount(), before + 1);
        EXPECT_NE(edited, record);
        EXPECT_EQ(WrittenBytes([&](TCryptWriter& w) { item->SaveToStream(w); }), edited);
        EXPECT_EQ(UserValuesCompressionCount(), before + 1);
        TRecordReader again(edited, 340, 2341);
        auto back = NewItem();
        back->LoadFromStream(*again.reader, 340, 2341);
        ASSERT_EQ(back->UserValues().Count(), 2);
        EXPECT_EQ(back->UserValues().getItem(0)->getStringValue(), QStringLiteral("Bo"));
    }
}

TEST_F(DataItemRecordTest, ASaveCompressesTheChangedValuesOfManyItemsOnceEach)
{
    auto source = NewItem();
    AddValue(*source, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann"));
    // One record serves as the source of all 300 items, so an unedited item can be compared with
    // it byte for byte.
    const QByteArray record = WrittenBytes([&](TCryptWriter& w) { source->SaveToStream(w); });
    std::vector<std::unique_ptr<TDataItem>> owned;
    std::vector<TDataItem*> items;
    for (int i = 0; i < 300; ++i) {
        TRecordReader reader(record, 340, 2341);
        owned.push_back(NewItem());
        owned.back()->LoadFromStream(*reader.reader, 340, 2341);
        items.push_back(owned.back().get());
    }
    // Every item read, a third of them edited: only those are compressed,
    // each once, whether the first walk or the record does it.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Reading the values alone must not mark them as changed; 200 of the items go no further
        // than this.
        TUserDefinedValue* value = items[i]->UserValues().getItem(0);
        if (i % 3 == 0)
            value->SetValueFromString(QStringLiteral("Edited %1").arg(i));
    }
    const quint64 before = UserValuesCompressionCount();
    TDataItem::PackUserValuesForSave(items);
    // The edited indexes are 0, 3, 6 and so on up to 297, which makes 100 of the 300.
    EXPECT_EQ(UserValuesCompressionCount(), before + 100);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QByteArray saved = WrittenBytes([&](TCryptWriter& w) { items[i]->SaveToStream(w); });
        TRecordReader reader(saved, 340, 2341);
        auto back = NewItem();
        back->LoadFromStream(*reader.reader, 340, 2341);
        ASSERT_EQ(back->UserValues().Count(), 1);
        EXPECT_EQ(back->UserValues().getItem(0)->getStringValue(),
                  i % 3 == 0 ? QStringLiteral("Edited %1").arg(i) : QStringLiteral("Ann"));
        // Items that were read but not edited must still write their original bytes.
        if (i % 3 != 0)
            EXPECT_EQ(saved, record) << i;
    }
    // Still 100 more than before: the saves in the loop used the blobs that PackUserValuesForSave
    // had prepared.
    EXPECT_EQ(UserValuesCompressionCount(), before + 100);
}

TEST_F(DataItemRecordTest, ValuesFirstUsedOnSeveralThreadsAreReadOnceAndAlike)
{
    auto source = NewItem();
    AddValue(*source, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann"));
    AddValue(*source, QStringLiteral("Copies"), QStringLiteral("integer"), QStringLiteral("12"));
    AddValue(*source, QStringLiteral("Read"), QStringLiteral("bool"), QStringLiteral("yes"));
    const QByteArray record = WrittenBytes([&](TCryptWriter& w) { source->SaveToStream(w); });
    std::vector<std::unique_ptr<TDataItem>> items;
    for (int i = 0; i < 200; ++i) {
        TRecordReader reader(record, 340, 2341);
        items.push_back(NewItem());
        // The values are left untouched here, so that their first use falls to the threads.
        items.back()->LoadFromStream(*reader.reader, 340, 2341);
    }
    constexpr int kThreads = 4;
    // What one thread saw, in its own walking order. The addresses serve for comparison and are
    // not followed.
    struct TSeen {
        std::vector<const void*> lists;
        QStringList texts;
    };
    // All elements exist before the threads start, so each thread appends to its own one and the
    // outer vector never moves.
    std::vector<TSeen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread walks the items from another place.
            for (std::size_t k = 0; k < items.size(); ++k) {
                // The starts are 0, 50, 100 and 150, and the index wraps at 200: thread 3 at k =
                // 60 takes item 210 % 200 = 10. Items are thus reached by different threads in
                // different orders.
                TDataItem& item = *items[(k + static_cast<std::size_t>(t) * 50) % items.size()];
                TUserDefinedValuesList& values = item.UserValues();
                // If two threads each built a list for the same item, these addresses would
                // differ.
                seen[t].lists.push_back(&values);
                QString text;
                for (int i = 0; i < values.Count(); ++i)
                    text += values.getItem(i)->getStringValue() + QLatin1Char('|');
                seen[t].texts.append(text);
            }
        });
    // The results and items are examined after all threads have ended, so the checks need no lock.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < items.size(); ++k) {
            // The same formula as in the thread, to find which item step k belongs to.
            const std::size_t index = (k + static_cast<std::size_t>(t) * 50) % items.size();
            EXPECT_EQ(seen[t].lists[k], &items[index]->UserValues()) << "one list per item";
            // The bool comes back as the word given by UserYesText(), not necessarily as the "yes"
            // it was set from.
            EXPECT_EQ(seen[t].texts[static_cast<qsizetype>(k)], QStringLiteral("Ann|12|%1|").arg(UserYesText()));
        }
}

TEST_F(DataItemRecordTest, AnItemHoldingValuesReadsARecordsValuesIntoThemAtOnce)
{
    auto source = NewItem();
    AddValue(*source, QStringLiteral("Copies"), QStringLiteral("integer"), QStringLiteral("12"));
    const QByteArray withValues = WrittenBytes([&](TCryptWriter& w) { source->SaveToStream(w); });
    const QByteArray withoutValues = WrittenBytes([&](TCryptWriter& w) { NewItem()->SaveToStream(w); });

    auto item = NewItem();
    // The item owns a value before it loads anything, which is what sets this case apart from
    // loading into a new item.
    AddValue(*item, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("Ann"));
    {
        TRecordReader reader(withoutValues, 340, 2341);
        item->LoadFromStream(*reader.reader, 340, 2341);
    }
    EXPECT_EQ(item->UserValues().Count(), 1) << "a record without values takes none away";
    {
        TRecordReader reader(withValues, 340, 2341);
        item->LoadFromStream(*reader.reader, 340, 2341);
    }
    // Since the item already held a value, the blob was merged during the load. Leaving it waiting
    // would give two sources for the values of one item.
    EXPECT_FALSE(item->UserValuesWaitingToBeRead());
    ASSERT_EQ(item->UserValues().Count(), 2);
    // The item's own value keeps its place and the record's value follows it.
    EXPECT_EQ(item->UserValues().getItem(0)->getStringValue(), QStringLiteral("Ann"));
    EXPECT_EQ(item->UserValues().getItem(1)->getStringValue(), QStringLiteral("12"));
    // Saved, it holds both.
    TRecordReader reader(WrittenBytes([&](TCryptWriter& w) { item->SaveToStream(w); }), 340, 2341);
    auto back = NewItem();
    back->LoadFromStream(*reader.reader, 340, 2341);
    EXPECT_EQ(back->UserValues().Count(), 2);
}

// The quick search reads every comic's values: from a blob still waiting it
// takes their texts without making the values, and those texts are what the
// values give once read. Values whose text needs the collection (persons,
// amounts, dates), a field named twice or an unexpected layout make it read
// the values as before.
TEST_F(DataItemRecordTest, AWaitingBlobGivesItsValuesSearchTextsAsTheReadValuesDo)
{
    using TValue = std::tuple<const char*, const char*, QString>;
    const auto once = [](const QString& xml) { return xml; };
    // Copies the first value element directly behind itself; 19 is the length of its closing tag,
    // so the copy includes the tag.
    const auto fieldTwice = [](const QString& xml) {
        const qsizetype begin = xml.indexOf(QStringLiteral("<userdefinedvalue>"));
        const qsizetype end = xml.indexOf(QStringLiteral("</userdefinedvalue>")) + 19;
        return QString(xml).insert(end, xml.mid(begin, end - begin));
    };
    // Adds two spaces before a tag that starts a line. This changes the white space between
    // elements, and the row expects the blob to be searched without reading the values.
    const auto indented = [](const QString& xml) { return QString(xml).replace(QStringLiteral("\n<"), QStringLiteral("\n  <")); };
    const auto commented = [](const QString& xml) {
        return QString(xml).replace(QStringLiteral("<userdefinedvalues>"), QStringLiteral("<userdefinedvalues><!-- x -->"));
    };
    // staysPacked says whether the search string can be made from the XML alone; where it is
    // false, making it must have read the values.
    const struct {
        const char* what;
        std::vector<TValue> values;
        std::function<QString(const QString&)> edit;
        bool staysPacked;
    } rows[] = {
        {"texts, numbers and yes/no",
         {{"Signed at", "string", QStringLiteral("Fair & <Con> \"2020\" 'x'")},
          {"Box number", "integer", QStringLiteral("42")},
          {"Read copy", "bool", QStringLiteral("yes")},
          {"Shelf", "string", QString::fromUtf8("Étagère  two")}},
         once, true},
        {"a no", {{"Slabbed copy", "bool", QStringLiteral("no")}, {"Copies", "integer", QStringLiteral("-7")}}, once,
         true},
        {"indented lines", {{"Signed at", "string", QStringLiteral("Fair")}}, indented, true},
        {"a date", {{"Signed at", "string", QStringLiteral("Fair")}, {"Signed on", "date", QStringLiteral("2020")}},
         once, false},
        {"an amount", {{"Paid", "float", QStringLiteral("1.5")}}, once, false},
        {"a person", {{"Signed by", "lookup", QStringLiteral("Stan Lee")}}, once, false},
        {"a field named twice", {{"Signed at", "string", QStringLiteral("Fair")}}, fieldTwice, false},
        {"a comment", {{"Signed at", "string", QStringLiteral("Fair")}}, commented, false},
    };
    // The search string separates its parts with a backslash followed by the letter n, two
    // characters and not a line break. The parts are sorted because their order may differ between
    // the two ways; the texts themselves must agree.
    const auto pieces = [](const QString& text) {
        QStringList list = text.split(QStringLiteral("\\n"));
        list.sort();
        return list.join(QLatin1Char('|')).toStdString();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto source = NewItem();
        for (const auto& [label, type, text] : row.values)
            AddValue(*source, QString::fromUtf8(label), QString::fromUtf8(type), text);
        // The edit is made on the XML before packing, so the item meets the altered layout as part
        // of a valid blob.
        const QString blob = PackUserValuesBlob(row.edit(source->UserDefinedValuesXMLText()));
        TRecordReader reader(BaseRecordAsWritten(12, 2, false, blob), 340, 2341);
        auto item = NewItem();
        item->LoadFromStream(*reader.reader, 340, 2341);
        ASSERT_TRUE(item->UserValuesWaitingToBeRead());

        QString searched;
        item->GenerateUserDefinedValuesSearchString(searched);
        EXPECT_EQ(item->UserValuesWaitingToBeRead(), row.staysPacked);
        QString read;
        // Forces the read for the rows that stayed packed, so that the second search string comes
        // from real values.
        item->UserValues();
        item->GenerateUserDefinedValuesSearchString(read);
        EXPECT_EQ(pieces(searched), pieces(read));
        // For the field named twice the row lists one value, so the two elements must end up as
        // one.
        EXPECT_EQ(item->UserValues().Count(), static_cast<int>(row.values.size()));
    }
}

// An import compares every comic of its file with the collection's: values
// still in their blob are compared as its text, so that an equal item stays
// packed; a blob in another order than the comparison's, or other values,
// are read and compared value by value.
TEST_F(DataItemRecordTest, AWaitingBlobIsComparedWithTheValuesOfAnotherItem)
{
    // The fields in this order; the comparison puts values in field order.
    auto fields = NewItem();
    // This item is not compared with anything. It creates the definitions in the root, "Signed by"
    // first and "Copies" second, and must come before withValues, which would otherwise set the
    // order by its first call.
    AddValue(*fields, QStringLiteral("Signed by"), QStringLiteral("string"), QStringLiteral("x"));
    AddValue(*fields, QStringLiteral("Copies"), QStringLiteral("integer"), QStringLiteral("1"));
    const auto withValues = [&](std::initializer_list<std::pair<const char*, const char*>> values) {
        auto item = NewItem();
        for (const auto& [label, text] : values)
            AddValue(*item, QString::fromUtf8(label),
                     QString::fromUtf8(label) == QLatin1String("Copies") ? QStringLiteral("integer")
                                                                         : QStringLiteral("string"),
                     QString::fromUtf8(text));
        return item;
    };
    // The stored item is saved and loaded again to get a waiting blob, while the other keeps live
    // values. Its blob has the order in which the values were added, which makes the third row
    // differ from the comparison's field order.
    const struct {
        const char* what;
        std::unique_ptr<TDataItem> stored;
        std::unique_ptr<TDataItem> other;
        bool equal;
        bool staysPacked;
    } cases[] = {
        {"the same values", withValues({{"Signed by", "Ann"}, {"Copies", "3"}}),
         withValues({{"Signed by", "Ann"}, {"Copies", "3"}}), true, true},
        {"the same values added in another order", withValues({{"Signed by", "Ann"}, {"Copies", "3"}}),
         withValues({{"Copies", "3"}, {"Signed by", "Ann"}}), true, true},
        {"a blob out of field order", withValues({{"Copies", "3"}, {"Signed by", "Ann"}}),
         withValues({{"Signed by", "Ann"}, {"Copies", "3"}}), true, false},
        {"another text", withValues({{"Signed by", "Ann"}, {"Copies", "3"}}),
         withValues({{"Signed by", "Anna"}, {"Copies", "3"}}), false, false},
        {"a value fewer", withValues({{"Signed by", "Ann"}, {"Copies", "3"}}), withValues({{"Signed by", "Ann"}}),
         false, false},
        {"none against some", withValues({{"Signed by", "Ann"}}), NewItem(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison must give the same answer whichever of the two items it is called on.
        for (bool waitingAsked : {true, false}) {
            // A fresh copy for each direction, because the first comparison may have unpacked the
            // blob. The stored item has an id from its save while the other has none, so the rows
            // that expect equality also show that ids do not count.
            auto loaded = RoundTrip(*c.stored);
            ASSERT_TRUE(loaded->UserValuesWaitingToBeRead());
            const bool equal = waitingAsked ? loaded->IsEqual(c.other.get()) : c.other->IsEqual(loaded.get());
            EXPECT_EQ(equal, c.equal) << (waitingAsked ? "asked of the packed item" : "asked of the other");
            // For the rows marked false nothing is asserted about the packed state afterwards;
            // their point is the result.
            if (c.staysPacked)
                EXPECT_TRUE(loaded->UserValuesWaitingToBeRead());
        }
    }
}
