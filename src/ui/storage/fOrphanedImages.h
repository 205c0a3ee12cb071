#pragma once
// The "Delete Orphaned Images" dialog: scans the image folders for files the
// open collection does not refer to, lists them (as rows or thumbnails) and
// moves the chosen ones to the desktop's trash.
#include "storage/cOrphanedImages.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TRootItem;

class TfmOrphanedImages : public QDialog {
public:
    // The folders scanned; by default those of the settings.
    struct TFolders {
        QString mImageBaseFolder;
        QString mThumbnailBaseFolder;
        QString mLookupItemImagesFolder;
    };

    TfmOrphanedImages(QWidget* owner, TRootItem& root, TFolders folders);
    ~TfmOrphanedImages() override;

    // Shows the dialog modally over the open collection; true when it was
    // closed with "Close".
    static bool OpenForm(QWidget* owner);
    static TFolders FoldersFromSettings();

    // Scans the folders of the type (also run when the dialog first shows).
    void Scan(TOrphanedImageTypes type);
    // "Delete Selected Images".
    void DeleteSelected();

    TOrphanedImageList& OrphanedImages() { return mOrphanedImages; }
    QTreeWidget* List() const { return tlOrphanedImages; }
    QListWidget* ImageView() const { return tnImages; }
    QCheckBox* SelectAllBox() const { return cbSelectAll; }
    QLabel* DeleteCounter() const { return laDeleteCounter; }
    QLabel* SizeCounter() const { return laSizeCounter; }
    QTabWidget* Tabs() const { return tcImages; }
    QComboBox* ImageTypes() const { return cbImageTypes; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void RebuildList();
    void RebuildImageView();
    void UpdateCounters();
    void ListItemChanged(QTreeWidgetItem* row, int column);
    void SelectAllClicked(bool checked);
    void TabChanged(int index);
    TOrphanedImage* OrphanOfRow(const QTreeWidgetItem* row) const;

    TRootItem& mRoot;
    TFolders mFolders;
    QStringList mImagesList;
    QStringList mDBImagesList;
    TOrphanedImageList mOrphanedImages;
    std::vector<int> mFields;
    bool mIgnoreEvents = false;
    TOrphanedImageTypes mCurrentImageType = TOrphanedImageTypes::oiAll;
    bool mUpdateImageView = true;
    bool mShown = false;

    QComboBox* cbImageTypes = nullptr;
    QPushButton* btScanForImages = nullptr;
    QLabel* laFolders = nullptr;
    QTabWidget* tcImages = nullptr;
    QTreeWidget* tlOrphanedImages = nullptr;
    QListWidget* tnImages = nullptr;
    QLabel* laDeleteCounter = nullptr;
    QLabel* laSizeCounter = nullptr;
    QCheckBox* cbSelectAll = nullptr;
    QPushButton* btDelete = nullptr;
};
