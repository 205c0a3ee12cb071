#pragma once
// The dialog "Export to HTML": the items, their order, the folder and index
// file, the kind of index (pages, one long list, pages by first letter), the
// index template (from the list, or generated from the dialog's own list or
// thumbnail layout), the details pages and how images are copied. Export
// runs the HTML export and may open the index page afterwards.
#include "ui/output/cOutputDialogs.h"

#include <QColor>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TTemplate;

class TfmExportXSL : public TExportDialog {
    Q_OBJECT
public:
    TfmExportXSL(const TExportSource& source, int defaultAZSortFieldID, QWidget* owner);
    ~TfmExportXSL() override;

    static bool OpenForm(const TExportSource& source, int defaultAZSortFieldID, QWidget* owner);

    virtual void LoadSettings();
    void SaveSettings() override;
    virtual void UpdateControls();
    virtual TDataFieldRefList* GetColumnFields() const;
    virtual TDataFieldRefList* GetSortFields() const;
    virtual QString GetDetailsTemplateCaption() const;
    virtual void ShowDetailsTemplateCaption(const QString&) {}
    virtual QString GetWatermarkText() const { return QString(); }
    QString GetIndexTemplateName() const { return mIndexTemplateName; }
    void SetIndexTemplateName(const QString& name) { mIndexTemplateName = name; }

    TTemplate* GetIndexTemplate() const;
    TTemplate* GetDetailsTemplate() const;
    QString GetDetailsCSSFileName() const;
    TDataFieldRefList* GetSortFieldList() const;
    QString GetCustomTemplateSource() const;
    bool GenerateCustomTemplate(bool saveToList);
    void FillTemplateChoices();
    void UpdateSortCaptions();

    // General
    QLineEdit* edFolderName;
    QPushButton* btBrowse;
    QLineEdit* edIndexFilename;
    QCheckBox* ckOverwriteExistingFiles;
    QRadioButton* cbPagedList;
    QRadioButton* cbLongList;
    QRadioButton* cbAlphabeticalList;
    QSpinBox* edItemsPerPage;
    QGroupBox* rgNavLinks;
    QRadioButton* rbNavAlphabetical;
    QRadioButton* rbNavPageNumbers;
    QRadioButton* rbSortMainScreen;
    QRadioButton* rbSortCustom;
    QLabel* laSortMainScreen;
    QLabel* laSortCustom;
    QPushButton* btSortFields;
    QCheckBox* ckShowIndexpage;
    // Index template
    QRadioButton* rbSelectFromList;
    QComboBox* cbIndex;
    QRadioButton* rbCustomize;
    QGroupBox* gbStylesheets;
    QRadioButton* rbCustomTemplate;
    QRadioButton* rbThumbnailTemplate;
    QLineEdit* edReportTitle;
    QCheckBox* ckIncludeDate;
    QFontComboBox* cbFont;
    QSpinBox* seFontsize;
    QSpinBox* edThumbnailSize;
    QPushButton* btSaveToList;
    QStackedWidget* pcLayouts;
    QPushButton* btFields;
    QCheckBox* ckRowshading;
    QCheckBox* ckListIncludeCoverThumbnail;
    QSpinBox* edColsInIndexTable;
    QPushButton* btPickThumbBGColor;
    QCheckBox* ckThumbShowCaption;
    QPushButton* btPickFontColor;
    QPushButton* btPickBGColor;
    // Details template
    QCheckBox* ckCreateDetails;
    QToolButton* miDetailsTemplate;
    QCheckBox* ckCopyImages;
    QSpinBox* edMaxImageWidth;
    QSpinBox* edMaxImageHeight;

    QColor mBGColor;
    QColor mThumbBGColor;
    QColor mFontColor;

protected:
    void FirstShow() override;

private:
    void Export();
    void PickColor(QColor& color, QPushButton* button);
    void ShowColor(QPushButton* button, const QColor& color);
    void btSaveToListClick();
    void FillDetailsMenu();

    QString mTemplateFolder;
    QString mIndexTemplateName;
    // The look (CSS file name) chosen for the listed index template.
    QString mIndexCSSName;
    int mDefaultSortfieldID;
    std::unique_ptr<QMenu> mDetailsMenu;
    std::unique_ptr<TDataRefList> mItems;
    bool mLoading = false;
};

// The colour of a stored Windows colour value (red in the low byte), and back.
QColor ColorFromWindowsValue(int value);
int WindowsValueFromColor(const QColor& color);
