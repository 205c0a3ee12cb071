/*
 * Runs a modal message window whose layout is worked out from its texts each time it is shown.
 * OpenForm stores the texts, flags and width in the fields and calls exec; the show event then
 * runs FormShow, which stacks message, link and buttons from top to bottom and fixes the window
 * size. InstallMessageDialogs routes the application's info and yes/no messages through the same
 * path, without a link.
 */
#include "ui/common/fURLMessage.h"

#include "services/FileUtils.h"
#include "services/DpiUtils.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/dLocalisation.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace {
constexpr int kDesignWidth = 218;
constexpr int kDesignHeight = 102;
constexpr int kLinkMinWidth = 205;
// The designed left edges of the button pairs.
constexpr int kFirstButtonLeft = 30;
constexpr int kSecondButtonLeft = 113;
// Room for the frame, the link, the buttons and the gaps under a message.
constexpr int kReservedHeight = 200;
} // namespace

TfmURLMessage::TfmURLMessage(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmURLMessage"));
    siLang.Register(QStringLiteral("fmURLMessage"), &dmLocalisation().siLangDisp);
    resize(kDesignWidth, kDesignHeight);

    laMessage = new QLabel(this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    laMessage->setWordWrap(true);

    laURL = new TClickableImage(this);
    laURL->setObjectName(QStringLiteral("laURL"));
    laURL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    laURL->setWordWrap(true);
    laURL->setCursor(Qt::PointingHandCursor);
    // The lambda reads mURL at the moment of the click, so the address may be set after
    // construction, as OpenForm does.
    connect(laURL, &TClickableImage::clicked, this, [this] { OpenDocument(mURL); });

    const TMessageButtonSet buttons = AddMessageButtons(this, kFirstButtonLeft, kSecondButtonLeft, 60);
    btOK = buttons.ok;
    btCancel = buttons.cancel;
    btYes = buttons.yes;
    btNo = buttons.no;

    PrepareSmallDialog(this);
    mTranslator.Attach(this);
}

TfmURLMessage* TfmURLMessage::CreateInstance(QWidget* pOwner)
{
    return new TfmURLMessage(pOwner);
}

int TfmURLMessage::OpenForm(QWidget* pOwner, const QString& pCaption, const QString& pMsg,
                            const QString& pURLCaption, const QString& pURL, int pFlags, int pWidth)
{
    const std::unique_ptr<TfmURLMessage> form(CreateInstance(pOwner));
    form->mCaption = pCaption;
    form->mMessage = pMsg;
    form->mURLCaption = pURLCaption;
    form->mURL = pURL;
    form->mFlags = pFlags;
    // The fields must be filled before exec, because showing the window lays it out from them.
    form->mWidth = pWidth;
    return form->exec();
}

void TfmURLMessage::showEvent(QShowEvent* event)
{
    // The layout comes before the base handler, so the window already has its final size when
    // QDialog handles the show.
    FormShow();
    QDialog::showEvent(event);
}

void TfmURLMessage::reject()
{
    // Ends with the module's own Cancel code instead of QDialog's default reject result.
    done(mrCancel);
}

void TfmURLMessage::FormShow()
{
    QPalette linkColours = laURL->palette();
    linkColours.setColor(QPalette::WindowText, TAppSkins::GetLinkColor());
    laURL->setPalette(linkColours);

    // All four are hidden first; the switch below shows just the ones the flags ask for.
    for (QPushButton* button : {btOK, btCancel, btYes, btNo})
        button->hide();
    setWindowTitle(mCaption);
    // The last step of this method fixes the size, so the limits are lifted here or a second show
    // could not resize the window.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = mWidth > 0 ? mWidth : kDesignWidth;
    resize(width, height());

    const int messageWidth = width - 10;
    // A long message (a question naming a long title) is cut to what the
    // screen holds beside the link and the buttons.
    laMessage->setText(FitMessageText(mMessage, laMessage->fontMetrics(), messageWidth,
                                      MessageHeightOnScreen(parentWidget(), ScaleByDPI(kReservedHeight))));
    laMessage->setGeometry(5, 10, messageWidth, laMessage->heightForWidth(messageWidth));

    laURL->setText(mURLCaption);
    // The link is at least 205 wide and otherwise no wider than the window. At width 218 a text of
    // 300 gets 218 and starts at 0; a text of 90 gets 205 and starts at 6.
    const int linkWidth = std::max(kLinkMinWidth, std::min(width, laURL->sizeHint().width()));
    // QRect::bottom() is top + height - 1, hence the + 1. A message 30 high at top 10 ends at 39,
    // so the link starts at 60 when unscaled.
    const int linkTop = laMessage->geometry().bottom() + 1 + ScaleByDPI(20);
    laURL->setGeometry((width - linkWidth) / 2, linkTop, linkWidth,
                       mURLCaption.isEmpty() ? 0 : laURL->heightForWidth(linkWidth));

    // Without a link text the link has no height, and both gaps add up between the message and the
    // buttons.
    const int buttonTop = laURL->geometry().bottom() + 1 + ScaleByDPI(20);
    QPushButton* first = btOK;
    switch (MessageButtonsForFlags(mFlags)) {
    case TMessageButtons::OkCancel:
        btOK->move(kFirstButtonLeft, buttonTop);
        btCancel->move(kSecondButtonLeft, buttonTop);
        btOK->show();
        btCancel->show();
        break;
    case TMessageButtons::YesNo:
        btYes->move(kFirstButtonLeft, buttonTop);
        btNo->move(kSecondButtonLeft, buttonTop);
        btYes->show();
        btNo->show();
        first = btYes;
        break;
    case TMessageButtons::OkAlone:
        btOK->move((width - btOK->width()) / 2, buttonTop);
        btOK->show();
        break;
    }
    first->setDefault(true);
    first->setFocus();

    // The designed outer height holds the frame; ours is the client height.
    const int clientHeight = first->geometry().bottom() + 1 + ScaleByDPI(50 - kDesignFrameHeight);
    resize(width, clientHeight);
    GrowControlScaled(this, 12, 0);
    // A fixed dialog: the user does not size it.
    setFixedSize(size());
}

void InstallMessageDialogs()
{
    SetInfoMessageHandler([](const QString& text) {
        TfmURLMessage::OpenForm(QApplication::activeWindow(), ProductInfo::kProductTitle, text, QString(), QString(), 0,
                                -1);
    });
    SetYesNoHandler([](const QString& text) {
        const int answer = TfmURLMessage::OpenForm(QApplication::activeWindow(), ProductInfo::kProductTitle, text,
                                                   QString(), QString(), kMsgFlagYesNo, -1);
        // Escape and the close box give mrCancel, which is turned into No here, so callers see two
        // answers only.
        return answer == mrYes ? mrYes : mrNo;
    });
}
