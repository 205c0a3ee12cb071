// Delimited text files come from outside: any bytes decode, and the reader
// either yields records within its limits or stops with an error and a line.
#include "model/cDelimitedReader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the delimiter and the qualifier as the dialog offers them.
    static const char* const delimiters[] = {";", ",", "\t", " "};
    static const char* const qualifiers[] = {"\"", "'", ""};
    const QString delimiter = QString::fromLatin1(delimiters[data[0] % 4]);
    const QString qualifier = QString::fromLatin1(qualifiers[(data[0] / 4) % 3]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    TDelimitedReader reader(DecodeTextBytes(bytes), delimiter, qualifier);
    QStringList fields;
    int lastLine = 0;
    while (reader.ReadRecord(fields)) {
        if (fields.isEmpty() || fields.size() > TDelimitedReader::kMaxFields || reader.RecordLine() <= lastLine)
            std::abort();
        lastLine = reader.RecordLine();
    }
    if (reader.Failed() && (reader.Error().isEmpty() || reader.ErrorLine() < 1))
        std::abort();
    return 0;
}
