// Loaners and persons of the online reference database: their records by
// version, and where their rules differ from other persons'.
#include "LookupFixtures.h"
#include "model/cPersonLookups.h"
#include "platform/xml/XmlDocument.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// A person record of the base version, names only.
TRecordBytes PersonRecord(int base, const QString& display)
{
    TRecordBytes record(base);
    record.BaseRecord(3).Str(display);
    // Base 340 reads the five strings after the display name in one fixed layout, so this returns
    // early. Below 340 the strings are added by version instead: base 189 gets four of them, base
    // 339 gets seven.
    if (base >= 340)
        return record.Str("").Str("").Str("").Str("").Str("");
    if (base >= 210)
        record.Str("").Str("");
    record.Str("").Str(""); // last name, prefix
    if (base >= 130)
        record.Str("");
    record.Str(""); // first name
    if (base >= 220)
        record.Str("");
    return record;
}

// Reads one record into the item and proves that it consumed exactly the bytes of that record. The
// record comes in by value, so the marker appended here never reaches the caller's copy.
template <typename TItem> void ReadInto(TItem& item, TRecordBytes record)
{
    // The marker sits right behind the record. A loader that reads one field too many or too few
    // leaves the reader elsewhere, and the check below gets something other than 777.
    record.Int(777);
    TRecordReader in(record);
    item.LoadFromStream(*in.reader, record.Base(), record.App());
    EXPECT_EQ(in.reader->ReadInteger(), 777) << "record not read in step";
}

} // namespace

// Runs each version gate from both sides: 189 and 190 for the loaner's e-mail and address, 339 and
// 340 for the online person's id. A gate that is off by one either misses a value or puts the
// reader out of step.
TEST(PersonLookupRecordTest, LoanerAndOnlinePersonGates)
{
    struct Case {
        int base;
        bool hasContact;
        bool hasId;
    };
    for (const Case c : {Case{189, false, false}, Case{190, true, false}, Case{339, true, false}, Case{340, true, true}}) {
        SCOPED_TRACE(c.base);
        TTestRoot root;
        TLoanerLookupList loaners(&root, &root);
        TLoanerLookupItem loaner(&loaners, &loaners);
        TRecordBytes loanerRecord = PersonRecord(c.base, QStringLiteral("Ann"));
        // The loaner's own strings follow all the common person strings, the e-mail before the
        // address.
        if (c.hasContact)
            loanerRecord.Str("ann@example.org").Str("1 Road");
        ReadInto(loaner, loanerRecord);
        EXPECT_EQ(loaner.DisplayName(), QStringLiteral("Ann"));
        EXPECT_EQ(loaner.Email(), c.hasContact ? QStringLiteral("ann@example.org") : QString());

        TAlmanexPersonLookupItem person(&loaners, &loaners);
        TRecordBytes personRecord = PersonRecord(c.base, QStringLiteral("Mara Quill"));
        // Below base 340 the record holds no id, and the item must still answer -1 after loading.
        if (c.hasId)
            personRecord.Int(4711);
        ReadInto(person, personRecord);
        EXPECT_EQ(person.AlmanexId(), c.hasId ? 4711 : -1);
    }
}

// Saves a loaner list and an online person list and loads them into a second root, so nothing
// found there can come from the first one.
TEST(PersonLookupRecordTest, WrittenAndReadBack)
{
    TTestRoot root;
    TLoanerLookupList loaners(&root, &root);
    // The list is still empty, so asking for the name creates the loaner; the setters below then
    // work on the list's own item.
    TLoanerLookupItem* ann = loaners.GetLookupItemByName(QStringLiteral("Ann Vale"));
    ann->SetEmail(QStringLiteral("ann@example.org"));
    ann->SetAddress(QStringLiteral("1 Road"));
    TAlmanexPersonLookupList persons(&root, &root);
    TAlmanexPersonLookupItem* mara = persons.GetLookupItemByName(QStringLiteral("Mara Quill"));
    mara->SetAlmanexId(4711);

    // Both lists share one stream without anything between them. They must be read back in the
    // order they were written, and an error in the loaners' length would also spoil the persons.
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) {
        loaners.SaveToStream(writer);
        persons.SaveToStream(writer);
    });
    TTestRoot other;
    TLoanerLookupList loanersBack(&other, &other);
    TAlmanexPersonLookupList personsBack(&other, &other);
    // The reader and both loads get the same version pair. Base 340 is the lowest at which a
    // person's id is read, as the gate test above shows.
    TRecordReader in(bytes, 340, 2341);
    loanersBack.LoadFromStream(*in.reader, 340, 2341);
    personsBack.LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(loanersBack.getItem(0)->Address(), QStringLiteral("1 Road"));
    EXPECT_EQ(loanersBack.getItem(0)->Email(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(personsBack.FindLookupItemByAlmanexId(4711)->DisplayName(), QStringLiteral("Mara Quill"));
}

TEST(PersonLookupTest, LoanerRules)
{
    TLoanerLookupItem a(nullptr, nullptr);
    TLoanerLookupItem b(nullptr, nullptr);
    for (TLoanerLookupItem* loaner : {&a, &b}) {
        loaner->SetDisplayName(QStringLiteral("Ann"));
        loaner->SetEmail(QStringLiteral("ann@example.org"));
    }
    a.SetAddress(QStringLiteral("1 Road"));
    b.SetAddress(QStringLiteral("2 Road"));
    // Name and e-mail agree, so the differing address alone keeps the two loaners apart.
    EXPECT_FALSE(a.IsEquivalent(&b, 0));

    // The source has only an address. The update must take that over and leave the e-mail alone,
    // because an empty source value does not erase a filled one.
    TLoanerLookupItem source(nullptr, nullptr);
    source.SetAddress(QStringLiteral("3 Road"));
    a.Update(&source, TIDSet());
    EXPECT_EQ(a.Email(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(a.Address(), QStringLiteral("3 Road"));
    EXPECT_TRUE(a.CanEditValue(MetaFieldID::lfLoanEmail));

    // Copies carry the e-mail and the address with the names.
    std::unique_ptr<TDataItem> copy = a.Copy(nullptr, nullptr, false, false);
    // Copy returns the base type, so the cast checks that the copy is a real loaner and not a
    // plain person that has lost the extra fields.
    auto* copied = dynamic_cast<TLoanerLookupItem*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->DisplayName(), QStringLiteral("Ann"));
    EXPECT_EQ(copied->Email(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(copied->Address(), QStringLiteral("3 Road"));
    TLoanerLookupItem target(nullptr, nullptr);
    // CopyFrom fills an existing item instead of making a new one, so the two extra fields are
    // checked on this path as well.
    target.CopyFrom(&b, false, false);
    EXPECT_EQ(target.Address(), QStringLiteral("2 Road"));
    EXPECT_EQ(target.Email(), QStringLiteral("ann@example.org"));
}

TEST(PersonLookupTest, OnlinePersonIdsAndNames)
{
    TTestRoot root;
    TAlmanexPersonLookupList persons(&root, &root);
    TAlmanexPersonLookupItem* withoutId = persons.GetLookupItemByName(QStringLiteral("Nobody"));
    // An item without an id holds -1, but -1 is not a key: the search must not return the item
    // just created.
    EXPECT_EQ(persons.FindLookupItemByAlmanexId(-1), nullptr);
    EXPECT_EQ(withoutId->getValueAsString(root.Field(1020), false), QStringLiteral("-1"));

    TAlmanexPersonLookupItem* mara = persons.GetLookupItemByName(QStringLiteral("My Mara"));
    // The name in the JSON differs from the one already set, which shows what loading replaces:
    // id, sort name and URL are taken over, the display name is not.
    mara->LoadFromJSON(QJsonObject{{"id", 12}, {"displayname", "Mara Quill"}, {"sortname", "Quill, Mara"},
                                   {"imdbUrl", "http://m.example"}});
    EXPECT_EQ(mara->AlmanexId(), 12);
    EXPECT_EQ(mara->DisplayName(), QStringLiteral("My Mara")); // the user's name stays
    EXPECT_EQ(mara->StoredSortName(), QStringLiteral("Quill, Mara"));
    EXPECT_EQ(mara->URL(), QStringLiteral("http://m.example"));

    // With true as the third argument the copy loses the id and answers -1. The CopyFrom below
    // passes false at that point and brings the 12 across.
    std::unique_ptr<TDataItem> copy = mara->Copy(&persons, &persons, true, false);
    EXPECT_EQ(static_cast<TAlmanexPersonLookupItem*>(copy.get())->AlmanexId(), -1);
    withoutId->CopyFrom(mara, false, false);
    EXPECT_EQ(withoutId->AlmanexId(), 12);

    // XML: the id line even when only ids are written; a bad id changes nothing.
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    mara->AddToXMLFile(text, xmlMCE, true);
    // The buffer holds UTF-16, two bytes to a character, so the byte count is halved for the
    // length.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data().constData()), text.data().size() / 2)
                    .contains(QStringLiteral("<almanexid>12</almanexid>")));
    // "0" is a number but no usable id, and "abc" is no number at all. Both must leave the 12 from
    // the JSON in place.
    for (const char* bad : {"0", "abc"}) {
        TXmlDocument doc;
        TXmlElement element = doc.CreateDocumentElement(QStringLiteral("person"));
        element.AppendChild(QStringLiteral("almanexid")).AppendText(QString::fromLatin1(bad));
        mara->LoadFromXMLNode(element, false);
        EXPECT_EQ(mara->AlmanexId(), 12) << bad;
    }

    // The comparison starts with a blank target, then one that matches in both display and sort
    // name, then one whose display name differs only in case. Only the last counts as a
    // difference.
    TAlmanexPersonLookupItem target(nullptr, nullptr);
    EXPECT_FALSE(mara->DiffCustom(&target)); // an empty target name
    target.SetDisplayName(QStringLiteral("My Mara"));
    target.SetSortName(QStringLiteral("Quill, Mara"));
    EXPECT_FALSE(mara->DiffCustom(&target));
    target.SetDisplayName(QStringLiteral("my mara"));
    EXPECT_TRUE(mara->DiffCustom(&target)); // compared exactly
}
