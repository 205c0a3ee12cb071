#pragma once
// The dialog "Export to Text": file, delimiter, qualifier, line breaks,
// header row, encoding, items and their order, the column and sort presets,
// and a live preview of the first 25 records.
#include "ui/output/cOutputDialogs.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TExportAscii;

class TfmExportAsciiBase : public TExportToFileDialog {
    Q_OBJECT
public:
    TfmExportAsciiBase(const TExportSource& source, QWidget* owner);
    ~TfmExportAsciiBase() override;

    // Shows the dialog modally; true when it closed with OK (after a
    // successful export).
    static bool OpenForm(const TExportSource& source, QWidget* owner);

    virtual void UpdateSortControls();
    virtual void LoadSettings();
    void SaveSettings() override;
    virtual TDataFieldRefList* GetSortFields() const;
    virtual TDataFieldRefList* GetColumnFields() const;

    void ApplySettings();
    void UpdatePreview();
    void UpdateSortLabels();
    TExportAscii& Export() const { return *mExport; }

    QButtonGroup* rgTextQualifier;
    QButtonGroup* rgDelimiter;
    QButtonGroup* rgEnter;
    QButtonGroup* rgEncoding;
    QCheckBox* ckIncludeFieldNames;
    QCheckBox* ckProtectFormulas;
    QRadioButton* rbSortMainScreen;
    QRadioButton* rbSortCustom;
    QLabel* laSortMainScreen;
    QLabel* laSortCustom;
    QPushButton* btSortFields;
    QPushButton* btFields;
    QPlainTextEdit* mePreview;

protected:
    void FirstShow() override;

private:
    void btOKClick();
    TDataFieldRefList* GetActiveSortFields() const;

    std::unique_ptr<TExportAscii> mExport;
    std::unique_ptr<TDataRefList> mItems;
    bool mIgnoreEvents = false;
};
