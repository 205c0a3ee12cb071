#pragma once
// The add screen's texts by translation key (the language file may replace
// them); a key without a text comes back as itself.
#include "model/cData.h"

#include <QColor>
#include <QString>
#include <initializer_list>

QString AddText(const char* key);
// The text with its "%s" and "%d" places filled left to right.
QString AddTextFormat(const char* key, std::initializer_list<QString> arguments);
// text with each "%s" or "%d" replaced by the next argument, in order.
QString FillTextPlaces(const QString& text, std::initializer_list<QString> arguments);
// The skin's colour of a collection status; invalid for none.
QColor CollectionStatusColor(TCollectionStatus status);
