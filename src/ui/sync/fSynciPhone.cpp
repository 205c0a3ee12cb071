/*
 * Runs a dialog that exports the comic collection either to a phone found through network
 * discovery or to a zip file in a folder. Discovery fills mServiceList, whose order matches the
 * rows of the device list, so the current row picks the target. UpdateState derives the usable
 * controls from the radio buttons, the chosen service, the last synced database and mRefreshing,
 * and has to run again when one of them changes. An export lets the exporter collect the changes,
 * passes an update to the report callback, then generates the package and sends or copies it.
 * Closing goes through done, which ends discovery before the settings are stored.
 */
#include "ui/sync/fSynciPhone.h"

#include "global/dGlobal.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "sync/cPhoneExport.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fURLMessage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// LoadSettings and SaveSettings both use this section, so a new name would lose the choices users
// have stored.
const QString kSection = QStringLiteral("fmSynciPhone");

// The key and its English text are read as Latin-1, so both literals must stay within that
// character set.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

QString AppStrLower()
{
    // The result becomes a path segment of the help links; with no root open it falls back to
    // "comic", giving for example "/comic/faq.php".
    TRootItem* root = CurrentRoot();
    return (root ? root->GetAppStr() : QStringLiteral("Comic")).toLower();
}

// The instance name: the service name up to its first ".", blanks unescaped.
QString InstanceName(const TBonjourService& service)
{
    // The pattern is the four characters backslash, 0, 3, 2: the decimal DNS escape for a blank.
    // "Kitchen\032iPad._morvane._tcp.local." becomes "Kitchen iPad". Other escapes stay as they
    // are.
    return service.serviceName().section(QLatin1Char('.'), 0, 0).replace(QStringLiteral("\\032"), QStringLiteral(" "));
}

} // namespace

// Builds the widgets with fixed English captions; showEvent puts in the translated and counted
// ones later. The selection is kept as a plain pointer and not copied, so the caller's list must
// outlive the dialog.
TfmSynciPhone::TfmSynciPhone(QWidget* owner, TDataRefList* selection, int selListType, TReportCallback report)
    : QDialog(owner)
    , mReportProcedure(std::move(report))
    , mExporter(std::make_unique<TiPhoneProcess>(this))
    , mSelectionList(selection)
    , mSelListType(selListType)
{
    setObjectName(QStringLiteral("fmSynciPhone"));
    setWindowTitle(QStringLiteral("Export to Kvx App Mobile Application"));
    auto* layout = new QVBoxLayout(this);

    laDepricated = new QLabel(this);
    laDepricated->setObjectName(QStringLiteral("laDepricated"));
    laDepricated->setWordWrap(true);
    laDepricated->setAlignment(Qt::AlignCenter);
    laDepricated->setAutoFillBackground(true);
    laDepricated->setText(QStringLiteral(
        "Warning: This Export to KVX Comics method is deprecated and not supported anymore. Please use the KVX Cloud "
        "syncing instead, through the Synchronize option in the KVX Cloud menu."));
    // A red banner with white text, in every skin.
    laDepricated->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(185, 62, 62); color: white; padding: 6px; }"));
    layout->addWidget(laDepricated);

    rbExportToDevice = new QRadioButton(QStringLiteral("Export directly to device"), this);
    rbExportToDevice->setObjectName(QStringLiteral("rbExportToDevice"));
    layout->addWidget(rbExportToDevice);
    auto* devices = new QHBoxLayout;
    auto* deviceColumn = new QVBoxLayout;
    auto* lServices = new QLabel(QStringLiteral("Available Mobile Devices"), this);
    deviceColumn->addWidget(lServices);
    lvServices = new QListWidget(this);
    lvServices->setObjectName(QStringLiteral("lvServices"));
    lServices->setBuddy(lvServices);
    deviceColumn->addWidget(lvServices);
    laTroubleDevice = new QLabel(QStringLiteral("<a href=\"#\">No devices found? Check out trouble shooting guide over here...</a>"), this);
    laTroubleDevice->setObjectName(QStringLiteral("laTroubleDevice"));
    deviceColumn->addWidget(laTroubleDevice);
    devices->addLayout(deviceColumn, 1);
    auto* refreshColumn = new QVBoxLayout;
    btRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btStopRefresh = new QPushButton(QStringLiteral("Stop"), this);
    btStopRefresh->setObjectName(QStringLiteral("btStopRefresh"));
    // Stop takes the place of Refresh only while a search runs; UpdateState swaps the two.
    btStopRefresh->setVisible(false);
    refreshColumn->addWidget(btRefresh);
    refreshColumn->addWidget(btStopRefresh);
    refreshColumn->addStretch();
    devices->addLayout(refreshColumn);
    layout->addLayout(devices);

    rbExportToFile = new QRadioButton(QStringLiteral("Export to file"), this);
    rbExportToFile->setObjectName(QStringLiteral("rbExportToFile"));
    layout->addWidget(rbExportToFile);
    auto* folderRow = new QHBoxLayout;
    edExportFolder = new QLineEdit(this);
    edExportFolder->setObjectName(QStringLiteral("edExportFolder"));
    edExportFolder->setReadOnly(true);
    btBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    folderRow->addWidget(edExportFolder, 1);
    folderRow->addWidget(btBrowse);
    layout->addLayout(folderRow);
    // The two targets sit directly on the dialog, so this group ties them together. The other
    // radio pairs have a group box as parent and exclude each other there, without touching the
    // target choice.
    auto* targets = new QButtonGroup(this);
    targets->addButton(rbExportToDevice);
    targets->addButton(rbExportToFile);

    mmService = new QPlainTextEdit(this);
    mmService->setObjectName(QStringLiteral("mmService"));
    mmService->setReadOnly(true);
    mmService->setMaximumHeight(70);
    layout->addWidget(mmService);

    auto* choices = new QHBoxLayout;
    grSelectionType = new QGroupBox(QStringLiteral("Items to export: "), this);
    auto* selectionLayout = new QVBoxLayout(grSelectionType);
    rbAll = new QRadioButton(QStringLiteral("All items"), grSelectionType);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbSelection = new QRadioButton(QStringLiteral("Selected items"), grSelectionType);
    rbSelection->setObjectName(QStringLiteral("rbSelection"));
    selectionLayout->addWidget(rbAll);
    selectionLayout->addWidget(rbSelection);
    choices->addWidget(grSelectionType);
    rgCollection = new QGroupBox(QStringLiteral("Collection on Mobile Device"), this);
    rgCollection->setObjectName(QStringLiteral("rgCollection"));
    auto* collectionLayout = new QVBoxLayout(rgCollection);
    rbReplace = new QRadioButton(QStringLiteral("Replace"), rgCollection);
    rbReplace->setObjectName(QStringLiteral("rbReplace"));
    rbReplace->setChecked(true);
    rbUpdate = new QRadioButton(QStringLiteral("Update"), rgCollection);
    rbUpdate->setObjectName(QStringLiteral("rbUpdate"));
    collectionLayout->addWidget(rbReplace);
    collectionLayout->addWidget(rbUpdate);
    choices->addWidget(rgCollection);
    layout->addLayout(choices);

    mmDebugOutput = new QPlainTextEdit(this);
    mmDebugOutput->setObjectName(QStringLiteral("mmDebugOutput"));
    mmDebugOutput->setVisible(false);
    layout->addWidget(mmDebugOutput);

    auto* buttons = new QHBoxLayout;
    laKvxAppURL = new QLabel(this);
    laKvxAppURL->setObjectName(QStringLiteral("laKvxAppURL"));
    buttons->addWidget(laKvxAppURL);
    buttons->addStretch();
    btExport = new QPushButton(QStringLiteral("Start Export"), this);
    btExport->setObjectName(QStringLiteral("btExport"));
    btExport->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Close"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btHelp = new QPushButton(QStringLiteral("&Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    buttons->addWidget(btExport);
    buttons->addWidget(btCancel);
    buttons->addWidget(btHelp);
    layout->addLayout(buttons);

    // clicked comes from the user and not from setChecked, so code that sets these buttons has to
    // call SetDeviceMode or UpdateState itself, as showEvent does after loading the settings.
    connect(rbExportToDevice, &QRadioButton::clicked, this, [this] { SetDeviceMode(true); });
    connect(rbExportToFile, &QRadioButton::clicked, this, [this] { SetDeviceMode(false); });
    connect(rbAll, &QRadioButton::clicked, this, [this] { UpdateState(); });
    connect(rbSelection, &QRadioButton::clicked, this, [this] { UpdateState(); });
    // Unlike clicked, this signal also fires when code moves or clears the current row, so
    // UpdateState can run in the middle of refilling the list and must cope with having no
    // selection.
    connect(lvServices, &QListWidget::currentRowChanged, this, [this] { UpdateState(); });
    connect(btRefresh, &QPushButton::clicked, this, &TfmSynciPhone::btRefreshClick);
    connect(btStopRefresh, &QPushButton::clicked, this, &TfmSynciPhone::btStopRefreshClick);
    connect(btBrowse, &QPushButton::clicked, this, &TfmSynciPhone::btBrowseClick);
    connect(btExport, &QPushButton::clicked, this, &TfmSynciPhone::btExportClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // AppName returns a fresh string, so remove works on a temporary. "KVX Comics" gives the
    // keyword "export-kvxcomics".
    const QString helpKeyword = QStringLiteral("export-%1").arg(AppName().remove(QLatin1Char(' ')).toLower());
    connect(btHelp, &QPushButton::clicked, this, [helpKeyword] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(helpKeyword, QString());
    });
    // The "#" in the label text is just a placeholder that makes the label emit linkActivated; the
    // real address is put together here at the click.
    connect(laKvxAppURL, &QLabel::linkActivated, this,
            [] { OpenDocument(TiPhoneProcess::FaqBase() + QStringLiteral("/comic/kvx-comics.php")); });
    connect(laTroubleDevice, &QLabel::linkActivated, this, [] {
        OpenDocument(TiPhoneProcess::FaqBase() + QStringLiteral("/%1/manual/phone-not-found.php").arg(AppStrLower()));
    });
}

TfmSynciPhone::~TfmSynciPhone()
{
    // Covers a dialog destroyed without passing through done. After done this does nothing,
    // because the browser is already gone.
    StopDiscovery();
}

bool TfmSynciPhone::OpenForm(TDataRefList* selection, int selListType, QWidget* owner, TReportCallback report)
{
    // The dialog lives on the stack, so its exporter and everything reached through Exporter()
    // ends with this call.
    TfmSynciPhone form(owner, selection, selListType, std::move(report));
    return form.exec() == QDialog::Accepted;
}

void TfmSynciPhone::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get several show events. The setup runs on the first one only; a second run
    // would overwrite choices the user has made since.
    if (mShown)
        return;
    mShown = true;
    setWindowTitle(FillPlaces(Text("strCaption", "Export to %s"), {AppName()}));
    laKvxAppURL->setText(QStringLiteral("<a href=\"#\">%1</a>")
                             .arg(FillPlaces(Text("strKvxAppURL", "What is %s?"), {AppName()}).toHtmlEscaped()));
    // Has to come before LoadSettings, which looks at whether rbSelection is enabled to decide if
    // a stored choice can be kept.
    UpdateSelectionCaptions();
    LoadSettings();
    grSelectionType->setTitle(FillPlaces(Text("strSelectionCaption", "%s to export: "), {QStringLiteral("Comics")}));
    // Setting the radio buttons in LoadSettings emits no clicked, so the enabled states are
    // brought in line here.
    SetDeviceMode(rbExportToDevice->isChecked());
}

void TfmSynciPhone::UpdateSelectionCaptions()
{
    TRootItem* root = CurrentRoot();
    const int all = root && root->ItemList() ? root->ItemList()->Count() : 0;
    rbAll->setText(FillPlaces(Text("strAll", "All %s (%d)"), {QStringLiteral("comics"), QString::number(all)}));
    // Only list type 2 with a list present offers the selection. In other cases the button is
    // disabled and its caption counts 0, even if a list was passed.
    const bool selectable = mSelListType == 2 && mSelectionList;
    rbSelection->setEnabled(selectable);
    rbSelection->setText(FillPlaces(Text("strSelected", "Selected %s (%d)"),
                                    {QStringLiteral("comics"),
                                     QString::number(selectable ? mSelectionList->Count() : 0)}));
}

void TfmSynciPhone::LoadSettings()
{
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    // Uses the numbers of GetSelectionKind: 0 for all items, 1 for the selection.
    const int kind = Prefs ? Prefs->Ini().ReadInteger(kSection, QStringLiteral("Selection Type"), 0) : 0;
    rbAll->setChecked(kind == 0);
    rbSelection->setChecked(kind == 1);
    // A selection of several comics outweighs the stored choice. With 0 stored and three comics
    // selected, "Selected" is chosen; with a single comic selected, "All" stays.
    if (mSelectionList && mSelectionList->Count() > 1)
        rbSelection->setChecked(true);
    // Must follow both rules above, since either may have checked a button that
    // UpdateSelectionCaptions disabled. An export would then run on a choice the user cannot see
    // as available.
    if (rbSelection->isChecked() && !rbSelection->isEnabled())
        rbAll->setChecked(true);
    const bool toFile = Prefs && Prefs->Ini().ReadBool(kSection, QStringLiteral("Export To File"), false);
    rbExportToFile->setChecked(toFile);
    rbExportToDevice->setChecked(!toFile);
    edExportFolder->setText(Prefs ? Prefs->Ini().ReadString(kSection, QStringLiteral("Export Folder"),
                                                            GetDocumentsProductFolder())
                                  : GetDocumentsProductFolder());
}

void TfmSynciPhone::SaveSettings()
{
    if (!Prefs)
        return;
    Prefs->Ini().WriteInteger(kSection, QStringLiteral("Selection Type"), GetSelectionKind());
    Prefs->Ini().WriteBool(kSection, QStringLiteral("Export To File"), rbExportToFile->isChecked());
    Prefs->Ini().WriteString(kSection, QStringLiteral("Export Folder"), edExportFolder->text());
    // The key is built from the registry root and the object name exactly as in LoadSettings; if
    // one side changes, the placement is no longer found.
    TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
}

// These numbers are stored in the preferences, compared with the exporter's CurSelection and
// passed to its calls, so they cannot be renumbered freely.
int TfmSynciPhone::GetSelectionKind() const
{
    if (rbAll->isChecked())
        return 0;
    if (rbSelection->isChecked())
        return 1;
    // With neither button checked btExportClick finds no list and returns without exporting.
    return 2;
}

void TfmSynciPhone::SetDeviceMode(bool on)
{
    lvServices->setEnabled(on);
    btRefresh->setEnabled(on);
    btStopRefresh->setEnabled(on);
    btStopRefresh->setVisible(on && mRefreshing);
    if (on) {
        // Entering device mode forgets earlier finds, so the user has to refresh. The view is
        // cleared first: its row becomes -1, and an UpdateState set off by that sees no selection
        // although mServiceList is still filled.
        lvServices->clear();
        mServiceList.clear();
    }
    edExportFolder->setEnabled(!on);
    btBrowse->setEnabled(!on);
    UpdateState();
}

// Points into mServiceList and is valid only until that vector is refilled or cleared. Code that
// keeps the service across a refresh must copy it, as btExportClick does.
const TBonjourService* TfmSynciPhone::SelectedService() const
{
    const int row = lvServices->currentRow();
    // The empty test matters for the "No devices found" row: it can be row 0 of the view but has
    // no service behind it.
    if (mServiceList.empty() || row < 0 || row >= int(mServiceList.size()))
        return nullptr;
    return &mServiceList[size_t(row)];
}

// Starts from the strictest state, with the collection choice locked and, in device mode, Export
// disabled, and then opens up what the selected service allows. A branch that enables nothing
// therefore leaves the export blocked.
void TfmSynciPhone::UpdateState(bool showState)
{
    const bool deviceMode = rbExportToDevice->isChecked();
    lvServices->setEnabled(deviceMode);
    btExport->setEnabled(!deviceMode);
    rgCollection->setEnabled(false);
    if (deviceMode) {
        mmService->clear();
        const TBonjourService* service = SelectedService();
        if (service) {
            rgCollection->setEnabled(true);
            mmDebugOutput->appendPlainText(QStringLiteral("%1-%2-%3: version %4; selected---%5")
                                               .arg(service->ServiceDevice(), service->serviceHost(),
                                                    service->serviceName())
                                               .arg(service->ServiceVersion())
                                               .arg(QString::fromLatin1(service->mTxt)));
            TRootItem* root = CurrentRoot();
            const QString appStr = root ? root->GetAppStr() : QStringLiteral("Comic");
            // The type announced by the service must equal the root's application string, ignoring
            // case. On a mismatch only the explanation is shown, and Export stays disabled from
            // above.
            if (service->ServiceType().compare(appStr, Qt::CaseInsensitive) != 0) {
                rgCollection->setEnabled(false);
                mmService->setPlainText(FillPlaces(
                    Text("strIncompatibleApp", "The selected device does not run %s."), {AppName()}));
            } else if (service->ServiceVersion() == 1) {
                // Version 1 can be exported to, but only as a replacement, so Replace is checked
                // and the group locked before Export is enabled.
                mmService->setPlainText(FillPlaces(
                    Text("strOldVersionApp", "The selected device runs an old version of %s: its collection is replaced."),
                    {AppName()}));
                rbReplace->setChecked(true);
                rgCollection->setEnabled(false);
                btExport->setEnabled(true);
            } else {
                btExport->setEnabled(true);
                mmService->setPlainText(Text("strClickExport", "Click Start Export to export to the selected device."));
                // Without a version there is no change detection: the export
                // replaces, so the choice shows it rather than offer Update.
                if (service->ServiceVersion() == 0) {
                    rbReplace->setChecked(true);
                    rgCollection->setEnabled(false);
                }
            }
        }
        // Not shown during a search, when an empty list does not yet mean that nothing is there.
        // Clearing first keeps the row from being added again at each call.
        if (mServiceList.empty() && !mRefreshing && showState) {
            lvServices->clear();
            lvServices->addItem(Text("strNoServicesFound", "No devices found"));
            lvServices->setEnabled(false);
        }
        const QString lastDb = Prefs ? Prefs->LastiPhoneSyncDB() : QString();
        const QString currentDb = Prefs ? Prefs->CurrentDatabaseFilename() : QString();
        // Runs after the service checks so that its Replace and its message win over theirs. If
        // the open database is not the one last synced, an update would compare against another
        // collection. Export keeps the state set above.
        if (currentDb != lastDb) {
            rbReplace->setChecked(true);
            rgCollection->setEnabled(false);
            const bool otherDevice =
                service && Prefs && service->ServiceDevice() != Prefs->LastiPhoneSyncDevice();
            mmService->setPlainText(otherDevice ? Text("strDeviceChanged", "Another device: its collection is replaced.")
                                                : Text("strCollectionChanged",
                                                       "The collection on the device no longer matches: it is replaced."));
        }
        // Exactly one of Stop and Refresh is visible, depending on mRefreshing.
        btStopRefresh->setEnabled(mRefreshing);
        btStopRefresh->setVisible(mRefreshing);
        btRefresh->setVisible(!mRefreshing);
        btRefresh->setEnabled(!mRefreshing);
    } else {
        // Pinning Replace for files means that btExportClick neither shows the change report nor
        // stops for lack of changes, as both need an update.
        rbReplace->setChecked(true);
        rgCollection->setEnabled(false);
        mmService->setPlainText(Text("strClickExportFile", "Click Start Export to save the export file in the folder."));
        btStopRefresh->setVisible(false);
        btRefresh->setVisible(true);
    }
    // Close is locked during a search; threadTerminated unlocks it once the search ends.
    btHelp->setEnabled(!mRefreshing);
    btCancel->setEnabled(!mRefreshing);
}

void TfmSynciPhone::btRefreshClick()
{
    RefreshServices(true);
}

void TfmSynciPhone::btStopRefreshClick()
{
    // Only asks the browser to end. The buttons switch back in threadTerminated, when the browser
    // reports that it has finished.
    if (mBonjour)
        mBonjour->Stop();
}

void TfmSynciPhone::RefreshServices(bool showState)
{
    // Set before UpdateState, which needs the flag to show Stop and to hold back the "No devices
    // found" row.
    mRefreshing = true;
    if (showState)
        UpdateState();
    // Lets the changed buttons repaint before the setup below. User input is excluded so that a
    // second click cannot enter this method again.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (mBonjour && mBonjour->Running()) {
        mRefreshing = false;
        if (showState)
            UpdateState();
        return;
    }
    mBonjour.reset();
    auto browser = std::make_unique<TBonjourBrowser>();
    // The browser may still report lines when the memo is gone; the QPointer then turns null and
    // the line is dropped. Lines are also dropped while the memo is hidden.
    QPointer<QPlainTextEdit> memo(mmDebugOutput);
    browser->setDebugOutput([memo](const QString& line) {
        if (memo && memo->isVisible())
            memo->appendPlainText(line);
    });
    if (showState) {
        // Only a visible refresh empties the list at once. During an export the old rows stay
        // until FillServiceList replaces them.
        lvServices->clear();
        mServiceList.clear();
    }
    if (browser->init()) {
        // Type and domain are set before Start, so the search begins with them. mBonjour receives
        // the browser only after init succeeded, so a failed setup leaves no half-ready browser
        // behind.
        browser->SetServiceType("_morvane._tcp");
        browser->SetServiceDomain("local.");
        mBonjour = std::move(browser);
        // Returns while the search runs: mRefreshing stays true until threadTerminated is called
        // back.
        mBonjour->Start(this, [this] { threadTerminated(); });
        if (showState)
            UpdateState();
        return;
    }
    // The flag is cleared before the message opens, so that the dialog behind it does not remain
    // in its searching state.
    mRefreshing = false;
    if (showState)
        UpdateState();
    mmDebugOutput->appendPlainText(QStringLiteral("Bonjour INIT NOT OK"));
    TfmURLMessage::OpenForm(this, Text("strBonjourCaption", "Device discovery"),
                            Text("strErrorInitBonjour",
                                 "Devices cannot be found: the service discovery library could not be loaded."),
                            Text("strBonjourHelp", "More information"),
                            TiPhoneProcess::FaqBase() + QStringLiteral("/%1/faq.php?qid=451#faq451").arg(AppStrLower()),
                            0, 0);
}

void TfmSynciPhone::threadTerminated()
{
    // mClosing keeps a late callback from filling lists while the dialog shuts down. The list is
    // filled and mRefreshing cleared before UpdateState; otherwise an empty result would not show
    // its placeholder and Stop would remain visible.
    if (mBonjour && mRefreshing && !mClosing) {
        FillServiceList();
        mRefreshing = false;
        UpdateState();
    }
    btCancel->setEnabled(!mRefreshing);
}

void TfmSynciPhone::FillServiceList()
{
    // The rows are added in the order of the vector, and SelectedService uses the row as index.
    // The list widget must therefore not be sorted or filtered.
    mServiceList = mBonjour->Services();
    lvServices->clear();
    mmDebugOutput->appendPlainText(QStringLiteral("Found services: %1").arg(mServiceList.size()));
    // An instance "Kitchen iPad" at host "kitchen-ipad.local." ends in "(kitchen-ipad-Kitchen
    // iPad)". All texts go into one arg call, so a "%1" inside a service name is not replaced in
    // turn.
    for (const TBonjourService& service : mServiceList)
        lvServices->addItem(QStringLiteral("%1 on %2: (%3-%4)")
                                .arg(InstanceName(service),
                                     QString::fromLatin1(iPhoneDeviceOf(service.ServiceDevice()).displayName),
                                     service.serviceHost().section(QLatin1Char('.'), 0, 0), InstanceName(service)));
}

void TfmSynciPhone::btBrowseClick()
{
    // Holds the current folder going in and the chosen one coming out; the field changes only if
    // the user confirmed. The current folder is offered as the start only if it still exists.
    QString folder = edExportFolder->text();
    if (BrowseForFolder(Text("strSelectExportFolder", "Select the folder for the export file"), QString(), folder, this,
                        SafeDirectoryExists(folder) ? folder : QString()))
        edExportFolder->setText(folder);
}

void TfmSynciPhone::ShowLinkMessage(const QString& text, const QString& faqPath, int width)
{
    TfmURLMessage::OpenForm(this, windowTitle(), text, Text("strMoreInfo", "More information"), faqPath, 0, width);
}

// Works in stages: fix the target and the list, collect changes, have an update reviewed, generate
// the package, deliver it. Each stage can end the export, and errors and failed covers are
// reported together at the end.
void TfmSynciPhone::btExportClick()
{
    const bool toFile = rbExportToFile->isChecked();
    TBonjourService phone;
    if (!toFile) {
        const TBonjourService* selected = SelectedService();
        if (!selected) {
            ShowLinkMessage(Text("strNoService", "Please select a device first."),
                            TiPhoneProcess::FaqBase() + QStringLiteral("/%1/faq.php?qid=453#faq453").arg(AppStrLower()));
            return;
        }
        // A copy, because the refresh before sending replaces mServiceList and would leave the
        // pointer dangling.
        phone = *selected;
    }
    const int kind = GetSelectionKind();
    TDataListBase* list = nullptr;
    TRootItem* root = CurrentRoot();
    if (kind == 0 && root)
        list = root->ItemList();
    else if (kind == 1)
        list = mSelectionList;
    // Leaves before the busy cursor is set, so nothing has to be restored.
    if (!list)
        return;
    ShowBusyCursor();
    bool goingOn = true;
    // The exporter lives as long as the dialog and remembers the kind of its last run. Switching
    // between all and selected forces the package; the comparison is made before the new kind is
    // handed over.
    bool force = kind != mExporter->CurSelection();
    mExporter->SetList(list);
    bool replace = rbReplace->isChecked();
    const QString device = toFile ? QStringLiteral("default") : phone.ServiceDevice();
    const QString host = toFile ? QString() : phone.serviceHost();
    // A phone that announces no version gets the current format's whole
    // package: without a change detection nothing else would be filled.
    if (!toFile && phone.ServiceVersion() == 0)
        replace = true;
    bool stopAtEnd = false;
    // Version 1 skips the collecting of changes and goes straight to GenerateZip, with Replace
    // already pinned by UpdateState.
    if (toFile || phone.ServiceVersion() > 1 || phone.ServiceVersion() == 0) {
        if (mExporter->ExportToiPhone(replace, kind, toFile ? device : device, toFile ? QStringLiteral("file") : host)) {
            ShowNormalCursor();
            // With Update chosen and 4 changes the callback reviews them and may clear goingOn or
            // set force; with 0 changes the export ends with a message. A replacement goes on
            // without either. The cursor is normal by now because both wait for the user.
            if (!replace && mExporter->ChangesCount() > 0 && mReportProcedure) {
                force = false;
                mReportProcedure(*mExporter, goingOn, force);
            } else if (!replace && mExporter->ChangesCount() == 0) {
                ShowInfoMessage(Text("strNoChanges", "Nothing changed since the last export."));
                stopAtEnd = true;
            }
        } else {
            ShowInfoMessage(Text("strCollectionChanged", "The collection on the device no longer matches: it is replaced."));
            stopAtEnd = true;
        }
    }
    if (!stopAtEnd && goingOn) {
        UpdateState();
        // A file has no device to ask, so the fixed names used above are repeated and 3 takes the
        // place of the service version.
        if (toFile)
            mExporter->GenerateZip(QStringLiteral("default"), QStringLiteral("file"), 3, replace, kind, force);
        else
            mExporter->GenerateZip(device, host, phone.ServiceVersion(), replace, kind, force);
        if (mExporter->LastError() == ipNone && !mExporter->Stopped()) {
            if (!toFile) {
                ShowBusyCursor();
                // Generating can take long enough for the phone to change its address, so it is
                // looked up again just before sending.
                RefreshServices(false);
                UpdateState();
                mExporter->SetMessage(Text("strPreparingService", "Preparing the device..."));
                QElapsedTimer waited;
                waited.start();
                // The event loop must keep turning, since threadTerminated clears mRefreshing from
                // it; input is excluded so that no button can start something else meanwhile. The
                // short sleep spares the processor, and after 60 seconds the export goes on with
                // the service known before.
                while (mRefreshing && waited.elapsed() < 60000) {
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    QThread::msleep(10);
                }
                mExporter->SetMessage(Text("strResolvingService", "Resolving the device..."));
                // The phone may have a new address: find it by name and host.
                for (size_t i = 0; i < mServiceList.size(); ++i)
                    if (mServiceList[i].mName == phone.mName && mServiceList[i].mHost == phone.mHost) {
                        // Name and host must both match. Without a match the earlier copy, with
                        // its old address, is used. Refilling the list dropped the selection, so
                        // the row is selected again.
                        phone = mServiceList[i];
                        lvServices->setCurrentRow(int(i));
                        break;
                    }
                UpdateState();
                mExporter->SendFile(phone.serviceIP(), phone.servicePort(), phone.ServiceVersion());
            } else {
                // For "KVX Comics" the file is called "kvxcomicsdata.zip".
                mExporter->CopyFile(QDir(edExportFolder->text())
                                        .filePath(QStringLiteral("%1data.zip")
                                                      .arg(AppName().remove(QLatin1Char(' ')).toLower())));
            }
            ShowNormalCursor();
            // Asked again because sending or copying can fail after the package was generated
            // without error.
            if (mExporter->LastError() == ipNone && !mExporter->Stopped())
                ShowInfoMessage(Text("strSuccessfulExport", "The export finished successfully."));
        }
    }
    ShowNormalCursor();
    // Also reached when an earlier stage stopped the export, so a failure of the exporter at any
    // stage is explained here.
    if (mExporter->LastError() != ipNone)
        ShowLinkMessage(mExporter->LastErrorStr(), mExporter->LastErrorFAQ());
    // Covers that failed are listed apart from LastError, so this can follow a success message.
    if (mExporter->HasFailedImages()) {
        QString text = Text("strFailedImages", "The covers of these comics could not be exported:") + QStringLiteral("\r\n");
        for (const QString& line : mExporter->FailedImages())
            text += line + QStringLiteral("\r\n");
        ShowLinkMessage(text, TiPhoneProcess::FaqBase() + QStringLiteral("/%1/faq.php?qid=457#faq457").arg(AppStrLower()),
                        400);
    }
}

void TfmSynciPhone::StopDiscovery()
{
    if (!mBonjour)
        return;
    // The order matters: the flag makes threadTerminated ignore a callback caused by Stop, and the
    // debug output is detached before the browser ends. Without a browser there is nothing to
    // guard against, so the flag stays unset.
    mClosing = true;
    mBonjour->setDebugOutput(nullptr);
    mBonjour->Stop();
    mBonjour.reset();
}

void TfmSynciPhone::done(int result)
{
    // Qt brings accept, reject and the window's close button here. Discovery ends first so that no
    // callback reaches a closing dialog, and the placement is saved before QDialog::done hides the
    // window.
    StopDiscovery();
    ShowNormalCursor();
    SaveSettings();
    QDialog::done(result);
}
