#pragma once
// The pages of the comic screen and the general panel below them. Each page
// holds the controls of its part of the field map, shows a comic in them and
// writes them back; what ties the pages together (caption, read state,
// batch edit, barcodes) is the screen's.
#include "ui/edit/fComicFields.h"
#include "ui/edit/fComicLookupModel.h"
#include "ui/edit/fLookupGrid.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabBar;
class QToolButton;
class QTreeWidget;
class TComic;
class TComicDateEdit;
class TfrmRating;
class TComicRoot;
class TDataRefList;
class TLookupList;

// The dynamic property holding the field id a control edits.
inline constexpr const char* kFieldIDProperty = "Tag";
// Names a control and tags it with the field id it edits (0: none).
template <typename Widget>
Widget* NamedWidget(Widget* widget, const char* name, int fieldID = 0)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (fieldID != 0)
        widget->setProperty(kFieldIDProperty, fieldID);
    return widget;
}
// The dynamic property of a fixed-list combo naming the combo whose key
// handler it shares.
inline constexpr const char* kKeyTargetProperty = "keyTarget";

// What every page needs: the collection's lists and the models they share.
class TComicPage : public QWidget {
    Q_OBJECT
public:
    TComicPage(TComicRoot& root, QWidget* parent);

    // The models this page shows, each once, for the screen's refresh on open.
    const std::vector<TLookupListModel*>& Models() const { return mModels; }
    // Whether writing may add typed names to the pick lists: not when the
    // controls only go into a scratch copy for a comparison.
    void SetAddValues(bool add) { mAddValues = add; }

protected:
    // An editable combo over the list's shared model, named and tagged with
    // the field id.
    QComboBox* NewLookupCombo(const char* name, TLookupList* list, int fieldID, TLookupComboField& field);
    // A fixed combo over the list's shared model with a leading entry.
    QComboBox* NewFixedLookupCombo(const char* name, TLookupList* list, const QString& leadingText, int fieldID,
                                   TLookupComboField& field);
    // A check list over the list's shared model.
    QListView* NewCheckList(const char* name, TLookupList* list, int fieldID, TLookupCheckModel*& checks);
    void UseModel(TLookupListModel* model);

    TComicRoot& mRoot;
    TMnemonics mMnemonics;
    bool mAddValues = true;

private:
    std::vector<TLookupListModel*> mModels;
};

// A list of pick-list values standing in for the lookup grid: rows hold the
// values (or, for typed names, the names until saving).
class TComicValueGrid : public QWidget {
    Q_OBJECT
public:
    TComicValueGrid(TLookupList* list, QWidget* parent);

    QListWidget* List() const { return mList; }
    void Show(const TDataRefList& items);
    // Adds a typed name once (found or made in the list on saving).
    void AddName(const QString& name);
    bool Changed() const;
    // Writes the rows into the list only when they changed; typed names
    // become values only when addMissing.
    void WriteTo(TDataRefList& items, bool addMissing) const;

private:
    TLookupList* mLookupList;
    QListWidget* mList;
    std::vector<const void*> mShown;
};

class TComicMainPage : public TComicPage {
    Q_OBJECT
public:
    TComicMainPage(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic);
    void Write(TComic& comic) const;
    std::vector<QWidget*> TabChain() const;

    QComboBox* cbSeries;
    QSpinBox* seIssueNr;
    QLineEdit* edIssueExt;
    QComboBox* cbEdition;
    TTriStateRadio* rgTPB;
    QLineEdit* edTitle;
    QToolButton* btCapitalizeTitle;
    QToolButton* btSortTitle;
    QLineEdit* edTitleSort;
    QComboBox* cbSeriesGroup;
    QLineEdit* edISBN;
    QToolButton* btWebCam;
    QComboBox* cbPublisher;
    QComboBox* cbImprint;
    QComboBox* cbFormat;
    TComicDateEdit* frReleaseDate;
    TComicDateEdit* frPublicationDate;

    TLookupComboField fSeries, fEdition, fSeriesGroup, fPublisher, fImprint, fFormat;
    TKeptSpin fIssueNr;
    TKeptText fIssueExt, fTitle, fTitleSort, fISBN;
};

class TComicDetailsPage : public TComicPage {
    Q_OBJECT
public:
    TComicDetailsPage(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic, bool batch);
    void Write(TComic& comic, bool batch) const;
    std::vector<QWidget*> TabChain() const;

    QComboBox* cbCrossover;
    QLineEdit* edSubtitle;
    QListView* clGenre;
    TLookupCheckModel* mGenreChecks;
    QComboBox* cbStoryArc;
    TTriStateRadio* rgRare;
    QPlainTextEdit* mmPlot;
    QComboBox* cbPrintedBy;
    QSpinBox* edPageCount;
    QComboBox* cbAge;
    QComboBox* cbColor;
    QComboBox* cbLanguage;
    QComboBox* cbCountry;

    TLookupComboField fCrossover, fStoryArc, fPrintedBy, fAge, fColor, fLanguage, fCountry;
    TKeptSpin fPageCount;
    TKeptText fSubtitle, fPlot;
};

class TComicPersonalPage : public TComicPage {
    Q_OBJECT
public:
    TComicPersonalPage(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic);
    void Write(TComic& comic) const;
    std::vector<QWidget*> TabChain() const;
    // The add-tags button: one tag per line of the memo, which is emptied.
    void AddTagsFromMemo();
    // Configures the grid for the screen (once, before the first item).
    void InitGrids(QWidget* form);

    QComboBox* cbOwner;
    TComicDateEdit* frReadingDate;
    QPlainTextEdit* mmNotes;
    TTriStateRadio* rgReadIt;
    QSpinBox* seTimesRead;
    TComicDateEdit* frBaggedDate;
    TfrmLookupGrid* frmTagsGrid;
    QPlainTextEdit* mmTag;
    QPushButton* btAddTags;

    TLookupComboField fOwner;
    TKeptSpin fTimesRead;
    TKeptText fNotes;
};

class TComicValuePage : public TComicPage {
    Q_OBJECT
public:
    TComicValuePage(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic, bool batch);
    void Write(TComic& comic, bool batch) const;
    std::vector<QWidget*> TabChain() const;
    // The grade row of the chosen grade entry; 0 for the leading entry.
    int SelectedGrade() const;
    // The value label beside the grade: grade, price service value, look.
    void UpdateCovrPriceLabel(TComic& comic);
    // Configures the grid for the screen (once, before the first item).
    void InitGrids(QWidget* form);

    QComboBox* cbStore;
    TComicDateEdit* frPurchaseDate;
    QLineEdit* edCoverPrice;
    QLineEdit* edPurchasePrice;
    QLineEdit* edSoldPrice;
    TComicDateEdit* frSoldDate;
    QComboBox* cbCondition;
    QLabel* laCovrPrice;
    QToolButton* imCovrPrice;
    QToolButton* imCovrPriceRefresh;
    QLabel* imSlabbed;
    QLineEdit* edCurrentPrice;
    QLabel* laDollarSign;
    TTriStateRadio* rgSlabbed;
    QComboBox* cbGradingCompany;
    QLineEdit* edCertNumber;
    QComboBox* cbLabelType;
    QComboBox* cbCustomLabel;
    QComboBox* cbPageQuality;
    QPlainTextEdit* mnGraderNotes;
    QComboBox* cbKeyComic;
    QPlainTextEdit* mnKeyReason;
    QListView* clKeyCategory;
    TLookupCheckModel* mKeyCategoryChecks;
    TfrmLookupGrid* frmSignedByGrid;

    TLookupComboField fStore, fCondition, fGradingCompany, fCustomLabel;
    TMoneyField fCoverPrice, fPurchasePrice, fSoldPrice, fCurrentPrice;
    TKeptText fCertNumber, fGraderNotes, fKeyReason;

    // Whether the comic's custom label is one the label list does not know:
    // it is kept unless the user picks another entry.
    QString mUnknownCustomLabel;
    int mShownLabelType = 0;
    int mShownPageQuality = 0;
    int mShownKeyComic = 0;
};

class TComicCreditsPage : public TComicPage {
    Q_OBJECT
public:
    TComicCreditsPage(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic);
    std::vector<QWidget*> TabChain() const;
    // The rows become the main story's credits and characters.
    void Write(TComic& comic) const;
    // Configures the grids for the screen (once, before the first item).
    void InitGrids(QWidget* form);
    // A linked comic shows the online/custom toggles outside batch edit,
    // each set to its list's state.
    void ShowCustomToggles(TComic& comic, bool batch);

    TfrmLookupGrid* frmCreditsGrid;
    TfrmLookupGrid* frmCharactersGrid;
};

// The four image files (front, back, preview art, backdrop) with the tabs
// that choose which one the file edit shows.
class TComicCoversPage : public TComicPage {
    Q_OBJECT
public:
    TComicCoversPage(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic);
    void Write(TComic& comic) const;
    std::vector<QWidget*> TabChain() const;
    // Shows the file of the chosen tab.
    void ShowCurrentImageTab();
    // Every command that changes the image ends here: the front and back
    // covers become the user's own (to upload), clearing them clears that.
    void SetCurrentImageFile(const QString& file);
    int CurrentFieldID() const;

    QTabBar* tcCovers;
    QLineEdit* edCoverFile;
    QPushButton* btBrowseCoverFile;
    QPushButton* btClearCover;
    QLabel* imCover;
    QCheckBox* ckCustomCover;
    QCheckBox* ckWraparound;

    QString mCoverFront;
    QString mCoverBack;
    QString mPreviewArt;
    QString mBackDrop;
    bool mShouldUploadUserFrontCover = false;
    bool mShouldUploadUserBackCover = false;
    QString mCurrentCover;
    QString mPostfix = QStringLiteral("f");
    bool mAllowCustomCover = true;
    TCheckBoxState mShownWraparound = cbUnchecked;

    // --- Image commands (fComicItemImages.cpp) ---
    class TCoverPanel* pnCover = nullptr;
    QLabel* pnCoverSize = nullptr;
    QPushButton* btAcquire = nullptr;
    QPushButton* btSearchCover = nullptr;
    // Draws the picture of mCurrentCover; set by the screen.
    std::function<void()> mDrawPicture;

private:
    void BuildImageCommands();
};

// Under the pages: quantity, index, storage box, collection status, rating
// and the information labels.
class TComicGeneralPanel : public TComicPage {
    Q_OBJECT
public:
    TComicGeneralPanel(TComicRoot& root, QWidget* parent);
    void Show(TComic& comic);
    void Write(TComic& comic) const;
    std::vector<QWidget*> TabChain() const;

    QSpinBox* seQuantity;
    QSpinBox* edIndex;
    QComboBox* cbLocation;
    QComboBox* cbCollectionStatus;
    TfrmRating* frRating;
    QLabel* laLastModifiedValue;
    QLabel* laComicIDValue;

    TLookupComboField fLocation;
    TKeptSpin fQuantity, fIndex;
    int mShownStatusIndex = -1;
    // The stored rating comes back unchanged unless the user moved the bars.
    int mStoredRating = 0;
    int mShownRating = 0;
};
