/*
 * Tests the message window with a link: its results, its layout and its use as the program's
 * message handler. The flags choose the buttons, and a width of -1 leaves the width to the window.
 * InstallMessageDialogs routes AskYesNo and ShowInfoMessage to this window, and long texts are
 * shortened in the middle to fit the screen. The handlers are shared by the whole program, so a
 * test that installs them removes them at its end.
 */
#include "services/MessageDialogs.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/common/fURLMessage.h"

#include "support/ModalDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ik::test::WhenModal;

// The results are written as numbers because callers may compare with them: 1 for OK, 2 for
// Cancel, 6 for Yes and 7 for No.
TEST(URLMessageTest, ButtonsGiveTheirResults)
{
    const struct {
        int flags;
        QPushButton* TfmURLMessage::*button;
        int result;
    } cases[] = {
        {0, &TfmURLMessage::btOK, 1},
        {1, &TfmURLMessage::btCancel, 2},
        {4, &TfmURLMessage::btYes, 6},
        {4, &TfmURLMessage::btNo, 7},
    };
    for (const auto& c : cases) {
        WhenModal<TfmURLMessage>([&c](TfmURLMessage* form) {
            EXPECT_TRUE((form->*c.button)->isVisible());
            (form->*c.button)->click();
        });
        EXPECT_EQ(TfmURLMessage::OpenForm(nullptr, QStringLiteral("Title"), QStringLiteral("Message"),
                                          QStringLiteral("Visit"), QStringLiteral("https://example.invalid/"),
                                          c.flags, -1),
                  c.result);
    }
    // Escape and the close box answer Cancel.
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) { form->reject(); });
    // With flags 4 the window has no Cancel button, yet reject() still answers mrCancel and not
    // mrNo.
    EXPECT_EQ(TfmURLMessage::OpenForm(nullptr, QString(), QString(), QString(), QString(), 4, -1), mrCancel);
}

TEST(URLMessageTest, LayoutFollowsFlagsAndWidth)
{
    std::unique_ptr<TfmURLMessage> form(TfmURLMessage::CreateInstance(nullptr));
    form->mCaption = QStringLiteral("Connection");
    form->mMessage = QStringLiteral("The server could not be reached.");
    form->mURLCaption = QStringLiteral("Check the status page");
    form->mFlags = 0;
    form->mWidth = -1;
    // FormShow lays the window out from the m fields, so they must be set before it. Calling it
    // directly avoids opening the window.
    form->FormShow();
    EXPECT_EQ(form->width(), 218);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connection"));
    EXPECT_TRUE(form->btOK->isVisibleTo(form.get()));
    EXPECT_FALSE(form->btCancel->isVisibleTo(form.get()));
    EXPECT_EQ(form->btOK->x(), (218 - form->btOK->width()) / 2);
    // bottom() is the last pixel row inside the label, so adding 1 gives its lower edge and 20 is
    // the gap. The same gap separates the link from the button.
    EXPECT_EQ(form->laURL->y(), form->laMessage->geometry().bottom() + 1 + 20);
    EXPECT_EQ(form->btOK->y(), form->laURL->geometry().bottom() + 1 + 20);
    EXPECT_EQ(form->laURL->palette().color(QPalette::WindowText), TAppSkins::GetLinkColor());

    // The flags are not simply tested bit by bit: 4 gives Yes and No, but 5 gives OK and Cancel.
    // The second FormShow on the same form must also replace the earlier centred layout.
    form->mFlags = 5;
    form->mWidth = 400;
    form->FormShow();
    EXPECT_EQ(form->width(), 400);
    EXPECT_TRUE(form->btOK->isVisibleTo(form.get()));
    EXPECT_TRUE(form->btCancel->isVisibleTo(form.get()));
    EXPECT_FALSE(form->btYes->isVisibleTo(form.get()));
    EXPECT_EQ(form->btOK->x(), 30);
}

TEST(URLMessageTest, InstalledAsTheMessageHandlers)
{
    InstallMessageDialogs();
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) {
        EXPECT_TRUE(form->btYes->isVisible());
        form->btYes->click();
    });
    EXPECT_EQ(AskYesNo(QStringLiteral("Replace?")), mrYes);
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) { form->reject(); });
    // AskYesNo has to answer yes or no, so the mrCancel of a rejected window reaches the caller as
    // mrNo.
    EXPECT_EQ(AskYesNo(QStringLiteral("Replace?")), mrNo);
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) {
        EXPECT_EQ(form->laMessage->text(), QStringLiteral("Done."));
        form->btOK->click();
    });
    ShowInfoMessage(QStringLiteral("Done."));
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
}

// A question about a long title fits the screen: the title is shortened in
// its middle (the question keeps its start and its end), a word too wide
// for the window is shortened too, and the buttons stay on the screen.
TEST(URLMessageTest, AQuestionAboutALongTitleFitsTheScreen)
{
    InstallMessageDialogs();
    // 31 characters times 300 make 9300, too many lines for a screen even when wrapped.
    const QString manyWords = QStringLiteral("The Amazing Saga of Everything ").repeated(300);
    // Has no space at which it could wrap, so the word itself must be shortened to the width of
    // the label.
    const QString oneWord = QString(400, QLatin1Char('W'));
    for (const QString& title : {manyWords, oneWord}) {
        const QString question = QStringLiteral("Remove \"%1\" from the collection?").arg(title);
        // The checks sit in the callback and would be skipped silently if the window never opened.
        // This flag makes such a run fail.
        bool seen = false;
        WhenModal<TfmURLMessage>([&seen](TfmURLMessage* form) {
            seen = true;
            const QRect screen = form->screen()->availableGeometry();
            EXPECT_LE(form->frameGeometry().height(), screen.height());
            // The window could fit the screen and still push its buttons out of view, so the
            // button is checked against the form too.
            EXPECT_LE(form->btNo->geometry().bottom(), form->height());
            const QString shown = form->laMessage->text();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Remove \""))) << shown.left(40).toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("\" from the collection?"))) << shown.right(40).toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            // Wrapping happens at spaces, so a word wider than the label would be cut off at its
            // edge.
            for (const QString& word : shown.split(QLatin1Char(' ')))
                EXPECT_LE(form->laMessage->fontMetrics().horizontalAdvance(word), form->laMessage->width());
            form->btNo->click();
        });
        EXPECT_EQ(AskYesNo(question), mrNo);
        EXPECT_TRUE(seen);
    }
    // The program's other message boxes fit as well.
    WhenModal<QMessageBox>([](QMessageBox* box) {
        EXPECT_LE(box->frameGeometry().height(), box->screen()->availableGeometry().height());
        EXPECT_TRUE(box->text().contains(QChar(0x2026)));
        box->accept();
    });
    // Errors appear in a QMessageBox and not in TfmURLMessage, so the fitting has to work for that
    // class as well.
    ShowErrorMessage(QStringLiteral("Could not save \"%1\".").arg(manyWords));
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
}

} // namespace
