// The partial-date frame: the text form, partial dates, keys, the layout by
// locale and the picker.
#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "storage/BookFixtures.h"
#include "ui/common/cClickableImage.h"
#include "ui/edit/frPartialDate.h"

#include <QCalendarWidget>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Gives the frame a year list with three known years. The list belongs to the root, so new years
// that the frame adds can be looked up there afterwards.
class PartialDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made current before the year list is fetched and the frame is filled from it.
        SetCurrentRoot(&root);
        years = root.YearList();
        for (const char* year : {"1999", "2021", "2022"})
            years->GetLookupItemByName(QString::fromLatin1(year));
        frame.FillYears(years);
    }
    // Runs before the members are destroyed, so the current root is reset while the object still
    // exists.
    void TearDown() override { SetCurrentRoot(nullptr); }

    // Sends one key event straight to the widget, whatever has the focus, and returns after it was
    // handled. Press and release are sent separately because the combos react to different ones.
    static void Key(QWidget* target, int key, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Declared before the frame and so destroyed after it; the frame is filled from this root's
    // year list.
    TTestBookRoot root;
    TLookupList* years = nullptr;
    TfrmPartialDate frame;
};

} // namespace

TEST_F(PartialDateTest, TextFormReadsAndWritesAsTheCombosShowIt)
{
    // The text to set, what the three combos must then show, and the text the frame gives back.
    struct Case {
        const char* text;
        const char* day;
        const char* month;
        const char* year;
        const char* back;
    };
    const Case cases[] = {
        {"12-5-2021", "12", "5", "2021", "12-5-2021"},
        // The stored zero-padded form reads back without zeros.
        {"05-03-2021", "5", "3", "2021", "5-3-2021"},
        {"--2021", "", "", "2021", "--2021"},
        {"-5-2021", "", "5", "2021", "-5-2021"},
        {"", "", "", "", ""},
        // A month or day out of range, or no number, stays empty.
        {"40-13-2021", "", "", "2021", "--2021"},
        {"x-y-z", "", "", "", ""},
        // A year the list lacks is typed.
        {"1-2-1850", "1", "2", "1850", "1-2-1850"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A full date goes in first, so a part that the next text should empty would otherwise
        // still show its 9 or 1999.
        frame.SetFromKVXDate(QStringLiteral("9-9-1999"));
        frame.SetFromKVXDate(QString::fromLatin1(c.text));
        EXPECT_EQ(frame.cbDay->currentText(), QString::fromLatin1(c.day));
        EXPECT_EQ(frame.cbMonth->currentText(), QString::fromLatin1(c.month));
        EXPECT_EQ(frame.cbYear->currentText(), QString::fromLatin1(c.year));
        EXPECT_EQ(frame.GetKVXDate(), QString::fromLatin1(c.back));
        EXPECT_EQ(frame.IsEmpty(), QString::fromLatin1(c.back).isEmpty());
    }
}

TEST_F(PartialDateTest, YearsAreListedLatestFirstAndKnownOnesSelected)
{
    ASSERT_EQ(frame.cbYear->count(), 3);
    EXPECT_EQ(frame.cbYear->itemText(0), "2022");
    EXPECT_EQ(frame.cbYear->itemText(2), "1999");
    frame.SetFromKVXDate(QStringLiteral("--2021"));
    // The order is 2022, 2021, 1999, so 2021 is selected at index 1 and not merely typed into the
    // combo.
    EXPECT_EQ(frame.cbYear->currentIndex(), 1);
}

TEST_F(PartialDateTest, PartialDatesGoBothWaysAndATypedYearJoinsTheList)
{
    TPartialDate date(years);
    date.SetYear(years->FindLookupItemByName(QStringLiteral("2021")));
    date.SetMonth(5);
    frame.SetFromPartialDate(date);
    // The day was not set, so its place stays empty in front of the first dash.
    EXPECT_EQ(frame.GetKVXDate(), "-5-2021");

    // 1850 is not among the fixture's years. A partial date holds its year as an item of the list,
    // so writing the date has to add the year there first.
    frame.SetFromKVXDate(QStringLiteral("3-4-1850"));
    TPartialDate written(years);
    frame.SetToPartialDate(written);
    ASSERT_NE(written.Year(), nullptr);
    EXPECT_EQ(written.Year(), years->FindLookupItemByName(QStringLiteral("1850")));
    EXPECT_EQ(written.Month(), 4);
    EXPECT_EQ(written.Day(), 3);

    frame.Empty();
    TPartialDate empty(years);
    // A month is set beforehand to show that an empty frame overwrites what the date held.
    empty.SetMonth(7);
    frame.SetToPartialDate(empty);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(PartialDateTest, F4FillsTodayAndDeleteRemovesTheCharacterAfterTheCaret)
{
    int changed = 0;
    QObject::connect(&frame, &TfrmPartialDate::OnDateChanged, [&changed] { ++changed; });
    // Day and month act on the press, which fills all three combos at once.
    Key(frame.cbMonth, Qt::Key_F4);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(frame.cbMonth->currentText(), QString::number(today.month()));
    EXPECT_EQ(frame.cbDay->currentText(), QString::number(today.day()));
    EXPECT_EQ(frame.cbYear->currentText(), QString::number(today.year()));
    Key(frame.cbMonth, Qt::Key_F4, QEvent::KeyRelease);
    // Press and release together make one report, not two.
    EXPECT_EQ(changed, 1);

    // The year acts on the key's release.
    frame.Empty();
    Key(frame.cbYear, Qt::Key_F4);
    EXPECT_TRUE(frame.IsEmpty());
    Key(frame.cbYear, Qt::Key_F4, QEvent::KeyRelease);
    EXPECT_EQ(frame.cbYear->currentText(), QString::number(today.year()));

    // With the caret after the "1" of "12", Delete takes away the "2" and leaves the caret at 1.
    frame.SetFromKVXDate(QStringLiteral("12-5-2021"));
    // A selection would be deleted as a whole, so it is dropped first.
    frame.cbDay->lineEdit()->deselect();
    frame.cbDay->lineEdit()->setCursorPosition(1);
    Key(frame.cbDay, Qt::Key_Delete);
    EXPECT_EQ(frame.cbDay->currentText(), "1");
    EXPECT_EQ(frame.cbDay->lineEdit()->cursorPosition(), 1);
    // At the end nothing is removed; with a selection the text goes.
    frame.cbDay->lineEdit()->setCursorPosition(1);
    Key(frame.cbDay, Qt::Key_Delete);
    EXPECT_EQ(frame.cbDay->currentText(), "1");
    frame.cbDay->lineEdit()->selectAll();
    Key(frame.cbDay, Qt::Key_Delete);
    EXPECT_EQ(frame.cbDay->currentText(), "");
}

TEST_F(PartialDateTest, CombosFollowTheLocalesDateOrder)
{
    // A short date format and the order of its parts, one letter for each. Separators and the
    // number of letters, as in "M/d/yy", make no difference.
    struct Case {
        const char* format;
        const char* order;
    };
    for (const Case& c : {Case{"yyyy-MM-dd", "ymd"}, Case{"dd/MM/yyyy", "dmy"}, Case{"M/d/yy", "mdy"},
                          Case{"d.M.yyyy", "dmy"}}) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(TfrmPartialDate::PartOrder(QString::fromLatin1(c.format)), QString::fromLatin1(c.order));
        frame.LayoutByDateFormat(QString::fromLatin1(c.format));
        std::vector<QWidget*> expected;
        // Turns the letters into the combos they stand for, so "ymd" becomes year, month, day. The
        // same sequence then has to hold for the tab order and for the positions from left to
        // right.
        for (const char part : std::string(c.order))
            expected.push_back(part == 'y' ? static_cast<QWidget*>(frame.cbYear)
                               : part == 'm' ? static_cast<QWidget*>(frame.cbMonth)
                                             : static_cast<QWidget*>(frame.cbDay));
        EXPECT_EQ(frame.TabChain(), expected);
        frame.resize(300, 50);
        // The positions are only meaningful once the frame is shown and its layout has run.
        frame.show();
        QApplication::processEvents();
        EXPECT_LT(expected[0]->x(), expected[1]->x());
        EXPECT_LT(expected[1]->x(), expected[2]->x());
    }
    // The locale's own short format decides when none is given.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Made after the default was changed, because a new frame takes its order from the locale in
    // force at that time.
    TfrmPartialDate german;
    EXPECT_EQ(german.TabChain().front(), german.cbDay);
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    TfrmPartialDate swedish;
    EXPECT_EQ(swedish.TabChain().front(), swedish.cbYear);
    QLocale::setDefault(saved);
}

TEST_F(PartialDateTest, PickerTakesTheFramesDateAndFillsTheCombos)
{
    frame.show();
    frame.SetFromKVXDate(QStringLiteral("7-8-2021"));
    frame.ShowPicker(QPoint(5, 5));
    EXPECT_TRUE(frame.PickerVisible());
    // The text is in day-month-year order: "7-8-2021" is 7 August.
    EXPECT_EQ(frame.dtPickerDev->selectedDate(), QDate(2021, 8, 7));
    int changed = 0;
    QObject::connect(&frame, &TfrmPartialDate::OnDateChanged, [&changed] { ++changed; });
    // One choice closes the picker, fills all three combos and makes a single report.
    frame.PickerDateChosen(QDate(1999, 12, 31));
    EXPECT_FALSE(frame.PickerVisible());
    EXPECT_EQ(frame.GetKVXDate(), "31-12-1999");
    EXPECT_EQ(changed, 1);
    // 31 February names no day: the picker still opens, the combos keep it.
    frame.SetFromKVXDate(QStringLiteral("31-2-2021"));
    frame.ShowPicker(QPoint(5, 5));
    EXPECT_TRUE(frame.PickerVisible());
    EXPECT_EQ(frame.GetKVXDate(), "31-2-2021");
    // Hidden by hand, so that the last check cannot see the picker that was opened just above.
    frame.dtPickerDev->hide();
    // Disabled, the frame's parts and the picker stay shut.
    frame.SetEnabledSub(false);
    EXPECT_FALSE(frame.cbYear->isEnabled());
    EXPECT_TRUE(frame.isEnabled());
    frame.ShowPicker(QPoint(5, 5));
    EXPECT_FALSE(frame.PickerVisible());
}

TEST_F(PartialDateTest, CaptionShowsWithTheCalendarBesideIt)
{
    frame.show();
    frame.SetCaption(QStringLiteral("Release Date"));
    QApplication::processEvents();
    // Qt reports a child as visible only while its parents are shown, hence the show() above.
    EXPECT_TRUE(frame.laPartialDate->isVisible());
    EXPECT_EQ(frame.Caption(), "Release Date");
    // The calendar begins no more than one pixel before the caption's right edge: a caption at x =
    // 0 with a width of 80 allows 79 or more.
    EXPECT_GE(frame.imCalendar->x(), frame.laPartialDate->x() + frame.laPartialDate->width() - 1);
}
