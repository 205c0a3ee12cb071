#pragma once
// The dialog "Import From Text File": the file, delimiter and qualifier of
// a delimited-text import, the column layout the product expects and a
// preview of the first 25 records as the items they would become. It does
// not import: the caller merges the file with the same reader afterwards.
#include "ui/output/cOutputDialogs.h"

#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDataField;
class TRootItem;
struct TImportSettings;

class TfmTextImport : public TOutputDialog {
    Q_OBJECT
public:
    TfmTextImport(TRootItem* root, TImportSettings& settings, QWidget* owner);
    ~TfmTextImport() override;

    // Shows the dialog modally; true when it closed with OK. The settings
    // then hold the chosen file, delimiter and qualifier.
    static bool OpenForm(QWidget* owner, TRootItem* root, TImportSettings& settings);

    void LoadSettings();
    void SaveSettings() override;
    void ApplySettings();
    void UpdatePreview();
    void ShowImportFormat();
    // The preview's temporary root (its items are the preview rows).
    TRootItem* PreviewRoot() const { return mTmpRoot.get(); }
    // Why the preview is empty, when the file could not be read.
    const QString& PreviewError() const { return mPreviewError; }

    QLineEdit* edFilename;
    QPushButton* btBrowseFolder;
    QButtonGroup* rgDelimiter;
    QButtonGroup* rgQualifier;
    QLabel* laImportFormat;
    QLabel* laPreviewError;
    QTreeWidget* lvPreview;

protected:
    void FirstShow() override;
    void done(int result) override;

private:
    void btBrowseFolderClick();

    TRootItem* mRoot;
    TImportSettings& mImportSettings;
    std::unique_ptr<TRootItem> mTmpRoot;
    std::vector<TDataField*> mColumnFieldList;
    QString mPreviewError;
};
