/*
 * Runs the program-update window, from asking for the latest version to handing control to a
 * downloaded installer. The first show queues one version query, whose answer fills the members
 * that the labels, the Update button and the later download work from. An update then passes
 * through a fixed chain: question, download into memory, signature check over those bytes, writing
 * to a new folder, a short pause, start. A failure in the chain ends it with a message and leaves
 * the window open, while success closes it with a result that tells the caller to end the program.
 * The query, the download and the signature request share one HTTP client.
 */
#include "ui/add/fVersionCheck.h"

#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "online/cFileDownload.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "platform/registry/Registry.h"
#include "services/BackgroundTransfer.h"
#include "services/ErrorDialog.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/VersionInfo.h"
#include "services/cProxySettings.h"
#include "services/cLangTable.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "ui/common/cFormPlacement.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Milliseconds btUpdateClick waits between writing the installer and starting it. One value serves
// the whole process, so a change through SetStartDelay also holds for windows opened later.
int gStartDelay = 500;

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

// The window's own texts ("fmVersionCheck"): their keys are the window's,
// not the program-wide ones.
TLangTable& FormTable()
{
    // The line breaks in IDS_24 are stored as a backslash followed by an n, not as real newlines,
    // so that text goes through FormatMessageText before it is shown.
    static const TLangDesignText kTexts[] = {
        {"IDS_6", "The version information could not be retrieved."},
        {"IDS_7", "You have the most recent version and build"},
        {"IDS_8", "A newer version is available"},
        {"IDS_24", "The new version will now be downloaded and installed automatically.\\nYour existing data will be "
                   "preserved.\\n\\nContinue?"},
        {"IDS_25", "Error getting temporary folder."},
        {"IDS_27", "Download aborted."},
        {"IDS_28", "Download failed."},
        {"IDS_31", "Installer not found."},
        {"IDS_38", "Downloading update"},
        {"IDS_39", "Download progress"},
    };
    static TLangTable table;
    // The initialiser of a static local runs once, on the first call, so the texts are added and
    // the table registered a single time before any text is read. The table is static too, because
    // it has to outlive the call that registers it.
    static const bool registered = [] {
        AddDesignTexts(table, kTexts);
        table.Register(QStringLiteral("fmVersionCheck"), &dmLocalisation().siLangDisp);
        return true;
    }();
    (void)registered;
    return table;
}

QString FormText(const char* key)
{
    return FormTable().GetText(QString::fromLatin1(key));
}

QString AppText()
{
    TRootItem* root = CurrentRoot();
    // Without an open root item the installer's file name is still built, from the fallback name.
    return root ? root->GetAppStr() : QStringLiteral("Comic");
}

// The latest version in the running version's dotted form (the release only
// when not 0, then the build), so that the two read alike: "1.0.0" build 312
// is "1.0.312", never "1.0 build 0".
QString LatestDotted(const QString& version, const QString& build)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    QString dotted = parts.value(0, QStringLiteral("0")) + QLatin1Char('.') + parts.value(1, QStringLiteral("0"));
    if (const QString release = parts.value(2); !release.isEmpty() && release.toInt() != 0)
        dotted += QLatin1Char('.') + release;
    if (!build.isEmpty())
        dotted += QLatin1Char('.') + build;
    return dotted;
}

void Pause(int milliseconds)
{
    // A local event loop keeps timers and repaints going during the wait. User input is held back,
    // so a second click on Update cannot enter btUpdateClick again before the installer starts.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

// --- TDownloadProcess ---

TDownloadProcess::TDownloadProcess(QObject* ownerForm)
    : TProcess(ownerForm)
{
}

// Blocks until the transfer has ended and leaves its outcome in the two flags and mData. Both
// flags are reset first, so neither can carry over from an earlier call.
void TDownloadProcess::Download(const QString& address)
{
    SetCaption(FormText("IDS_38"));
    SetMessage(FormText("IDS_39"));
    mDownloadDone = false;
    mDownloadError = false;
    SetMaxValue(100);
    TProcessRun run(*this);
    THttpClient& client = SharedHttpClient();
    // The proxy settings are read anew for each download and applied to the shared client before
    // the transfer begins. Without Prefs the client is used as it stands.
    if (Prefs) {
        TProxySettings proxy;
        proxy.LoadFromRegistry(Prefs->Ini());
        proxy.InitIpwHttpClient(client);
    }
    TFileDownload download;
    download.OnProgress = [this](TFileDownload* sender, int direction, qint64 bytes, int percent,
                                 const QString& text) { OnDownloadProgress(sender, direction, bytes, percent, text); };
    download.OnDownloadDone = [this](TFileDownload*) { mDownloadDone = true; };
    download.OnDownloadError = [this](TFileDownload*) { mDownloadError = true; };
    // A false return counts as an error as well, so a failure is recorded even when the error
    // callback did not run.
    if (!download.DownloadData(client, address, mData, this))
        mDownloadError = true;
}

void TDownloadProcess::OnDownloadProgress(TFileDownload*, int, qint64, int percent, const QString&)
{
    // The percentage fits the bar directly because Download set its maximum to 100.
    UpdateProgressBar(percent);
    // A stop request is noticed here, when the next progress report arrives. The abort goes to the
    // shared client, the same one that Download passed to the transfer.
    if (Stopped())
        TFileDownload::Abort(SharedHttpClient());
}

// --- TfmVersionCheck ---

void TfmVersionCheck::SetStartDelay(int milliseconds)
{
    gStartDelay = milliseconds;
}

TfmVersionCheck::TfmVersionCheck(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmVersionCheck"));
    setWindowTitle(Text("strUpdateInformation", "Update Information"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    laVersionStatus = new QLabel(this);
    QFont bold = laVersionStatus->font();
    bold.setBold(true);
    laVersionStatus->setFont(bold);
    laVersionStatus->hide();
    layout->addWidget(laVersionStatus);
    auto* grid = new QGridLayout();
    laCurrentVersion = new QLabel(Text("strCurrentVersion", "Your current version:"), this);
    laThisVersion = new QLabel(this);
    laLatestCaption = new QLabel(Text("strCanUpdateTo", "You can update to version:"), this);
    laLatestVersion = new QLabel(this);
    // The "#" target leads nowhere; the anchor is there so that the label emits linkActivated,
    // which calls WhatsNewClick.
    laWhatsNew = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(Text("strWhatsNew", "What's New?")), this);
    laWhatsNew->setToolTip(Text("strWhatsNewHint", "Click here to view WhatsNew"));
    laWhatsNew->setCursor(Qt::PointingHandCursor);
    grid->addWidget(laCurrentVersion, 0, 0);
    grid->addWidget(laThisVersion, 0, 1);
    grid->addWidget(laLatestCaption, 1, 0);
    grid->addWidget(laLatestVersion, 1, 1);
    grid->addWidget(laWhatsNew, 1, 2);
    layout->addLayout(grid);
    // These rows stay hidden until ShowStatus has version numbers to put in them.
    for (QLabel* label : {laCurrentVersion, laThisVersion, laLatestCaption, laLatestVersion, laWhatsNew})
        label->hide();
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    btUpdate = new QPushButton(Text("strUpdateNow", "&Update Now"), this);
    btHelp = new QPushButton(Text("strHelpButton", "&Help"), this);
    btOK = new QPushButton(Text("strClose", "Close"), this);
    buttons->addWidget(btUpdate);
    buttons->addStretch(1);
    buttons->addWidget(btHelp);
    buttons->addWidget(btOK);
    layout->addLayout(buttons);
    resize(603, 231);
    btUpdate->setEnabled(false);
    connect(btUpdate, &QPushButton::clicked, this, [this] { btUpdateClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] { done(2); });
    connect(laWhatsNew, &QLabel::linkActivated, this, [this] { WhatsNewClick(); });
}

TfmVersionCheck::~TfmVersionCheck() = default;

int TfmVersionCheck::OpenForm(QWidget* owner, const QString& latestVersion, const QString& latestBuild,
                              TVersionStatus status)
{
    TfmVersionCheck form(owner);
    form.mLatestVersion = latestVersion;
    form.mLatestBuild = latestBuild;
    form.mVersionStatus = status;
    const int result = form.exec();
    // Every other way out is reported as 2, including the 0 that Escape gives through QDialog's
    // reject.
    return result == kInstallerStarted ? kInstallerStarted : 2;
}

void TfmVersionCheck::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    // A dialog can receive further show events, for instance after being hidden; the flag keeps
    // them from starting a second query.
    mShown = true;
    // The zero timer lets the show event finish first, so the query runs from the event loop and
    // not inside the show handling.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TfmVersionCheck::FormShow()
{
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    btUpdate->setEnabled(false);
    const TLatestVersion latest = FetchLatestVersion(SharedHttpClient());
    // The answer replaces the values OpenForm passed in. Version, build and address are kept
    // together because btUpdateClick later checks the signature against this same version and
    // build.
    mLatestVersion = latest.version;
    mLatestBuild = latest.build;
    mDownloadUrl = latest.installerUrl;
    mVersionStatus = latest.status;
    ShowStatus();
}

void TfmVersionCheck::ShowStatus()
{
    switch (mVersionStatus) {
    case viNotAvailable:
        laVersionStatus->setText(FormText("IDS_6"));
        break;
    case viAlreadyUptodate:
        laVersionStatus->setText(FormText("IDS_7"));
        break;
    case viVersionOutdated:
    case viBuildOutdated:
        laVersionStatus->setText(FormText("IDS_8"));
        break;
    }
    laVersionStatus->show();
    // With no version information the number rows stay hidden and the Update button keeps the
    // disabled state FormShow gave it.
    if (mVersionStatus == viNotAvailable)
        return;
    // The running version with its release and build, and the latest
    // version as the version file gives it, both in the "x.y build z" form.
    const QString runningShown = FormatBuildVersion(GetFullVersionString(true));
    const QString latestShown = FormatBuildVersion(LatestDotted(mLatestVersion, mLatestBuild));
    laThisVersion->setText(runningShown);
    laLatestVersion->setText(latestShown);
    // Up to date: the latest is named, not offered.
    laLatestCaption->setText(mVersionStatus == viAlreadyUptodate
                                 ? Text("strLatestVersion", "The latest version is:")
                                 : Text("strCanUpdateTo", "You can update to version:"));
    for (QLabel* label : {laCurrentVersion, laThisVersion, laLatestCaption, laLatestVersion, laWhatsNew})
        label->show();
    // A newer version alone is not enough: without an installer address the button stays disabled.
    btUpdate->setEnabled(!mDownloadUrl.isEmpty()
                         && (mVersionStatus == viVersionOutdated || mVersionStatus == viBuildOutdated));
}

void TfmVersionCheck::WhatsNewClick()
{
    if (dmGlobal)
        dmGlobal->GoToWhatsNew(GetFullVersionString(true));
}

void TfmVersionCheck::btHelpClick()
{
    if (dmGlobal)
        dmGlobal->ShowHelpTopic(QStringLiteral("Updating_the_software"), QString());
}

void TfmVersionCheck::btUpdateClick()
{
    if (AskYesNo(FormatMessageText(FormText("IDS_24")))
        != mrYes)
        return;
    // The button is disabled in these cases, but the method is public and can be called without
    // it.
    if (mVersionStatus == viNotAvailable || mDownloadUrl.isEmpty())
        return;
    bool failed = false;
    bool cancelled = false;
    QByteArray installerBytes;
    {
        // The process object lives in this block alone, so the bytes are moved out and
        // mRunningDownload is cleared before it is destroyed; otherwise RunningDownload would hand
        // out a dangling pointer.
        TDownloadProcess process(this);
        mRunningDownload = &process;
        try {
            process.Download(mDownloadUrl);
        } catch (...) {
            failed = true;
        }
        mRunningDownload = nullptr;
        cancelled = process.Cancelled() || process.Aborted();
        // A transfer that reported neither success nor error counts as failed, unless the user
        // cancelled it. Cancelling is also tested first below, so an abort that raised the error
        // flag is still announced as aborted.
        failed = failed || process.DownloadError() || (!cancelled && !process.DownloadDone());
        installerBytes = std::move(process.Data());
    }
    if (cancelled) {
        ShowInfoMessage(FormText("IDS_27"));
        return;
    }
    if (failed || installerBytes.isEmpty()) {
        ShowInfoMessage(FormText("IDS_28"));
        return;
    }
    // The detached signature decides whether the bytes run; it covers the
    // version and build they are offered as.
    const QString signatureUrl = mDownloadUrl + QStringLiteral(".sig");
    const THttpResponse signature = RunTransferInBackground(
        SharedHttpClient(), [&signatureUrl](THttpClient& client) { return client.Get(signatureUrl); });
    // A failed request stops the test at its first half, so the body of an error reply is never
    // taken for a signature.
    if (!signature.Ok() || !VerifyInstallerSignature(installerBytes, mLatestVersion, mLatestBuild, signature.mBody)) {
        LogMessage(QStringLiteral("The downloaded installer is not signed by the maker for this version; it was "
                                  "dropped"),
                   false, kLogError, CurrentLogLevel());
        ShowInfoMessage(FormText("IDS_28"));
        return;
    }
    // Only the verified bytes are written, into a new folder nobody else
    // can write to, so nothing can be swapped in before the start.
    const QString folder = NewPrivateUpdateFolder();
    if (folder.isEmpty()) {
        ShowInfoMessage(FormText("IDS_25"));
        return;
    }
    const QString installer = InstallerFileName(folder, AppText());
    QString writeError;
    if (!WriteInstaller(installer, installerBytes, writeError)) {
        LogMessage(QStringLiteral("The installer could not be written: %1").arg(writeError), false, kLogError,
                   CurrentLogLevel());
        // Takes the new folder away together with anything already written into it.
        QDir(folder).removeRecursively();
        ShowInfoMessage(FormText("IDS_28"));
        return;
    }
    // The installer is on disk now, so its copy in memory is released before the wait.
    installerBytes = QByteArray();
    Pause(gStartDelay);
    QString errorText;
    if (!StartInstaller(installer, errorText)) {
        // Nothing was started: the program stays, and so does this window.
        QDir(folder).removeRecursively();
        ShowErrorDialog(FormatMessageTemplate(Text("strInstallerNotStarted", "The installer could not be started: %s"),
                                              {errorText}));
        return;
    }
    // The folder is left in place here, since the started installer runs from it. The result ends
    // exec, and OpenForm passes it on to the caller.
    done(kInstallerStarted);
}

void TfmVersionCheck::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the window's help topic.
    if (event->key() == Qt::Key_F1) {
        btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmVersionCheck::closeEvent(QCloseEvent* event)
{
    // Uses the same registry root as the restore in FormShow, so the next window opens where this
    // one was closed; with no root, nothing is stored.
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    QDialog::closeEvent(event);
}
