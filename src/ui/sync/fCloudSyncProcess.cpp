/*
 * Runs the dialog that compares the open comic collection with its cloud copy, exchanges the
 * differences and can empty the cloud. OpenForm creates a form, whose derived constructor calls
 * InitProcess to make the engine and route its callbacks into the labels, bars, counters and log.
 * The first show posts a private event, which signs in and runs the state check; its verdict and
 * change count decide which buttons work. While mRunning is set around an engine call, closing is
 * refused and Escape turns into Cancel. When the check asks for a choice, a one-time move through
 * the older export process replaces the normal sync and the dialog then closes.
 */
#include "ui/sync/fCloudSyncProcess.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/cAccountCredentials.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/cVellorPrefs.h"
#include "storage/cRootItemFile.h"
#include "sync/TesselSyncTexts.h"
#include "sync/cComicCloudSync.h"
#include "sync/cComicTesselXmlProcess.h"
#include "ui/add/fDownloadPrefs.h"
#include "ui/common/fMessages.h"
#include "ui/sync/fComicTesselSyncReport.h"
#include "ui/sync/fUploadComicCoversReport.h"
#include "ui/common/DialogButtons.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/common/fURLMessage.h"
#include "ui/sync/fCloudSyncUserChoice.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// User message 1 of the dialog: the state check once it is visible.
const QEvent::Type kStartCloudSync = static_cast<QEvent::Type>(QEvent::User + 1);
// A fixed key rather than the object name, so the position stays under one entry although
// TfmComicCloudSync gives itself another object name.
const QString kPlacementKey = QStringLiteral("fmCloudSyncProcess");

// The key is read as Latin-1 but the English text as UTF-8, so non-ASCII characters in the default
// text survive.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// A function-local static is built on first use, so a factory can be set from other static
// initialisation without depending on its order. Until one is set it is empty, which
// CreateInstance tests for.
TfmCloudSyncProcess::TInstanceFactory& InstanceFactory()
{
    static TfmCloudSyncProcess::TInstanceFactory factory;
    return factory;
}

// Returns a reference to the pointer itself, so that SetAccountStore can assign through it.
TAccountCredentials*& AccountOverride()
{
    static TAccountCredentials* store = nullptr;
    return store;
}

// The order is the rule: an explicitly set store wins, then the one of the global module, and last
// the program's own account. The last step takes the address of an object, so the result is not
// null even when dmGlobal does not exist yet.
TAccountCredentials* AccountStore()
{
    if (AccountOverride())
        return AccountOverride();
    if (dmGlobal && dmGlobal->AccountStore())
        return dmGlobal->AccountStore();
    return &ProgramAccount();
}

// Lower-cases the whole address and not just the fixed part, so a user "Ab" is looked up as "ab".
QString CollectionPage(const QString& user)
{
    return (ProductInfo::kHomePageUrl + QStringLiteral("cloud/") + user + QStringLiteral("/comics")).toLower();
}

// Ties the wait cursor to a scope: Qt keeps override cursors on a stack, and the destructor pops
// this one however the scope is left, also by an exception.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds the controls only. The engine is not made here, because a virtual call from a base
// constructor would not reach the derived CreateSyncProcess; the derived constructor calls
// InitProcess instead.
TfmCloudSyncProcess::TfmCloudSyncProcess(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCloudSyncProcess"));
    setWindowTitle(Text("strSynchronizeCloudCaption", "Synchronize with KVX Cloud"));
    laSignIn = new QLabel(this);
    laSignIn->setObjectName(QStringLiteral("laSignIn"));
    laTesselURL = new QLabel(this);
    laTesselURL->setObjectName(QStringLiteral("laTesselURL"));
    laTesselURL->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A label takes no focus by default; without this the Tab key could not reach the link and its
    // keyboard access would be of no use.
    laTesselURL->setFocusPolicy(Qt::StrongFocus);
    connect(laTesselURL, &QLabel::linkActivated, this, [this] { laTesselURLClick(); });

    const auto count = [this](const char* name) {
        auto* edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEnabled(false);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(80);
        return edit;
    };
    edNrChangesUp = count("edNrChangesUp");
    edNrRemovalsUp = count("edNrRemovalsUp");
    edNrChangesDown = count("edNrChangesDown");
    edNrRemovalsDown = count("edNrRemovalsDown");
    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(Text("strAddsEdits", "Adds/Edits"), this), 0, 1);
    counts->addWidget(new QLabel(Text("strRemovals", "Removals"), this), 0, 2);
    counts->addWidget(new QLabel(Text("strLocalChangesUp", "Local changes to be uploaded:"), this), 1, 0);
    counts->addWidget(edNrChangesUp, 1, 1);
    counts->addWidget(edNrRemovalsUp, 1, 2);
    counts->addWidget(new QLabel(Text("strCloudChangesDown", "Cloud changes to be downloaded:"), this), 2, 0);
    counts->addWidget(edNrChangesDown, 2, 1);
    counts->addWidget(edNrRemovalsDown, 2, 2);

    laMessage = new QLabel(this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    pbProcess = new QProgressBar(this);
    pbProcess->setObjectName(QStringLiteral("pbProcess"));
    laMessageSub = new QLabel(this);
    laMessageSub->setObjectName(QStringLiteral("laMessageSub"));
    pbProcessSub = new QProgressBar(this);
    pbProcessSub->setObjectName(QStringLiteral("pbProcessSub"));
    for (QProgressBar* bar : {pbProcess, pbProcessSub}) {
        // The range stays at 0 to 100 because SetProgressBar converts each position to a
        // percentage.
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    mmChanges = new QPlainTextEdit(this);
    mmChanges->setObjectName(QStringLiteral("mmChanges"));
    mmChanges->setReadOnly(true);
    mmChanges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cbAutoSync = new QCheckBox(Text("strSyncAutomatically", "Sync changes &automatically"), this);
    cbAutoSync->setObjectName(QStringLiteral("cbAutoSync"));
    // Uses clicked and not toggled: the setChecked call in showEvent then does not write the
    // preference back, only a user's click does.
    connect(cbAutoSync, &QCheckBox::clicked, this, [this] { cbAutoSyncClick(); });

    btHelp = new QPushButton(Text("strHelp", "&Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
    btClearCloud = new QPushButton(Text("strClearCloudButton", "C&lear KVX Cloud"), this);
    btClearCloud->setObjectName(QStringLiteral("btClearCloud"));
    connect(btClearCloud, &QPushButton::clicked, this, [this] { btClearCloudClick(); });
    btCancel = new QPushButton(Text("strCancel", "Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    btSyncChanges = new QPushButton(Text("strSyncChangesButton", "&Sync Changes"), this);
    btSyncChanges->setObjectName(QStringLiteral("btSyncChanges"));
    btSyncChanges->setDefault(true);
    connect(btSyncChanges, &QPushButton::clicked, this, [this] { btSyncChangesClick(); });
    auto* close = AddResultButton(this, "btClose", Text("strClose", "&Close"), QDialog::Rejected);

    auto* top = new QHBoxLayout;
    top->addWidget(laSignIn, 1);
    top->addWidget(laTesselURL);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addWidget(btClearCloud);
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btSyncChanges);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(counts);
    layout->addWidget(laMessage);
    layout->addWidget(pbProcess);
    layout->addWidget(laMessageSub);
    layout->addWidget(pbProcessSub);
    layout->addWidget(mmChanges, 1);
    layout->addWidget(cbAutoSync);
    layout->addLayout(buttons);
    setTabOrder(btSyncChanges, btClearCloud);
    setTabOrder(btClearCloud, cbAutoSync);
    setTabOrder(cbAutoSync, mmChanges);
    PrepareSmallDialog(this);
    resize(520, 460);
}

TfmCloudSyncProcess::~TfmCloudSyncProcess() = default;

// Must run once from the constructor of the concrete class, before the dialog is shown, since the
// handlers use mCloudSyncProcess without a null check. The callbacks capture this, and the engine
// is held by the form, so they must not be called after the form is gone.
void TfmCloudSyncProcess::InitProcess()
{
    mCloudSyncProcess = CreateSyncProcess();
    TCloudSync* process = mCloudSyncProcess.get();
    process->mOnProgressMessage = [this](const QString& text) { laMessage->setText(text); };
    process->mOnProgressMessageSub = [this](const QString& text) {
        laMessageSub->setText(text);
        // Paints at once, as the event loop may not get a turn while the engine is working.
        laMessageSub->repaint();
    };
    process->mOnProgress = [this](int position, int maximum) { SetProgressBar(pbProcess, position, maximum); };
    process->mOnProgressSub = [this](int position, int maximum) { SetProgressBar(pbProcessSub, position, maximum); };
    process->mOnUpdateChangeStatus = [this](int a, int b, int c, int d) { UpdateChanges(a, b, c, d); };
    process->mOnURLMessage = [this](const QString& caption, const QString& text, const QString& linkCaption,
                                    const QString& link, int flags) {
        return TfmURLMessage::OpenForm(this, caption, text, linkCaption, link, flags, 0);
    };
    process->mOnGUIMessage = [this](const QString& text) { AddChangeMessage(text); };
    // Comes after the callbacks are set, so anything reported during the HTTP setup already has a
    // receiver.
    process->InitHttp();
}

// Replaces the form that CreateInstance makes. An empty factory brings back the comic form.
void TfmCloudSyncProcess::SetInstanceFactory(TInstanceFactory factory)
{
    InstanceFactory() = std::move(factory);
}

// Only the pointer is kept and nothing here deletes it: the store must outlive its use, or be
// reset with null, which restores the normal lookup.
void TfmCloudSyncProcess::SetAccountStore(TAccountCredentials* store)
{
    AccountOverride() = store;
}

TfmCloudSyncProcess* TfmCloudSyncProcess::CreateInstance(QWidget* owner)
{
    if (InstanceFactory())
        return InstanceFactory()(owner);
    return new TfmComicCloudSync(owner);
}

// The result says that the dialog was shown, not that a sync succeeded: it is true whichever way
// the dialog was closed.
bool TfmCloudSyncProcess::OpenForm(QWidget* owner)
{
    std::unique_ptr<TfmCloudSyncProcess> form(CreateInstance(owner));
    form->exec();
    return true;
}

// Can do more than ask: when user and password are present but this user is not the last one
// signed in, it tries to sign in.
bool TfmCloudSyncProcess::SignedIn() const
{
    TAccountCredentials* store = AccountStore();
    if (!store || store->GetUser().isEmpty() || store->GetPass().isEmpty())
        return false;
    // The shortcut matters because the state is asked for several times, by showEvent,
    // StartCloudSync, RefreshSignInState and the link. Comparing the names makes a changed account
    // sign in afresh.
    if (auto* online = dynamic_cast<TOnlineAccountCredentials*>(store);
        online && online->LastSignedInUser() == store->GetUser())
        return true;
    return store->SignIn();
}

QString TfmCloudSyncProcess::UserName() const
{
    TAccountCredentials* store = AccountStore();
    return store ? store->GetUser() : QString();
}

// A dialog can be shown more than once, for example after being hidden, so mShown limits the setup
// and the first check to the first time.
void TfmCloudSyncProcess::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    TFormPlacement::RestorePlacement(this, kPlacementKey);
    laMessage->clear();
    laMessageSub->clear();
    btCancel->hide();
    btSyncChanges->setEnabled(false);
    cbAutoSync->setChecked(Prefs && Prefs->AutoSync());
    RefreshSignInState();
    // Posted, not called, so that the show completes and the window can appear before the blocking
    // check begins. Qt takes ownership of a posted event, hence the plain new.
    QCoreApplication::postEvent(this, new QEvent(kStartCloudSync));
}

bool TfmCloudSyncProcess::event(QEvent* event)
{
    if (event->type() == kStartCloudSync) {
        StartCloudSync();
        return true;
    }
    return QDialog::event(event);
}

void TfmCloudSyncProcess::closeEvent(QCloseEvent* event)
{
    // A running exchange is stopped with Cancel, never by closing.
    if (mRunning) {
        event->ignore();
        return;
    }
    TFormPlacement::SavePlacement(this, kPlacementKey);
    QDialog::closeEvent(event);
}

// Escape comes here directly without a close event, so the running test and the saving of the
// position are needed here as well as in closeEvent.
void TfmCloudSyncProcess::reject()
{
    if (mRunning) {
        btCancelClick();
        return;
    }
    TFormPlacement::SavePlacement(this, kPlacementKey);
    QDialog::reject();
}

// Without a sign-in no check runs, and Sync Changes stays disabled as showEvent left it. The
// sign-in line is refreshed in both cases, since the attempt may have changed it.
void TfmCloudSyncProcess::StartCloudSync()
{
    if (SignedIn())
        CheckCloudState();
    RefreshSignInState();
}

// Resets the display, asks the engine for its verdict and sets the buttons from it. Both action
// buttons are off during the check, so neither can start a second engine call inside the first.
void TfmCloudSyncProcess::CheckCloudState()
{
    btSyncChanges->setEnabled(false);
    btClearCloud->setEnabled(false);
    UpdateChanges(0, 0, 0, 0);
    // The maximum is 1 and not 0, because SetProgressBar ignores a maximum of 0 and would leave
    // the old value standing.
    SetProgressBar(pbProcess, 0, 1);
    SetProgressBar(pbProcessSub, 0, 1);
    bool choice = false;
    TKVXSyncStatus verdict = stError;
    {
        // The inner scope ends the wait cursor before the choice dialog can open.
        TBusyCursor busy;
        mRunning = true;
        mCloudSyncProcess->Init();
        verdict = mCloudSyncProcess->Synchronize(choice, false);
        mRunning = false;
    }
    btCancel->hide();
    if (choice) {
        // Starts at -1 so that a confirmed dialog without a chosen direction moves nothing.
        // Direction 0 uploads, a higher value downloads.
        int direction = -1;
        if (TfmCloudSyncUserChoice::OpenForm(this, direction) && direction >= 0) {
            SyncWithOlderProtocol(direction == 0);
            // The move ends the dialog whether it succeeded or not; the counts shown here were
            // taken before it and no longer apply.
            accept();
            return;
        }
    }
    // Only stOK makes the change count usable. Another verdict short of stError still allows
    // clearing the cloud but leaves Sync Changes off.
    if (verdict == stOK)
        UpdateSyncButton(mCloudSyncProcess->TotalChangesCount());
    if (verdict != stError)
        btClearCloud->setEnabled(true);
    // Enter syncs what waits.
    if (btSyncChanges->isEnabled())
        btSyncChanges->setFocus();
}

// Swaps Sync Changes for Cancel during the exchange and swaps them back afterwards, whatever the
// outcome.
void TfmCloudSyncProcess::btSyncChangesClick()
{
    btSyncChanges->setEnabled(false);
    btSyncChanges->hide();
    btClearCloud->setEnabled(false);
    // An earlier cancelled run left the button disabled and reading "Cancelling...", so both text
    // and state are set again. Focus comes last, since a hidden or disabled button cannot take it.
    btCancel->setText(Text("strCancel", "Cancel"));
    btCancel->show();
    btCancel->setEnabled(true);
    btCancel->setFocus();
    mRunning = true;
    const bool ok = mCloudSyncProcess->SyncChanges(-1, -1);
    mRunning = false;
    // Both tests are needed: a run may return true and still have collected errors, and then no
    // message of completion may appear.
    if (ok && mCloudSyncProcess->mErrorList.isEmpty()) {
        if (Prefs && Prefs->ShowViewCollection()) {
            bool dontShow = false;
            const int answer = TfmCheckBoxMsg::OpenForm(
                this, Text("strSynchronizeCloud", "Synchronize with KVX Cloud"),
                Text("strViewCloudMsg", "Your collection is in KVX Cloud. View it online now?"),
                Text("strDoNotShowAgain", "Do not show this message again"), kMsgFlagYesNo, false, dontShow);
            if (answer == mrYes)
                OpenDocument(CollectionPage(UserName()));
            // Stored after either answer, and inverted: the box says "do not show" while the
            // preference says "show". Once it is off, later runs give the plain completion message
            // instead.
            Prefs->SetShowViewCollection(!dontShow);
        } else {
            ShowInfoMessage(Text("strSyncCompleted", "Synchronization completed"));
        }
    }
    btCancel->hide();
    btSyncChanges->show();
    // The count is read again after the run, so changes left over by a cancelled or failed
    // exchange enable the button for another try.
    UpdateSyncButton(mCloudSyncProcess->TotalChangesCount());
    btClearCloud->setEnabled(true);
}

// Asks first, naming the engine's item count, and touches no button when refused. After stError
// both buttons stay disabled; after stOK, Sync Changes follows the new count, so local comics
// waiting for upload can be sent again.
void TfmCloudSyncProcess::btClearCloudClick()
{
    const QString question = FormatMessageTemplate(
        Text("strClearCloud", "Remove all %s comics from KVX Cloud?\\nYour collection here stays as it is."),
        {QString::number(mCloudSyncProcess->mCloudItemCount)});
    if (AskYesNo(question) != mrYes)
        return;
    btSyncChanges->setEnabled(false);
    btClearCloud->setEnabled(false);
    bool choice = false;
    mRunning = true;
    const TKVXSyncStatus verdict = mCloudSyncProcess->ClearCloud(choice);
    mRunning = false;
    if (verdict == stOK)
        UpdateSyncButton(mCloudSyncProcess->TotalChangesCount());
    if (verdict != stError)
        btClearCloud->setEnabled(true);
}

// Only passes the request on. The button is disabled against repeated clicks, and
// btSyncChangesClick hides it when the engine call has returned.
void TfmCloudSyncProcess::btCancelClick()
{
    btCancel->setEnabled(false);
    btCancel->setText(Text("strCancelling", "Cancelling..."));
    mCloudSyncProcess->CancelProcess();
}

void TfmCloudSyncProcess::btHelpClick()
{
    if (dmGlobal)
        dmGlobal->ShowHelpTopic(QStringLiteral("sync-2-0"), QString());
    else
        OpenDocument(ProductInfo::kHomePageUrl + QStringLiteral("manual/sync-2-0"));
}

void TfmCloudSyncProcess::cbAutoSyncClick()
{
    if (Prefs)
        Prefs->SetAutoSync(cbAutoSync->isChecked());
}

// The target is chosen at the click and not when the label was filled, so it follows a sign-in or
// account change made since.
void TfmCloudSyncProcess::laTesselURLClick()
{
    const QString user = UserName();
    OpenDocument(!user.isEmpty() && SignedIn() ? CollectionPage(user) : ProductInfo::kHomePageUrl);
}

void TfmCloudSyncProcess::RefreshSignInState()
{
    const QString user = UserName();
    const bool signedIn = !user.isEmpty() && SignedIn();
    laSignIn->setText(signedIn ? Text("strSignedInAs", "Logged in as:") + QLatin1Char(' ') + user
                               : Text("strNotSignedIn", "Not logged in."));
    const QString caption = signedIn ? Text("strURLUserCaption", "View my collection in KVX Cloud")
                                     : Text("strURLCaption", "What is KVX Cloud?");
    // The "#" is a mere placeholder, as the click handler picks the real page. Escaping keeps a
    // "&" or "<" in a translated caption from being read as markup.
    laTesselURL->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
}

// A negative count is shown as 0.
void TfmCloudSyncProcess::UpdateChanges(int localUp, int localDeletesUp, int cloudDown, int cloudDeletesDown)
{
    const auto show = [](QLineEdit* edit, int count) {
        edit->setText(QStringLiteral("0"));
        if (count >= 0)
            edit->setText(QString::number(count));
    };
    show(edNrChangesUp, localUp);
    show(edNrRemovalsUp, localDeletesUp);
    show(edNrChangesDown, cloudDown);
    show(edNrRemovalsDown, cloudDeletesDown);
    // Lets the new numbers be painted in the middle of a run. User input is held back, so no click
    // can start another action from within this callback.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmCloudSyncProcess::UpdateSyncButton(int total)
{
    btSyncChanges->setEnabled(total > 0);
}

// Shows a position as a percentage of the maximum. A maximum of 0 leaves the bar alone, which also
// avoids dividing by zero.
void TfmCloudSyncProcess::SetProgressBar(QProgressBar* bar, int position, int maximum)
{
    if (!bar || maximum == 0)
        return;
    // A position past the maximum wraps round: 130 of 100 shows 30. The maximum itself is exempt,
    // since 100 % 100 would throw a finished bar back to 0.
    if (position != maximum)
        position %= maximum;
    bar->setRange(0, 100);
    // Multiplied in 64 bits, because byte counts above about 21 million times 100 would overflow
    // an int. For example 50 of 200 gives 5000 / 200 = 25.
    bar->setValue(static_cast<int>(static_cast<qint64>(position) * 100 / maximum));
}

// Keeps the log bounded in both directions: a text of 300 characters becomes 250 plus three dots,
// and at 10000 lines the oldest one makes room for the new one.
void TfmCloudSyncProcess::AddChangeMessage(const QString& text)
{
    QString line = text;
    if (line.size() > 250)
        line = line.left(250) + QStringLiteral("...");
    if (mmChanges->document()->blockCount() >= 10000) {
        QTextCursor cursor(mmChanges->document()->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        // Extends the selection to the start of the second line, so the line break goes too;
        // otherwise an empty first line would remain and the line count would not fall.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (mmChanges->isVisible())
        mmChanges->appendPlainText(line);
}

// --- The one-time move ---

void TfmCloudSyncProcess::SyncWithOlderProtocol(bool upload)
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->ItemList())
        return;
    std::unique_ptr<TTesselExportProcess> process = CreateTesselExportProcess();
    process->PrepareForCollection(*root);
    // A collection without a file name has not been saved yet and is skipped here, so no file name
    // is asked for during the move.
    const auto save = [root] {
        if (!root->FileName().isEmpty())
            SaveToFile(*root, root->FileName());
    };
    const auto showError = [&process] {
        if (const QString text = process->TakeLastErrorText(); !text.isEmpty())
            ShowErrorDialog(text);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    process->ProcessSynch(upload);
    if (process->LastError() == 0) {
        if (process->ChangesCount() > 0) {
            bool changed = false;
            // The wait cursor is taken off for the report and put back after it. Each path must
            // leave the pushes and pops equal, which is why the refusal below pops once more
            // before returning.
            QApplication::restoreOverrideCursor();
            const bool goOn = ShowReport(process.get(), upload, changed);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (!goOn) {
                QApplication::restoreOverrideCursor();
                return;
            }
            int count = 0;
            if (upload) {
                process->SendUpdateFile(TTesselExportProcess::TKvxTesselAction::caUpdate);
                count = process->ChangesCount();
            } else {
                // The update rules must be offered before ProcessUpdates applies them, and only
                // when the insert list has entries and the preference asks for it.
                if (process->InsertList().Count() > 0 && Prefs && Prefs->ShowDownloadSettingsBeforeUpdate())
                    ShowUpdatePrefsForm(this);
                process->ProcessUpdates(count);
            }
            save();
            if (process->LastError() == 0 && count > 0) {
                ShowInfoMessage(TesselSyncText("strChangesProcessed"));
                // Raises the revision to 1 only from below, so a higher one is never set back.
                if (upload && root->TesselRevision() < 1)
                    root->SetTesselRevision(1);
            }
        } else {
            ShowInfoMessage(TesselSyncText("strNoChanges"));
            if (root->TesselRevision() < 1)
                root->SetTesselRevision(1);
            save();
        }
        if (process->LastError() != 0)
            showError();
        if (upload) {
            process->ProcessCovers();
            if (process->LastError() == 0 && process->UploadList().Count() > 0) {
                QApplication::restoreOverrideCursor();
                // The report opens only after Yes, and covers are sent only if the report is
                // confirmed too.
                const bool send = AskYesNo(TesselSyncText("strUploadCovers")) == mrYes && ShowUploadReport(process.get());
                QApplication::setOverrideCursor(Qt::WaitCursor);
                if (send) {
                    int count = 0;
                    process->UploadCovers(count);
                    if (process->LastError() == 0 && count > 0)
                        ShowInfoMessage(TesselSyncText("strUploadsProcessed"));
                    // Tested apart from LastError, so errors collected in the list are shown even
                    // when LastError is 0.
                    if (!process->ErrorList().isEmpty())
                        TfmMessages::OpenForm(process->ErrorList(), TesselSyncText("strUploadErrors"), this, QString());
                }
            }
        } else {
            int count = 0;
            process->DownloadCovers(count);
            if (process->LastError() == 0 && count > 0)
                ShowInfoMessage(TesselSyncText("strDownloadsProcessed"));
            if (!process->ErrorList().isEmpty())
                TfmMessages::OpenForm(process->ErrorList(), TesselSyncText("strDownloadErrors"), this, QString());
            save();
        }
    }
    QApplication::restoreOverrideCursor();
    const bool failed = process->LastError() != 0;
    if (failed)
        showError();
    if (failed)
        return;
    // The collection now belongs with the cloud. Mended: it is not declared
    // in step (the moved comics would never reach the cloud, nor the cloud's
    // own comics arrive): it starts from the cloud's beginning with every
    // comic marked, so the next sync brings the cloud's comics down and
    // completes the cloud with this collection's.
    bool choice = false;
    // Run here for the engine's current clear count, which is taken over below; on an error the
    // collection keeps its old sync state.
    mCloudSyncProcess->Synchronize(choice, false);
    if (mCloudSyncProcess->mLastError != ceNone)
        return;
    root->SetUSN(0);
    root->SetClearCount(mCloudSyncProcess->mClearCount);
    if (Prefs)
        Prefs->SetCloudSyncDBGuid(root->DBGuid());
    // Removals recorded earlier are dropped with the old state. A collection of three comics thus
    // ends with USN 0, an empty list and three dirty comics.
    root->SyncDeleteList().clear();
    for (int i = 0; i < root->ItemList()->Count(); ++i)
        root->ItemList()->getItem(i)->SetDirty(true);
    // Last, so that the reset counters and dirty marks reach the file together.
    save();
}

// --- The comic form ---

TfmComicCloudSync::TfmComicCloudSync(QWidget* owner) : TfmCloudSyncProcess(owner)
{
    setObjectName(QStringLiteral("fmComicCloudSync"));
    // Called here because only now does the virtual CreateSyncProcess resolve to this class.
    InitProcess();
}

std::unique_ptr<TTesselExportProcess> TfmComicCloudSync::CreateTesselExportProcess()
{
    return std::make_unique<TComicTesselExportProcess>(this);
}

// A missing process counts as a refusal, which makes the caller stop before anything is sent or
// applied.
bool TfmComicCloudSync::ShowReport(TTesselExportProcess* process, bool upload, bool& changed)
{
    if (!process)
        return false;
    return TfmComicTesselSyncReport::OpenForm(&process->InsertList(), &process->DeleteList(), &process->UpdateList(),
                                              upload, changed, this);
}

bool TfmComicCloudSync::ShowUploadReport(TTesselExportProcess* process)
{
    return process && TfmUploadComicCoversReport::OpenForm(&process->UploadList(), this);
}

void TfmComicCloudSync::ShowUpdatePrefsForm(QWidget* owner)
{
    // The update rules only: the move adds no comics of the add screen.
    TfmDownloadPrefs::OpenForm(owner, true, false);
}

// An engine supplied by CreateCloudSyncEngine takes precedence; the comic process is the fallback
// when that returns null. Either way the form owns the result.
std::unique_ptr<TCloudSync> TfmComicCloudSync::CreateSyncProcess()
{
    if (std::unique_ptr<TCloudSync> process = CreateCloudSyncEngine(false))
        return process;
    return std::make_unique<TComicCloudSyncProcess>(false);
}
