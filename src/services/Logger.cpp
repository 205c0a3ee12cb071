/*
 * Builds one timestamped line per admitted message and appends it to the log file as UTF-8,
 * opening and closing the file for every message. The threshold arrives as an argument; the atomic
 * kept here holds the current setting for callers to pass in, and it starts at -1, which admits
 * nothing until a level is set.
 */
#include "services/Logger.h"

#include "services/FileUtils.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <mutex>

namespace {
// One lock keeps each line whole when several threads log at once.
std::mutex gLogLock;
std::atomic<int> gCurrentLogLevel{-1};

QByteArray FormatLine(const QString& text)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
    // The two-argument arg fills both places in one pass, so a "%1" inside the message text stays
    // as it is.
    return QStringLiteral("%1: %2\r\n").arg(stamp, text).toUtf8();
}
} // namespace

QString LogFilePath()
{
    return GetDocumentsProductFolder() + QStringLiteral("qzlog.log");
}

void LogMessage(const QString& text, bool newFile, TQZLogLevel level, TQZLogLevel logLevel) noexcept
{
    // With a threshold of 1, a message of level 1 passes and one of level 3 is dropped.
    if (logLevel < 0 || level > logLevel)
        return;
    try {
        const QByteArray line = FormatLine(text);
        std::lock_guard<std::mutex> guard(gLogLock);
        QFile file(LogFilePath());
        const bool fresh = newFile || !file.exists();
        const QIODevice::OpenMode mode = fresh ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                               : (QIODevice::WriteOnly | QIODevice::Append);
        if (!file.open(mode))
            return;
        QByteArray out;
        // The byte order mark goes only into an empty file, so appended lines never carry one in
        // mid-file.
        if (file.pos() == 0 && file.size() == 0)
            out.append("\xEF\xBB\xBF", 3);
        out.append(line);
        file.write(out);
        file.close();
    } catch (...) {
        // Logging never makes an operation fail.
    }
}

void LogText(const QString& text, bool newFile, TQZLogLevel level, TQZLogLevel logLevel) noexcept
{
    LogMessage(text, newFile, level, logLevel);
}

TQZLogLevel CurrentLogLevel() noexcept
{
    return static_cast<TQZLogLevel>(gCurrentLogLevel.load(std::memory_order_relaxed));
}

void SetCurrentLogLevel(int value) noexcept
{
    gCurrentLogLevel.store(static_cast<TQZLogLevel>(value), std::memory_order_relaxed);
}
