#pragma once
// The window side of the global data module: the dialogs it shows, the
// progress window of its processes, and the sort arrows of list headers.
class QAbstractButton;
class QAbstractItemModel;
class QString;
class QWidget;

// Installs the connection error box with its link, the desktop opener and
// the progress window (called once at start-up).
void InstallGlobalDialogs();

// Clears every column header's arrow, then shows the ascending or descending
// arrow on the columns whose field id (header data, user role) equals fieldID
// or whose index equals columnIndex; -1 matches nothing.
void SetTreeSortArrow(QAbstractItemModel* model, int fieldID, int columnIndex, bool ascending);

// The window's help: its Help button (when it has one) and F1 anywhere in the
// window open the topic in the online manual.
void ConnectHelp(QWidget* window, QAbstractButton* button, const QString& topic);
