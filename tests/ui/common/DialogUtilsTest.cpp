/*
 * Checks the helper functions behind the dialogs: filter strings turned into type lists and Qt
 * name filters, border and control scaling, text shortening, focus checks, message boxes and
 * slider styling. The tests call a helper with known input and compare what comes back or what
 * changed on the widget. The message box test has to work in reverse order: the helpers block
 * until the box is answered, so the click is queued on a zero timer before the call.
 */
#include "services/ProductInfo.h"
#include "ui/common/DialogUtils.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QFontMetrics>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DialogUtils, FileTypesFromTheClassicFilter)
{
    // Names and masks alternate between the bars, so four pieces make two types; a mask list such
    // as "*.jpg;*.png" stays one string.
    const QList<TFileType> types = FileTypesFromFilter("Pictures|*.jpg;*.png|All|*.*");
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].mDisplayName, QStringLiteral("Pictures"));
    EXPECT_EQ(types[0].mFileMask, QStringLiteral("*.jpg;*.png"));
    EXPECT_EQ(types[1].mFileMask, QStringLiteral("*.*"));
    // An odd last piece is ignored.
    EXPECT_EQ(FileTypesFromFilter("Pictures|*.jpg|All").size(), 1);
    EXPECT_TRUE(FileTypesFromFilter("").isEmpty());

    TFileDialogData dialog;
    dialog.mFilter = "Pictures|*.jpg;*.png|All|*.*";
    // The index is stored as given, and the one chosen path has to reach both mFileName and
    // mFiles.
    ApplyFileDialogChoice(dialog, {"/tmp/a.txt"}, 2);
    EXPECT_EQ(dialog.mFilterIndex, 2);
    EXPECT_EQ(dialog.mFileName, QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(dialog.mFiles, QStringList{"/tmp/a.txt"});
}

// The dialog lists each type with its masks once, in the form it reads
// (masks separated by blanks); names that show their masks keep them.
TEST(DialogUtils, TheDialogShowsEachTypesMasksOnce)
{
    // Masks are added unless the name already shows those same masks. "Old Pictures (*.bmp)" shows
    // a different mask than "*.jpg", and "(scanned)" is no mask at all, so both get a second pair
    // of brackets.
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"Comic Collections (*.ikv)|*.ikv", {"Comic Collections (*.ikv)"}},
        {"Pictures|*.jpg;*.png|All Files (*.*)|*.*", {"Pictures (*.jpg *.png)", "All Files (*.*)"}},
        {"Pictures (*.jpg;*.png)|*.jpg;*.png", {"Pictures (*.jpg *.png)"}},
        {"Old Pictures (*.bmp)|*.jpg", {"Old Pictures (*.bmp) (*.jpg)"}},
        {"Pictures (scanned)|*.jpg", {"Pictures (scanned) (*.jpg)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilters(QString::fromLatin1(c.filter)), c.expected) << c.filter;
}

TEST(DialogUtils, FormBordersScaleWithTheResolution)
{
    // Only the borders grow, not the client area. They are 400 - 384 = 16 wide and 300 - 262 = 38
    // high; at 144 against 96 they become 24 and 57, giving 384 + 24 = 408 and 262 + 57 = 319.
    EXPECT_EQ(ScaleFormBorders({400, 300}, {384, 262}, 144), QSize(408, 319));
    EXPECT_EQ(ScaleFormBorders({400, 300}, {384, 262}, 96), QSize(400, 300));
}

TEST(DialogUtils, GrowControlScaledAtDesignResolutionChangesNothing)
{
    QWidget control;
    control.resize(100, 50);
    GrowControlScaled(&control, 35, 45);
    // The offscreen screen works at the design resolution.
    EXPECT_EQ(control.size(), QSize(100, 50));
}

TEST(DialogUtils, FitTextToWidth)
{
    const QFontMetrics metrics(QFont("Sans", 10));
    const QString text = "A rather long series title";
    EXPECT_EQ(FitTextToWidth(text, metrics, metrics.horizontalAdvance(text)), text);
    // The three dots are the least that comes back, even where they are one pixel wider than the
    // room allowed.
    EXPECT_EQ(FitTextToWidth(text, metrics, metrics.horizontalAdvance("...") - 1), QStringLiteral("..."));

    const int width = metrics.horizontalAdvance("A rather...");
    const QString fitted = FitTextToWidth(text, metrics, width);
    EXPECT_TRUE(fitted.endsWith("..."));
    EXPECT_LE(metrics.horizontalAdvance(fitted), width);
    // The kept part is the longest that fits beside the "...".
    const int room = width - metrics.horizontalAdvance("...");
    // The last three characters are the dots, so the rest is the number of characters taken from
    // the text.
    const qsizetype kept = fitted.size() - 3;
    EXPECT_LE(metrics.horizontalAdvance(text.left(kept)), room);
    EXPECT_GT(metrics.horizontalAdvance(text.left(kept + 1)), room);
}

TEST(DialogUtils, IsFocusableWithin)
{
    // No window is shown in this test, so isVisible() is false for the edit throughout; the check
    // has to tell a widget hidden on purpose from one whose window is not yet open. The edit sits
    // two levels down, so a direct parent comparison would not do.
    QWidget container;
    QWidget inner(&container);
    auto* edit = new QLineEdit(&inner);
    auto* radio = new QRadioButton(&container);
    QWidget elsewhere;
    auto* outside = new QLineEdit(&elsewhere);

    EXPECT_TRUE(IsFocusableWithin(edit, &container));
    EXPECT_FALSE(IsFocusableWithin(radio, &container));
    EXPECT_FALSE(IsFocusableWithin(outside, &container));
    EXPECT_FALSE(IsFocusableWithin(nullptr, &container));

    // Each condition is broken alone and put back before the next, so that a failure points to a
    // single cause.
    edit->setEnabled(false);
    EXPECT_FALSE(IsFocusableWithin(edit, &container));
    edit->setEnabled(true);
    edit->hide();
    EXPECT_FALSE(IsFocusableWithin(edit, &container));
    edit->show();
    container.hide();
    EXPECT_FALSE(IsFocusableWithin(edit, &container));
}

TEST(DialogUtils, MessageDialogsAnswerWithModalResults)
{
    const auto answerWith = [](QMessageBox::StandardButton button) {
        // The timer fires once the box runs its own event loop. The button is captured by value
        // because the inner lambda runs after answerWith has returned.
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), ProductInfo::kProductTitle);
            box->button(button)->click();
        });
    };
    answerWith(QMessageBox::Cancel);
    EXPECT_EQ(AskOkCancel("Continue?"), mrCancel);
    answerWith(QMessageBox::Ok);
    EXPECT_EQ(AskOkCancel("Continue?"), mrOk);
    answerWith(QMessageBox::Cancel);
    EXPECT_EQ(MessageBoxYesNoCancel("Save?", MB_ICONQUESTION | MB_DEFBUTTON2), mrCancel);

    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // MB_DEFBUTTON2 means the second of Yes, No and Cancel. The cast brings both sides to the
        // same pointer type for the comparison.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBoxYesNoCancel("Save?", MB_ICONQUESTION | MB_DEFBUTTON2), mrNo);
}

TEST(DialogUtils, ResetTrackBarThumbDropsTheThumbPicturesAndMakesIt14Wide)
{
    QSlider slider(Qt::Horizontal);
    slider.setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; }\n"
                                        "QSlider::handle:horizontal { image: url(thumb.png); width: 20px; }\n"
                                        "QSlider::handle:horizontal:pressed { image: url(pressed.png); }\n"));
    ResetTrackBarThumb(&slider);
    const QString css = slider.styleSheet();
    // Both handle rules must go, the pressed one too, or the old picture would return while the
    // thumb is dragged. The groove rule has to survive word for word.
    EXPECT_FALSE(css.contains(QStringLiteral("thumb.png")));
    EXPECT_FALSE(css.contains(QStringLiteral("pressed.png")));
    EXPECT_TRUE(css.contains(QStringLiteral("QSlider::groove:horizontal { height: 4px; }")));
    EXPECT_TRUE(css.contains(QStringLiteral("width: 14px; height: 14px;")));
    EXPECT_EQ(slider.property("thumbSize").toInt(), 14);
    // Twice is the same as once.
    ResetTrackBarThumb(&slider);
    EXPECT_EQ(slider.styleSheet(), css);
    // A null slider is accepted; the call passes by returning.
    ResetTrackBarThumb(nullptr);
}
