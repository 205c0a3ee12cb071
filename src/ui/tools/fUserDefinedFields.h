#pragma once
// The user-defined fields editor ("Manage User Defined Fields"): a tree of
// the fields (grouped by the lists they apply to when the dialog serves
// several), in-place editing of name, type and default value, adding by
// type, removing, moving up and down or by drag and drop, the header title
// that templates show, and a preview of the controls the edit screens will
// show. Nothing reaches the collection until OK, which applies every change
// under the progress window.
#include "ui/tools/cUserFieldDefinitions.h"

#include <QDialog>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabBar;
class QToolButton;
class QGridLayout;

// The field tree: a drop reports the dragged node and the node it fell on.
class TUserFieldTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TUserFieldTree(QWidget* parent);
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> onDrop;

protected:
    void dropEvent(QDropEvent* event) override;
};

class TfmUserDefinedFields : public QDialog {
    Q_OBJECT
public:
    static bool OpenForm(QWidget* owner, const TListTypeSet& listTypes);
    static std::unique_ptr<TfmUserDefinedFields> CreateInstance(QWidget* owner, const TListTypeSet& listTypes);
    // The yes/no questions with a "do not show again" box (a test answers them).
    using TWarning = std::function<bool(const QString& text, bool& doNotShowAgain)>;
    static TWarning& WarningHook();
    ~TfmUserDefinedFields() override;

    TUserFieldDefinitions& Definitions() { return mDefinitions; }
    // The definition of a tree node; nil for a group node.
    TUserDefinedFieldDefinition* DefinitionOf(QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeOf(int key) const;
    // The list types of the group a node sits in (a group node: its own).
    TListTypeSet GroupListTypes(QTreeWidgetItem* node) const;

    void BuildFieldTree();
    void BuildPreview();
    void UpdateButtons();
    void AddField(TUserFieldType type);
    void cmdRemoveFieldClick();
    void MoveField(int delta);
    void DropField(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // Applies the definitions; false when the user declined the data loss.
    bool ApplyChanges();
    void btOKClick();

    QLineEdit* edHeader = nullptr;
    TUserFieldTree* cxTreeFields = nullptr;
    QToolButton* cmdAddField = nullptr;
    QMenu* pmFieldTypes = nullptr;
    QPushButton* cmdRemoveField = nullptr;
    QPushButton* cmdFieldUp = nullptr;
    QPushButton* cmdFieldDown = nullptr;
    QTabBar* cxTabItems = nullptr;
    QLabel* laPreview = nullptr;
    QScrollArea* sbPreview = nullptr;
    QWidget* pnPreview = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    TListType CurrentListType() const { return mCurrentListType; }

protected:
    TfmUserDefinedFields(QWidget* owner, const TListTypeSet& listTypes);
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void LoadDefinitions();
    void FieldEdited(QTreeWidgetItem* node, int column);
    void RenumberFromTree();
    void SelectKey(int key);
    QString DefaultText(const TUserDefinedFieldDefinition& definition) const;
    // Yes/No with a box that stops the message; the setting keeps whether it shows.
    bool AskWarning(const QString& text, bool (*shown)(), void (*setShown)(bool));

    TUserFieldDefinitions mDefinitions;
    TListTypeSet mListTypes;
    std::vector<TListType> mListTypeOrder;
    TListType mCurrentListType = kListTypeMain;
    bool mBuilding = false;
    bool mShown = false;
};
