#pragma once
// Small pieces the program's own dialogs share: buttons that close the
// dialog with their modal result, design sizes (96 DPI) on the screen's DPI,
// and the window set-up every small dialog gets when it is created.
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

// A push button on the dialog that ends it with the result.
QPushButton* AddResultButton(QDialog* dialog, const char* objectName, const QString& text, int result);

// The four buttons of the message windows (OK, Cancel, Yes, No with their
// results), 75 x 25, OK and Yes at the first left edge, Cancel and No at the
// second, all at the given top.
struct TMessageButtonSet {
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* yes;
    QPushButton* no;
};
TMessageButtonSet AddMessageButtons(QDialog* dialog, int firstLeft, int secondLeft, int top);

// The frame a dialog's outer height includes at 96 DPI (caption and
// borders); our sizes are client sizes, so designed outer heights drop it.
inline constexpr int kDesignFrameHeight = 38;

// The set-up of every small dialog once its controls exist: a dialog frame
// with a close box, the user's font face and the current look.
void PrepareSmallDialog(QDialog* dialog);
