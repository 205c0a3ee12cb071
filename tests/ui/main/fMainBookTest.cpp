// The comic and story views of the main window: each keeps its own folder
// preset across switches and restarts, a filter on a story field lists a
// comic once, and stories without a value sit in the none folder.
#include "MainWindowFixtures.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComicSection.h"
#include "filters/cFilter.h"
#include "model/cLookupLists.h"
#include "platform/registry/Registry.h"
#include "storage/cRootItemFile.h"
#include "storage/cSection.h"
#include "ui/main/cYearRangeSlider.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using ik::test::TComicWindow;

// Adds a story with a title and a colour (none when empty).
TComicSection* AddStory(TComicWindow& form, TComic* comic, const QString& title, const QString& color)
{
    auto& root = static_cast<TComicRoot&>(*form->Root());
    auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
    story->SetTitle(title);
    if (!color.isEmpty())
        story->SetColor(root.ColorList()->GetLookupItemByName(color));
    story->ReleaseSearchString();
    comic->ReleaseSearchString();
    return story;
}

// The folders under the folder tree's top node as "name (count)" texts.
QStringList TopFolders(TfmMain& form)
{
    QAbstractItemModel* model = form.Views()->tvMain->model();
    const QModelIndex top = model->index(0, 0);
    while (model->canFetchMore(top))
        model->fetchMore(top);
    QStringList folders;
    for (int row = 0; row < model->rowCount(top); ++row)
        folders << model->index(row, 0, top).data().toString();
    return folders;
}

TEST(ComicAndStoryViews, EachViewKeepsItsFolderPresetAcrossSwitchesAndRestarts)
{
    {
        TComicWindow form({{"Batman", 1, "One"}});
        ASSERT_EQ(form->mTreeType, kListTypeMain);
        EXPECT_EQ(form->mGroupFieldPreset, -4);
        EXPECT_EQ(form->mSingleFolderPresetID, 10);
        form->acSectionView->trigger();
        EXPECT_EQ(form->mTreeType, kListTypeSection);
        EXPECT_EQ(form->mListType, kListTypeSection);
        EXPECT_TRUE(form->acSectionView->isChecked());
        EXPECT_EQ(form->mGroupFieldPreset, -1) << "the story view starts without folders";
        // The story view gets folders by colour.
        form->mGroupFieldPreset = -4;
        form->mSingleFolderPresetID = ComicFieldID::dfColor;
        form->acItemView->trigger();
        EXPECT_EQ(form->mGroupFieldPreset, -4);
        EXPECT_EQ(form->mSingleFolderPresetID, 10);
        form->acSectionView->trigger();
        EXPECT_EQ(form->mSingleFolderPresetID, ComicFieldID::dfColor);
        // Switching to the view in front changes nothing.
        form->acSectionView->trigger();
        EXPECT_EQ(form->mSingleFolderPresetID, ComicFieldID::dfColor);
        form.KeepSettings();
    }
    CreateGlobalPrefs();
    EXPECT_EQ(Prefs->Ini().ReadInteger(QStringLiteral("fmMain"), QStringLiteral("SectionSingleFolderPresetID"), 0),
              ComicFieldID::dfColor);
    EXPECT_EQ(Prefs->Ini().ReadInteger(QStringLiteral("fmMain"), QStringLiteral("BookGroupFieldPreset"), 0), -4);
    FreeGlobalPrefs();
    {
        // Keeps the settings the first window wrote.
        TComicWindow form({{"Batman", 1, "One"}}, [] {});
        EXPECT_EQ(form->mTreeType, kListTypeMain) << "a start shows the comics";
        EXPECT_EQ(form->mSingleFolderPresetID, 10);
        form->acSectionView->trigger();
        EXPECT_EQ(form->mGroupFieldPreset, -4);
        EXPECT_EQ(form->mSingleFolderPresetID, ComicFieldID::dfColor);
    }
}

// A filter on the stories: the comic view lists each comic once when any of
// its stories matches, the story view lists the stories that pass (a text
// search in a story also reads its comic's text, so all of that comic's).
TEST(ComicAndStoryViews, AStoryFieldFilterListsAComicOnce)
{
    TComicWindow form({});
    TComic* twice = form.AddComic({"Batman", 1, "Tales"});
    AddStory(form, twice, QStringLiteral("Joker returns"), QStringLiteral("Red"));
    AddStory(form, twice, QStringLiteral("The Joker again"), QStringLiteral("Red"));
    AddStory(form, twice, QStringLiteral("Robin"), QStringLiteral("Blue"));
    TComic* other = form.AddComic({"Superman", 2, "Other"});
    AddStory(form, other, QStringLiteral("Krypton"), QStringLiteral("Blue"));
    form->mGroupFieldPreset = -1;
    form->Views()->mGroupFieldPreset = -1;
    // A quick search switches the filters on, as the search box does.
    form->mActiveFilterEnabled = true;
    form.Filters().SetQuickSearch(kListTypeSection, QStringLiteral("joker"), -1);
    form->Views()->RefreshListAndTree();
    EXPECT_EQ(form.ListCount(), 1);

    form->acSectionView->trigger();
    form.Filters().SetQuickSearch(kListTypeSection, QStringLiteral("joker"), -1);
    form->Views()->RefreshListAndTree();
    EXPECT_EQ(form.ListCount(), 3) << "the stories of the first comic";
    form.Filters().ClearQuickSearch();
    form->Views()->RefreshListAndTree();
    EXPECT_EQ(form.ListCount(), 4) << "every story";
}

TEST(ComicAndStoryViews, StoriesWithoutAValueSitInTheNoneFolder)
{
    TComicWindow form({});
    TComic* first = form.AddComic({"Batman", 1, "First"});
    AddStory(form, first, QStringLiteral("Red one"), QStringLiteral("Red"));
    AddStory(form, first, QStringLiteral("Plain"), {});
    TComic* second = form.AddComic({"Batman", 2, "Second"});
    AddStory(form, second, QStringLiteral("Red two"), QStringLiteral("Red"));
    AddStory(form, second, QStringLiteral("Blue one"), QStringLiteral("Blue"));
    form->mSectionGroupFieldPreset = -4;
    form->mSectionSingleFolderPresetID = ComicFieldID::dfColor;
    form->acSectionView->trigger();
    const QStringList folders = TopFolders(*form);
    ASSERT_EQ(folders.size(), 3) << folders.join(u',').toStdString();
    EXPECT_TRUE(folders.at(0).startsWith(QStringLiteral("[None]"))) << folders.at(0).toStdString();
    EXPECT_TRUE(folders.join(u',').contains(QStringLiteral("Red"))) << folders.join(u',').toStdString();
    EXPECT_TRUE(folders.join(u',').contains(QStringLiteral("Blue")));

    // Without uncoloured stories there is no none folder.
    static_cast<TComicSection*>(first->SectionList()->getItem(1))
        ->SetColor(static_cast<TComicRoot&>(*form->Root()).ColorList()->GetLookupItemByName(QStringLiteral("Blue")));
    form->Views()->RefreshListAndTree();
    EXPECT_FALSE(TopFolders(*form).join(u',').contains(QStringLiteral("[None]")));
}

// Folder names collate as the pick lists do: an accented name sits among
// the names of its base letter.
TEST(ComicAndStoryViews, FoldersSortAccentedNamesAmongTheirLetter)
{
    TComicWindow form({{"Zorro", 1, "A"}, {"\u00C9ditions Sp\u00E9ciales", 1, "B"}, {"Edge", 1, "C"},
                       {"Fantastic", 1, "D"}});
    form->Views()->RefreshListAndTree();
    QStringList names;
    for (const QString& folder : TopFolders(*form))
        names << folder.section(QStringLiteral(" ("), 0, 0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Edge"), QStringLiteral("\u00C9ditions Sp\u00E9ciales"),
                                  QStringLiteral("Fantastic"), QStringLiteral("Zorro")}))
        << names.join(u',').toStdString();
}

TEST(ComicAndStoryViews, OnlyComicsCarryChecksInTheComicListAndOnlyStoriesInTheStoryList)
{
    TComicWindow form({});
    TComic* comic = form.AddComic({"Batman", 1, "First"});
    TComicSection* story = AddStory(form, comic, QStringLiteral("Story"), {});
    TMainViews* views = form->Views();
    EXPECT_TRUE(views->CanCheckListItem(comic));
    EXPECT_FALSE(views->CanCheckListItem(story));
    form->acSectionView->trigger();
    EXPECT_FALSE(views->CanCheckListItem(comic));
    EXPECT_TRUE(views->CanCheckListItem(story));
}

// The read-it switch and the year range are kept in the settings; a stored
// year outside the collection's range is brought into it.
TEST(ComicAndStoryViews, TheReadItSwitchAndYearRangeSurviveARestart)
{
    {
        TComicWindow form({});
        form->SetReadItChoice(2);
        form->tbYear->SetRange(1950, 2020);
        form->tbYear->SetPositions(1960, 1990);
        EXPECT_EQ(form->laYearRange->text(), QStringLiteral("Between 1960 and 1990"));
        form.KeepSettings();
    }
    TComicWindow form({}, [] {
        Prefs->Ini().WriteInteger(QStringLiteral("FilterPanel"), QStringLiteral("YearMax"), 99999);
    });
    EXPECT_EQ(form->ReadItChoice(), 2);
    EXPECT_TRUE(form->btFilterPanelReadItNo->isChecked());
    EXPECT_EQ(form->tbYear->LeftPosition(), 1960);
    EXPECT_EQ(form->tbYear->RightPosition(), form->tbYear->Maximum());
    form->ResetBookFilterPanel();
    EXPECT_EQ(form->ReadItChoice(), 0);
    EXPECT_TRUE(form->tbYear->AtFullRange());
}

} // namespace

namespace {

// The year range adds a year filter only when narrowed, the rating only
// above its minimum.
TEST(ComicAndStoryViews, TheFilterPanelAddsYearAndRatingFiltersOnlyWhenSet)
{
    ik::test::TComicWindow form({});
    form->tbYear->SetRange(1960, 2020);
    form->tbYear->SetPositions(1960, 2020);
    TFilterManager& filters = form.Filters();
    filters.ClearFilterPanelFilters();
    form->AddBookFilterPanelFilters(filters, 0, 0);
    EXPECT_EQ(filters.FilterPanelCount(), 0);
    form->tbYear->SetPositions(1970, 1980);
    form->AddBookFilterPanelFilters(filters, 3, 0);
    ASSERT_EQ(filters.FilterPanelCount(), 2);
    EXPECT_TRUE(filters.FilterPanel(0)->DisplayString().contains(QStringLiteral("3")))
        << filters.FilterPanel(0)->DisplayString().toStdString();
    const QString years = filters.FilterPanel(1)->DisplayString();
    EXPECT_TRUE(years.contains(QStringLiteral("1970")) && years.contains(QStringLiteral("1980"))) << years.toStdString();
    filters.ClearFilterPanelFilters();
}

} // namespace

namespace {

// The year range spans the years the collection holds that read as years
// (a new collection comes with a list of years); other names do not count.
TEST(ComicAndStoryViews, TheYearRangeSpansTheCollectionsNumericYears)
{
    ik::test::TComicWindow form({});
    TDataList* years = form->Root()->GetYearList();
    ASSERT_NE(years, nullptr);
    for (const char* year : {"2105", "abc", "0", "1890", "19x5"})
        years->GetLookupItemByName(QString::fromLatin1(year));
    form->tbYear->SetRange(1960, 2000);
    form->SetBookFilterRanges();
    EXPECT_EQ(form->tbYear->Minimum(), 1890);
    EXPECT_EQ(form->tbYear->Maximum(), 2105);
    EXPECT_TRUE(form->tbYear->AtFullRange()) << "thumbs at the ends stay at the ends";
}

} // namespace

namespace {

// The year slider follows the years the collection holds: after a command
// that changed comics, after New and after opening another collection.
TEST(ComicAndStoryViews, TheYearSliderFollowsEditsAndTheOpenCollection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ik::test::TComicWindow form({{"Alpha", 1, "One"}});
    TDataList* years = form->Root()->GetYearList();
    ASSERT_TRUE(form->tbYear->AtFullRange());
    const int newMinimum = form->tbYear->Minimum();
    const int newMaximum = form->tbYear->Maximum();
    ASSERT_GT(newMinimum, 1700);

    // An edit brought an older year; the next command's end shows it.
    years->GetLookupItemByName(QStringLiteral("1700"));
    const int first = form->Root()->ItemList()->getItem(0)->Id();
    form->Views()->SelectItemByIds({first}, -1, first);
    QCoreApplication::processEvents();
    const int comics = form->Root()->ItemList()->Count();
    form->acDuplicateItemExecute();
    ASSERT_EQ(form->Root()->ItemList()->Count(), comics + 1);
    EXPECT_EQ(form->tbYear->Minimum(), 1700);
    EXPECT_TRUE(form->tbYear->AtFullRange()) << "a thumb at an end stays at the end";
    EXPECT_EQ(form->laYearRange->text(), QStringLiteral("Between 1700 and %1").arg(newMaximum));

    years->GetLookupItemByName(QStringLiteral("2105"));
    const QString path = dir.filePath(QStringLiteral("years.ikv"));
    ASSERT_TRUE(SaveToFile(*form->Root(), path));
    form->NewDatabase();
    EXPECT_EQ(form->tbYear->Minimum(), newMinimum);
    EXPECT_EQ(form->tbYear->Maximum(), newMaximum);
    ASSERT_TRUE(form->OpenDatabase(path));
    EXPECT_EQ(form->tbYear->Minimum(), 1700);
    EXPECT_EQ(form->tbYear->Maximum(), 2105);
    EXPECT_TRUE(form->tbYear->AtFullRange());
}

} // namespace
