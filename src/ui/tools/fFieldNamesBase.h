#pragma once
// The field names dialog: the user's own names for the built-in fields of
// the collection (column captions, edit-screen labels where "&" marks the
// shortcut key, export headers). Names are edited in place (F2); a name
// that another row already has, in any letter case or with other spaces
// around it, is refused. OK applies every row's name; a name equal to the
// built-in one clears the user's name.
#include "model/cData.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDataField;

class TfmFieldNamesBase : public QDialog {
    Q_OBJECT
public:
    // The fields of the list types of the open collection; true for OK.
    static bool OpenForm(QWidget* owner, const TListTypeSet& listTypes);
    static std::unique_ptr<TfmFieldNamesBase> CreateInstance(QWidget* owner, const TListTypeSet& listTypes);
    ~TfmFieldNamesBase() override;

    void FillFieldList();
    void ApplyNames();
    void StartRename();
    void ApplySort();
    // The field of a row.
    TDataField* FieldOf(int row) const;

    QTreeWidget* lvFields = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btRename = nullptr;
    QLabel* laStatus = nullptr;

    int fSortColumn = 0;
    int fSortOrder = 1;

protected:
    TfmFieldNamesBase(QWidget* owner, const TListTypeSet& listTypes);
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Checks an edited name against the other rows; puts back the old name
    // and says so when another row has it.
    void lvFieldsColumnYourNamePropertiesValidate(QTreeWidgetItem* item, int column);

    TListTypeSet mListTypes;
    bool mFilling = false;
    bool mShown = false;
};
