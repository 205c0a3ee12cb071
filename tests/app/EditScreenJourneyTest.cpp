// The comic edit screen as a person uses it from the main window: the
// trade-paperback command followed by a step to another comic, and the
// Next and Previous keys from wherever the focus is.
#include "ProgramJourney.h"

#include "ui/edit/fComicItemServices.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using namespace ik::test;

void ClickTab(QTabWidget* pages, QWidget* page)
{
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->indexOf(page)).center());
}

class EditScreenJourneyTest : public ProgramJourneyTest {};

// Add TPB Issues, then Next or Previous, then Cancel on the comic shown
// then: the comic that took the issues was handed back with them, so they
// leave the collection as OK would have taken them; nothing is doubled.
TEST_F(EditScreenJourneyTest, AddTpbIssuesThenAStepThenCancelKeepsTheMergeOnce)
{
    const struct {
        const char* name;
        int row;
        bool next;
    } cases[] = {{"Next", 0, true}, {"Previous", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOn(2, false);
        const std::vector<TSavedComic> before = ReadCollection(collection);
        ASSERT_EQ(before.size(), 2u);
        int sectionsBefore = 0;
        for (const TSavedComic& comic : before)
            sectionsBefore += comic.sections;

        int shownSections = -1;
        int rowsAfterMerge = -1;
        const int result = RunEditing(
            c.row,
            [&](TfmComic* screen) {
                // The add screen in its trade-paperback mode adds three issues.
                ComicFormServices().AddTPBIssues = [](QWidget*, TSeriesLookupItem*, std::vector<TComic*>& added) {
                    auto* root = static_cast<TComicRoot*>(CurrentRoot());
                    for (int i = 1; i <= 3; ++i) {
                        auto* issue = static_cast<TComic*>(root->ItemList()->AddNew());
                        issue->MainComicSection()->SetTitle(QStringLiteral("Collected issue %1").arg(i));
                        added.push_back(issue);
                    }
                    return true;
                };
                ClickTab(screen->pcMain, screen->tsSection);
                shownSections = screen->lvSections->topLevelItemCount();
                auto* bar = screen->tsSection->findChild<QToolBar*>(QStringLiteral("barSections"));
                ASSERT_NE(bar, nullptr);
                QWidget* button = bar->widgetForAction(screen->cmdAddTPBIssues);
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isVisible()) << "the command shows on the contents tab's bar";
                QTest::mouseClick(button, Qt::LeftButton);
                rowsAfterMerge = screen->lvSections->topLevelItemCount();
                QTest::mouseClick(c.next ? screen->btNext : screen->btPrevious, Qt::LeftButton);
                QTest::mouseClick(screen->btCancel, Qt::LeftButton);
            },
            true);
        ComicFormServices().AddTPBIssues = nullptr;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(rowsAfterMerge, shownSections + 3) << "the screen shows the merged issues";

        const std::vector<TSavedComic> after = ReadCollection(collection);
        EXPECT_EQ(after.size(), 2u) << Titles(after).join(QLatin1Char('|')).toStdString();
        int sectionsAfter = 0;
        int tpbs = 0;
        for (const TSavedComic& comic : after) {
            sectionsAfter += comic.sections;
            tpbs += comic.tpb ? 1 : 0;
            EXPECT_FALSE(comic.title.startsWith(QStringLiteral("Collected issue"))) << "merged issues left";
        }
        EXPECT_EQ(sectionsAfter, sectionsBefore + 3) << "the TPB holds the three issues once";
        EXPECT_GE(tpbs, 1);
    }
}

// Widgets a person types into, one of each kind on the page.
QWidget* FirstField(QWidget* page)
{
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(page) || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
            qobject_cast<QTreeWidget*>(widget))
            return widget;
    }
    return nullptr;
}

// Alt+N and Alt+P step whatever field has the focus, on every page: no
// label or button of the screen takes those letters from them.
TEST_F(EditScreenJourneyTest, AltNAndAltPStepFromEveryPage)
{
    StartOn(3, false);
    QStringList steps;
    const int result = RunEditing(
        0,
        [&steps](TfmComic* screen) {
            // Where the screen stands: 0 first, 1 between, 2 last.
            const auto position = [screen] {
                return !screen->btPrevious->isEnabled() ? 0 : !screen->btNext->isEnabled() ? 2 : 1;
            };
            // Keys go to the active window, as on a desktop.
            QApplication::setActiveWindow(screen);
            int expected = 0;
            bool forward = true;
            for (int index = 0; index < screen->pcMain->count(); ++index) {
                QWidget* page = screen->pcMain->widget(index);
                if (!screen->pcMain->isTabVisible(index) || !screen->pcMain->isTabEnabled(index))
                    continue;
                ClickTab(screen->pcMain, page);
                QWidget* field = FirstField(page);
                if (!field)
                    continue;
                field->setFocus();
                QWidget* focused = QApplication::focusWidget();
                ASSERT_NE(focused, nullptr);
                if (expected == 2)
                    forward = false;
                else if (expected == 0)
                    forward = true;
                const TDataItem* shown = screen->Item();
                QTest::keyClick(focused, forward ? Qt::Key_N : Qt::Key_P, Qt::AltModifier);
                expected += forward ? 1 : -1;
                const QString step = QStringLiteral("%1 in %2 (%3)")
                                         .arg(forward ? QStringLiteral("Alt+N") : QStringLiteral("Alt+P"),
                                              screen->pcMain->tabText(index),
                                              QString::fromLatin1(field->metaObject()->className()));
                steps << step;
                EXPECT_NE(screen->Item(), shown) << step.toStdString();
                EXPECT_EQ(position(), expected) << step.toStdString();
                expected = position();
            }
            QTest::mouseClick(screen->btCancel, Qt::LeftButton);
        },
        true);
    EXPECT_EQ(result, 0);
    EXPECT_GE(steps.size(), 4) << steps.join(QLatin1String(", ")).toStdString();
}

} // namespace
