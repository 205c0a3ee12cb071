/*
 * Loads and saves the add queue's sync state as a small XML file, and converts string lists to
 * comma text and back. The delete list passes through ToCommaText on saving and FromCommaText on
 * loading, so a change to one needs the matching change in the other. SaveSyncMeta takes the user
 * name from the program's account, not from mUser, which changes only by loading or clearing. The
 * remaining functions mask tokens in addresses and supply or forward service addresses.
 */
#include "online/cKVXBarcodeMeta.h"

#include "comic/ComicXml.h"
#include "online/OnlineTexts.h"
#include "online/cAccountCredentials.h"
#include "online/cImageDownloadThread.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <mutex>

TKVXBarcodeMeta::TKVXBarcodeMeta(QString fileBaseName) : mFilePath(std::move(fileBaseName)) {}

std::unique_ptr<TKVXBarcodeMeta> TKVXBarcodeMeta::Copy() const
{
    auto copy = std::make_unique<TKVXBarcodeMeta>(mFilePath);
    CopyTo(*copy);
    return copy;
}

// The target keeps its own user and file name, so saving it still writes to its own file.
void TKVXBarcodeMeta::CopyTo(TKVXBarcodeMeta& target) const
{
    target.mSyncDeleteList = mSyncDeleteList;
    target.mClearCount = mClearCount;
    target.mUSN = mUSN;
}

void TKVXBarcodeMeta::ClearMeta()
{
    mUser.clear();
    mSyncDeleteList.clear();
    // The same value LoadSyncMeta falls back to when the element is missing.
    mClearCount = -1;
    mUSN = 0;
}

QString TKVXBarcodeMeta::FilePath() const
{
    return GetLocalDataFolder() + mFilePath + QStringLiteral(".xml");
}

namespace {
int ReadInt(const TXmlElement& root, const QString& tag, int fallback)
{
    const TXmlElement element = root.FirstChildElement(tag);
    if (!element)
        return fallback;
    return XmlIntegerOr(element.Text(), fallback);
}
} // namespace

bool TKVXBarcodeMeta::LoadSyncMeta(QString& errorText)
{
    const QString path = FilePath();
    // A missing file is no error. The values stay as they are, so call ClearMeta first if old ones
    // must not survive.
    if (!QFileInfo(path).isFile())
        return true;
    TXmlDocument document;
    const TXmlElement root = document.LoadFromFile(path) ? document.DocumentElement() : TXmlElement();
    if (!root || root.TagName() != QLatin1String("meta")) {
        // Kept aside: the next save must not replace what the user had with less.
        const QString aside = path + QStringLiteral(".damaged");
        // QFile::rename does not replace an existing file, so an older copy has to go first; only
        // the latest damaged file is kept.
        QFile::remove(aside);
        QFile::rename(path, aside);
        errorText = OnlineText("strDamagedList");
        // Each call replaces the first %s still in the text, so the order decides which path lands
        // where: the original first, then the copy kept aside.
        errorText.replace(errorText.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(path));
        errorText.replace(errorText.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(aside));
        LogMessage(errorText + QLatin1Char(' ') + document.ErrorText(), false, kLogError, CurrentLogLevel());
        return false;
    }
    mUser = root.FirstChildElement(QStringLiteral("user")).Text();
    mSyncDeleteList = FromCommaText(root.FirstChildElement(QStringLiteral("deletelist")).Text());
    mClearCount = ReadInt(root, QStringLiteral("clearcount"), -1);
    mUSN = ReadInt(root, QStringLiteral("usn"), 0);
    return true;
}

bool TKVXBarcodeMeta::SaveSyncMeta() const
{
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(QStringLiteral("meta"));
    // Without a token the file holds a bare meta element, which loads as no user, an empty list,
    // -1 and 0.
    if (!ProgramAccount().GetKvxScannerAccessToken().isEmpty()) {
        const auto add = [&root](const QString& tag, const QString& text) {
            // An empty user or list leaves no element at all, and a missing element reads back as
            // empty text.
            if (!text.isEmpty())
                root.AppendChild(tag).AppendText(text);
        };
        add(QStringLiteral("user"), ProgramAccount().GetUser());
        add(QStringLiteral("deletelist"), ToCommaText(mSyncDeleteList));
        add(QStringLiteral("clearcount"), QString::number(mClearCount));
        add(QStringLiteral("usn"), QString::number(mUSN));
    }
    // QSaveFile replaces the old file only on commit, so a failed open or write leaves the
    // previous state on disk.
    QSaveFile file(FilePath());
    return file.open(QIODevice::WriteOnly) && file.write(document.ToBytes(true)) >= 0 && file.commit();
}

QString ToCommaText(const QStringList& list)
{
    QStringList parts;
    for (const QString& entry : list) {
        // An empty entry is quoted as well, because FromCommaText skips bare separators and would
        // lose it. The entries a, b c and x"y become a,"b c","x""y".
        if (entry.contains(QLatin1Char(',')) || entry.contains(QLatin1Char(' ')) || entry.contains(QLatin1Char('"'))
            || entry.isEmpty()) {
            QString quoted = entry;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            parts << entry;
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString& text)
{
    QStringList result;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // Runs of separators count as one: "a,, b" gives two entries, a and b.
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString entry;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote has to be tested before the closing one: "x""y" in quotes
                    // reads as x"y, not as two entries. If the closing quote is missing, the entry
                    // takes the rest of the text.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
        } else {
            // A quote inside an unquoted entry is an ordinary character here: x"y stays x"y.
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char(' '))
                entry += text[i++];
        }
        result << entry;
    }
    return result;
}

QString MaskAccessToken(const QString& address)
{
    // The group keeps the parameter's name, and the value runs up to the next &, # or white space:
    // "v=1&accessToken=abc&x=2" becomes "v=1&accessToken=*****&x=2". Any name ending in "token" is
    // masked too.
    static const QRegularExpression token(QStringLiteral("((?:access)?token=)[^&#\\s]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString masked = address;
    masked.replace(token, QStringLiteral("\\1*****"));
    return masked;
}

QString AddQueueSyncUrl()
{
    return ServiceBase(TServiceHost::CloudService) + QStringLiteral("/v1/comics");
}

QString AddQueueSocketBase()
{
    return QueueSocketBase();
}

bool SetAddQueueSocketBase(const QString& base)
{
    // No copy of the base is kept here: the check and the stored value belong to
    // SetQueueSocketBase.
    return SetQueueSocketBase(base);
}

void ResetAddQueueSocketBase()
{
    ResetQueueSocketBase();
}
