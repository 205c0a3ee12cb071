/*
 * Edits a settings object that belongs to the caller through four text boxes in a modal dialog.
 * Showing the dialog fills the boxes from the object, and done() copies them back when the result
 * is Accepted. The object is held by reference, so it has to outlive the dialog.
 */
#include "ui/online/fProxySettings.h"

#include "services/cComicPrefs.h"
#include "services/cProxySettings.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/cFormPlacement.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmProxySettings::TfmProxySettings(QWidget* owner, TProxySettings& settings) : QDialog(owner), mSettings(settings)
{
    setObjectName(QStringLiteral("fmProxySettings"));
    setWindowTitle(tr("Proxy Settings"));
    edProxyServer = new QLineEdit(this);
    edProxyServer->setObjectName(QStringLiteral("edProxyServer"));
    edProxyPort = new QLineEdit(this);
    edProxyPort->setObjectName(QStringLiteral("edProxyPort"));
    edProxyUser = new QLineEdit(this);
    edProxyUser->setObjectName(QStringLiteral("edProxyUser"));
    edProxyPassword = new QLineEdit(this);
    edProxyPassword->setObjectName(QStringLiteral("edProxyPassword"));
    edProxyPassword->setEchoMode(QLineEdit::Password);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Proxy Server"), edProxyServer);
    fields->addRow(tr("Port"), edProxyPort);
    fields->addRow(tr("Username"), edProxyUser);
    fields->addRow(tr("Password"), edProxyPassword);

    btOK = AddResultButton(this, "btOK", tr("OK"), QDialog::Accepted);
    btOK->setDefault(true);
    btCancel = AddResultButton(this, "btCancel", tr("Cancel"), QDialog::Rejected);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    setTabOrder(edProxyServer, edProxyPort);
    setTabOrder(edProxyPort, edProxyUser);
    setTabOrder(edProxyUser, edProxyPassword);
    setTabOrder(edProxyPassword, btOK);
    setTabOrder(btOK, btCancel);
    PrepareSmallDialog(this);
    // Ties the window to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TfmProxySettings::OpenForm(QWidget* owner, TProxySettings& settings)
{
    TfmProxySettings form(owner, settings);
    return form.exec();
}

void TfmProxySettings::showEvent(QShowEvent* event)
{
    // Runs on every show event, so showing the dialog again replaces typed text with what the
    // settings hold.
    FormShow();
    QDialog::showEvent(event);
}

void TfmProxySettings::FormShow()
{
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    edProxyServer->setText(mSettings.mServer);
    edProxyPort->setText(mSettings.mPort);
    edProxyUser->setText(mSettings.mUserID);
    edProxyPassword->setText(mSettings.mPassword);
    edProxyServer->setFocus();
}

// Not connected to the button here; done() calls it. The port stays text in both directions, so an
// empty box is stored as an empty string.
void TfmProxySettings::btOKClick()
{
    mSettings.mServer = edProxyServer->text();
    mSettings.mPort = edProxyPort->text();
    mSettings.mUserID = edProxyUser->text();
    mSettings.mPassword = edProxyPassword->text();
}

// OK, Cancel and Escape all end here, so the placement is saved in each case. The settings are
// copied before the base call, so they are up to date when exec() returns.
void TfmProxySettings::done(int result)
{
    if (result == QDialog::Accepted)
        btOKClick();
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    QDialog::done(result);
}
