#pragma once
// The dialog "Import From XML": the items XML file to import and whether
// cover images named in it are copied from a folder.
#include <QDialog>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TDataItem;
class TImportXML;
class TRootItem;

class TfmImportFromXML : public QDialog {
    Q_OBJECT
public:
    TfmImportFromXML(TRootItem* root, QWidget* owner);
    ~TfmImportFromXML() override;

    // Shows the dialog modally; true when it closed with OK. The items the
    // import replaced come back to the caller, who frees them once its lists
    // no longer show them.
    static bool OpenForm(QWidget* owner, TRootItem* root, std::vector<std::unique_ptr<TDataItem>>* replaced = nullptr);

    void LoadSettings();
    void SaveSettings();
    void UpdateControls();
    // The process of the last Import click; nil before.
    TImportXML* Process() const { return mImport.get(); }

    QLineEdit* edExportFile;
    QPushButton* btBrowseImportFile;
    QRadioButton* rbDoNotCopyImages;
    QRadioButton* rbCopyImages;
    QLineEdit* edCoverFolder;
    QPushButton* btBrowseCoverFolder;
    QPushButton* btImport;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void btImportClick();
    void btBrowseImportFileClick();
    void btBrowseCoverFolderClick();

    TRootItem* mRoot;
    std::unique_ptr<TImportXML> mImport;
    std::vector<std::unique_ptr<TDataItem>> mReplaced;
    bool mShown = false;
};
