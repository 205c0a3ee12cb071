/*
 * Checks how the stored font name and list size reach widgets. The tests set values in Prefs,
 * change them through the step and reset calls of TAppFonts, and then run SetFonts over a form.
 * The family goes to the form's controls, while the stored size is meant for the main list and its
 * header.
 */
#include "ui/common/cAppFonts.h"

#include "support/GlobalPrefsScope.h"

#include <QFont>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QLabel>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class AppFontsTest : public testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so preferences are set up
    // afresh and Prefs is usable from the first line of a test.
    ik::test::GlobalPrefsScope mPrefs;
};

TEST_F(AppFontsTest, FirstStartTakesTheSystemFaceAndSizeTen)
{
    Prefs->SetUserFontName(QStringLiteral("MS Sans Serif"));
    // A size of -1 together with this face stands for preferences not yet chosen; SetFonts
    // replaces both and stores the result.
    Prefs->SetUserFontSize(-1);
    QWidget form;
    TAppFonts::SetFonts(&form);
    EXPECT_EQ(Prefs->UserFontSize(), 10);
    EXPECT_EQ(Prefs->UserFontName(), TAppFonts::DefaultFontName());
    EXPECT_EQ(form.font().family(), TAppFonts::DefaultFontName());

    QString name;
    int size = 0;
    Prefs->SetUserFontSize(14);
    // ResetFont hands out the default size of 10 but leaves the stored 14 alone, which
    // getFontValues then returns.
    TAppFonts::ResetFont(name, size);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(Prefs->UserFontSize(), 14);
    TAppFonts::getFontValues(name, size);
    EXPECT_EQ(size, 14);
}

TEST_F(AppFontsTest, ListSizeStepsStopAtZeroAndHaveNoCeiling)
{
    const struct {
        int from;
        void (*step)();
        int to;
    } cases[] = {
        {1, &TAppFonts::DecreaseFontSize, 0},
        {0, &TAppFonts::DecreaseFontSize, 0},
        {11, &TAppFonts::DecreaseFontSize, 10},
        {10, &TAppFonts::IncreaseFontSize, 11},
        {400, &TAppFonts::IncreaseFontSize, 401},
        {25, &TAppFonts::ResetFontSize, 10},
    };
    for (const auto& c : cases) {
        Prefs->SetUserFontSize(c.from);
        c.step();
        EXPECT_EQ(Prefs->UserFontSize(), c.to) << "from " << c.from;
    }
}

TEST_F(AppFontsTest, OnlyTheMainListsTakeTheListSize)
{
    Prefs->SetUserFontName(QStringLiteral("DejaVu Serif"));
    Prefs->SetUserFontSize(15);
    QWidget form;
    QFont designed = form.font();
    // An explicit size of 9 differs from the list size of 15, so a control that wrongly takes the
    // list size is noticed.
    designed.setPointSize(9);
    auto* label = new QLabel(&form);
    label->setFont(designed);
    // The main list sits one level down, so SetFonts has to descend through plain containers to
    // reach it.
    auto* box = new QWidget(&form);
    auto* mainList = new QTreeView(box);
    mainList->setObjectName(QStringLiteral("tlMain"));
    mainList->setFont(designed);
    auto* otherList = new QTreeView(&form);
    otherList->setFont(designed);
    QWidget filterEditor;
    // The list inside this editor is also called "tlMain", yet it must keep its 9 points: the
    // object name alone does not make a main list.
    filterEditor.setObjectName(QStringLiteral("fmFilterTree"));
    auto* filterList = new QTreeView(&filterEditor);
    filterList->setObjectName(QStringLiteral("tlMain"));
    filterList->setFont(designed);

    TAppFonts::SetFonts(&form);
    TAppFonts::SetFonts(&filterEditor);

    for (QWidget* control : {static_cast<QWidget*>(label), static_cast<QWidget*>(otherList),
                             static_cast<QWidget*>(filterList), static_cast<QWidget*>(mainList)})
        EXPECT_EQ(control->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(label->font().pointSize(), 9);
    EXPECT_EQ(otherList->font().pointSize(), 9);
    EXPECT_EQ(filterList->font().pointSize(), 9);
    EXPECT_EQ(mainList->font().pointSize(), 15);

    QFont font;
    // The family still comes from the preference, but the size is 11 and not the stored 15.
    TAppFonts::SetFont(font, false, 3);
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Serif"));
}

// Larger fonts and then a reset: the list's header and scroll bars follow
// the rows both ways; nothing keeps a size from the steps in between.
TEST_F(AppFontsTest, TheMainListsHeaderFollowsTheListSizeBackToTheStart)
{
    Prefs->SetUserFontName(QStringLiteral("DejaVu Sans"));
    Prefs->SetUserFontSize(TAppFonts::kDefaultListSize);
    QWidget form;
    auto* list = new QTreeView(&form);
    list->setObjectName(QStringLiteral("tlMain"));
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Series"), QStringLiteral("Issue")});
    list->setModel(&model);
    TAppFonts::SetFonts(&form);
    // Taken at the starting size, as the baseline that the header must return to exactly after the
    // reset.
    const int headerHeight = list->header()->sizeHint().height();
    ASSERT_EQ(list->font().pointSize(), 10);
    EXPECT_EQ(list->header()->font().pointSize(), 10);

    // A step changes the stored size and SetFonts carries it to the widgets. Applying it in every
    // round, from 10 up to 16, gives a leftover size the chance to show.
    for (int step = 0; step < 6; ++step) {
        TAppFonts::IncreaseFontSize();
        TAppFonts::SetFonts(&form);
    }
    EXPECT_EQ(list->font().pointSize(), 16);
    EXPECT_EQ(list->header()->font().pointSize(), 16);
    EXPECT_GT(list->header()->sizeHint().height(), headerHeight);

    TAppFonts::ResetFontSize();
    TAppFonts::SetFonts(&form);
    EXPECT_EQ(list->font().pointSize(), 10);
    EXPECT_EQ(list->header()->font().pointSize(), 10);
    EXPECT_EQ(list->header()->sizeHint().height(), headerHeight);
    EXPECT_EQ(list->header()->font().family(), QStringLiteral("DejaVu Sans"));
}

} // namespace
