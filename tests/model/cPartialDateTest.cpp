// Partial dates: the table of part combinations with their compare and text
// forms, the free-text and stored-form readers, the collection-file record
// and both XML forms with their overwrite and merge rules.
#include "model/ModelFixtures.h"
#include "model/XmlFixtures.h"
#include "model/XmlValues.h"
#include "support/RecordBytes.h"
#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "support/FormatSettingsScope.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

TDateTime Day(int year, int month, int day)
{
    return ToTDateTime(QDate(year, month, day));
}

// The test product with a year pick list, empty until a date names a year.
class TYearRoot : public TTestRoot {
public:
    TYearRoot() : mYears(AdoptProductList(std::make_unique<TYearLookupList>(this, this))) {}
    TYearLookupList* GetYearList() override { return mYears; }

private:
    // The root took over the list through the unique_ptr, so this pointer only refers to it and
    // must not be deleted.
    TYearLookupList* mYears;
};

class PartialDateTest : public ::testing::Test {
protected:
    // Display texts and the free-text reader depend on these application-wide settings, so they
    // are fixed to day/month/year and English names. Members are constructed before the
    // constructor's body runs, so mFormats already exists when the settings are overwritten.
    PartialDateTest()
    {
        TFormatSettings& fs = AppFormatSettings();
        fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.dateSeparator = QLatin1Char('/');
        fs.longMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                             QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                             QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                             QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    }

    TYearLookupList& Years() { return *mRoot.GetYearList(); }
    // A date of the collection with the parts; an empty name is no year.
    std::unique_ptr<TPartialDate> Date(const QString& year, int month = 0, int day = 0)
    {
        auto date = std::make_unique<TPartialDate>(&Years());
        // GetLookupItemByName adds a missing year to the list, while FindLookupItemByName only
        // looks. Asking twice for "1999" therefore gives the same entry, which the equality tests
        // rely on. The setters below accept any number, so a month 13 or a 30 February can be
        // built.
        date->SetYear(year.isEmpty() ? nullptr : Years().GetLookupItemByName(year));
        date->SetMonth(month);
        date->SetDay(day);
        return date;
    }
    QString YearName(const TPartialDate& date) const { return date.Year() ? date.Year()->DisplayString() : QString(); }

    FormatSettingsScope mFormats;
    TYearRoot mRoot;
};

// The item XML text form of a date, inside a "d" element, as a document.
TXmlDocument TextFormDocument(const TPartialDate& date)
{
    // Opened for both directions because the same buffer is written here and then parsed.
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    TPartialDate::AddElementToXMLFile(QStringLiteral("d"), &date, stream, xmlMCE, false);
    return ParseXmlStream(stream);
}

} // namespace

TEST_F(PartialDateTest, PartCombinations)
{
    const QString invalid = QStringLiteral("[Invalid]");
    struct Case {
        QString year;
        int month, day;
        bool empty, exact, valid;
        QString display;
        TDateTime exactDate;
        QString stored;
    };
    // Exact and valid hold only where year, month and day are all set and form a real calendar
    // date. ExactDate is looser: a missing month or day counts as 1, so March 2004 gives 1 March
    // 2004, and a missing year counts as year 1. Month 13 without a day is dropped from the
    // display but kept in the stored form. The year "0" is a number, unlike "abc", and gives no
    // exact date at all.
    const Case cases[] = {
        {QString(), 0, 0, true, false, false, QString(), kEmptyDate, QStringLiteral("00-00-0000")},
        {QStringLiteral("2004"), 0, 0, false, false, false, QStringLiteral("2004"), Day(2004, 1, 1),
         QStringLiteral("00-00-2004")},
        {QStringLiteral("2004"), 3, 0, false, false, false, QStringLiteral("March 2004"), Day(2004, 3, 1),
         QStringLiteral("00-03-2004")},
        {QStringLiteral("2004"), 3, 15, false, true, true, QStringLiteral("15/03/2004"), Day(2004, 3, 15),
         QStringLiteral("15-03-2004")},
        {QStringLiteral("2004"), 2, 29, false, true, true, QStringLiteral("29/02/2004"), Day(2004, 2, 29),
         QStringLiteral("29-02-2004")},
        // Impossible days keep their parts but have no exact date.
        {QStringLiteral("2004"), 2, 30, false, false, false, invalid, kEmptyDate, QStringLiteral("30-02-2004")},
        {QStringLiteral("2003"), 2, 29, false, false, false, invalid, kEmptyDate, QStringLiteral("29-02-2003")},
        {QStringLiteral("2004"), 4, 31, false, false, false, invalid, kEmptyDate, QStringLiteral("31-04-2004")},
        {QStringLiteral("2004"), 13, 15, false, false, false, invalid, kEmptyDate, QStringLiteral("15-13-2004")},
        {QStringLiteral("2004"), 13, 0, false, false, false, QStringLiteral("2004"), kEmptyDate,
         QStringLiteral("00-13-2004")},
        // A day without a month counts as a day of January.
        {QStringLiteral("2004"), 0, 15, false, false, false, QStringLiteral("15/01/2004"), Day(2004, 1, 15),
         QStringLiteral("15-00-2004")},
        {QString(), 5, 12, false, false, false, QString(), Day(1, 5, 12), QStringLiteral("12-05-0000")},
        // A name that is no number: year 1 for the exact date, 0 when stored.
        {QStringLiteral("abc"), 5, 0, false, false, false, QStringLiteral("May abc"), Day(1, 5, 1),
         QStringLiteral("00-05-0000")},
        {QStringLiteral("0"), 5, 3, false, false, false, invalid, kEmptyDate, QStringLiteral("03-05-0000")},
    };
    // Guards against a fallback to the current day when parts are missing or impossible.
    const TDateTime today = ToTDateTime(QDate::currentDate());
    for (const Case& c : cases) {
        const auto date = Date(c.year, c.month, c.day);
        const std::string label = QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day).toStdString();
        EXPECT_EQ(date->IsEmpty(), c.empty) << label;
        EXPECT_EQ(date->IsExact(), c.exact) << label;
        EXPECT_EQ(date->IsValid(), c.valid) << label;
        EXPECT_EQ(date->DisplayString(), c.display) << label;
        EXPECT_EQ(date->ExactDate(), c.exactDate) << label;
        EXPECT_NE(date->ExactDate(), today) << label;
        // The stored form is day-month-year with zeros for unset parts. It shows the raw parts,
        // which is why the tests below use it to check them.
        EXPECT_EQ(date->GetKVXString(), c.stored) << label;
    }
}

TEST_F(PartialDateTest, CompareCopyAndUpdateGoByTheYearEntry)
{
    const auto date = Date(QStringLiteral("1999"), 8, 15);
    const auto same = Date(QStringLiteral("1999"), 8, 15);
    EXPECT_TRUE(date->IsEqual(*same));
    same->SetDay(16);
    EXPECT_FALSE(date->IsEqual(*same));

    // The same year in another list is another entry.
    TYearLookupList otherYears(&mRoot, &mRoot);
    // The list is declared before the dates bound to it, so it is destroyed after them.
    TPartialDate elsewhere(&otherYears);
    elsewhere.SetYear(otherYears.GetLookupItemByName(QStringLiteral("1999")));
    elsewhere.SetMonth(8);
    elsewhere.SetDay(15);
    EXPECT_FALSE(date->IsEqual(elsewhere));

    TPartialDate copy(&otherYears);
    // The copy now refers to a year entry of the first list while being bound to the second. It
    // equals the source because the entry itself was taken over, not looked up again by name.
    date->CopyTo(copy);
    EXPECT_TRUE(copy.IsEqual(*date));
    EXPECT_EQ(copy.YearList(), &otherYears); // keeps its own list

    const auto target = Date(QStringLiteral("2001"), 1, 2);
    target->Update(*Date(QString(), 5, 6)); // no year: nothing changes
    EXPECT_EQ(target->GetKVXString(), QStringLiteral("02-01-2001"));
    // Once the source has a year, all its parts are taken, unset ones included: 02-01-2001 becomes
    // 00-00-1980, not 02-01-1980.
    target->Update(*Date(QStringLiteral("1980"), 0, 0));
    EXPECT_EQ(target->GetKVXString(), QStringLiteral("00-00-1980"));
}

TEST_F(PartialDateTest, ExactDateWritesPartsAndNoDateValuesClear)
{
    TPartialDate date(&Years());
    // If the year were in the list already, the check below that it was added would prove nothing.
    ASSERT_EQ(Years().FindLookupItemByName(QStringLiteral("1987")), nullptr);
    date.SetExactDate(Day(1987, 6, 9));
    EXPECT_EQ(date.GetKVXString(), QStringLiteral("09-06-1987"));
    EXPECT_EQ(date.Year(), Years().FindLookupItemByName(QStringLiteral("1987"))); // added to the year list
    EXPECT_EQ(date.ExactDate(), Day(1987, 6, 9));

    for (TDateTime none : {0.0, -1.0, kEmptyDate}) {
        // Filled again in each round, so that the emptiness checked below comes from the value
        // under test and not from the round before.
        date.SetExactDate(Day(1987, 6, 9));
        date.SetExactDate(none);
        EXPECT_TRUE(date.IsEmpty()) << none;
    }
}

TEST_F(PartialDateTest, StoredFormReader)
{
    TPartialDate date(&Years());
    date.SetFromKVXString(QStringLiteral("15-08-1999"));
    EXPECT_EQ(date.Day(), 15);
    EXPECT_EQ(date.Month(), 8);
    EXPECT_EQ(YearName(date), QStringLiteral("1999"));
    // Find adds nothing, so the entry must have been created by the reader.
    EXPECT_NE(Years().FindLookupItemByName(QStringLiteral("1999")), nullptr);

    const auto kept = Date(QStringLiteral("2001"), 4, 5);
    // Day and month are overwritten by the zeros, but "0000" names no year and leaves 2001 in
    // place.
    kept->SetFromKVXString(QStringLiteral("00-00-0000"));
    EXPECT_EQ(kept->GetKVXString(), QStringLiteral("00-00-2001"));
    // "xx" is no number and reads as day 0, 7 becomes the month, and the missing third part leaves
    // the year alone.
    kept->SetFromKVXString(QStringLiteral("xx-7"));
    EXPECT_EQ(kept->GetKVXString(), QStringLiteral("00-07-2001"));

    // Without a year list the year stays as it was.
    TPartialDate unbound(nullptr);
    unbound.SetFromKVXString(QStringLiteral("01-02-2003"));
    EXPECT_EQ(unbound.Year(), nullptr);
    // Day and month don't need a list and are still taken.
    EXPECT_EQ(unbound.GetKVXString(), QStringLiteral("01-02-0000"));
}

TEST_F(PartialDateTest, FreeTextReader)
{
    const auto date = Date(QStringLiteral("2001"), 4, 5);
    date->SetFromString(QStringLiteral("not a date"));
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("05-04-2001"));
    // This fits the format but is no real day, and the whole text is refused: no part of it gets
    // into the date. The setters, in contrast, would store such a day.
    date->SetFromString(QStringLiteral("31/02/2001"));
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("05-04-2001"));
    // With the format dd/mm/yyyy this is 7 November, not 11 July.
    date->SetFromString(QStringLiteral("07/11/1995"));
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("07-11-1995"));

    // Month names of the user's locale, long and short, read as numbers.
    const TFormatSettings locale = TFormatSettings::FromLocale(QLocale::system());
    ASSERT_EQ(locale.longMonthNames.size(), 12);
    // The names come from the machine's own locale, not from the English ones the fixture sets, so
    // the test holds for any system language. The lists count from 0: index 2 is March, and index
    // 10 below is November.
    date->SetFromString(QStringLiteral("15/%1/2004").arg(locale.longMonthNames.at(2)));
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("15-03-2004"));
    date->SetFromString(QStringLiteral("16/%1/2004").arg(locale.shortMonthNames.at(10)));
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("16-11-2004"));

    // Empty text clears the date, whereas text that can't be read leaves it as it was.
    date->SetFromString(QString());
    EXPECT_TRUE(date->IsEmpty());
}

TEST_F(PartialDateTest, RecordRoundTripAndUnknownYears)
{
    const auto full = Date(QStringLiteral("1999"), 8, 15);
    const auto noYear = Date(QString(), 5, 12);
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) {
        full->SaveToStream(writer);
        noYear->SaveToStream(writer);
    });
    // Two records of three integers each lie back to back with nothing between them, so they must
    // be loaded in the order of writing. Both loaded dates use the same year list as the
    // originals, because the stored year id has to lead back to the same entry for IsEqual to
    // hold.
    TRecordReader over(bytes, 340, 2341);
    TPartialDate loadedFull(&Years());
    TPartialDate loadedNoYear(&Years());
    loadedFull.LoadFromStream(*over.reader);
    loadedNoYear.LoadFromStream(*over.reader);
    EXPECT_TRUE(loadedFull.IsEqual(*full));
    EXPECT_TRUE(loadedNoYear.IsEqual(*noYear));
    EXPECT_EQ(over.reader->BytesRemaining(), 0);

    // The record of a date without a year starts with -1; an id that names
    // no year reads as no year.
    const QByteArray expected = WrittenBytes([](TCryptWriter& w) {
        w.WriteInteger(std::int32_t(-1));
        w.WriteInteger(std::int32_t(5));
        w.WriteInteger(std::int32_t(12));
    });
    // Only the end is compared: the date without a year was written last, and the year id at the
    // start of the other record is not fixed by this test.
    EXPECT_TRUE(bytes.endsWith(expected));
    TRecordBytes unknownYear(340);
    unknownYear.Int(777).Int(2).Int(0);
    TRecordReader unknown(unknownYear);
    // Starts with all parts set to show that loading replaces instead of merging: an unknown id
    // clears even a year that was there.
    const auto date = Date(QStringLiteral("2010"), 1, 1);
    date->LoadFromStream(*unknown.reader);
    EXPECT_EQ(date->Year(), nullptr);
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("00-02-0000"));
}

TEST_F(PartialDateTest, XmlFormsRoundTrip)
{
    // A unique_ptr can't be copied, so the loop binds by reference to the list, which lives until
    // the loop ends. The last two dates matter most: one has no display text and the other shows
    // as invalid, yet their parts must survive both forms.
    for (const auto& source :
         {Date(QStringLiteral("1999"), 8, 15), Date(QStringLiteral("2004"), 3), Date(QStringLiteral("2004")),
          Date(QString(), 5, 12), Date(QStringLiteral("2004"), 2, 30)}) {
        const std::string label = source->GetKVXString().toStdString();
        // Text form, read back as a document.
        const TXmlDocument text = TextFormDocument(*source);
        // The "date" element carries the display text only. For 30 February that is "[Invalid]",
        // so the reader has to rebuild the date from the separate parts.
        EXPECT_EQ(GetXMLElementText(text.DocumentElement(), QStringLiteral("date"), true), source->DisplayString())
            << label;
        TPartialDate fromText(&Years());
        fromText.LoadFromXMLNode(text.DocumentElement(), true);
        EXPECT_TRUE(fromText.IsEqual(*source)) << label;

        // Tree form.
        TXmlDocument tree;
        TXmlElement top = tree.CreateDocumentElement(QStringLiteral("d"));
        source->AddToXMLNode(top, 0);
        // The tree form leaves the "date" element out when there is no display text, as with 12
        // May without a year; the text form writes it even for the empty date.
        EXPECT_EQ(top.FindElement(QStringLiteral("date"), true).isNull(), source->DisplayString().isEmpty()) << label;
        TPartialDate fromTree(&Years());
        fromTree.LoadFromXMLNode(top, true);
        EXPECT_TRUE(fromTree.IsEqual(*source)) << label;
    }

    // The empty date writes only an empty "date" element.
    const TXmlDocument empty = TextFormDocument(*Date(QString()));
    // One child means that unset parts get no elements of their own.
    EXPECT_EQ(empty.DocumentElement().ChildElements().size(), 1u);
}

TEST_F(PartialDateTest, XmlReadingTakesPlainNumbersAndKeepsSetPartsWithoutOverwrite)
{
    // The plain date element of online data: numbers only.
    const TXmlDocument plain = ParseXml(QStringLiteral("<d><year>1987</year><month>6</month><day>9</day></d>"));
    TPartialDate date(&Years());
    date.LoadFromXMLNode(plain.DocumentElement(), false);
    EXPECT_EQ(date.GetKVXString(), QStringLiteral("09-06-1987"));

    // Here the year sits in a nested "displayname" instead of being plain text, and the day is no
    // number.
    const TXmlDocument other =
        ParseXml(QStringLiteral("<d><year><displayname>2010</displayname></year><month>1</month><day>x</day></d>"));
    // Only the month is unset, so without overwrite it alone is filled: 1987 and day 9 stay. With
    // overwrite, "x" reads as 0 and replaces the day too, giving 00-01-2010.
    const auto kept = Date(QStringLiteral("1987"), 0, 9);
    kept->LoadFromXMLNode(other.DocumentElement(), false);
    EXPECT_EQ(kept->GetKVXString(), QStringLiteral("09-01-1987"));
    kept->LoadFromXMLNode(other.DocumentElement(), true);
    EXPECT_EQ(kept->GetKVXString(), QStringLiteral("00-01-2010"));

    // "0" and empty names leave the year as it was.
    const TXmlDocument zero = ParseXml(QStringLiteral("<d><year>0</year></d>"));
    kept->LoadFromXMLNode(zero.DocumentElement(), true);
    EXPECT_EQ(YearName(*kept), QStringLiteral("2010"));
}

TEST_F(PartialDateTest, LoadingFromANamedChild)
{
    const TXmlDocument doc = ParseXml(
        QStringLiteral("<comic><releasedate><year>2001</year><month>2</month></releasedate></comic>"));
    const TXmlElement top = doc.DocumentElement();
    TPartialDate empty(&Years());
    // A child that doesn't exist fills nothing, even with overwrite on.
    LoadPartialDateFromXMLChild(top, QStringLiteral("coverdate"), true, empty);
    EXPECT_TRUE(empty.IsEmpty());
    LoadPartialDateFromXMLChild(top, QStringLiteral("releasedate"), false, empty);
    EXPECT_EQ(empty.GetKVXString(), QStringLiteral("00-02-2001"));

    // One set part is enough to block the whole child without overwrite: the month stays 0
    // although it was free. Calling LoadFromXMLNode directly, as in the test before, would have
    // filled that gap.
    const auto set = Date(QStringLiteral("1990"));
    LoadPartialDateFromXMLChild(top, QStringLiteral("releasedate"), false, *set);
    EXPECT_EQ(set->GetKVXString(), QStringLiteral("00-00-1990"));
    LoadPartialDateFromXMLChild(top, QStringLiteral("releasedate"), true, *set);
    EXPECT_EQ(set->GetKVXString(), QStringLiteral("00-02-2001"));
}

TEST_F(PartialDateTest, MergeFillsGapsOnlyWhileTheKnownPartsAgree)
{
    struct Case {
        QString year;
        int month, day;
        QString xml;
        QString merged;
    };
    // Parts are settled from the year down, and a smaller part is filled only if the larger ones
    // were unset or agree. In the row with month 4 against 3 the years match, but day 5 belongs to
    // another month and is left out.
    const Case cases[] = {
        {QString(), 0, 0, QStringLiteral("<year>2004</year><month>3</month><day>5</day>"),
         QStringLiteral("05-03-2004")},
        {QStringLiteral("2004"), 0, 0, QStringLiteral("<year>2004</year><month>3</month><day>5</day>"),
         QStringLiteral("05-03-2004")},
        {QStringLiteral("2004"), 3, 0, QStringLiteral("<year>2004</year><month>3</month><day>5</day>"),
         QStringLiteral("05-03-2004")},
        // Another year: nothing is filled.
        {QStringLiteral("2004"), 0, 0, QStringLiteral("<year>2005</year><month>3</month><day>5</day>"),
         QStringLiteral("00-00-2004")},
        // Another month: the day stays unset.
        {QStringLiteral("2004"), 4, 0, QStringLiteral("<year>2004</year><month>3</month><day>5</day>"),
         QStringLiteral("00-04-2004")},
        // A set day is never replaced.
        {QStringLiteral("2004"), 3, 9, QStringLiteral("<year>2004</year><month>3</month><day>5</day>"),
         QStringLiteral("09-03-2004")},
    };
    for (const Case& c : cases) {
        const auto date = Date(c.year, c.month, c.day);
        const TXmlDocument doc = ParseXml(QStringLiteral("<d>%1</d>").arg(c.xml));
        // Stricter than LoadFromXMLNode without overwrite, which fills a free month even when the
        // years differ.
        date->MergeFromXMLNode(doc.DocumentElement());
        EXPECT_EQ(date->GetKVXString(), c.merged) << c.xml.toStdString() << " on " << c.year.toStdString();
    }
}

TEST_F(PartialDateTest, MovingToAnotherYearList)
{
    TYearLookupList otherYears(&mRoot, &mRoot);
    const auto date = Date(QStringLiteral("1999"), 8, 15);
    // Kept to show that the first call changes only the list: the year still points to the entry
    // of the old one.
    TDataItem* oldYear = date->Year();
    date->ReplaceYearList(&otherYears, false);
    EXPECT_EQ(date->Year(), oldYear);
    EXPECT_EQ(date->YearList(), &otherYears);

    // With true, the year is looked up by name in the new list, which had no 1999 until now. This
    // works although the date is already bound to that list, so an entry left over from another
    // list can be replaced afterwards.
    date->ReplaceYearList(&otherYears, true);
    EXPECT_EQ(date->Year(), otherYears.FindLookupItemByName(QStringLiteral("1999")));
    EXPECT_EQ(date->GetKVXString(), QStringLiteral("15-08-1999"));
}
