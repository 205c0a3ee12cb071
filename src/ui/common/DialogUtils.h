#pragma once
// The program's standard message dialogs (beside the information message and
// Yes/No question of services/MessageDialogs), the busy cursor, the file and
// folder pickers and a few control routines. Dialogs are modal, captioned
// with the product title and answer with the modal results below.
#include "services/MessageDialogs.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QSlider;

class QFontMetrics;
class QWidget;

// mrOk, mrCancel, mrYes and mrNo come with the information message and
// Yes/No question of the logic libraries (services/MessageDialogs).
inline constexpr int mrNone = 0;

// Icon and default-button flags of MessageBoxYesNoCancel.
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;

// The message as a label of the given width shows it within the height: a
// word wider than the width is cut in its middle, then the longest lines are
// until the whole fits (a question keeps its start and its end). A message
// that fits already, and rich text, come back as they are.
QString FitMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxHeight);
// The height a message may take on the screen of the widget (the primary
// screen without one), leaving the room its window needs around it.
int MessageHeightOnScreen(const QWidget* widget, int reserved);

void ShowErrorMessage(const QString& text);
int AskOkCancel(const QString& text);
// Yes, No and Cancel with the caller's icon and default-button flags; 6, 7 or 2.
int MessageBoxYesNoCancel(const QString& text, unsigned flags);

// Runs the work on a worker thread and returns when it is done. Meanwhile
// the windows keep painting and timers run, while the user's input waits
// (so nothing the work relies on is closed under it). For work that may take
// long, like reading a large picture, which would otherwise freeze windows.
void RunOffGraphicalThread(const std::function<void()>& work);

void ShowBusyCursor();
void ShowNormalCursor();

// What a file dialog is filled from and gives back: the filter is the
// classic "Name|mask|Name|mask" text, the filter index counts from 1.
struct TFileDialogData {
    QString mInitialDir;
    QString mTitle;
    QString mDefaultExt;
    QString mFileName;
    QString mFilter;
    int mFilterIndex = 1;
    QStringList mFiles;
    bool mSave = false;
    bool mAllowMultiSelect = false;
};

struct TFileType {
    QString mDisplayName;
    QString mFileMask;
};

// Pairs of pieces become file types, in order; an odd last piece is ignored.
QList<TFileType> FileTypesFromFilter(const QString& filter);
// The file types as the file dialog lists them, "Name (*.a *.b)" each; a name
// that shows its masks already shows them once.
QStringList QtNameFilters(const QString& filter);
// Takes a confirmed choice back into the dialog data.
void ApplyFileDialogChoice(TFileDialogData& dialog, const QStringList& files, int fileTypeIndex);
// Runs the file dialog; true when the user confirmed.
bool ExecuteFileDialog(TFileDialogData& dialog, QWidget* owner = nullptr);

// True when the user chose a folder. The root folder is not used.
bool BrowseForFolder(const QString& caption, const QString& rootFolder, QString& folder, QWidget* owner,
                     const QString& startFolder);

// The outer size of a form whose frame (outer minus client) is scaled to the DPI.
QSize ScaleFormBorders(const QSize& outer, const QSize& client, int dpi);
void ScaleFormBordersByDPI(QWidget* form);
// Adds the pixels that scaling the given sizes from 96 DPI would add.
void GrowControlScaled(QWidget* control, int width, int height);
// The slider's thumb without its pictures, 14 pixels wide and high (the
// rating slider above 96 DPI, where the pictures would be drawn blurred).
void ResetTrackBarThumb(QSlider* slider);

// The mouse cursor's position on the screen.
QPoint GetCursorScreenPos();
int GetTextWidth(const QString& text, const QFontMetrics& metrics);
// The text, or its longest leading part that fits with "..." appended;
// "..." alone when not even one character fits.
QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width);
// False for a missing, disabled or hidden control and for radio buttons;
// otherwise true when the control lies inside the container and the
// container itself is visible and enabled.
bool IsFocusableWithin(const QWidget* control, const QWidget* container);
