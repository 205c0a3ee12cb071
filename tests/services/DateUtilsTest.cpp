/*
 * Checks the conversions between TDateTime, calendar dates, texts and Unix time. A TDateTime is a
 * count of days in a double: 0.0 is midnight of 30 December 1899 and the fraction is the time of
 * day, so 2.75 is 18:00 two days later. Encode supplies many of the expected values, which makes
 * those tests depend on TryEncodeDateTime as well. The time zone tests change TZ for the whole
 * process through TimeZoneScope, and tests that alter the program's format settings hold a
 * FormatSettingsScope.
 */
#include "support/FormatSettingsScope.h"
#include "services/DateUtils.h"
#include "services/Errors.h"

#include <QThread>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <vector>

namespace {

// Runs a test under a given time zone and restores the old one.
class TimeZoneScope {
public:
    // Both members are filled before the body changes TZ. Whether the variable was set is kept
    // apart from its value, because qgetenv returns an empty array for an unset variable as well
    // as for an empty one.
    explicit TimeZoneScope(const char* zone) : mHad(qEnvironmentVariableIsSet("TZ")), mOld(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; changing the variable alone need not reach the zone
        // data it already holds.
        tzset();
    }
    ~TimeZoneScope()
    {
        // An unset TZ selects the system's own zone, which an empty value does not, so a variable
        // that was missing before must be removed again.
        if (mHad)
            qputenv("TZ", mOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool mHad;
    QByteArray mOld;
};


// Builds a value with zero milliseconds. A date that cannot be encoded marks the test as failed
// but still returns a value, since the ASSERT macros cannot be used in a function with a result.
TDateTime Encode(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    TDateTime value = -1;
    EXPECT_TRUE(TryEncodeDateTime(y, m, d, h, n, s, 0, value));
    return value;
}

TEST(DateConversions, KnownValuesBothWays)
{
    struct Case { TDateTime value; QDateTime dateTime; };
    // For negative values the whole part picks the day and the size of the fraction gives the
    // time: -1.25 is day -1, 29 December 1899, at a quarter of the day, 06:00. Rounding down to -2
    // first would give a different day.
    const std::vector<Case> cases = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.0, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))}, // time counts forward before 1899
        {36526.5, QDateTime(QDate(2000, 1, 1), QTime(12, 0))},
        {45184.0, QDateTime(QDate(2023, 9, 15), QTime(0, 0))},
        {kEmptyDate, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeOf(c.value), c.dateTime) << c.value;
        EXPECT_DOUBLE_EQ(ToTDateTime(c.dateTime), c.value) << c.value;
    }
    EXPECT_DOUBLE_EQ(ToTDateTime(QDate(2023, 9, 15)), 45184.0);
    EXPECT_EQ(DateOf(45184.99), QDate(2023, 9, 15));
    // A value a hair below midnight rounds to the next day's midnight, not to 24:00.
    EXPECT_EQ(DateTimeOf(1.0 - 1e-10), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    // A number of days beyond the calendar gives an invalid QDateTime rather than some wrapped
    // date.
    EXPECT_FALSE(DateTimeOf(1e12).isValid());
    // An invalid date becomes 0.0, the same number as 30 December 1899, so the result alone does
    // not tell the two apart.
    EXPECT_DOUBLE_EQ(ToTDateTime(QDate()), 0.0);
}

// Years divisible by 100 are leap years only when 400 divides them too: 2000 has a 29 February,
// 1900 has none. Hour 24 is refused as well; midnight belongs to the next day as hour 0.
TEST(DateConversions, LeapDays)
{
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime(2024, 2, 29, 0, 0, 0, 0, value));
    EXPECT_TRUE(TryEncodeDateTime(2000, 2, 29, 0, 0, 0, 0, value));
    EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, value));
    EXPECT_FALSE(TryEncodeDateTime(1900, 2, 29, 0, 0, 0, 0, value));
    EXPECT_FALSE(TryEncodeDateTime(2023, 1, 1, 24, 0, 0, 0, value));
    // Two days apart, because 29 February lies between them in 2024.
    EXPECT_DOUBLE_EQ(Encode(2024, 3, 1) - Encode(2024, 2, 28), 2.0);

    EXPECT_DOUBLE_EQ(ParseDate("2024-02-29", "yyyy-mm-dd", "-", ":"), Encode(2024, 2, 29));
    EXPECT_DOUBLE_EQ(ParseDate("2023-02-29", "yyyy-mm-dd", "-", ":"), 0.0);
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(Encode(2024, 2, 29, 23, 59, 59), y, m, d, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({2024, 2, 29, 23, 59, 59, 0}));
}

// The parts are taken by position as day, month and year. Missing or unreadable parts become 0,
// parts after the third are ignored, and no range is checked: "2004" alone comes back as day 2004.
// The text has the day first, but the function's parameters have the year first.
TEST(DateTexts, DecodeDashedDateTable)
{
    struct Case { QString text; int day, month, year; };
    const std::vector<Case> cases = {
        {"15-08-1999", 15, 8, 1999}, {"00-00-2004", 0, 0, 2004}, {"2004", 2004, 0, 0},
        {"", 0, 0, 0},               {"a-b-c", 0, 0, 0},         {"1-2-3-4", 1, 2, 3},
        {"29-02-2024", 29, 2, 2024}, {"-03-2004", 0, 3, 2004},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that each part is written, even when the result is 0.
        int year = -1, month = -1, day = -1;
        DecodeDashedDate(c.text, year, month, day);
        EXPECT_EQ(QList<int>({day, month, year}), QList<int>({c.day, c.month, c.year})) << c.text.toStdString();
    }
}

// The format sets the order of the fields and the separator must be the one passed in, so
// "2023/09/15" fails with "-". Blanks around the text and single digits are accepted. Whatever
// cannot be read in full as a date gives 0.
TEST(DateTexts, ParseDateInTheGivenForm)
{
    struct Case { QString text; QString format; QString dateSep; TDateTime expected; };
    const std::vector<Case> cases = {
        {"2023-09-15", "yyyy-mm-dd", "-", Encode(2023, 9, 15)},
        {"2023-13-45", "yyyy-mm-dd", "-", 0},
        {"15/09/2023", "dd/mm/yyyy", "/", Encode(2023, 9, 15)},
        {"09.15.2023", "mm/dd/yyyy", ".", Encode(2023, 9, 15)},
        {" 2023-9-5 ", "yyyy-mm-dd", "-", Encode(2023, 9, 5)},
        {"2023-09-15 10:00", "yyyy-mm-dd", "-", 0}, // a date only
        {"2023/09/15", "yyyy-mm-dd", "-", 0},
        {"", "yyyy-mm-dd", "-", 0},
        {"yesterday", "yyyy-mm-dd", "-", 0},
        {"2023-09-15", "yyyy-mm-dd", "", 0},       // no separator
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseDate(c.text, c.format, c.dateSep, ":"), c.expected) << c.text.toStdString();
    // An empty time separator makes the reading fail too, although the text holds only a date.
    EXPECT_DOUBLE_EQ(ParseDate("2023-09-15", "yyyy-mm-dd", "-", ""), 0.0);
}

TEST(DateTexts, StampRoundTrip)
{
    const TDateTime stamp = Encode(2023, 9, 15, 13, 45, 10);
    const QString text = FormatStampDateTime(stamp, "yyyy-mm-dd hh_nn_ss", "-", "_");
    EXPECT_EQ(text, "2023-09-15 13_45_10");
    // Milliseconds are not part of the text; the value comes back equal because Encode left them
    // at zero.
    EXPECT_DOUBLE_EQ(ParseStampDateTime(text, "yyyy-mm-dd", "hh_nn_ss", "-", "_"), stamp);
    // The time may be missing and then counts as midnight. An impossible time, such as hour 25
    // below, makes the whole stamp 0.0 instead of keeping its date.
    EXPECT_DOUBLE_EQ(ParseStampDateTime("2023-09-15", "yyyy-mm-dd", "hh_nn_ss", "-", "_"), Encode(2023, 9, 15));
    EXPECT_DOUBLE_EQ(ParseStampDateTime("2023-09-15 25_00_00", "yyyy-mm-dd", "hh_nn_ss", "-", "_"), 0.0);
    EXPECT_DOUBLE_EQ(ParseStampDateTime("2023-09-15 13_45_10", "yyyy-mm-dd", "hh_nn_ss", "", "_"), 0.0);
    // "/" and ":" in the format stand for the separators passed in, so "yyyy/mm/dd hh:nn" with "-"
    // and "_" is written as "2023-09-15 13_45".
    EXPECT_EQ(FormatStampDateTime(stamp, "yyyy/mm/dd hh:nn", "-", "_"), "2023-09-15 13_45");
    // Both separators are required when writing: an empty one raises an error even if, as in the
    // line after this, the format has no time in it.
    EXPECT_THROW(FormatStampDateTime(stamp, "yyyy-mm-dd", "", "_"), EAppError);
    EXPECT_THROW(FormatStampDateTime(stamp, "yyyy-mm-dd", "-", ""), EAppError);
}

TEST(DateTexts, FormatLetters)
{
    // Filled by hand, so the expected texts do not depend on the locale of the machine.
    TFormatSettings fs;
    fs.dateSeparator = '.';
    fs.timeSeparator = ':';
    fs.shortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The day names begin with Sunday. 1 March 2004 was a Monday and must pick the second entry.
    fs.longDayNames = QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const TDateTime value = Encode(2004, 3, 1, 7, 5, 9);
    struct Case { QString format; QString text; };
    // "m" is the month unless it follows an hour, quoted text is copied without its quotes, and
    // "am/pm" switches to the twelve-hour clock, where noon is 12 and not 0.
    const std::vector<Case> cases = {
        {"yyyy-mm-dd", "2004-03-01"},
        {"d/m/yy", "1.3.04"},
        {"hh:mm:ss", "07:05:09"},            // m after h is the minute
        {"h:n:s", "7:5:9"},
        {"mmm dd, yyyy", "Mar 01, 2004"},
        {"dddd", "Monday"},
        {"hh:nn am/pm", "07:05 am"},
        {"\"Day\" d", "Day 1"},
        {"'yyyy' yyyy", "yyyy 2004"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTimeWith(c.format, value, fs), c.text) << c.format.toStdString();
    EXPECT_EQ(FormatDateTimeWith("h am/pm", Encode(2004, 3, 1, 12, 0, 0), fs), "12 pm");
}

TEST(DateTexts, DateToStrOrEmptyUsesTheProgramSettings)
{
    FormatSettingsScope scope;
    // The "/" is only a placeholder for dateSeparator, so this format writes dots: 1 March 2004
    // becomes "01.03.2004". The time of day is dropped, and the value 0 is written as an empty
    // text.
    AppFormatSettings().shortDateFormat = "dd/mm/yyyy";
    AppFormatSettings().dateSeparator = '.';
    EXPECT_EQ(DateToStrOrEmpty(0), "");
    EXPECT_EQ(DateToStrOrEmpty(Encode(2004, 3, 1, 18, 30)), "01.03.2004");
    EXPECT_EQ(DateToStrOrEmpty(Encode(2024, 2, 29)), "29.02.2024");

    TDateTime back = 0;
    ASSERT_TRUE(TryStrToDate("29.02.2024", AppFormatSettings(), back));
    EXPECT_DOUBLE_EQ(back, Encode(2024, 2, 29));
}

// The possible range runs from 1 January of year 1 to the last millisecond of 9999. Anything
// outside it, NaN and the infinities included, is written as an empty text and decoded as zeros.
TEST(DateTexts, ImpossibleDatesWriteAsNoDate)
{
    FormatSettingsScope scope;
    AppFormatSettings().shortDateFormat = "yyyy-mm-dd";
    AppFormatSettings().dateSeparator = '-';
    // A day has 86400000 milliseconds, so this is 23:59:59.999 and still belongs to 9999. The
    // value 2958465.999999999 in the table is less than a tenth of a millisecond before midnight;
    // it rounds up into year 10000 and is refused.
    const double lastMoment = Encode(9999, 12, 31, 23, 59, 59) + 999.0 / 86400000.0;
    const struct {
        const char* name;
        TDateTime value;
        bool possible;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
        {"infinity", std::numeric_limits<double>::infinity(), false},
        {"minus infinity", -std::numeric_limits<double>::infinity(), false},
        {"1 January 10000", 2958466.0, false},
        {"rounds into year 10000", 2958465.999999999, false},
        {"far beyond", 1e300, false},
        {"before year 1", -693594.0, false},
        {"31 December 9999", 2958465.0, true},
        {"its last millisecond", lastMoment, true},
        {"1 January of year 1", kEmptyDate, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPossibleDate(c.value), c.possible) << c.name;
        const QString text = DateToStrOrEmpty(c.value);
        if (c.possible) {
            EXPECT_FALSE(text.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(text, QString()) << c.name;
            EXPECT_EQ(FormatStampDateTime(c.value, "yyyy-mm-dd hh_nn_ss", "-", "_"), QString()) << c.name;
            // Had DecodeDateTime left these untouched, the sum would be -7, not 0.
            int y = -1, m = -1, d = -1, h = -1, n = -1, sec = -1, ms = -1;
            DecodeDateTime(c.value, y, m, d, h, n, sec, ms);
            EXPECT_EQ(y + m + d + h + n + sec + ms, 0) << c.name;
        }
    }
    EXPECT_EQ(DateToStrOrEmpty(2958465.0), "9999-12-31");
    EXPECT_EQ(DateToStrOrEmpty(kEmptyDate), "0001-01-01");
}

// With a two-digit year, 1987 would be written as 87 and could not be told from 2087 when read
// back.
TEST(DateTexts, LocaleShortDatesKeepTheCentury)
{
    for (const char* name : {"en_US", "de_DE", "ja_JP", "C"}) {
        const TFormatSettings fs = TFormatSettings::FromLocale(QLocale(QString::fromLatin1(name)));
        const QString text = FormatDateTimeWith(fs.shortDateFormat, Encode(1987, 6, 5), fs);
        EXPECT_TRUE(text.contains("1987")) << name << ": " << text.toStdString();
    }
}

TEST(UnixTime, IndependentOfTheTimeZoneAndPast2038)
{
    // Each zone lives in its own block, so the first is undone before the second is set. The two
    // readings may differ by one second, in case the clock ticks between them; a zone leaking into
    // the result would make them differ by hours.
    qint64 first = 0;
    {
        TimeZoneScope zone("Pacific/Auckland");
        first = GetUnixTimeUTC();
    }
    qint64 second = 0;
    {
        TimeZoneScope zone("America/Los_Angeles");
        second = GetUnixTimeUTC();
    }
    EXPECT_LE(std::llabs(second - first), 1);
    EXPECT_LE(std::llabs(QDateTime::currentSecsSinceEpoch() - second), 1);

    TimeZoneScope zone("Europe/Berlin");
    struct Case { qint64 seconds; QDateTime local; };
    // Berlin is one hour ahead of UTC in winter and two in summer, so the July case, midnight in
    // UTC, reads 02:00. 2147483647 is the largest signed 32-bit number; the case after it shows
    // that the count goes on without wrapping.
    const std::vector<Case> cases = {
        {0, QDateTime(QDate(1970, 1, 1), QTime(1, 0))},
        {2147483647, QDateTime(QDate(2038, 1, 19), QTime(4, 14, 7))},
        {2147483648, QDateTime(QDate(2038, 1, 19), QTime(4, 14, 8))},
        {4102444800, QDateTime(QDate(2100, 1, 1), QTime(1, 0))},
        {1688169600, QDateTime(QDate(2023, 7, 1), QTime(2, 0))}, // summer time
    };
    for (const Case& c : cases) {
        const TDateTime local = UnixUTCToDateTime(c.seconds);
        EXPECT_EQ(DateTimeOf(local), c.local) << c.seconds;
        // The way back has to use the offset in force at that moment, not today's, or either the
        // summer or the winter cases would be an hour off.
        EXPECT_EQ(DateTimeToUnixUTC(local), c.seconds) << c.seconds;
    }
}

} // namespace

// The time stamp of new items is the local wall-clock time; the offset from
// UTC it keeps for a second is the zone's own.
TEST(NowTime, IsTheLocalWallClockInEachZone)
{
    for (const char* name : {"Pacific/Auckland", "America/Los_Angeles", "UTC"}) {
        TimeZoneScope zone(name);
        // Past the second for which the previous zone's offset is kept.
        QThread::msleep(1100);
        // Two clocks are read one after the other, so they are compared with a tolerance: 2.0 /
        // 86400 is two seconds expressed in days. An offset left over from the previous zone would
        // miss it by hours.
        const double now = NowDateTime();
        const double qt = ToTDateTime(QDateTime::currentDateTime());
        EXPECT_NEAR(now, qt, 2.0 / 86400) << name;
        // The next stamps come from the kept offset and still agree.
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR(NowDateTime(), ToTDateTime(QDateTime::currentDateTime()), 2.0 / 86400) << name;
    }
}
