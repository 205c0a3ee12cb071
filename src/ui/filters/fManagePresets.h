#pragma once
// The preset manager: the presets of one use as a column of cards that can
// be reordered, removed, edited in the field chooser and added to. Order and
// removals take effect on Save; edits and new presets as soon as the field
// chooser saves them.
#include "filters/cManagePresets.h"
#include "ui/common/cAppSkins.h"

#include <QDialog>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class QWidget;

class TfmManagePresets : public QDialog {
    Q_OBJECT
public:
    // Opens the field chooser on a preset (nil for a new one); true on Save.
    using TEditPreset = std::function<bool(QWidget* owner, TDataFieldRefList* preset, TListType listType, int use)>;

    TfmManagePresets(TFieldListManager& manager, TListType listType, int use, QWidget* owner = nullptr);
    ~TfmManagePresets() override;

    static bool OpenForm(TListType listType, int use, QWidget* owner);
    static std::unique_ptr<TfmManagePresets> CreateInstance(TFieldListManager& manager, TListType listType, int use,
                                                            QWidget* owner);
    // The field chooser the window opens; tests put a stand-in here.
    void SetEditPreset(TEditPreset editPreset) { mEditPreset = std::move(editPreset); }

    TManagePresetsModel& Model() { return mModel; }
    QListWidget* Cards() const { return mCards; }
    QPushButton* CreateButton() const { return mCreateButton; }
    QPushButton* SaveButton() const { return mOkButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    // The edit and remove buttons of a card; nil outside the cards.
    QPushButton* EditButtonOf(int index) const;
    QPushButton* RemoveButtonOf(int index) const;

    void EditPreset(int index);
    void CreateNewPreset();
    // Handled after the card's click, as a posted message.
    void RemoveFieldMsg(int index);
    // A card dropped on another one.
    void DropCard(int from, int to);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FillCards();
    QWidget* MakeCard(int index, TDataFieldRefList* preset);
    void ApplySkin();
    void SetTitle();
    void btOKClick();

    TManagePresetsModel mModel;
    TImageList mImages;
    TEditPreset mEditPreset;
    int mSelectedIdx = -1;
    bool mIgnoreEvents = false;
    bool mShown = false;
    QListWidget* mCards = nullptr;
    QPushButton* mCreateButton = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;
};
