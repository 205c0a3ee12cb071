/*
 * Loads the program's preferences from the registry into memory at Load and writes them back at
 * Save; between the two, the getters and setters work on memory only. Load runs in stages: log
 * level, folders, display switches, image folders, proxy and then the rest, and some later values
 * build on earlier ones. Each setting's section, key name and default are spelled out where it is
 * read, and Save has to repeat the same section and key. Text and the GUID held directly by this
 * class are shared under mTextLock. A few methods also derive backup file names or pass requests
 * on to the current index source and language table.
 */
#include "services/cVellorPrefs.h"

#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/VersionInfo.h"
#include "services/cNextIndexSource.h"
#include "services/dLocalisation.h"

#include <QFileInfo>

#include <limits>

// Null until an instance is assigned, so code that runs before that has to test it.
TVellorPrefs* Prefs = nullptr;

namespace {
// These section names are part of the stored format. Changing one makes Load miss the values
// already saved and fall back to the defaults.
const QString kFolders = QStringLiteral("Folders");
const QString kSettings = QStringLiteral("Settings");
const QString kWebcam = QStringLiteral("Webcam");
const QString kDatabases = QStringLiteral("Databases");
const QString kMainForm = QStringLiteral("fmMain");
const QString kRootSection;
// Load reads this section but Save does not write it, so values placed there stay as they are.
const QString kPartner = QStringLiteral("Zelbrook");

// The partner edition's addresses; the registry may name others.
const QString kPartnerHomePage = QStringLiteral("https://www.tarnwell.example/");
const QString kPartnerSupport = QStringLiteral("mailto:support@tarnwell.example");
const QString kPartnerService = QStringLiteral("mailto:service@tarnwell.example");

// The log level is a signed 8-bit number.
constexpr int kHighestLogLevel = 127;

// Lets callers add their own "/" without doubling it: "D:/Backups//" becomes "D:/Backups". The
// size test keeps a path that is only a separator from becoming empty.
QString WithoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

QString FileNameOnly(const QString& path)
{
    // Both separators are looked for because a path may mix them: "C:\Data/books.db" gives
    // "books.db". With neither present both searches give -1, so mid(0) returns the whole text.
    const qsizetype split = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(split + 1);
}
} // namespace

TVellorPrefs::TVellorPrefs(TRegistryHive& hive)
    : TPrefs(hive)
{
}

TVellorPrefs::~TVellorPrefs() = default;

// An image already present is never replaced, whether or not the item is being updated; only an
// empty current image gives true.
bool TVellorPrefs::shouldOverwritePersonImages(bool /*updating*/, const QString& currentImage) const
{
    return currentImage.isEmpty();
}

// Does not test whether the folder exists, so a path that is missing now is still kept. Use
// ReadFolder where the folder must be there.
QString TVellorPrefs::ReadFolderText(const QString& section, const QString& name, const QString& fallback) const
{
    // An empty value names no folder: it is as good as a missing one.
    const QString folder = FixDrivePath(ReadText(section, name, fallback).trimmed());
    return folder.isEmpty() ? fallback : folder;
}

// Adds an existence test to ReadFolderText. The fallback itself is returned untested, so the
// caller may still get a folder that has to be created first.
QString TVellorPrefs::ReadFolder(const QString& section, const QString& name, const QString& fallback) const
{
    const QString folder = ReadFolderText(section, name, fallback);
    return SafeDirectoryExists(folder) ? folder : fallback;
}

void TVellorPrefs::Load()
{
    // The log level first, so that what the rest of the load finds is logged.
    const int level = ReadNumberInRange(kRootSection, QStringLiteral("QZLogLevel"), -1, -1, kHighestLogLevel);
    // Goes through the setter rather than the field, so that the logger gets the level as well.
    // Save does not write this value.
    SetQZLogLevel(level);

    LoadFolders();

    SetShowPersonLookupSortNames(ReadSwitch(kSettings, QStringLiteral("ShowLookupSortNames"), false));
    SetShowSortNamesInTree(ReadSwitch(kSettings, QStringLiteral("ShowSortNamesInTree"), false));
    SetSortOnPersonDisplayName(ReadSwitch(kSettings, QStringLiteral("SortOnPersonDisplayName"), false));
    SetDoNotSortOnTitleSort(ReadSwitch(kSettings, QStringLiteral("DoNotSortOnTitleSort"), false));
    SetAutoIncIndex(ReadSwitch(kSettings, QStringLiteral("AutoIncrementIndex"), true));
    SetAutoSwitchStats(ReadSwitch(kSettings, QStringLiteral("AutoSwitchStats"), true));
    SetAutoSwitchTab(ReadNumber(kSettings, QStringLiteral("AutoSwitchTab"), 0));
    SetLockChartView(ReadSwitch(kSettings, QStringLiteral("LockChartView"), false));
    SetAfterEditStayInFolder(ReadSwitch(kSettings, QStringLiteral("AfterEditStayInFolder"), false));
    SetConfirmItemRemoval(ReadSwitch(kSettings, QStringLiteral("ConfirmItemRemoval"), true));
    SetConfirmItemCancel(ReadSwitch(kSettings, QStringLiteral("ConfirmItemCancel"), true));
    SetShowInCollectionIndicator(ReadSwitch(kSettings, QStringLiteral("ShowInCollectionIndicator"), true));
    SetLookupHintShown(ReadSwitch(kSettings, QStringLiteral("Lookup Hint Shown"), false));
    // The comic layer reads the series switch; this one is written but never read.
    SetShowSeriesSortNamesInTree(false);
    SetAutoSelectFirstItem(true);

    LoadImageFolders();
    mProxy.LoadFromRegistry(Ini());
    LoadRemaining();
}

void TVellorPrefs::LoadFolders()
{
    const QString documents = GetDocumentsProductFolder();
    // The only folder in this group that must exist: a stored path that cannot be found gives way
    // to the documents folder. The others keep their text, and the backup folder is tested later,
    // when a backup name is built.
    SetDataFolder(ReadFolder(kFolders, QStringLiteral("Data"), documents));
    SetBackupFolder(ReadFolderText(kFolders, QStringLiteral("Backup"), documents + QStringLiteral("Backup/")));
    SetUserTemplatesFolder(ReadFolderText(kFolders, QStringLiteral("UserTemplates"), documents + QStringLiteral("Templates/")));
    SetUserFilesFolder(ReadFolderText(kFolders, QStringLiteral("UserFiles"), documents));
    SetCurrentMediaFolder(ReadFolderText(kFolders, QStringLiteral("MediaFiles"), documents));
    // Read as plain text, not as a folder, so the value keeps its quotes and gets neither the path
    // fix nor the empty-value fallback. The default is the documents folder enclosed in double
    // quotes.
    SetFileScanFolder(ReadText(kFolders, QStringLiteral("File Scan"), QLatin1Char('"') + documents + QLatin1Char('"')));
    SetCurrentMediaType(ReadNumber(kFolders, QStringLiteral("MediaType"), 1));
}

void TVellorPrefs::LoadImageFolders()
{
    const QString documents = GetDocumentsProductFolder();
    SetImageBaseFolder(ReadFolder(kSettings, QStringLiteral("ImageBaseFolder"), documents + QStringLiteral("Images/")));
    // Always derived from the local application data folder; it is neither read from the registry
    // nor saved.
    SetTempImageFolder(GetLocalAppDataProductFolder() + QStringLiteral("Temp/Images/"));
    // Has to follow the line that sets the image base folder, since it starts out as a copy of it.
    SetCurrentImageFolder(ImageBaseFolder());
    SetLookupItemImagesFolder(ReadFolder(kSettings, QStringLiteral("LookupItemImagesFolder"),
                                         documents + QStringLiteral("Images/Listitemimages/")));
    SetThumbnailBaseFolder(ReadFolder(kSettings, QStringLiteral("ThumbnailBaseFolder"), documents + QStringLiteral("Thumbnails/")));
}

// Reads each value into its setter or a local first and takes mTextLock only for short
// assignments. The lock is not recursive, so nothing that takes it, such as SetCompressionGUID,
// may be called while a guard is alive.
void TVellorPrefs::LoadRemaining()
{
    const QString documents = GetDocumentsProductFolder();
    SetLastiPhoneSyncDB(ReadText(kDatabases, QStringLiteral("LastiPhoneSyncDB"), QString()));

    // A missing date counts as a check made just now, so a first run does not look long overdue.
    // The sync times further down use 0 as their default instead.
    SetLastUpdateCheck(ReadDate(kSettings, QStringLiteral("LastUpdateCheck"), NowAsDateTime()));
    SetNrDaysBetweenupdateChecks(ReadNumber(kSettings, QStringLiteral("NrDaysBetweenUpdateChecks"), 7));
    // At its largest the count stays there rather than wrap to a negative number.
    const qint32 runs = ReadNumber(kSettings, QStringLiteral("Runs"), 0);
    // The count goes up once for each load: a stored 41 becomes 42 in memory, and reaches the
    // registry only with Save. At 2147483647 it stays put.
    SetRunCount(runs == std::numeric_limits<qint32>::max() ? runs : runs + 1);
    // The key name differs from the property it fills. Save uses the same key, so both places must
    // change together.
    SetTrackingDataSubmitted(ReadSwitch(kSettings, QStringLiteral("InitUpdateCheck"), false));
    SetHideNewUserPanel(ReadSwitch(kSettings, QStringLiteral("HideNewUserPanel"), false));

    SetDefaultLoanPeriod(ReadNumber(kSettings, QStringLiteral("Default Loan Period"), 21));
    SetShowOverdueLoans(ReadSwitch(kSettings, QStringLiteral("Show Overdue Loans At Startup"), true));
    SetShowPrintPreviewMsg(ReadSwitch(kSettings, QStringLiteral("Show Print Preview Msg"), true));
    SetShowDownloadSettingsBeforeUpdate(ReadSwitch(kSettings, QStringLiteral("Show Download Settings Update"), true));
    SetShowSyncOnboardingPopup(ReadSwitch(kSettings, QStringLiteral("Show Do Sync Popup"), true));
    // Has no counterpart in Save, so the stored switch stays as it was set.
    mAppReadOnly = ReadSwitch(kSettings, QStringLiteral("ReadOnly"), false);
    SetAutoBackup(ReadSwitch(kSettings, QStringLiteral("AutoBackup"), true));
    SetBackupNrDays(ReadNumber(kSettings, QStringLiteral("BackupDays"), 7));

    SetAutoScaleDown(ReadSwitch(kSettings, QStringLiteral("Auto Scale Down"), true));
    SetScaleDownLimit(ReadNumber(kSettings, QStringLiteral("Scale Down Limit"), 500));
    // Empty: the desktop's own image application opens the file.
    SetImageEditor(ReadText(kSettings, QStringLiteral("Image Editor"), QString()));
    SetImageScannerIndex(ReadNumber(kSettings, QStringLiteral("Image Scanner"), -1));
    SetImageScannerSource(ReadText(kSettings, QStringLiteral("Image Scanner Source"), QString()));
    // The cast is only meaningful for numbers that name an action, so the read is given the first
    // and last action as its limits, with daPrompt as the default.
    SetCoverDropAction(static_cast<TCoverDropAction>(
        ReadNumberInRange(kSettings, QStringLiteral("CoverDropAction"), daPrompt, daCopyAndLink, daPrompt)));
    SetUseOriginalPhotoForPreview(ReadSwitch(kSettings, QStringLiteral("UseOriginalPhotoForPreview"), true));
    SetImageSourceID(ReadText(kSettings, QStringLiteral("Image Source ID"), QString()));
    SetImageAutoSearch(ReadSwitch(kSettings, QStringLiteral("Image Auto Search"), true));
    SetResolveImagePathsAtStart(ReadSwitch(kSettings, QStringLiteral("Resolve ImagePaths At Start"), false));
    SetMultiThreadedThumbnailViewer(ReadSwitch(kSettings, QStringLiteral("MultiThreadedThumbnailViewer"), false));

    SetUseAddWizard(ReadSwitch(kSettings, QStringLiteral("UseAddWizard"), true));
    ReadSwitch(kSettings, QStringLiteral("AutoRetrieveAllMatches"), false);
    // Starts off after every load, whatever the registry holds.
    SetAutoRetrieveAllMatches(false);
    SetAutoCloseQueryScreen(ReadSwitch(kSettings, QStringLiteral("AutoCloseQueryScreen"), false));
    SetEditAfterAdd(ReadSwitch(kSettings, QStringLiteral("EditAfterAdd"), false));
    SetBarcodeSound(ReadSwitch(kSettings, QStringLiteral("Barcode Sound"), false));
    SetShowPrefill(ReadSwitch(kSettings, QStringLiteral("Show Pre-Fill Fields"), true));
    SetPrefillWhenNotShown(ReadSwitch(kSettings, QStringLiteral("Use Pre-Fill Fields Hidden"), true));
    // These four download switches are only loaded, into fields of their own; Save leaves their
    // stored values alone.
    mOldDownloadFrontCover = ReadSwitch(kSettings, QStringLiteral("DownloadFrontCover"), true);
    mOldDownloadBackCover = ReadSwitch(kSettings, QStringLiteral("DownloadBackCover"), true);
    mOldDownloadBackdrop = ReadSwitch(kSettings, QStringLiteral("Download Backdrop"), true);
    mOldDownloadPriceData = ReadSwitch(kSettings, QStringLiteral("DownloadPriceData"), true);

    SetAutoActivateScanner(ReadSwitch(kSettings, QStringLiteral("Automatically Activate Flic"), false));
    SetScannerDetected(ReadSwitch(kSettings, QStringLiteral("Flic detected"), false));
    SetOpticonComPort(ReadNumber(kSettings, QStringLiteral("Opticon Comport"), -1));
    SetDetectCueCat(ReadSwitch(kSettings, QStringLiteral("Detect CueCat"), true));
    SetDetectFlic(ReadSwitch(kSettings, QStringLiteral("Detect Flic"), true));
    SetDetectOpticon(ReadSwitch(kSettings, QStringLiteral("Detect Opticon"), true));
    SetDetectOPR3201(ReadSwitch(kSettings, QStringLiteral("Detect OPR3201"), true));
    SetDetectWebCam(ReadSwitch(kSettings, QStringLiteral("Detect Webcam"), true));

    SetWebCamIdx(ReadNumber(kWebcam, QStringLiteral("Webcam Idx"), -1));
    SetWebCamName(ReadText(kWebcam, QStringLiteral("Webcam Name"), QString()));
    const QString compression = ReadText(kWebcam, QStringLiteral("Compression"), QString()).trimmed();
    // Starts as the null GUID, which is also the result for a missing or empty value, without a
    // log line.
    QUuid guid;
    if (!compression.isEmpty()) {
        // Only the braced form counts; the all-zero GUID is a valid value.
        guid = QUuid::fromString(compression);
        const bool braced = compression.startsWith(QLatin1Char('{')) && compression.endsWith(QLatin1Char('}'));
        const bool zero = compression.compare(QUuid().toString(QUuid::WithBraces), Qt::CaseInsensitive) == 0;
        // For example, "{abc}" has braces but parses to null and is not the zero text, so it is
        // rejected. A correct GUID without braces is rejected too. The braced zero GUID passes.
        if (!braced || (guid.isNull() && !zero)) {
            // Only the first 60 characters are quoted, which keeps a long damaged value from
            // filling the log.
            LogProblem(QStringLiteral("'Compression' in '%1' is no GUID: \"%2\" - default used").arg(kWebcam, compression.left(60)));
            guid = QUuid();
        }
    }
    SetCompressionGUID(guid);

    SetCapitalizationMethod(ReadNumber(kSettings, QStringLiteral("CapitalizationMethod"), 4));
    SetApplyCapitalizationToInfoSources(ReadSwitch(kSettings, QStringLiteral("ApplyCapitalizationToInfoSources"), true));
    SetAutoApplyCapOnExit(ReadSwitch(kSettings, QStringLiteral("AutoApplyCapOnExit"), false));

    SetLanguageIndex(ReadNumber(kSettings, QStringLiteral("Language"), 1));
    SetUserFontName(ReadText(kSettings, QStringLiteral("User Font Name"), QStringLiteral("MS Sans Serif")));
    SetUserFontSize(ReadNumber(kSettings, QStringLiteral("User Font Size"), -1));
    SetSkinName(ReadText(kSettings, QStringLiteral("Skin Name"), QStringLiteral("KVXDark")));
    SetUseSkin(ReadSwitch(kSettings, QStringLiteral("Use Skin"), true));
    // Needs UseSkin to be set already. With skins off the default type is 2, the number Save
    // treats as "no skin"; otherwise the default comes from GetDefaultSkinType. A stored "Skin
    // Type" still takes precedence over this default.
    const int skinDefault = UseSkin() ? GetDefaultSkinType() : 2;
    SetSkinType(ReadNumberInRange(kSettings, QStringLiteral("Skin Type"), skinDefault, 0, 2));
    SetSortCharacters(ReadSwitch(kSettings, QStringLiteral("SortCharacters"), false));
    SetColumnLockIdx(ReadNumber(kSettings, QStringLiteral("Column Lock Index"), -1));
    SetUserDefinedTitle(ReadText(kSettings, QStringLiteral("User Defined Title"), QStringLiteral("User Defined")));
    SetShowUDFListTypeWarning(ReadSwitch(kSettings, QStringLiteral("Show UDF List Type Warning"), true));
    SetShowUDFFieldTypeWarning(ReadSwitch(kSettings, QStringLiteral("Show UDF Field Type Warning"), true));
    SetShowUDFDeleteWarning(ReadSwitch(kSettings, QStringLiteral("Show UDF Delete Warning"), true));
    SetMainSelectionMode(ReadSwitch(kSettings, QStringLiteral("Main Selection Mode"), true));
    SetShowContextBar(ReadSwitch(kSettings, QStringLiteral("Show Context Bar"), true));
    SetShowCollectionTabs(ReadSwitch(kSettings, QStringLiteral("Show Collection Tabs"), false));
    SetShowBarChartFolderPanel(ReadSwitch(kSettings, QStringLiteral("Show Bar Chart Folder Panel"), true));
    {
        const QString submitEmail = ReadText(kSettings, QStringLiteral("Submit Email"), QString());
        // The braces around this block release the lock early. Without them this guard would still
        // be held when the one at the end of the method locks the same mutex, and the thread would
        // block itself.
        std::lock_guard<std::mutex> guard(mTextLock);
        mSubmitEmail = submitEmail;
    }

    SetCloudSyncDBGuid(ReadText(kSettings, QStringLiteral("Cloud Sync DB Guid"), QString()));
    // A missing date gives 0 here rather than the current time, so a database that was never
    // synchronised does not appear to be just synchronised.
    SetLastCloudSyncTime(ReadDate(kSettings, QStringLiteral("Cloud Sync Time"), 0));
    SetShowViewCollection(ReadSwitch(kSettings, QStringLiteral("Show View Collection"), true));
    SetAutoSync(ReadSwitch(kSettings, QStringLiteral("Auto Sync"), false));
    SetWriteTesselLog(ReadSwitch(kSettings, QStringLiteral("WriteTesselLog"), false));
    SetLastiPhoneSync(ReadDate(kSettings, QStringLiteral("LastiPhoneSync"), 0));
    SetLastiPhoneSyncDevice(ReadText(kSettings, QStringLiteral("LastiPhoneSyncDevice"), QString()));

    SetQuickSearchFieldID(ReadNumber(kMainForm, QStringLiteral("Quick Search Field"), -1));

    mWriteDebugFiles = ReadSwitch(kRootSection, QStringLiteral("WriteDebugFiles"), false);
    QString debugFolder = ReadText(kRootSection, QStringLiteral("DebugFilesFolder"), documents);
    // Trimming serves only the test; a folder that is not blank is kept exactly as read.
    if (debugFolder.trimmed().isEmpty())
        debugFolder = documents; // empty names no folder, as a missing value

    const QString homePage = ReadText(kPartner, QStringLiteral("HomePageUrl"), kPartnerHomePage);
    const QString homePageName = ReadText(kPartner, QStringLiteral("HomePageName"), QStringLiteral("Tarnwell Homepage"));
    // Falls back to the built-in home page, not to the "HomePageUrl" read above. A registry that
    // sets only "HomePageUrl" therefore leaves the update address at its default.
    const QString updateUrl = ReadText(kPartner, QStringLiteral("UpdateUrl"), kPartnerHomePage);
    const QString supportEmail = ReadText(kPartner, QStringLiteral("SupportEmail"), kPartnerSupport);
    const QString serviceEmail = ReadText(kPartner, QStringLiteral("ServiceEmail"), kPartnerService);
    const QString edition = ReadText(kPartner, QStringLiteral("Edition"), QStringLiteral("TWUS"));

    // All registry reads are done by now, so the lock covers only the assignments. Readers in
    // other threads wait briefly, and they never find these texts half replaced as a group while
    // the guard is held.
    std::lock_guard<std::mutex> guard(mTextLock);
    mDebugFilesFolder = debugFolder;
    mZBHomePageUrl = homePage;
    mZBHomePageName = homePageName;
    mZBUpdateUrl = updateUrl;
    mZBSupportEmail = supportEmail;
    mZBServiceEmail = serviceEmail;
    mZBEdition = edition;
}

// Writes what the getters return now, including defaults that Load filled in, so after a first
// save most keys exist and a later change of a default in Load no longer affects them. A new
// setting needs the same section, key and value type in both methods.
void TVellorPrefs::Save()
{
    // Writes "App" itself rather than through the base.
    TRegistryIniFile& ini = Ini();
    ini.WriteString(kFolders, QStringLiteral("Data"), DataFolder());
    // Taken from the running program and not from a preference, so each save records where that
    // program is located.
    ini.WriteString(kFolders, QStringLiteral("App"), GetExeFolder());
    ini.WriteString(kFolders, QStringLiteral("Backup"), BackupFolder());
    ini.WriteString(kFolders, QStringLiteral("UserTemplates"), UserTemplatesFolder());
    ini.WriteString(kFolders, QStringLiteral("UserFiles"), UserFilesFolder());
    ini.WriteString(kFolders, QStringLiteral("MediaFiles"), CurrentMediaFolder());
    ini.WriteString(kFolders, QStringLiteral("File Scan"), FileScanFolder());
    ini.WriteInteger(kFolders, QStringLiteral("MediaType"), CurrentMediaType());

    ini.WriteBool(kSettings, QStringLiteral("ShowLookupSortNames"), ShowPersonLookupSortNames());
    ini.WriteBool(kSettings, QStringLiteral("ShowSortNamesInTree"), ShowSortNamesInTree());
    ini.WriteBool(kSettings, QStringLiteral("SortOnPersonDisplayName"), SortOnPersonDisplayName());
    ini.WriteBool(kSettings, QStringLiteral("DoNotSortOnTitleSort"), DoNotSortOnTitleSort());
    ini.WriteBool(kSettings, QStringLiteral("AutoIncrementIndex"), AutoIncIndex());
    ini.WriteBool(kSettings, QStringLiteral("AutoSelectFirstItem"), AutoSelectFirstItem());
    ini.WriteBool(kSettings, QStringLiteral("AutoSwitchStats"), AutoSwitchStats());
    ini.WriteInteger(kSettings, QStringLiteral("AutoSwitchTab"), AutoSwitchTab());
    ini.WriteBool(kSettings, QStringLiteral("LockChartView"), LockChartView());
    ini.WriteBool(kSettings, QStringLiteral("AfterEditStayInFolder"), AfterEditStayInFolder());
    ini.WriteBool(kSettings, QStringLiteral("ConfirmItemRemoval"), ConfirmItemRemoval());
    ini.WriteBool(kSettings, QStringLiteral("ConfirmItemCancel"), ConfirmItemCancel());
    ini.WriteBool(kSettings, QStringLiteral("ShowInCollectionIndicator"), ShowInCollectionIndicator());
    ini.WriteBool(kSettings, QStringLiteral("Lookup Hint Shown"), LookupHintShown());

    ini.WriteString(kSettings, QStringLiteral("ImageBaseFolder"), ImageBaseFolder());
    ini.WriteString(kSettings, QStringLiteral("LookupItemImagesFolder"), LookupItemImagesFolder());
    ini.WriteString(kSettings, QStringLiteral("ThumbnailBaseFolder"), ThumbnailBaseFolder());

    // Written here although the load steps above take only "LastiPhoneSyncDB" from this section.
    ini.WriteString(kDatabases, QStringLiteral("CurrentDatabase"), CurrentDatabaseFilename());
    ini.WriteString(kDatabases, QStringLiteral("LastiPhoneSyncDB"), LastiPhoneSyncDB());

    ini.WriteDateTime(kSettings, QStringLiteral("LastUpdateCheck"), LastUpdateCheck());
    ini.WriteInteger(kSettings, QStringLiteral("NrDaysBetweenUpdateChecks"), NrDaysBetweenupdateChecks());
    // The count was already raised by Load, so it is written as it is. Saving several times in one
    // run does not count that run again.
    ini.WriteInteger(kSettings, QStringLiteral("Runs"), RunCount());
    ini.WriteBool(kSettings, QStringLiteral("InitUpdateCheck"), TrackingDataSubmitted());
    ini.WriteBool(kSettings, QStringLiteral("HideNewUserPanel"), HideNewUserPanel());

    ini.WriteInteger(kSettings, QStringLiteral("Default Loan Period"), DefaultLoanPeriod());
    ini.WriteBool(kSettings, QStringLiteral("Show Overdue Loans At Startup"), ShowOverdueLoans());
    ini.WriteBool(kSettings, QStringLiteral("Show Print Preview Msg"), ShowPrintPreviewMsg());
    ini.WriteBool(kSettings, QStringLiteral("Show Download Settings Update"), ShowDownloadSettingsBeforeUpdate());
    ini.WriteBool(kSettings, QStringLiteral("Show Do Sync Popup"), ShowSyncOnboardingPopup());
    mProxy.SaveToRegistry(ini);
    ini.WriteBool(kSettings, QStringLiteral("AutoBackup"), AutoBackup());
    ini.WriteInteger(kSettings, QStringLiteral("BackupDays"), BackupNrDays());

    ini.WriteBool(kSettings, QStringLiteral("Auto Scale Down"), AutoScaleDown());
    ini.WriteInteger(kSettings, QStringLiteral("Scale Down Limit"), ScaleDownLimit());
    ini.WriteString(kSettings, QStringLiteral("Image Editor"), ImageEditor());
    ini.WriteInteger(kSettings, QStringLiteral("Image Scanner"), ImageScannerIndex());
    ini.WriteString(kSettings, QStringLiteral("Image Scanner Source"), ImageScannerSource());
    ini.WriteInteger(kSettings, QStringLiteral("CoverDropAction"), CoverDropAction());
    ini.WriteBool(kSettings, QStringLiteral("UseOriginalPhotoForPreview"), UseOriginalPhotoForPreview());
    ini.WriteString(kSettings, QStringLiteral("Image Source ID"), ImageSourceID());
    ini.WriteBool(kSettings, QStringLiteral("Image Auto Search"), ImageAutoSearch());
    ini.WriteBool(kSettings, QStringLiteral("Resolve ImagePaths At Start"), ResolveImagePathsAtStart());
    ini.WriteBool(kSettings, QStringLiteral("MultiThreadedThumbnailViewer"), MultiThreadedThumbnailViewer());

    ini.WriteBool(kSettings, QStringLiteral("UseAddWizard"), UseAddWizard());
    ini.WriteBool(kSettings, QStringLiteral("AutoRetrieveAllMatches"), AutoRetrieveAllMatches());
    ini.WriteBool(kSettings, QStringLiteral("AutoCloseQueryScreen"), AutoCloseQueryScreen());
    ini.WriteBool(kSettings, QStringLiteral("EditAfterAdd"), EditAfterAdd());
    ini.WriteBool(kSettings, QStringLiteral("Barcode Sound"), BarcodeSound());
    ini.WriteBool(kSettings, QStringLiteral("Show Pre-Fill Fields"), ShowPrefill());
    ini.WriteBool(kSettings, QStringLiteral("Use Pre-Fill Fields Hidden"), PrefillWhenNotShown());

    ini.WriteBool(kSettings, QStringLiteral("Automatically Activate Flic"), AutoActivateScanner());
    ini.WriteBool(kSettings, QStringLiteral("Flic detected"), ScannerDetected());
    ini.WriteInteger(kSettings, QStringLiteral("Opticon Comport"), OpticonComPort());
    ini.WriteBool(kSettings, QStringLiteral("Detect CueCat"), DetectCueCat());
    ini.WriteBool(kSettings, QStringLiteral("Detect Flic"), DetectFlic());
    ini.WriteBool(kSettings, QStringLiteral("Detect Opticon"), DetectOpticon());
    ini.WriteBool(kSettings, QStringLiteral("Detect OPR3201"), DetectOPR3201());
    ini.WriteBool(kSettings, QStringLiteral("Detect Webcam"), DetectWebCam());

    ini.WriteInteger(kWebcam, QStringLiteral("Webcam Idx"), WebCamIdx());
    ini.WriteString(kWebcam, QStringLiteral("Webcam Name"), WebCamName());
    // Load accepts only the braced form, so the braces must stay. A null GUID is written as the
    // braced zero value, which Load takes back without a complaint.
    ini.WriteString(kWebcam, QStringLiteral("Compression"), CompressionGUID().toString(QUuid::WithBraces).toUpper());

    ini.WriteInteger(kSettings, QStringLiteral("CapitalizationMethod"), CapitalizationMethod());
    ini.WriteBool(kSettings, QStringLiteral("ApplyCapitalizationToInfoSources"), ApplyCapitalizationToInfoSources());
    ini.WriteBool(kSettings, QStringLiteral("AutoApplyCapOnExit"), AutoApplyCapOnExit());

    ini.WriteInteger(kSettings, QStringLiteral("Language"), LanguageIndex());
    ini.WriteString(kSettings, QStringLiteral("User Font Name"), UserFontName());
    ini.WriteInteger(kSettings, QStringLiteral("User Font Size"), UserFontSize());
    ini.WriteString(kSettings, QStringLiteral("Skin Name"), SkinName());
    // Derived from the skin type and not from UseSkin, so that the two stored values agree: type 2
    // stores false, types 0 and 1 store true.
    ini.WriteBool(kSettings, QStringLiteral("Use Skin"), SkinType() != 2);
    ini.WriteInteger(kSettings, QStringLiteral("Skin Type"), SkinType());
    ini.WriteBool(kSettings, QStringLiteral("SortCharacters"), SortCharacters());
    ini.WriteInteger(kSettings, QStringLiteral("Column Lock Index"), ColumnLockIdx());
    ini.WriteString(kSettings, QStringLiteral("User Defined Title"), UserDefinedTitle());
    ini.WriteBool(kSettings, QStringLiteral("Show UDF List Type Warning"), ShowUDFListTypeWarning());
    ini.WriteBool(kSettings, QStringLiteral("Show UDF Field Type Warning"), ShowUDFFieldTypeWarning());
    ini.WriteBool(kSettings, QStringLiteral("Show UDF Delete Warning"), ShowUDFDeleteWarning());
    ini.WriteBool(kSettings, QStringLiteral("Main Selection Mode"), MainSelectionMode());
    ini.WriteBool(kSettings, QStringLiteral("Show Context Bar"), ShowContextBar());
    ini.WriteBool(kSettings, QStringLiteral("Show Collection Tabs"), ShowCollectionTabs());
    ini.WriteBool(kSettings, QStringLiteral("Show Bar Chart Folder Panel"), ShowBarChartFolderPanel());
    {
        QString submitEmail;
        {
            // The text is copied under the lock and written after it is released, so a slow
            // registry write does not hold up other users of mTextLock.
            std::lock_guard<std::mutex> guard(mTextLock);
            submitEmail = mSubmitEmail;
        }
        ini.WriteString(kSettings, QStringLiteral("Submit Email"), submitEmail);
    }

    ini.WriteString(kSettings, QStringLiteral("Cloud Sync DB Guid"), CloudSyncDBGuid());
    ini.WriteDateTime(kSettings, QStringLiteral("Cloud Sync Time"), LastCloudSyncTime());
    ini.WriteBool(kSettings, QStringLiteral("Show View Collection"), ShowViewCollection());
    ini.WriteBool(kSettings, QStringLiteral("Auto Sync"), AutoSync());
    ini.WriteDateTime(kSettings, QStringLiteral("LastiPhoneSync"), LastiPhoneSync());
    ini.WriteString(kSettings, QStringLiteral("LastiPhoneSyncDevice"), LastiPhoneSyncDevice());

    ini.WriteInteger(kMainForm, QStringLiteral("Quick Search Field"), QuickSearchFieldID());

    // Comes from the program itself, so the registry shows which version saved last.
    ini.WriteString(QStringLiteral("Version info"), QStringLiteral("Version"), GetFullVersionString(true));
}

void TVellorPrefs::SetQZLogLevel(int value)
{
    // Relaxed order is enough because the level stands alone: no other data is published through
    // it, and readers need only an untorn number.
    mQZLogLevel.store(value, std::memory_order_relaxed);
    SetCurrentLogLevel(value);
}

// Turns the number of days into a position in a list of four choices, the reverse of
// SetNrDaysBetweenupdateChecksIdx. Days outside the list, such as 14, show as position 1; setting
// that position again then stores 7.
int TVellorPrefs::NrDaysBetweenupdateChecksIdx() const
{
    switch (NrDaysBetweenupdateChecks()) {
    case 0:
        return 0;
    case 30:
        return 2;
    case -1:
        return 3;
    default:
        return 1;
    }
}

void TVellorPrefs::SetNrDaysBetweenupdateChecksIdx(int index)
{
    // The order must match the switch in NrDaysBetweenupdateChecksIdx: 0, 7, 30 and -1 days are
    // positions 0 to 3.
    static constexpr int kDays[] = {0, 7, 30, -1};
    // The range test comes before the array access. A position outside the list, such as -1 for no
    // selection, gives 0 days.
    SetNrDaysBetweenupdateChecks(index >= 0 && index < 4 ? kDays[index] : 0);
}

// A number out of range leaves the current action unchanged. The comparison relies on
// daCopyAndLink being the lowest action and daPrompt the highest.
void TVellorPrefs::SetCoverDropActionInt(int value)
{
    // Only the three actions there are; another number would name none.
    if (value >= daCopyAndLink && value <= daPrompt)
        SetCoverDropAction(static_cast<TCoverDropAction>(value));
}

QUuid TVellorPrefs::CompressionGUID() const
{
    // A GUID is wider than one machine word, so without the lock a reader could get half of an old
    // value and half of a new one. The caller receives its own copy.
    std::lock_guard<std::mutex> guard(mTextLock);
    return mCompressionGUID;
}

void TVellorPrefs::SetCompressionGUID(const QUuid& value)
{
    std::lock_guard<std::mutex> guard(mTextLock);
    mCompressionGUID = value;
}

// Builds a name only; it creates neither a folder nor a file. With the backup folder "D:/Backups/"
// the file "C:/Data/books.db" gives "D:/Backups/Backup of books.db". An empty file name gives an
// empty result.
QString TVellorPrefs::BackupFilename(const QString& fileName) const
{
    if (fileName.isEmpty())
        return {};
    // The configured folder may be on a drive that is gone, so it is tested at each call and the
    // one under the documents folder takes its place. The preference itself is not changed.
    const QString folder = SafeDirectoryExists(BackupFolder()) ? BackupFolder()
                                                               : GetDocumentsProductFolder() + QStringLiteral("Backup/");
    return QStringLiteral("%1/Backup of %2").arg(WithoutTrailingSeparator(folder), FileNameOnly(fileName));
}

// Works like BackupFilename but puts the application's old database version in the name: version
// 12 of "books.db" gives "v12 backup of books.db". The same file and version always give the same
// name within a folder, and the first version argument has no effect.
QString TVellorPrefs::CopiedFilename(const QString& fileName, int /*dbVersionOld*/, int dbVersionAppOld) const
{
    if (fileName.isEmpty())
        return {};
    const QString folder = SafeDirectoryExists(BackupFolder()) ? BackupFolder()
                                                               : GetDocumentsProductFolder() + QStringLiteral("Backup/");
    // One pass: a "%" in the folder's name stays as it is.
    return QStringLiteral("%1/v%2 backup of %3")
        .arg(WithoutTrailingSeparator(folder), QString::number(dbVersionAppOld), FileNameOnly(fileName));
}

// Like the partner getters below, returns a copy made under the lock, so the caller can keep using
// it after Load or a setter replaces the field.
QString TVellorPrefs::DebugFilesFolder() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mDebugFilesFolder;
}

QString TVellorPrefs::ZBHomePageUrl() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mZBHomePageUrl;
}

QString TVellorPrefs::ZBHomePageName() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mZBHomePageName;
}

QString TVellorPrefs::ZBUpdateUrl() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mZBUpdateUrl;
}

QString TVellorPrefs::ZBSupportEmail() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mZBSupportEmail;
}

QString TVellorPrefs::ZBServiceEmail() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mZBServiceEmail;
}

QString TVellorPrefs::ZBEdition() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mZBEdition;
}

// The index is not a preference held here; it is asked for at each call. Without a current source
// the result is -1, which callers must not use as an index.
int TVellorPrefs::NextIndex() const
{
    const TNextIndexSource* source = CurrentNextIndexSource();
    return source ? source->NextIndex() : -1;
}

// Without a current source the value is dropped silently, so a following NextIndex still gives -1.
void TVellorPrefs::SetNextIndex(int value)
{
    if (TNextIndexSource* source = CurrentNextIndexSource())
        source->SetNextIndex(value);
}

QString TVellorPrefs::LanguageCode() const
{
    const TLangTable* table = SharedLanguageTable();
    const QString code = table ? table->GetText(QStringLiteral("strLanguageCode")) : QString();
    // Covers both a missing language table and a table whose text is empty, so callers always get
    // a code.
    return code.isEmpty() ? QStringLiteral("en") : code;
}

// Changes memory only: Save does not write this folder, and the next Load replaces it. Unlike
// Load, it takes an empty text as it is.
void TVellorPrefs::SetDebugFilesFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(mTextLock);
    mDebugFilesFolder = folder;
}
