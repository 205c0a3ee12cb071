#pragma once
// Number and date format settings: the program's own process-wide set and
// sets made from a locale. Date formats use the program's date-format letters
// (yyyy, mm, dd, hh, nn, ss; "/" and ":" stand for the two separators).
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct TFormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("mm/dd/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QString currencyString = QStringLiteral("$");
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int currencyFormat = 0;
    int currencyDecimals = 2;
    // Twelve month names and seven day names (Sunday first).
    QStringList shortMonthNames;
    QStringList longMonthNames;
    QStringList shortDayNames;
    QStringList longDayNames;
    // Two-digit years are read within this many years before now.
    int twoDigitYearCenturyWindow = 50;

    // Filled from the locale. Short date formats get a four-digit year:
    // stored and exchanged date texts must not lose the century.
    static TFormatSettings FromLocale(const QLocale& locale);
};

// The program's format settings. Filled from the user's locale on first use;
// changed only on the graphical thread (currency choice, XML writing), read
// from any thread.
TFormatSettings& AppFormatSettings();

// A Qt date/time format text turned into the program's letters, with the
// first separator characters replaced by "/" and ":".
QString FormatFromQtPattern(const QString& qtPattern, QChar dateSeparator, QChar timeSeparator);
