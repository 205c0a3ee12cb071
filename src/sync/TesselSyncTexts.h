#pragma once
// The texts of the older whole-list sync with the online collection
// service, by their language-table keys (table "TesselSync"), with the
// English texts built in. Graphical thread only.
#include <QString>
#include <initializer_list>

QString TesselSyncText(const char* key);
// The text with its "%s" places filled in turn (numbers: FillNumbers).
QString TesselSyncFormat(const char* key, std::initializer_list<QString> arguments);
