#pragma once
// "Transfer Field Data": copies one field's values of the shown or selected
// comics into another field, or adds them to the tags or the notes. The
// preview runs on copies of up to 100 comics in an empty collection of its
// own, so nothing of the open collection changes before "Apply"; applying
// makes a backup first and marks only the comics whose data changed.
#include "model/cDataFields.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TDataItem;
class TProcess;
class TRootItem;

struct TComboField {
    TDataField* mField = nullptr;
    QString mName;
    bool mIsUdf = false;
};

class TfmFieldConversionTool : public QDialog {
    Q_OBJECT
public:
    // The preview shows at most this many items.
    static constexpr int kPreviewCount = 100;

    TfmFieldConversionTool(QWidget* owner, TRootItem& root, const std::vector<TDataItem*>& selection);
    ~TfmFieldConversionTool() override;

    QComboBox* cbSource = nullptr;
    QComboBox* cbDestination = nullptr;
    QRadioButton* rbDestination = nullptr;
    QRadioButton* rbAddToTags = nullptr;
    QRadioButton* rbAddToNotes = nullptr;
    QCheckBox* ckOverride = nullptr;
    QLabel* laInfo = nullptr;
    QPushButton* btApply = nullptr;
    QTreeWidget* tlPreview = nullptr;
    QLabel* laError = nullptr;
    QRadioButton* rbSelectOnly = nullptr;
    QRadioButton* rbEntireCol = nullptr;

    // Whether a transfer was applied.
    bool Converted() const { return mConverted; }
    const std::vector<TDataItem*>& GetItemList() const { return mItemList; }
    const std::vector<TComboField>& FieldList() const { return mFieldList; }
    // Chooses a combo entry by the field's id; false when it is not offered.
    static bool ChooseField(QComboBox* combo, int fieldID);

    // Runs the transfer over the items; the error text is empty on success.
    // In the preview the fields are the temporary collection's.
    bool Transfer(const std::vector<TDataItem*>& items, QString& error, TProcess* progress, bool apply);
    void Preview();
    void btApplyClick();

protected:
    virtual TDataField* GetTagsField() = 0;
    virtual TDataField* GetNotesField() = 0;
    virtual std::vector<int> GetConvertibleFieldIDs() = 0;
    virtual QString GetItemDisplayString(TDataItem* item);
    virtual void CollectItems();
    // Fills the lists; called by the product's form once it can answer.
    void Initialise();

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TRootItem& mRoot;

private:
    void FillFieldList();
    void FillCombos();
    void UpdateDestinationControls();
    TDataField* SourceField() const;
    TDataField* DestinationField();
    TConvertType Mode() const;
    void ShowError(const QString& text);
    void ShowSuccess(const QString& text);

    std::vector<TComboField> mFieldList;
    std::vector<TDataItem*> mItemList;
    std::vector<TDataItem*> mSelection;
    std::unique_ptr<TRootItem> mTmpRoot;
    bool mConverted = false;
    // Values the destination did not take in the last transfer.
    int mNotTaken = 0;
    bool mShown = false;
};

class TfmFieldConversionToolComic : public TfmFieldConversionTool {
    Q_OBJECT
public:
    TfmFieldConversionToolComic(QWidget* owner, TRootItem& root, const std::vector<TDataItem*>& selection);

    // True when values were transferred.
    static bool OpenForm(QWidget* owner, TRootItem& root, const std::vector<TDataItem*>& selection);

protected:
    TDataField* GetTagsField() override;
    TDataField* GetNotesField() override;
    std::vector<int> GetConvertibleFieldIDs() override;
};
