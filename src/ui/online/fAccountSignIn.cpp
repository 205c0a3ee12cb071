/*
 * Asks for the online account's user name and password, tries them against the service, and keeps
 * them in the account object once a sign-in succeeds. A click on the sign-in button starts a
 * request that runs while the dialog stays responsive; its answer either stores the values and
 * closes the dialog, or shows the reason and leaves it open for another try. Rejecting the dialog
 * puts back the values the account held at the start. The install function at the end hands this
 * dialog and a link message to the online classes as callbacks, each of which blocks until its
 * window closes.
 */
#include "ui/online/fAccountSignIn.h"

#include "online/cAccountCredentials.h"
#include "online/cKVXXML.h"
#include "platform/registry/Registry.h"
#include "services/cComicPrefs.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/cClickableImage.h"
#include "ui/common/fURLMessage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Takes a copy of the account's user and password before anything can change them; reject()
// restores from these copies. The account is held by reference and must outlive the dialog.
TfmAccountSignIn::TfmAccountSignIn(QWidget* owner, TOnlineAccountCredentials& account)
    : QDialog(owner)
    , mAccount(account)
    , mOldUser(account.GetUser())
    , mOldPass(account.GetPass())
{
    setObjectName(QStringLiteral("fmAccountSignIn"));
    setWindowTitle(tr("Online Account"));
    edUser = new QLineEdit(account.GetUser(), this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(account.GetPass(), this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    laStatus = new QLabel(this);
    laStatus->setObjectName(QStringLiteral("laStatus"));
    laStatus->setWordWrap(true);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Username"), edUser);
    fields->addRow(tr("Password"), edPassword);
    fields->addRow(laStatus);

    btSignIn = new QPushButton(tr("Sign In"), this);
    btSignIn->setObjectName(QStringLiteral("btSignIn"));
    btSignIn->setDefault(true);
    // The click does not close the dialog: on success SignInAnswered calls accept() once the
    // answer is in.
    connect(btSignIn, &QPushButton::clicked, this, &TfmAccountSignIn::btSignInClick);
    btCancel = AddResultButton(this, "btCancel", tr("Cancel"), QDialog::Rejected);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btSignIn);
    buttons->addWidget(btCancel);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    setTabOrder(edUser, edPassword);
    setTabOrder(edPassword, btSignIn);
    setTabOrder(btSignIn, btCancel);
    PrepareSmallDialog(this);
    setMinimumWidth(360);
}

bool TfmAccountSignIn::OpenForm(QWidget* owner, TOnlineAccountCredentials& account)
{
    TfmAccountSignIn form(owner, account);
    form.exec();
    return form.SignedIn();
}

TfmAccountSignIn::~TfmAccountSignIn() = default;

void TfmAccountSignIn::btSignInClick()
{
    if (SignInRunning())
        return;
    const QString user = edUser->text();
    const QString pass = edPassword->text();
    laStatus->setText(tr("Signing in..."));
    SetAsking(true);
    // The service may answer slowly: Cancel and Escape still reach the
    // dialog meanwhile.
    auto answer = std::make_shared<TOnlineAccountCredentials::TSignInAnswer>();
    // Both lambdas share ownership of the answer, so it lives as long as either does. The first
    // one captures no dialog pointer and works on copies of the texts, so it touches no widget;
    // the second one gets the same copies, so the values stored are the ones that were sent.
    mSignIn.Start(
        this,
        [user, pass, answer](THttpClient& client) {
            *answer = TOnlineAccountCredentials::RequestSignIn(client, user, pass);
        },
        [this, user, pass, answer] { SignInAnswered(user, pass, *answer); });
}

bool TfmAccountSignIn::SignInRunning() const
{
    return mSignIn.Running();
}

void TfmAccountSignIn::SignInAnswered(const QString& user, const QString& pass,
                                      const TOnlineAccountCredentials::TSignInAnswer& answer)
{
    // The fields are enabled again first, because a disabled field cannot take the focus that a
    // failed sign-in gives to the password below.
    SetAsking(false);
    mAccount.RecordSignIn(user, pass, answer);
    mSignedIn = answer.signedIn;
    if (mSignedIn) {
        // The values entered go into the store only now: until a sign-in
        // succeeds a typo must not fail every later request.
        mAccount.SetUser(user);
        mAccount.SetPass(pass);
        laStatus->clear();
        accept();
        return;
    }
    // The reason only, never the password.
    laStatus->setText(tr("Signing in failed: %1").arg(answer.error));
    edPassword->setFocus();
    edPassword->selectAll();
}

// Cancel is left enabled, as it is the way out while a request runs.
void TfmAccountSignIn::SetAsking(bool asking)
{
    edUser->setEnabled(!asking);
    edPassword->setEnabled(!asking);
    btSignIn->setEnabled(!asking);
}

void TfmAccountSignIn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (edUser->text().isEmpty())
        edUser->setFocus();
    else
        edPassword->setFocus();
}

// Escape and closing the window also end up here. The request is stopped before the old values go
// back, since a success handled later would overwrite them.
void TfmAccountSignIn::reject()
{
    mSignIn.Stop();
    mAccount.SetUser(mOldUser);
    mAccount.SetPass(mOldPass);
    QDialog::reject();
}

void InstallOnlineDialogs()
{
    TOnlineAccountCredentials::SetSignInDialog([](QObject* form, TOnlineAccountCredentials& account) {
        const bool signedIn = TfmAccountSignIn::OpenForm(qobject_cast<QWidget*>(form), account);
        // What the user entered is kept for the next run at once.
        if (Prefs)
            account.SaveToRegistry(Prefs->Ini());
        return signedIn;
    });
    TKVXXML::SetLinkMessage([](QObject* owner, const QString& caption, const QString& text, const QString& linkCaption,
                               const std::function<void()>& onLink) {
        const std::unique_ptr<TfmURLMessage> form(TfmURLMessage::CreateInstance(qobject_cast<QWidget*>(owner)));
        form->mCaption = caption;
        form->mMessage = text;
        form->mURLCaption = linkCaption;
        form->mWidth = -1;
        // The link does what the error asks (the account dialog, the help
        // page) rather than open an address.
        QObject::disconnect(form->laURL, &TClickableImage::clicked, form.get(), nullptr);
        TfmURLMessage* raw = form.get();
        bool linkClicked = false;
        // Capturing the local flag by reference works because exec() below returns before the flag
        // goes out of scope. Closing the message any other way leaves it false, and onLink is not
        // called.
        QObject::connect(form->laURL, &TClickableImage::clicked, raw, [raw, &linkClicked] {
            linkClicked = true;
            raw->accept();
        });
        form->exec();
        // After the message has closed, so no two modal windows stack.
        if (linkClicked && onLink)
            onLink();
    });
}
