// Uses and reference counts of pick-list values, the delimited-text import
// and the derived properties of the collection root.
#include "LookupFixtures.h"
#include "model/cLookupItems.h"
#include "services/FileUtils.h"
#include "services/ImportSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// An item that keeps the fields of its import line.
class TLineItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    // Holds the split import line as the item received it, so a test can compare the fields after
    // delimiters and qualifiers were handled. It stays empty when the line was refused.
    QStringList mFields;
    void LoadFromStringList(const QStringList& list) override
    {
        // The refusal comes before either member is set, so a refused line leaves no half-filled
        // item. value(0) yields an empty string for an empty list, where indexing would be out of
        // range.
        if (list.value(0) == QStringLiteral("bad"))
            throw EData(QStringLiteral("unreadable line"));
        mFields = list;
        mTitle = list.value(0);
    }
};

class TLineList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    // The import fills items of the kind its list makes, so this override is what brings
    // TLineItem, and with it mFields, into the collection.
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TLineItem>(mOwner, this);
        // The plain pointer is taken before the move, because item is null once AddOwned has been
        // handed the ownership.
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TLineRoot : public TTestRoot {
public:
    // Replaces the item list the base constructor made. Line() relies on this: its static_cast
    // holds because TLineList makes TLineItem objects. An item of another class added to this root
    // would break it.
    TLineRoot() { mItemList = std::make_unique<TLineList>(this, this); }
    TLineItem* Line(int index) const { return static_cast<TLineItem*>(ItemList()->getItem(index)); }
};

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a QString cannot do. The file is closed, and so flushed, when the local QFile goes at the
    // end, before the caller reads the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

} // namespace

// A hold gathers the values a job changes: nothing is marked while it lives,
// then each value's users once, but the items the job marked itself, and a
// nested hold hands its values and its own items to the outer one.
TEST(RootItemLookupUses, AHoldMarksTheUsersOfItsValuesOnceAtItsEnd)
{
    TLookupTestRoot root;
    TLookupItem* publisher = root.mPublishers->AddItemByName(QStringLiteral("Changed"), false);
    TLookupItem* genre = root.mGenres->AddItemByName(QStringLiteral("Drama"), false);
    TLookupTestItem* user = root.AddLookupItem(QStringLiteral("Uses both"));
    user->mPublisher = publisher;
    user->mGenres->Add(genre);
    TLookupTestItem* own = root.AddLookupItem(QStringLiteral("The job's own"));
    own->mPublisher = publisher;
    TLookupTestItem* other = root.AddLookupItem(QStringLiteral("Uses neither"));
    // The marks are cleared after the set-up, so that a Dirty() seen later can come only from the
    // reported changes and not from building the items.
    for (TLookupTestItem* item : {user, own, other})
        item->SetDirty(false);
    {
        TRootItem::TLookupChangeHold outer(root);
        {
            TRootItem::TLookupChangeHold inner(root);
            // The same value is reported twice on purpose: a hold must accept repeats. Both
            // reports go to the inner hold, which ends before the outer one.
            root.LookupItemModified(root.mPublishers, publisher);
            root.LookupItemModified(root.mPublishers, publisher);
            // own uses the publisher, so it would be marked with user if this exclusion were lost
            // when the inner hold ends.
            inner.Exclude(own);
        }
        root.LookupItemModified(root.mGenres, genre);
        // The inner hold has already ended here, so this also shows that ending a nested hold
        // marks nothing by itself.
        EXPECT_FALSE(user->Dirty()) << "nothing marked while a hold lives";
    }
    // The outer hold has ended with both values: the publisher handed up by the inner one and the
    // genre reported to it directly. user refers to both, other to neither.
    EXPECT_TRUE(user->Dirty());
    EXPECT_FALSE(own->Dirty()) << "the job marked its own items";
    EXPECT_FALSE(other->Dirty());

    // Without a hold the users are marked at once.
    user->SetDirty(false);
    root.LookupItemModified(root.mGenres, genre);
    EXPECT_TRUE(user->Dirty());
}

TEST(RootItemLookupUses, UsedValuesStayAndUnusedOnesGo)
{
    TLookupTestRoot root;
    TLookupItem* used = root.mPublishers->AddItemByName(QStringLiteral("Used"), false);
    TLookupItem* unused = root.mPublishers->AddItemByName(QStringLiteral("Unused"), false);
    TLookupItem* genre = root.mGenres->AddItemByName(QStringLiteral("Drama"), false);
    // Comedy is used by no item. It is there so that the clean-up has something to remove from the
    // genre list as well as from the publishers.
    root.mGenres->AddItemByName(QStringLiteral("Comedy"), false);
    TLookupTestItem* item = root.AddLookupItem(QStringLiteral("One"));
    item->mPublisher = used;
    item->mGenres->Add(genre);

    EXPECT_TRUE(root.LookupItemUsed(root.mPublishers, used));
    EXPECT_FALSE(root.LookupItemUsed(root.mPublishers, unused));
    EXPECT_TRUE(root.LookupItemUsed(root.mGenres, genre));
    // Without a list there is nothing to look in, and the answer is false even though the value
    // itself is in use.
    EXPECT_FALSE(root.LookupItemUsed(nullptr, used));

    // Modifying a value touches the first item that uses it, or all of them.
    TLookupTestItem* second = root.AddLookupItem(QStringLiteral("Two"));
    second->mPublisher = used;
    item->SetDirty(false);
    second->SetDirty(false);
    // Both items use the value, and item was added first. The single form stops there, so second
    // stays clean until the full form runs below.
    root.LookupItemModifiedSingle(root.mPublishers, used);
    EXPECT_TRUE(item->Dirty());
    EXPECT_FALSE(second->Dirty());
    root.LookupItemModified(root.mPublishers, used);
    EXPECT_TRUE(second->Dirty());

    // Each list had one used and one unused value. Unused and Comedy go, and the survivors are
    // compared by pointer to show that they are the same objects and not new ones of the same
    // name.
    root.RemoveUnusedLookupItems(root.ItemList());
    ASSERT_EQ(root.mPublishers->Count(), 1);
    EXPECT_EQ(root.mPublishers->getItem(0), used);
    ASSERT_EQ(root.mGenres->Count(), 1);
    EXPECT_EQ(root.mGenres->getItem(0), genre);

    // Given no items, the collection's own items still keep what they use:
    // nothing they point at is freed.
    root.mPublishers->AddItemByName(QStringLiteral("Unused again"), false);
    TDataRefList none(nullptr, nullptr);
    root.RemoveUnusedLookupItems(&none);
    ASSERT_EQ(root.mPublishers->Count(), 1);
    EXPECT_EQ(root.mPublishers->getItem(0), used);
    ASSERT_EQ(root.mGenres->Count(), 1);
    EXPECT_EQ(root.mGenres->getItem(0), genre);
    EXPECT_EQ(item->mPublisher->DisplayName(), QStringLiteral("Used"));

    // An undone run removes only what it made: values that were there before
    // stay even when nothing uses them.
    TLookupItem* before = root.mPublishers->AddItemByName(QStringLiteral("Kept though unused"), false);
    // The snapshot is taken after the unused publisher is added and before the two new values.
    // What it lists is protected, so its place between these lines decides what the clean-up may
    // remove.
    const std::vector<const TDataItem*> valuesBefore = root.LookupValues();
    root.mPublishers->AddItemByName(QStringLiteral("Alpha Series"), false);
    root.mGenres->AddItemByName(QStringLiteral("Beta Genre"), false);
    root.RemoveUnusedLookupItems(root.ItemList(), &valuesBefore);
    ASSERT_EQ(root.mPublishers->Count(), 2);
    // Used is at index 0 and the protected value at 1. Alpha Series and Beta Genre are missing
    // from the snapshot and used by no item, so both are gone.
    EXPECT_EQ(root.mPublishers->getItem(1), before);
    ASSERT_EQ(root.mGenres->Count(), 1);

    // A collection without items keeps no value at all.
    TLookupTestRoot empty;
    empty.mPublishers->AddItemByName(QStringLiteral("Alone"), false);
    empty.mGenres->AddItemByName(QStringLiteral("Drama"), false);
    empty.RemoveUnusedLookupItems(&none);
    EXPECT_EQ(empty.mPublishers->Count(), 0);
    EXPECT_EQ(empty.mGenres->Count(), 0);
}

TEST(RootItemLookupUses, FieldRefCountFollowsFilterAndStatus)
{
    TLookupTestRoot root;
    TOpenCollection open(root);
    TLookupItem* marvel = root.mPublishers->AddItemByName(QStringLiteral("Marvel"), false);
    TLookupTestItem* owned = root.AddLookupItem(QStringLiteral("Owned"));
    owned->mPublisher = marvel;
    owned->SetCollectionStatus(csInCollection);
    TLookupTestItem* wanted = root.AddLookupItem(QStringLiteral("Wanted"));
    wanted->mPublisher = marvel;
    wanted->SetCollectionStatus(csWanted);
    root.AddLookupItem(QStringLiteral("No publisher"))->SetCollectionStatus(csInCollection);
    TDataField* field = root.Field(kPublisherFieldID);

    // Counts over the whole collection: the owned and the wanted item both refer to the publisher,
    // which gives 2.
    TRootItem::RefreshLookupFieldRefCount(field);
    EXPECT_EQ(marvel->RefCount(), 2);

    // Starts at a value no count can have, so that the check below proves the call wrote it.
    int none = -1;
    // The status set lets through two of the three items. Owned gives the publisher its 1, and the
    // item without a publisher gives none its 1. The wanted item is left out, and the earlier
    // count of 2 is replaced, not added to.
    root.RefreshLookupFieldRefCount(field, nullptr, nullptr, TByteSet{csInCollection}, false, none);
    EXPECT_EQ(marvel->RefCount(), 1);
    EXPECT_EQ(none, 1);
    owned->mPublisher = wanted->mPublisher = nullptr;
}

TEST(RootItemTextImport, LineLimitQualifiersAndBadLines)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("in.txt"),
                                   QByteArray("\"Alpha\";\"1\"\n\"Be;ta\";\"2\"\n\"Gamma\";\"3\"\n"));
    // The settings hold the delimiter, the qualifier and the file name in that order. The later
    // cases keep the first two and change the file name.
    TImportSettings settings{QStringLiteral(";"), QStringLiteral("\""), path};

    TLineRoot limited;
    // The file has three lines and the limit is 2, so Gamma is not read.
    EXPECT_TRUE(limited.LoadFromTextFile(settings, 2, false));
    ASSERT_EQ(limited.ItemList()->Count(), 2);
    EXPECT_EQ(limited.Line(0)->mFields, (QStringList{QStringLiteral("Alpha"), QStringLiteral("1")}));
    // A delimiter inside the qualifiers stays part of the field.
    EXPECT_EQ(limited.Line(1)->mFields, (QStringList{QStringLiteral("Be;ta"), QStringLiteral("2")}));

    TLineRoot all;
    // The merge has no line limit, so all three lines arrive. The last item is checked for its
    // mark because a merged item is a change that still has to be saved.
    EXPECT_TRUE(all.MergeFromTextFile(settings, true));
    ASSERT_EQ(all.ItemList()->Count(), 3);
    EXPECT_TRUE(all.Line(2)->Dirty());

    // A line the item cannot read is skipped; the import goes on.
    TLineRoot skipping;
    settings.mFileName = WriteFile(dir, QStringLiteral("bad.txt"), QByteArray("one\nbad\nthree\n"));
    // A limit of -1 reads to the end of the file. These lines carry no qualifiers although the
    // settings name one, so unqualified fields must be read too.
    EXPECT_TRUE(skipping.LoadFromTextFile(settings, -1, false));
    // TLineItem throws for the second line, and no empty item may stay behind for it: three lines
    // give two items, with the third line at index 1.
    ASSERT_EQ(skipping.ItemList()->Count(), 2);
    EXPECT_EQ(skipping.Line(1)->mTitle, QStringLiteral("three"));

    settings.mFileName = dir.filePath(QStringLiteral("missing.txt"));
    // A file that cannot be opened gives false instead of an exception, and the items of the
    // previous import are still there afterwards.
    EXPECT_FALSE(skipping.LoadFromTextFile(settings, -1, false));
    EXPECT_EQ(skipping.ItemList()->Count(), 2);
}

TEST(RootItemImages, TemplateAndIconOfAKeyword)
{
    QTemporaryDir dir;
    TTestRoot root;
    const QString folder = dir.path() + u'/';
    // The resolver builds names and does not look at the disk. The path checks below therefore
    // pass without any image file, and existence matters first when a value is given its images.
    TRootItem::TTemplateIconResolver resolver = [&](const QString& keyword, QString& templ, QString& icon) {
        templ = folder + keyword + QStringLiteral("24.jpg");
        icon = folder + keyword + QStringLiteral("16.png");
    };
    QStringList templates;
    QStringList icons;
    TRootItem::GetTemplateIconImagePathsFromKeywords({QStringLiteral("dc"), QStringLiteral("image")}, templates,
                                                     icons, resolver);
    EXPECT_EQ(templates, (QStringList{folder + "dc24.jpg", folder + "image24.jpg"}));
    EXPECT_EQ(icons.size(), 2);

    QString templ;
    QString icon;
    // The keyword dc is not in the list holding x, so the paths stay empty. With dc in the list
    // the resolver is asked and both are filled.
    TRootItem::ResolveTemplateIconImagePaths({QStringLiteral("x")}, QStringLiteral("dc"), templ, icon, resolver);
    EXPECT_TRUE(templ.isEmpty());
    TRootItem::ResolveTemplateIconImagePaths({QStringLiteral("dc")}, QStringLiteral("dc"), templ, icon, resolver);
    EXPECT_EQ(icon, folder + "dc16.png");

    // A value takes only images that exist.
    TLookupItem value(nullptr, nullptr);
    // Of the two names the resolver gives for dc, just the template exists on disk. That is why
    // the value gets a template path while its image path stays empty.
    WriteFile(dir, QStringLiteral("dc24.jpg"), "x");
    root.ResolveTemplateIconImages({QStringLiteral("dc")}, QStringLiteral("dc"), &value, resolver);
    EXPECT_EQ(value.TemplateImagePath(), folder + "dc24.jpg");
    EXPECT_TRUE(value.ImagePath().isEmpty());
}

TEST(RootItemProperties, DemoCollectionOnlyInTheDocumentsFolder)
{
    TTestRoot root;
    // The folder is joined to the name without a separator. The second path has the same file name
    // in another folder, so the folder alone decides between the two answers.
    root.SetFileName(GetDocumentsProductFolder() + QStringLiteral("example.") + root.getFileExtension());
    EXPECT_TRUE(root.IsDemoDB());
    root.SetFileName(QStringLiteral("/elsewhere/example.") + root.getFileExtension());
    EXPECT_FALSE(root.IsDemoDB());
    EXPECT_TRUE(root.HelpFileName().endsWith(QStringLiteral(".chm")));
}
