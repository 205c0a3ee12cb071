#pragma once
// The program's diagnostic log: one line per admitted message in qzlog.log
// in the documents product folder.
#include <QString>
#include <cstdint>

using TQZLogLevel = std::int8_t;

// Levels the program uses by convention.
inline constexpr TQZLogLevel kLogHeader = 0;
inline constexpr TQZLogLevel kLogError = 1;
inline constexpr TQZLogLevel kLogStep = 3;
inline constexpr TQZLogLevel kLogTrace = 99;

// Appends "time: text" when logLevel >= 0 and level <= logLevel. newFile
// starts the file afresh. Safe from any thread; never throws.
void LogMessage(const QString& text, bool newFile, TQZLogLevel level, TQZLogLevel logLevel) noexcept;

// Second entry with the same arguments.
void LogText(const QString& text, bool newFile, TQZLogLevel level, TQZLogLevel logLevel) noexcept;

// The log file's full path.
QString LogFilePath();

// Current value of the QZLogLevel setting as a log level: -1 until the
// settings are loaded. The settings object keeps it up to date.
TQZLogLevel CurrentLogLevel() noexcept;
void SetCurrentLogLevel(int value) noexcept;
