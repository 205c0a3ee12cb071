// Merging another collection file into the open one: collections kept or
// replaced, pick-list values and user-defined fields joined without
// duplicates, items moved as new ones, progress, the lock file of the other
// file, and a damaged file that changes nothing.
#include "model/CollectionFileFixtures.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "model/cUserDefined.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"
#include "storage/cRootItemMerge.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace ik::test;

namespace {

// Items with the same title are the same comic; the record carries the
// item's collection as the product records do.
class TMergeItem : public TFileItem {
public:
    using TFileItem::TFileItem;
    // The collection id goes after the whole base record, and LoadFromStream reads it at the same
    // place. A field added to one of the two methods must be added to the other at the same
    // position, or everything after it is read out of step.
    void SaveToStream(TCryptWriter& writer) override
    {
        TFileItem::SaveToStream(writer);
        writer.WriteInteger(TCollectionObject::SafeID(Collection()));
    }
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override
    {
        TFileItem::LoadFromStream(reader, baseVersion, appVersion);
        SetCollectionByID(reader.ReadInteger());
    }
    // The title alone decides and the second parameter is ignored. A null pointer or an item of
    // another class makes the cast give null, so the answer is false rather than a crash.
    bool IsEquivalent(TDataItem* other, int) override
    {
        auto* item = dynamic_cast<TMergeItem*>(other);
        return item && item->mTitle == mTitle;
    }
};

class TMergeItemList : public TFileItemList {
public:
    using TFileItemList::TFileItemList;
    // Makes the list produce TMergeItem objects, so items added through it write the collection id
    // and compare by title.
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TMergeItem>(mOwner, this);
        // The pointer is taken before the move, because the move leaves item empty.
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TMergeRoot : public TFileRoot {
public:
    // Puts a list that creates TMergeItem objects in place of the one the base class set up. Each
    // TMergeRoot therefore reads and writes the longer item record.
    TMergeRoot() { mItemList = std::make_unique<TMergeItemList>(this, this); }
    // A root created through this one must be of the same class, or its items would expect a
    // record without the collection id.
    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TMergeRoot>(); }

    TCollectionObject* AddCollection(const QString& name)
    {
        TCollectionObject* collection = CollectionList().AddNew();
        collection->SetDisplayName(name);
        return collection;
    }
    TTestItem* AddItemIn(const QString& title, TCollectionObject* collection)
    {
        TTestItem* item = AddItem(title);
        item->SetCollection(collection);
        return item;
    }
    // Keeps the order of the list, so comparing the result also checks where merged items were
    // put. The cast relies on the list holding nothing but TTestItem objects.
    QStringList Titles() const
    {
        QStringList titles;
        for (TDataItem* item : *ItemList())
            titles << static_cast<TTestItem*>(item)->mTitle;
        return titles;
    }
    // Names come in list order and are not made unique, so a loaner merged twice would show up as
    // a repeated name.
    QStringList Loaners() const
    {
        QStringList names;
        for (TDataItem* loaner : *LoanerList())
            names << loaner->DisplayString();
        return names;
    }
    // Gives the first item with that title, or null when there is none.
    TTestItem* ItemTitled(const QString& title) const
    {
        for (TDataItem* item : *ItemList())
            if (static_cast<TTestItem*>(item)->mTitle == title)
                return static_cast<TTestItem*>(item);
        return nullptr;
    }
};

// One progress report: main step or sub step, and the count.
struct TProgress {
    bool main;
    // A positive count announces how many steps follow and -1 reports one step done. Three items
    // give {false, 3} and then three times {false, -1}.
    int count;
    // Lets std::find and std::count look for a report by its value.
    bool operator==(const TProgress&) const = default;
};

// Holds the open collection mRoot and records what a merge tells the user and reports as progress.
// A test fills mRoot, writes the other file with SaveOtherFile, calls Merge and then inspects
// mRoot, mErrors and mProgress.
class RootItemMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        // Errors and information messages go into the same list, so an empty mErrors means that
        // neither kind of message was shown.
        SetErrorDialogHandler([this](const QString& text) { mErrors << text; });
        SetInfoMessageHandler([this](const QString& text) { mErrors << text; });
        // Any question is answered with no at once, so no test waits for a user.
        SetYesNoHandler([](const QString&) { return mrNo; });
        // Both callbacks append to one vector, which keeps the order of main steps and sub steps
        // relative to each other.
        mRoot.SetOnMergeProgress([this](TDataObject*, int count) { mProgress.push_back({true, count}); });
        mRoot.SetOnMergeProgressSub([this](TDataObject*, int count) { mProgress.push_back({false, count}); });
    }
    // The handlers set in SetUp capture this fixture, so they must be removed before it is
    // destroyed. Otherwise a later message would call into a dead object.
    void TearDown() override
    {
        SetErrorDialogHandler(nullptr);
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
        AbandonGlobalPrefs();
    }

    // The path lies in the fixture's own temporary directory, which is removed with the fixture,
    // so no test sees the file or lock file of another.
    QString Other() const { return mDir.filePath(QStringLiteral("Other.ikv")); }

    // The other file: two collections, three items, one lent to Ann, with
    // online hashes as a synced collection has them.
    void SaveOtherFile()
    {
        TMergeRoot other;
        // The other root is the current one while its content is built and saved; mRoot takes over
        // again at the end.
        SetCurrentRoot(&other);
        TCollectionObject* boxes = other.AddCollection(QStringLiteral("Long Boxes"));
        TCollectionObject* wishes = other.AddCollection(QStringLiteral("Wish List"));
        TTestItem* first = other.AddItemIn(QStringLiteral("Alpha"), boxes);
        // Set so that the tests can see the merge drop it. The loan below gets one for the same
        // reason.
        first->SetStoredTesselHash(QStringLiteral("hash-alpha"));
        other.AddItemIn(QStringLiteral("Beta"), wishes);
        other.AddItemIn(QStringLiteral("Gamma"), boxes);
        TLoanInfo* loan = other.AddLoan(first, 0);
        loan->SetLoaner(static_cast<TPersonLookupItem*>(other.LoanerList()->GetLookupItemByName(QStringLiteral("Ann"))));
        loan->SetStoredTesselHash(QStringLiteral("hash-loan"));
        // Asking for the name is enough to add Bob. No loan refers to him, so he shows that unused
        // pick-list values are merged as well.
        other.LoanerList()->GetLookupItemByName(QStringLiteral("Bob"));
        // A failed ASSERT returns from this helper alone, not from the test that called it, and it
        // compiles only because the helper returns void.
        ASSERT_TRUE(SaveToFile(other, Other()));
        // Ends the registration of this root, so that a merge does not find the file still in use
        // by it.
        CloseLockFile(other, Other());
        // The local root is destroyed on return, so the current root must point to mRoot again
        // before that.
        SetCurrentRoot(&mRoot);
    }

    // Without a collection the other file's own collections come along; with one, the merged items
    // all go into it.
    bool Merge(TCollectionObject* collection = nullptr) { return Merge(Other(), collection); }
    // Each call reads into a fresh root that is destroyed on return. Whatever the tests inspect
    // afterwards must therefore belong to mRoot and must not point into the other root.
    bool Merge(const QString& fileName, TCollectionObject* collection = nullptr)
    {
        TMergeRoot other;
        return MergeRootFromFile(mRoot, &other, fileName, collection);
    }

    QStringList CollectionNames() const { return mRoot.CollectionList().ListAll(); }

    QTemporaryDir mDir;
    TMergeRoot mRoot;
    // Declared after mRoot because it is built from it, and so that it is destroyed first.
    TCurrentRootScope mCurrent{mRoot};
    QStringList mErrors;
    std::vector<TProgress> mProgress;
};

} // namespace

TEST_F(RootItemMergeTest, TheOtherFilesCollectionsComeAlongWithItsItemsAsNewItems)
{
    SaveOtherFile();
    TCollectionObject* mine = mRoot.AddCollection(QStringLiteral("Mine"));
    // Asking for the id makes the item take one now, before the merge. That is why Alpha is
    // expected to get 1 further down.
    mRoot.AddItemIn(QStringLiteral("Mine 1"), mine)->Id();
    // Ann is known here before the merge, so the other file's Ann has to be matched with her
    // instead of being added a second time.
    mRoot.LoanerList()->GetLookupItemByName(QStringLiteral("Ann"));

    ASSERT_TRUE(Merge());
    EXPECT_TRUE(mErrors.isEmpty()) << mErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(CollectionNames(),
              (QStringList{QStringLiteral("Mine"), QStringLiteral("Long Boxes"), QStringLiteral("Wish List")}));
    EXPECT_EQ(mRoot.Titles(), (QStringList{QStringLiteral("Mine 1"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                           QStringLiteral("Gamma")}));
    for (const char* title : {"Alpha", "Beta", "Gamma"}) {
        SCOPED_TRACE(title);
        TTestItem* item = mRoot.ItemTitled(QLatin1String(title));
        ASSERT_NE(item, nullptr);
        // RawID shows the stored id without assigning one, and -1 means none yet. Calling Id()
        // here would hand out ids during the loop and spoil the check of Alpha's id below.
        EXPECT_EQ(item->RawID(), -1);
        EXPECT_TRUE(item->Dirty());
        EXPECT_TRUE(item->StoredTesselHash().isEmpty());
        // The root the item was loaded into no longer exists at this point, so an item still bound
        // to it would hold a dangling pointer.
        EXPECT_EQ(item->MyRoot(), &mRoot);
        ASSERT_NE(item->Collection(), nullptr);
        EXPECT_EQ(mRoot.CollectionList().IndexOf(item->Collection()) >= 0, true);
    }
    // The loop proves only that each item has some collection of this file. These two lines check
    // that it is the right one.
    EXPECT_EQ(mRoot.ItemTitled(QStringLiteral("Beta"))->Collection()->DisplayName(), QStringLiteral("Wish List"));
    EXPECT_EQ(mRoot.ItemTitled(QStringLiteral("Gamma"))->Collection()->DisplayName(), QStringLiteral("Long Boxes"));
    // The first new id goes to the first merged item asked for one.
    EXPECT_EQ(mRoot.ItemTitled(QStringLiteral("Alpha"))->Id(), 1);

    // The loan came along, without its online hash, lent to this file's Ann;
    // Bob joined the loaners once.
    ASSERT_EQ(mRoot.LoanList().Count(), 1);
    auto* loan = static_cast<TLoanInfo*>(mRoot.LoanList().getItem(0));
    EXPECT_TRUE(loan->StoredTesselHash().isEmpty());
    EXPECT_EQ(mRoot.Loaners(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    // Compares objects, not names: index 0 is the Ann who was in the list before the merge.
    EXPECT_EQ(loan->Loaner(), mRoot.LoanerList()->getItem(0));

    // Five main steps announced, then one after the load and each stage.
    std::vector<int> main;
    for (const TProgress& p : mProgress)
        if (p.main)
            main.push_back(p.count);
    // Seven entries in all: the announcement of 5, one step for the load and five for the stages.
    // The load is not part of the announced number, so there are six steps.
    EXPECT_EQ(main, (std::vector<int>{5, -1, -1, -1, -1, -1, -1}));
    // The items' stage announces the three items and steps through them.
    const auto items = std::find(mProgress.begin(), mProgress.end(), TProgress{false, 3});
    ASSERT_NE(items, mProgress.end());
    // The range is half open and covers exactly the three reports after the announcement, so no
    // other report may come between the items.
    EXPECT_EQ(std::count(items + 1, items + 4, TProgress{false, -1}), 3);
}

TEST_F(RootItemMergeTest, IntoOneCollectionEveryItemGoesThere)
{
    SaveOtherFile();
    TCollectionObject* mine = mRoot.AddCollection(QStringLiteral("Mine"));
    ASSERT_TRUE(Merge(mine));
    // With a target given, Long Boxes and Wish List are not added, since no item would be in them.
    EXPECT_EQ(CollectionNames(), QStringList{QStringLiteral("Mine")});
    ASSERT_EQ(mRoot.ItemList()->Count(), 3);
    for (TDataItem* item : *mRoot.ItemList())
        EXPECT_EQ(item->Collection(), mine);
}

TEST_F(RootItemMergeTest, AnEmptyNewCollectionGivesWayToTheOtherFilesCollections)
{
    SaveOtherFile();
    // Leaves a single collection without items. The merge removes it, whereas Mine in the first
    // test holds an item and stays.
    mRoot.InitCollectionList();
    ASSERT_EQ(mRoot.CollectionList().Count(), 1);
    ASSERT_TRUE(Merge());
    EXPECT_EQ(CollectionNames(), (QStringList{QStringLiteral("Long Boxes"), QStringLiteral("Wish List")}));
    EXPECT_EQ(mRoot.ItemList()->Count(), 3);
}

TEST_F(RootItemMergeTest, ItemsWithAnEquivalentStayButTheCollectionsAndValuesStillCome)
{
    SaveOtherFile();
    TCollectionObject* mine = mRoot.AddCollection(QStringLiteral("Mine"));
    // Same titles as in the other file, so IsEquivalent finds a match for all three and none of
    // them is added.
    for (const char* title : {"Alpha", "Beta", "Gamma"})
        mRoot.AddItemIn(QLatin1String(title), mine)->Id();
    ASSERT_TRUE(Merge());
    EXPECT_EQ(mRoot.ItemList()->Count(), 3);
    // The item already here keeps its own collection, although the other file has Alpha in Long
    // Boxes.
    EXPECT_EQ(mRoot.ItemTitled(QStringLiteral("Alpha"))->Collection(), mine);
    EXPECT_EQ(CollectionNames(),
              (QStringList{QStringLiteral("Mine"), QStringLiteral("Long Boxes"), QStringLiteral("Wish List")}));
    EXPECT_EQ(mRoot.Loaners(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    // The loan belongs to the other file's Alpha, which was not taken over, so it stays behind
    // even though its loaner Ann came along.
    EXPECT_EQ(mRoot.LoanList().Count(), 0);
}

TEST_F(RootItemMergeTest, UserDefinedFieldsAndTheirPickListsJoinWithoutDuplicates)
{
    const TListTypeSet main{kListTypeMain};
    {
        // The block destroys this root before the merge, so the fields and values below can reach
        // mRoot only through the file.
        TMergeRoot other;
        SetCurrentRoot(&other);
        TTestItem* item = other.AddItem(QStringLiteral("Alpha"));
        item->AddUserDefinedValue(QStringLiteral("Shelf"), QStringLiteral("string"), main)
            ->SetValueFromString(QStringLiteral("A3"));
        item->AddUserDefinedValue(QStringLiteral("Box"), QStringLiteral("integer"), main)
            ->SetValueFromString(QStringLiteral("7"));
        item->AddUserDefinedValue(QStringLiteral("Inker"), QStringLiteral("lookup"), main)
            ->SetValueFromString(QStringLiteral("Ann"));
        item->AddUserDefinedValue(QStringLiteral("Read"), QStringLiteral("bool"), main)
            ->SetValueFromString(QStringLiteral("Yes"));
        // Puts a second name into the same pick list from another item, so the list in the file
        // holds one value known here and one that is new.
        other.AddItem(QStringLiteral("Beta"))
            ->AddUserDefinedValue(QStringLiteral("Inker"), QStringLiteral("lookup"), main)
            ->SetValueFromString(QStringLiteral("Bob"));
        ASSERT_TRUE(SaveToFile(other, Other()));
        CloseLockFile(other, Other());
        SetCurrentRoot(&mRoot);
    }
    // This collection knows the shelf and the inker (with Ann) already, and
    // has a box field for stories only, which is another field.
    TTestItem* mine = mRoot.AddItem(QStringLiteral("Mine"));
    mine->AddUserDefinedValue(QStringLiteral("Shelf"), QStringLiteral("string"), main)
        ->SetValueFromString(QStringLiteral("B1"));
    mine->AddUserDefinedValue(QStringLiteral("Inker"), QStringLiteral("lookup"), main)
        ->SetValueFromString(QStringLiteral("Ann"));
    TMetaInfo& registry = *mRoot.MetaInfo();
    // Creates the field without giving an item a value. Label and type equal those of the other
    // file's field and only the list types differ, so the test fails if the merge matches by label
    // and type alone.
    TUserDefinedField* storyBox = registry.CreateUserFieldForValue(QStringLiteral("Box"), QStringLiteral("integer"),
                                                                    TListTypeSet{kListTypeSection});
    // Fetched before the merge, so that the checks below can tell whether the same field objects
    // are still in use.
    TUserDefinedField* shelf = registry.GetUserFieldByLabelAndType(QStringLiteral("Shelf"), QStringLiteral("string"), main);
    TUserDefinedField* inker = registry.GetUserFieldByLabelAndType(QStringLiteral("Inker"), QStringLiteral("lookup"), main);
    const int fieldsBefore = registry.UserFieldList().Count();

    ASSERT_TRUE(Merge());
    // The file brings Shelf, Box, Inker and Read. Shelf and Inker match existing fields, while Box
    // for the main list and Read are new, which makes two.
    EXPECT_EQ(registry.UserFieldList().Count(), fieldsBefore + 2);
    // A new yes/no field groups through its yes/no companion like any other.
    TUserDefinedField* read = registry.GetUserFieldByLabelAndType(QStringLiteral("Read"), QStringLiteral("bool"), main);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(registry.LookupListInfoList().FindByID(read->DataField()->RawID() + kYesNoCompanionOffset), nullptr);
    TUserDefinedField* box = registry.GetUserFieldByLabelAndType(QStringLiteral("Box"), QStringLiteral("integer"), main);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box, storyBox);
    // Values are looked up by field id, so two Box fields with the same id could not be told
    // apart.
    EXPECT_NE(box->DataField()->RawID(), storyBox->DataField()->RawID());

    // The inker's pick list holds Ann once and Bob.
    TLookupListInfo* inkers = registry.LookupListInfoList().getListInfoFromField(inker->DataField());
    ASSERT_NE(inkers, nullptr);
    QStringList names;
    for (TDataItem* person : *inkers->List())
        names << person->DisplayString();
    // The order of the pick list does not matter here. Sorting leaves only the content to compare,
    // and a doubled Ann would still show as a third entry.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));

    // The merged items' values are bound to this collection's fields and values.
    TTestItem* alpha = mRoot.ItemTitled(QStringLiteral("Alpha"));
    ASSERT_NE(alpha, nullptr);
    // The lookup uses the id of this collection's field, so it succeeds only if the value was
    // moved over from the other file's field.
    EXPECT_EQ(alpha->FindUserValueByID(shelf->DataField()->RawID())->getStringValue(), QStringLiteral("A3"));
    EXPECT_EQ(alpha->FindUserValueByID(box->DataField()->RawID())->getStringValue(), QStringLiteral("7"));
    TUserDefinedValue* alphaInker = alpha->FindUserValueByID(inker->DataField()->RawID());
    ASSERT_NE(alphaInker, nullptr);
    EXPECT_EQ(alphaInker->Field(), inker);
    // Both items must share one Ann object; an equal name in a second object would not be enough.
    EXPECT_EQ(alphaInker->LookupValue(), mine->FindUserValueByID(inker->DataField()->RawID())->LookupValue());
    TUserDefinedValue* betaInker = mRoot.ItemTitled(QStringLiteral("Beta"))->FindUserValueByID(inker->DataField()->RawID());
    ASSERT_NE(betaInker, nullptr);
    EXPECT_GE(inkers->List()->IndexOf(betaInker->LookupValue()), 0);
}

TEST_F(RootItemMergeTest, ADamagedFileIsRefusedAndChangesNothing)
{
    SaveOtherFile();
    const QByteArray full = ReadFile(Other());
    // Cuts the file just before the title Gamma, inside an item record. The title is searched as
    // two bytes per letter, ten bytes for five letters, and the length is given because the
    // literal contains zero bytes.
    const QByteArray damaged = full.left(full.indexOf(QByteArray("G\0a\0m\0m\0a\0", 10)));
    // If the title were not found, indexOf would give -1 and left an empty array, and the test
    // would no longer be about a file that breaks off midway.
    ASSERT_GT(damaged.size(), 0);
    WriteFile(Other(), damaged);
    TCollectionObject* mine = mRoot.AddCollection(QStringLiteral("Mine"));
    mRoot.AddItemIn(QStringLiteral("Mine 1"), mine);

    EXPECT_FALSE(Merge());
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_TRUE(mErrors.front().contains(Other()));
    EXPECT_TRUE(mErrors.front().contains(QStringLiteral("was not imported")));
    EXPECT_EQ(mRoot.Titles(), QStringList{QStringLiteral("Mine 1")});
    EXPECT_EQ(CollectionNames(), QStringList{QStringLiteral("Mine")});
    // The pick lists must be untouched too, so nothing may be joined before the whole file has
    // been read.
    EXPECT_EQ(mRoot.LoanerList()->Count(), 0);
    // Not even the announcement of the five main steps may appear. Sub steps are allowed, since
    // they can come from reading the file.
    EXPECT_TRUE(std::none_of(mProgress.begin(), mProgress.end(), [](const TProgress& p) { return p.main; }));
    // The damaged file stays as it was, with no lock file left beside it.
    EXPECT_EQ(ReadFile(Other()), damaged);
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(Other())));
}

TEST_F(RootItemMergeTest, TheOtherFileIsLeftWithoutARegistrationOfTheMerge)
{
    SaveOtherFile();
    ASSERT_TRUE(Merge());
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(Other())));
    // Without a root to load into, the merge is refused by its return value.
    EXPECT_FALSE(MergeRootFromFile(mRoot, nullptr, Other(), nullptr));
}

TEST_F(RootItemMergeTest, TheOpenFileIsNotMergedIntoItselfAndKeepsItsLockEntry)
{
    SaveOtherFile();
    int baseVersion = 0;
    int appVersion = 0;
    bool thumbs = false;
    // Loading makes this file the open one of mRoot and creates its lock file. The last three
    // arguments are filled by the call and not used here.
    ASSERT_TRUE(LoadFromFile(mRoot, Other(), false, baseVersion, appVersion, thumbs));
    const QStringList titles = mRoot.Titles();
    const QString lockFile = TLockFile::GetLockFileName(Other());
    // Keeps the exact content, so that a rewritten lock file is noticed as well as a deleted one.
    const QByteArray lock = ReadFile(lockFile);
    ASSERT_FALSE(lock.isEmpty());
    // Drops whatever the load reported, so the final check concerns the refused merges alone.
    mProgress.clear();

    // By its own name and by every other path to the same file: another
    // spelling, a symbolic link and a hard link.
    QDir(mDir.path()).mkdir(QStringLiteral("sub"));
    const QString hardLink = mDir.filePath(QStringLiteral("sub/Hard.ikv"));
    // A hard link is a full name of its own that does not resolve to the first path. Comparing
    // resolved paths would miss it; the identity of the file has to be compared.
    ASSERT_EQ(::link(QFile::encodeName(Other()).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString softLink = mDir.filePath(QStringLiteral("sub/Soft.ikv"));
    ASSERT_TRUE(QFile::link(Other(), softLink));
    for (const QString& name : {Other(), mDir.filePath(QStringLiteral("sub/../Other.ikv")), softLink, hardLink}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared in each pass, so the count of one below belongs to this name.
        mErrors.clear();
        EXPECT_FALSE(Merge(name));
        ASSERT_EQ(mErrors.size(), 1);
        EXPECT_TRUE(mErrors.front().contains(QStringLiteral("cannot be merged into itself")));
        // The message shows the path as it was passed in, not the resolved one.
        EXPECT_TRUE(mErrors.front().contains(name));
        EXPECT_EQ(mRoot.Titles(), titles);
        EXPECT_EQ(ReadFile(lockFile), lock);
        // The links have lock file names of their own, which must not appear. The other two
        // spellings lead to the lock file of the open collection, which has to exist.
        if (name == hardLink || name == softLink)
            EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(name)));
    }
    EXPECT_TRUE(mProgress.empty());
    // Ends the registration made by the load above; the one from SaveOtherFile was already closed
    // there.
    CloseLockFile(mRoot, Other());
}

TEST_F(RootItemMergeTest, CopiedPickListsKeepTheirIds)
{
    TMergeRoot other;
    TLookupItem* ann = other.LoanerList()->GetLookupItemByName(QStringLiteral("Ann"));
    // Ids chosen by hand, so that ids newly handed out by the target list would be noticed.
    ann->SetRawID(41);
    other.LoanerList()->GetLookupItemByName(QStringLiteral("Bob"))->SetRawID(42);
    // The argument is the source and mRoot receives the copies. Unlike merged items, which start
    // without an id, these values keep theirs.
    mRoot.CopyLookupLists(&other);
    ASSERT_EQ(mRoot.Loaners(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(mRoot.LoanerList()->getItem(0)->RawID(), 41);
    EXPECT_EQ(mRoot.LoanerList()->getItem(1)->RawID(), 42);
    // The entry must be a new object, because the source list keeps its own two.
    EXPECT_NE(mRoot.LoanerList()->getItem(0), ann);
    EXPECT_EQ(other.LoanerList()->Count(), 2);
    EXPECT_EQ(mRoot.GetDefaultLookupListItemCount(), 2);
}
