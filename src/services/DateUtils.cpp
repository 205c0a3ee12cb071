/*
 * Turns day-count doubles into calendar values and back, and writes and reads them as text. Taking
 * a value apart goes through SplitValue, which rounds to the millisecond and sets the allowed
 * range; a value with a time of day is put together by Combine, its mirror image.
 * FormatDateTimeWith decodes a value into TParts and walks the format with AppendFormatted, which
 * calls itself for letters that stand for a whole format. The TryStr functions move a TScanner
 * over the text through ScanDate and ScanTime, and set their output only once the text is used up.
 * State kept between calls is the epoch and NowDateTime's per-thread offset.
 */
#include "services/DateUtils.h"

#include "services/Errors.h"
#include "services/TextUtils.h"

#include <cmath>

namespace {

constexpr qint64 kMSecsPerDay = 86'400'000;
// Beyond 31 December 9999 no calendar routine of the program has meaning.
constexpr double kMaxDays = 2'958'466.0;

const QDate& Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// 1 January of year 1 and 31 December 9999, in days since the epoch.
constexpr qint64 kFirstDay = -693'593;
// kMaxDays is one day more than this, so a time of day on the last day passes the first check in
// SplitValue. A value that rounds up to midnight of day 2,958,466 is then refused by the day
// range.
constexpr qint64 kLastDay = 2'958'465;

// Whole milliseconds of a value: days toward zero, time of day forward.
// False for a value that names no day of years 1 to 9999 (also once rounded
// to the millisecond), so nothing writes year 0 or year 10000.
bool SplitValue(TDateTime value, qint64& days, qint64& msOfDay)
{
    // Must come before the rounding: llround has no usable result for NaN, an infinity or a number
    // too large for 64 bits.
    if (!std::isfinite(value) || std::fabs(value) > kMaxDays)
        return false;
    // The sign belongs to the day alone. -1.25 gives -108,000,000 ms, so day -1 and 21,600,000 ms,
    // which is 06:00. -0.25 and 0.25 both give day 0 at 06:00.
    const qint64 total = std::llround(value * static_cast<double>(kMSecsPerDay));
    days = total / kMSecsPerDay;
    msOfDay = std::llabs(total) % kMSecsPerDay;
    return days >= kFirstDay && days <= kLastDay;
}

// Before the epoch the fraction is subtracted, so that SplitValue finds the same parts again: day
// -1 at 06:00 becomes -1.25. Adding it would give -0.75, which splits into day 0 at 18:00.
TDateTime Combine(qint64 days, qint64 msOfDay)
{
    const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMSecsPerDay);
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

// --- Writing ---

QString Pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The caller passes the upper-cased character found at i, so the result is at least 1 and the
// format loop moves forward. Case is ignored: "Mm" is a run of 2.
int RunLength(const QString& format, qsizetype i, QChar upper)
{
    int n = 0;
    while (i + n < format.size() && format.at(i + n).toUpper() == upper)
        ++n;
    return n;
}

// Asked before writing starts, because the hour usually stands before the marker: in "h:nn am/pm"
// the h must already be written on the 12-hour clock.
bool UsesTwelveHourClock(const QString& format)
{
    const QString lower = format.toLower();
    return lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
        || lower.contains(QLatin1String("ampm"));
}

struct TParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 1; // 1 Sunday .. 7 Saturday
    // Set when the time of day is not exactly midnight; the letter C adds the time only then.
    bool hasTime = false;
};

void AppendFormatted(QString& out, const QString& format, const TParts& p, const TFormatSettings& fs, int depth);

// Moves i past what it has written. The letters of "am/pm" and "a/p" are copied from the format,
// so their case is kept: at 15:00 "AM/PM" writes "PM" and "a/p" writes "p". "ampm" writes the
// texts of the settings instead. An A that begins no marker is copied as a plain character.
void AppendAmPm(QString& out, const QString& format, qsizetype& i, const TParts& p, const TFormatSettings& fs)
{
    const bool pm = p.hour >= 12;
    const QString rest = format.mid(i);
    if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
        const QString piece = rest.left(5);
        out += pm ? piece.mid(3, 2) : piece.left(2);
        i += 5;
    } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
        out += pm ? rest.at(2) : rest.at(0);
        i += 3;
    } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
        out += pm ? fs.timePMString : fs.timeAMString;
        i += 4;
    } else {
        out += format.at(i);
        ++i;
    }
}

void AppendFormatted(QString& out, const QString& format, const TParts& p, const TFormatSettings& fs, int depth)
{
    // The letters C and T and runs of five or more D write another format of the settings one
    // level deeper. Levels 0 to 2 are written and a third nesting adds nothing, which ends the
    // recursion.
    if (depth > 2)
        return; // a format that names itself
    const bool twelveHour = UsesTwelveHourClock(format);
    QChar lastToken;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        const QChar up = c.toUpper();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Without a closing quote the rest of the format is taken literally. Quoted text does
            // not touch lastToken, so an M after a quoted piece can still mean minutes.
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Handled before the run is counted, since a marker is made of different letters and
        // RunLength would see only its first.
        if (up == QLatin1Char('A')) {
            AppendAmPm(out, format, i, p, fs);
            lastToken = up;
            continue;
        }
        const int n = RunLength(format, i, up);
        switch (up.unicode()) {
        case 'Y':
            out += n <= 2 ? Pad(p.year % 100, 2) : Pad(p.year, 4);
            break;
        case 'M':
            // M means minutes right after an hour, else the month. In "hh:mm dd/mm" the first mm
            // follows H and writes minutes, the second follows D and writes the month. Three or
            // more M give a month name even after an hour.
            if (lastToken == QLatin1Char('H') && n <= 2)
                out += n == 1 ? QString::number(p.minute) : Pad(p.minute, 2);
            else if (n == 1)
                out += QString::number(p.month);
            else if (n == 2)
                out += Pad(p.month, 2);
            else
                out += (n == 3 ? fs.shortMonthNames : fs.longMonthNames).value(p.month - 1);
            break;
        case 'D':
            if (n == 1)
                out += QString::number(p.day);
            else if (n == 2)
                out += Pad(p.day, 2);
            else if (n == 3)
                out += fs.shortDayNames.value(p.dayOfWeek - 1);
            else if (n == 4)
                out += fs.longDayNames.value(p.dayOfWeek - 1);
            else
                AppendFormatted(out, n == 5 ? fs.shortDateFormat : fs.longDateFormat, p, fs, depth + 1);
            break;
        case 'H': {
            int hour = p.hour;
            if (twelveHour) {
                // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : Pad(hour, 2);
            break;
        }
        case 'N':
            out += n == 1 ? QString::number(p.minute) : Pad(p.minute, 2);
            break;
        case 'S':
            out += n == 1 ? QString::number(p.second) : Pad(p.second, 2);
            break;
        case 'Z':
            out += n == 1 ? QString::number(p.msec) : Pad(p.msec, 3);
            break;
        case 'T':
            AppendFormatted(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, p, fs, depth + 1);
            break;
        case 'C':
            AppendFormatted(out, fs.shortDateFormat, p, fs, depth + 1);
            if (p.hasTime) {
                out += QLatin1Char(' ');
                AppendFormatted(out, fs.longTimeFormat, p, fs, depth + 1);
            }
            break;
        case '/':
            out += QString(fs.dateSeparator).repeated(n);
            break;
        case ':':
            out += QString(fs.timeSeparator).repeated(n);
            break;
        default:
            out += format.mid(i, n);
        }
        // Only letters are remembered, so the colon in "hh:mm" does not hide the H from the M that
        // follows.
        if (up.isLetter())
            lastToken = up;
        i += n;
    }
}

// --- Reading ---

enum class TDateOrder { MDY, DMY, YMD };

// The first date letter outside quotes decides: "dd/mm/yyyy" is DMY, "yyyy-mm-dd" is YMD. A format
// without such a letter counts as MDY.
TDateOrder DateOrderOf(const QString& format)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        switch (c.toUpper().unicode()) {
        case 'Y': case 'E': return TDateOrder::YMD;
        case 'M': return TDateOrder::MDY;
        case 'D': return TDateOrder::DMY;
        default: break;
        }
    }
    return TDateOrder::MDY;
}

// Holds a reference, so the text must outlive the scanner. Each read skips blanks first; when
// nothing matches, pos stays behind those blanks and the next kind of read can be tried there.
struct TScanner {
    const QString& s;
    qsizetype pos = 0;

    void SkipBlanks()
    {
        while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
            ++pos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return pos >= s.size();
    }
    // Up to four digits; digits counts them.
    bool Number(int& value, int& digits)
    {
        SkipBlanks();
        value = 0;
        digits = 0;
        // Stopping at 1000 also keeps the int from overflowing. "20245" gives 2024 and leaves the
        // 5, on which the caller's next check then fails.
        while (pos < s.size() && s.at(pos).unicode() >= '0' && s.at(pos).unicode() <= '9' && value < 1000) {
            value = value * 10 + (s.at(pos).unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
    bool Char(QChar c)
    {
        SkipBlanks();
        if (pos < s.size() && s.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool Text(const QString& text)
    {
        SkipBlanks();
        // An empty text must not match: a locale without an AM text would otherwise mark every
        // time as AM.
        if (!text.isEmpty() && QStringView(s).mid(pos).startsWith(text, Qt::CaseInsensitive)) {
            pos += text.size();
            return true;
        }
        return false;
    }
};

// The window says how many years back the hundred-year span begins. In 2024 with a window of 50 it
// begins in 1974: 74 becomes 1974, while 73 first becomes 1973 and is then moved to 2073. A window
// of 0 takes the current century.
int ExpandTwoDigitYear(int year, int window)
{
    const int currentYear = QDate::currentDate().year();
    const int century = currentYear - window;
    year += century / 100 * 100;
    if (window > 0 && year < century)
        year += 100;
    return year;
}

// May have moved the scanner even when it returns false, so a caller that wants to try something
// else needs a new one. The date is set only on success.
bool ScanDate(TScanner& sc, const TFormatSettings& fs, QDate& date)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!sc.Number(n1, l1) || !sc.Char(fs.dateSeparator) || !sc.Number(n2, l2))
        return false;
    int year = 0, month = 0, day = 0, yearDigits = 4;
    const TDateOrder order = DateOrderOf(fs.shortDateFormat);
    if (sc.Char(fs.dateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        switch (order) {
        case TDateOrder::MDY: month = n1; day = n2; year = n3; yearDigits = l3; break;
        case TDateOrder::DMY: day = n1; month = n2; year = n3; yearDigits = l3; break;
        case TDateOrder::YMD: year = n1; month = n2; day = n3; yearDigits = l1; break;
        }
        // Goes by the digits typed, not by the number: "24" is expanded, "0024" stays the year 24.
        if (yearDigits <= 2)
            year = ExpandTwoDigitYear(year, fs.twoDigitYearCenturyWindow);
    } else {
        // Two numbers: day and month of the current year.
        year = QDate::currentDate().year();
        // For YMD the two numbers are month and day, as for MDY, since only the year is left out.
        if (order == TDateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    if (!QDate::isValid(year, month, day) || year < 1)
        return false;
    date = QDate(year, month, day);
    return true;
}

// The marker may stand before or after the time. For each half of the day the settings' text is
// tried first, then the English one.
bool ScanTime(TScanner& sc, const TFormatSettings& fs, QTime& time)
{
    auto scanAmPm = [&](int& marker) {
        if (sc.Text(fs.timeAMString) || sc.Text(QStringLiteral("AM")))
            marker = 0;
        else if (sc.Text(fs.timePMString) || sc.Text(QStringLiteral("PM")))
            marker = 1;
    };
    int amPm = -1;
    scanAmPm(amPm);
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!sc.Number(hour, digits))
        return false;
    bool hasMinutes = false;
    if (sc.Char(fs.timeSeparator)) {
        if (!sc.Number(minute, digits))
            return false;
        hasMinutes = true;
        if (sc.Char(fs.timeSeparator)) {
            if (!sc.Number(second, digits))
                return false;
            if (sc.Char(fs.decimalSeparator) && !sc.Number(msec, digits))
                return false;
        }
    }
    if (amPm < 0)
        scanAmPm(amPm);
    // A bare number is too vague to be a time: "10" is refused, "10 pm" and "10:00" are accepted.
    if (!hasMinutes && amPm < 0)
        return false;
    if (amPm >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Hour 0 or 13 with a marker was
        // refused above.
        hour = hour % 12 + (amPm == 1 ? 12 : 0);
    }
    if (!QTime::isValid(hour, minute, second, msec))
        return false;
    time = QTime(hour, minute, second, msec);
    return true;
}

// Takes the first character of each separator, so callers must rule out empty texts first.
// Everything else comes from the current locale.
TFormatSettings LocaleSettingsWith(const QString& dateSeparator, const QString& timeSeparator)
{
    TFormatSettings fs = TFormatSettings::FromLocale(QLocale());
    fs.dateSeparator = dateSeparator.at(0);
    fs.timeSeparator = timeSeparator.at(0);
    return fs;
}

} // namespace

// --- Conversions ---

QDate DateOf(TDateTime value)
{
    qint64 days = 0, ms = 0;
    if (!SplitValue(value, days, ms))
        return {};
    return Epoch().addDays(days);
}

QDateTime DateTimeOf(TDateTime value)
{
    qint64 days = 0, ms = 0;
    if (!SplitValue(value, days, ms))
        return {};
    // The parts are taken as local time, QDateTime's default. The milliseconds are below one day
    // and fit an int.
    return QDateTime(Epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime ToTDateTime(const QDate& date)
{
    // An invalid date and 30 December 1899 both give 0 and cannot be told apart afterwards.
    return date.isValid() ? static_cast<double>(Epoch().daysTo(date)) : kNoDate;
}

TDateTime ToTDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return kNoDate;
    // A value in UTC or another zone is moved to local time first, because its date and time of
    // day are read off directly below.
    const QDateTime local = dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    return Combine(Epoch().daysTo(local.date()), local.time().msecsSinceStartOfDay());
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& value)
{
    // The year is checked separately because QDate accepts years beyond this range. On false the
    // value is left untouched.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, msec))
        return false;
    value = Combine(Epoch().daysTo(QDate(year, month, day)), QTime(hour, minute, second, msec).msecsSinceStartOfDay());
    return true;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec)
{
    year = month = day = hour = minute = second = msec = 0;
    qint64 days = 0, ms = 0;
    if (!SplitValue(value, days, ms))
        return;
    Epoch().addDays(days).getDate(&year, &month, &day);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    msec = time.msec();
}

TDateTime NowDateTime()
{
    // Local time asks the C library for the time zone, which reads the zone
    // file again on every call; reading a collection makes hundreds of
    // thousands of items, each stamped with the time. The offset from UTC
    // is asked again once a second.
    thread_local bool offsetKnown = false;
    thread_local qint64 offsetAskedAt = 0;
    thread_local qint64 offsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    // The middle test is for a clock that was set back: without it the old offset would stay in
    // use until the clock caught up. Each thread keeps its own offset, so no lock is needed.
    if (!offsetKnown || utc < offsetAskedAt || utc - offsetAskedAt >= 1000) {
        offsetMs = static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime).offsetFromUtc()) * 1000;
        offsetAskedAt = utc;
        offsetKnown = true;
    }
    // The shifted moment is labelled UTC so that reading its date and time needs no zone lookup.
    // At an offset of two hours, 22:30 UTC reads as 00:30 of the next day.
    const QDateTime wallClock = QDateTime::fromMSecsSinceEpoch(utc + offsetMs, Qt::UTC);
    return Combine(Epoch().daysTo(wallClock.date()), wallClock.time().msecsSinceStartOfDay());
}

qint64 DateTimeToUnixUTC(TDateTime localValue)
{
    const QDateTime dt = DateTimeOf(localValue);
    // An impossible value gives 0, the same as the start of 1970 in UTC. kNoDate is not such a
    // value: it names a day in 1899 and gives a negative number.
    return dt.isValid() ? dt.toSecsSinceEpoch() : 0;
}

TDateTime UnixUTCToDateTime(qint64 seconds)
{
    return ToTDateTime(QDateTime::fromSecsSinceEpoch(seconds));
}

// --- Text forms ---

bool IsPossibleDate(TDateTime value)
{
    // 0 passes, being the epoch day itself; a caller that takes 0 as no date must test for it, as
    // DateToStrOrEmpty does.
    qint64 days = 0, ms = 0;
    return SplitValue(value, days, ms);
}

QString FormatDateTimeWith(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    if (!IsPossibleDate(value))
        return {}; // an impossible date writes as no date
    TParts p;
    DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
    const QDate date = DateOf(value);
    // Qt counts Monday 1 to Sunday 7, the day names start at Sunday: 7 becomes 1, 1 becomes 2 and
    // 6 becomes 7.
    p.dayOfWeek = date.isValid() ? date.dayOfWeek() % 7 + 1 : 1;
    p.hasTime = p.hour != 0 || p.minute != 0 || p.second != 0 || p.msec != 0;
    QString out;
    AppendFormatted(out, format, p, settings, 0);
    return out;
}

bool TryStrToDate(const QString& text, const TFormatSettings& settings, TDateTime& value)
{
    TScanner sc{text};
    QDate date;
    // Anything but blanks behind the date makes it fail, a time included.
    if (!ScanDate(sc, settings, date) || !sc.AtEnd())
        return false;
    value = ToTDateTime(date);
    return true;
}

bool TryStrToDateTime(const QString& text, const TFormatSettings& settings, TDateTime& value)
{
    TScanner sc{text};
    QDate date;
    QTime time(0, 0);
    // The date is tried first. If both separators are a dot and the order is MDY, "10.30" is 30
    // October, not half past ten.
    if (ScanDate(sc, settings, date)) {
        if (!sc.AtEnd() && (!ScanTime(sc, settings, time) || !sc.AtEnd()))
            return false;
        value = Combine(Epoch().daysTo(date), time.msecsSinceStartOfDay());
        return true;
    }
    // Starts again from the first character, since the failed date scan may have used up some of
    // the text.
    TScanner timeOnly{text};
    if (!ScanTime(timeOnly, settings, time) || !timeOnly.AtEnd())
        return false;
    // A time alone lies on day 0: "10:30" gives 0.4375.
    value = Combine(0, time.msecsSinceStartOfDay());
    return true;
}

QString DateToStrOrEmpty(TDateTime date)
{
    // Only an exact 0 is empty. kEmptyDate is a possible date and is written as 1 January of year
    // 1.
    if (date == 0)
        return {};
    const TFormatSettings& fs = AppFormatSettings();
    return FormatDateTimeWith(fs.shortDateFormat, date, fs);
}

void DecodeDashedDate(const QString& text, int& year, int& month, int& day)
{
    year = month = day = 0;
    const QStringList parts = SplitByChar(text, QLatin1Char('-'));
    // A part that is absent or not a number counts as 0. The numbers are not checked against the
    // calendar, so a month of 13 is passed on as it is.
    auto number = [&](int i) {
        bool ok = false;
        const int v = i < parts.size() ? parts.at(i).trimmed().toInt(&ok) : 0;
        return ok ? v : 0;
    };
    day = number(0);
    month = number(1);
    year = number(2);
}

TDateTime ParseDate(const QString& text, const QString& shortDateFormat, const QString& dateSeparator,
                    const QString& timeSeparator)
{
    if (dateSeparator.isEmpty() || timeSeparator.isEmpty())
        return kNoDate;
    // The separators and the order of the parts come from the arguments, so text stored in another
    // form can be read whatever the current locale.
    TFormatSettings fs = LocaleSettingsWith(dateSeparator, timeSeparator);
    fs.shortDateFormat = shortDateFormat;
    TDateTime value = kNoDate;
    return TryStrToDate(text, fs, value) ? value : kNoDate;
}

TDateTime ParseStampDateTime(const QString& text, const QString& shortDateFormat, const QString& shortTimeFormat,
                             const QString& dateSeparator, const QString& timeSeparator)
{
    if (dateSeparator.isEmpty() || timeSeparator.isEmpty())
        return kNoDate;
    TFormatSettings fs = LocaleSettingsWith(dateSeparator, timeSeparator);
    fs.shortDateFormat = shortDateFormat;
    fs.shortTimeFormat = shortTimeFormat;
    TDateTime value = kNoDate;
    // Text with only a time is accepted too and gives a fraction below 1; midnight alone gives 0,
    // the same as a failure.
    return TryStrToDateTime(text, fs, value) ? value : kNoDate;
}

QString FormatStampDateTime(TDateTime value, const QString& format, const QString& dateSeparator,
                            const QString& timeSeparator)
{
    if (dateSeparator.isEmpty() || timeSeparator.isEmpty())
        throw EAppError(QStringLiteral("Range check error: empty date or time separator"));
    // Month and day names and the AM/PM texts come from the current locale, not from the program's
    // own format settings.
    return FormatDateTimeWith(format, value, LocaleSettingsWith(dateSeparator, timeSeparator));
}

qint64 GetUnixTimeUTC()
{
    // 64-bit seconds: no end in 2038.
    return QDateTime::currentSecsSinceEpoch();
}
