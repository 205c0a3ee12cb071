// The comic root's semicolon-separated list import: fields, quoting, the
// year rule, shared series, pick lists in order, and a file that cannot be
// read.
#include "ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "services/TextUtils.h"
#include "support/FormatSettingsScope.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Checks that a text file read by LoadFromCSV replaces the collection's comics, or throws and
// leaves them alone. Each test writes its bytes with Write into a temporary folder, loads that
// path into the root and reads the result back through the comics and the pick lists. The root
// must be the current one and the decimal separator fixed before a load, which SetUp sees to.
class ComicRootImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        ASSERT_TRUE(folder.isValid());
        // The price column is written as 1.50, so reading it must not depend on the machine's
        // locale.
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
    }
    // Runs before the members are destroyed, so the current root does not outlive the object it
    // points at.
    void TearDown() override { SetCurrentRoot(nullptr); }

    // Each call overwrites the same file. gtest's ASSERT macros cannot be used in a function that
    // returns a value, hence EXPECT_TRUE. The QFile flushes and closes as it goes out of scope, so
    // the caller gets the path of a complete file.
    QString Write(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("comics.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QString Year(TComic* comic)
    {
        return TLookupItem::SafeName(dynamic_cast<TLookupItem*>(comic->PublicationDate().Year()));
    }

    FormatSettingsScope formats;
    TComicTexts texts;
    TComicFileRoot root;
    QTemporaryDir folder;
};

TEST_F(ComicRootImportTest, EachLineBecomesAComic)
{
    root.AddComic(); // replaced by the import
    // The literals are split after \x9C because a hex escape takes in all hex digits that follow,
    // and would swallow the "be" of "ber". The columns are series, issue, month, year, price,
    // artist, publisher and notes; line ends are mixed on purpose.
    const QString path = Write("\xEF\xBB\xBF"
                               "\xC3\x9C"
                               "ber;12;5;99;1.50;Ann Artist;Marvel;the notes\r\n"
                               "\xC3\x9C"
                               "ber\n"
                               "\"Bat;man\";x;13;9;abc;;;\n"
                               "\"a;b;c\";1;10\r\n");
    // Counted after AddComic and before the load, so the difference is just the new series: one
    // shared by the first two rows, "Bat;man" and "a;".
    const int seriesBefore = root.SeriesList()->Count();
    root.LoadFromCSV(path);

    ASSERT_EQ(root.ItemList()->Count(), 4);
    TComic* full = root.Comic(0);
    EXPECT_EQ(full->MainComicSection()->Series()->DisplayName(), QStringLiteral("Über")) << "UTF-8 by its mark";
    EXPECT_EQ(full->IssueNr(), 12);
    // The rows pin the year rule from both sides: 99 becomes 1999 and 10 becomes 1910, but the
    // single digit 9 becomes 2009.
    EXPECT_EQ(Year(full), "1999");
    EXPECT_EQ(full->PublicationDate().Month(), 5);
    EXPECT_EQ(full->PublicationDate().Day(), 0);
    // Prices are whole numbers of ten-thousandths, so 1.50 is 15000.
    EXPECT_EQ(full->CoverPrice(), 15000);
    TPersonLookupItem* artist = full->MainComicSection()->Credits().FindFirstByID(dfArtist);
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->DisplayName(), "Ann Artist");
    EXPECT_FALSE(artist->GetSortName().isEmpty());
    EXPECT_EQ(TLookupItem::SafeName(full->Publisher()), "Marvel");
    EXPECT_EQ(full->MainComicSection()->Notes(), "the notes");
    EXPECT_EQ(full->ReadTimes(), 1);
    EXPECT_EQ(full->MainComicSection()->MyRating(), 0);
    EXPECT_TRUE(full->Dirty());

    TComic* seriesOnly = root.Comic(1);
    // Compared by pointer, since two separate entries with the same name would be wrong here.
    EXPECT_EQ(seriesOnly->MainComicSection()->Series(), full->MainComicSection()->Series());
    EXPECT_EQ(seriesOnly->IssueNr(), 0);
    EXPECT_EQ(seriesOnly->PublicationDate().Year(), nullptr) << "an empty year gives no date";
    EXPECT_EQ(seriesOnly->PublicationDate().Month(), 0);
    EXPECT_EQ(seriesOnly->CoverPrice(), kNoPrice);
    EXPECT_EQ(seriesOnly->MainComicSection()->Credits().Count(), 0);
    EXPECT_EQ(seriesOnly->Publisher(), nullptr);
    EXPECT_EQ(seriesOnly->MainComicSection()->Notes(), "");

    TComic* quoted = root.Comic(2);
    EXPECT_EQ(quoted->MainComicSection()->Series()->DisplayName(), "Bat;man");
    EXPECT_EQ(quoted->IssueNr(), 0);
    EXPECT_EQ(Year(quoted), "2009");
    EXPECT_EQ(quoted->CoverPrice(), kNoPrice);

    TComic* cut = root.Comic(3);
    // Cut at the second semicolon: "c\"" is taken as the issue number.
    EXPECT_EQ(cut->MainComicSection()->Series()->DisplayName(), "a;");
    EXPECT_EQ(cut->IssueNr(), 0);
    EXPECT_EQ(Year(cut), "1910");
    // The cut shifts the later fields by one place: 1 lands in the month and 10 in the year.
    EXPECT_EQ(cut->PublicationDate().Month(), 1);

    EXPECT_EQ(root.SeriesList()->Count(), seriesBefore + 3);
}

TEST_F(ComicRootImportTest, AFileThatCannotBeReadChangesNothing)
{
    TComic* kept = root.AddComic();
    kept->SetIssueNr(7);
    EXPECT_THROW(root.LoadFromCSV(folder.filePath(QStringLiteral("missing.txt"))), EAppError);
    EXPECT_THROW(root.LoadFromCSV(folder.path()), EAppError) << "a folder";
    ASSERT_EQ(root.ItemList()->Count(), 1);
    // The same object must survive, so the old comics may only be dropped once the file has been
    // read.
    EXPECT_EQ(root.Comic(0), kept);
    EXPECT_EQ(kept->IssueNr(), 7);
}

} // namespace

TEST_F(ComicRootImportTest, PickListsEndInSortNameOrder)
{
    // The artists' sort names ("Quill, Mara") are made after they are added:
    // the lists take their order from the final names.
    const QString path = Write("Zeta;1;1;99;;Mara Quill;Pub B;\n"
                               "Alpha;2;1;99;;Ann Zed;Pub A;\n"
                               "zeta;3;1;99;;Bob Adams;pub b;\n"
                               "Mid;4;1;99;;Cy Mole;Pub C;\n");
    root.LoadFromCSV(path);
    ASSERT_EQ(root.ItemList()->Count(), 4);
    // Collects the sort names in list order, leaving out the entry that stands for no value.
    const auto sortNames = [](const TDataListBase& list) {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            if (auto* item = dynamic_cast<TLookupItem*>(list.getItem(i)); item && item->RawID() != kLookupNoneID)
                names.append(item->GetSortName());
        return names;
    };
    // Equal neighbours count as sorted; only a step backwards fails.
    const auto isSorted = [](const QStringList& names) {
        for (qsizetype i = 1; i < names.size(); ++i)
            if (CompareTextLocale(names.at(i - 1), names.at(i)) > 0)
                return false;
        return true;
    };
    // The base list's own walk, which no batch read settles first.
    const QStringList persons = sortNames(*root.CreditList());
    EXPECT_TRUE(isSorted(persons)) << persons.join(QStringLiteral(" | ")).toStdString();
    // The rows add Quill, Zed, Adams and Mole in that order, so neither the order of adding nor
    // that of first names gives this result.
    EXPECT_LT(persons.indexOf(QStringLiteral("Adams, Bob")), persons.indexOf(QStringLiteral("Quill, Mara")));
    EXPECT_LT(persons.indexOf(QStringLiteral("Quill, Mara")), persons.indexOf(QStringLiteral("Zed, Ann")));
    const QStringList series = sortNames(*root.SeriesList());
    EXPECT_TRUE(isSorted(series)) << series.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(root.Comic(2)->MainComicSection()->Series(), root.Comic(0)->MainComicSection()->Series());
    const QStringList publishers = sortNames(*root.PublisherList());
    EXPECT_TRUE(isSorted(publishers)) << publishers.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(root.Comic(2)->Publisher(), root.Comic(0)->Publisher());
}
