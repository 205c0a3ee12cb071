#pragma once
// The comic add screen's, its pull list's and the series dialog's texts by translation key;
// keys of the generic add screen fall through to its texts.
#include <QString>
#include <initializer_list>

QString ComicAddText(const char* key);
// The text with its "%s" and "%d" places filled left to right.
QString ComicAddTextFormat(const char* key, std::initializer_list<QString> arguments);
