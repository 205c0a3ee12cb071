#pragma once
// The editors of the user-defined fields on an item screen's "User Defined"
// page: one per field of the screen's list type, chosen by the field's type,
// made when the screen first shows an item and reused for every later one.
#include <QPointer>
#include <QWidget>

class QLabel;
class TUserDefinedField;

class TUserDefinedControl {
public:
    explicit TUserDefinedControl(TUserDefinedField* field);
    // Frees the editor, the label and the list manager.
    ~TUserDefinedControl();
    TUserDefinedControl(const TUserDefinedControl&) = delete;
    TUserDefinedControl& operator=(const TUserDefinedControl&) = delete;

    // The field's data-field id (100000 and up); -1 without a field.
    int FieldID() const;

    TUserDefinedField* mField;
    QPointer<QWidget> mControl;
    QPointer<QLabel> mFieldLabel;
    QPointer<QWidget> mListManager;
    // Whether the label (and in batch edit its check box) was set up.
    bool mLabelDone = false;
};

// The list-manager button of a multi-value person field: opens the manager
// of the field's pick list and refills the check list afterwards.
class TUserFieldListManager : public QWidget {
    Q_OBJECT
public:
    TUserFieldListManager(QWidget* form, QWidget* checkList, int fieldID, QWidget* parent);
    int FieldID() const { return mFieldID; }
    QWidget* CheckList() const { return mCheckList; }

signals:
    void listChanged();

private:
    QWidget* mForm;
    QWidget* mCheckList;
    int mFieldID;
};
