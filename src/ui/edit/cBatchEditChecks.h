#pragma once
// Batch edit: every field label of an item screen becomes a check box that
// says whether the field is to change on the selected items at all. An
// unticked field's editor is disabled and emptied before the representative
// item is written; a ticked field whose editor is empty is cleared on every
// item (its id goes into the clear set, a user-defined field's editor is
// marked to clear its value).
#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <vector>

class QCheckBox;
class QComboBox;
class QWidget;

// The dynamic property a user-defined field's editor carries while batch
// edit is to clear that field's value on every item (1), else 0.
inline constexpr const char* kClearMarkProperty = "clearMark";
// Marks a line edit as an amount editor: empty also when it reads as 0.
inline constexpr const char* kAmountEditProperty = "amountEdit";
// Marks a list widget as a check list of pick-list values (three states).
inline constexpr const char* kCheckListProperty = "checkList";
// The fill colour batch edit gave an editor (for the look and for tests).
inline constexpr const char* kBatchFillProperty = "batchFill";
inline constexpr const char* kBatchBorderProperty = "batchBorder";

// One field with a batch check box; owned by the screen's edit-check list.
class TEditCheck {
public:
    TEditCheck(QWidget* control, QCheckBox* checkBox, int fieldID, const QColor& borderColor);
    // Frees the check box (it leaves its parent first) and cuts the hooks.
    ~TEditCheck();
    TEditCheck(const TEditCheck&) = delete;
    TEditCheck& operator=(const TEditCheck&) = delete;

    QWidget* mControl;
    QPointer<QCheckBox> mCheckBox;
    int mFieldID;
    QColor mOrigBorderColor;
    // The editor's own change handlers stay connected beside the check's
    // (a Qt signal reaches every slot), so the check keeps only its hooks.
    std::vector<QMetaObject::Connection> mHooks;
};

// The combo's "+" button (the image control the screen places beside it);
// nil when it has none.
QWidget* ComboAddButton(QComboBox* combo);
