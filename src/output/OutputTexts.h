#pragma once
// Texts of the print and export code: the shared language table's
// translation when it has one, else the English text.
#include <QString>

QString OutputText(const QString& key, const QString& english);
