#pragma once
// The general settings of the product family: folders, display and sorting,
// confirmations, images, scanners, webcam, capitalisation, language, skin,
// synchronisation, the root values and the partner edition's addresses.
#include "services/cPrefs.h"
#include "services/cProxySettings.h"

#include <QUuid>

enum TCoverDropAction : int { daCopyAndLink = 0, daLink = 1, daPrompt = 2 };
enum TDoubleclickAction : int { dcaAction = 0, dcaDetails = 1 };

class TVellorPrefs : public TPrefs {
    Q_OBJECT
    // Names the Options dialog binds its rows to.
    Q_PROPERTY(int AfterEditStayInFolderInt READ AfterEditStayInFolderInt WRITE SetAfterEditStayInFolderInt)
    Q_PROPERTY(bool AutoActivateScanner READ AutoActivateScanner WRITE SetAutoActivateScanner)
    Q_PROPERTY(bool AutoBackup READ AutoBackup WRITE SetAutoBackup)
    Q_PROPERTY(bool AutoIncIndex READ AutoIncIndex WRITE SetAutoIncIndex)
    Q_PROPERTY(bool AutoScaleDown READ AutoScaleDown WRITE SetAutoScaleDown)
    Q_PROPERTY(bool AutoSync READ AutoSync WRITE SetAutoSync)
    Q_PROPERTY(QString BackupFolder READ BackupFolder WRITE SetBackupFolder)
    Q_PROPERTY(int BackupNrDays READ BackupNrDays WRITE SetBackupNrDays)
    Q_PROPERTY(bool ConfirmItemCancel READ ConfirmItemCancel WRITE SetConfirmItemCancel)
    Q_PROPERTY(bool ConfirmItemRemoval READ ConfirmItemRemoval WRITE SetConfirmItemRemoval)
    Q_PROPERTY(int CoverDropActionInt READ CoverDropActionInt WRITE SetCoverDropActionInt)
    Q_PROPERTY(int DefaultLoanPeriod READ DefaultLoanPeriod WRITE SetDefaultLoanPeriod)
    Q_PROPERTY(bool DetectWebCam READ DetectWebCam WRITE SetDetectWebCam)
    Q_PROPERTY(bool DoNotSortOnTitleSort READ DoNotSortOnTitleSort WRITE SetDoNotSortOnTitleSort)
    Q_PROPERTY(bool ImageAutoSearch READ ImageAutoSearch WRITE SetImageAutoSearch)
    Q_PROPERTY(QString ImageBaseFolder READ ImageBaseFolder WRITE SetImageBaseFolder)
    Q_PROPERTY(QString ImageEditor READ ImageEditor WRITE SetImageEditor)
    Q_PROPERTY(int ImageScannerIndex READ ImageScannerIndex WRITE SetImageScannerIndex)
    Q_PROPERTY(QString ImageScannerSource READ ImageScannerSource WRITE SetImageScannerSource)
    Q_PROPERTY(QString LookupItemImagesFolder READ LookupItemImagesFolder WRITE SetLookupItemImagesFolder)
    Q_PROPERTY(bool MainSelectionMode READ MainSelectionMode WRITE SetMainSelectionMode)
    Q_PROPERTY(bool MultiThreadedThumbnailViewer READ MultiThreadedThumbnailViewer WRITE SetMultiThreadedThumbnailViewer)
    Q_PROPERTY(int NrDaysBetweenupdateChecksIdx READ NrDaysBetweenupdateChecksIdx WRITE SetNrDaysBetweenupdateChecksIdx)
    Q_PROPERTY(bool ResolveImagePathsAtStart READ ResolveImagePathsAtStart WRITE SetResolveImagePathsAtStart)
    Q_PROPERTY(int ScaleDownLimit READ ScaleDownLimit WRITE SetScaleDownLimit)
    Q_PROPERTY(bool ShowBarChartFolderPanel READ ShowBarChartFolderPanel WRITE SetShowBarChartFolderPanel)
    Q_PROPERTY(bool ShowCollectionTabs READ ShowCollectionTabs WRITE SetShowCollectionTabs)
    Q_PROPERTY(bool ShowContextBar READ ShowContextBar WRITE SetShowContextBar)
    Q_PROPERTY(bool ShowInCollectionIndicator READ ShowInCollectionIndicator WRITE SetShowInCollectionIndicator)
    Q_PROPERTY(bool ShowOverdueLoans READ ShowOverdueLoans WRITE SetShowOverdueLoans)
    Q_PROPERTY(bool ShowPersonLookupSortNames READ ShowPersonLookupSortNames WRITE SetShowPersonLookupSortNames)
    Q_PROPERTY(bool ShowSeriesSortNamesInTree READ ShowSeriesSortNamesInTree WRITE SetShowSeriesSortNamesInTree)
    Q_PROPERTY(bool ShowUDFDeleteWarning READ ShowUDFDeleteWarning WRITE SetShowUDFDeleteWarning)
    Q_PROPERTY(bool ShowUDFFieldTypeWarning READ ShowUDFFieldTypeWarning WRITE SetShowUDFFieldTypeWarning)
    Q_PROPERTY(bool ShowUDFListTypeWarning READ ShowUDFListTypeWarning WRITE SetShowUDFListTypeWarning)
    Q_PROPERTY(bool ShowViewCollection READ ShowViewCollection WRITE SetShowViewCollection)
    Q_PROPERTY(bool SortOnPersonDisplayName READ SortOnPersonDisplayName WRITE SetSortOnPersonDisplayName)
    Q_PROPERTY(QString ThumbnailBaseFolder READ ThumbnailBaseFolder WRITE SetThumbnailBaseFolder)
    Q_PROPERTY(QString UserFilesFolder READ UserFilesFolder WRITE SetUserFilesFolder)
    Q_PROPERTY(QString UserFontName READ UserFontName WRITE SetUserFontName)
    Q_PROPERTY(QString UserTemplatesFolder READ UserTemplatesFolder WRITE SetUserTemplatesFolder)
    Q_PROPERTY(QString UserDefinedTitle READ UserDefinedTitle WRITE SetUserDefinedTitle)
    Q_PROPERTY(bool AutoCloseQueryScreen READ AutoCloseQueryScreen WRITE SetAutoCloseQueryScreen)
    Q_PROPERTY(bool BarcodeSound READ BarcodeSound WRITE SetBarcodeSound)
    Q_PROPERTY(bool EditAfterAdd READ EditAfterAdd WRITE SetEditAfterAdd)
    Q_PROPERTY(bool AutoApplyCapOnExit READ AutoApplyCapOnExit WRITE SetAutoApplyCapOnExit)
    Q_PROPERTY(int NextIndex READ NextIndex WRITE SetNextIndex)
    Q_PROPERTY(bool ApplyCapitalizationToInfoSources READ ApplyCapitalizationToInfoSources WRITE SetApplyCapitalizationToInfoSources)

public:
    ~TVellorPrefs() override;

    TProxySettings& Proxy() { return mProxy; }
    const TProxySettings& Proxy() const { return mProxy; }
    TProxySettings& ProxySettings() { return mProxy; }

    virtual int GetDefaultSkinType() const { return 0; }
    // A person's image is replaced only where it has none.
    virtual bool shouldOverwritePersonImages(bool updating, const QString& currentImage) const;
    int DefaultSkinType() const { return GetDefaultSkinType(); }

    // The open collection's next free item index; -1 with no collection open,
    // where writing changes nothing.
    int NextIndex() const;
    void SetNextIndex(int value);
    // The language's code from the shared language table; "en" without one.
    QString LanguageCode() const;

    // "<backup folder>/Backup of <file name>"; empty for an empty name.
    QString BackupFilename(const QString& fileName) const;
    // "<backup folder>/v<old app version> backup of <file name>"; the copy kept
    // before a collection file is upgraded.
    QString CopiedFilename(const QString& fileName, int dbVersionOld, int dbVersionAppOld) const;

    // Forms of the Options dialog.
    int NrDaysBetweenupdateChecksIdx() const;
    void SetNrDaysBetweenupdateChecksIdx(int index);
    int AfterEditStayInFolderInt() const { return AfterEditStayInFolder() ? 1 : 0; }
    void SetAfterEditStayInFolderInt(int value) { SetAfterEditStayInFolder(value == 1); }
    int CoverDropActionInt() const { return CoverDropAction(); }
    void SetCoverDropActionInt(int value);

    // The log level; setting it also sets the level every LogMessage caller uses.
    int QZLogLevel() const { return mQZLogLevel.load(std::memory_order_relaxed); }
    void SetQZLogLevel(int value);

    // Section "Folders".
    IK_PREF_FOLDER(DataFolder)
    IK_PREF_FOLDER(BackupFolder)
    IK_PREF_FOLDER(UserTemplatesFolder)
    IK_PREF_FOLDER(UserFilesFolder)
    IK_PREF_FOLDER(CurrentMediaFolder)
    IK_PREF_TEXT(FileScanFolder)
    IK_PREF_VALUE(int, CurrentMediaType)

    // Display, sorting and confirmations.
    IK_PREF_VALUE(bool, ShowPersonLookupSortNames)
    IK_PREF_VALUE(bool, ShowSortNamesInTree)
    IK_PREF_VALUE(bool, ShowSeriesSortNamesInTree)
    IK_PREF_VALUE(bool, SortOnPersonDisplayName)
    IK_PREF_VALUE(bool, DoNotSortOnTitleSort)
    IK_PREF_VALUE(bool, AutoIncIndex)
    IK_PREF_VALUE(bool, AutoSelectFirstItem)
    IK_PREF_VALUE(bool, AutoSwitchStats)
    IK_PREF_VALUE(int, AutoSwitchTab)
    IK_PREF_VALUE(bool, LockChartView)
    IK_PREF_VALUE(bool, AfterEditStayInFolder)
    IK_PREF_VALUE(bool, ConfirmItemRemoval)
    IK_PREF_VALUE(bool, ConfirmItemCancel)
    IK_PREF_VALUE(bool, ShowInCollectionIndicator)
    IK_PREF_VALUE(bool, LookupHintShown)

    // Folders of images.
    IK_PREF_FOLDER(ImageBaseFolder)
    IK_PREF_FOLDER(TempImageFolder)
    IK_PREF_FOLDER(CurrentImageFolder)
    IK_PREF_FOLDER(LookupItemImagesFolder)
    IK_PREF_FOLDER(ThumbnailBaseFolder)

    // Update check, counters and first-run state.
    IK_PREF_VALUE(TDateTime, LastUpdateCheck)
    IK_PREF_VALUE(int, NrDaysBetweenupdateChecks)
    IK_PREF_VALUE(int, RunCount)
    IK_PREF_VALUE(bool, TrackingDataSubmitted)
    IK_PREF_VALUE(bool, HideNewUserPanel)

    // Loans, messages and online updates.
    IK_PREF_VALUE(int, DefaultLoanPeriod)
    IK_PREF_VALUE(bool, ShowOverdueLoans)
    IK_PREF_VALUE(bool, ShowPrintPreviewMsg)
    IK_PREF_VALUE(bool, ShowDownloadSettingsBeforeUpdate)
    IK_PREF_VALUE(bool, ShowSyncOnboardingPopup)
    IK_PREF_VALUE(bool, AutoBackup)
    IK_PREF_VALUE(int, BackupNrDays)
public:
    bool AppReadOnly() const { return mAppReadOnly.load(std::memory_order_relaxed); }

    // Images and scanning.
    IK_PREF_VALUE(bool, AutoScaleDown)
    IK_PREF_VALUE(int, ScaleDownLimit)
    IK_PREF_TEXT(ImageEditor)
    IK_PREF_VALUE(int, ImageScannerIndex)
    IK_PREF_TEXT(ImageScannerSource)
    IK_PREF_VALUE(TCoverDropAction, CoverDropAction)
    IK_PREF_VALUE(bool, UseOriginalPhotoForPreview)
    IK_PREF_TEXT(ImageSourceID)
    IK_PREF_VALUE(bool, ImageAutoSearch)
    IK_PREF_VALUE(bool, ResolveImagePathsAtStart)
    IK_PREF_VALUE(bool, MultiThreadedThumbnailViewer)

    // Adding from the online database and pre-fill.
    IK_PREF_VALUE(bool, UseAddWizard)
    IK_PREF_VALUE(bool, AutoRetrieveAllMatches)
    IK_PREF_VALUE(bool, AutoCloseQueryScreen)
    IK_PREF_VALUE(bool, EditAfterAdd)
    IK_PREF_VALUE(bool, BarcodeSound)
    IK_PREF_VALUE(bool, ShowPrefill)
    IK_PREF_VALUE(bool, PrefillWhenNotShown)

    // Scanners.
    IK_PREF_VALUE(bool, AutoActivateScanner)
    IK_PREF_VALUE(bool, ScannerDetected)
    IK_PREF_VALUE(int, OpticonComPort)
    IK_PREF_VALUE(bool, DetectCueCat)
    IK_PREF_VALUE(bool, DetectFlic)
    IK_PREF_VALUE(bool, DetectOpticon)
    IK_PREF_VALUE(bool, DetectOPR3201)
    IK_PREF_VALUE(bool, DetectWebCam)

    // Section "Webcam".
    IK_PREF_VALUE(int, WebCamIdx)
    IK_PREF_TEXT(WebCamName)
public:
    QUuid CompressionGUID() const;
    void SetCompressionGUID(const QUuid& value);

    // Capitalisation.
    IK_PREF_VALUE(int, CapitalizationMethod)
    IK_PREF_VALUE(bool, ApplyCapitalizationToInfoSources)
    IK_PREF_VALUE(bool, AutoApplyCapOnExit)

    // Language, fonts, skin and layout.
    IK_PREF_VALUE(int, LanguageIndex)
    IK_PREF_TEXT(UserFontName)
    IK_PREF_VALUE(int, UserFontSize)
    IK_PREF_TEXT(SkinName)
    IK_PREF_VALUE(bool, UseSkin)
    IK_PREF_VALUE(int, SkinType)
    IK_PREF_VALUE(bool, SortCharacters)
    IK_PREF_VALUE(int, ColumnLockIdx)
    IK_PREF_TEXT(UserDefinedTitle)
    IK_PREF_VALUE(bool, ShowUDFListTypeWarning)
    IK_PREF_VALUE(bool, ShowUDFFieldTypeWarning)
    IK_PREF_VALUE(bool, ShowUDFDeleteWarning)
    IK_PREF_VALUE(bool, MainSelectionMode)
    IK_PREF_VALUE(bool, ShowContextBar)
    IK_PREF_VALUE(bool, ShowCollectionTabs)
    IK_PREF_VALUE(bool, ShowBarChartFolderPanel)

    // Synchronisation and logs.
    IK_PREF_TEXT(CloudSyncDBGuid)
    IK_PREF_VALUE(TDateTime, LastCloudSyncTime)
    IK_PREF_VALUE(bool, ShowViewCollection)
    IK_PREF_VALUE(bool, AutoSync)
    IK_PREF_VALUE(bool, WriteTesselLog)
    IK_PREF_VALUE(TDateTime, LastiPhoneSync)
    IK_PREF_TEXT(LastiPhoneSyncDevice)

    // Section "Databases".
    IK_PREF_TEXT(CurrentDatabaseFilename)
    IK_PREF_TEXT(LastiPhoneSyncDB)

    // Section "fmMain".
    IK_PREF_VALUE(int, QuickSearchFieldID)

public:
    // Root values, read only: the program never writes them.
    bool WriteDebugFiles() const { return mWriteDebugFiles.load(std::memory_order_relaxed); }
    QString DebugFilesFolder() const;
    // For the run only (tests, the debug switch of the online client).
    void SetWriteDebugFiles(bool value) { mWriteDebugFiles.store(value, std::memory_order_relaxed); }
    void SetDebugFilesFolder(const QString& folder);

    // Section "Zelbrook", the partner edition; read only.
    QString ZBHomePageUrl() const;
    QString ZBHomePageName() const;
    QString ZBUpdateUrl() const;
    QString ZBSupportEmail() const;
    QString ZBServiceEmail() const;
    QString ZBEdition() const;

protected:
    explicit TVellorPrefs(TRegistryHive& hive);

    void Load() override;
    void Save() override;

    // The older download switches, read only, for the comic layer's defaults.
    bool mOldDownloadFrontCover = true;
    bool mOldDownloadBackCover = true;
    bool mOldDownloadBackdrop = true;
    bool mOldDownloadPriceData = true;

private:
    void LoadFolders();
    void LoadImageFolders();
    void LoadRemaining();
    void SaveAll();
    // A stored folder, normalised; the fallback when missing or empty.
    QString ReadFolderText(const QString& section, const QString& name, const QString& fallback) const;
    // The same, and the fallback also when the folder is not on disk.
    QString ReadFolder(const QString& section, const QString& name, const QString& fallback) const;

    TProxySettings mProxy;
    std::atomic<bool> mAppReadOnly{false};
    std::atomic<bool> mWriteDebugFiles{false};
    std::atomic<int> mQZLogLevel{-1};
    QUuid mCompressionGUID;
    QString mSubmitEmail;
    QString mDebugFilesFolder;
    QString mZBHomePageUrl;
    QString mZBHomePageName;
    QString mZBUpdateUrl;
    QString mZBSupportEmail;
    QString mZBServiceEmail;
    QString mZBEdition;
};

// The one settings object of the program (a TComicPrefs, see cComicPrefs.h).
extern TVellorPrefs* Prefs;
