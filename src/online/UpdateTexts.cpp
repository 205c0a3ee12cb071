/*
 * Looks up the wording of the online updates by key and builds the note of a stopped run from it.
 * A key missing from the table here goes on to the shared online texts, so a key present in both
 * takes its wording from this table.
 */
#include "online/UpdateTexts.h"

#include "online/OnlineTexts.h"

#include <QHash>

QString UpdateText(const char* key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("IDS_214"), QStringLiteral("Updated: %s")},
        {QStringLiteral("strLinked"), QStringLiteral("Linked: %s")},
        {QStringLiteral("strDownloadPoster"), QStringLiteral("Downloading preview art...")},
        {QStringLiteral("strAbortedWrong"), QStringLiteral("Aborted: Something went wrong.")},
        {QStringLiteral("strAbortedQueue"), QStringLiteral("Aborted: Queue not empty.")},
        {QStringLiteral("strStoppedAt"), QStringLiteral("Stopped after %1 of %2 items; %3 updated.")},
        {QStringLiteral("strRestored"), QStringLiteral("The update of %s failed; its values were restored.")},
    };
    const QString name = QString::fromLatin1(key);
    const auto found = texts.constFind(name);
    return found != texts.constEnd() ? *found : OnlineText(key);
}

QString StoppedAtText(int done, int total, int updated)
{
    // Each arg call fills the lowest-numbered marker left, so the order of the calls matters: 3,
    // 10 and 2 give "Stopped after 3 of 10 items; 2 updated."
    return UpdateText("strStoppedAt").arg(done).arg(total).arg(updated);
}

QString WithStoppedAtText(const QString& runError, int done, int total, int updated)
{
    const QString progress = StoppedAtText(done, total, updated);
    return runError.isEmpty() ? progress : runError + QLatin1Char(' ') + progress;
}
