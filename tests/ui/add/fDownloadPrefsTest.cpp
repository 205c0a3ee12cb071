/*
 * Exercises the add and update settings dialog against the global comic preferences: what it shows
 * for stored rules, what OK and Cancel write back, how it is laid out with and without the add
 * column, and when the wheel moves its rows. The layout tests build the dialog on the stack and
 * show it without blocking. The OK and Cancel test goes through the static OpenForm instead, which
 * hands back a result once the dialog is closed, so its answer has to be queued before the call.
 * Every test reads or sets rules through the same ComicPrefs global that the dialog uses.
 */
#include "ui/add/fDownloadPrefs.h"

#include "services/cComicPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// A parentless dialog that a test can own on the stack, so it can be inspected after show()
// without anything having to close it first.
class TTestDownloadPrefs : public TfmDownloadPrefs {
public:
    TTestDownloadPrefs() : TfmDownloadPrefs(nullptr) {}
};

class DownloadPrefsTest : public ::testing::Test {
protected:
    // Held as a member so that it spans the whole test body; the tests change ComicPrefs freely
    // and do not put the old values back themselves.
    ik::test::GlobalPrefsScope mPrefs;
};

// Closes the next modal dialog with the button of the given name, after
// letting the test change it.
void AnswerNextDialog(const char* button, std::function<void(TfmDownloadPrefs&)> change = {})
{
    // The zero timer fires on the next pass of an event loop, which is the one running inside
    // OpenForm, so this must be called before the dialog is opened. The button name is captured as
    // a bare pointer and has to outlive the call, as a string literal does.
    QTimer::singleShot(0, [button, change] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TfmDownloadPrefs*>(widget);
            // A form that exists but is not on screen is passed over, so the answer goes to the
            // dialog being shown.
            if (!form || !form->isVisible())
                continue;
            // The change comes before the click, so the OK handling already sees the edited
            // combos.
            if (change)
                change(*form);
            // A button name that is not found closes the form instead of leaving the test waiting
            // on an open dialog.
            if (auto* target = form->findChild<QPushButton*>(QString::fromLatin1(button)))
                target->click();
            else
                form->close();
            // The click may end and destroy the form, while the widget list was taken before it;
            // going on could touch a dead pointer. One call therefore answers one dialog.
            return;
        }
    });
}

} // namespace

TEST_F(DownloadPrefsTest, ShowsTheStoredRulesWithTheFixedRows)
{
    // Stored before the form is built, so the combos can show these values only by reading the
    // preferences.
    ComicPrefs->SetUpdateRule(TComicRuleField::Plot, kUpdateReplace);
    ComicPrefs->SetAddRule(TComicRuleField::BackCover, dbWrapAround);
    ComicPrefs->SetDownloadKeyInfo(2);
    TTestDownloadPrefs form;
    form.show();

    // The combo index is compared with the rule constant itself: rows stand in the order of the
    // stored values, and reordering the items would change what a saved rule means.
    EXPECT_EQ(form.Combo(QStringLiteral("cbUpdatePlot"))->currentIndex(), kUpdateReplace);
    EXPECT_EQ(form.Combo(QStringLiteral("cbUpdatePlot"))->count(), 3);
    EXPECT_EQ(form.Combo(QStringLiteral("cbDownloadPlot"))->count(), 2);
    EXPECT_EQ(form.Combo(QStringLiteral("cbDownloadBackCover"))->count(), 3);
    EXPECT_EQ(form.Combo(QStringLiteral("cbDownloadBackCover"))->currentIndex(), dbWrapAround);
    EXPECT_EQ(form.Combo(QStringLiteral("cbDownloadKeyInfo"))->currentIndex(), 2);
    // The key row's update combo holds "leave" alone; the series is always taken.
    QComboBox* keyUpdate = form.Combo(QStringLiteral("cbUpdateKeyInfo"));
    EXPECT_EQ(keyUpdate->count(), 1);
    EXPECT_FALSE(keyUpdate->isEnabled());
    QComboBox* series = form.Combo(QStringLiteral("cbDownloadSeries"));
    EXPECT_EQ(series->currentIndex(), 1);
    EXPECT_FALSE(series->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Add and Update Settings"));
    EXPECT_EQ(form.HelpKeyword(), QStringLiteral("add-update-auto"));
    EXPECT_EQ(form.ShowBeforeUpdating()->isChecked(), ComicPrefs->ShowDownloadSettingsBeforeUpdate());
}

TEST_F(DownloadPrefsTest, OkWritesEveryRuleButTheSeriesAndCancelNothing)
{
    const int plotBefore = ComicPrefs->UpdateRule(TComicRuleField::Plot);
    AnswerNextDialog("btCancel", [plotBefore](TfmDownloadPrefs& form) {
        // Picks a value that differs from the stored one whichever that is, so a write made on
        // Cancel would show in the check that follows.
        form.Combo(QStringLiteral("cbUpdatePlot"))->setCurrentIndex(plotBefore == kUpdateReplace ? kUpdateLeave
                                                                                                  : kUpdateReplace);
    });
    // Cancel gives 2 and OK, further down, gives 1.
    EXPECT_EQ(TfmDownloadPrefs::OpenForm(nullptr, true, true), 2);
    EXPECT_EQ(ComicPrefs->UpdateRule(TComicRuleField::Plot), plotBefore);

    AnswerNextDialog("btOK", [](TfmDownloadPrefs& form) {
        form.Combo(QStringLiteral("cbUpdatePlot"))->setCurrentIndex(kUpdateLeave);
        form.Combo(QStringLiteral("cbDownloadCreators"))->setCurrentIndex(0);
        form.Combo(QStringLiteral("cbDownloadBackCover"))->setCurrentIndex(dbNever);
        form.Combo(QStringLiteral("cbDownloadKeyInfo"))->setCurrentIndex(0);
        form.ShowBeforeUpdating()->setChecked(false);
    });
    EXPECT_EQ(TfmDownloadPrefs::OpenForm(nullptr, true, true), 1);
    EXPECT_EQ(ComicPrefs->UpdateRule(TComicRuleField::Plot), kUpdateLeave);
    EXPECT_EQ(ComicPrefs->AddRule(TComicRuleField::Creators), 0);
    EXPECT_EQ(ComicPrefs->AddRule(TComicRuleField::BackCover), dbNever);
    EXPECT_EQ(ComicPrefs->DownloadKeyInfo(), 0);
    EXPECT_FALSE(ComicPrefs->ShowDownloadSettingsBeforeUpdate());
    EXPECT_EQ(ComicPrefs->AddRule(TComicRuleField::Series), 1);
}

// Opened for updates only (the sync screen, the main window): the add
// column is gone and the dialog is narrower, at a width that stays.
TEST_F(DownloadPrefsTest, UpdateOnlyHidesTheAddColumnAndFixesTheNarrowerWidth)
{
    TTestDownloadPrefs both;
    // Stays shown beside the second form, because its laid-out width is the measure for "narrower"
    // at the end.
    both.show();
    EXPECT_EQ(both.AddColumn()->width(), TfmDownloadPrefs::kAddColumnWidth);
    TTestDownloadPrefs form;
    // The first flag is for the update column, the second for the add column; they are set before
    // show() so the first layout already has the right columns.
    form.SetColumns(true, false);
    form.show();
    EXPECT_FALSE(form.AddColumn()->isVisible());
    EXPECT_TRUE(form.UpdateColumn()->isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Update Settings"));
    EXPECT_EQ(form.HelpKeyword(), QStringLiteral("update-auto"));
    // Narrower, though never so narrow that the check box is cut off.
    EXPECT_LT(form.minimumWidth(), both.width());
    EXPECT_EQ(form.maximumWidth(), form.minimumWidth());
}

TEST_F(DownloadPrefsTest, TheWheelScrollsTheRowsOnlyOverTheScrollBox)
{
    TTestDownloadPrefs form;
    // A height of 400 leaves the rows taller than their box; without an overflow the bar would
    // have no range and the wheel nothing to move.
    form.resize(form.width(), 400);
    form.show();
    // The scroll range is settled by the layout, which needs the pending events to run first.
    QApplication::processEvents();
    QScrollBar* bar = form.Controls()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint inside = form.Controls()->mapToGlobal(QPoint(10, 10));
    // One wheel notch towards the user is -120 and takes the bar from 0 to 120.
    EXPECT_TRUE(form.sbControlsMouseWheel(inside, -120));
    EXPECT_EQ(bar->value(), 120);
    const QPoint outside = form.Controls()->mapToGlobal(QPoint(-50, -50));
    // This notch goes the other way and would bring the bar back to 0 if it were taken, so an
    // unchanged 120 proves it was ignored.
    EXPECT_FALSE(form.sbControlsMouseWheel(outside, 120));
    EXPECT_EQ(bar->value(), 120);
}

// Every label, heading, the check box and the buttons show their whole text inside their
// own box and inside the dialog, at the default font and at a larger one.
TEST_F(DownloadPrefsTest, NoLabelOrCheckBoxIsCutOffAtTheDefaultOrALargerFont)
{
    // The font belongs to the whole application, so the original is kept and put back at the end
    // for the tests that run later in this process.
    const QFont original = QApplication::font();
    for (const int extraPoints : {0, 6}) {
        SCOPED_TRACE(extraPoints);
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() + extraPoints);
        QApplication::setFont(font);
        for (const bool showAdd : {true, false}) {
            TTestDownloadPrefs form;
            form.SetColumns(true, showAdd);
            form.show();
            QApplication::processEvents();
            const QRect columns = form.Controls()->widget()->rect();
            for (QWidget* widget : form.findChildren<QWidget*>()) {
                if (!widget->isVisible() || !(qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)))
                    continue;
                SCOPED_TRACE(widget->objectName().toStdString());
                QString text;
                if (auto* label = qobject_cast<QLabel*>(widget))
                    text = label->text();
                else
                    text = static_cast<QAbstractButton*>(widget)->text();
                SCOPED_TRACE(text.toStdString());
                const QSize needed = widget->sizeHint();
                // Measured in a box far larger than the text and with no wrap flag, this gives the
                // full unwrapped extent, a second measure beside the widget's own size hint.
                const QRect textBox = widget->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), 0, text);
                EXPECT_GE(widget->width(), std::max(needed.width(), textBox.width()));
                EXPECT_GE(widget->height(), std::max(needed.height(), textBox.height()));
                // Inside the dialog (or, for the rows, inside the scrolled
                // columns, which the dialog shows without a sideways bar).
                const QWidget* frame = form.Controls()->widget()->isAncestorOf(widget) ? form.Controls()->widget()
                                                                                       : static_cast<QWidget*>(&form);
                // mapTo needs an ancestor of the widget, which is why the frame is chosen first:
                // the scrolled columns for a row, the dialog itself for the rest.
                const QRect placed(widget->mapTo(frame, QPoint(0, 0)), widget->size());
                EXPECT_TRUE((frame == &form ? form.rect() : columns).contains(placed));
                if (frame != &form)
                    EXPECT_LE(placed.right(), form.Controls()->viewport()->width());
            }
        }
    }
    QApplication::setFont(original);
}
