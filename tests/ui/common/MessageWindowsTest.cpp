/*
 * Checks the application's own message windows: which buttons the flags bring, what each button
 * returns, how the layout follows its content, and how message lines are split. OpenForm blocks
 * until its window closes, so the tests hand WhenModal the steps to perform before they open it.
 * Layout tests create the form and run its setup directly, without a modal loop. The message and
 * help handlers are shared by the whole program, so tests that set them reset them at the end.
 */
#include "services/MessageDialogs.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/common/fMessages.h"
#include "ui/common/fShowHint.h"
#include "ui/common/fURLMessage.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cSlidePanel.h"

#include "GlobalPrefsScope.h"
#include "ModalDialogs.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using ik::test::WhenModal;

TEST(MessageButtonsTest, FlagsChooseTheButtons)
{
    // The 1 is looked at before the 4, so 5, which holds both, gives OkCancel. A value with
    // neither, such as 2, falls back to OK alone.
    const struct {
        int flags;
        TMessageButtons buttons;
    } cases[] = {
        {0, TMessageButtons::OkAlone},
        {1, TMessageButtons::OkCancel},
        {4, TMessageButtons::YesNo},
        {5, TMessageButtons::OkCancel},
        {2, TMessageButtons::OkAlone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageButtonsForFlags(c.flags), c.buttons) << c.flags;
}

// Each button closes the window with its modal result.
TEST(URLMessageTest, ButtonsGiveTheirResults)
{
    // The member pointer picks the button to press in each row. The results are plain numbers,
    // which pins the values themselves and not just the names of the constants.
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
        // Capturing the row by reference works because the steps run inside the OpenForm call
        // below, before the loop moves on.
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
    // The flags offer only Yes and No, yet a dismissed window still answers mrCancel.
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
    // Called directly, so the window never appears. That is why the checks use isVisibleTo(form),
    // as isVisible() would be false for every button.
    form->FormShow();
    EXPECT_EQ(form->width(), 218);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connection"));
    EXPECT_TRUE(form->btOK->isVisibleTo(form.get()));
    EXPECT_FALSE(form->btCancel->isVisibleTo(form.get()));
    EXPECT_EQ(form->btOK->x(), (218 - form->btOK->width()) / 2);
    // The parts are stacked 20 pixels apart. QRect::bottom() is the last row inside, so the + 1
    // steps to the first free one.
    EXPECT_EQ(form->laURL->y(), form->laMessage->geometry().bottom() + 1 + 20);
    EXPECT_EQ(form->btOK->y(), form->laURL->geometry().bottom() + 1 + 20);
    EXPECT_EQ(form->laURL->palette().color(QPalette::WindowText), TAppSkins::GetLinkColor());

    // The same form is laid out a second time, so FormShow has to undo the earlier choice of
    // buttons. A given width replaces the 218 that -1 stands for.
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
    // AskYesNo knows two answers only, so the window's Cancel has to arrive as No.
    EXPECT_EQ(AskYesNo(QStringLiteral("Replace?")), mrNo);
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) {
        EXPECT_EQ(form->laMessage->text(), QStringLiteral("Done."));
        form->btOK->click();
    });
    ShowInfoMessage(QStringLiteral("Done."));
    // Later tests would otherwise open these windows and wait for a click.
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
}

TEST(CheckBoxMsgTest, CheckStateComesBackWhicheverButtonCloses)
{
    const struct {
        int flags;
        QPushButton* TfmCheckBoxMsg::*button;
        int result;
    } cases[] = {
        {1, &TfmCheckBoxMsg::btOK, mrOk},
        {1, &TfmCheckBoxMsg::btCancel, mrCancel},
        {4, &TfmCheckBoxMsg::btNo, mrNo},
        {4, &TfmCheckBoxMsg::btYes, mrYes},
    };
    for (const auto& c : cases) {
        // Starts unticked and is ticked in the window, so true can only come from the form, even
        // when No or Cancel closes it.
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
    // The custom text goes to the Yes button only. The form below has OK alone, so its "Print"
    // appears nowhere and OK keeps its own text.
    form->Prepare(QStringLiteral("Loans"), QStringLiteral("3 loans are overdue."), QStringLiteral("Silence"), 4,
                  true, QStringLiteral("Show"));
    EXPECT_EQ(form->btYes->text(), QStringLiteral("Show"));
    EXPECT_EQ(form->btOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(form->ckDontShowAgain->isChecked());
    EXPECT_EQ(form->ckDontShowAgain->text(), QStringLiteral("Silence"));

    std::unique_ptr<TfmCheckBoxMsg> alone(TfmCheckBoxMsg::CreateInstance(nullptr));
    alone->Prepare(QString(), QString(), QString(), 0, false, QStringLiteral("Print"));
    EXPECT_TRUE(alone->btOK->isVisibleTo(alone.get()));
    EXPECT_FALSE(alone->btCancel->isVisibleTo(alone.get()));
    EXPECT_EQ(alone->btOK->x(), (357 - alone->btOK->width()) / 2);
    EXPECT_EQ(alone->btOK->text(), QStringLiteral("OK"));
}

TEST(ShowHintTest, OnlyOkReportsTheCheckBox)
{
    bool dontShow = false;
    WhenModal<TfmShowHint>([](TfmShowHint* form) {
        // The box opens ticked although the caller's value is false, so pressing OK at once is
        // enough to turn the hint off.
        EXPECT_TRUE(form->ckDontShowAgain->isChecked());
        EXPECT_TRUE(form->laTip->text().contains(QStringLiteral("automatically to  the lookup list.")));
        form->btOK->click();
    });
    EXPECT_TRUE(TfmShowHint::OpenForm(nullptr, dontShow));
    EXPECT_TRUE(dontShow);

    // Closed with the close box: false, the value untouched.
    bool untouched = false;
    WhenModal<TfmShowHint>([](TfmShowHint* form) { form->close(); });
    EXPECT_FALSE(TfmShowHint::OpenForm(nullptr, untouched));
    EXPECT_FALSE(untouched);
}

TEST(MessageListTest, LinesSplitAtTheFirstHash)
{
    // The part before the first hash chooses the icon and is dropped even when it is unknown.
    // Later hashes stay in the text, as in "Issue #12", and a line without one is kept whole. The
    // match is case-sensitive, so "Error" gets -1.
    const struct {
        const char* line;
        int icon;
        const char* text;
    } cases[] = {
        {"error#Cannot read cover.jpg", 0, "Cannot read cover.jpg"},
        {"warning#Issue #12 has no date", 1, "Issue #12 has no date"},
        {"info#Done", 2, "Done"},
        {"note#Unknown state", -1, "Unknown state"},
        {"Plain line", -1, "Plain line"},
        {"#", -1, ""},
        {"Error#Case matters", -1, "Case matters"},
    };
    for (const auto& c : cases) {
        const TMessageLine line = TfmMessages::ParseMessageLine(QString::fromUtf8(c.line));
        EXPECT_EQ(line.icon, c.icon) << c.line;
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.line;
    }
    EXPECT_FALSE(TfmMessages::StateIcon(1).isNull());
    EXPECT_TRUE(TfmMessages::StateIcon(3).isNull());
}

TEST(MessageListTest, FortyLinesOpenTwentyFiveRowsTallAndScroll)
{
    ik::test::GlobalPrefsScope prefs;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("warning#Line %1").arg(i);
    WhenModal<TfmMessages>([](TfmMessages* form) {
        EXPECT_EQ(form->VisibleRows(), 25);
        EXPECT_EQ(form->tlMessages->rowCount(), 40);
        EXPECT_EQ(form->tlMessages->item(0, 0)->text(), QStringLiteral("Line 0"));
        EXPECT_FALSE(form->tlMessages->item(0, 0)->icon().isNull());
        EXPECT_GT(form->mRowHeight, 0);
        // Each row takes its height plus 2. With rows of 18, for example, 25 of them need 25 * 20
        // = 500, to which the button panel and 20 more are added.
        EXPECT_EQ(form->height(), 25 * (2 + form->mRowHeight) + form->paButtons->height() + 20);
        EXPECT_GT(form->tlMessages->verticalScrollBar()->maximum(), 0);
        EXPECT_FALSE(form->btHelp->isVisible());
        EXPECT_EQ(form->btOK->x(), qRound(form->width() / 2.0 - form->btOK->width() / 2.0));
        form->btOK->click();
    });
    EXPECT_TRUE(TfmMessages::OpenForm(lines, QStringLiteral("Import"), nullptr, QString()));

    QString asked;
    TfmMessages::SetHelpHandler([&asked](const QString& topic) { asked = topic; });
    WhenModal<TfmMessages>([](TfmMessages* form) {
        EXPECT_TRUE(form->btHelp->isVisible());
        // Help passes the topic on but leaves the window open, so it is closed separately and
        // OpenForm returns false.
        form->btHelp->click();
        form->close();
    });
    EXPECT_FALSE(TfmMessages::OpenForm({QStringLiteral("info#One")}, QStringLiteral("Import"), nullptr,
                                       QStringLiteral("import-results")));
    EXPECT_EQ(asked, QStringLiteral("import-results"));
    // The handler holds a reference to a local string, so it must not outlive this test.
    TfmMessages::SetHelpHandler(nullptr);
}

} // namespace
