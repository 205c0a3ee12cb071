// Credits and credit lists: the limit, the per-role views, the records of
// every version, both XML forms, sorting several roles, and the item and
// root operations that work through credit lists.
#include "LookupFixtures.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Builds small collections with three credit roles and checks how credit lists add, limit, sort,
// store and reload their credits. TCreditTestRoot sets up the role fields and one person list that
// serves them all, and TCreditTestItem gives an item a credit list, so that operations on fields,
// items and the root can reach credits. The tests add persons through the root, write a list as a
// record or as XML, load it into a fresh list and compare the two through Names, which shows role,
// person and order in one string.
constexpr int kWriterRole = 42;
constexpr int kArtistRole = 43;
constexpr int kOnlineRole = 44;
constexpr int kPersonListID = 7;

// An item with one online credit list for every role.
class TCreditTestItem : public TTestItem {
public:
    // The limit of -1 means no limit, so the item can take credits of every role without being
    // refused.
    TCreditTestItem(TDataObject* owner, TDataObject* parent)
        : TTestItem(owner, parent), mCredits(std::make_unique<TAlmanexCreditList>(this, this, -1))
    {
    }
    std::unique_ptr<TAlmanexCreditList> mCredits;
    // A list belonging to an item that is not linked reports itself as custom even when its own
    // flag is unchecked; the last test switches this off to show it.
    bool mLinked = true;

    bool IsLinked() override { return mLinked; }
    // The same list is returned for each credit field, so callers must pick out the role by its
    // id. Any other field gets null, which means no credits.
    TCreditList* getValueAsCreditList(TDataField* field, bool) override
    {
        return dynamic_cast<TCreditDataField*>(field) ? mCredits.get() : nullptr;
    }
};

// A collection root whose writer, artist and colorist fields draw on one person list. One person
// can therefore be credited in several roles, and merges and reference counts see the same object.
class TCreditTestRoot : public TTestRoot {
public:
    TCreditTestRoot()
    {
        TDataFieldList& fields = MetaInfo()->FieldList();
        fields.AddDataField(std::make_unique<TCreditDataField>(&fields, kWriterRole, QStringLiteral("dfWriter"),
                                                               QStringLiteral("Writer"), false, 100, 1, 0,
                                                               TListTypeSet{kListTypeMain}, 1, -1, ftMultiple, 0,
                                                               true, false));
        fields.AddDataField(std::make_unique<TCreditDataField>(&fields, kArtistRole, QStringLiteral("dfArtist"),
                                                               QStringLiteral("Artist"), false, 100, 1, 0,
                                                               TListTypeSet{kListTypeMain}, 1, -1, ftMultiple, 0,
                                                               true, false));
        // The colorist is an online field, and its class makes CreateCredititemForField build a
        // TAlmanexCredit where the two fields above give a plain credit.
        fields.AddDataField(std::make_unique<TAlmanexCreditDataField>(
            &fields, kOnlineRole, QStringLiteral("dfColorist"), QStringLiteral("Colorist"), false, 100, 1, 0,
            TListTypeSet{kListTypeMain}, 1, -1, ftMultiple, 0, true, false, QStringLiteral("creators"),
            QStringLiteral("http://127.0.0.1/search"), true));
        mPersons = AdoptProductList(std::make_unique<TAlmanexPersonLookupList>(this, this));
        // The info is created for the writer role and then extended with the other two. Loading
        // finds the person list through this link, so a role without one could not resolve its
        // persons.
        auto info = std::make_unique<TLookupListInfo>(this, kPersonListID, QStringLiteral("Creators"), mPersons,
                                                      kWriterRole, 0, -1);
        info->AddField(kArtistRole);
        info->AddField(kOnlineRole);
        MetaInfo()->LookupListInfoList().AddListInfo(std::move(info));
    }
    TCreditTestItem* AddCreditItem()
    {
        auto item = std::make_unique<TCreditTestItem>(this, ItemList());
        // The pointer is taken before the move, since item is null once the list owns the object.
        TCreditTestItem* raw = item.get();
        ItemList()->AddOwned(std::move(item));
        return raw;
    }
    // Asking for a name the list lacks adds that person; asking again gives the same object. Tests
    // can thus compare pointers from separate calls.
    TPersonLookupItem* Person(const QString& name) { return mPersons->GetLookupItemByName(name); }
    using TRootItem::AdoptProductList;

    // A plain pointer into the list that the root adopted; the root owns it, so nothing here
    // deletes it.
    TAlmanexPersonLookupList* mPersons = nullptr;
};

// Joins the credits in list order as role id and name, for example "42:Ann 43:Bob". One comparison
// checks count, roles, persons and order together.
QString Names(TCreditList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << QStringLiteral("%1:%2").arg(list.getItem(i)->RoleID()).arg(list.getItem(i)->DisplayString());
    return names.join(QLatin1Char(' '));
}

// The text-form writer puts UTF-16 into the stream, two bytes a unit, so the unit count is half
// the byte count.
QString TextOf(QBuffer& buffer)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data().constData()), buffer.data().size() / 2);
}

} // namespace

TEST(CreditListTest, LimitRefusesCreditsOnceFull)
{
    TCreditTestRoot root;
    TPersonLookupItem* ann = root.Person(QStringLiteral("Ann"));
    TPersonLookupItem* bob = root.Person(QStringLiteral("Bob"));
    TPersonLookupItem* cy = root.Person(QStringLiteral("Cy"));
    // Both 0 and -1 mean unlimited and are turned into the largest int, so comparing the count
    // with MaxSize needs no special case.
    for (int unlimited : {0, -1}) {
        TCreditList list(&root, &root, unlimited);
        EXPECT_EQ(list.MaxSize(), 2147483647);
        for (TPersonLookupItem* person : {ann, bob, cy})
            EXPECT_NE(list.AddCredit(kWriterRole, person), nullptr);
    }
    TCreditList list(&root, &root, 2);
    list.AddCredit(kWriterRole, ann);
    list.AddCredit(kWriterRole, bob);
    EXPECT_TRUE(list.IsFull());
    auto extra = std::make_unique<TCreditItem>(&list, &list);
    try {
        // Add on a full list throws, while AddNew and AddCredit below answer null. Callers of
        // those two must check the pointer instead of catching an exception.
        list.Add(std::move(extra));
        FAIL() << "a full list took a credit";
    } catch (const ECreditlistLimit& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Creditlist too big"));
    }
    EXPECT_EQ(list.AddNew(), nullptr);
    EXPECT_EQ(list.AddCredit(kArtistRole, cy), nullptr);
    // The existing credit is still found in a full list.
    EXPECT_EQ(list.AddCredit(kWriterRole, ann), list.getItem(0));
    EXPECT_EQ(list.Count(), 2);
}

TEST(CreditListTest, RoleViewsAndChanges)
{
    TCreditTestRoot root;
    TPersonLookupItem* ann = root.Person(QStringLiteral("Ann"));
    TPersonLookupItem* bob = root.Person(QStringLiteral("Bob"));
    TCreditList list(&root, &root, -1);
    EXPECT_EQ(list.DisplayAll(-1), QString());
    EXPECT_THROW(list.AddOwned(std::make_unique<TTestItem>(nullptr, nullptr)), EData);
    // A null person asks whether the role has no credit at all. That is true for this empty list
    // and false further down, once Ann is the writer.
    EXPECT_TRUE(list.LookupItemUsed(kWriterRole, nullptr));

    TCreditItem* first = list.AddCredit(kWriterRole, ann);
    EXPECT_EQ(list.AddCredit(kWriterRole, ann), first); // no second credit
    EXPECT_EQ(list.AddCredit(kWriterRole, nullptr), nullptr);
    list.AddCredit(kArtistRole, bob);
    list.AddCredit(kArtistRole, ann);
    EXPECT_EQ(list.DisplayAll(-1), QStringLiteral("Ann; Bob; Ann"));
    EXPECT_EQ(list.DisplayAll(kArtistRole), QStringLiteral("Bob; Ann"));
    EXPECT_EQ(list.getCountForRole(kArtistRole), 2);
    EXPECT_EQ(list.FindFirstByID(kArtistRole), bob);
    EXPECT_FALSE(list.LookupItemUsed(kWriterRole, bob));
    EXPECT_FALSE(list.LookupItemUsed(kWriterRole, nullptr));
    // Each name appears three times without separators, in list order, and Ann comes twice because
    // she holds two credits.
    EXPECT_EQ(list.GenerateSearchString(), QStringLiteral("AnnAnnAnnBobBobBobAnnAnnAnn"));

    int none = 0;
    // The counter passed in goes up only when the role has no credits. The artist role has two and
    // leaves it at 0; the empty online role makes it 1.
    list.IncRefCount(kArtistRole, none);
    list.IncRefCount(kOnlineRole, none);
    EXPECT_EQ(bob->RefCount(), 1);
    EXPECT_EQ(none, 1);

    // The new person comes before the old one in the arguments. Cy takes over Bob's place in the
    // order and is not added at the end.
    list.setValueAsLookupItem(kArtistRole, root.Person(QStringLiteral("Cy")), bob, caReplace);
    EXPECT_EQ(list.DisplayAll(kArtistRole), QStringLiteral("Cy; Ann"));
    // Nobody holds no writer credit, so there is nothing to replace and Bob is added after Ann.
    list.setValueAsLookupItem(kWriterRole, bob, root.Person(QStringLiteral("Nobody")), caReplace); // adds
    EXPECT_EQ(list.DisplayAll(kWriterRole), QStringLiteral("Ann; Bob"));
    // Merging Ann into Cy: the artist role credits Cy already, so Ann goes there.
    list.ReplacePerson(kArtistRole, ann, root.Person(QStringLiteral("Cy")));
    EXPECT_EQ(list.DisplayAll(kArtistRole), QStringLiteral("Cy"));
    list.setValueAsLookupItem(kWriterRole, nullptr, nullptr, caClear);
    EXPECT_TRUE(list.IsLookupFieldEmpty(kWriterRole));

    TCreditList other(&root, &root, -1);
    other.AddCredit(kWriterRole, ann);
    other.AddCredit(kArtistRole, bob);
    // Only the artist role is taken over: Cy goes, a copy of the other list's Bob comes in, and
    // its writer credit for Ann is left out.
    list.ReplaceCredits(kArtistRole, &other);
    EXPECT_EQ(Names(list), QStringLiteral("43:Bob"));
    EXPECT_NE(list.getItem(0), other.getItem(1)); // a copy
    EXPECT_TRUE(list.getItem(0)->IsEqual(other.getItem(1)));
}

TEST(CreditListTest, SortingOrdersEachRoleInItsOwnPlaces)
{
    TCreditTestRoot root;
    TCreditList list(&root, &root, -1);
    const auto add = [&](int role, const QString& name, const QString& sortName = QString()) {
        TPersonLookupItem* person = root.Person(name);
        if (!sortName.isEmpty())
            person->SetSortName(sortName);
        // Asking for the id assigns it. Without this call the order of ids, which decides between
        // equal sort names, would not be fixed by the order of creation.
        person->Id(); // ids in the order the persons were made
        list.AddCredit(role, person);
    };
    add(kWriterRole, QStringLiteral("Zed"));
    add(kArtistRole, QStringLiteral("Yan"));
    add(kWriterRole, QStringLiteral("Ann Vale"), QStringLiteral("Vale, Ann"));
    add(kArtistRole, QStringLiteral("Abe"));
    add(kWriterRole, QStringLiteral("Bo"));
    add(kWriterRole, QStringLiteral("Bo Twin"), QStringLiteral("Bo")); // same sort name: by id

    // The writers stand at places 0, 2, 4 and 5. Sorted by sort name they are Bo, Bo Twin, "Vale,
    // Ann" and Zed, and they go back into just those places, so Yan and Abe stay at 1 and 3.
    list.SortCredits(kWriterRole);
    EXPECT_EQ(Names(list), QStringLiteral("42:Bo 43:Yan 42:Bo Twin 43:Abe 42:Ann Vale 42:Zed"));
    list.SortCredits(kWriterRole); // stable: sorting again changes nothing
    EXPECT_EQ(Names(list), QStringLiteral("42:Bo 43:Yan 42:Bo Twin 43:Abe 42:Ann Vale 42:Zed"));
    list.SortCredits(kArtistRole);
    EXPECT_EQ(Names(list), QStringLiteral("42:Bo 43:Abe 42:Bo Twin 43:Yan 42:Ann Vale 42:Zed"));
}

TEST(CreditRecordTest, VersionGates)
{
    TCreditTestRoot root;
    TPersonLookupItem* ann = root.Person(QStringLiteral("Ann"));
    TPersonLookupItem* bob = root.Person(QStringLiteral("Bob"));
    struct Case {
        int base;
        bool stored; // sequences and the custom flag
    };
    // Base version 340 is the first of the two to store a sequence with each credit and a custom
    // flag after the list. The same three records are written with and without them.
    for (const Case c : {Case{339, false}, Case{340, true}}) {
        SCOPED_TRACE(c.base);
        TRecordBytes bytes(c.base);
        bytes.ListBegin();
        // An unknown role: both values are read, the credit is dropped.
        bytes.BaseRecord(90).Int(999).Int(ann->Id());
        if (c.stored)
            bytes.Int(7);
        bytes.BaseRecord(91).Int(kArtistRole).Int(bob->Id());
        if (c.stored)
            bytes.Int(5);
        bytes.BaseRecord(92).Int(kWriterRole).Int(ann->Id());
        if (c.stored)
            bytes.Int(4);
        bytes.ListEnd();
        if (c.stored)
            bytes.Bool(true);
        // A marker after the list. If the loader read one value too many or too few, for instance
        // for the dropped credit, the next integer would not be 777.
        bytes.Int(777);

        TAlmanexCreditList list(&root, &root, -1);
        TRecordReader in(bytes);
        list.LoadFromStream(*in.reader, bytes.Base(), bytes.App());
        EXPECT_EQ(in.reader->ReadInteger(), 777) << "record not read in step";
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(Names(list), QStringLiteral("43:Bob 42:Ann"));
        // Without stored sequences the credits are numbered by their place among those kept: Bob
        // gets 1 and Ann 2, although the dropped credit stood before them.
        EXPECT_EQ(list.getItem(0)->Sequence(), c.stored ? 5 : 1);
        EXPECT_EQ(list.getItem(1)->Sequence(), c.stored ? 4 : 2);
        EXPECT_EQ(list.Custom(), c.stored ? cbChecked : cbUnchecked);
    }
}

TEST(CreditRecordTest, WrittenAndReadBackWithoutCreditsThatLostTheirPerson)
{
    TCreditTestRoot root;
    TAlmanexCreditList list(&root, &root, -1);
    list.AddCredit(kWriterRole, root.Person(QStringLiteral("Ann")));
    list.AddCredit(kOnlineRole, root.Person(QStringLiteral("Bob")));
    // AddCredit refuses a null person, so the person is taken away afterwards. Saving leaves such
    // a credit out, and Cy's role is missing from the list read back.
    list.AddCredit(kArtistRole, root.Person(QStringLiteral("Cy")))->SetPerson(nullptr);
    list.UpdateSequenceNumbers();
    list.SetCustom(cbGrayed); // stored as not custom

    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { list.SaveToStream(writer); });
    TAlmanexCreditList back(&root, &root, -1);
    // Raw bytes carry no version of their own here, so base 340 and application 2341 are given to
    // both the reader and the load; 340 makes it expect sequences and the custom flag.
    TRecordReader in(bytes, 340, 2341);
    back.LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(Names(back), QStringLiteral("42:Ann 44:Bob"));
    EXPECT_EQ(back.getItem(1)->Sequence(), 2);
    EXPECT_EQ(back.Custom(), cbUnchecked);
    // Ann moves from 1 to 9 while Bob keeps 2, so sorting by sequence puts Bob first.
    back.getItem(0)->SetSequence(9);
    back.SortBySequenceNumbers();
    EXPECT_EQ(Names(back), QStringLiteral("44:Bob 42:Ann"));
}

TEST(CreditRecordTest, EachRoleFindsItsPersonInItsOwnListAcrossOneLoad)
{
    // While a collection reads its items, each role is resolved once: credits
    // of roles that different lists serve, interleaved, each find their
    // person in their own list, also once an info's fields changed between
    // two loads, and also without the collection's scope.
    constexpr int kLettererRole = 45;
    constexpr int kLettererListID = 8;
    TCreditTestRoot root;
    TDataFieldList& fields = root.MetaInfo()->FieldList();
    fields.AddDataField(std::make_unique<TCreditDataField>(&fields, kLettererRole, QStringLiteral("dfLetterer"),
                                                           QStringLiteral("Letterer"), false, 100, 1, 0,
                                                           TListTypeSet{kListTypeMain}, 1, -1, ftMultiple, 0, true,
                                                           false));
    auto* letterers = root.AdoptProductList(std::make_unique<TAlmanexPersonLookupList>(&root, &root));
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    // This ties the letterer role to its own list, while the three other roles stay with the
    // creators. The info is kept because the test moves the role away later.
    TLookupListInfo* lettererInfo = infos.AddListInfo(std::make_unique<TLookupListInfo>(
        &root, kLettererListID, QStringLiteral("Letterers"), letterers, kLettererRole, 0, -1));
    TPersonLookupItem* ann = root.Person(QStringLiteral("Ann"));
    TPersonLookupItem* bob = root.Person(QStringLiteral("Bob"));
    auto* lea = letterers->GetLookupItemByName(QStringLiteral("Lea"));
    auto* lou = letterers->GetLookupItemByName(QStringLiteral("Lou"));

    TAlmanexCreditList list(&root, &root, -1);
    // The roles alternate between the two person lists, so a loader that reused the list of the
    // previous credit would look for Lea or Bob in the wrong one.
    for (const auto& [role, person] : {std::pair<int, TLookupItem*>{kWriterRole, ann}, {kLettererRole, lea},
                                       {kArtistRole, bob}, {kLettererRole, lou}, {kWriterRole, bob}})
        list.AddCredit(role, person);
    list.UpdateSequenceNumbers();
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { list.SaveToStream(writer); });
    // Each call reads the same bytes into a new list, so a changed result can only come from the
    // field links or the scope around the call.
    const auto loaded = [&] {
        TAlmanexCreditList back(&root, &root, -1);
        TRecordReader in(bytes, 340, 2341);
        back.LoadFromStream(*in.reader, 340, 2341);
        return Names(back);
    };
    const QString all = QStringLiteral("42:Ann 45:Lea 43:Bob 45:Lou 42:Bob");
    EXPECT_EQ(loaded(), all);
    {
        const TCreditRolesScope roles(&root);
        EXPECT_EQ(loaded(), all);
        EXPECT_EQ(loaded(), all) << "the second list takes the lists the first found";
        // The letterer role now goes to the creators' list, which lacks Lea and Lou.
        lettererInfo->RemoveField(kLettererRole);
        // The link changes while the scope is still open, so a list remembered from the two loads
        // before must not be used again. Lea and Lou are not found among the creators and their
        // credits drop out.
        infos.getListInfoFromFieldID(kWriterRole)->AddField(kLettererRole);
        EXPECT_EQ(loaded(), QStringLiteral("42:Ann 43:Bob 42:Bob"));
        TCreditTestRoot other;
        // The newest scope belongs to another root while the loads still work on the first one,
        // which must keep resolving roles through its own lists.
        const TCreditRolesScope otherRoles(&other);
        EXPECT_EQ(loaded(), QStringLiteral("42:Ann 43:Bob 42:Bob")) << "another collection's scope is not this one's";
    }
    EXPECT_EQ(loaded(), QStringLiteral("42:Ann 43:Bob 42:Bob"));
}

TEST(CreditXmlTest, TextFormReadBack)
{
    TCreditTestRoot root;
    TOpenCollection open(root);
    TAlmanexCreditList list(&root, &root, -1);
    // The name holds a CDATA end marker, angle brackets and an ampersand, each of which would
    // damage the XML if it were written as it stands.
    TPersonLookupItem* odd = root.Person(QStringLiteral("Zoë ]]> <Ünal> & Co"));
    odd->SetURL(QStringLiteral("http://example.org/?a=1&b=2"));
    list.AddCredit(kWriterRole, odd);
    list.AddCredit(kOnlineRole, root.Person(QStringLiteral("Bob")));
    list.UpdateSequenceNumbers();
    auto* farRole = static_cast<TCreditItem*>(list.AddNew());
    // Cut to one byte, 300 would become 300 - 256 = 44, the colorist role, which is in the set
    // below. Far would then be written by mistake.
    farRole->SetRoleID(300);
    farRole->SetPerson(root.Person(QStringLiteral("Far")));

    QBuffer text;
    text.open(QIODevice::WriteOnly);
    list.AddRoleToXMLFile(QStringLiteral("credits"), QStringLiteral("credit"), text,
                          TByteSet{kWriterRole, kOnlineRole}, xmlTessel, false);
    const QString written = TextOf(text);
    // The role element carries the field name as its id and the display name as its text; the
    // roleid element repeats the field name.
    EXPECT_TRUE(written.contains(QStringLiteral("<role id=\"dfWriter\">Writer</role>")));
    EXPECT_TRUE(written.contains(QStringLiteral("<roleid>dfColorist</roleid>")));
    EXPECT_FALSE(written.contains(QStringLiteral("Far"))); // role ids above 255 are never in a set

    // The second collection starts without persons, so loading has to create them, and URLs can
    // only come from the XML.
    TCreditTestRoot other;
    TOpenCollection openOther(other);
    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromString(written)) << doc.ErrorText().toStdString();
    TAlmanexCreditList back(&other, &other, -1);
    back.LoadDataListFromXMLNode(doc.DocumentElement(), QStringLiteral("credit"), true);
    EXPECT_EQ(Names(back), QStringLiteral("42:Zoë ]]> <Ünal> & Co 44:Bob"));
    EXPECT_EQ(back.getItem(0)->Person()->URL(), QStringLiteral("http://example.org/?a=1&b=2"));
    EXPECT_EQ(back.getItem(1)->Sequence(), 2);
    // Only the persons of the two written credits were made; Far was not in the text.
    EXPECT_EQ(other.mPersons->Count(), 2);

    // Only the writer role written: one credit.
    QBuffer one;
    one.open(QIODevice::WriteOnly);
    list.AddRoleToXMLFile(QStringLiteral("credits"), QStringLiteral("credit"), one, TByteSet{kWriterRole}, xmlTessel,
                          false);
    // The closing bracket in the search text keeps the surrounding <credits> element from being
    // counted.
    EXPECT_EQ(TextOf(one).count(QStringLiteral("<credit>")), 1);
}

TEST(CreditXmlTest, TreeFormAndDamagedElements)
{
    TCreditTestRoot root;
    TOpenCollection open(root);
    TCreditList list(&root, &root, -1);
    list.AddCredit(kArtistRole, root.Person(QStringLiteral("Ann")));

    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("credits"));
    list.AddRefListToXMLNode(top, QStringLiteral("credit"), 0);
    TXmlElement credit = top.FirstChildElement(QStringLiteral("credit"));
    EXPECT_EQ(credit.FirstChildElement(QStringLiteral("role")).Attribute(QStringLiteral("id")),
              QStringLiteral("dfArtist"));
    EXPECT_EQ(GetXMLElementText(credit, QStringLiteral("roleid"), true), QStringLiteral("dfArtist"));
    // The same credit again (equivalent: kept once), one by role name and a
    // bare display name, an empty person, a person without name, an unknown role.
    TXmlElement again = top.AppendChild(QStringLiteral("credit"));
    // This credit has no role id and spaces around its name, yet "Artist" and the trimmed "Ann"
    // lead to the same role and person as the first one.
    again.AppendChild(QStringLiteral("role")).AppendText(QStringLiteral("Artist"));
    again.AppendChild(QStringLiteral("person")).AppendChild(QStringLiteral("displayname")).AppendText(
        QStringLiteral(" Ann "));
    TXmlElement bare = top.AppendChild(QStringLiteral("credit"));
    bare.AppendChild(QStringLiteral("role")).AppendText(QStringLiteral("Writer"));
    bare.AppendChild(QStringLiteral("displayname")).AppendText(QStringLiteral("Bob"));
    // The role is known but the person element has no name, so there is nobody to credit and the
    // element is skipped.
    TXmlElement empty = top.AppendChild(QStringLiteral("credit"));
    empty.AppendChild(QStringLiteral("role")).AppendText(QStringLiteral("Writer"));
    empty.AppendChild(QStringLiteral("person"));
    TXmlElement unknown = top.AppendChild(QStringLiteral("credit"));
    unknown.AppendChild(QStringLiteral("role")).AppendText(QStringLiteral("Inker"));
    unknown.AppendChild(QStringLiteral("displayname")).AppendText(QStringLiteral("Cy"));
    top.AppendChild(QStringLiteral("credit"));

    TCreditTestRoot other;
    TOpenCollection openOther(other);
    TCreditList back(&other, &other, -1);
    back.AddCredit(kWriterRole, other.Person(QStringLiteral("Kept")));
    // With false the credits already in the list stay in front and the loaded ones follow. Of the
    // six elements only Ann and Bob are added; the call with true below empties the list first, so
    // Kept goes.
    back.LoadDataListFromXMLNode(top, QStringLiteral("credit"), false);
    EXPECT_EQ(Names(back), QStringLiteral("42:Kept 43:Ann 42:Bob"));
    back.LoadDataListFromXMLNode(top, QStringLiteral("credit"), true);
    EXPECT_EQ(Names(back), QStringLiteral("43:Ann 42:Bob"));
    // An unknown role is dropped without creating its person, so a damaged file does not fill the
    // person list with unused names.
    EXPECT_EQ(other.mPersons->FindLookupItemByName(QStringLiteral("Cy")), nullptr);
}

TEST(CreditItemTest, RoleValuesCopiesAndFactory)
{
    TCreditTestRoot root;
    TOpenCollection open(root);
    TPersonLookupItem* ann = root.Person(QStringLiteral("Ann"));
    // The field decides the class: an online field gives a TAlmanexCredit, an ordinary credit
    // field a plain one, and a field that holds no credits gives null.
    std::unique_ptr<TCreditItem> credit = root.CreateCredititemForField(&root, &root, kOnlineRole);
    ASSERT_TRUE(dynamic_cast<TAlmanexCredit*>(credit.get()));
    EXPECT_EQ(credit->RoleID(), kOnlineRole);
    EXPECT_FALSE(dynamic_cast<TAlmanexCredit*>(root.CreateCredititemForField(&root, &root, kWriterRole).get()));
    EXPECT_EQ(root.CreateCredititemForField(&root, &root, kTitleFieldID), nullptr);

    TDataField* roleField = root.Field(MetaFieldID::lfRole);
    EXPECT_EQ(credit->getValueAsString(roleField, true), QStringLiteral("Colorist"));
    // The role is set by its display name, and the credit stores the id of the field found, here
    // 43.
    credit->setValueFromStringForField(roleField, QStringLiteral("Artist"));
    EXPECT_EQ(credit->RoleID(), kArtistRole);
    EXPECT_TRUE(credit->CanEditValue(MetaFieldID::lfRole));
    EXPECT_FALSE(credit->CanEditValue(MetaFieldID::lfURL)); // no person yet
    credit->SetPerson(ann);
    // The URL is written through to the person and not kept in the credit, so it changes for every
    // credit that shares Ann. That is also why it cannot be edited before a person is set.
    credit->setValueFromStringForField(root.Field(MetaFieldID::lfURL), QStringLiteral("http://a.example"));
    EXPECT_EQ(ann->URL(), QStringLiteral("http://a.example"));

    // A full copy brings its own copy of the person. IsEqual is therefore false, as the persons
    // are different objects, while IsEquivalent goes by content and holds.
    std::unique_ptr<TDataItem> deep = credit->FullCopy(nullptr, nullptr);
    auto* deepCredit = static_cast<TCreditItem*>(deep.get());
    ASSERT_NE(deepCredit->Person(), nullptr);
    EXPECT_NE(deepCredit->Person(), ann);
    EXPECT_EQ(deepCredit->DisplayString(), QStringLiteral("Ann"));
    EXPECT_FALSE(deepCredit->IsEqual(credit.get()));
    EXPECT_TRUE(deepCredit->IsEquivalent(credit.get(), 0));
}

TEST(CreditItemTest, ItemsCompareSortAndMarkThroughTheirCredits)
{
    TCreditTestRoot root;
    TOpenCollection open(root);
    TCreditTestItem* first = root.AddCreditItem();
    TCreditTestItem* second = root.AddCreditItem();
    TAlmanexPersonLookupItem* ann = root.mPersons->GetLookupItemByName(QStringLiteral("Ann"));
    ann->SetAlmanexId(12);
    first->mCredits->AddCredit(kWriterRole, root.Person(QStringLiteral("Bob")));
    second->mCredits->AddCredit(kWriterRole, ann);
    second->mCredits->AddCredit(kOnlineRole, ann);
    TDataField* writer = root.Field(kWriterRole);
    // Items are ordered by the persons credited in the field's role, so Bob's item comes after
    // Ann's.
    EXPECT_GT(writer->Compare(first, second), 0);
    EXPECT_LT(writer->Compare(second, first), 0);
    EXPECT_EQ(writer->Compare(first, first), 0);
    TTestItem* plain = root.AddItem(); // no credit list: no persons, first
    EXPECT_LT(writer->Compare(plain, first), 0);

    // The base item's pick-list operations work through the credit list.
    TPersonLookupItem* bob = root.Person(QStringLiteral("Bob"));
    EXPECT_TRUE(first->LookupItemUsed(writer, bob, false, true));
    EXPECT_FALSE(first->LookupItemUsed(writer, ann, false, true));
    EXPECT_FALSE(first->LookupItemUsed(root.Field(kArtistRole), bob, false, true));
    EXPECT_TRUE(first->LookupItemUsed(root.Field(kArtistRole), nullptr, false, true)); // no artist credited
    int none = 0;
    first->AddLookupRefCount(writer, true, false, false, none);
    // No artist is credited, so this call raises the counter for empty values, while the writer
    // call before it raised only Bob's count.
    first->AddLookupRefCount(root.Field(kArtistRole), true, false, false, none);
    EXPECT_EQ(bob->RefCount(), 1);
    EXPECT_EQ(none, 1);
    first->UpdateValueAsLookupItem(writer, bob, root.Person(QStringLiteral("Cy")));
    EXPECT_EQ(first->mCredits->DisplayAll(kWriterRole), QStringLiteral("Cy"));
    // Puts Bob back as the writer. The old person comes first here, the reverse of
    // setValueAsLookupItem.
    first->UpdateValueAsLookupItem(writer, root.Person(QStringLiteral("Cy")), bob);

    TPersonLookupItemRefList persons(&root, &root, kOnlineRole);
    // Ann is credited twice, as writer and as colorist, and both entries arrive: persons are not
    // merged.
    persons.LoadFromCreditList(second->mCredits.get());
    EXPECT_EQ(persons.Count(), 2);

    // Ann's uses become the user's own: she loses her id, the item that
    // credits her is listed once and its online credit list is custom.
    TDataRefList updated(nullptr, nullptr);
    root.LookupItemCustom(root.mPersons, ann, &updated, true);
    EXPECT_EQ(ann->AlmanexId(), -1);
    // Ann holds two credits in the second item, yet the item is listed once, so callers can handle
    // each changed item a single time.
    ASSERT_EQ(updated.Count(), 1);
    EXPECT_EQ(updated.getItem(0), second);
    EXPECT_EQ(second->mCredits->Custom(), cbChecked);
    // The first item does not credit Ann, so its list keeps its flag; only lists that hold the
    // changed person are marked.
    EXPECT_EQ(first->mCredits->Custom(), cbUnchecked);
    EXPECT_FALSE(first->mCredits->IsCustom());
    first->mLinked = false;
    EXPECT_TRUE(first->mCredits->IsCustom());
}
