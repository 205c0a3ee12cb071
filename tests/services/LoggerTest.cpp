/*
 * Checks the logger through the file it writes: messages go in through LogMessage, and the fixture
 * reads the bytes back, drops the byte-order mark and the time stamps, and compares what is left.
 * The tests share one log path, so the file is deleted before each test. Most tests pass the level
 * with the call; the process-wide level is touched only by the last one, which switches it off
 * again.
 */
#include "services/FileUtils.h"
#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class LoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The logger does not create the folder itself, so it must exist before a test writes.
        QDir().mkpath(GetDocumentsProductFolder());
        QFile::remove(LogFilePath());
    }

    static QByteArray Content()
    {
        // A missing file reads as empty, so callers cannot tell the two apart and test for
        // existence separately.
        QFile file(LogFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList Lines()
    {
        QByteArray bytes = Content();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // Each line ends with CR LF, so the split leaves an empty last entry, which is dropped
        // below. An empty file splits into one empty entry and so ends as no lines at all.
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    static QStringList Messages()
    {
        QStringList messages;
        // The stamp is 10 characters of date, a blank, 12 of time, then a colon and a blank: 25 in
        // all.
        for (const QString& line : Lines())
            messages << line.mid(25); // after "yyyy/MM/dd hh:mm:ss.zzz: "
        return messages;
    }
};

TEST_F(LoggerTest, LevelFilterAdmitsLevelsUpToTheSetting)
{
    // A message is written when its level is not above the setting. Setting 3 lets the step
    // through and holds back the trace; -1 is below even the header and writes nothing.
    struct Case { int setting; QStringList written; };
    const Case cases[] = {
        {-1, {}},
        {0, {QStringLiteral("header")}},
        {3, {QStringLiteral("header"), QStringLiteral("error"), QStringLiteral("step")}},
        {99, {QStringLiteral("header"), QStringLiteral("error"), QStringLiteral("step"), QStringLiteral("trace")}},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so lines of the case before cannot be counted, and the
        // check for a missing file means something.
        QFile::remove(LogFilePath());
        const auto level = static_cast<TQZLogLevel>(c.setting);
        LogMessage(QStringLiteral("header"), true, kLogHeader, level);
        LogMessage(QStringLiteral("error"), false, kLogError, level);
        LogMessage(QStringLiteral("step"), false, kLogStep, level);
        LogMessage(QStringLiteral("trace"), false, kLogTrace, level);
        EXPECT_EQ(Messages(), c.written) << "setting " << c.setting;
        if (c.setting < 0) {
            EXPECT_FALSE(QFile::exists(LogFilePath())) << "logging off must not create the file";
        }
    }
}

TEST_F(LoggerTest, LineHasTimeStampColonBlankAndCrLf)
{
    LogMessage(QStringLiteral("Load Items from stream - start"), false, kLogTrace, 99);
    const QByteArray bytes = Content();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a new file starts with the byte-order mark";
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Drops the three bytes of the mark and the closing CR LF, leaving the bare line for the
    // pattern.
    const QString line = QString::fromUtf8(bytes.mid(3)).chopped(2);
    const QRegularExpression format(QStringLiteral(
        "^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}: Load Items from stream - start$"));
    EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
}

TEST_F(LoggerTest, NewFileDiscardsOldContentAndAppendKeepsIt)
{
    LogMessage(QStringLiteral("old"), false, kLogError, 3);
    LogMessage(QStringLiteral("kept"), false, kLogError, 3);
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("old"), QStringLiteral("kept")}));

    // The second argument starts a new file, so both earlier lines must be gone.
    LogMessage(QStringLiteral("fresh"), true, kLogHeader, 3);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("fresh")});
    EXPECT_EQ(Content().count("\xEF\xBB\xBF"), 1);
}

TEST_F(LoggerTest, TextIsWrittenUnchangedAsUtf8)
{
    // Holds place markers and a tag, which would change if the logger used the text as a format or
    // escaped it.
    const QString text = QStringLiteral("Ürün – 漫画 %s %1 <tag>");
    LogMessage(text, false, kLogError, 1);
    EXPECT_EQ(Messages(), QStringList{text});
}

TEST_F(LoggerTest, MissingFolderIsSwallowed)
{
    QDir(GetDocumentsProductFolder()).removeRecursively();
    LogMessage(QStringLiteral("lost"), true, kLogHeader, 99); // must not throw or create the folder
    EXPECT_FALSE(QFile::exists(LogFilePath()));
    // The failed write must leave nothing behind that stops later ones once the folder is back.
    QDir().mkpath(GetDocumentsProductFolder());
    LogMessage(QStringLiteral("next try works"), false, kLogError, 99);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("next try works")});
}

TEST_F(LoggerTest, ConcurrentCallersLoseAndInterleaveNothing)
{
    constexpr int kThreads = 8;
    // Being constexpr, it can be read in the lambda without a capture.
    constexpr int kLinesEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i)
                LogMessage(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(40, QLatin1Char('x')),
                           false, kLogTrace, 99);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), kThreads * kLinesEach);
    // Holds the next line number expected from each thread. Threads may mix in any order, but
    // within one thread the numbers must run 0, 1, 2 without a gap.
    std::vector<int> next(kThreads, 0);
    const QRegularExpression shape(QStringLiteral("^thread (\\d+) line (\\d+) x{40}$"));
    for (const QString& message : messages) {
        const QRegularExpressionMatch m = shape.match(message);
        ASSERT_TRUE(m.hasMatch()) << "broken line: " << message.toStdString();
        const int thread = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[thread]++) << "lines of one thread keep their order";
    }
}

TEST_F(LoggerTest, CurrentLevelIsOffUntilSetAndTruncatesToEightBits)
{
    // Holds only while nothing in the process has set the level yet.
    EXPECT_EQ(CurrentLogLevel(), -1);
    // The setting is a 32-bit number; the level keeps its low eight bits, signed.
    const struct {
        int setting;
        int level;
    } cases[] = {{99, 99}, {127, 127}, {128, -128}, {255, -1}, {256, 0}, {300, 44}, {-1, -1}, {-129, 127}};
    // For example 300 is 256 + 44 and leaves 44, while 255 has all eight bits set and reads as -1,
    // which is off.
    for (const auto& c : cases) {
        SetCurrentLogLevel(c.setting);
        EXPECT_EQ(CurrentLogLevel(), c.level) << c.setting;
    }
    SetCurrentLogLevel(-1);
}

} // namespace
