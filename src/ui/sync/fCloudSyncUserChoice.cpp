/*
 * Runs a modal dialog that signs the person in and lets them pick one direction, upload or
 * download. The first show tries the stored account, and RefreshSignInState then sets the labels
 * and buttons from mSignedIn and from the collection's TesselRevision. A direction button writes
 * mChoice and accepts; OpenForm passes that value on only after an accept. Any change to mSignedIn
 * has to be followed by RefreshSignInState, or the buttons no longer match the account.
 */
#include "ui/sync/fCloudSyncUserChoice.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/cAccountCredentials.h"
#include "services/FileUtils.h"
#include "services/ProductInfo.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the restore in showEvent and the save in done(); the two must use the same key, or the
// window's placement is not found again.
const QString kPlacementKey = QStringLiteral("fmCloudSyncUserChoice");

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The global module's account wins when there is one; otherwise the program's own account serves.
// The fallback is the address of a reference, so callers get a usable pointer even before dmGlobal
// exists.
TAccountCredentials* Store()
{
    if (dmGlobal && dmGlobal->AccountStore())
        return dmGlobal->AccountStore();
    return &ProgramAccount();
}

} // namespace

TfmCloudSyncUserChoice::TfmCloudSyncUserChoice(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCloudSyncUserChoice"));
    setWindowTitle(QStringLiteral("Sync To KVX Cloud"));
    laInfoText = new QLabel(Text("strFirstSyncInfo", "Before you can use the new KVX Cloud 2.0 syncing, you need to "
                                                     "sync the old way one more time."),
                            this);
    laInfoText->setWordWrap(true);
    laSignIn = new QLabel(Text("strNotSignedIn", "Not logged in."), this);
    laSignIn->setObjectName(QStringLiteral("laSignIn"));
    laUserName = new QLabel(this);
    laUserName->setObjectName(QStringLiteral("laUserName"));
    laChange = new QLabel(QStringLiteral("<a href=\"#\">(change)</a>"), this);
    laChange->setObjectName(QStringLiteral("laChange"));
    laChange->hide();
    connect(laChange, &QLabel::linkActivated, this, [this] { btSignInClick(); });
    laTesselURL = new QLabel(QStringLiteral("<a href=\"#\">What is Tessel?</a>"), this);
    laTesselURL->setObjectName(QStringLiteral("laTesselURL"));
    connect(laTesselURL, &QLabel::linkActivated, this, [] { OpenDocument(ProductInfo::kHomePageUrl); });
    laRevisionMsg = new QLabel(Text("strUploadNewFieldsFirst", "Upload new fields first"), this);
    laRevisionMsg->setObjectName(QStringLiteral("laRevisionMsg"));
    laRevisionMsg->hide();
    btSignIn = new QPushButton(Text("strLoginButton", "&Login..."), this);
    btSignIn->setObjectName(QStringLiteral("btSignIn"));
    connect(btSignIn, &QPushButton::clicked, this, [this] { btSignInClick(); });
    btToTessel = new QPushButton(Text("strUploadToTessel", "&Upload To Tessel"), this);
    btToTessel->setObjectName(QStringLiteral("btToTessel"));
    btToTessel->setToolTip(Text("strUploadToTesselHint", "Upload changes to tessel"));
    // mChoice is set before accept(), because accept() ends the exec() in OpenForm, which reads
    // mChoice right after.
    connect(btToTessel, &QPushButton::clicked, this, [this] {
        mChoice = 0;
        accept();
    });
    btFromTessel = new QPushButton(Text("strDownloadFromTessel", "&Download From Tessel"), this);
    btFromTessel->setObjectName(QStringLiteral("btFromTessel"));
    connect(btFromTessel, &QPushButton::clicked, this, [this] {
        mChoice = 1;
        accept();
    });
    btHelp = new QPushButton(Text("strHelp", "&Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    connect(btHelp, &QPushButton::clicked, this,
            [] { OpenDocument(ProductInfo::kHomePageUrl + QStringLiteral("manual/sync-2-0")); });
    btClose = AddResultButton(this, "btClose", Text("strClose", "&Close"), QDialog::Rejected);

    auto* account = new QHBoxLayout;
    account->addWidget(laSignIn);
    account->addWidget(laUserName);
    account->addSpacing(3);
    account->addWidget(laChange);
    account->addStretch();
    account->addWidget(btSignIn);
    auto* choices = new QHBoxLayout;
    choices->addWidget(btToTessel);
    choices->addWidget(btFromTessel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laInfoText);
    layout->addLayout(account);
    layout->addWidget(laTesselURL);
    layout->addLayout(choices);
    layout->addWidget(laRevisionMsg);
    layout->addLayout(buttons);
    PrepareSmallDialog(this);
}

bool TfmCloudSyncUserChoice::OpenForm(QWidget* owner, int& choice)
{
    TfmCloudSyncUserChoice form(owner);
    // Reset first, so a value left in the caller's variable cannot pass for a pick: Close gives
    // false and -1, Upload gives true and 0.
    choice = -1;
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok)
        choice = form.mChoice;
    return ok;
}

void TfmCloudSyncUserChoice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event; the flag keeps the placement and the sign-in
    // attempt to the first.
    if (mShown)
        return;
    mShown = true;
    TFormPlacement::RestorePlacement(this, kPlacementKey);
    laUserName->clear();
    btToTessel->setEnabled(false);
    btFromTessel->setEnabled(false);
    laSignIn->setText(Text("strSigningIn", "Signing in..."));
    // Qt stacks override cursors, so this call needs its matching restore after the sign-in, on
    // success and failure alike.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TAccountCredentials* store = Store();
    // The tests run left to right: without a stored user name SignIn() is not called, and the
    // dialog simply opens in its signed-out state.
    mSignedIn = store && !store->GetUser().isEmpty() && store->SignIn();
    QApplication::restoreOverrideCursor();
    RefreshSignInState();
}

void TfmCloudSyncUserChoice::RefreshSignInState()
{
    laUserName->clear();
    laSignIn->setText(Text("strNotSignedIn", "Not logged in."));
    TRootItem* root = CurrentRoot();
    // Without an open collection this is false, which keeps the download button off. Signed in
    // with revision 1, both directions are open; with any other revision only the upload is, and
    // laRevisionMsg tells why.
    const bool current = root && root->TesselRevision() == 1;
    if (mSignedIn) {
        laSignIn->setText(Text("strSignedInAs", "Logged in as:"));
        laUserName->setText(Store()->GetUser());
        btSignIn->hide();
        laChange->show();
        laRevisionMsg->setVisible(!current);
    } else {
        btSignIn->show();
        laChange->hide();
        laRevisionMsg->hide();
    }
    btToTessel->setEnabled(mSignedIn);
    // A collection with newer fields must be uploaded first.
    btFromTessel->setEnabled(mSignedIn && current);
}

void TfmCloudSyncUserChoice::btSignInClick()
{
    // Serves both the Login button and the "(change)" link. The result replaces mSignedIn, so a
    // false return switches both direction buttons off.
    TAccountCredentials* store = Store();
    mSignedIn = store && store->ShowSignInDialog(this);
    RefreshSignInState();
}

// accept() and reject() both end here, so the placement is kept whichever way the dialog closes.
void TfmCloudSyncUserChoice::done(int result)
{
    TFormPlacement::SavePlacement(this, kPlacementKey);
    QDialog::done(result);
}
