/*
 * Shows a small modal tip with a check box for not showing it again, and hands the choice back to
 * the caller. OpenForm gets the window from CreateInstance, runs it and reads the box after exec
 * returns, while the window still exists. Nothing is stored here: the caller has to keep the flag
 * and test it before opening the tip.
 */
#include "ui/common/fShowHint.h"

#include "services/MessageDialogs.h"
#include "services/dLocalisation.h"
#include "ui/common/DialogButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

TfmShowHint::TfmShowHint(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmShowHint"));
    siLang.Register(QStringLiteral("fmShowHint"), &dmLocalisation().siLangDisp);
    setWindowTitle(QStringLiteral("Tip"));
    setFixedSize(216, 135);

    laTip = new QLabel(QStringLiteral("Tip: Adding a new value is also possible by typing it directly into the "
                                      "field. It will be added automatically to  the lookup list."),
                       this);
    laTip->setObjectName(QStringLiteral("laTip"));
    laTip->setWordWrap(true);
    laTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laTip->setGeometry(8, 8, 200, 62);

    ckDontShowAgain = new QCheckBox(QStringLiteral("Don't show this message again"), this);
    ckDontShowAgain->setObjectName(QStringLiteral("ckDontShowAgain"));
    // Starts ticked, so pressing OK at once gives back true.
    ckDontShowAgain->setChecked(true);
    ckDontShowAgain->setGeometry(8, 72, 200, 20);

    btOK = AddResultButton(this, "btOK", QStringLiteral("&OK"), mrOk);
    btOK->setGeometry(70, 100, 75, 25);
    btOK->setDefault(true);

    PrepareSmallDialog(this);
    mTranslator.Attach(this);
}

TfmShowHint* TfmShowHint::CreateInstance(QWidget* pOwner)
{
    return new TfmShowHint(pOwner);
}

bool TfmShowHint::OpenForm(QWidget* pOwner, bool& pDontShowAgain)
{
    const std::unique_ptr<TfmShowHint> form(CreateInstance(pOwner));
    // Closing the tip in another way leaves pDontShowAgain as the caller set it.
    if (form->exec() != mrOk)
        return false;
    pDontShowAgain = form->ckDontShowAgain->isChecked();
    return true;
}
