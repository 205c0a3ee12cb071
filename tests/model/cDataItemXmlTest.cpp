// The base item's XML: user-defined values of every kind through both XML
// shapes, with and without overwrite; the online service's fields; the
// loans and sub-collection elements; the item's node in a tree list.
#include "model/ModelFixtures.h"
#include "model/XmlFixtures.h"
#include "model/cLoans.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cTreeNodes.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/XmlUtils.h"

#include <QBuffer>
#include <map>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// A product item writes its values into "userdefinedvalues" of its element.
class TValuesItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    // Writes one child per value in list order, handing the level on unchanged. The reader finds
    // the values again through these element names, so a changed name here would make the
    // element-form tests load nothing.
    void AddToXMLNode(TXmlElement& element, int level) override
    {
        TXmlElement values = element.AppendChild(QStringLiteral("userdefinedvalues"));
        for (int i = 0; i < UserValues().Count(); ++i) {
            TXmlElement child = values.AppendChild(QStringLiteral("userdefinedvalue"));
            UserValues().getItem(i)->AddToXMLNode(child, level);
        }
    }
};

// A loan that writes one element of its own.
class TFakeLoan : public TDataItem {
public:
    using TDataItem::TDataItem;
    QString mNote;
    // Both the XML type and the flag are ignored, so the output depends on mNote alone and the
    // loans test can compare the whole text exactly. An empty note still goes through
    // WriteXMLElement.
    void AddToXMLFile(QIODevice& stream, TXMLType, bool) override
    {
        WriteXMLElement(QStringLiteral("notes"), mNote, stream);
    }
};

// One user-defined field together with a text for it. The tests pick rows of the table below by
// position: 0 is Note, 2 is Count, 3 is Paid and 8 is Owners. New rows therefore belong at the
// end, or those indices must be adjusted.
struct TKind {
    QString label;
    QString type;
    QString text;
};

// Every kind of value, with texts that XML must carry unchanged.
const TKind kKinds[] = {
    {QStringLiteral("Note"), QStringLiteral("string"),
     QStringLiteral("Gr\u00FC\u00DFe <&> ]]> \u6771\u4EAC  two blanks")},
    {QStringLiteral("Empty"), QStringLiteral("string"), QString()},
    {QStringLiteral("Count"), QStringLiteral("integer"), QStringLiteral("-42")},
    {QStringLiteral("Paid"), QStringLiteral("float"), QStringLiteral("12.5")},
    {QStringLiteral("Read"), QStringLiteral("bool"), QStringLiteral("yes")},
    {QStringLiteral("Lent"), QStringLiteral("bool"), QStringLiteral("no")},
    {QStringLiteral("Bought"), QStringLiteral("date"), QStringLiteral("00-05-1987")},
    {QStringLiteral("Signed by"), QStringLiteral("lookup"), QStringLiteral("Ana de la Cruz")},
    {QStringLiteral("Owners"), QStringLiteral("multilookup"), QStringLiteral("J\u00F6rg M")},
};

class DataItemXmlTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. The
    // root's item list owns the item from then on, so callers must not delete it.
    TValuesItem* AddItem(TTestRoot& root)
    {
        auto item = std::make_unique<TValuesItem>(&root, root.ItemList());
        TValuesItem* raw = item.get();
        root.ItemList()->AddOwned(std::move(item));
        return raw;
    }
    // Values are appended in the order of the calls, which lets a test fetch one by its row number
    // in the table. Two items of one root may be given the same kind, as the overwrite test does
    // with Note.
    static TUserDefinedValue* Set(TDataItem& item, const TKind& kind, const QString& text)
    {
        TUserDefinedValue* value = item.AddUserDefinedValue(kind.label, kind.type, TListTypeSet{kListTypeMain});
        value->SetValueFromString(text);
        return value;
    }
    // Each value's text by label.
    static std::map<QString, QString> Texts(TDataItem& item)
    {
        // The map makes comparisons independent of the order of the values. It would also fold two
        // values with the same label into one entry, which is why the tests check Count() next to
        // it.
        std::map<QString, QString> texts;
        for (int i = 0; i < item.UserValues().Count(); ++i) {
            TUserDefinedValue* value = item.UserValues().getItem(i);
            texts[value->Field()->FieldLabel()] = value->getStringValue();
        }
        return texts;
    }
    // The element form as text, parsed again, so that escaping counts.
    static void ThroughElementForm(TDataItem& from, TDataItem& to, bool overwrite)
    {
        // The source item writes into a fresh document, and the target reads from a second one
        // parsed from its text. Handing the first document's element straight to the target would
        // skip escaping, and a text such as "<&> ]]>" would prove nothing.
        TXmlDocument written;
        TXmlElement element = written.CreateDocumentElement(QStringLiteral("item"));
        from.AddToXMLNode(element, 0);
        const TXmlDocument read = ParseXml(written.ToString());
        to.LoadFromXMLNode(read.DocumentElement(), overwrite);
    }

    // Googletest builds a new fixture for each test, so items, fields, loans and sub-collections
    // never carry over from one test to the next.
    TTestRoot mRoot;
};

} // namespace

TEST_F(DataItemXmlTest, EveryKindOfValueSurvivesBothShapesIntoACollectionWithoutTheFields)
{
    // The item is filled in the order of the table, so value 8 is the multilookup row, Owners. It
    // starts with the single person "Jörg M" and gets two more through its lookup list.
    TValuesItem* item = AddItem(mRoot);
    for (const TKind& kind : kKinds)
        Set(*item, kind, kind.text);
    // Three persons in list order, one of them with blanks.
    TUserDefinedValue* owners = item->UserValues().getItem(8);
    // The lookup list hangs on the field, not on the value, so it is reached through the root with
    // the value's data field.
    auto* list = mRoot.LookupListFromField(owners->DataField());
    ASSERT_NE(list, nullptr);
    // Neither name was used in this root before, yet both must show up in the joined text checked
    // below. The lookup by name therefore has to supply an item for a new name as well.
    owners->getMultiValueAsRefList().Add(list->GetLookupItemByName(QStringLiteral("Li Wei")));
    owners->getMultiValueAsRefList().Add(list->GetLookupItemByName(QStringLiteral("Zoe")));
    // Taken only after the two persons were added, and read back from the item instead of from the
    // table, so the copies are compared with what the source really reports.
    const std::map<QString, QString> expected = Texts(*item);
    // Pins the joined form, names in list order separated by "; ". Without it, source and copy
    // could both have lost persons and still compare equal.
    ASSERT_EQ(expected.at(QStringLiteral("Owners")), QStringLiteral("J\u00F6rg M; Li Wei; Zoe"));

    for (const bool textForm : {false, true}) {
        SCOPED_TRACE(textForm ? "text form" : "element form");
        // A new root for each form, so that the import itself has to create the field definitions
        // and the second form can't profit from those the first one made.
        TTestRoot other;
        // Persons are found by id first; ids of this collection mean nothing there.
        other.SetNextID(1000);
        TValuesItem* copy = AddItem(other);
        if (textForm)
            CopyValuesThroughTextForm(*item, *copy, true);
        else
            ThroughElementForm(*item, *copy, true);
        EXPECT_EQ(Texts(*copy), expected);
        // One definition per row of the table, nine in all, although the target root started
        // without them.
        EXPECT_EQ(other.MetaInfo()->UserFieldList().Count(), static_cast<int>(std::size(kKinds)));
        // Read again into the same item: every value is updated in place.
        if (textForm)
            CopyValuesThroughTextForm(*item, *copy, true);
        else
            ThroughElementForm(*item, *copy, true);
        // Still nine values. If the second import appended instead of updating, there would be
        // eighteen, and the map comparison alone would not notice.
        EXPECT_EQ(copy->UserValues().Count(), static_cast<int>(std::size(kKinds)));
        EXPECT_EQ(Texts(*copy), expected);
    }
}

TEST_F(DataItemXmlTest, OverwriteDecidesWhetherValuesAlreadySetStay)
{
    // The source holds Note and Count, each target only Note. One import thus meets both cases: a
    // value that is already set and a value that is missing.
    TValuesItem* source = AddItem(mRoot);
    Set(*source, kKinds[0], QStringLiteral("from the file"));
    Set(*source, kKinds[2], QStringLiteral("7"));
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        // A new target each round, because the import changes it. The source is only read and
        // serves both rounds.
        TValuesItem* target = AddItem(mRoot);
        Set(*target, kKinds[0], QStringLiteral("mine"));
        ThroughElementForm(*source, *target, overwrite);
        // Note was there and Count was added, so two values whether or not overwrite is set.
        ASSERT_EQ(target->UserValues().Count(), 2);
        EXPECT_EQ(Texts(*target).at(QStringLiteral("Note")),
                  overwrite ? QStringLiteral("from the file") : QStringLiteral("mine"));
        // A field the item had no value of is taken either way.
        EXPECT_EQ(Texts(*target).at(QStringLiteral("Count")), QStringLiteral("7"));
    }
}

TEST_F(DataItemXmlTest, ValuesInAnotherOrderUpdateTheirOwnFields)
{
    TValuesItem* source = AddItem(mRoot);
    // Count comes first in the source, while the target starts with Note and then Paid. Matching
    // by position would put "5" into Note and "new" into Paid; matching by field updates Note and
    // appends Count.
    Set(*source, kKinds[2], QStringLiteral("5"));
    Set(*source, kKinds[0], QStringLiteral("new"));
    TValuesItem* target = AddItem(mRoot);
    Set(*target, kKinds[0], QStringLiteral("old"));
    Set(*target, kKinds[3], QStringLiteral("1.5"));
    CopyValuesThroughTextForm(*source, *target, true);
    // Paid keeps 1.5 although overwrite is on: a field that the source doesn't mention is left
    // alone, not cleared.
    const std::map<QString, QString> expected = {{QStringLiteral("Note"), QStringLiteral("new")},
                                                 {QStringLiteral("Paid"), QStringLiteral("1.5")},
                                                 {QStringLiteral("Count"), QStringLiteral("5")}};
    EXPECT_EQ(Texts(*target), expected);
    EXPECT_EQ(target->UserValues().Count(), 3);
}

TEST_F(DataItemXmlTest, BaseItemReadsOnlyItsValuesAndTheServiceFieldsOnTheirOwn)
{
    TTestItem* item = mRoot.AddItem();
    // A value that differs both from the 42 in the XML and from the -1 that the service reader
    // sets for a missing number, so an unwanted read would show.
    item->SetUSN(5);
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(QStringLiteral(
        "<item><usn>42</usn><coverfront>f.jpg</coverfront><coverfrontfilesize>1200</coverfrontfilesize>"
        "<coverbackfilesizedefault>x</coverbackfilesizedefault><loans><loan/></loans>"
        "<collection><hash>H</hash></collection></item>")));
    // The element carries service fields, loans and a sub-collection, but no user-defined values.
    // The general reader must leave all of these to their own load methods, even with overwrite
    // set.
    item->LoadFromXMLNode(document.DocumentElement(), true);
    EXPECT_EQ(item->USN(), 5);
    EXPECT_EQ(item->Collection(), nullptr);
    EXPECT_EQ(item->UserValues().Count(), 0);

    // Expected results for one element: -1 stands for no usable usn, 0 for no usable file size.
    struct Case {
        QString xml;
        int usn;
        int frontSize;
    };
    const Case cases[] = {
        {QStringLiteral("<item/>"), -1, 0},
        {QStringLiteral("<item><usn>42</usn><coverfrontfilesize>1200</coverfrontfilesize></item>"), 42, 1200},
        {QStringLiteral("<item><usn>4x</usn><coverfrontfilesize></coverfrontfilesize></item>"), -1, 0},
        // Only direct children count.
        {QStringLiteral("<item><inner><usn>7</usn></inner></item>"), -1, 0},
    };
    // The rows share one item, so their order matters. The row with 42 and 1200 is followed by one
    // with "4x" and an empty size, which must bring back -1 and 0 instead of leaving the old
    // numbers. "4x" is rejected as a whole, not read as 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        ASSERT_TRUE(document.LoadFromString(c.xml));
        item->LoadTesselFieldsFromXMLNode(document.DocumentElement());
        EXPECT_EQ(item->USN(), c.usn);
        EXPECT_EQ(item->UserFrontCoverFileSize(), c.frontSize);
    }
}

TEST_F(DataItemXmlTest, LoansListEveryLoanAndNilElementsWriteOnlyTheirTags)
{
    TTestItem* item = mRoot.AddItem();
    TFakeLoan first(&mRoot, &mRoot);
    first.mNote = QStringLiteral("a & b");
    // Its note stays empty, to show that a loan without text still gets its element.
    TFakeLoan second(&mRoot, &mRoot);
    item->AddLoan(&first);
    item->AddLoan(&second);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    item->AddLoansToXml(out, xmlTessel, false);
    // The text is compared to the last character: each closing tag ends with CR LF, the ampersand
    // is escaped, and the loans appear in the order they were added.
    EXPECT_EQ(StreamText(out), QStringLiteral("<loans>\r\n<loan>\r\n<notes>a &amp; b</notes>\r\n</loan>\r\n"
                                              "<loan>\r\n<notes></notes>\r\n</loan>\r\n</loans>\r\n"));

    QBuffer nil;
    nil.open(QIODevice::ReadWrite);
    // With no item to write, the element is reduced to its opening and closing tag, each on its
    // own line.
    TDataItem::AddElementToXMLFile(QStringLiteral("comic"), nullptr, nil, xmlMCE, false);
    EXPECT_EQ(StreamText(nil), QStringLiteral("<comic>\r\n</comic>\r\n"));
}

TEST_F(DataItemXmlTest, LoansReadBackAsLoansOfTheRootAttachedToTheItem)
{
    TTestItem* lent = mRoot.AddItem(QStringLiteral("Saga"));
    for (const QString& note : {QStringLiteral("first \u00E9"), QStringLiteral("second ]]>")}) {
        // The loan is created in the root's list and then attached to the item, so it appears in
        // two lists. AddNew returns a more general type, hence the cast before the notes can be
        // set.
        auto* loan = static_cast<TLoanInfo*>(mRoot.LoanList().AddNew());
        loan->SetNotes(note);
        lent->AddLoan(loan);
    }
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    lent->AddLoansToXml(out, xmlTessel, false);

    TTestRoot other;
    TTestItem* item = other.AddItem();
    // Cleared first, so that the check for Dirty() at the end can only be met by loading the
    // loans.
    item->SetDirty(false);
    TXmlDocument document;
    // The extra "wrap" level shows that the loans element is also found deeper down, unlike the
    // service fields, which are read from direct children.
    ASSERT_TRUE(document.LoadFromString(QStringLiteral("<item><wrap>%1</wrap></item>").arg(StreamText(out))));
    item->LoadLoansFromXml(document.DocumentElement());
    ASSERT_EQ(item->LoanList().Count(), 2);
    // Each loan read must be entered in the root's list as well as in the item's.
    EXPECT_EQ(other.LoanList().Count(), 2);
    auto* second = static_cast<TLoanInfo*>(item->LoanList().getItem(1));
    // With several loans, LoanInfo() gives the last one attached, here the one at index 1.
    EXPECT_EQ(item->LoanInfo(), second);
    EXPECT_EQ(static_cast<TLoanInfo*>(item->LoanList().getItem(0))->Notes(), QStringLiteral("first \u00E9"));
    EXPECT_EQ(second->Notes(), QStringLiteral("second ]]>"));
    EXPECT_EQ(second->Item(), item);
    EXPECT_TRUE(item->Dirty());

    // No "loans" element: nothing changes.
    ASSERT_TRUE(document.LoadFromString(QStringLiteral("<item><loan/></item>")));
    item->LoadLoansFromXml(document.DocumentElement());
    EXPECT_EQ(item->LoanList().Count(), 2);
}

TEST_F(DataItemXmlTest, RepeatedImportsOfOneCollectionElementShareOneSubCollection)
{
    TTestItem* item = mRoot.AddItem();
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    item->AddCollectionToXml(out, xmlTessel, false);
    EXPECT_TRUE(StreamText(out).isEmpty()); // no sub-collection, no element

    const QString element = QStringLiteral("<item><collection><id>7</id><sortid>2</sortid>"
                                           "<displayname>Attic \u00E9t\u00E9</displayname><hash>{H-1}</hash>"
                                           "</collection></item>");
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromString(element));
    // Compared as a difference, so the test doesn't depend on how many sub-collections a new root
    // already has.
    const int before = mRoot.CollectionList().Count();
    TTestItem* first = mRoot.AddItem();
    TTestItem* second = mRoot.AddItem();
    first->LoadCollectionFromXml(document.DocumentElement(), true);
    second->LoadCollectionFromXml(document.DocumentElement(), true);
    ASSERT_NE(first->Collection(), nullptr);
    // The first import creates the sub-collection and the second finds it by its hash, so the
    // count grows by one, not two.
    EXPECT_EQ(first->Collection(), second->Collection());
    EXPECT_EQ(mRoot.CollectionList().Count(), before + 1);
    EXPECT_EQ(first->Collection()->DisplayName(), QStringLiteral("Attic \u00E9t\u00E9"));

    // Another hash is another sub-collection.
    ASSERT_TRUE(document.LoadFromString(QString(element).replace(QStringLiteral("{H-1}"), QStringLiteral("{H-2}"))));
    // Id, sort id and name are the same as before and only the hash differs. That this gives a new
    // sub-collection shows that the hash decides, not the id or the name.
    TTestItem* third = mRoot.AddItem();
    third->LoadCollectionFromXml(document.DocumentElement(), true);
    EXPECT_NE(third->Collection(), first->Collection());
    EXPECT_EQ(mRoot.CollectionList().Count(), before + 2);

    // The text form reads back to the same sub-collection.
    QBuffer written;
    written.open(QIODevice::ReadWrite);
    first->AddCollectionToXml(written, xmlTessel, false);
    // The written text is the collection element alone, so it is wrapped in an item element, the
    // shape the loader was given above.
    ASSERT_TRUE(document.LoadFromString(QStringLiteral("<item>%1</item>").arg(StreamText(written))));
    TTestItem* fourth = mRoot.AddItem();
    fourth->LoadCollectionFromXml(document.DocumentElement(), true);
    EXPECT_EQ(fourth->Collection(), first->Collection());
}

TEST_F(DataItemXmlTest, TreeListNodesHangBelowTheParentOrTheRoot)
{
    TTestItem* item = mRoot.AddItem(QStringLiteral("Saga"));
    TTreeList tree;
    // Without a parent the node goes directly below the tree's root node. Image index 0 is the
    // normal picture and 1 the selected one.
    TTreeNode* top = item->AddToTreeList(tree, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Parent(), tree.Root());
    EXPECT_EQ(top->Data(), item);
    EXPECT_EQ(top->ImageIndex(0), item->ImageIndexNormal());
    EXPECT_EQ(top->ImageIndex(1), item->ImageIndexSelected());
    // The same item may have several nodes in one tree; this second one hangs below the first.
    TTreeNode* child = item->AddToTreeList(tree, top);
    EXPECT_EQ(child->Parent(), top);
    EXPECT_TRUE(top->HasChildren());

    // A tree built without a root node has nowhere to put a parentless node, so both calls must
    // return null instead of a node.
    TTreeList rootless(false);
    EXPECT_EQ(item->AddToTreeList(rootless, nullptr), nullptr);
    EXPECT_EQ(item->AddToTree(rootless, nullptr), nullptr);

    // A pick-list value always offers to expand into the items using it.
    TLookupItem value(&mRoot, &mRoot);
    // Nothing was added below this node, so HasChildren() reports an expand mark set in advance.
    // The ordinary item on the next line gets none.
    EXPECT_TRUE(value.AddToTreeList(tree, nullptr)->HasChildren());
    EXPECT_FALSE(item->AddToTreeList(tree, nullptr)->HasChildren());
}

TEST_F(DataItemXmlTest, TreeViewsShowTheListsItemsByTheirTreeDisplayStrings)
{
    TTestItem* saga = mRoot.AddItem(QStringLiteral("Saga"));
    // Longer than a tree text may be: of the 300 characters the node shows the first 250 followed
    // by "...", 253 in all.
    mRoot.AddItem(QString(300, QLatin1Char('x')));
    TTreeList tree;
    TTreeNode* parent = tree.Root()->AddChild();
    // Adds one node per item in list order, so child 0 is "Saga" and child 1 the long name.
    mRoot.ItemList()->AddDetailsToTree(tree, parent);
    ASSERT_EQ(parent->Count(), 2);
    EXPECT_TRUE(parent->HasChildren());
    EXPECT_EQ(parent->Child(0)->Text(), QStringLiteral("Saga"));
    EXPECT_EQ(parent->Child(0)->Data(), saga);
    EXPECT_EQ(parent->Child(0)->ImageIndex(1), saga->ImageIndexSelected());
    EXPECT_EQ(parent->Child(1)->Text(), QString(250, QLatin1Char('x')) + QStringLiteral("..."));
    // A list has no node of its own to add; its items come in through AddDetailsToTree, and the
    // result here is null even with a valid parent.
    EXPECT_EQ(mRoot.ItemList()->AddToTree(tree, parent), nullptr);

    TTreeNode* empty = tree.Root()->AddChild();
    // An empty list must leave the parent without an expand mark, or the user could open a node
    // with nothing below it.
    TTestList none(&mRoot, &mRoot);
    none.AddDetailsToTree(tree, empty);
    EXPECT_FALSE(empty->HasChildren());
}
