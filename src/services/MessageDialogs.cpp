/*
 * Logs messages and questions at the step level, hands them to the installed handlers, and fills
 * message templates. One lock guards both handlers; with none installed, a message goes no further
 * than the log call and a question is answered mrNo.
 */
#include "services/MessageDialogs.h"

#include "services/Logger.h"

#include <mutex>

namespace {
std::mutex gHandlerLock;
TInfoMessageHandler gInfoHandler;
TQuestionHandler gYesNoHandler;

// Copies under the lock so that the handler itself runs after the lock is released. A handler may
// therefore show another message or install a new handler without deadlocking on the non-recursive
// mutex.
template <typename Handler>
Handler CopyOf(const Handler& handler)
{
    std::lock_guard<std::mutex> guard(gHandlerLock);
    return handler;
}
} // namespace

void SetInfoMessageHandler(TInfoMessageHandler handler)
{
    std::lock_guard<std::mutex> guard(gHandlerLock);
    gInfoHandler = std::move(handler);
}

void SetYesNoHandler(TQuestionHandler handler)
{
    std::lock_guard<std::mutex> guard(gHandlerLock);
    gYesNoHandler = std::move(handler);
}

void ShowInfoMessage(const QString& text)
{
    LogMessage(QStringLiteral("INFO: ") + text, false, kLogStep, CurrentLogLevel());
    if (const TInfoMessageHandler handler = CopyOf(gInfoHandler))
        handler(text);
}

int AskYesNo(const QString& text)
{
    LogMessage(QStringLiteral("QUESTION: ") + text, false, kLogStep, CurrentLogLevel());
    const TQuestionHandler handler = CopyOf(gYesNoHandler);
    return handler ? handler(text) : mrNo;
}

QString FormatMessageTemplate(const QString& pattern, std::initializer_list<QString> arguments)
{
    QString text = pattern;
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QString result;
    auto next = arguments.begin();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Once the arguments run out, further "%s" places stay as text: "%s of %s" with the single
        // argument "3" gives "3 of %s". Surplus arguments are ignored.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u's' && next != arguments.end()) {
            result += *next++;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

QString FormatMessageText(const QString& pattern)
{
    return FormatMessageTemplate(pattern, {}).replace(QStringLiteral("%%"), QStringLiteral("%"));
}
