#pragma once
// Opening a file a person or a stylesheet names, refusing anything but a
// regular file before a read could wait on it (a FIFO, socket or device).
#include <QString>

class QFile;

// Opens the path read-only into the file when it is a regular file; false
// with the reason otherwise. The open itself never waits.
bool OpenRegularFileForReading(QFile& file, const QString& path, QString& errorText);
