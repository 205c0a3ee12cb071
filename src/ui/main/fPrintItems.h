#pragma once
// The print window: which comics (all shown or the selected ones), in which
// order, and in which layout (a list or a table of thumbnails generated
// from the chosen columns, or a saved print template); the header and
// footer of every page; page and printer setup; print and preview. The
// choices are kept in section "fmPrintHTML" when the window closes.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QCheckBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TDataFieldRefList;
class TDataRefList;
class TPrintHtmlProcess;
class TSortFieldRefList;
class TTemplate;

// How the pages of a printout are laid out.
struct TPrintPaging {
    bool thumbnails = false;
    // -1 for one long list.
    int itemsPerPage = -1;
    int thumbnailColumns = -1;
};

// The dialog's layout choices as the paging rule reads them.
struct TPrintPagingChoice {
    enum TLayout { List, Thumbs, Templates } layout = List;
    bool pagedList = true;
    int itemsPerPage = 40;
    int columns = 5;
    int rows = 5;
};

// The paging of a printout from the choices and the template to print with.
TPrintPaging PrintPagingFor(const TPrintPagingChoice& choice, const TTemplate& printTemplate);
// A header or footer as the printer takes it: trailing blanks removed,
// "#date" becomes "&d" and "#page" "&p of &P" (any case), and "<center>"
// and "</center>" are dropped.
QString PrintMarksText(const QString& memo);

class TfmPrintItems : public QDialog {
    Q_OBJECT
public:
    // The main window's sort order of a list type (may be nil).
    using TMainSortFields = std::function<TSortFieldRefList*(int listType)>;

    // Shows the window modally over the owner; never closes with OK, so false.
    static bool OpenForm(TDataRefList* selection, int selListType, const QString& templateType, QWidget* owner,
                         TMainSortFields mainSortFields = {});

    TfmPrintItems(TDataRefList* selection, int selListType, const QString& templateType, QWidget* owner,
                  TMainSortFields mainSortFields = {});
    ~TfmPrintItems() override;

    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void UpdateControls();
    virtual void UpdateSelectionCaptions();
    // 0 all shown comics, 1 the selection.
    virtual int GetItemSource() const;
    virtual int GetListType() const;
    // Nil when saved templates are chosen and there is none.
    virtual TTemplate* GetPrintTemplate();
    virtual QString GetPrintCSSFileName() const;
    virtual bool IsGeneratedLayout() const;
    // The active print sort preset and column preset of the list type.
    virtual TSortFieldRefList* GetSortFields() const;
    virtual TDataFieldRefList* GetColumnFields() const;
    // A list of the product's own to print instead (none here).
    virtual TDataRefList* GetCustomItemList() const { return nullptr; }
    // The window OpenForm shows; a product may make its own.
    static std::unique_ptr<TfmPrintItems> CreateInstance(TDataRefList* selection, int selListType,
                                                         const QString& templateType, QWidget* owner,
                                                         TMainSortFields mainSortFields);

    // Builds the generated layout's template from the window's choices
    // (saved under the create-template dialog's name when asked to).
    bool GenerateListTemplate(bool saveAsTemplate);
    // Prints or previews; false when nothing was printed.
    bool DoPrintItems(bool preview);
    QString GetHeaderText() const;
    QString GetFooterText() const;

    // The printer the window prints to (the page and printer setup change it).
    QPrinter& Printer() { return mPrinter; }

    // Controls that carry state.
    QGroupBox* grSelectionType = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbSelection = nullptr;
    QRadioButton* rbSortMainScreen = nullptr;
    QRadioButton* rbSortCustom = nullptr;
    QLabel* laSortMainScreen = nullptr;
    QLabel* laSortCustom = nullptr;
    QPushButton* btSortFields = nullptr;
    QPushButton* btFields = nullptr;
    QGroupBox* grLayout = nullptr;
    QRadioButton* rbList = nullptr;
    QRadioButton* rbThumbs = nullptr;
    QRadioButton* rbTemplates = nullptr;
    QGroupBox* gbPrintTypes = nullptr;
    QStackedWidget* pcPrint = nullptr;
    QWidget* tsList = nullptr;
    QWidget* tsThumbs = nullptr;
    QWidget* tsTemplates = nullptr;
    QRadioButton* rbPagedList = nullptr;
    QRadioButton* rbLongList = nullptr;
    QSpinBox* edItemsPerPage = nullptr;
    QCheckBox* ckRowshading = nullptr;
    QCheckBox* ckListIncludeCoverThumbnail = nullptr;
    QSpinBox* edColsInIndexTable = nullptr;
    QSpinBox* edRowsInIndexTable = nullptr;
    QCheckBox* ckThumbShowCaption = nullptr;
    QToolButton* shThumbBGColor = nullptr;
    QGroupBox* grReportDetails = nullptr;
    QLineEdit* edReportTitle = nullptr;
    QFontComboBox* cbFont = nullptr;
    QSpinBox* seFontsize = nullptr;
    QToolButton* shFontColor = nullptr;
    QCheckBox* ckIncludeDate = nullptr;
    QPushButton* btSaveTemplate = nullptr;
    QPlainTextEdit* edHeader = nullptr;
    QPlainTextEdit* edFooter = nullptr;
    // Background colours and pictures of the page printed (else white paper).
    QCheckBox* ckPrintBackgrounds = nullptr;
    QToolButton* miPrintTemplate = nullptr;
    QLabel* laTemplate = nullptr;
    QPushButton* btPrint = nullptr;
    QPushButton* btPrintPreview = nullptr;
    QPushButton* btPageSetup = nullptr;
    QPushButton* btPrinterSetup = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QString Text(const QString& key, const QString& english) const;
    QWidget* BuildListPage();
    QWidget* BuildThumbsPage();
    QWidget* BuildTemplatesPage();
    QWidget* BuildReportDetails();
    QWidget* BuildHeaderFooterPage();
    void FormShow();
    void FillTemplateMenu();
    void PrintTemplateOnClick(int tag);
    void UpdateSortLabels();
    void ShowLayout(QWidget* page, const QString& caption);
    void rbListClick();
    void rbThumbsClick();
    void rbTemplatesClick();
    void btPrintClick();
    void btPrintPreviewClick();
    void btPageSetupClick();
    void btPrinterSetupClick();
    void btSaveTemplateClick();
    void btSortFieldsClick();
    void btFieldsClick();
    void PickColor(QToolButton* shape);
    // The comics to print, sorted; the caller owns the list.
    std::unique_ptr<TDataRefList> SortedItemList() const;
    TSortFieldRefList* GetActiveSortFields() const;
    // A printer writing PDF needs a file: asks for one; false when none.
    bool EnsurePrintDestination();

    TDataRefList* mSelectionList;
    int mSelListType;
    QString mTemplateType;
    QString mTemplateFolder;
    int mOrientation = 0;
    int mMarginTop = 2000;
    int mMarginLeft = 2000;
    int mMarginRight = 2000;
    int mMarginBottom = 2000;
    TMainSortFields mMainSortFields;
    std::unique_ptr<TPrintHtmlProcess> mPrintProcess;
    QPrinter mPrinter{QPrinter::HighResolution};
    // The PDF file of the last printout, where the next one's question starts.
    QString mLastPdfFile;
    QMenu* mTemplateMenu = nullptr;
    QVBoxLayout* mListDetails = nullptr;
    QVBoxLayout* mThumbsDetails = nullptr;
    bool mShown = false;
    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
};
