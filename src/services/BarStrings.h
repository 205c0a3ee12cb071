#pragma once
// The built-in texts of the bar layer (toolbars, menus, the toolbar
// customisation dialog, the colour, date, image and tree pickers of bar items,
// the ribbon and its quick-access toolbar), and their translation from the
// generic language table.
//
// Each text is one resource string of the layer, named like its language key
// without the "strBAR_" prefix ("COLORAUTOTEXT" for strBAR_COLORAUTOTEXT).
// Until translated, a resource string holds its English text.
#include "services/cLangTable.h"

#include <QString>
#include <QStringView>
#include <span>

// A key of the generic language table and the layer's built-in text, which is
// also the key's English design text.
using TBarTextRow = TLangDesignText;

// The table of translated resource strings, in the order they are applied.
std::span<const TBarTextRow> BarTextRows();

// The current text of a resource string; empty for an unknown name.
QString BarResourceString(QStringView name);
// Replaces a resource string's text; false for an unknown name.
bool SetBarResourceString(QStringView name, const QString& text);

// Gives a table the English design texts of every "strBAR_" key.
void AddBarDesignTexts(TLangTable& table);

// Sets every resource string of the table to its key's text in the generic
// language table (active language first). Keeps no state: running it again
// writes the same texts. Main thread only.
void TranslateToolbarStrings();
void TranslateToolbarStrings(const TLangTable& table);
