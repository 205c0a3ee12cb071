// The conversion of older comic files on load: per-role person lists read
// from an old pick-list block serve their roles and then join the credit
// list, free-text conditions become grades, and the saved favourites
// become the series' pull-list flags.
#include "ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cPersonLookups.h"
#include "support/EntityXml.h"
#include "support/GlobalPrefsScope.h"
#include "support/RecordBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

class ComicRootConvertTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentRoot(&root); }
    void TearDown() override { SetCurrentRoot(nullptr); }

    TComicTexts texts;
    TComicFileRoot root;
};

std::vector<int> InfoIDs(const TRootItem& root)
{
    std::vector<int> ids;
    const TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i)
        ids.push_back(infos.getItem(i)->RawID());
    return ids;
}

std::set<int> CreditFields(const TRootItem& root)
{
    TLookupListInfo* info = root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(dfEditor);
    return info ? std::set<int>(info->Fields().begin(), info->Fields().end()) : std::set<int>();
}

// A person of a pick list as files of base version 300 hold it: display
// name, image paths, last name, prefix, address, first name, image address.
void PersonRecord(TRecordBytes& bytes, int id, const QString& name)
{
    bytes.BaseRecord(id).Str(name).Str(QString()).Str(QString()).Str(name).Str(QString());
    bytes.Str(QString()).Str(QString()).Str(QString());
}

// The pick-list block of a file of application version 300: 29 lists, the
// per-role ones holding translator Tina (5), editor Ed (6), artists Ann (7)
// and Bob (8), inker Bob (9) and separator Sep (10).
TRecordBytes OldPickListBlock()
{
    TRecordBytes block(300, 300);
    for (int list = 0; list < 29; ++list) {
        block.ListBegin();
        switch (list) {
        case 10: PersonRecord(block, 5, "Tina"); break;
        case 12: PersonRecord(block, 6, "Ed"); break;
        case 18: PersonRecord(block, 7, "Ann"), PersonRecord(block, 8, "Bob"); break;
        case 19: PersonRecord(block, 9, "Bob"); break;
        case 28: PersonRecord(block, 10, "Sep"); break;
        default: break;
        }
        block.ListEnd();
    }
    return block;
}

void ReadOldBlock(TComicRoot& root)
{
    TRecordReader reader(OldPickListBlock());
    root.LoadLookupListsFromStream(*reader.reader, 300, 300);
    ASSERT_EQ(reader.reader->BytesRemaining(), 0);
}

TEST_F(ComicRootConvertTest, PerRoleListsServeTheirRolesWhileReadAndThenJoinTheCreditList)
{
    const std::vector<int> currentIDs = InfoIDs(root);
    const std::set<int> currentCreditFields = CreditFields(root);
    ReadOldBlock(root);

    // While the items are read each role finds its persons in its own list.
    EXPECT_EQ(root.LookupListFromField(root.Field(dfTranslator)), root.ObsoleteRoleLists().at(0));
    EXPECT_EQ(root.LookupListFromField(root.Field(dfArtist)), root.ObsoleteRoleLists().at(3));
    EXPECT_EQ(root.LookupListFromField(root.Field(dfCoverInker)), root.ObsoleteRoleLists().at(4));
    EXPECT_EQ(root.MetaInfo()->LookupListInfoList().getListInfoFromList(root.CreditList()), nullptr);

    // Credits as a file of that version stores them: role id and person id.
    TRecordBytes creditBytes(300, 300);
    const std::pair<int, int> stored[] = {{dfArtist, 7}, {dfArtist, 8},      {dfInker, 9},
                                          {dfCoverInker, 9}, {dfTranslator, 5}, {dfSeparator, 10}};
    int creditID = 1;
    for (const auto& [role, person] : stored)
        creditBytes.BaseRecord(creditID++).Int(role).Int(person);
    TComic* comic = root.AddComic();
    TAlmanexCreditList& credits = comic->MainComicSection()->Credits();
    TRecordReader reader(creditBytes);
    for (std::size_t i = 0; i < std::size(stored); ++i)
        credits.LoadItemFromStream(*reader.reader, 300, 300);
    ASSERT_EQ(credits.Count(), 6);
    EXPECT_EQ(credits.FindFirstByID(dfInker)->DisplayName(), "Bob");

    root.FinalizeDbConversion(300, 300);

    QStringList names;
    for (int i = 0; i < root.CreditList()->Count(); ++i)
        names << root.CreditList()->getItem(i)->DisplayName();
    names.sort();
    EXPECT_EQ(names, QStringList({"Ann", "Bob", "Ed", "Sep", "Tina"})) << "the two Bobs became one";
    for (int i = 0; i < credits.Count(); ++i)
        EXPECT_GE(root.CreditList()->IndexOf(credits.getItem(i)->Person()), 0) << i;
    EXPECT_EQ(credits.FindFirstByID(dfInker), credits.getItem(1)->Person()) << "the inker is the artist Bob";
    EXPECT_EQ(credits.FindFirstByID(dfCoverInker), credits.FindFirstByID(dfInker));
    for (TPersonLookupList* list : root.ObsoleteRoleLists())
        EXPECT_EQ(list->Count(), 0);

    // The registry is a current one again: same entries in the same order,
    // the credit list serving every role.
    EXPECT_EQ(InfoIDs(root), currentIDs);
    EXPECT_EQ(CreditFields(root), currentCreditFields);
    TLookupListInfo* creditInfo = root.MetaInfo()->LookupListInfoList().getListInfoFromFieldID(dfEditor);
    EXPECT_EQ(creditInfo->List(), root.CreditList());
    EXPECT_EQ(creditInfo->GroupID(), 2);
    EXPECT_EQ(root.LookupListFromField(root.Field(dfArtist)), root.CreditList());

    // The persons that moved in are stored as the credit list's own.
    const QByteArray saved = WrittenBytes([&](TCryptWriter& w) { root.CreditList()->SaveToStream(w); });
    TComicFileRoot reloaded;
    TRecordReader in(saved, 340, 2341);
    in.reader->Decrypt = true;
    reloaded.CreditList()->LoadFromStream(*in.reader, 340, 2341);
    EXPECT_EQ(in.reader->BytesRemaining(), 0);
    EXPECT_EQ(reloaded.CreditList()->Count(), 5);
}

TEST_F(ComicRootConvertTest, EmptyingTheRootAfterAFailedOldLoadLeavesACurrentRegistry)
{
    const std::vector<int> currentIDs = InfoIDs(root);
    ReadOldBlock(root);
    ASSERT_NE(InfoIDs(root), currentIDs);
    root.ClearAndFree(); // what a load that fails does
    EXPECT_EQ(InfoIDs(root), currentIDs);
    EXPECT_EQ(root.LookupListFromField(root.Field(dfWriter)), root.CreditList());
    // A second old file registers its lists again from a clean registry.
    ReadOldBlock(root);
    root.FinalizeDbConversion(300, 300);
    EXPECT_EQ(InfoIDs(root), currentIDs);
}

TEST_F(ComicRootConvertTest, ConditionsBecomeGrades)
{
    struct TCase {
        QString name;
        QString sortName;
        int grade;
        QString notes;
    };
    const QString kept = QStringLiteral("kept notes");
    const TCase cases[] = {
        {"Near Mint", "Near Mint", 23, kept},       // the language's condition word
        {"094 Near Mint", "094 Near Mint", 23, kept}, // the word after its code
        {"Poor", "Poor", 3, kept},
        {"005 Poor", "005 Poor", 3, kept},
        {"9.4", "9.4", 23, kept},                   // a grade number
        {"9,4", "9,4", 23, kept},                   // written with a comma
        {"9.4 Near Mint", "9.4 Near Mint", 23, kept}, // a grade name
        {"NM/M", "098", 25, kept},                  // the sort name's code
        {"VF 8.0", "VF 8.0", 19, "VF 8.0"},         // a number inside the name
        {"8", "8", 19, "8"},                        // a whole number
        {"10", "10", 27, "10"},
        {"Very good 040", "Very good 040", 11, "Very good 040"}, // a code inside the name
        {"Nice copy", "Nice copy", 0, "Nice copy"}, // nothing found: the name stays as notes
        {"near mint", "near mint", 0, "near mint"}, // compared case-sensitively
        {"x8.0", "x8.0", 0, "x8.0"},                // a number must stand apart
    };
    for (const TCase& c : cases) {
        TComic* comic = root.AddComic();
        auto* condition = static_cast<TSortLookupItem*>(root.ConditionList()->AddItemByName(c.name, false));
        condition->SetSortName(c.sortName);
        comic->SetCondition(condition);
        comic->SetGrade(5);
        comic->SetGraderNotes(kept);
        comic->SetDirty(false);
    }
    TComic* withoutCondition = root.AddComic();
    withoutCondition->SetGrade(5);

    root.FinalizeDbConversion(340, 1900);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        TComic* comic = root.Comic(static_cast<int>(i));
        EXPECT_EQ(comic->Grade(), cases[i].grade);
        EXPECT_EQ(comic->GraderNotes(), cases[i].notes);
        EXPECT_EQ(comic->Condition(), nullptr);
        EXPECT_TRUE(comic->Dirty());
    }
    EXPECT_EQ(withoutCondition->Grade(), 5);
    EXPECT_EQ(root.ConditionList()->Count(), 0);
}

TEST_F(ComicRootConvertTest, CurrentFilesKeepGradesAndNotes)
{
    TComic* comic = root.AddComic();
    comic->SetGrade(5);
    comic->SetGraderNotes(QStringLiteral("Near Mint"));
    comic->SetDirty(false);
    root.FinalizeDbConversion(340, 1931);
    EXPECT_EQ(comic->Grade(), 5);
    EXPECT_EQ(comic->GraderNotes(), "Near Mint");
    EXPECT_FALSE(comic->Dirty());
}

class ComicPullListConvertTest : public ComicRootConvertTest {
protected:
    void SetUp() override
    {
        ComicRootConvertTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        Prefs->SetUserFilesFolder(folder.path() + QStringLiteral("/"));
        for (const int id : {77, 88}) {
            auto* series = static_cast<TComicSeriesLookupItem*>(
                root.SeriesList()->GetLookupItemByName(QStringLiteral("Series %1").arg(id)));
            series->SetKvxSeriesID(id);
            TComic* comic = root.AddComic();
            comic->MainComicSection()->SetSeries(series);
            comic->SetDirty(false);
        }
    }
    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bool OnPullList(int id)
    {
        return static_cast<TComicSeriesLookupItem*>(root.SeriesList()->GetLookupItemByKvxID(id))->OnPullList();
    }

    GlobalPrefsScope prefs;
    QTemporaryDir folder;
};

const QByteArray kFavourites = "<searchlist><search><name>Pull list</name><matchlist>"
                               "<match><series_id>55</series_id></match>"
                               "<match><series_id>x</series_id><qzseriesid>77</qzseriesid></match>"
                               "</matchlist></search>"
                               "<search><matchlist><match><series_id>88</series_id></match></matchlist></search>"
                               "</searchlist>";

TEST_F(ComicPullListConvertTest, FavouritesOfTheFirstSearchGoOnThePullList)
{
    Write("favourites.xml", kFavourites);
    Write("pulllist.xml", "<pulllist><comicseries><seriesid>88</seriesid></comicseries></pulllist>");
    root.FinalizeDbConversion(340, 2170);
    EXPECT_TRUE(OnPullList(77));
    EXPECT_FALSE(OnPullList(88)) << "only the first search counts; the older file is not read";
    EXPECT_TRUE(root.Comic(0)->Dirty()) << "the series' comic is reported modified";
    EXPECT_FALSE(root.Comic(1)->Dirty());
}

TEST_F(ComicPullListConvertTest, WithoutFavouritesTheOlderPullListFileCounts)
{
    Write("pulllist.xml", "<data><pulllist><comicseries><seriesid>88</seriesid></comicseries></pulllist></data>");
    root.FinalizeDbConversion(340, 2170);
    EXPECT_TRUE(OnPullList(88));
    EXPECT_FALSE(OnPullList(77));
}

TEST_F(ComicPullListConvertTest, ABrokenFavouritesFileDoesNotStopTheLoad)
{
    // Not well-formed, or declaring entities that would expand at each read
    // of a text: either is passed over as no favourites.
    const QByteArray broken[] = {
        "<searchlist><search>",
        WithNestedEntities(QString::fromUtf8(kFavourites), QStringLiteral("Pull list")).toUtf8(),
    };
    for (const QByteArray& favourites : broken) {
        Write("favourites.xml", favourites);
        Write("pulllist.xml", "<pulllist><comicseries><seriesid>88</seriesid></comicseries></pulllist>");
        EXPECT_NO_THROW(root.FinalizeDbConversion(340, 2170));
        EXPECT_TRUE(OnPullList(88));
        EXPECT_FALSE(OnPullList(77));
    }
}

TEST_F(ComicPullListConvertTest, CurrentFilesAndMissingFilesChangeNoFlag)
{
    root.FinalizeDbConversion(340, 2170); // no file at all
    Write("favourites.xml", kFavourites);
    root.FinalizeDbConversion(340, 2171);
    EXPECT_FALSE(OnPullList(77));
    EXPECT_FALSE(OnPullList(88));
}

} // namespace
