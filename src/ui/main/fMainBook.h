#pragma once
// The book layer of the main window: every comic holds stories, and the
// window shows either the comics (the comic view) or the stories (the
// contents view), each with a folder preset of its own that the settings
// keep. It also brings the publication-year range and the read-it switch
// that the filter panel shows.
#include "ui/main/fMainBase.h"

class QLabel;
class QToolButton;
class TFilterManager;
class TYearRangeSlider;

class TfmMainBaseBook : public TfmMainBase {
    Q_OBJECT
public:
    explicit TfmMainBaseBook(QWidget* parent = nullptr);
    ~TfmMainBaseBook() override;

    // The folder preset and the single folder field of each view (see
    // mGroupFieldPreset for the values).
    int mBookGroupFieldPreset = -1;
    int mSectionGroupFieldPreset = -1;
    int mBookSingleFolderPresetID = -1;
    int mSectionSingleFolderPresetID = -1;

    QAction* acItemView = nullptr;
    QAction* acSectionView = nullptr;

    // The filter panel's read-it switch and publication-year range.
    QWidget* pnBookFilter = nullptr;
    QLabel* laFilterReadIt = nullptr;
    QToolButton* btFilterPanelReadItAll = nullptr;
    QToolButton* btFilterPanelReadItYes = nullptr;
    QToolButton* btFilterPanelReadItNo = nullptr;
    QLabel* laYearLabel = nullptr;
    TYearRangeSlider* tbYear = nullptr;
    QLabel* laYearRange = nullptr;

    void acItemViewExecute();
    void acSectionViewExecute();
    // Shows the comics (2) or the stories (4); nothing for the view in front.
    void SwitchTreeType(int treeType);
    void ResetFolderPresets();
    // Copies the folder preset in force into the current view's own.
    void StoreCurrentFolderPreset();

    void LoadMainSettings() override;
    void SaveMainSettings() override;

    // The filter panel's part of this layer.
    // 0 all, 1 read, 2 not read.
    int ReadItChoice() const;
    void SetReadItChoice(int choice);
    void LoadBookFilterPanel();
    void SaveBookFilterPanel();
    void ResetBookFilterPanel();
    void UpdateBookFilterLabels();
    // The year range from the collection's years: the first and the last
    // that read as a year, when they are in order.
    void SetBookFilterRanges();
    // This layer's filters of an applied filter panel: my rating at least
    // the rating slider when it is above its minimum, and the publication
    // year within the year range when that is narrowed.
    void AddBookFilterPanelFilters(TFilterManager& filters, int rating, int ratingMinimum);
    // Asks, then makes every thumbnail anew, saves and rebuilds.
    void acRepairThumbnailsExecute();
    // The family's fixed pictures and the story picture.
    void LoadThumbCacheAssets() override;

    // The commands of one item work on a story's comic.
    TDataItem* GetCurrentItem() const override;
    TDataItem* GetCurrentCollectionItem() const override;

protected:
    void UpdateInterface() override;
    // The views take the list type and tree type in force.
    virtual void ApplyTreeType() {}

private:
    void CreateBookControls();
};
