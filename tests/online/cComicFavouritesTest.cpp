// The favourites list: its file in the user's folder, the older pull-list
// file taken in once, and the saved form of a favourite search.
#include "ComicSearchFixtures.h"
#include "online/cComicFavourites.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>

using namespace ik::test;

namespace {

// Each test gets its own user folder under the fixture's folder. SetUp remembers the folder Prefs
// named before and TearDown puts it back before the base class tears down, so no later test looks
// into this one.
class FavouritesTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        // The closing slash is needed, since WritePullList and the expected paths add the file
        // name straight to this string.
        mUserFolder = folder.path() + QStringLiteral("/user/");
        QDir().mkpath(mUserFolder);
        mSavedUserFolder = Prefs->UserFilesFolder();
        Prefs->SetUserFilesFolder(mUserFolder);
    }
    void TearDown() override
    {
        Prefs->SetUserFilesFolder(mSavedUserFolder);
        ComicSearchTest::TearDown();
    }
    void WritePullList(int count)
    {
        QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><pulllist>");
        // Series i gets the id 300 + i and i * 10 issues, so WritePullList(3) writes the ids 301
        // to 303 and the second series has 20 issues.
        for (int i = 1; i <= count; ++i)
            body += QStringLiteral("<comicseries><seriesid>%1</seriesid><seriesname>Series %2</seriesname>"
                                   "<publisher>Lamp Street</publisher><issuecount>%3</issuecount></comicseries>")
                        .arg(300 + i)
                        .arg(i)
                        .arg(i * 10);
        body += QStringLiteral("</pulllist>");
        QFile file(mUserFolder + QStringLiteral("pulllist.xml"));
        // A failed open ends only this helper. The calling test runs on, with the failure already
        // recorded. The file is closed when it goes out of scope, so its text is on disk before a
        // list loads it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
    }
    // Reads the first search without a check, so callers assert Count() first. The cast is
    // unchecked too: every match in a favourites list has to be a TSeriesMatch.
    static std::vector<int> Ids(const TFavouritesList& list)
    {
        std::vector<int> ids;
        for (TTesselMatch* match : list.getSearch(0)->Matches())
            ids.push_back(static_cast<TSeriesMatch*>(match)->mQZSeriesID);
        return ids;
    }
    QString mUserFolder;
    QString mSavedUserFolder;
};

TEST_F(FavouritesTest, OlderPullListIsTakenInOnceAndSavedAsFavourites)
{
    WritePullList(3);
    TFavouritesList list(LogSink(), nullptr, QStringLiteral("favourites"));
    EXPECT_EQ(list.GetXmlFilePath(), mUserFolder + QStringLiteral("favourites.xml"));
    QString error;
    ASSERT_TRUE(list.LoadFromXml(QString(), error)) << error.toStdString();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Ids(list), (std::vector<int>{301, 302, 303}));
    TSeriesMatch* second = list.GetFavourite(302);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ID(), QStringLiteral("302"));
    EXPECT_EQ(second->mTitle, QStringLiteral("Series 2"));
    EXPECT_EQ(second->mPublisher, QStringLiteral("Lamp Street"));
    EXPECT_EQ(second->mIssueCount, 20);
    EXPECT_FALSE(second->mAllIssuesShowing);
    EXPECT_EQ(list.GetFavourite(999), nullptr);
    // Loading the older list writes nothing. The new file appears only with the SaveToXml below,
    // and that file is what the second half of the test depends on.
    EXPECT_FALSE(QFile::exists(list.GetXmlFilePath()));
    ASSERT_TRUE(list.SaveToXml(QString(), error)) << error.toStdString();

    // With favourites in their file the older file is not read again.
    WritePullList(5);
    // The older file now holds 301 to 305. A list that read it again would show five ids, so three
    // ids prove that the saved favourites were used.
    TFavouritesList again(LogSink(), nullptr, QStringLiteral("favourites"));
    ASSERT_TRUE(again.LoadFromXml(QString(), error)) << error.toStdString();
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(Ids(again), (std::vector<int>{301, 302, 303}));
    EXPECT_TRUE(QFile::exists(mUserFolder + QStringLiteral("pulllist.xml")));
}

TEST_F(FavouritesTest, NoFilesGiveOneEmptyFavouriteSearch)
{
    TFavouritesList list(LogSink(), nullptr, QStringLiteral("favourites"));
    QString error;
    // With neither file present the load still succeeds and sets up one search without matches, so
    // FavouriteSearch() can be used at once.
    ASSERT_TRUE(list.LoadFromXml(QString(), error));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NE(list.FavouriteSearch(), nullptr);
    EXPECT_EQ(list.getSearch(0)->MatchCount(), 0);
    EXPECT_EQ(list.GetFavourite(301), nullptr);
}

TEST_F(FavouritesTest, SavedFavouriteSearchForms)
{
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement(QStringLiteral("search"));
    element.AppendChild(QStringLiteral("seriestitle")).AppendText(QStringLiteral("Kept Title"));
    element.AppendChild(QStringLiteral("seriesid")).AppendText(QStringLiteral("77"));
    element.AppendChild(QStringLiteral("publisher")).AppendText(QStringLiteral("Lamp Street"));
    // A count that is no number is read as 0 and does not stop the load.
    element.AppendChild(QStringLiteral("issuecount")).AppendText(QStringLiteral("x"));
    TComicFavourite favourite(LogSink());
    favourite.LoadFromXMLNode(element);
    EXPECT_EQ(favourite.mSeriesTitle, QStringLiteral("Kept Title"));
    EXPECT_EQ(favourite.mQZSeriesID, 77);
    EXPECT_EQ(favourite.mPublisher, QStringLiteral("Lamp Street"));
    EXPECT_EQ(favourite.mIssueCount, 0);

    // Equivalent only with an issue count and a publisher, both equal.
    TComicFavourite other(LogSink());
    other.LoadFromXMLNode(element);
    // Both were read from the same element and agree in everything, yet they are not equivalent:
    // an issue count of 0 counts as none. With 12 on both sides they match, until the publisher
    // differs in nothing but case.
    EXPECT_FALSE(favourite.IsEquivalent(other));
    favourite.mIssueCount = other.mIssueCount = 12;
    EXPECT_TRUE(favourite.IsEquivalent(other));
    other.mPublisher = QStringLiteral("lamp street");
    EXPECT_FALSE(favourite.IsEquivalent(other));
}

} // namespace
