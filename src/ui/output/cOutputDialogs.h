#pragma once
// What the export and import dialogs share: the items they are opened with
// (the main window's shown list and its selection), the settings store, the
// preset pop-up menus of the field-set manager, the item-choice captions,
// the file row, and the dialog bases with their buttons and items choice.
#include "model/cData.h"
#include "ui/common/DialogUtils.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QWidget;
class TRootItem;
class TSortFieldRefList;
class TDataFieldRefList;

// The main window's side of an export: the open collection, its selection
// and its sort order per list type.
struct TExportSource {
    TRootItem* root = nullptr;
    // Not owned; may be nil.
    TDataRefList* selection = nullptr;
    int selListType = 2;
    std::function<TSortFieldRefList*(int listType)> mainSort;
};

namespace OutputDialogs {

// The settings store (empty texts and defaults without one).
QString ReadString(const QString& section, const QString& name, const QString& fallback);
int ReadInteger(const QString& section, const QString& name, int fallback);
bool ReadBool(const QString& section, const QString& name, bool fallback);
void WriteString(const QString& section, const QString& name, const QString& value);
void WriteInteger(const QString& section, const QString& name, int value);
void WriteBool(const QString& section, const QString& name, bool value);
// The window placement of a dialog, under its own name.
void RestorePlacement(QWidget* form);
void SavePlacement(QWidget* form);

// "All %s (%d)" and "Selected %s (%d)" on the two item choices; the second
// enabled only for a selection of the main list. After loading: a selection
// of more than one item chooses it, a disabled one falls back to all.
void UpdateSelectionCaptions(const TExportSource& source, QRadioButton* all, QRadioButton* selected);
void FixSelectionChoice(const TExportSource& source, QRadioButton* all, QRadioButton* selected);
// The items of a choice: a copy of the shown list or of the selection.
void FillItemList(const TExportSource& source, bool selectedItems, TDataRefList& list);

// Pops the presets of a use up at the cursor: the manage entry first, then
// one entry per preset; picking one makes it active and calls changed. A
// preset that accepts refuses (one of another kind) is left as it is.
void PopupPresetMenu(QWidget* owner, int listType, int use, const std::function<void()>& changed,
                     const std::function<bool(TDataFieldRefList*)>& accepts = {});
// The active preset of a use; nil when none.
TDataFieldRefList* ActivePreset(int listType, int use);
// "Sort on " + the order's text, "<undefined>" when empty.
QString SortCaption(TDataFieldRefList* order);
// The captions of the two sort choices; a custom order that does not
// apply reads "<not applicable>".
void ShowSortCaptions(QLabel* mainScreen, TDataFieldRefList* mainOrder, QLabel* custom, TDataFieldRefList* customOrder);

// "&File:", the name field and the "..." button in one row.
QHBoxLayout* FileRow(QWidget* parent, QLineEdit*& edit, const QString& editName, QPushButton*& browse,
                     const QString& browseName);
// The file dialog of a name to save or open, its filter and default extension.
TFileDialogData FileDialog(bool save, const QString& title, const QString& filter, const QString& defaultExt);
// Runs the file dialog from the folder of the name in edit; a chosen file
// replaces that name.
void BrowseForFile(TFileDialogData dialog, QLineEdit* edit, QWidget* owner);
// Adds "." + suffix to a name without a suffix.
void AddDefaultSuffix(QLineEdit* edit, const QString& suffix);

} // namespace OutputDialogs

class QButtonGroup;
class QGroupBox;

namespace OutputDialogs {
// A group box of radio buttons with ids 0.. in order; buttons are named
// after the group ("rgDelimiter0", ...).
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& captions);
// The checked id, or the fallback; checks the id when it is in range.
int CheckedId(const QButtonGroup* group, int fallback = 0);
void Check(QButtonGroup* group, int id);
} // namespace OutputDialogs

class QDialogButtonBox;
namespace OutputDialogs {
// "&Help" in the button row and F1 on the dialog open the help topic.
QPushButton* AddHelp(QDialog* dialog, QDialogButtonBox* buttons, const QString& topic);
} // namespace OutputDialogs

// The frame of the export and import dialogs: OK (with its own caption),
// Cancel and Help in the button row; the dialog prepares itself the first
// time it shows and keeps its settings whenever it closes, also on Cancel.
class TOutputDialog : public QDialog {
    Q_OBJECT
public:
    virtual void SaveSettings() = 0;

    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    explicit TOutputDialog(QWidget* owner);
    void AddButtons(QBoxLayout* layout, const QString& okCaption, const QString& helpTopic);
    // Runs once, when the dialog first shows.
    virtual void FirstShow() = 0;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool mShown = false;
};

// An export dialog: the main window's items, all shown ones or the
// selection, and the list type that choice implies.
class TExportDialog : public TOutputDialog {
    Q_OBJECT
public:
    virtual TDataRefList* GetCustomItemList() { return nullptr; }
    virtual void UpdateSelectionCaptions();
    virtual int GetListType() const;
    int GetSelectionType() const;
    TDataFieldRefList* GetMainScreenSortFields() const;

    QRadioButton* rbAll = nullptr;
    QRadioButton* rbSelection = nullptr;

protected:
    TExportDialog(const TExportSource& source, QWidget* owner);
    // The "grSelectionType" box with the two item choices.
    QGroupBox* ItemsBox(QWidget* parent, const QString& title, const QString& allCaption = {},
                        const QString& selectionCaption = {});
    // Titles that box "<items> to export".
    void ShowItemsTitle();
    // The choice kept as "Selection Type" in the section.
    void LoadSelectionType(const QString& section);
    void SaveSelectionType(const QString& section);

    TExportSource mSource;
};

// An export into one file: the file row, its browse dialog (whose default
// extension is added to a name without one) and the items choice.
class TExportToFileDialog : public TExportDialog {
    Q_OBJECT
public:
    QLineEdit* edFileName = nullptr;
    QPushButton* btBrowse = nullptr;

protected:
    TExportToFileDialog(const TExportSource& source, TFileDialogData browse, QWidget* owner);
    void AddFileRow(QBoxLayout* layout);
    void edFileNameExit();

private:
    TFileDialogData mBrowse;
};
