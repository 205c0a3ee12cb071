// The collection file over a value stream: every block written and read
// back, the version gates of older files, header refusals, and damaged files
// that must fail cleanly with what was read kept.
#include "model/CollectionFileFixtures.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cPersonLookups.h"
#include "model/cUserDefined.h"

#include <gtest/gtest.h>
#include <functional>

using namespace ik::test;

namespace {

class RootItemStreamTest : public ::testing::Test {
protected:
    // The order of these two members matters: the scope is built on a finished root, and it is
    // destroyed before the root it refers to.
    TFileRoot mRoot;
    TCurrentRootScope mCurrent{mRoot};

    QStringList Titles() const
    {
        QStringList titles;
        // The cast holds for roots whose items are TTestItem objects or derive from it, as in the
        // tests that call this.
        for (TDataItem* item : *mRoot.ItemList())
            titles << static_cast<TTestItem*>(item)->mTitle;
        return titles;
    }
};

// An item whose record cannot be written.
class TFailingItem : public TTestItem {
public:
    TFailingItem(TDataObject* owner, TDataObject* parent, bool dataError)
        : TTestItem(owner, parent), mDataError(dataError)
    {
    }
    // Fails in one of two ways. EData stands for a refusal the writer knows, the runtime_error for
    // anything unforeseen, and saving must treat the two differently.
    void SaveToStream(TCryptWriter&) override
    {
        if (mDataError)
            throw EData(QStringLiteral("item refused"));
        throw std::runtime_error("unexpected");
    }
    bool mDataError;
};

} // namespace

TEST_F(RootItemStreamTest, EveryBlockComesBackFromASavedFile)
{
    mRoot.SetFileName(QStringLiteral("/tmp/Comics.ikv"));
    // Makes the first sub-collection, named after the file, so the one added next is the second.
    // The copy is therefore expected to hold 2, with Wishes at index 1.
    mRoot.InitCollectionList();
    TCollectionObject* wishes = mRoot.CollectionList().AddNew();
    wishes->SetDisplayName(QStringLiteral("Wishes"));
    mRoot.SetActiveCollectionId(wishes->Id());
    mRoot.SetTesselRevision(17);
    mRoot.SetUSN(5);
    mRoot.SetUserID(77);
    mRoot.SetClearCount(3);
    mRoot.SetNextUserDefinedID(100123);
    // The empty entry in the middle is deliberate: it must not survive the round trip, so three
    // entries here come back as two.
    mRoot.SyncDeleteList() << QStringLiteral("gone-1") << QString() << QStringLiteral("gone-2");
    TTestItem* lent = mRoot.AddItem(QStringLiteral("Ünïcode ☃"));
    TTestItem* second = mRoot.AddItem(QStringLiteral("Second"));
    second->AddUserDefinedValue(QStringLiteral("Signed by"), QStringLiteral("string"), TListTypeSet{kListTypeMain})
        ->SetValueFromString(QStringLiteral("Ann Lee"));
    // The second argument is the return date. The first loan is closed, the second has 0 and is
    // still open, so after loading LoanInfo() must be the second while both remain in the item's
    // history.
    mRoot.AddLoan(lent, 45000.5);
    mRoot.AddLoan(lent, 0);
    mRoot.SetNextIndex(42);
    mRoot.LoanerList()->GetLookupItemByName(QStringLiteral("Ann"));
    mRoot.Field(kTitleFieldID)->SetName(QStringLiteral("My Title"));
    const QString guid = mRoot.DBGuid();
    // Read after the user-defined field was added, so the comparison below starts from the counter
    // as it stands in the saved file.
    const int nextUserDefinedID = mRoot.UserDefinedID();

    const QByteArray saved = SavedBytes(mRoot);
    TFileRoot copy;
    // The copy is made the current root while it loads and is checked. Leaving the block gives way
    // in reverse order, so each scope ends before its own root does.
    TCurrentRootScope current(copy);
    const TRootItem::TLoadResult result = LoadBytes(copy, saved);

    EXPECT_FALSE(result.converted);
    EXPECT_FALSE(result.generateThumbs);
    EXPECT_EQ(result.baseVersion, 340);
    EXPECT_EQ(result.appVersion, kFileAppVersion);
    EXPECT_EQ(copy.TesselRevision(), 17);
    EXPECT_EQ(copy.USN(), 5);
    EXPECT_EQ(copy.UserID(), 77);
    EXPECT_EQ(copy.ClearCount(), 3);
    // A field without a pick list is given a pick-list id when it is read,
    // which takes one id of the counter.
    EXPECT_GE(copy.UserDefinedID(), nextUserDefinedID);
    EXPECT_EQ(copy.DBGuid(), guid);
    EXPECT_EQ(copy.SyncDeleteList(), (QStringList{QStringLiteral("gone-1"), QStringLiteral("gone-2")}));
    ASSERT_EQ(copy.CollectionList().Count(), 2);
    EXPECT_EQ(copy.CollectionList().getItem(1)->DisplayName(), QStringLiteral("Wishes"));
    EXPECT_EQ(copy.ActiveCollectionId(), wishes->Id());
    EXPECT_EQ(copy.NextIndex(), 42);
    ASSERT_EQ(copy.ItemList()->Count(), 2);
    auto* item = static_cast<TTestItem*>(copy.ItemList()->getItem(0));
    EXPECT_EQ(item->mTitle, QStringLiteral("Ünïcode ☃"));
    EXPECT_EQ(item->LoanList().Count(), 2);
    ASSERT_NE(item->LoanInfo(), nullptr);
    EXPECT_EQ(static_cast<TLoanInfo*>(item->LoanInfo())->ReturnDate(), 0);
    EXPECT_EQ(copy.LoanList().Count(), 2);
    ASSERT_EQ(copy.LoanerList()->Count(), 1);
    EXPECT_EQ(copy.LoanerList()->getItem(0)->DisplayString(), QStringLiteral("Ann"));
    EXPECT_EQ(copy.Field(kTitleFieldID)->Label_(), QStringLiteral("My Title"));
    ASSERT_EQ(copy.MetaInfo()->UserFieldList().Count(), 1);
    auto* signedItem = copy.ItemList()->getItem(1);
    ASSERT_EQ(signedItem->UserValues().Count(), 1);
    EXPECT_EQ(signedItem->UserValues().getItem(0)->getStringValue(), QStringLiteral("Ann Lee"));
    // Nothing is lost or reordered: once read, a file saves to the same
    // bytes each time.
    const QByteArray again = SavedBytes(copy);
    TFileRoot third;
    TCurrentRootScope thirdCurrent(third);
    LoadBytes(third, again);
    EXPECT_EQ(SavedBytes(third).toHex(' ').toStdString(), again.toHex(' ').toStdString());
}

TEST_F(RootItemStreamTest, TheFileStartsWithTheBrandAndTheVersions)
{
    const QByteArray saved = SavedBytes(mRoot);
    ASSERT_GT(saved.size(), 16);
    // A string is stored as a tag byte, a length byte and its characters. For the 14 characters of
    // the brand that makes bytes 0 and 1 and then 2 to 15, which is why more than 16 bytes are
    // required above.
    EXPECT_EQ(saved.at(0), static_cast<char>(TValueType::vaString));
    EXPECT_EQ(saved.at(1), 14);
    EXPECT_EQ(saved.mid(2, 14), QByteArray(kCollectionFileBrand));
    TRecordReader reader(saved, 340, kFileAppVersion);
    // The reads must follow the order of the file. The brand was compared above and is read here
    // just to move on to the product name and the two versions.
    reader.reader->ReadString();
    EXPECT_EQ(reader.reader->ReadString(), QStringLiteral("Comic"));
    EXPECT_EQ(reader.reader->ReadInteger(), 340);
    EXPECT_EQ(reader.reader->ReadInteger(), kFileAppVersion);
}

TEST_F(RootItemStreamTest, HeadersOfOtherFilesAreRefusedWithTheirOwnMessage)
{
    struct TCase {
        const char* name;
        std::function<void(TFileContent&)> change;
        // Texts that must all occur in the message, so that the user learns which of the headers
        // did not fit.
        QStringList expectedTexts;
    };
    const std::vector<TCase> cases = {
        {"other brand", [](TFileContent& f) { f.brand = QStringLiteral("Other-Files-01"); },
         {QStringLiteral("not a collection file")}},
        {"other product", [](TFileContent& f) { f.appString = QStringLiteral("Movie"); },
         {QStringLiteral("Comic"), QStringLiteral("Movie")}},
        {"newer base version", [](TFileContent& f) { f.base = 341; }, {QStringLiteral("newer version"), QStringLiteral("Comics.ikv")}},
        {"newer application version", [](TFileContent& f) { f.app = kFileAppVersion + 1; },
         {QStringLiteral("newer version")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFileContent content;
        // Each case starts from valid content and spoils one header field, so the refusal can come
        // from that field alone.
        c.change(content);
        try {
            LoadBytes(mRoot, content.Bytes());
            // Reached when nothing was thrown. Without this line a file that loads by mistake
            // would pass the test.
            ADD_FAILURE() << "loaded";
        } catch (const EDataRead& e) {
            // EDataRead is also an EData, so its handler has to come first. In the other order a
            // header reported as damage would be taken for a proper refusal.
            ADD_FAILURE() << "a read error: " << e.message().toStdString();
        } catch (const EData& e) {
            for (const QString& text : c.expectedTexts)
                EXPECT_TRUE(e.message().contains(text)) << e.message().toStdString();
        }
    }
}

TEST_F(RootItemStreamTest, EveryAcceptedVersionIsReadByItsGates)
{
    struct TCase {
        int base;
        int app;
        bool converted;
        bool thumbs;
        int revision;
        int usn;
        int nextUserDefinedID;
        int collections; // after loading
        int nextIndex;
        int loans;       // the loan of an item that exists
    };
    // Read downwards, a changed column shows where a gate lies. Lowering either version makes the
    // file converted. Between base 310 and 300 the stored sub-collections end, between 300 and 250
    // the USN falls to -1, between 240 and 230 the user-defined counter falls to its start of
    // 100000, and between 230 and 200 the revision becomes 0.
    const std::vector<TCase> cases = {
        {340, 2341, false, false, 7, 12, 100500, 2, 9, 1},
        {340, 2300, true, false, 7, 12, 100500, 2, 9, 1},
        {330, 2341, true, false, 7, 12, 100500, 2, 9, 1},
        {310, 2000, true, true, 7, 12, 100500, 2, 9, 1},
        {300, 2000, true, true, 7, 12, 100500, 1, 9, 1},
        {250, 1500, true, true, 7, -1, 100500, 1, 9, 1},
        {240, 1300, true, true, 7, -1, 100500, 1, 9, 1},
        {230, 1200, true, true, 7, -1, 100000, 1, 9, 1},
        {200, 900, true, true, 0, -1, 100000, 1, 9, 1},
        {160, 500, true, true, 0, -1, 100000, 1, 9, 1},
        {140, 300, true, true, 0, -1, 100000, 1, 9, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base << ", application " << c.app);
        TFileContent content;
        content.base = c.base;
        content.app = c.app;
        // Bases 150 to 169 have an image at the end of the file, and in this table that is the row
        // with 160.
        if (c.base > 149 && c.base < 170)
            content.trailer = TFileContent::Bitmap();
        // All rows load into the same root, so the two titles expected below also show that
        // nothing of the previous row remains.
        const TRootItem::TLoadResult result = LoadBytes(mRoot, content.Bytes());
        EXPECT_EQ(result.converted, c.converted);
        EXPECT_EQ(result.generateThumbs, c.thumbs);
        EXPECT_EQ(result.baseVersion, c.base);
        EXPECT_EQ(result.appVersion, c.app);
        EXPECT_EQ(mRoot.TesselRevision(), c.revision);
        EXPECT_EQ(mRoot.USN(), c.usn);
        EXPECT_EQ(mRoot.UserDefinedID(), c.nextUserDefinedID);
        EXPECT_EQ(mRoot.CollectionList().Count(), c.collections);
        // A file without stored sub-collections still ends with one, which takes its name from the
        // file.
        if (c.collections == 1) {
            EXPECT_EQ(mRoot.CollectionList().getItem(0)->DisplayName(), QStringLiteral("Comics.ikv"));
        }
        EXPECT_EQ(mRoot.NextIndex(), c.nextIndex);
        EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        EXPECT_EQ(mRoot.LoanList().Count(), c.loans);
    }
}

TEST_F(RootItemStreamTest, SmallStoredUserDefinedIdsMoveClearOfTheBuiltInOnes)
{
    TFileContent content;
    content.base = 300;
    // 500 lies below 100000, where user-defined ids start. Taking it over would hand out ids of
    // built-in fields, so the counter must land at 101000.
    content.nextUserDefinedID = 500;
    LoadBytes(mRoot, content.Bytes());
    EXPECT_EQ(mRoot.UserDefinedID(), 101000);
}

TEST_F(RootItemStreamTest, TheObsoleteImageAtTheEndIsToleratedWhenItIsNoBitmap)
{
    TFileContent content;
    content.base = 160;
    content.app = 500;
    // Base 160 is in the range that ends with an image, but these three bytes are none. The items
    // were read before it, so the load must succeed with both of them.
    content.trailer = QByteArray("XX\x05");
    LoadBytes(mRoot, content.Bytes());
    EXPECT_EQ(mRoot.ItemList()->Count(), 2);
}

TEST_F(RootItemStreamTest, FilesBelowTheOldestReadableVersionAreRefusedAsTooOld)
{
    // 139 is the value just under 140, the lowest base the accepted versions are tested with.
    // Another kind of exception is not caught here and fails the test.
    for (int base : {139, 130, 120, 110, 100}) {
        SCOPED_TRACE(base);
        TFileContent content;
        content.base = base;
        content.app = 200;
        try {
            LoadBytes(mRoot, content.Bytes());
            ADD_FAILURE() << "loaded";
        } catch (const EFileTooOld& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("too old"))) << e.message().toStdString();
        }
    }
}

TEST_F(RootItemStreamTest, LoansFindTheirItemsOrGo)
{
    TFileContent content;
    // Each entry is loan id, item id and return date. Loan 2 names item 99, which does not exist,
    // and is dropped: four become three. Item 3 keeps loans 1 and 4, item 5 keeps loan 3.
    content.loans = {{1, 3, 0}, {2, 99, 0}, {3, 5, 44000}, {4, 3, 43000}};
    LoadBytes(mRoot, content.Bytes());
    ASSERT_EQ(mRoot.LoanList().Count(), 3);
    auto* alpha = mRoot.ItemList()->FindByID(3);
    auto* beta = mRoot.ItemList()->FindByID(5);
    ASSERT_TRUE(alpha && beta);
    EXPECT_EQ(alpha->LoanList().Count(), 2);
    ASSERT_NE(alpha->LoanInfo(), nullptr);
    // Loan 4 comes later in the file but has a return date, so loan 1, with the date 0, is the
    // current one.
    EXPECT_EQ(alpha->LoanInfo()->RawID(), 1);
    EXPECT_EQ(static_cast<TLoanInfo*>(alpha->LoanInfo())->Item(), alpha);
    EXPECT_EQ(beta->LoanList().Count(), 1);
    EXPECT_EQ(beta->LoanInfo(), nullptr); // returned
}

TEST_F(RootItemStreamTest, RepeatedItemIdsAreMadeUnique)
{
    TFileContent content;
    content.items = {{4, QStringLiteral("One")}, {4, QStringLiteral("Two")}, {6, QStringLiteral("Three")}};
    LoadBytes(mRoot, content.Bytes());
    int pending = 0;
    // Of the two items with id 4 one keeps it and the other is set back to -1, which means no id
    // yet. RawID() is used because Id() would hand out a new id and hide this.
    for (TDataItem* item : *mRoot.ItemList())
        pending += item->RawID() == -1 ? 1 : 0;
    EXPECT_EQ(pending, 1);
}

// Every prefix of a valid file is a damaged file: it must fail as a read
// error, never crash or hang, and keep the items read before the cut.
TEST_F(RootItemStreamTest, EveryTruncationIsAReadErrorThatKeepsWhatWasRead)
{
    const QByteArray full = TFileContent().Bytes();
    // The titles are stored with two bytes for each character, so Beta takes eight. The length is
    // passed explicitly because the pattern contains zero bytes, at which a plain C string would
    // end.
    const qsizetype itemsEnd = full.indexOf(QByteArray("B\0e\0t\0a\0", 8)) + 8;
    // Guards the search: when the pattern is not found, indexOf gives -1 and the sum is 7, which
    // fails here instead of moving the limit for the checks below.
    ASSERT_GT(itemsEnd, 8);
    for (qsizetype size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        try {
            LoadBytes(mRoot, full.left(size));
            ADD_FAILURE() << "loaded";
        } catch (const EDataRead& e) {
            // The stream's own failures name the byte; record readers name their block.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Read Error")) ||
                        e.message().contains(QStringLiteral("damaged")))
                << e.message().toStdString();
        }
        // A cut before this point may lose Beta or both items, so the titles are compared just for
        // the cuts behind the last one.
        if (size > itemsEnd) {
            EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        }
    }
}

TEST_F(RootItemStreamTest, WrongTagsAndImpossibleLengthsAreReadErrorsThatSayWhatFailed)
{
    const QByteArray full = TFileContent().Bytes();
    // Gives the position a number of bytes behind the start of a marker. A marker that is missing
    // gives -1 plus the offset, which is below the offset and fails the check, so a case cannot
    // damage the wrong byte unnoticed.
    const auto tagAt = [&](const char* marker, qsizetype offset) {
        const qsizetype at = full.indexOf(QByteArray(marker)) + offset;
        EXPECT_GE(at, offset);
        return at;
    };
    struct TCase {
        const char* name;
        qsizetype position;
        QByteArray replacement;
    };
    // The offsets count from the start of Comic, five characters long. An integer takes five
    // bytes, a tag and four of value: the base version is at 5, the application version at 10, the
    // revision at 15. Another five-byte value follows at 20, then a string with its tag at 25 and
    // its length at 26. The bytes FF FF FF 7F are the largest int, low byte first.
    const std::vector<TCase> cases = {
        {"brand not a string", 0, QByteArray(1, char(TValueType::vaList))},
        {"unknown tag for the base version", tagAt("Comic", 5), QByteArray(1, char(0x7F))},
        {"revision as a string", tagAt("Comic", 15), QByteArray(1, char(TValueType::vaString))},
        {"string length past the end", tagAt("Comic", 5 + 2 * 5 + 5 + 5 + 1),
         QByteArray("\xFF\xFF\xFF\x7F", 4)},
        {"sub-collection with the largest id", full.indexOf(QByteArray("M\0a\0i\0n\0", 8)) - 14,
         QByteArray("\xFF\xFF\xFF\x7F", 4)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = full;
        // As many bytes are replaced as are put in, so the file keeps its length and the failure
        // comes from the changed value and not from a shift.
        damaged.replace(c.position, c.replacement.size(), c.replacement);
        try {
            LoadBytes(mRoot, damaged);
            ADD_FAILURE() << "loaded";
        } catch (const EDataRead& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("at byte"))) << e.message().toStdString();
        }
    }
}

TEST_F(RootItemStreamTest, AnyDamagedByteFailsCleanlyOrLoads)
{
    const QByteArray full = TFileContent().Bytes();
    for (qsizetype i = 0; i < full.size(); ++i) {
        // Four values at each position: zero and one for small lengths and flags, 7F and FF for
        // large numbers, negative ones and unknown tags.
        for (char value : {char(0x00), char(0x01), char(0x7F), char(0xFF)}) {
            QByteArray damaged = full;
            damaged[i] = value;
            try {
                // No result is checked, since a changed letter in a title still loads. The test
                // fails on an exception that is not an EData, and on a crash or an endless loop.
                LoadBytes(mRoot, damaged);
            } catch (const EData&) {
            }
        }
    }
}

TEST_F(RootItemStreamTest, WriteFailuresAreDataErrorsOrAFalseResult)
{
    auto dataError = std::make_unique<TFailingItem>(&mRoot, mRoot.ItemList(), true);
    mRoot.ItemList()->AddOwned(std::move(dataError));
    try {
        SavedBytes(mRoot);
        ADD_FAILURE() << "saved";
    } catch (const EData& e) {
        // An EData thrown by an item reaches the caller with its own message, so the user sees the
        // real reason and not a general one.
        EXPECT_EQ(e.message(), QStringLiteral("item refused"));
    }

    // The first failing item must go before the second case. Left in the list it would be written
    // first and throw its EData again.
    mRoot.ClearAndFree();
    mRoot.ItemList()->AddOwned(std::make_unique<TFailingItem>(&mRoot, mRoot.ItemList(), false));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TCryptWriter writer(buffer);
    // The runtime_error does not leave SaveRootToStream: it becomes a false result, which the
    // caller has to check.
    EXPECT_FALSE(mRoot.SaveRootToStream(writer));
}

namespace {

// A registry that counts the calls for the user fields of old files.
class TOldFieldsMetaInfo : public TTestMetaInfo {
public:
    using TTestMetaInfo::TTestMetaInfo;
    // Both overrides count and do nothing else, without calling the base class, so the test sees
    // the calls themselves and no fields are added.
    void AddOldUserDefinedFieldsToFieldList() override { ++added; }
    void RemoveOldUserDefinedFieldsFromFieldList() override { ++removed; }
    int added = 0;
    int removed = 0;
};

class TOldFieldsRoot : public TFileRoot {
public:
    // Replaces the registry made by the base constructor. The cast in Registry() depends on it.
    TOldFieldsRoot() { mMetaInfo = std::make_unique<TOldFieldsMetaInfo>(this); }
    TOldFieldsMetaInfo& Registry() { return static_cast<TOldFieldsMetaInfo&>(*mMetaInfo); }
};

} // namespace

TEST(RootItemStreamOldFieldsTest, OldFilesHaveTheirUserFieldsOnlyWhileTheyAreRead)
{
    // 239 and 240 stand on the two sides of the limit: 239 expects one call of each kind, 240
    // none. Each pass has a new root, so the counters start at zero.
    for (const int base : {230, 239, 240, 340}) {
        SCOPED_TRACE(base);
        TOldFieldsRoot root;
        TCurrentRootScope current(root);
        TFileContent content;
        content.base = base;
        LoadBytes(root, content.Bytes());
        const int expected = base < 240 ? 1 : 0;
        EXPECT_EQ(root.Registry().added, expected);
        EXPECT_EQ(root.Registry().removed, expected);
    }
    // A read error in an old file still takes them away.
    TOldFieldsRoot root;
    TCurrentRootScope current(root);
    TFileContent content;
    content.base = 239;
    const QByteArray bytes = content.Bytes();
    // Six bytes are cut from the end, so the load fails late, after the old fields were added.
    // Were they not removed on this way out, they would stay in the registry of a collection that
    // failed to load.
    EXPECT_THROW(LoadBytes(root, bytes.left(bytes.size() - 6)), EDataRead);
    EXPECT_EQ(root.Registry().added, 1);
    EXPECT_EQ(root.Registry().removed, 1);
}
