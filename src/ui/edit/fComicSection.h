/*
 * Declares a dialog that adds story fields, title commands and cover handling to the shared
 * item-editing base. The base sets the order of events: it calls the overridden hooks to fill
 * labels and combos, show an item, adapt to batch editing and write the controls back. The cover's
 * state sits in private strings of this class, and CoverFront gives read access to one of them.
 */
#pragma once
// The story screen: one story (section) of a comic with its title, series,
// issue, colour, pages, rating, credits, characters, plot, notes and front
// cover. The comic screen's Contents tab opens it for adding, editing and
// stepping through stories.
#include "ui/edit/fDataItemImages.h"
#include "ui/edit/fSectionItemBase.h"

#include <QString>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TfrmLookupGrid;
class TfrmRating;
class TComicRoot;
class TComicSectionPage;
class TCoverPanel;

class TfmComicSection : public TfmSectionItemBase {
    Q_OBJECT
public:
    // The constructor is protected, so outside callers make the screen here. The result comes back
    // as the base type, which is what OpenForm and OpenFormCallbackMode work with.
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);
    ~TfmComicSection() override;

    // The target can be the edited item or a scratch copy made by ControlsDiffer, so values must
    // go into the argument and not straight into mItem.
    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;

    // --- Controls ---
    TComicSectionPage* mPage = nullptr;
    QComboBox* cbSeries = nullptr;
    QLineEdit* edTitle = nullptr;
    QLineEdit* edTitleSort = nullptr;
    QLineEdit* edSubtitle = nullptr;
    QSpinBox* edStartPage = nullptr;
    QSpinBox* edPageCount = nullptr;
    QComboBox* cbColor = nullptr;
    QSpinBox* seIssueNr = nullptr;
    QLineEdit* edIssueExt = nullptr;
    TfrmRating* frRating = nullptr;
    QToolButton* btCapitalize = nullptr;
    QToolButton* btSortTitle = nullptr;
    TfrmLookupGrid* frmCreditsGrid = nullptr;
    TfrmLookupGrid* frmCharactersGrid = nullptr;
    QPlainTextEdit* mmPlot = nullptr;
    QPlainTextEdit* mmNotes = nullptr;
    QWidget* tsCharacters = nullptr;
    QWidget* tsCovers = nullptr;
    QWidget* tsPlotNotes = nullptr;
    QLineEdit* edCoverFile = nullptr;
    QLabel* imCover = nullptr;
    QLabel* pnCoverSize = nullptr;
    TCoverPanel* pnCover = nullptr;
    QPushButton* btBrowse = nullptr;
    QPushButton* btClear = nullptr;
    QPushButton* btAcquire = nullptr;
    QPushButton* btFindOnline = nullptr;
    QAction* cmdCopyCover = nullptr;
    QAction* cmdEditCover = nullptr;
    QAction* cmdClearCover = nullptr;
    QAction* cmdScannerSettings = nullptr;
    QAction* miLinkCover = nullptr;
    QAction* miCopyCover = nullptr;
    QMenu* pmCovers = nullptr;
    QMenu* pmCoverDrop = nullptr;

    // --- Commands ---
    void btBrowseClick();
    void btClearClick();
    void btAcquireClick();
    void btFindOnlineClick();
    void cmdCopyCoverClick();
    void cmdEditCoverClick();
    void cmdScannerSettingsClick();
    void CoverDropped(const QString& text, const QPoint& point);
    void miLinkCoverClick();
    void miCopyCoverClick();
    void edTitleChange();
    void btCapitalizeClick();
    void btSortTitleClick();
    // Every command that changes the picture ends here.
    void SetCoverFile(const QString& file);

    // Returns a reference to the member: it follows later changes and dies with the screen, so
    // copy it to keep it.
    const QString& CoverFront() const { return mCoverFront; }

protected:
    explicit TfmComicSection(QWidget* owner);

    // Runs again after each step to another item, so it must also reset controls for which the new
    // item has no value.
    void ShowItem(TDataItem* item) override;
    void InitFieldLabels() override;
    void InitLookupCombos() override;
    void InitBatchEditMode() override;
    void UpdateFormCaption() override;
    void UpdateInterface() override;
    QWidget* DefaultActiveControl() override;
    // A non-empty topic is what makes the base's F1 shortcut open help.
    QString HelpKeyword() const override { return QStringLiteral("addmanual"); }
    void CapitalizeTitle() override { btCapitalizeClick(); }
    // The base version runs FormShow on the first showing; an override that skipped it would leave
    // the screen without its item.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // F2 in the series and colour combos opens the value's own dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildCovers();
    TCoverView CoverView() const;
    void RedrawCover();

    TComicRoot* mRoot = nullptr;
    bool mCanCapitalize = true;
    QString mCoverFront;
    QString mCurrentCover;
    QString mPostFix = QStringLiteral("f");
};
