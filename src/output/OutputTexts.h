#pragma once
// Texts of the print and export code: the shared language table's
// translation when it has one, else the English text.
#include <QString>
#include <initializer_list>

QString OutputText(const QString& key, const QString& english);
// The pattern's "%d" places filled with the numbers, left to right.
QString FormatNumbers(QString pattern, std::initializer_list<int> numbers);
