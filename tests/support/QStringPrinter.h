#pragma once
// Readable texts in test failures: GoogleTest finds this printer for
// QString by argument-dependent lookup.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
