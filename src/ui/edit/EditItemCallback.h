#pragma once
// How a window that edits items one at a time asks its caller for them:
// the actions and the caller's answer (item to show, Next and Previous
// allowed). Pick lists hand it to the lookup item dialogs.
#include <functional>

class TDataItem;

// What a window asks of its caller in callback mode.
enum TGetAction : int { gaStart = 0, gaNext = 1, gaPrevious = 2, gaOK = 3, gaCancel = 4 };

// For gaStart, gaNext and gaPrevious the caller puts the item to show into
// item and sets both flags; for gaOK and gaCancel it takes note and gives
// out nil.
using TGetEditItemCallback =
    std::function<void(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed)>;
