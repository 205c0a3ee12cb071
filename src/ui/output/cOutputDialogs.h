#pragma once
// What the export and import dialogs share: the items they are opened with
// (the main window's shown list and its selection), the settings store, the
// preset pop-up menus of the field-set manager and the item-choice captions.
#include "model/cData.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QMenu;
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
// one entry per preset; picking one makes it active and calls changed.
void PopupPresetMenu(QWidget* owner, int listType, int use, const std::function<void()>& changed);
// The active preset of a use; nil when none.
TDataFieldRefList* ActivePreset(int listType, int use);
// "Sort on " + the order's text, "<undefined>" when empty.
QString SortCaption(TDataFieldRefList* order);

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
class QPushButton;
namespace OutputDialogs {
// "&Help" in the button row and F1 on the dialog open the help topic.
QPushButton* AddHelp(QDialog* dialog, QDialogButtonBox* buttons, const QString& topic);
} // namespace OutputDialogs
