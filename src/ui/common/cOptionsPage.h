#pragma once
// Opens the options dialog on one of its pages from a screen of a lower
// layer. The program installs the dialog at start; until then nothing is
// shown.
#include <QString>
#include <functional>

class QWidget;

// Shows the options dialog modally on the page of that key (and sub level)
// with the page's button of that name pressed; true when it closed with OK.
using TOptionsPageOpener = std::function<bool(QWidget* owner, const QString& pageKey, const QString& subLevel,
                                              const QString& buttonName)>;

// The installed opener (empty: none).
TOptionsPageOpener& OptionsPageOpener();
// False without an installed opener.
bool OpenOptionsPage(QWidget* owner, const QString& pageKey, const QString& buttonName);
bool OpenOptionsPage(QWidget* owner, const QString& pageKey, const QString& subLevel, const QString& buttonName);
