/*
 * Translates the date, time and currency conventions of a Qt locale into the program's own format
 * settings. FromLocale finds the separators in the short patterns first, because
 * FormatFromQtPattern needs them to put the neutral "/" and ":" in their place. AppFormatSettings
 * builds one shared object from the system locale on first use.
 */
#include "services/FormatSettings.h"

namespace {

bool IsQtPatternLetter(QChar c)
{
    return c.isLetter() && c.unicode() < 128;
}

// First character of a pattern that is neither a letter, a quote nor a blank.
QChar FirstSeparator(const QString& pattern, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        // Commas and quoted words are passed over too: "dd.MM.yyyy" gives ".", while "d 'de' MMMM"
        // has no separator and gives the fallback.
        if (!quoted && !IsQtPatternLetter(c) && c != QLatin1Char(' ') && c != QLatin1Char(','))
            return c;
    }
    return fallback;
}

QString WithFullYear(const QString& format)
{
    // This test must come first, since "yy" is also found inside "yyyy" and would grow it to six
    // letters. "dd/mm/yy" becomes "dd/mm/yyyy".
    if (format.contains(QLatin1String("yyyy")))
        return format;
    QString result = format;
    const int pos = result.indexOf(QLatin1String("yy"));
    if (pos >= 0)
        result.replace(pos, 2, QStringLiteral("yyyy"));
    return result;
}

QStringList Names(const QLocale& locale, bool months, QLocale::FormatType type)
{
    QStringList names;
    if (months) {
        for (int m = 1; m <= 12; ++m)
            names << locale.monthName(m, type);
    } else {
        // Sunday first, as the program's day numbers count.
        names << locale.dayName(7, type);
        // Qt numbers Monday 1 to Sunday 7, so with Sunday added first the list indexes 0 to 6 run
        // from Sunday to Saturday.
        for (int d = 1; d <= 6; ++d)
            names << locale.dayName(d, type);
    }
    return names;
}

} // namespace

// Month and minute letters change places in the case rules: Qt's "M" becomes "m" and its "m"
// becomes "n". With "." and ":" as separators, "dd.MM.yyyy HH:mm" gives "dd/mm/yyyy hh:nn". Quoted
// text is copied unchanged, between double quotes.
QString FormatFromQtPattern(const QString& qtPattern, QChar dateSeparator, QChar timeSeparator)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < qtPattern.size(); ++i) {
        const QChar c = qtPattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += QLatin1Char('"');
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case 'M': out += QLatin1Char('m'); break;
        case 'm': out += QLatin1Char('n'); break;
        case 'H': out += QLatin1Char('h'); break;
        case 't': break; // time zone: not part of the program's formats
        case 'A':
        case 'a':
            // "AP"/"ap" is one marker in Qt patterns
            if (i + 1 < qtPattern.size() && qtPattern.at(i + 1).toLower() == QLatin1Char('p'))
                ++i;
            out += QStringLiteral("ampm");
            break;
        default:
            if (c == dateSeparator && !IsQtPatternLetter(c))
                out += QLatin1Char('/');
            else if (c == timeSeparator && !IsQtPatternLetter(c))
                out += QLatin1Char(':');
            else
                out += c;
        }
    }
    // Dropping the zone letter leaves its blank behind: "HH:mm:ss t" becomes "hh:nn:ss " before
    // the trim.
    return out.trimmed();
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    TFormatSettings fs;
    // Qt gives these separators as texts, while the settings hold one character, so the first is
    // taken; an empty text gets the usual default.
    fs.decimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
    fs.thousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().at(0);

    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtShortTime = locale.timeFormat(QLocale::ShortFormat);
    fs.dateSeparator = FirstSeparator(qtShortDate, QLatin1Char('/'));
    fs.timeSeparator = FirstSeparator(qtShortTime, QLatin1Char(':'));
    fs.shortDateFormat = WithFullYear(FormatFromQtPattern(qtShortDate, fs.dateSeparator, fs.timeSeparator));
    // Three month letters or more mean a month name, which cannot be read back as a number.
    if (fs.shortDateFormat.contains(QLatin1String("mmm"), Qt::CaseInsensitive)) {
        // Short dates are read back as numbers; a locale without a numeric
        // short form (the plain C locale) gets the ISO order.
        fs.shortDateFormat = QStringLiteral("yyyy/mm/dd");
        // "/" in a format stands for this separator, so dates appear as yyyy-mm-dd.
        fs.dateSeparator = QLatin1Char('-');
    }
    fs.longDateFormat =
        FormatFromQtPattern(locale.dateFormat(QLocale::LongFormat), fs.dateSeparator, fs.timeSeparator);
    fs.shortTimeFormat = FormatFromQtPattern(qtShortTime, fs.dateSeparator, fs.timeSeparator);
    // Long formats of some locales carry the zone name; seconds are what matters.
    QString longTime = FormatFromQtPattern(locale.timeFormat(QLocale::LongFormat), fs.dateSeparator,
                                           fs.timeSeparator);
    fs.longTimeFormat = longTime.trimmed();
    if (!locale.amText().isEmpty())
        fs.timeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.timePMString = locale.pmText();
    fs.currencyString = locale.currencySymbol(QLocale::CurrencySymbol);

    // Where the symbol stands, read from a formatted amount.
    const QString sample = locale.toCurrencyString(1.0);
    // An empty symbol would be found at position 0 of any text, so it is ruled out first. When the
    // symbol is not found, currencyFormat keeps its initial value.
    const qsizetype symbolPos = fs.currencyString.isEmpty() ? -1 : sample.indexOf(fs.currencyString);
    if (symbolPos >= 0) {
        const bool before = symbolPos == 0;
        const bool spaced = before ? sample.size() > fs.currencyString.size()
                                         && sample.at(fs.currencyString.size()).isSpace()
                                   : symbolPos > 0 && sample.at(symbolPos - 1).isSpace();
        // The code tells side and spacing: "$1.00" gives 0, "1.00$" gives 1, "$ 1.00" gives 2 and
        // "1.00 $" gives 3. A no-break space counts as a space.
        fs.currencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    }

    fs.shortMonthNames = Names(locale, true, QLocale::ShortFormat);
    fs.longMonthNames = Names(locale, true, QLocale::LongFormat);
    fs.shortDayNames = Names(locale, false, QLocale::ShortFormat);
    fs.longDayNames = Names(locale, false, QLocale::LongFormat);
    return fs;
}

// Callers get a reference to the one object, so a change made through it is seen by all of them.
// Only its creation is guarded between threads, not later changes.
TFormatSettings& AppFormatSettings()
{
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}
