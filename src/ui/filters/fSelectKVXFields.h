#pragma once
// The field chooser: the fields a use allows, grouped and ticked on the
// left, the chosen ones as reorderable cards on the right, and Save into the
// preset found by the name the window was opened with.
#include "filters/cSelectFields.h"
#include "ui/common/cAppSkins.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TfmSelectKVXFields : public QDialog {
    Q_OBJECT
public:
    TfmSelectKVXFields(TFieldListManager& manager, TListType listType, int use, QWidget* owner = nullptr);
    ~TfmSelectKVXFields() override;

    static bool OpenForm(TDataFieldRefList* fieldList, TListType listType, int use, const QString& extraTitle,
                         QWidget* owner, bool showTitle, const QString& exitMessage);
    static bool OpenForm(TDataFieldRefList* fieldList, TListType listType, int use, const std::vector<int>& fieldIDs,
                         QWidget* owner);
    static std::unique_ptr<TfmSelectKVXFields> CreateInstance(TFieldListManager& manager, TListType listType, int use,
                                                              QWidget* owner);

    // Fills the window for a preset (nil for a new one).
    void Prepare(TDataFieldRefList* fieldList, const QString& extraTitle, bool showTitle, const QString& exitMessage);
    void PreparePrefill(TDataFieldRefList* fieldList, const std::vector<int>& fieldIDs);

    TSelectFieldsModel& Model() { return mModel; }
    QTreeWidget* AvailableFields() const { return mTree; }
    QListWidget* Cards() const { return mCards; }
    QLineEdit* QuickSearchBox() const { return mQuickSearch; }
    QLineEdit* PresetName() const { return mPresetName; }
    QPushButton* SaveButton() const { return mOkButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    // The tree row of a field; nil when not shown.
    QTreeWidgetItem* RowOf(int fieldID) const;
    QPushButton* CardButton(int index, const QString& objectName) const;

    int AvailableFieldsWidth() const;

    void RemoveFieldMsg(int index);
    void UpdateSortOrderList(int index);
    void DropCard(int from, int to);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void SetTitle(const QString& extraTitle);
    void RestorePanelWidth();
    void BuildTree();
    void BuildCards();
    QWidget* MakeCard(int index, const TDataFieldRef* entry);
    void UpdateSaveButton();
    void QuickSearchEdited(const QString& text);
    void btOKClick();

    // Images of the icon strip the cards use.
    static constexpr int kGripImage = 2;
    static constexpr int kRemoveImage = 3;
    static constexpr int kAscendingImage = 4;
    static constexpr int kDescendingImage = 5;

    TSelectFieldsModel mModel;
    TImageList mImages;
    QString mExitMessage;
    QString mPreviousSearch;
    int mSelectedFieldRefIdx = -1;
    bool mIgnoreEvents = false;
    bool mShown = false;
    QSplitter* mSplitter = nullptr;
    QWidget* mTitlePanel = nullptr;
    QLineEdit* mQuickSearch = nullptr;
    QTreeWidget* mTree = nullptr;
    QListWidget* mCards = nullptr;
    QLineEdit* mPresetName = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;
};
