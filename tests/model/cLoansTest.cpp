// Loans: due and overdue dates, returning, the record, both XML forms, the
// loan views' sort, taking over another copy's loan, and loans that move
// with their item to another collection.
#include "ModelFixtures.h"
#include "model/XmlValues.h"
#include "model/cLoans.h"
#include "model/cPersonLookups.h"
#include "services/XmlUtils.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ik::test;

namespace {

// Gives midnight of the day, so a fraction added to it is a time of day: 0.75 is 18:00.
TDateTime Day(int year, int month, int day)
{
    return ToTDateTime(QDate(year, month, day));
}

// An item whose online hash is the stored one (product items make theirs).
class THashedItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    QString GetTesselHash() override { return StoredTesselHash(); }
};

// Adds an item with a fixed hash, so that items of two collections can be recognised as the same
// one. The list of the root takes ownership; the caller gets a plain pointer.
THashedItem* AddHashedItem(TTestRoot& root, const QString& hash)
{
    auto item = std::make_unique<THashedItem>(&root, root.ItemList());
    item->SetStoredTesselHash(hash);
    // Taken before the move, after which the unique pointer is empty.
    THashedItem* raw = item.get();
    root.ItemList()->AddOwned(std::move(item));
    return raw;
}

class LoanTest : public ::testing::Test {
protected:
    // The loan is created in the collection's list and, if an item is given, attached to it as its
    // current loan. Without an item it stands alone, which several tests need.
    TLoanInfo* NewLoan(TDataItem* item = nullptr)
    {
        auto* loan = static_cast<TLoanInfo*>(mLoans().AddNew());
        if (item)
            item->AddLoan(loan);
        return loan;
    }
    // A function despite its name. The cast is unchecked and relies on the root's loan list being
    // a TLoanList.
    TLoanList& mLoans() { return static_cast<TLoanList&>(mRoot.LoanList()); }
    // Asking for a name that is not there yet makes the loaner, so the result is used without a
    // null check.
    TLoanerLookupItem* Loaner(const QString& name) { return mRoot.LoanerList()->GetLookupItemByName(name); }

    TTestRoot mRoot;
};

// The buffer holds UTF-16, two bytes for each code unit, hence the halved size.
QString TextOf(QBuffer& buffer)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data().constData()), buffer.data().size() / 2);
}

} // namespace

TEST_F(LoanTest, DueAndOverdueAcrossMonthEndsAndLeapYears)
{
    struct Case {
        TDateTime loanDate;
        int days;
        TDateTime due;
    };
    const Case cases[] = {
        {Day(2024, 3, 10) + 0.75, 14, Day(2024, 3, 24)}, // the time of day does not count
        {Day(2024, 2, 20), 10, Day(2024, 3, 1)},         // 29 February exists
        {Day(2023, 2, 20), 10, Day(2023, 3, 2)},
        {Day(2024, 1, 31), 30, Day(2024, 3, 1)},
        {Day(2023, 12, 25), 7, Day(2024, 1, 1)},
        {Day(2000, 2, 28), 1, Day(2000, 2, 29)}, // a leap century
        {Day(1900, 2, 28), 1, Day(1900, 3, 1)},  // not a leap year
    };
    for (const Case& c : cases) {
        TLoanInfo* loan = NewLoan();
        loan->SetLoanDate(c.loanDate);
        loan->SetDuration(c.days);
        SCOPED_TRACE(DateOf(c.due).toString(Qt::ISODate).toStdString());
        EXPECT_EQ(loan->GetDueDate(), c.due);
        // A loan is not overdue at any time on the due day itself; it becomes so with the start of
        // the next day.
        EXPECT_FALSE(loan->isOverdueOn(c.due + 0.9));
        EXPECT_TRUE(loan->isOverdueOn(c.due + 1));
        // Whole days are counted: three and a half days after the due date make 3.
        EXPECT_EQ(loan->OverdueByOn(c.due + 3.5), 3);
        // Setting the due date shown keeps the loan period, whatever the
        // times of day.
        loan->SetDueDate(c.due + 0.25);
        // In the first case the due date set is 24 March 06:00 and the loan date 10 March 18:00,
        // only 13.5 days apart. The period must still be 14, so both times of day have to be
        // dropped before subtracting.
        EXPECT_EQ(loan->Duration(), c.days);
    }

    TLoanInfo* open = NewLoan();
    open->SetLoanDate(Day(2024, 3, 10));
    // Without a duration there is no due date, which reads as 0, as an empty text, and as not
    // overdue on any day however late.
    EXPECT_EQ(open->GetDueDate(), 0);
    EXPECT_FALSE(open->isOverdueOn(Day(2099, 1, 1)));
    EXPECT_EQ(open->getValueAsString(mRoot.Field(MetaFieldID::dfDueDate), true), QString());
    EXPECT_EQ(open->getValueAsBool(mRoot.Field(MetaFieldID::dfIsOverdue)), 0);
    // The answer has a third value beside 0 and 1. Code that treats it as a plain bool would take
    // this 2 for yes.
    EXPECT_EQ(open->getValueAsBool(mRoot.Field(MetaFieldID::dfLoanNotes)), 2);
}

TEST_F(LoanTest, ExtremeDatesNeverRaise)
{
    TLoanInfo* loan = NewLoan();
    loan->SetLoanDate(Day(2024, 3, 10));
    // The distance in days does not fit into 32 bits. It has to be cut to the largest or smallest
    // value, as converting it unchecked would be undefined behaviour.
    EXPECT_NO_THROW(loan->SetDueDate(1e15));
    EXPECT_EQ(loan->Duration(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(loan->getValueAsString(mRoot.Field(MetaFieldID::dfDueDate), true), QString()); // beyond year 9999
    EXPECT_NO_THROW(loan->SetDueDate(-1e15));
    EXPECT_EQ(loan->Duration(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(loan->GetDueDate(), 0);
    // A known duration is needed first, so that it can be seen to survive the next call.
    loan->SetDuration(5);
    // Not-a-number fails every ordered comparison, so a check for too large or too small does not
    // catch it; the call must leave the duration as it was.
    loan->SetDueDate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(loan->Duration(), 5);
    loan->SetDuration(std::numeric_limits<std::int32_t>::max());
    // The due date lies 2147483647 days after 10 March, so on 1 March the result would be
    // -2147483656. That is 8 below the smallest 32-bit value and is cut to it.
    EXPECT_EQ(loan->OverdueByOn(Day(2024, 3, 1)), std::numeric_limits<std::int32_t>::min());
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    EXPECT_NO_THROW(loan->AddToXMLFile(text, xmlMCE, false));
    // A due date that cannot be expressed is left out of the XML, and the rest of the loan is
    // still written.
    EXPECT_FALSE(TextOf(text).contains(QStringLiteral("<duedate>")));
}

TEST_F(LoanTest, ReturningAndTheItemsCurrentLoan)
{
    TTestItem* item = mRoot.AddItem(QStringLiteral("Issue 1"));
    TLoanInfo* loan = NewLoan(item);
    loan->SetLoanDate(Day(2020, 1, 1));
    // Due on 11 January 2020. The state is judged against the current day, so the date has to lie
    // safely in the past.
    loan->SetDuration(10);
    EXPECT_EQ(item->LoanInfo(), loan);
    EXPECT_EQ(loan->ItemID(), item->RawID());
    EXPECT_EQ(loan->GetTitle(), QStringLiteral("Issue 1"));
    EXPECT_EQ(loan->state(), lsOverdue);
    EXPECT_TRUE(mRoot.HasOverdueLoans());
    // The item answers the loan fields through its current loan.
    loan->SetNotes(QStringLiteral("on the shelf"));
    EXPECT_EQ(item->getValueAsStringByID(MetaFieldID::dfLoanNotes, true), QStringLiteral("on the shelf"));
    EXPECT_EQ(item->getValueAsBoolByID(MetaFieldID::dfIsOverdue), 1);
    EXPECT_EQ(item->getValueAsDateTime(mRoot.Field(MetaFieldID::dfDueDate)), Day(2020, 1, 11));

    // A return date of 0 means no date, so this call does not return the loan and it stays the
    // item's current one.
    loan->Return(0);
    EXPECT_EQ(item->LoanInfo(), loan);
    // A real date closes the loan: the item has no current loan any more, and the collection's
    // overdue flag goes with it.
    loan->Return(Day(2020, 1, 5));
    EXPECT_EQ(item->LoanInfo(), nullptr);
    EXPECT_EQ(loan->state(), lsReturned);
    EXPECT_FALSE(loan->isOverdue());
    EXPECT_FALSE(mRoot.HasOverdueLoans());

    // A newer loan is current; returning the old one again leaves it so.
    TLoanInfo* newer = NewLoan(item);
    // The old loan is no longer the current one, so returning it again must not clear the item's
    // link to the newer loan.
    loan->Return(Day(2020, 1, 6));
    EXPECT_EQ(item->LoanInfo(), newer);
    // Taking the return back makes this loan current again, in place of the newer one. Its dates
    // were kept, so it is overdue at once.
    loan->cancelreturn();
    EXPECT_EQ(item->LoanInfo(), loan);
    EXPECT_EQ(loan->state(), lsOverdue);

    EXPECT_EQ(NewLoan()->GetTitle(), QStringLiteral("???"));
    // Removes both loans of the item. The one left is the loan without an item made in the line
    // above.
    mLoans().RemoveHistory(item);
    EXPECT_EQ(mLoans().Count(), 1);
    // The item has a loan list of its own beside the collection's, and removing the history is no
    // reason to rely on it being empty. It is cleared before the fixture goes away.
    item->LoanList().Clear();
}

TEST_F(LoanTest, LoanerFieldAndOtherFields)
{
    TLoanInfo* loan = NewLoan();
    TLoanerLookupItem* ann = Loaner(QStringLiteral("Ann"));
    ann->SetEmail(QStringLiteral("ann@example.org"));
    TDataField* loanerField = mRoot.Field(MetaFieldID::dfLoaner);
    loan->setValueAsLookupItem(loanerField, ann, nullptr, caReplace);
    EXPECT_EQ(loan->getValueAsLookupItem(loanerField, true), ann);
    EXPECT_TRUE(loan->LookupItemUsed(loanerField, ann, false, true));
    EXPECT_EQ(loan->getValueAsString(mRoot.Field(MetaFieldID::dfLoanEmail), true), QStringLiteral("ann@example.org"));
    // The field is not the loaner field, so the call must change nothing, even though it names the
    // present loaner as the one to replace.
    loan->setValueAsLookupItem(mRoot.Field(MetaFieldID::dfLoanNotes), nullptr, ann, caReplace);
    EXPECT_EQ(loan->Loaner(), ann);
}

TEST_F(LoanTest, SortOnLoanerDescendingThenIdsDescending)
{
    const auto loanOf = [&](const QString& name) {
        TLoanInfo* loan = NewLoan();
        // Called for its effect: it gives the loan its id now, so the ids follow the order of
        // creation and can settle ties in the sort.
        loan->Id();
        loan->SetLoaner(Loaner(name));
        return loan;
    };
    TLoanInfo* a1 = loanOf(QStringLiteral("anna"));
    TLoanInfo* z1 = loanOf(QStringLiteral("Zed"));
    TLoanInfo* a2 = loanOf(QStringLiteral("Anna"));
    TLoanInfo* z2 = loanOf(QStringLiteral("Zed"));
    // The view only refers to loans that belong to the collection's list, and it can do without a
    // parent and a root.
    TLoanRefList view(nullptr, nullptr);
    view.AddList(&mLoans());
    view.SortOnID(MetaFieldID::dfLoaner, -1);
    // The two spellings of Anna count as equal, so the id decides between them, and it runs
    // downwards along with the names.
    EXPECT_EQ(std::vector<TDataItem*>(view.begin(), view.end()), (std::vector<TDataItem*>{z2, z1, a2, a1}));
    view.SortOnID(MetaFieldID::dfLoaner, 1);
    // Ascending turns the ids round as well. A sort that merely kept equal entries in place would
    // not give both results.
    EXPECT_EQ(std::vector<TDataItem*>(view.begin(), view.end()), (std::vector<TDataItem*>{a1, a2, z1, z2}));
}

TEST_F(LoanTest, RecordReadsTheLoanerOfTheCollection)
{
    TLoanerLookupItem* ann = Loaner(QStringLiteral("Ann"));
    struct Case {
        int loanerID;
        TLoanerLookupItem* loaner;
    };
    // One id that belongs to a loaner, one that stands for none, and one that nobody has. The last
    // two both have to end with no loaner and not with an error.
    for (const Case c : {Case{ann->Id(), ann}, Case{-1, nullptr}, Case{9999, nullptr}}) {
        SCOPED_TRACE(c.loanerID);
        TRecordBytes bytes(340);
        // The values stand in the order in which the loan reads them: item id, loan date, return
        // date, duration, loaner id, notes. The final 777 is not part of the record.
        bytes.BaseRecord(50).Int(7).Date(Day(2024, 2, 29) + 0.5).Date(0).Int(14).Int(c.loanerID).Str("Ünïcode").Int(777);
        TLoanInfo* loan = NewLoan();
        TRecordReader in(bytes);
        loan->LoadFromStream(*in.reader, bytes.Base(), bytes.App());
        // Reading 777 next shows that the loan took exactly its own bytes. A field too many or too
        // few would shift every record that follows in a file.
        EXPECT_EQ(in.reader->ReadInteger(), 777);
        EXPECT_EQ(loan->ItemID(), 7);
        EXPECT_EQ(loan->LoanDate(), Day(2024, 2, 29) + 0.5);
        EXPECT_EQ(loan->ReturnDate(), 0);
        // 29 February plus 14 days is 14 March; the half day in the loan date does not carry over.
        EXPECT_EQ(loan->GetDueDate(), Day(2024, 3, 14));
        EXPECT_EQ(loan->Loaner(), c.loaner);
        EXPECT_EQ(loan->Notes(), QStringLiteral("Ünïcode"));
    }

    TLoanInfo* loan = NewLoan();
    loan->SetLoaner(ann);
    loan->SetNotes(QStringLiteral("a\tb"));
    // Only the id is set, with no item behind it, because the record stores the number and not the
    // item.
    loan->SetItemID(3);
    const QByteArray written = WrittenBytes([&](TCryptWriter& writer) { loan->SaveToStream(writer); });
    TLoanInfo* back = NewLoan();
    // The reader and the load call get the same pair of version numbers, as the layout of a record
    // depends on them.
    TRecordReader in(written, 340, 2341);
    back->LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(back->Loaner(), ann);
    EXPECT_EQ(back->Notes(), QStringLiteral("a\tb"));
    EXPECT_EQ(back->ItemID(), 3);
}

TEST_F(LoanTest, XmlTextFormReadBackAndMissingElements)
{
    // The title, address and notes hold the characters that have a meaning in XML, including the
    // sequence that would end a CDATA section too early.
    TLoanInfo* loan = NewLoan(mRoot.AddItem(QStringLiteral("Issue <1> & ]]>")));
    TLoanerLookupItem* zoe = Loaner(QStringLiteral("Zoë Ünal"));
    zoe->SetEmail(QStringLiteral("zoe@example.org"));
    zoe->SetAddress(QStringLiteral("Straße 1 ]]>"));
    loan->SetLoaner(zoe);
    loan->SetLoanDate(Day(2024, 2, 20));
    loan->SetDuration(10);
    loan->SetNotes(QStringLiteral("notes ]]> <&>"));

    QBuffer text;
    text.open(QIODevice::WriteOnly);
    // The loan writes its child elements only. The surrounding element has to be added by the
    // caller before the text can be parsed as a document.
    WriteXMLLine(QStringLiteral("<loan>"), text);
    loan->AddToXMLFile(text, xmlTessel, false);
    WriteXMLLine(QStringLiteral("</loan>"), text);
    const QString written = TextOf(text);
    EXPECT_TRUE(written.contains(QStringLiteral("<overdue boolvalue=\"1\">")));
    EXPECT_FALSE(written.contains(QStringLiteral("<returndate>")));
    EXPECT_TRUE(written.contains(QStringLiteral("<displayname>Issue &lt;1&gt; &amp; ]]&gt;</displayname>")));

    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromString(written)) << doc.ErrorText().toStdString();
    TTestRoot other;
    auto* back = static_cast<TLoanInfo*>(static_cast<TLoanList&>(other.LoanList()).AddNew());
    // Set before loading, so that a return date missing from the XML can be told apart from one
    // that is cleared.
    back->Return(Day(2024, 3, 3));
    back->LoadTesselFieldsFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(back->StoredTesselHash(), loan->TesselHash());
    EXPECT_EQ(back->LoanDate(), Day(2024, 2, 20));
    EXPECT_EQ(back->Duration(), 10);
    EXPECT_EQ(back->ReturnDate(), Day(2024, 3, 3)); // no return date written: kept
    EXPECT_EQ(back->Notes(), QStringLiteral("notes ]]> <&>"));
    auto* loaner = dynamic_cast<TLoanerLookupItem*>(back->Loaner());
    ASSERT_NE(loaner, nullptr);
    EXPECT_EQ(loaner->DisplayName(), QStringLiteral("Zoë Ünal"));
    // The loaner is made in the list of the collection that reads. A pointer into the collection
    // that wrote the XML would tie the two together.
    EXPECT_EQ(loaner->Owner(), other.LoanerList());
    EXPECT_EQ(loaner->Address(), QStringLiteral("Straße 1 ]]>"));

    // No loan date, a return date without a year, no notes, no loaner.
    TXmlElement bare = doc.CreateDocumentElement(QStringLiteral("loan"));
    TXmlElement returned = bare.AppendChild(QStringLiteral("returndate"));
    // A month without a year does not make a date, so the return date already there stays.
    returned.AppendChild(QStringLiteral("month")).AppendText(QStringLiteral("2"));
    bare.AppendChild(QStringLiteral("loanedto"));
    back->LoadTesselFieldsFromXMLNode(bare);
    // Missing elements are not all treated alike: the loan date and the notes are cleared, while
    // the return date and the loaner keep their values.
    EXPECT_EQ(back->LoanDate(), 0);
    EXPECT_EQ(back->ReturnDate(), Day(2024, 3, 3));
    EXPECT_EQ(back->Notes(), QString());
    EXPECT_EQ(back->Loaner(), loaner);

    // An impossible date is no date, never today's.
    TXmlElement impossible = doc.CreateDocumentElement(QStringLiteral("loan"));
    TXmlElement date = impossible.AppendChild(QStringLiteral("loandate"));
    // All three parts are present and are numbers, so the date fails only as a whole: February
    // 2023 has no day 30.
    date.AppendChild(QStringLiteral("year")).AppendText(QStringLiteral("2023"));
    date.AppendChild(QStringLiteral("month")).AppendText(QStringLiteral("2"));
    date.AppendChild(QStringLiteral("day")).AppendText(QStringLiteral("30"));
    back->LoadTesselFieldsFromXMLNode(impossible);
    EXPECT_EQ(back->LoanDate(), 0);
}

TEST_F(LoanTest, XmlTreeForm)
{
    TLoanInfo* loan = NewLoan(mRoot.AddItem(QStringLiteral("Issue 2")));
    loan->SetLoanDate(Day(2024, 2, 29));
    TXmlDocument doc;
    TXmlElement top = doc.CreateDocumentElement(QStringLiteral("loan"));
    // The loan has a date but no duration, no notes and no loaner, which shows how the tree form
    // writes each kind of gap.
    loan->AddToXMLNode(top, 0);
    EXPECT_TRUE(top.FirstChildElement(QStringLiteral("loanedto"))); // empty but present
    EXPECT_EQ(GetXMLElementText(top.FirstChildElement(QStringLiteral("title")), QStringLiteral("displayname"), true),
              QStringLiteral("Issue 2"));
    EXPECT_EQ(GetXMLElementText(top.FirstChildElement(QStringLiteral("loandate")), QStringLiteral("day"), true),
              QStringLiteral("29"));
    EXPECT_FALSE(top.FirstChildElement(QStringLiteral("duedate")).FirstChildElement(QStringLiteral("year")));
    // Empty notes are left out altogether, whereas the loaner element is written even when it is
    // empty.
    EXPECT_FALSE(top.FirstChildElement(QStringLiteral("loannotes")));
    EXPECT_EQ(GetXMLChildAttribute(top, QStringLiteral("overdue"), QStringLiteral("boolvalue")), QStringLiteral("0"));
}

TEST_F(LoanTest, UpdateFromAnotherCopyMovesToTheItemWithTheSameHash)
{
    TTestItem* mine = mRoot.AddItem(QStringLiteral("Mine"));
    // Carries the same hash as the item in the other collection. The hash is the only thing that
    // links the two copies, as the loan starts on a different item.
    THashedItem* target = AddHashedItem(mRoot, QStringLiteral("H1"));
    TLoanInfo* loan = NewLoan(mine);

    TTestRoot other;
    THashedItem* theirs = AddHashedItem(other, QStringLiteral("H1"));
    auto* source = static_cast<TLoanInfo*>(static_cast<TLoanList&>(other.LoanList()).AddNew());
    source->SetItem(theirs);
    source->SetLoanDate(Day(2024, 5, 1));
    source->SetDuration(7);
    source->SetNotes(QStringLiteral("from the phone"));
    TLoanerLookupItem* theirBob = other.LoanerList()->GetLookupItemByName(QStringLiteral("Bob"));
    theirBob->SetEmail(QStringLiteral("bob@example.org"));
    source->SetLoaner(theirBob);

    // Takes over the values and also looks up the source's item by hash in this collection, so the
    // loan moves from mine to target.
    loan->Update(source, TIDSet());
    EXPECT_EQ(loan->Item(), target);
    EXPECT_EQ(target->LoanInfo(), loan);
    EXPECT_EQ(mine->LoanInfo(), nullptr);
    // Both ends of the move are checked: the old item must drop the loan from its list and the new
    // one must gain it, or a loan would show up under two items.
    EXPECT_EQ(mine->LoanList().Count(), 0);
    EXPECT_EQ(target->LoanList().IndexOf(loan), 0);
    EXPECT_EQ(loan->Duration(), 7);
    EXPECT_EQ(loan->Notes(), QStringLiteral("from the phone"));
    auto* bob = dynamic_cast<TLoanerLookupItem*>(loan->Loaner());
    ASSERT_NE(bob, nullptr);
    // Bob is made anew in this collection together with his address. The other collection is a
    // local of this test and is gone before the fixture, so its loaner must not be referred to.
    EXPECT_EQ(bob->Owner(), mRoot.LoanerList());
    EXPECT_EQ(bob->Email(), QStringLiteral("bob@example.org"));
    target->LoanList().Clear();
}

TEST_F(LoanTest, MergeLoansMovesLoansAndRebindsLoanersByName)
{
    TTestRoot dest;
    // Ann exists in the destination beforehand and Cy does not, which covers both ways of
    // rebinding: an existing loaner is reused by name, a missing one is created.
    TLoanerLookupItem* destAnn = dest.LoanerList()->GetLookupItemByName(QStringLiteral("Ann"));
    TTestItem* item = mRoot.AddItem(QStringLiteral("Moving"));
    TLoanInfo* first = NewLoan(item);
    first->SetLoaner(Loaner(QStringLiteral("Ann")));
    TLoanInfo* second = NewLoan(item);
    second->SetLoaner(Loaner(QStringLiteral("Cy")));
    TLoanInfo* stays = NewLoan();

    // Moves only the loans of this item. The loan without an item has to stay behind in the old
    // collection.
    item->MergeLoans(&mRoot, &dest);
    EXPECT_EQ(mRoot.LoanList().Count(), 1);
    EXPECT_EQ(mRoot.LoanList().getItem(0), stays);
    EXPECT_EQ(dest.LoanList().Count(), 2);
    EXPECT_EQ(first->MyRoot(), &dest);
    EXPECT_EQ(first->Loaner(), destAnn);
    ASSERT_NE(second->Loaner(), nullptr);
    EXPECT_EQ(second->Loaner()->Owner(), dest.LoanerList());
    EXPECT_EQ(second->Loaner()->DisplayName(), QStringLiteral("Cy"));
    // The moved loans now belong with dest, which is destroyed at the end of this test, before
    // mRoot. The item must not go on listing them until then.
    item->LoanList().Clear();
}

TEST_F(LoanTest, CopiesAndHistoryEdits)
{
    TTestItem* oldItem = mRoot.AddItem();
    TTestItem* newItem = mRoot.AddItem();
    TLoanInfo* loan = NewLoan(oldItem);
    loan->SetLoanDate(Day(2024, 1, 1) + 0.2);
    loan->SetLoaner(Loaner(QStringLiteral("Ann")));
    // The copy is held by the pointer alone and is never put into the loan list, so changing it
    // does not touch the collection.
    std::unique_ptr<TDataItem> copy = loan->Copy(&mRoot, &mRoot, false, true);
    EXPECT_TRUE(copy->IsEqual(loan));
    static_cast<TLoanInfo*>(copy.get())->SetLoanDate(Day(2024, 1, 1) + 0.9); // same day
    // Equality looks at the day of the loan and not at the time: 0.2 and 0.9 of the same day are
    // the same date. Different notes do count.
    EXPECT_TRUE(copy->IsEqual(loan));
    static_cast<TLoanInfo*>(copy.get())->SetNotes(QStringLiteral("x"));
    EXPECT_FALSE(copy->IsEqual(loan));

    // Moves the history from one item to the other. The loan holds both a link to the item and its
    // id, and the two must change together, since the id is what a record stores.
    mLoans().EditHistory(oldItem, newItem);
    EXPECT_EQ(loan->Item(), newItem);
    EXPECT_EQ(loan->ItemID(), newItem->RawID());
    // The old item's own list is emptied by hand, so that it does not still name a loan that now
    // belongs to the new item.
    oldItem->LoanList().Clear();
}
