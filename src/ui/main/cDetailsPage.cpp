/*
 * Adapts a template's HTML for display and decides what a navigation inside the shown page means,
 * with plain strings and no state kept between calls. Pages are changed by searching their text
 * for tags and markers, not by parsing, so a missing tag just skips its step. A navigation runs
 * through a fixed order of tests in which the first match wins. Local links and picture sources
 * are then turned into file paths through one shared decoder for character references.
 */
#include "ui/main/cDetailsPage.h"

#include "services/FileUtils.h"
#include "services/XmlUtils.h"

#include <QUrl>

namespace {
const QLatin1String kNoCacheMeta("<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\"/>"
                                 "<META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\"/>");
const QLatin1String kDocType("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"  "
                             "\"http://www.w3.org/TR/html4/loose.dtd\">");
const QLatin1String kLocalPrefix("http://local_");

// Only the first occurrence counts. The tag is matched as a prefix, so "<LINK" is found whatever
// attributes follow it.
void InsertBefore(QString& page, QLatin1String tag, const QString& text)
{
    const qsizetype at = page.indexOf(tag, 0, Qt::CaseInsensitive);
    if (at >= 0)
        page.insert(at, text);
}

QString FolderAddress(const QString& folder)
{
    // The closing slash matters: a relative address replaces what follows the base's last slash,
    // so without it the template's files would be sought beside the folder, not in it.
    QString address = PathToFileURL(folder);
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

// Character references (&amp;, &#233;, &#xE9;) in an attribute value or
// address; percent escapes stay.
QString DecodeCharacterReferences(const QString& text)
{
    static const struct {
        const char* name;
        char16_t character;
    } kNamed[] = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00A0'}};
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = text.at(i) == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
        // One to nine characters may stand between "&" and ";", enough for "&#x10FFFF;", which has
        // eight. The limit keeps a lone "&" from being paired with a distant semicolon.
        if (end > i + 1 && end - i <= 10) {
            const QString name = text.mid(i + 1, end - i - 1);
            bool ok = false;
            uint code = 0;
            if (name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive))
                code = name.mid(2).toUInt(&ok, 16);
            else if (name.startsWith(QLatin1Char('#')))
                code = name.mid(1).toUInt(&ok, 10);
            else
                for (const auto& named : kNamed)
                    if (name == QLatin1String(named.name)) {
                        code = named.character;
                        ok = true;
                    }
            // Unknown names, zero and numbers past the Unicode range are copied as written.
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t character = code;
                result += QString::fromUcs4(&character, 1);
                // Moves to the semicolon, which the loop's own step then passes. Decoded text is
                // not read again, so "&amp;lt;" becomes "&lt;" and goes no further.
                i = end;
                continue;
            }
        }
        result += text.at(i);
    }
    return result;
}

// The pseudo-addresses the templates use for the window's commands.
TDetailsAction PseudoAction(const QString& address)
{
    static const struct {
        const char* address;
        TDetailsAction action;
    } kPseudo[] = {
        {"http://changeread.html/", TDetailsAction::ToggleRead},
        {"http://openmissing.html/", TDetailsAction::FindMissingIssues},
        {"http://front.html/", TDetailsAction::FrontCover},
        {"http://back.html/", TDetailsAction::BackCover},
        {"http://image.html/", TDetailsAction::ActiveImage},
        {"http://editrating.html/", TDetailsAction::EditRating},
        {"http://searchcover.html/", TDetailsAction::SearchCover},
        {"http://personimage.html/", TDetailsAction::PersonImage},
    };
    for (const auto& pseudo : kPseudo)
        if (address == QLatin1String(pseudo.address))
            return pseudo.action;
    return TDetailsAction::None;
}
} // namespace

QString PostProcessDetailsPage(const QString& page, const TDetailsPageLook& look)
{
    QString result = page;
    InsertBefore(result, QLatin1String("<META"), kNoCacheMeta);
    // The base has to stand before the first stylesheet link, or that link would be resolved
    // without it.
    InsertBefore(result, QLatin1String("<LINK"),
                 QStringLiteral("<BASE href=\"%1\"/>").arg(XMLEncode(FolderAddress(look.templateFolder))));
    const qsizetype body = result.indexOf(QLatin1String("<BODY"), 0, Qt::CaseInsensitive);
    // 5 is the length of "<BODY", so the style becomes the tag's first attribute. HTML keeps the
    // first of two attributes with the same name, so this one wins over a style the template sets
    // there.
    if (body >= 0)
        result.insert(body + 5, QStringLiteral(" style=\"font-family: %1; font-size:%2pt; overflow:auto\"")
                                    .arg(XMLEncode(look.fontName))
                                    .arg(kDetailsFontPointSize));
    if (look.htmlExtComp)
        InsertBefore(result, QLatin1String("<HTML"), kDocType);
    return result;
}

QString EmptyDetailsPage(const QString& cssFileName)
{
    // Both values go in through one arg call, so a "%2" inside the file name is not taken for a
    // placeholder.
    return QStringLiteral("<html><HEAD>  <LINK REL=\"StyleSheet\" TYPE=\"text/css\" HREF=\"%1\"></LINK>  %2"
                          "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>"
                          "</HEAD><BODY></BODY></html>")
        .arg(XMLEncode(cssFileName), kNoCacheMeta);
}

QString DetailsTemplateErrorPage(const QString& templateFileName, bool fileExists)
{
    const QString text = fileExists ? QStringLiteral("<HTML><BODY>Error in stylesheet %1.<br>Invalid content.</BODY></HTML>")
                                    : QStringLiteral("<HTML><BODY>Error in stylesheet %1.<br>File not found.</BODY></HTML>");
    return text.arg(XMLEncode(templateFileName));
}

QString ReplaceBackdropMarker(const QString& page, const QString& backdropPath)
{
    if (!page.contains(QLatin1String("KVXBACKDROP")))
        return page;
    // Percent-encoded as the path of a file address: only letters, digits,
    // "-._~/:" and "%" are left, which end no script, style, string or
    // attribute a template puts the marker in, and the engine reads the
    // address as the same file.
    const QString escaped = QString::fromLatin1(backdropPath.toUtf8().toPercentEncoding("/:"));
    QString result = page;
    result.replace(QLatin1String("KVXBACKDROP"), escaped);
    return result;
}

TDetailsNavigation ClassifyDetailsNavigation(const QString& address, TNavigationOrigin origin, bool mainFrame)
{
    if (origin == TNavigationOrigin::OwnLoad)
        return {TDetailsAction::None, {}, true};
    if (address == QLatin1String("about:blank"))
        return {TDetailsAction::None, {}, true};
    // Frames inside the page may only show embedded videos.
    if (!mainFrame)
        return {TDetailsAction::None, {}, IsWebAddress(address) && address.contains(QLatin1String("youtube"))};

    // The command addresses and local links look like web addresses, so both are tested before the
    // web link rule, which would send them to the desktop. Commands count whether a click or the
    // page itself started them.
    if (const TDetailsAction action = PseudoAction(address); action != TDetailsAction::None)
        return {action, {}, false};
    // Only a link the person clicked goes to the desktop: a local document
    // or folder, or a web address.
    if (origin != TNavigationOrigin::LinkClicked)
        return {};
    if (address.contains(kLocalPrefix, Qt::CaseInsensitive))
        return {TDetailsAction::OpenLocal, LocalLinkPath(address), false};
    if (IsWebAddress(address) &&
        !address.contains(QLatin1String("navcancl")))
        return {TDetailsAction::OpenWebLink, address, false};
    return {};
}

QString LocalLinkPath(const QString& address)
{
    QString path = address;
    path.remove(kLocalPrefix, Qt::CaseInsensitive);
    const QLatin1String html(".html");
    // Of several ".html" parts the first is dropped; a single one stays as the document's own
    // ending. "docs/a%20b.html/list.html" becomes "docs/a%20b/list.html" here and leaves the
    // function as "/docs/a b/list.html".
    if (path.count(html) > 1)
        path.remove(path.indexOf(html), html.size());
    // Character references go first: the other order could turn percent escapes into new
    // references and decode them too.
    path = QUrl::fromPercentEncoding(DecodeCharacterReferences(path).toUtf8());
    // Done after the decoding, since "%5C" becomes a backslash only there.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The engine makes the path's first part the host name: the address
    // always names an absolute path.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

QString ImageSourceFile(const QString& source, bool personImage)
{
    QString file = DecodeCharacterReferences(source);
    // QUrl also undoes percent escapes; a source of another kind keeps them.
    if (file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(file).toLocalFile();
    if (personImage && IsWebAddress(file))
        file.replace(QLatin1String("/small/"), QLatin1String("/original/"));
    return file;
}

QString ActiveImageSourceScript()
{
    // The search goes depth first and lets each later non-empty result replace the earlier one, so
    // the last picture wins. An active element that is itself a picture answers at once.
    return QStringLiteral(
        "(function () {"
        "  function find(element) {"
        "    var found = '';"
        "    if (!element) return found;"
        "    if (element.tagName && element.tagName.toLowerCase() === 'img')"
        "      return element.getAttribute('src') || '';"
        "    for (var i = 0; i < element.children.length; ++i) {"
        "      var inner = find(element.children[i]);"
        "      if (inner) found = inner;"
        "    }"
        "    return found;"
        "  }"
        "  return find(document.activeElement);"
        "})()");
}
