// Sub-collections: their names, record, XML forms, copies and updates, and
// how item XML finds the sub-collection it names.
#include "model/ModelFixtures.h"
#include "model/XmlFixtures.h"
#include "model/XmlValues.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// The inner text goes in as it stands, so a test has to pass well-formed XML with special
// characters already escaped.
TXmlDocument CollectionElement(const QString& inner)
{
    return ParseXml(QStringLiteral("<collection>%1</collection>").arg(inner));
}

} // namespace

TEST(CollectionObjectTest, NewSubCollectionsAreNumberedFromOneAgainAfterClearing)
{
    TTestRoot root;
    TCollectionList& list = root.CollectionList();
    EXPECT_EQ(list.AddNew()->DisplayName(), QStringLiteral("Collection 1"));
    EXPECT_EQ(list.AddNew()->DisplayName(), QStringLiteral("Collection 2"));
    // After this the list holds one entry, yet the next name is 3. Numbers come from a counter and
    // not from Count(), so a removed number is not given out again.
    list.Remove(list.getItem(1)); // the caller frees it
    EXPECT_EQ(list.AddNew()->DisplayName(), QStringLiteral("Collection 3")); // ids never go back
    list.ClearAndFree();
    // Clearing sets the counter back, so this is the list's first entry once more, and with that
    // it gets the default hash instead of one of its own. Pointers taken before ClearAndFree must
    // not be used any longer.
    TCollectionObject* first = list.AddNew();
    EXPECT_EQ(first->DisplayName(), QStringLiteral("Collection 1"));
    EXPECT_EQ(first->StoredHash(), kDefaultCollectionHash);
}

TEST(CollectionObjectTest, RecordIsIdSortIdNameAndHash)
{
    TTestRoot root;
    TCollectionList& list = root.CollectionList();
    list.AddNew()->SetDisplayName(QStringLiteral("Main \u00E9"));
    TCollectionObject* second = list.AddNew();
    second->SetSortId(7);
    // The save has to come before the expected bytes are built: it gives the second entry its
    // hash, and the expected record below reads that hash.
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { list.SaveToStream(writer); });
    // The hash of the second was never read: saving makes one.
    ASSERT_FALSE(second->StoredHash().isEmpty());
    // There is no count in the record. The entries stand between the list markers, four values
    // each, and a reader goes on until the end marker. The id starts at 0 while the default name
    // starts at 1.
    EXPECT_EQ(bytes, WrittenBytes([&](TCryptWriter& w) {
                  w.WriteListBegin();
                  w.WriteInteger(std::int32_t(0));
                  w.WriteInteger(std::int32_t(0));
                  w.WriteStringCrypted(QStringLiteral("Main \u00E9"));
                  w.WriteStringCrypted(kDefaultCollectionHash);
                  w.WriteInteger(std::int32_t(1));
                  w.WriteInteger(std::int32_t(7));
                  w.WriteStringCrypted(QStringLiteral("Collection 2"));
                  w.WriteStringCrypted(second->StoredHash());
                  w.WriteListEnd();
              }));

    TRecordReader over(bytes, 340, 2341);
    TCollectionList loaded(&root, &root);
    loaded.LoadFromStream(*over.reader, 340, 2341);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.getItem(1)->SortId(), 7);
    EXPECT_EQ(loaded.getItem(1)->StoredHash(), second->StoredHash());
    // No bytes left means the load also took the end marker, so whatever follows the list in a
    // file would be read from the right place.
    EXPECT_EQ(over.reader->BytesRemaining(), 0);
}

TEST(CollectionObjectTest, XmlFormsRoundTrip)
{
    TTestRoot root;
    TCollectionObject* source = root.CollectionList().AddNew();
    source->SetDisplayName(QStringLiteral("Fish & <Chips>"));
    source->SetSortId(4);

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // AddToXMLFile writes only the child elements. The caller has to write the enclosing element,
    // or the text has no single root to parse.
    WriteXMLLine(QStringLiteral("<collection>"), stream);
    source->AddToXMLFile(stream, xmliPhone, true); // the same whatever the dialect
    WriteXMLLine(QStringLiteral("</collection>"), stream);
    const QString text = StreamText(stream);
    EXPECT_TRUE(text.contains(QStringLiteral("<id>0</id>\r\n<sortid>4</sortid>\r\n"))) << text.toStdString();
    // The name has &, < and > in it, so the parse and the comparison below hold only if the text
    // form escapes them.
    const TXmlDocument written = ParseXml(text);
    TCollectionObject fromText(&root, &root);
    fromText.LoadFromXMLNode(written.DocumentElement(), true);
    EXPECT_EQ(fromText.Id(), 0);
    EXPECT_EQ(fromText.SortId(), 4);
    EXPECT_EQ(fromText.DisplayName(), source->DisplayName());
    EXPECT_EQ(fromText.StoredHash(), kDefaultCollectionHash);

    // The tree form leaves out an empty name.
    TCollectionObject unnamed(&root, &root);
    TXmlDocument tree;
    TXmlElement top = tree.CreateDocumentElement(QStringLiteral("collection"));
    // This object belongs to no list and has no id. The id is still written, as -1, unlike the
    // empty name, which is left out.
    unnamed.AddToXMLNode(top, 0);
    EXPECT_TRUE(top.FindElement(QStringLiteral("displayname"), true).isNull());
    EXPECT_EQ(GetXMLElementText(top, QStringLiteral("id"), true), QStringLiteral("-1"));
    EXPECT_EQ(GetXMLElementText(top, QStringLiteral("hash"), true), unnamed.StoredHash());
    TCollectionObject fromTree(&root, &root);
    fromTree.LoadFromXMLNode(top, true);
    EXPECT_EQ(fromTree.StoredHash(), unnamed.StoredHash());
    EXPECT_TRUE(fromTree.DisplayName().isEmpty());
}

TEST(CollectionObjectTest, ReadingWithoutOverwriteOnlyFillsGaps)
{
    TTestRoot root;
    const TXmlDocument doc = CollectionElement(
        QStringLiteral("<id>9</id><sortid>3</sortid><displayname>Theirs</displayname><hash>{H}</hash>"));
    TCollectionObject mine(&root, &root);
    mine.SetId(2);
    mine.SetDisplayName(QStringLiteral("Mine"));
    // Hash() makes a hash when there is none and stores it. From here on the hash is no gap, so
    // the one in the element must not replace it.
    const QString hash = mine.Hash();
    mine.LoadFromXMLNode(doc.DocumentElement(), false);
    EXPECT_EQ(mine.Id(), 2);
    EXPECT_EQ(mine.SortId(), 3); // was missing
    EXPECT_EQ(mine.DisplayName(), QStringLiteral("Mine"));
    EXPECT_EQ(mine.Hash(), hash);

    // Missing or non-numeric ids read as none.
    const TXmlDocument bad = CollectionElement(QStringLiteral("<id>x</id>"));
    // With overwrite on, what the element lacks is cleared rather than kept: the name "Mine" goes,
    // and the sort id falls from 3 to -1.
    mine.LoadFromXMLNode(bad.DocumentElement(), true);
    EXPECT_EQ(mine.Id(), -1);
    EXPECT_EQ(mine.SortId(), -1);
    EXPECT_TRUE(mine.DisplayName().isEmpty());
}

TEST(CollectionObjectTest, CopyCopyFromAndUpdate)
{
    TTestRoot root;
    TCollectionObject source(&root, &root);
    source.SetId(5);
    source.SetSortId(2);
    source.SetDisplayName(QStringLiteral("Loaned"));

    // A copy takes the name but neither id nor sort id, so it starts without a place in a list.
    const auto withoutHash = source.Copy(&root, &root, false);
    EXPECT_EQ(withoutHash->DisplayName(), QStringLiteral("Loaned"));
    EXPECT_EQ(withoutHash->Id(), -1);
    EXPECT_EQ(withoutHash->SortId(), -1);
    EXPECT_TRUE(withoutHash->StoredHash().isEmpty());
    // A copy with the hash takes the stored one and makes none.
    EXPECT_TRUE(source.Copy(&root, &root, true)->StoredHash().isEmpty());
    EXPECT_TRUE(source.StoredHash().isEmpty());
    // StoredHash() only looks, while Hash() makes one if needed and keeps it. The order matters:
    // the copy made before this line has no hash, the one made after it has.
    const QString hash = source.Hash();
    EXPECT_EQ(source.Copy(&root, &root, true)->StoredHash(), hash);
    EXPECT_NE(withoutHash->Hash(), hash); // gets its own on first read

    TCollectionObject target(&root, &root);
    target.SetId(8);
    // The source has a hash by now, but false keeps it from being taken over. Two sub-collections
    // with one hash would count as the same when item XML is matched.
    target.CopyFrom(&source, false);
    EXPECT_EQ(target.DisplayName(), QStringLiteral("Loaned"));
    EXPECT_TRUE(target.StoredHash().isEmpty());
    target.CopyFrom(&source, true);
    EXPECT_EQ(target.StoredHash(), hash);

    TCollectionObject other(&root, &root);
    // Update takes over the other's state even where it is empty, so the name "Loaned" is erased.
    // Only the id 8 stays, which the two CopyFrom calls left alone as well.
    target.Update(&other); // the other gets a hash on the way
    EXPECT_EQ(target.Id(), 8);
    EXPECT_EQ(target.SortId(), -1);
    EXPECT_TRUE(target.DisplayName().isEmpty());
    EXPECT_FALSE(other.StoredHash().isEmpty());
    EXPECT_EQ(target.StoredHash(), other.StoredHash());
}

TEST(CollectionObjectTest, ItemXmlUsesTheSubCollectionWithTheSameHash)
{
    TTestRoot root;
    TCollectionList& list = root.CollectionList();
    TCollectionObject* main = list.AddNew();
    TCollectionObject* loaned = list.AddNew();
    loaned->SetDisplayName(QStringLiteral("Loaned"));
    // Asking for the hash here creates it, so the XML built next can name this sub-collection by
    // it.
    const QString hash = loaned->Hash();

    // Importing the same sub-collection twice gives one sub-collection.
    const TXmlDocument known = CollectionElement(
        QStringLiteral("<id>0</id><sortid>0</sortid><displayname>Renamed</displayname><hash>%1</hash>").arg(hash));
    TTestItem* first = root.AddItem();
    first->SetCollection(list.FindOrAddFromXMLNode(known.DocumentElement(), true));
    TTestItem* second = root.AddItem();
    second->SetCollection(list.FindOrAddFromXMLNode(known.DocumentElement(), true));
    EXPECT_EQ(list.Count(), 2);
    // The hash alone decides. The element gives id 0, which is main's id here, and the name
    // "Renamed", yet loaned is found and keeps its own id and name.
    EXPECT_EQ(first->Collection(), loaned);
    EXPECT_EQ(second->Collection(), loaned);
    EXPECT_EQ(loaned->DisplayName(), QStringLiteral("Loaned"));
    EXPECT_EQ(loaned->Id(), 1);

    // The default sub-collection of another file is this file's default.
    const TXmlDocument fallback = CollectionElement(QStringLiteral("<hash>KVX-0000</hash>"));
    EXPECT_EQ(list.FindOrAddFromXMLNode(fallback.DocumentElement(), true), main);

    // A new one keeps the database id this list gave it, even when the
    // element names the id of another sub-collection here.
    const TXmlDocument unknown = CollectionElement(
        QStringLiteral("<id>0</id><sortid>5</sortid><displayname>Wish list</displayname><hash>{NEW}</hash>"));
    // No entry has this hash, so one is added with the name and hash from the element. Its id is
    // the list's next one, 2. Taking over the element's 0 would give two entries the same id, and
    // FindByID(0) could return the wrong one.
    TCollectionObject* added = list.FindOrAddFromXMLNode(unknown.DocumentElement(), true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(added->Id(), 2);
    EXPECT_EQ(list.FindByID(0), main);
    EXPECT_EQ(added->DisplayName(), QStringLiteral("Wish list"));
    EXPECT_EQ(added->StoredHash(), QStringLiteral("{NEW}"));
    // The hash stored by the first call lets the second find the same entry.
    EXPECT_EQ(list.FindOrAddFromXMLNode(unknown.DocumentElement(), false), added);

    // Without a hash nothing matches: each element makes its own.
    const TXmlDocument anonymous = CollectionElement(QStringLiteral("<displayname>Anon</displayname>"));
    // Equal names do not join the two: the count goes from 3 to 5. An empty hash must not count as
    // a match, or unrelated sub-collections without one would fall together.
    TCollectionObject* anon1 = list.FindOrAddFromXMLNode(anonymous.DocumentElement(), false);
    TCollectionObject* anon2 = list.FindOrAddFromXMLNode(anonymous.DocumentElement(), false);
    EXPECT_NE(anon1, anon2);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.FindByHash(QString()), nullptr);
    // A null element gives null and not a new sub-collection, so a caller has to expect null here.
    EXPECT_EQ(list.FindOrAddFromXMLNode(TXmlElement(), true), nullptr);
}
