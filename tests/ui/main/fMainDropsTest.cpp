// Drops of comics on folders: the values each folder level gives, the none
// folder, adding with Ctrl, and what a drop refuses.
#include "model/cLookupItems.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cSection.h"
#include "ui/main/RestWindowFixtures.h"
#include "ui/main/cFolderDrop.h"
#include "ui/main/cMainTreeModel.h"

#include <QTreeView>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Checks how a drop turns the gap between two folder paths into new comic values, first on the
// value rule alone and then through a real window. The fixture builds a window over three comics
// in two series, and its helpers look up fields, comics and lookup items by index or name. The
// first test passes source and target paths straight to ApplyFolderValuesTo, resetting one comic
// before each case. The second builds the series folders in the tree, finds a row and sends
// dropped objects through AssignFolderValues.
class TDropWindow : public TRestWindow {
public:
    using TfmMain::RefreshCollectionTree;
    using TfmMain::ShowFolder;
    using TfmMain::RebuildSingleFolderPreset;
};

class FolderDropTest : public ::testing::Test {
protected:
    // Order matters: the tests reach comics by index, so 0 and 1 are the Alpha comics and 2 is the
    // Beta one. With two comics in Alpha, moving comic 0 away still leaves the series in use.
    TComicWindowOf<TDropWindow> window{{{QStringLiteral("Alpha"), 1, QStringLiteral("One")},
                                        {QStringLiteral("Alpha"), 2, QStringLiteral("Two")},
                                        {QStringLiteral("Beta"), 1, QStringLiteral("Three")}}};
    TBookItemRoot& Root() const { return static_cast<TBookItemRoot&>(*window->Root()); }
    TDataField* Field(int id) const { return window->Root()->MetaInfo()->FieldList().FindFieldByID(id); }
    TComic* Comic(int index) const { return static_cast<TComic*>(window->Root()->ItemList()->getItem(index)); }
    TLookupItem* Series(const QString& name) const { return Root().SeriesList()->GetLookupItemByName(name); }
    TLookupItem* Genre(const QString& name) const { return Root().GenreList()->GetLookupItemByName(name); }
    TDataObject* None() const { return window->Views()->mLookupItemNone.get(); }
    QString SeriesName(TComic* comic) const
    {
        TLookupItem* series = comic->getValueAsLookupItem(Field(BookFieldID::dfSeries), true);
        return series ? series->DisplayName() : QStringLiteral("<none>");
    }
    // Probes a fixed pair of names in a fixed order, so the result compares as a list whatever
    // order the comic keeps its genres in. A genre outside this pair goes unnoticed; a case that
    // uses another one must add it here.
    QStringList GenreNames(TComic* comic) const
    {
        QStringList names;
        for (const QString& name : {QStringLiteral("Drama"), QStringLiteral("Horror")})
            if (comic->LookupItemUsed(Field(BookFieldID::dfGenre), Genre(name), false, true))
                names << name;
        return names;
    }
};

// One level (series) and two levels (genre, then series), paths from the
// deepest folder upwards.
TEST_F(FolderDropTest, ApplyFolderValuesGivesTheTargetsValuesWhereThePathsDiffer)
{
    TDataField* series = Field(BookFieldID::dfSeries);
    TDataField* genre = Field(BookFieldID::dfGenre);
    ASSERT_NE(series, nullptr);
    ASSERT_NE(genre, nullptr);
    // The paths are functions so that their lookup items are fetched when a case runs, after the
    // comic's reset, and not when the table is built. The last three members hold the state
    // expected after the call.
    struct TCase {
        const char* name;
        std::vector<TDataField*> fields;
        std::function<TFolderPath()> source;
        std::function<TFolderPath()> target;
        bool add;
        QString series;
        QStringList genres;
        int changed;
    };
    // Fields run from the top level down, but paths from the deepest folder up: {genre, series}
    // goes with {Series, Genre}. The last number counts changed comics, not changed fields, so
    // "both levels" replaces Alpha by Beta and Drama by Horror and still expects 1.
    const std::vector<TCase> cases = {
        {"same folder", {series}, [&] { return TFolderPath{Series("Alpha")}; },
         [&] { return TFolderPath{Series("Alpha")}; }, false, "Alpha", {"Drama"}, 0},
        {"other folder", {series}, [&] { return TFolderPath{Series("Alpha")}; },
         [&] { return TFolderPath{Series("Beta")}; }, false, "Beta", {"Drama"}, 1},
        {"none folder clears", {series}, [&] { return TFolderPath{Series("Alpha")}; },
         [&] { return TFolderPath{None()}; }, false, "<none>", {"Drama"}, 1},
        {"from the none folder", {series}, [&] { return TFolderPath{None()}; },
         [&] { return TFolderPath{Series("Beta")}; }, false, "Beta", {"Drama"}, 1},
        {"Ctrl adds to a multi-value field", {genre}, [&] { return TFolderPath{Genre("Drama")}; },
         [&] { return TFolderPath{Genre("Horror")}; }, true, "Alpha", {"Drama", "Horror"}, 1},
        {"without Ctrl the value is replaced", {genre}, [&] { return TFolderPath{Genre("Drama")}; },
         [&] { return TFolderPath{Genre("Horror")}; }, false, "Alpha", {"Horror"}, 1},
        {"only the level that differs", {genre, series},
         [&] { return TFolderPath{Series("Alpha"), Genre("Drama")}; },
         [&] { return TFolderPath{Series("Beta"), Genre("Drama")}; }, false, "Beta", {"Drama"}, 1},
        {"both levels", {genre, series}, [&] { return TFolderPath{Series("Alpha"), Genre("Drama")}; },
         [&] { return TFolderPath{Series("Beta"), Genre("Horror")}; }, false, "Beta", {"Horror"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TComic* comic = Comic(0);
        comic->MainComicSection()->SetSeries(static_cast<TSeriesLookupItem*>(Series("Alpha")));
        // All cases share this comic, so what the previous one left must go: passing null as the
        // new value with the old genre takes that genre out. The loop walks a list of names made
        // beforehand, so removing genres does not disturb it.
        for (const QString& name : GenreNames(comic))
            comic->setValueAsLookupItem(genre, nullptr, Genre(name), caReplace);
        comic->setValueAsLookupItem(genre, Genre("Drama"), nullptr, caAdd);
        // Setting up the start values may itself mark the comic, so the flag is cleared last. What
        // Dirty() reports below then comes from the call under test alone.
        comic->SetDirty(false);
        const int changed = ApplyFolderValuesTo({comic}, c.fields, c.source(), c.target(), c.add);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(comic->Dirty(), c.changed > 0) << "only a changed comic is marked modified";
        EXPECT_EQ(SeriesName(comic), c.series);
        EXPECT_EQ(GenreNames(comic), c.genres);
    }
}

// The drop on a folder row of the tree: the collection node takes nothing,
// and of a mixed selection only what the rule accepts gets the value.
TEST_F(FolderDropTest, AssignFolderValuesChecksEveryDroppedItem)
{
    window->mGroupFieldPreset = -4;
    window->mSingleFolderPresetID = BookFieldID::dfSeries;
    // The preset is rebuilt after its field has been chosen and before the folders are shown; in
    // another order the tree could be built without the series level that the row search below
    // relies on.
    window->RebuildSingleFolderPreset();
    window->ShowFolder(-4);
    window->RefreshCollectionTree();
    QTreeView* tree = window->Views()->tvMain;
    QAbstractItemModel* model = tree->model();
    const QModelIndex collection = model->index(0, 0);
    ASSERT_TRUE(collection.isValid());
    // The model hands out child rows on demand and rowCount covers those fetched so far, so
    // everything is fetched before the search. Otherwise the Beta row could be missed.
    while (model->canFetchMore(collection))
        model->fetchMore(collection);
    QModelIndex beta;
    // Rows are matched by the object behind them, not by their caption, so the index found belongs
    // to the very lookup item that is passed as the drop target.
    for (int row = 0; row < model->rowCount(collection); ++row)
        if (window->Views()->GetDataObjectFromNode(model->index(row, 0, collection)) == Series("Beta"))
            beta = model->index(row, 0, collection);
    ASSERT_TRUE(beta.isValid());
    tree->clearSelection();

    TComic* one = Comic(0);
    // The collection node is no folder: nothing changes.
    window->AssignFolderValues({one}, window->Views()->GetDataObjectFromNode(collection), collection);
    EXPECT_EQ(SeriesName(one), "Alpha");

    // A mixed selection: a story (of the second comic) after a comic. The
    // comic view takes comics only, so the story keeps its series, and so
    // does its comic.
    TLookupItem* alphaFolder = Series("Alpha");
    window->AssignFolderValues({one, Comic(1)->MainComicSection(), alphaFolder}, Series("Beta"), beta);
    EXPECT_EQ(SeriesName(Comic(0)), "Beta");
    EXPECT_EQ(SeriesName(Comic(1)), "Alpha") << "the story was refused";
    // The dropped series folder is no comic either. Looking its name up must still give the same
    // object, so the drop has neither renamed nor replaced it.
    EXPECT_EQ(Series("Alpha"), alphaFolder);
}

} // namespace
} // namespace ik::test
