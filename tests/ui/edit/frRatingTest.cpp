// The rating frame, the rating pop-up and the pre-fill frame of a
// multi-value field.
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cUserDefined.h"
#include "support/ModalDialogs.h"
#include "ui/edit/EditFormFixtures.h"
#include "ui/edit/fPickItemSelection.h"
#include "ui/common/cAppSkins.h"
#include "ui/edit/fEditRating.h"
#include "ui/edit/frMultiLookupField.h"
#include "ui/edit/frRating.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace ik::test;

// The slider and the stars show one rating, and each follows the other. Reports are counted to see
// that setting the value in code stays silent and that one bar following the other adds no second
// report.
TEST(RatingFrameTest, BarsStayInStepAndOnlyTheUsersMovesAreReported)
{
    TfrmRating frame;
    int changed = 0;
    QObject::connect(&frame, &TfrmRating::OnRatingChanged, [&changed] { ++changed; });
    // A negative rating means none and is shown as 0.
    frame.SetRating(-1);
    EXPECT_EQ(frame.Rating(), 0);
    frame.SetRating(3);
    EXPECT_EQ(frame.Rating(), 3);
    EXPECT_EQ(frame.tbRatingSlider->value(), 3);
    EXPECT_EQ(changed, 0);
    // The slider moved by hand: the stars follow, one report.
    frame.tbRatingSlider->setValue(4);
    EXPECT_EQ(frame.tbRatingStars->value(), 4);
    EXPECT_EQ(changed, 1);
    // Now the other way round: the stars move and the slider follows. The count goes from 1 to 2,
    // not 3.
    frame.tbRatingStars->setValue(7);
    EXPECT_EQ(frame.tbRatingSlider->value(), 7);
    EXPECT_EQ(changed, 2);
    // The range holds every rating of a comic.
    frame.SetRating(10);
    EXPECT_EQ(frame.Rating(), 10);
    frame.SetCaption(QStringLiteral("My Rating"));
    EXPECT_EQ(frame.Caption(), "My Rating");
}

TEST(RatingFrameTest, WheelMovesTheBarsOnlyWhenAllowed)
{
    TfrmRating frame;
    frame.resize(205, 105);
    frame.show();
    frame.SetRating(5);
    // An angle of -120 is one notch down. The event goes straight to the bar, so the mouse need
    // not be there.
    const auto wheel = [](QWidget* target) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    frame.SetAllowScroll(false);
    EXPECT_FALSE(frame.AllowScroll());
    // With scrolling off both bars have to ignore the wheel, since a move of either would change
    // the rating.
    wheel(frame.tbRatingStars);
    wheel(frame.tbRatingSlider);
    EXPECT_EQ(frame.Rating(), 5);
    frame.SetAllowScroll(true);
    wheel(frame.tbRatingSlider);
    // Only the fact that it moved is checked, not how far. The next line then shows that the
    // rating moved along.
    EXPECT_NE(frame.tbRatingSlider->value(), 5);
    EXPECT_EQ(frame.Rating(), frame.tbRatingSlider->value());
}

TEST(RatingFrameTest, DisablingResetsAndGreysBothBars)
{
    TfrmRating frame;
    frame.SetRating(6);
    EXPECT_FALSE(frame.IsMin());
    // Disabling also drops the rating of 6 to the minimum, so a caller who needs it later has to
    // keep it.
    frame.DisableSliders();
    EXPECT_TRUE(frame.IsMin());
    EXPECT_EQ(frame.tbRatingSlider->value(), frame.tbRatingSlider->minimum());
    EXPECT_FALSE(frame.tbRatingStars->isEnabled());
    EXPECT_FALSE(frame.tbRatingSlider->isEnabled());
    // The filled part of the stars takes the skin's colour for cleared fields while disabled, and
    // its own colour again once enabled.
    EXPECT_EQ(frame.tbRatingStars->CompletedColor(), TAppSkins::GetClearFieldColor());
    frame.EnableSliders();
    EXPECT_TRUE(frame.tbRatingStars->isEnabled());
    EXPECT_EQ(frame.tbRatingStars->CompletedColor(), QColor(0x96, 0x70, 0x0A));
    frame.SetRating(4);
    frame.ResetSliders();
    EXPECT_TRUE(frame.IsMin());
    EXPECT_EQ(frame.tbRatingSlider->value(), 0);
}

// The pop-up opens at the mouse. On an axis where it would cross the screen's edge, it is moved
// back by its own width or height, so it ends at the mouse instead.
TEST(RatingDialogTest, OpensLeftOfOrAboveTheMouseAtTheScreensEdges)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(230, 57);
    struct Case {
        QPoint mouse;
        QPoint expected;
    };
    // From 1800 the right edge would be 2030, beyond 1920, so x becomes 1800 - 230 = 1570. From
    // 1050 the bottom would be 1107, beyond 1080, so y becomes 1050 - 57 = 993. In the last case
    // 1690 + 230 = 1920 and 1023 + 57 = 1080 just fit, so nothing moves.
    for (const Case& c : {Case{{100, 100}, {100, 100}}, Case{{1800, 100}, {1570, 100}},
                          Case{{100, 1050}, {100, 993}}, Case{{1900, 1070}, {1670, 1013}},
                          Case{{1690, 1023}, {1690, 1023}}}) {
        EXPECT_EQ(TfmEditRating::PopupPosition(c.mouse, size, screen), c.expected);
    }
    // A second screen to the right counts from its own left edge.
    EXPECT_EQ(TfmEditRating::PopupPosition({3800, 10}, size, QRect(1920, 0, 1920, 1080)), QPoint(3570, 10));
}

TEST(RatingDialogTest, ReturnsTheStarsSliderAndOpensANegativeRatingAtZero)
{
    // Set up before OpenForm, which blocks until these steps close the form.
    WhenModal<TfmEditRating>([](TfmEditRating* form) {
        EXPECT_EQ(form->tbRatingStarSlider->value(), 0);
        form->tbRatingStarSlider->setValue(8);
        EXPECT_EQ(form->tbRating->value(), 8);
        form->btOk->click();
    });
    // The variable goes in as the rating to start with and comes out as the one chosen.
    int rating = -1;
    EXPECT_TRUE(TfmEditRating::OpenForm(nullptr, QPoint(10, 10), rating));
    EXPECT_EQ(rating, 8);

    // Closed without OK: false, and still the slider's position.
    WhenModal<TfmEditRating>([](TfmEditRating* form) {
        EXPECT_EQ(form->tbRatingStarSlider->value(), 8);
        form->tbRatingStarSlider->setValue(2);
        form->reject();
    });
    // The variable is overwritten even on a false result, so a caller must check the result before
    // using the rating.
    EXPECT_FALSE(TfmEditRating::OpenForm(nullptr, QPoint(10, 10), rating));
    EXPECT_EQ(rating, 2);
}

TEST(RatingDialogTest, ReleasingTheMouseOnTheStarsMovesTheSlider)
{
    TfmEditRating form(nullptr);
    form.SetStart(1, QPoint(0, 0));
    form.show();
    // Stands for the stars' state after a drag. The release that follows is what has to bring the
    // slider to 6.
    form.tbRating->setValue(6);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(form.tbRating, &release);
    EXPECT_EQ(form.tbRatingStarSlider->value(), 6);
    form.reject();
    // The rating can still be read after the form was rejected.
    EXPECT_EQ(form.Rating(), 6);
}

TEST(PrefillMultiLookupTest, CommaTextRoundTripsAndThePreviewJoinsWithBlanks)
{
    // The comma text to set, the values read from it, and the preview built from those values.
    struct Case {
        const char* text;
        QStringList values;
        const char* preview;
    };
    // Quotes hold a value with a comma together, and a doubled quote inside them stands for one. A
    // blank after a comma belongs to the value: "Ann, Bob" gives " Bob", and since the preview
    // joins with ", ", two blanks show there.
    const Case cases[] = {
        {"Ann,Bob", {"Ann", "Bob"}, "Ann, Bob"},
        {"Ann, Bob", {"Ann", " Bob"}, "Ann,  Bob"},
        {"\"Smith, Jo\",Bob", {"Smith, Jo", "Bob"}, "Smith, Jo, Bob"},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}, "say \"hi\""},
        {"", {}, ""},
    };
    TfrmPrefillMultiLookup frame(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        frame.SetValue(QString::fromUtf8(c.text));
        EXPECT_EQ(frame.Values(), c.values);
        EXPECT_EQ(frame.edPreviewLookupField->text(), QString::fromUtf8(c.preview));
        // Quotes come back only where they are needed, as around "Smith, Jo", so each text returns
        // unchanged.
        EXPECT_EQ(frame.Value(), QString::fromUtf8(c.text));
    }
    EXPECT_FALSE(frame.edPreviewLookupField->isEnabled());
    frame.SetCaption(QStringLiteral("Creators"));
    EXPECT_EQ(frame.Caption(), "Creators");
    // Without a field the button does nothing.
    frame.imAddItemsClick();
    EXPECT_EQ(frame.Values(), QStringList());
}

namespace {

class PrefillPickTest : public EditFormTest {};

} // namespace

TEST_F(PrefillPickTest, ThePickDialogGetsTheValuesAndANewNameJoinsTheList)
{
    TUserDefinedField* owners =
        root.MetaInfo()->AddUserField(QStringLiteral("Owners"), QStringLiteral("multilookup"), -1, -1, {kListTypeMain});
    TLookupListInfo* info = root.MetaInfo()->LookupListInfoList().getListInfoFromField(owners->DataField());
    ASSERT_NE(info, nullptr);
    // Only Ann is in the pick list. Zed, named in the frame's value below, is missing from it.
    info->List()->GetLookupItemByName(QStringLiteral("Ann"));
    QWidget form;
    TfrmPrefillMultiLookup frame(&form, owners->DataField());
    frame.SetValue(QStringLiteral("Ann,Zed"));
    // Must be set before the click, which does not return until the dialog is closed.
    WhenModal<TfmPickItemSelection>([](TfmPickItemSelection* dialog) { dialog->reject(); });
    frame.imAddItemsClick();
    // The missing name was added to the pick list; Cancel keeps the values.
    EXPECT_NE(info->List()->FindLookupItemByName(QStringLiteral("Zed")), nullptr);
    EXPECT_EQ(frame.Value(), "Ann,Zed");
    // OK: the values are the names of the chosen entries.
    WhenModal<TfmPickItemSelection>([](TfmPickItemSelection* dialog) { dialog->SelectAndClose(); });
    // The dialog is closed without touching the choice, so getting both names back shows that they
    // were already chosen when it opened.
    frame.imAddItemsClick();
    EXPECT_EQ(frame.Value(), "Ann,Zed");
}
