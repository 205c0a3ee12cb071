/*
 * Turns skeleton files into a finished list template: an XSL file, its CSS and, on request, a
 * description that lets the template list find it. GenerateTemplateFiles leads the way: it checks
 * the output name, fills the XSL text, test-compiles it and only then writes, followed by the CSS
 * and the description. The Replace functions work on a copy of the text and touch no file, so they
 * can be used on their own. The three outputs share one base name, and the XSL's link to its CSS
 * depends on that. The functions at the end build or tidy the file names.
 */
#include "model/cTemplateGeneration.h"

#include "platform/xml/XsltProcessor.h"
#include "services/XmlUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString YesNo(bool value)
{
    // Fixed English words the skeletons test for, never translated.
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString TrueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Later occurrences of the placeholder stay in the text, and a text without it is left unchanged.
// The inserted value is not searched again.
void ReplaceFirst(QString& text, const QString& placeholder, const QString& value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

QString WithSuffix(const QString& fileName, const QString& suffix)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    // The folder is cut from the string as it was given, not rebuilt. For "C:/t/list.xsl" that is
    // 13 - 8 = 5 characters, "C:/t/", and the suffix ".css" gives "C:/t/list.css". Only the last
    // extension goes: "a.b.xsl" becomes "a.b.css".
    const QString folder = fileName.left(fileName.size() - info.fileName().size());
    return folder + base + suffix;
}

// On failure the text keeps its former content, so it may be used only after true.
bool ReadText(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// Written with CR LF line breaks, as the sources are read.
bool WriteText(const QString& path, QString text, QString& error)
{
    // All breaks become LF first, then CR LF. Without the first step an existing CR LF would end
    // up as CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QFile file(path);
    // The flush pushes buffered bytes out while the error can still be reported; on closing, a
    // full disk would go unnoticed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush()) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}
} // namespace

namespace {
// A text the user or the system chose, where the skeleton has its
// placeholder: inside an XPath literal ('<NAME/>' in an attribute) as a
// literal of its own, anywhere else as escaped text. A quote, "&" or "<"
// in it never breaks the stylesheet.
void ReplaceWithText(QString& text, const QString& placeholder, const QString& value)
{
    const QString quoted = QLatin1Char('\'') + placeholder + QLatin1Char('\'');
    // The quoted form has to go first. The plain replacement would also hit the placeholder
    // between the quotes and leave the value inside the skeleton's own quotes, where an apostrophe
    // as in "Tom's list" would end the literal early.
    text.replace(quoted, XMLEncode(XPathStringLiteral(value), true));
    text.replace(placeholder, XMLEncode(value, true));
}
} // namespace

QString ReplaceXslPlaceholders(QString text, const TTemplateGenerateSettings& settings,
                               const TXslPlaceholderValues& values)
{
    // The cells are ready-made XSL markup and go in unescaped, unlike the title, which is text.
    // They are inserted first, so the replacements below also run over them.
    ReplaceFirst(text, QStringLiteral("<HEADERDATA/>"), values.headerData);
    ReplaceFirst(text, QStringLiteral("<BODYDATA/>"), values.bodyData);
    ReplaceWithText(text, QStringLiteral("<REPORTHEADER/>"), settings.reportTitle);
    text.replace(QStringLiteral("<SHOWREPORTDATE/>"), YesNo(settings.includeDate));
    ReplaceWithText(text, QStringLiteral("<STANDARDTEMPLATESFOLDER/>"), values.standardTemplatesFolder);
    // Folder removed and suffix swapped: "lists/report.xsl" links "report.css".
    // GenerateTemplateFiles derives the name of the CSS file by the same rule, so link and file
    // agree.
    ReplaceWithText(text, QStringLiteral("<STYLESHEET/>"), WithSuffix(QFileInfo(values.outputName).fileName(), ".css"));
    text.replace(QStringLiteral("<SHOWROWSHADING/>"), YesNo(settings.rowShading));
    // The same flag is given in two forms, Yes/No here and true/false in the next placeholder;
    // they must not be swapped, since a comparison in the skeleton depends on the exact word.
    text.replace(QStringLiteral("<SHOWTHUMBNAIL/>"), YesNo(settings.incThumbnails));
    text.replace(QStringLiteral("<THUMBNAILS/>"), TrueFalse(settings.incThumbnails));
    text.replace(QStringLiteral("<TABLECOLS/>"), QString::number(settings.tableCols));
    text.replace(QStringLiteral("<ITEMCOUNT/>"), QString::number(settings.itemCount));
    text.replace(QStringLiteral("<THUMBSHOWCAPTION/>"), TrueFalse(settings.thumbShowCaption));
    return text;
}

// Values go in as plain CSS text without XML escaping, at each occurrence. The font size is a bare
// number, 12 gives "12", so a unit has to stand in the skeleton.
QString ReplaceCssPlaceholders(QString text, const TTemplateGenerateSettings& settings)
{
    text.replace(QStringLiteral("<FONTNAME/>"), settings.fontName);
    text.replace(QStringLiteral("<FONTSIZE/>"), QString::number(settings.fontSize));
    text.replace(QStringLiteral("<BGCOLOR/>"), settings.bgColor);
    text.replace(QStringLiteral("<FONTCOLOR/>"), settings.fontColor);
    text.replace(QStringLiteral("<THUMBBGCOLOR/>"), settings.thumbBGColor);
    return text;
}

QString ReplaceCtiPlaceholders(QString text, const TTemplateGenerateSettings& settings, const QString& outputName,
                               const QString& templateType, int listType)
{
    // Escaped: "Tom & Jerry" as it stands would leave a description no
    // reader accepts, and the saved template would never be listed.
    ReplaceFirst(text, QStringLiteral("<DESCRIPTIONDATA/>"), XMLEncode(settings.description));
    ReplaceFirst(text, QStringLiteral("<FILENAMEDATA/>"), XMLEncode(outputName));
    ReplaceFirst(text, QStringLiteral("<TEMPLATETYPEDATA/>"), templateType);
    ReplaceFirst(text, QStringLiteral("<ITEMTYPEDATA/>"), QString::number(listType));
    ReplaceFirst(text, QStringLiteral("<TABLEROWS/>"), QString::number(settings.tableRows));
    ReplaceFirst(text, QStringLiteral("<TABLECOLS/>"), QString::number(settings.tableCols));
    ReplaceFirst(text, QStringLiteral("<ITEMCOUNT/>"), QString::number(settings.itemCount));
    // Lower-case words, the form in which TTemplate::LoadFromFile compares the flags of a
    // description.
    ReplaceFirst(text, QStringLiteral("<TABLEINCTHUMBS/>"), settings.tableIncThumbs ? "yes" : "no");
    return text;
}

bool GenerateTemplateFiles(const TTemplateGenerateSettings& settings, const TXslPlaceholderValues& values,
                           const QString& templateType, int listType, bool saveToList, const QString& inputXsl,
                           const QString& ctiSource, const QString& userFolder, QString& error)
{
    error.clear();
    // Only a file name: the outputs stay in the user's folder.
    const QString outputName = QFileInfo(values.outputName).fileName();
    // A path that ends in a delimiter, such as "lists/", has no file name and is refused here,
    // before a file is touched.
    if (outputName.isEmpty() || outputName == QLatin1String("..")) {
        error = QStringLiteral("%1: not a template file name").arg(values.outputName);
        return false;
    }
    // Plain joining: the user folder must end with a delimiter.
    const QString output = userFolder + outputName;
    QString text;
    if (ReadText(inputXsl, text)) {
        const QString xsl = ReplaceXslPlaceholders(text, settings, values);
        // A template that does not compile is never saved: the old file stays.
        TXsltProcessor check;
        // Compiles the same UTF-8 bytes that would be written, apart from line breaks. Returning
        // here leaves the CSS and the description untouched as well, so the old set stays
        // consistent.
        if (!check.LoadStylesheetFromBytes(xsl.toUtf8(), output)) {
            error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(output), check.ErrorText());
            return false;
        }
        if (!WriteText(output, xsl, error))
            return false;
    }
    // The read comes first in the condition, so the text is refilled before it is used. Without a
    // readable CSS source this step is skipped and the run goes on.
    if (ReadText(WithSuffix(inputXsl, ".css"), text) &&
        !WriteText(WithSuffix(output, ".css"), ReplaceCssPlaceholders(text, settings), error))
        return false;
    // The description is written last, so a failure in an earlier write does not leave a new list
    // entry for a template that was not finished.
    if (saveToList && ReadText(ctiSource, text) &&
        !WriteText(WithSuffix(output, ".cti"),
                   ReplaceCtiPlaceholders(text, settings, outputName, templateType, listType), error))
        return false;
    return true;
}

// "print" and "book" give "print_book_customlist.xsl". The name depends on nothing else, so each
// pair has one file, and generating it again overwrites it.
QString CustomTemplateFilename(const QString& templateType, const QString& listTypeName)
{
    return QStringLiteral("%1_%2_customlist.xsl").arg(templateType, listTypeName);
}

// Differs from the custom name in its ending, which keeps the two kinds from overwriting each
// other for the same type and list.
QString MyListTemplateFilename(const QString& templateType, const QString& listTypeName)
{
    return QStringLiteral("%1_%2_mylist.xsl").arg(templateType, listTypeName);
}

QString NormalisedTemplateFilename(const QString& entered, const QString& fallback)
{
    // Only a name: "../x" or a folder would write outside the user's
    // template folder.
    const QString name = QFileInfo(entered.trimmed()).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallback;
    // Whatever extension was typed is replaced: "../list.html" becomes "list.xsl", and "list" gets
    // the extension added. In "my.report" the part after the dot counts as extension, which gives
    // "my.xsl". The fallback above is returned as it is.
    return WithSuffix(name, QStringLiteral(".xsl"));
}
