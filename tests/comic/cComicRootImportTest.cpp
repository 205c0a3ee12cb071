// The comic root's semicolon-separated list import: fields, quoting, the
// year rule, shared series, and a file that cannot be read.
#include "ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "support/FormatSettingsScope.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

class ComicRootImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        ASSERT_TRUE(folder.isValid());
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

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
    const QString path = Write("\xEF\xBB\xBF"
                               "\xC3\x9C"
                               "ber;12;5;99;1.50;Ann Artist;Marvel;the notes\r\n"
                               "\xC3\x9C"
                               "ber\n"
                               "\"Bat;man\";x;13;9;abc;;;\n"
                               "\"a;b;c\";1;10\r\n");
    const int seriesBefore = root.SeriesList()->Count();
    root.LoadFromCSV(path);

    ASSERT_EQ(root.ItemList()->Count(), 4);
    TComic* full = root.Comic(0);
    EXPECT_EQ(full->MainComicSection()->Series()->DisplayName(), QStringLiteral("Über")) << "UTF-8 by its mark";
    EXPECT_EQ(full->IssueNr(), 12);
    EXPECT_EQ(Year(full), "1999");
    EXPECT_EQ(full->PublicationDate().Month(), 5);
    EXPECT_EQ(full->PublicationDate().Day(), 0);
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
    EXPECT_EQ(root.Comic(0), kept);
    EXPECT_EQ(kept->IssueNr(), 7);
}

} // namespace
