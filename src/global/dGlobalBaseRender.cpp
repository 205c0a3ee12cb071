// Details pages of the global data module: item XML through a template's
// XSL into HTML, adapted to the program and shown in a browser control.
#include "global/dGlobalBase.h"

#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "platform/browser/WebBrowserControl.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/BrowserUtils.h"
#include "services/Errors.h"
#include "services/FileUtils.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <QFile>

namespace {
const QString kDocType = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"  \"https://www.w3.org/TR/html4/loose.dtd\">");

// The folder part of a file name, with its trailing separator.
QString FolderOf(const QString& fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

bool WriteDebugFiles()
{
    return Prefs && Prefs->WriteDebugFiles();
}

void WriteDebugBytes(const QString& fileName, const QByteArray& bytes)
{
    const QString path = QDir(Prefs->DebugFilesFolder()).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EAppError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

// A debug copy as plain text in the system's 8-bit encoding, followed by one
// line break. Raises EAppError when it cannot be written.
void WriteDebugText(const QString& fileName, const QString& text)
{
    const QString path = QDir(Prefs->DebugFilesFolder()).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EAppError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    file.write((text + QLatin1Char('\n')).toLocal8Bit());
}

QString ErrorPage(const QString& message)
{
    // The head's onload hook has nothing to set up on an error page, which
    // loads no page script; an empty definition keeps it free of a script error.
    return QStringLiteral("%1<script>function initPage() {}</script>%2</body></html>")
        .arg(TdmGlobalBase::ErrorPageHead(), message);
}

QString DecodeHtmlOutput(const QByteArray& output)
{
    QByteArray bytes = output;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// The collection's template texts and field list under the first item
// element, for the XSL to use.
void EnrichItemDocument(TXmlDocument& document)
{
    TRootItem* root = CurrentRoot();
    if (!root)
        return;
    const QString infoTag = root->getXMLItemTag() + QStringLiteral("info");
    TXmlElement info = document.DocumentElement();
    if (info.TagName() != infoTag) {
        const std::vector<TXmlElement> found = info.ElementsByTagName(infoTag);
        info = found.empty() ? TXmlElement() : found.front();
    }
    if (info.isNull())
        return;
    TXmlElement texts = info.AppendChild(QStringLiteral("localizedtemplatetexts"));
    root->AddTemplateTextsToXMLNode(texts);
    TXmlElement metadata = info.AppendChild(root->getXMLItemTag() + QStringLiteral("metadata"));
    root->AddMetaDataToXMLNode(metadata);
}

void InsertDocType(QString& page)
{
    const qsizetype html = page.indexOf(QLatin1String("<HTML"), 0, Qt::CaseInsensitive);
    if (html >= 0)
        page.insert(html, kDocType);
}
} // namespace

QString TdmGlobalBase::ErrorPageHead()
{
    return QStringLiteral(
        "<html><body class=\"backdrop-default\" onload=\"initPage();\" link=\"#FDDB2B\" alink=\"#FDDB2B\" "
        "vlink=\"#FDDB2B\" style=\"background-color: #046688;color: #ffffff;font-size: 8pt;margin: 10px 10px 10px "
        "10px;\">");
}

QString TdmGlobalBase::RenderXMLToHTML(const QString& pXml, const TTemplate* pTemplate,
                                       const TStyleSheetItem* pStyleSheet, int pPageWidth, int pPageHeight,
                                       bool pAllowFindCover)
{
    if (!pTemplate || !pStyleSheet)
        return {};
    if (WriteDebugFiles())
        WriteDebugText(QStringLiteral("renderxmldoc.xml"), pXml);
    const QString xslFile = pTemplate->GetFileName();
    if (xslFile.isEmpty() || pXml.isEmpty())
        return {};

    // One document and processor per rendering; the module's shared ones
    // may be in use by the caller.
    TXmlDocument document;
    TXsltProcessor processor;
    processor.SetSourceDocument(&document);
    QString page;
    try {
        if (!document.LoadFromString(pXml)) {
            page = ErrorPage(document.ErrorText() + QStringLiteral("<br>"));
        } else {
            EnrichItemDocument(document);
            if (WriteDebugFiles())
                WriteDebugBytes(QStringLiteral("renderxmloutput.xml"), document.ToBytes());
            // A stylesheet that is missing or does not compile gives the
            // error page rather than an empty or stale page.
            if (!processor.LoadStylesheetFromFile(xslFile))
                throw EAppError(processor.ErrorText());
            processor.ClearParameters();
            processor.SetNumberParameter(QStringLiteral("pageheight"), pPageHeight);
            processor.SetNumberParameter(QStringLiteral("pagewidth"), pPageWidth);
            processor.SetParameter(QStringLiteral("stylesheet"), pStyleSheet->mFilename);
            processor.SetParameter(QStringLiteral("mybasepath"), FolderOf(xslFile));
            processor.SetBooleanParameter(QStringLiteral("allowfindcover"), pAllowFindCover);
            QByteArray output;
            if (!processor.Transform(output))
                throw EAppError(processor.ErrorText());
            page = DecodeHtmlOutput(output);
            if (WriteDebugFiles())
                WriteDebugBytes(QStringLiteral("renderxml.html"), output);
        }
    } catch (const EAppError& error) {
        page = ErrorPage(error.message());
    } catch (const std::exception& error) {
        page = ErrorPage(QString::fromUtf8(error.what()));
    }
    if (pTemplate->mHtmlExtComp)
        InsertDocType(page);
    return page;
}

void TdmGlobalBase::RenderXML(const QString& pXml, TWebBrowserControl* pWebBrowser, const TTemplate* pTemplate,
                              const TStyleSheetItem* pStyleSheet, QObject* /*pForm: owns nothing here*/,
                              int pPageWidth, int pPageHeight, bool pAllowFindCover)
{
    if (!pTemplate || !pStyleSheet)
        return;
    const QString page = RenderXMLToHTML(pXml, pTemplate, pStyleSheet, pPageWidth, pPageHeight, pAllowFindCover);
    if (page.isEmpty())
        return;
    ShowHTML(pWebBrowser, pTemplate, page);
}

QString TdmGlobalBase::AdaptHTML(const TTemplate* pTemplate, const QString& pHTML)
{
    QString page = pHTML;
    const qsizetype link = page.indexOf(QLatin1String("<LINK"), 0, Qt::CaseInsensitive);
    if (link >= 0 && pTemplate)
        page.insert(link, QStringLiteral("<BASE href=\"%1\"/>").arg(PathToFileURL(FolderOf(pTemplate->GetFileName()))));
    const qsizetype body = page.indexOf(QLatin1String("<BODY"), 0, Qt::CaseInsensitive);
    if (body >= 0) {
        const QString fontName = Prefs ? Prefs->UserFontName() : QString();
        // A size not chosen yet is the default list size, as the fonts of
        // the windows use it.
        int fontSize = Prefs ? Prefs->UserFontSize() : -1;
        if (fontSize < 0)
            fontSize = 10;
        page.insert(body + 5, QStringLiteral(" style=\"font-family: %1; font-size:%2; overflow: auto\"")
                                  .arg(XMLEncode(fontName))
                                  .arg(fontSize - 2));
    }
    try {
        page = InlineScriptFiles(page);
    } catch (const EAppError& error) {
        page = ErrorPage(error.message());
    }
    if (WriteDebugFiles())
        WriteDebugText(QStringLiteral("renderhtml.html"), page);
    return page;
}

void TdmGlobalBase::ShowHTML(TWebBrowserControl* pWebBrowser, const TTemplate* pTemplate, const QString& pHTML)
{
    const QString page = AdaptHTML(pTemplate, pHTML);
    if (!pWebBrowser)
        return;
    // The template's folder is the page's origin, so that its local
    // stylesheets and pictures may load.
    const QUrl base = pTemplate ? QUrl::fromLocalFile(FolderOf(pTemplate->GetFileName())) : QUrl();
    ShowHTMLInWebBrowser(pWebBrowser, page, base);
    pWebBrowser->SetControlVisible(true);
}
