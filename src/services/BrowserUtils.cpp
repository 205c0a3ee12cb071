/*
 * Prepares HTML for an embedded browser control and shows it there. ShowHTMLInWebBrowser brings
 * the page to CR LF line ends, estimates its encoded size and either loads it from memory or
 * writes it to a file and navigates to that; both ways may wait in WaitForBrowserReady, which
 * processes events meanwhile. The registry readers supply the engine version that takes part in
 * this choice and in picking a user agent. InlineScriptFiles stands apart: it works on text only,
 * so a caller that wants scripts embedded runs it before showing the page.
 */
#include "services/BrowserUtils.h"

#include "platform/browser/WebBrowserControl.h"
#include "platform/registry/Registry.h"
#include "services/Errors.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/XmlUtils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <vector>

namespace {
const QString kEngineKey = QStringLiteral("Software\\Microsoft\\Internet Explorer");

// Turns "9.11.2" into "9"; a text without a dot comes back whole. No hive, no value, a value that
// is not a string and a failed read all give the same empty result, so callers need only one test.
QString MajorPart(const TRegistryHive* hive, const QString& valueName)
{
    if (!hive)
        return {};
    try {
        const std::optional<TRegValue> value = hive->Value(kEngineKey, valueName);
        if (!value || value->type != TRegDataType::rdString)
            return {};
        return value->text.section(QLatin1Char('.'), 0, 0);
    } catch (...) {
        // A registry that cannot be read counts as one without the value, so showing a page does
        // not fail over it.
        return {};
    }
}

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// The lines of the text ended by CR LF, as the page is handed over.
QString WithCrLf(const QString& html)
{
    // The two-character break must come first in the pattern, or each CR LF would count as two
    // breaks and double the lines.
    QStringList lines = html.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A closing line break leaves an empty last part; dropping it avoids an extra blank line.
    // "a\nb\n" gives two lines, each ended once, and running the function on its own result
    // changes nothing.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The href of the page's first <BASE> element, as the address relative
// links resolve against.
QUrl PageBaseAddress(const QString& html)
{
    // Matches any letter case, but only an href in double quotes within the same tag.
    static const QRegularExpression kBase(QStringLiteral("<base\\s[^>]*href=\"([^\"]*)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kBase.match(html);
    if (match.hasMatch())
        return QUrl(match.captured(1));
    // The closing slash matters: with it "a.css" resolves inside the temporary folder, without it
    // the folder's own name would be replaced.
    return QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'));
}

// The length of the address the engine makes of an in-memory page: the
// larger of its percent-encoded and its Base64 form.
qsizetype EncodedPageLength(const QByteArray& utf8)
{
    // Counts UTF-8 bytes, not characters: "a b" takes 1 + 3 + 1 = 5, and a two-byte letter takes
    // 6.
    qsizetype percent = 0;
    for (const char c : utf8) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        percent += plain ? 1 : 3;
    }
    // Every started group of three bytes becomes four characters. For 1,600,000 plain letters this
    // gives 2,133,336, above the 2,097,152 limit although the percent form stays below it.
    const qsizetype base64 = (utf8.size() + 2) / 3 * 4;
    return std::max(percent, base64) + 64;
}

// An empty path, as BrowserPageFileName gives without a private folder, is a plain failure.
bool WritePageFile(const QString& html, const QString& path)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Access is narrowed to the owner before any text is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(WithCrLf(html).toUtf8());
    // The text reaches the final name only here, so an earlier page stays whole until then.
    // QSaveFile remembers a failed write and makes commit return false, which is why the write
    // above needs no check.
    return file.commit();
}
} // namespace

QString GetIEVersion(const TRegistryHive* machineHive)
{
    return MajorPart(machineHive, QStringLiteral("Version"));
}

QString GetIEServiceVersion(const TRegistryHive* machineHive)
{
    return MajorPart(machineHive, QStringLiteral("svcVersion"));
}

// 8, the fallback of GetIEUserAgent, shares its text with 11.
QString UserAgentForEngineVersion(int majorVersion)
{
    switch (majorVersion) {
    case 8:
    case 11:
        return QStringLiteral("Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko");
    case 9:
        return QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    case 10:
        return QStringLiteral("Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; Trident/6.0)");
    default:
        return {};
    }
}

QString GetIEUserAgent(const TRegistryHive* machineHive)
{
    // svcVersion wins when both exist: with "11.0" there and "9.1" in Version, the result is the
    // text for 11.
    QString version = GetIEServiceVersion(machineHive);
    if (version.isEmpty())
        version = GetIEVersion(machineHive);
    // A value that does not start with a number counts as no version.
    bool ok = false;
    const int major = version.trimmed().toInt(&ok);
    return UserAgentForEngineVersion(version.isEmpty() || !ok ? 8 : major);
}

QString BrowserPageFileName()
{
    // In this run's private folder: a fixed name in the shared temporary
    // folder could be another user's link to one of this user's files.
    const QString folder = PrivateTempFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("kvxdetails.html");
}

// Events are handled during the wait, so other code of the program can run inside this call; the
// control must outlive it. The state is tested before the deadline, so a ready control gives true
// even with a time-out of 0.
bool WaitForBrowserReady(TWebBrowserControl& browser, int timeOutMs)
{
    const QDeadlineTimer deadline(timeOutMs);
    while (browser.ReadyState() <= TWebBrowserControl::rsLoaded) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from using a full processor core when no events are
        // pending.
        if (browser.ReadyState() <= TWebBrowserControl::rsLoaded)
            QThread::msleep(2);
    }
    return true;
}

void ShowHTMLInWebBrowser(TWebBrowserControl* browser, const QString& html, const QUrl& baseAddress,
                          const TRegistryHive* machineHive)
{
    if (!browser)
        return;
    Trace(QStringLiteral("ShowHTMLInWebBrowser"));
    const QString version = GetIEVersion(machineHive);
    Trace(QStringLiteral("ShowHTMLInWebBrowser ieVersion: ") + version);
    const QString page = WithCrLf(html);
    // Measured on the converted page, since the added line ends count too.
    const bool largePage = EncodedPageLength(page.toUtf8()) > kMaxInMemoryPageBytes;
    // An empty version, the usual case without a hive, differs from "6" and so takes the in-memory
    // way.
    if (version != QLatin1String("6") && !largePage) {
        // LoadHtml is called only on a control that has a document, so an empty one first gets a
        // blank page.
        if (!browser->HasDocument()) {
            Trace(QStringLiteral("ShowHTMLInWebBrowser navigate blank"));
            browser->Navigate(QUrl(QStringLiteral("about:blank")));
            Trace(QStringLiteral("ShowHTMLInWebBrowser wait until ready"));
            if (!WaitForBrowserReady(*browser))
                Trace(QStringLiteral("ShowHTMLInWebBrowser time-out waiting for the browser"));
        }
        // Asked again because the document, not the outcome of the wait, decides whether the page
        // is loaded.
        if (browser->HasDocument()) {
            Trace(QStringLiteral("ShowHTMLInWebBrowser save to mem stream"));
            Trace(QStringLiteral("ShowHTMLInWebBrowser load mem stream"));
            browser->LoadHtml(page, baseAddress.isEmpty() ? PageBaseAddress(page) : baseAddress);
        }
    } else {
        const QString path = BrowserPageFileName();
        Trace(QStringLiteral("ShowHTMLInWebBrowser ie-v6 theFilePath: ") + path);
        if (WritePageFile(page, path)) {
            Trace(QStringLiteral("ShowHTMLInWebBrowser ie-v6 navigate"));
            browser->Navigate(QUrl::fromLocalFile(path));
            Trace(QStringLiteral("ShowHTMLInWebBrowser ie-v6 wait until ready"));
            if (!WaitForBrowserReady(*browser))
                Trace(QStringLiteral("ShowHTMLInWebBrowser time-out waiting for the browser"));
        } else {
            Trace(QStringLiteral("ShowHTMLInWebBrowser cannot write ") + path);
        }
    }
    Trace(QStringLiteral("ShowHTMLInWebBrowser Done"));
}

QString FindNextScriptTag(const QString& html, int& position)
{
    const qsizetype start = position >= 1 ? html.indexOf(QLatin1String("<script"), position - 1) : -1;
    if (start < 0) {
        position = 0;
        return {};
    }
    // For a 28-character text holding just one element, the end is 28 and position becomes 29; the
    // next call finds nothing and sets 0.
    const qsizetype closeTag = html.indexOf(QLatin1String("</script>"), start);
    const qsizetype selfClose = html.indexOf(QLatin1String("/>"), start);
    qsizetype end = -1;
    if (closeTag >= 0 && (selfClose < 0 || closeTag < selfClose))
        end = closeTag + 9;
    else if (selfClose >= 0)
        end = selfClose + 2;
    if (end < 0) {
        position = 0;
        return {};
    }
    position = int(end) + 1;
    return html.mid(start, end - start);
}

QString GetScriptSrcFile(const QString& scriptTag)
{
    const QLatin1String marker("src=\"");
    const qsizetype start = scriptTag.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype valueStart = start + marker.size();
    const qsizetype valueEnd = scriptTag.indexOf(QLatin1Char('"'), valueStart);
    if (valueEnd < 0)
        return {};
    QString value = scriptTag.mid(valueStart, valueEnd - valueStart);
    value.remove(QLatin1String("file://"));
    return HTMLDecode(value);
}

QString LoadFileAsString(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return QString::fromLocal8Bit(file.readAll());
}

QString InlineScriptFiles(const QString& html)
{
    struct TScriptRef {
        QString element;
        QString file;
    };
    // All elements are collected from the untouched html first, so the positions stay right and
    // inserted script text is not searched for further elements.
    std::vector<TScriptRef> scripts;
    int position = 1;
    while (position != 0) {
        const QString element = FindNextScriptTag(html, position);
        const QString file = GetScriptSrcFile(element);
        if (!element.isEmpty() && !file.isEmpty())
            scripts.push_back({element, file});
    }
    // Work goes on in a copy; if a file cannot be read, the exception leaves the caller's text as
    // it was.
    QString result = html;
    for (const TScriptRef& script : scripts)
        result.replace(script.element,
                       QStringLiteral("<script type=\"text/javascript\">%1</script>").arg(LoadFileAsString(script.file)));
    return result;
}
