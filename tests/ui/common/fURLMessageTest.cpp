#include "services/MessageDialogs.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/common/fURLMessage.h"

#include "support/ModalDialogs.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ik::test::WhenModal;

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
    form->FormShow();
    EXPECT_EQ(form->width(), 218);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connection"));
    EXPECT_TRUE(form->btOK->isVisibleTo(form.get()));
    EXPECT_FALSE(form->btCancel->isVisibleTo(form.get()));
    EXPECT_EQ(form->btOK->x(), (218 - form->btOK->width()) / 2);
    EXPECT_EQ(form->laURL->y(), form->laMessage->geometry().bottom() + 1 + 20);
    EXPECT_EQ(form->btOK->y(), form->laURL->geometry().bottom() + 1 + 20);
    EXPECT_EQ(form->laURL->palette().color(QPalette::WindowText), TAppSkins::GetLinkColor());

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
    EXPECT_EQ(AskYesNo(QStringLiteral("Replace?")), mrNo);
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) {
        EXPECT_EQ(form->laMessage->text(), QStringLiteral("Done."));
        form->btOK->click();
    });
    ShowInfoMessage(QStringLiteral("Done."));
    SetInfoMessageHandler(nullptr);
    SetYesNoHandler(nullptr);
}

} // namespace
