/*
 * Tests the message box with a check box: what it answers, which buttons it shows and how it fits
 * its texts. The flags choose the buttons: 0 gives a lone OK, 1 OK and Cancel, 4 Yes and No. One
 * test runs the window through OpenForm and clicks its buttons, the others call Prepare on an
 * instance that is never shown and read the resulting texts and geometry.
 */
#include "services/MessageDialogs.h"
#include "ui/common/fCheckBoxMsg.h"

#include "support/ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ik::test::WhenModal;

TEST(CheckBoxMsgTest, CheckStateComesBackWhicheverButtonCloses)
{
    const struct {
        int flags;
        // A pointer to member, because the form does not exist yet when the table is built. It is
        // applied to the open form in the loop.
        QPushButton* TfmCheckBoxMsg::*button;
        int result;
    } cases[] = {
        {1, &TfmCheckBoxMsg::btOK, mrOk},
        {1, &TfmCheckBoxMsg::btCancel, mrCancel},
        {4, &TfmCheckBoxMsg::btNo, mrNo},
        {4, &TfmCheckBoxMsg::btYes, mrYes},
    };
    for (const auto& c : cases) {
        // Starts as false in each round, and the box is opened unticked, so a true afterwards can
        // only come from the tick made in the window. Cancel and No must hand it back as well.
        bool checked = false;
        WhenModal<TfmCheckBoxMsg>([&c](TfmCheckBoxMsg* form) {
            form->ckDontShowAgain->setChecked(true);
            (form->*c.button)->click();
        });
        EXPECT_EQ(TfmCheckBoxMsg::OpenForm(nullptr, QStringLiteral("Print"), QStringLiteral("Note"),
                                           QStringLiteral("Don't show this message again"), c.flags, false, checked),
                  c.result);
        EXPECT_TRUE(checked);
    }
}

TEST(CheckBoxMsgTest, ButtonTextAndCentredOk)
{
    std::unique_ptr<TfmCheckBoxMsg> form(TfmCheckBoxMsg::CreateInstance(nullptr));
    form->Prepare(QStringLiteral("Loans"), QStringLiteral("3 loans are overdue."), QStringLiteral("Silence"), 4,
                  true, QStringLiteral("Show"));
    // The caller's text goes to the confirming button of the pair in use, here Yes. btOK keeps its
    // own text.
    EXPECT_EQ(form->btYes->text(), QStringLiteral("Show"));
    EXPECT_EQ(form->btOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(form->ckDontShowAgain->isChecked());
    EXPECT_EQ(form->ckDontShowAgain->text(), QStringLiteral("Silence"));

    std::unique_ptr<TfmCheckBoxMsg> alone(TfmCheckBoxMsg::CreateInstance(nullptr));
    // With flags 0 the caller's "Print" is not used and the button still reads OK.
    alone->Prepare(QString(), QString(), QString(), 0, false, QStringLiteral("Print"));
    // The window is never shown, so isVisible() would be false for each button. isVisibleTo asks
    // whether it would appear along with the form.
    EXPECT_TRUE(alone->btOK->isVisibleTo(alone.get()));
    EXPECT_FALSE(alone->btCancel->isVisibleTo(alone.get()));
    // Centred in a window 357 pixels wide.
    EXPECT_EQ(alone->btOK->x(), (357 - alone->btOK->width()) / 2);
    EXPECT_EQ(alone->btOK->text(), QStringLiteral("OK"));
}

// A question about a long title is cut to the window's lines, keeping the
// question's start and end.
TEST(CheckBoxMsgTest, ALongQuestionIsShortenedToTheWindow)
{
    std::unique_ptr<TfmCheckBoxMsg> form(TfmCheckBoxMsg::CreateInstance(nullptr));
    // 31 characters times 40 make a title of 1240 characters, far more than the label can hold.
    const QString title = QStringLiteral("The Amazing Saga of Everything ").repeated(40);
    form->Prepare(QStringLiteral("Remove"), QStringLiteral("Remove \"%1\"?").arg(title), QStringLiteral("Silence"), 4,
                  false, QString());
    const QString shown = form->laMessage->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Remove \"The Amazing")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\"?")));
    // The ellipsis character marks where the middle was cut out.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // The wrapped text must need no more height than the label has, otherwise its last lines would
    // be hidden.
    EXPECT_LE(form->laMessage->heightForWidth(form->laMessage->width()), form->laMessage->height());
}

// A long text of the caller's is shown whole: its button widens and the
// pair neither overlaps nor leaves the window.
TEST(CheckBoxMsgTest, ALongButtonTextIsShownWhole)
{
    std::unique_ptr<TfmCheckBoxMsg> form(TfmCheckBoxMsg::CreateInstance(nullptr));
    const QString text = QStringLiteral("Synchronise with the cloud now");
    form->Prepare(QStringLiteral("Keep your collection safe"), QStringLiteral("Your collection holds 12 comics."),
                  QStringLiteral("Do not show this again"), 1, false, text);
    ASSERT_EQ(form->btOK->text(), text);
    EXPECT_GE(form->btOK->width(), form->btOK->fontMetrics().horizontalAdvance(text));
    // right() is the last pixel inside the button, so being less than the neighbour's x means the
    // two may touch but not overlap.
    EXPECT_LT(form->btOK->geometry().right(), form->btCancel->x());
    EXPECT_GE(form->btOK->x(), 0);
    EXPECT_LE(form->btCancel->geometry().right(), form->width());
}

} // namespace
