#pragma once
// The dialog "Export to Text": file, delimiter, qualifier, line breaks,
// header row, encoding, items and their order, the column and sort presets,
// and a live preview of the first 25 records.
#include "ui/output/cOutputDialogs.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TExportAscii;

class TfmExportAsciiBase : public QDialog {
    Q_OBJECT
public:
    TfmExportAsciiBase(const TExportSource& source, QWidget* owner);
    ~TfmExportAsciiBase() override;

    // Shows the dialog modally; true when it closed with OK (after a
    // successful export).
    static bool OpenForm(const TExportSource& source, QWidget* owner);

    virtual void UpdateSortControls();
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual TDataRefList* GetCustomItemList() { return nullptr; }
    virtual void UpdateSelectionCaptions();
    virtual int GetListType() const;
    virtual TDataFieldRefList* GetSortFields() const;
    virtual TDataFieldRefList* GetColumnFields() const;

    void ApplySettings();
    void UpdatePreview();
    void UpdateSortLabels();
    TExportAscii& Export() const { return *mExport; }

    QLineEdit* edFileName;
    QPushButton* btBrowse;
    QButtonGroup* rgTextQualifier;
    QButtonGroup* rgDelimiter;
    QButtonGroup* rgEnter;
    QButtonGroup* rgEncoding;
    QCheckBox* ckIncludeFieldNames;
    QRadioButton* rbAll;
    QRadioButton* rbSelection;
    QRadioButton* rbSortMainScreen;
    QRadioButton* rbSortCustom;
    QLabel* laSortMainScreen;
    QLabel* laSortCustom;
    QPushButton* btSortFields;
    QPushButton* btFields;
    QPlainTextEdit* mePreview;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void btBrowseClick();
    void btOKClick();
    void edFileNameExit();
    TDataFieldRefList* GetActiveSortFields() const;

    TExportSource mSource;
    std::unique_ptr<TExportAscii> mExport;
    std::unique_ptr<TDataRefList> mItems;
    bool mIgnoreEvents = false;
    bool mShown = false;
};
