#pragma once
// The screen on which one comic is added or edited, or many are edited at
// once through one representative comic. It is the comic's layer over the
// book edit base: the pages of the comic's fields (Main, Details,
// Personal, Value, Credits & Characters, Covers) around the base's User
// Defined, Contents and Links tabs, the general panel under them, the
// caption, the read state, the grade and its market value, and barcodes.
// It edits the copy of the comic its caller hands it, never the stored one.
#include "ui/edit/fBookItemBase.h"
#include "ui/edit/fDataItemImages.h"

#include <QString>
#include <memory>

class QPushButton;
class QAction;
class QLabel;
class QMenu;
class QPoint;
class TComic;
class TComicCoversPage;
class TComicCreditsPage;
class TComicDetailsPage;
class TComicGeneralPanel;
class TComicMainPage;
class TComicPersonalPage;
class TComicRoot;
class TComicValuePage;
class TLookupListModel;

class TfmComic : public TfmBookItemBase {
    Q_OBJECT
public:
    // The screen with the owner as pop-up parent; the open collection must
    // be a comic collection.
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);
    ~TfmComic() override;

    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;

    // --- Pages ---
    QWidget* tsDetails = nullptr;
    QWidget* tsPersonal = nullptr;
    QWidget* tsValue = nullptr;
    QWidget* tsCreditsChars = nullptr;
    QWidget* tsCovers = nullptr;
    TComicMainPage* mMainPage = nullptr;
    TComicDetailsPage* mDetailsPage = nullptr;
    TComicPersonalPage* mPersonalPage = nullptr;
    TComicValuePage* mValuePage = nullptr;
    TComicCreditsPage* mCreditsPage = nullptr;
    TComicCoversPage* mCoversPage = nullptr;
    TComicGeneralPanel* mGeneralPanel = nullptr;
    QPushButton* btLookupList = nullptr;

    // --- Event handlers ---
    void edTitleChange();
    void seIssueNrChange();
    void seTimesReadChange();
    void rgReadItChange();
    void RatingChanged();
    void ReadingDateChanged();
    void btCapitalizeTitleClick();
    void btSortTitleClick();
    void edISBNExit();
    void edISBNClick();
    void btWebCamClick();
    void CovrPriceClick();
    void CovrPriceRefreshClick();
    void GradeOrSlabbedChanged();
    // The pick-list button: the list manager of the pick list last focused.
    void btLookupListClick();
    // Chooses a picture file for the image tab shown.
    void btBrowseCoverFileClick();
    // F2 in a pick-list combo (the combo, or the one whose handler it shares).
    void LookupKey(QWidget* combo);

    // --- What the screen did, for its callers and tests ---
    // The field id of the last pick list F2 asked to edit; 0 before any.
    int LastLookupKeyField() const { return mLastLookupKeyField; }
    // How often the market value was asked to be refreshed.
    int ValueRefreshRequests() const { return mValueRefreshRequests; }
    bool CanCapitalize() const { return mCanCapitalize; }

protected:
    explicit TfmComic(QWidget* owner);

    void ShowItem(TDataItem* item) override;
    void InitLookupCombos() override;
    void InitBatchEditMode() override;
    void UpdateFormCaption() override;
    void UpdateInterface() override;
    void BarcodeReceived(const QString& barcode) override;
    QWidget* DefaultActiveControl() override;
    QPushButton* GetPickListButton() override { return btLookupList; }
    QString HelpKeyword() const override { return QStringLiteral("Edit_Item_screen"); }
    void CapitalizeTitle() override { btCapitalizeTitleClick(); }
    std::unique_ptr<TSection> CreateSection() override;
    void UpdateSectionRow(int index) override;
    void FillSectionNode(QTreeWidgetItem* node) override;
    bool OpenLinkTarget(const QString& target, bool local) override;
    // The front and back covers may be marked for upload to the cloud;
    // never in batch edit.
    virtual bool AllowCustomCoverUpload();

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    // --- Batch edit checks (fComicBatchChecks.cpp) ---
    // Every labelled field of the pages gets its caption and, in batch
    // edit, its check box.
    void InitFieldLabels() override;
    bool IsControlEmpty(TEditCheck* check) override;
    void EmptyControl(TEditCheck* check) override;
    // The three-state check lists' decisions go into the check-field list.
    void WriteCheckFields(TDataItem* item);

private:
    TComicRoot& Root() const { return *mRoot; }
    TComic* Comic() const;
    void BuildPages();
    void ConnectEvents();
    void ApplyIcons();
    // Sets "Read it" as a choice of the user would, with its rules.
    void SetReadIt(bool readIt);
    // Hardware scanner: the form polls it while one of its layers is open.
    void AttachBarcodeScanner();
    void ScannerTick();
    void TakeScannerBarcodes();
    bool mScannerCallbackSet = false;
    void ConnectPhoneScanner();
    void DisconnectPhoneScanner();

    TComicRoot* mRoot = nullptr;
    bool mCanCapitalize = true;
    bool mPhoneConnected = false;
    int mLastLookupKeyField = 0;
    int mValueRefreshRequests = 0;
    std::unique_ptr<QObject> mKeyFilter;

public:
    // --- Covers, TPB issues, online credits and the custom label
    //     (fComicItemImages.cpp, fComicItemTPB.cpp) ---
    void tcCoversChange();
    // Shows the file of the chosen image tab (after a tab change, a show, a scan).
    void ShowCurrentImageTab();
    // Every command that changes the image ends here.
    void SetCurrentImageFile(const QString& file);
    void btClearCoverClick();
    void btAcquireClick();
    void btSearchCoverClick();
    void cmdCopyCoverClick();
    void cmdEditCoverClick();
    void cmdScannerSettingsClick();
    // Text dropped on the cover at the point (cover panel coordinates).
    void CoverDropped(const QString& text, const QPoint& point);
    void miLinkCoverClick();
    void miCopyCoverClick();
    // Adds the issues a trade paperback collects as its stories.
    void cmdAddTPBIssuesClick();
    // The online/custom toggle of the credits (0) or characters (1) grid.
    void CreditsCustomToggled(int grid, bool custom);
    void EnsureCreatorsCharacterIds();
    // Loads the picture of the chosen custom label on a worker.
    void cbCustomLabelPropertiesChange();
    TCoverView CoverView() const;
    // Comics merged into the TPB that leave the collection on OK.
    const std::vector<TComic*>& PendingTPBRemovals() const { return mTPBMerged; }
    bool CreatorsCharactersUpdated() const { return mCreatorsCharactersUpdated; }
    // The picture shown for the custom label (null while none).
    QImage CustomLabelPicture() const;

    QAction* cmdCopyCover = nullptr;
    QAction* cmdEditCover = nullptr;
    QAction* cmdClearCover = nullptr;
    QAction* cmdScannerSettings = nullptr;
    QAction* miLinkCover = nullptr;
    QAction* miCopyCover = nullptr;
    QAction* cmdAddTPBIssues = nullptr;
    QMenu* pmCovers = nullptr;
    QMenu* pmCoverDrop = nullptr;
    QLabel* pnCustomLabel = nullptr;
    QLabel* imCustomLabel = nullptr;

protected:
    void AddImageSearchKeywords(std::vector<TKeyword>& list) override;
    void AddImageSearchParams(std::vector<TImageParam>& list) override;
    TDataItemFormClass GetSectionFormClass() override;
    TDataItemFormClass GetURLFormClass() override;
    void SettleBeforeStep() override;

private:
    void BuildImageCommands();
    void BuildCustomLabelPicture();
    // On OK, Next or Previous the merged comics leave the collection;
    // otherwise they stay.
    void CommitTPBMerge(bool accepted);
    void ShowCustomLabelPicture(int generation, const QImage& picture);

    int mCurrentCoverFieldID = 7;
    std::vector<TComic*> mTPBMerged;
    bool mCreatorsCharactersUpdated = false;
    int mLabelGeneration = 0;
};
