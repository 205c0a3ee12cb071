#pragma once
// Dates as the collection file and the services store them, and their fixed
// text forms. A TDateTime counts days since 30 December 1899; the fraction is
// the time of day (for dates before 1899 the time still counts forward from
// midnight of the day). 0 means "no date"; the empty date of inherited values
// is kEmptyDate (1 January of year 1).
#include "services/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>

using TDateTime = double;

inline constexpr TDateTime kNoDate = 0.0;
inline constexpr TDateTime kEmptyDate = -693593.0;

// --- Conversions (TDateTime values are local time) ---
QDate DateOf(TDateTime value);
QDateTime DateTimeOf(TDateTime value);
TDateTime ToTDateTime(const QDate& date);
TDateTime ToTDateTime(const QDateTime& dateTime);
// false for an impossible date or time
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& value);
// Whether the value names a moment of years 1 to 9999 (not NaN, not an
// infinity, not beyond); the text forms write every other value as empty.
bool IsPossibleDate(TDateTime value);
// All parts 0 for an impossible date.
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec);
TDateTime NowDateTime();

// Unix seconds (UTC) to and from a local TDateTime; 64-bit, valid past 2038.
qint64 DateTimeToUnixUTC(TDateTime localValue);
TDateTime UnixUTCToDateTime(qint64 seconds);

// --- Text forms ---
// Writes a date-time with a format in the program's date-format letters;
// empty for an impossible date.
QString FormatDateTimeWith(const QString& format, TDateTime value, const TFormatSettings& settings);
// Reads a date (optionally followed by a time) in the settings' short date
// order and separators; false when the text is no such date.
bool TryStrToDate(const QString& text, const TFormatSettings& settings, TDateTime& value);
bool TryStrToDateTime(const QString& text, const TFormatSettings& settings, TDateTime& value);

// Empty for 0; else the short date text of the program's format settings.
QString DateToStrOrEmpty(TDateTime date);
// "dd-mm-yyyy" of a partial date: day, month, year; 0 for missing parts.
void DecodeDashedDate(const QString& text, int& year, int& month, int& day);
// 0 when the text is not a date in the given form or a separator is empty.
TDateTime ParseDate(const QString& text, const QString& shortDateFormat, const QString& dateSeparator,
                    const QString& timeSeparator);
TDateTime ParseStampDateTime(const QString& text, const QString& shortDateFormat, const QString& shortTimeFormat,
                             const QString& dateSeparator, const QString& timeSeparator);
// Throws EAppError when a separator text is empty.
QString FormatStampDateTime(TDateTime value, const QString& format, const QString& dateSeparator,
                            const QString& timeSeparator);
// Seconds since 1970-01-01 UTC, independent of the local time zone.
qint64 GetUnixTimeUTC();
