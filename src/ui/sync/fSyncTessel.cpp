/*
 * Runs the older sync dialog: it signs the account in after the first show, keeps labels and
 * buttons in step with the account and the open collection, and drives a whole upload or download
 * from one button. Sync takes a new process from the subclass, compares, asks for confirmation
 * through the subclass's report, applies the changes, saves, and then handles the covers. The
 * signed-in flag and the collection's revision decide which buttons are enabled, so
 * RefreshAccountState must follow a change to either.
 */
#include "ui/sync/fSyncTessel.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "storage/cRootItemFile.h"
#include "sync/TesselSyncTexts.h"
#include "sync/cTesselXmlProcess.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fMessages.h"

#include <QApplication>
#include <utility>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by the product subclasses: the placement stays under this section even when a subclass
// sets another object name.
const QString kSection = QStringLiteral("fmSyncTessel");

// The busy cursor while the object lives.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// A label that acts on a click or, when it has the focus, on Enter or Space.
class TClickLabel : public QObject {
public:
    // The label is the parent and so deletes this object; callers can create it with new and keep
    // no pointer.
    TClickLabel(QLabel* label, std::function<void()> action) : QObject(label), mAction(std::move(action))
    {
        label->setCursor(Qt::PointingHandCursor);
        // A plain label takes no focus; without this the key presses handled below would not reach
        // it.
        label->setFocusPolicy(Qt::TabFocus);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            mAction();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the main key and Enter the one on the keypad. Reporting the press as
            // handled keeps it from going on to the dialog, where Enter would press a default
            // button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                mAction();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> mAction;
};

void Colour(QLabel* label, const QColor& colour)
{
    // Works on a copy of the label's palette, so only the text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* NamedLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QPushButton* NamedButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}
} // namespace

TfmSyncTessel::TfmSyncTessel(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmSyncTessel"));
    setWindowTitle(QStringLiteral("Synchronize With Tessel"));
    TAppFonts::SetFonts(this);
    auto* layout = new QVBoxLayout(this);
    laTesselURL = NamedLabel(QStringLiteral("What is Tessel?"), QStringLiteral("laTesselURL"), this);
    layout->addWidget(laTesselURL);
    auto* account = new QHBoxLayout;
    laSignIn = NamedLabel(QStringLiteral("Not signed in"), QStringLiteral("laSignIn"), this);
    laUserName = NamedLabel(QStringLiteral("username"), QStringLiteral("laUserName"), this);
    laChange = NamedLabel(QStringLiteral("(change)"), QStringLiteral("laChange"), this);
    btSignIn = NamedButton(QStringLiteral("Sign In..."), QStringLiteral("btSignIn"), this);
    account->addWidget(laSignIn);
    account->addWidget(laUserName);
    account->addSpacing(3);
    account->addWidget(laChange);
    account->addStretch(1);
    account->addWidget(btSignIn);
    layout->addLayout(account);
    laRevisionMsg = NamedLabel(QStringLiteral("Upload new fields first"), QStringLiteral("laRevisionMsg"), this);
    laRevisionMsg->hide();
    layout->addWidget(laRevisionMsg);
    auto* sync = new QHBoxLayout;
    btToTessel = NamedButton(QStringLiteral("Upload To Tessel"), QStringLiteral("btToTessel"), this);
    btToTessel->setToolTip(QStringLiteral("Upload changes to tessel"));
    btFromTessel = NamedButton(QStringLiteral("Download From Tessel"), QStringLiteral("btFromTessel"), this);
    sync->addWidget(btToTessel);
    sync->addWidget(btFromTessel);
    layout->addLayout(sync);
    auto* buttons = new QHBoxLayout;
    btHelp = NamedButton(QStringLiteral("&Help"), QStringLiteral("btHelp"), this);
    btClose = NamedButton(QStringLiteral("&Close"), QStringLiteral("btClose"), this);
    buttons->addWidget(btHelp);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);

    // The label and the Sign In button share one handler, as the two are shown in turn: the button
    // while signed out, the label while signed in.
    new TClickLabel(laChange, [this] { btSignInClick(); });
    new TClickLabel(laRevisionMsg, [this] { laRevisionMsgClick(); });
    // The lambda calls a virtual method at click time, so the subclass's page opens although the
    // connection is made in the base constructor.
    new TClickLabel(laTesselURL, [this] { laTesselURLClick(); });
    connect(btSignIn, &QPushButton::clicked, this, [this] { btSignInClick(); });
    connect(btToTessel, &QPushButton::clicked, this, [this] { Sync(true); });
    connect(btFromTessel, &QPushButton::clicked, this, [this] { Sync(false); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    const auto help = [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("tesselsync"), QString());
    };
    connect(btHelp, &QPushButton::clicked, this, help);
    // The form's own help request (F1) opens the same topic.
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, help);
}

TfmSyncTessel::~TfmSyncTessel() = default;

void TfmSyncTessel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can repeat, but the sign-in must start only once per dialog.
    if (mShown)
        return;
    mShown = true;
    laUserName->clear();
    Colour(laRevisionMsg, Qt::red);
    Colour(laChange, TAppSkins::GetLinkColor());
    Colour(laTesselURL, TAppSkins::GetLinkColor());
    TFormPlacement::RestorePlacement(this, kSection);
    // At this point mSignedIn is still false, so this shows the signed-out state and disables both
    // sync buttons until the sign-in has finished.
    RefreshAccountState();
    // Signed in once the dialog runs: the wait for the service lets timers
    // run, and none of them may meet a dialog that is not yet running.
    QTimer::singleShot(0, this, [this] {
        SignInAccount();
        SignInShown();
    });
}

void TfmSyncTessel::SignInAccount()
{
    TBusyCursor busy;
    // Signing in can let other events run, so no sync may be started meanwhile.
    // RefreshAccountState below sets the buttons again from the result.
    btToTessel->setEnabled(false);
    btFromTessel->setEnabled(false);
    laSignIn->setText(TesselSyncText("strSigningIn"));
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    // Tested from left to right: without a store or a stored user name SignIn is not called at
    // all, and the dialog simply stays signed out.
    mSignedIn = store && !store->GetUser().isEmpty() && store->SignIn();
    RefreshAccountState();
}

// Sets the whole account display afresh from the flag, the store and the open collection, so it
// can be called at any time. No collection counts as revision 0.
void TfmSyncTessel::RefreshAccountState()
{
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    const QString user = store ? store->GetUser() : QString();
    TRootItem* root = CurrentRoot();
    const int revision = root ? root->TesselRevision() : 0;
    laUserName->clear();
    laSignIn->setText(TesselSyncText("strNotSignedIn"));
    if (mSignedIn) {
        laSignIn->setText(TesselSyncText("strSignedInAs"));
        laUserName->setText(user);
        btSignIn->hide();
        laChange->show();
        laRevisionMsg->setVisible(revision != 1);
    } else {
        btSignIn->show();
        laChange->hide();
        laRevisionMsg->hide();
    }
    btToTessel->setEnabled(mSignedIn && root);
    // Upload needs a sign-in and a collection; download also needs revision 1. A signed-in user
    // with a collection at revision 0 can thus only upload, and sees the red message.
    btFromTessel->setEnabled(mSignedIn && root && revision == 1);
    laTesselURL->setText(TesselSyncText(mSignedIn && !user.isEmpty() ? "strURLUserCaption" : "strURLCaption"));
}

void TfmSyncTessel::btSignInClick()
{
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    if (!store)
        return;
    mSignedIn = store->ShowSignInDialog(this);
    RefreshAccountState();
}

void TfmSyncTessel::laRevisionMsgClick()
{
    TRootItem* root = CurrentRoot();
    // The product name becomes the folder in the address: Comic gives /comic/faq.php, which is
    // also used when no collection is open.
    const QString app = (root ? root->GetAppStr() : QStringLiteral("Comic")).toLower();
    OpenDocument(ServiceBase(TServiceHost::MakerSite) + QStringLiteral("/%1/faq.php?qid=575#faq575").arg(app));
}

// Each stage runs only if the earlier ones allow it: a failed compare goes straight to the final
// error message, and a refused report skips both the changes and the covers.
void TfmSyncTessel::Sync(bool up)
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->ItemList())
        return;
    std::unique_ptr<TTesselExportProcess> process = CreateTesselExportProcess();
    process->PrepareForCollection(*root);
    const auto save = [root] {
        // A collection without a file name is left unsaved, as there is no file to write to.
        if (!root->FileName().isEmpty())
            SaveToFile(*root, root->FileName());
    };
    const auto showError = [&process] {
        // Shows nothing when the process holds no error text, so it can also be called after steps
        // that went well.
        if (const QString text = process->TakeLastErrorText(); !text.isEmpty())
            ShowErrorMessage(text);
    };
    {
        TBusyCursor busy;
        process->ProcessSynch(up);
    }
    if (process->LastError() == 0) {
        const int changes = process->ChangesCount();
        bool confirmed = true;
        if (changes == 0) {
            ShowInfoMessage(TesselSyncText("strNoChanges"));
            // Both sides already match, so a revision of 0 is raised to 1, which enables download;
            // a higher one is kept. The save after it stores the new revision, and confirmed stays
            // true so that covers are still handled.
            if (root->TesselRevision() < 1)
                root->SetTesselRevision(1);
            save();
        } else {
            bool changed = false;
            confirmed = ShowReport(process.get(), up, changed);
            if (confirmed) {
                int count = 0;
                {
                    TBusyCursor busy;
                    if (up) {
                        process->SendUpdateFile(TTesselExportProcess::TKvxTesselAction::caUpdate);
                        // Counted again after sending, because the number in changes was taken
                        // before the user went through the report.
                        count = process->ChangesCount();
                    } else {
                        // Asked only when the download adds comics, and before ProcessUpdates, so
                        // that the chosen settings are in place when the changes are applied.
                        if (process->InsertList().Count() > 0 && Prefs && Prefs->ShowDownloadSettingsBeforeUpdate())
                            ShowUpdatePrefsForm();
                        if (BeforeCollectionChanges)
                            std::exchange(BeforeCollectionChanges, nullptr)();
                        process->ProcessUpdates(count);
                    }
                    // Saved whatever LastError says, so the part of a download that was applied
                    // before an error is kept.
                    save();
                }
                if (process->LastError() == 0 && count > 0) {
                    ShowInfoMessage(TesselSyncText("strChangesProcessed"));
                    if (up && root->TesselRevision() < 1)
                        root->SetTesselRevision(1);
                }
            }
        }
        showError();
        // Cancel in the change report ends the run: nothing more changes.
        if (confirmed) {
            if (up) {
                {
                    TBusyCursor busy;
                    // Must come before UploadList is read below, and the list is used only if this
                    // step left no error.
                    process->ProcessCovers();
                }
                if (process->LastError() != 0) {
                    // The order matters: the question appears only when there are covers to send,
                    // the report only after Yes, and the upload only after both.
                    showError();
                } else if (process->UploadList().Count() > 0 && AskYesNo(TesselSyncText("strUploadCovers")) == mrYes
                           && ShowUploadReport(process.get())) {
                    int count = 0;
                    {
                        TBusyCursor busy;
                        process->UploadCovers(count);
                    }
                    if (process->LastError() == 0 && count > 0)
                        ShowInfoMessage(TesselSyncText("strUploadsProcessed"));
                    // ErrorList is checked as well as LastError, so single failed covers are
                    // reported even when the run as a whole succeeded. With a count of 3 and one
                    // entry in the list, the user sees the success message first and then the
                    // list.
                    if (process->LastError() != 0 || !process->ErrorList().isEmpty())
                        TfmMessages::OpenForm(process->ErrorList(), TesselSyncText("strUploadErrors"), this, QString());
                }
            } else {
                int count = 0;
                {
                    TBusyCursor busy;
                    process->DownloadCovers(count);
                }
                if (process->LastError() == 0 && count > 0)
                    ShowInfoMessage(TesselSyncText("strDownloadsProcessed"));
                if (process->LastError() != 0 || !process->ErrorList().isEmpty())
                    TfmMessages::OpenForm(process->ErrorList(), TesselSyncText("strDownloadErrors"), this, QString());
                // Covers taken are part of the collection too.
                if (count > 0)
                    save();
            }
        }
    }
    showError();
    process.reset();
    // The run may have raised the revision, so the download button and the red message are brought
    // up to date.
    RefreshAccountState();
}

void TfmSyncTessel::done(int result)
{
    // Close, Escape and the window's own close button all pass through here, so the placement is
    // saved each time.
    TFormPlacement::SavePlacement(this, kSection);
    QDialog::done(result);
}
