/*
 * Shows a modal message with a check box and one or two buttons chosen by flags. OpenForm builds a
 * fresh window, lets Prepare fit buttons, texts and check box to the one message, runs it and
 * reads the box before the window is freed. The constructor creates all four buttons, and Prepare
 * decides which of them are seen.
 */
#include "ui/common/fCheckBoxMsg.h"

#include "services/MessageDialogs.h"
#include "services/dLocalisation.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/DialogUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

TfmCheckBoxMsg::TfmCheckBoxMsg(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCheckBoxMsg"));
    siLang.Register(QStringLiteral("fmCheckBoxMsg"), &dmLocalisation().siLangDisp);
    setFixedSize(357, 130);

    laMessage = new QLabel(this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    laMessage->setWordWrap(true);
    laMessage->setGeometry(5, 8, 347, 50);

    const TMessageButtonSet buttons = AddMessageButtons(this, 100, 183, 62);
    btOK = buttons.ok;
    btCancel = buttons.cancel;
    btYes = buttons.yes;
    btNo = buttons.no;

    ckDontShowAgain = new QCheckBox(QStringLiteral("Don't show this message again"), this);
    ckDontShowAgain->setObjectName(QStringLiteral("ckDontShowAgain"));
    ckDontShowAgain->setGeometry(5, 90, 352, 40);

    PrepareSmallDialog(this);
    ScaleFormBordersByDPI(this);
    mTranslator.Attach(this);
}

TfmCheckBoxMsg* TfmCheckBoxMsg::CreateInstance(QWidget* pOwner)
{
    return new TfmCheckBoxMsg(pOwner);
}

// QDialog sends Escape and the close box through reject(), whose own version would end with
// QDialog::Rejected instead of mrCancel.
void TfmCheckBoxMsg::reject()
{
    done(mrCancel);
}

void TfmCheckBoxMsg::Prepare(const QString& pCaption, const QString& pMsg, const QString& pCheckBoxCaption,
                             int pFlags, bool pDefaultChecked, const QString& pBtnTxt)
{
    // Everything is hidden first, so each case below only has to show its own buttons.
    for (QPushButton* button : {btOK, btCancel, btYes, btNo})
        button->hide();
    QPushButton* first = btOK;
    switch (MessageButtonsForFlags(pFlags)) {
    case TMessageButtons::OkCancel:
        btOK->show();
        btCancel->show();
        if (!pBtnTxt.isEmpty())
            SetOwnButtonText(btOK, btCancel, pBtnTxt);
        break;
    case TMessageButtons::YesNo:
        btYes->show();
        btNo->show();
        if (!pBtnTxt.isEmpty())
            SetOwnButtonText(btYes, btNo, pBtnTxt);
        first = btYes;
        break;
    case TMessageButtons::OkAlone:
        // A lone OK button leaves its place in the pair and is centred; pBtnTxt is not applied in
        // this case.
        btOK->move((width() - btOK->width()) / 2, btOK->y());
        btOK->show();
        break;
    }
    first->setDefault(true);
    setWindowTitle(pCaption);
    // The fixed window holds a few lines: a longer message (a long title in
    // a question) is cut in its middle and keeps its start and its end.
    laMessage->setText(FitMessageText(pMsg, laMessage->fontMetrics(), laMessage->width(), laMessage->height()));
    ckDontShowAgain->setText(pCheckBoxCaption);
    ckDontShowAgain->setChecked(pDefaultChecked);
}

// In a window 357 wide, a button needing 150, a gap of 9 and a second button of 75 make a pair of
// 234, so the pair starts at x 61 and the second button at 220. A button needing 300 makes 384,
// and the window grows to 400 with the pair starting at 8.
void TfmCheckBoxMsg::SetOwnButtonText(QPushButton* button, QPushButton* second, const QString& text)
{
    button->setText(text);
    // A longer text than the design's widens its button; the pair stays
    // centred, with the window widened when they no longer fit.
    const int wanted = std::max(button->width(), button->sizeHint().width());
    // The gap is taken before either button moves, so the pair keeps its designed spacing.
    const int gap = second->x() - button->geometry().right();
    const int pairWidth = wanted + gap + second->width();
    // The 16 pixels leave a margin of 8 on each side.
    if (pairWidth + 16 > width())
        setFixedWidth(pairWidth + 16);
    // Worked out after the window may have grown, since centring needs the final width.
    const int left = (width() - pairWidth) / 2;
    button->setGeometry(left, button->y(), wanted, button->height());
    second->move(left + wanted + gap, second->y());
}

int TfmCheckBoxMsg::OpenForm(QWidget* pOwner, const QString& pCaption, const QString& pMsg,
                             const QString& pCheckBoxCaption, int pFlags, bool pDefaultChecked, bool& pCheckResult,
                             const QString& pBtnTxt)
{
    const std::unique_ptr<TfmCheckBoxMsg> form(CreateInstance(pOwner));
    form->Prepare(pCaption, pMsg, pCheckBoxCaption, pFlags, pDefaultChecked, pBtnTxt);
    const int result = form->exec();
    pCheckResult = form->ckDontShowAgain->isChecked();
    return result;
}
