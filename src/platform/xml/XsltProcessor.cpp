#include "platform/xml/XsltProcessor.h"
#include "platform/files/RegularFile.h"

#include "platform/xml/XmlArena.h"
#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex gReadableMutex;
std::function<QStringList()> gReadableFolders;

QStringList ReadableFolders()
{
    std::function<QStringList()> source;
    {
        std::lock_guard lock(gReadableMutex);
        source = gReadableFolders;
    }
    return source ? source() : QStringList();
}

// The local file a stylesheet names, or nothing for an address of any
// other kind (the network is never read).
QString LocalPathOfUri(const QByteArray& uri)
{
    if (uri.isEmpty())
        return QString();
    const QUrl url = QUrl::fromEncoded(uri);
    if (url.scheme().isEmpty()) {
        // A path built from the stylesheet's own has its blanks and other
        // such characters escaped.
        const QString path = QString::fromUtf8(uri);
        return QFileInfo::exists(path) ? path : QUrl::fromPercentEncoding(uri);
    }
    if (url.scheme() == QLatin1String("file") && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return url.toLocalFile();
    return QString();
}

// Whether the file lies in one of the folders stylesheets may read, after
// links and ".." are resolved.
bool IsReadableByStylesheets(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const QString& folder : ReadableFolders()) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Every document a stylesheet pulls in (xsl:include, xsl:import, document())
// comes through here: only readable folders, only regular files, and parsed
// with the same refusal of entities as the stylesheet itself, never with
// external DTDs or entity substitution.
xmlDocPtr LoadIncludedDocument(const xmlChar* uri, xmlDictPtr dict, int options, void*, xsltLoadType)
{
    const QString path = LocalPathOfUri(QByteArray(reinterpret_cast<const char*>(uri)));
    if (path.isEmpty() || !IsReadableByStylesheets(path))
        return nullptr;
    QByteArray bytes;
    QString error;
    if (!ReadRegularXmlFile(path, bytes, error))
        return nullptr;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    // The documents of one stylesheet share its dictionary of names.
    if (dict) {
        if (parser->dict)
            xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE);
    options |= XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
    bool entitiesRefused = false;
    const QByteArray url = QFile::encodeName(path);
    xmlDocPtr doc = ReadXmlMemoryRefusingEntities(parser, bytes, url.constData(), options, entitiesRefused);
    xmlFreeParserCtxt(parser);
    return doc;
}

void RegisterExtensionsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        exsltRegisterAll();
        xsltSetLoaderFunc(LoadIncludedDocument);
    });
}

int Deny(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char*)
{
    return 0;
}

// The network and every kind of writing are refused; which local files may
// be read the document loader decides.
xsltSecurityPrefsPtr CreateSecurityPrefs()
{
    xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, Deny);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, Deny);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, Deny);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, Deny);
    return prefs;
}

// Collects the messages of one transformation (xsl:message, run-time
// errors) so that the caller can show them.
void CollectTransformMessage(void* context, const char* format, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    *static_cast<QString*>(context) += QString::fromUtf8(buffer);
}

} // namespace

QByteArray XPathStringLiteral(const QByteArray& value)
{
    // A text with both quote kinds cannot be one XPath literal: concat() it.
    if (!value.contains('\''))
        return '\'' + value + '\'';
    if (!value.contains('"'))
        return '"' + value + '"';
    QByteArray result = "concat(";
    const QList<QByteArray> parts = value.split('\'');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += ", \"'\", ";
        result += '\'' + parts.at(i) + '\'';
    }
    return result + ')';
}

QString XPathStringLiteral(const QString& value)
{
    return QString::fromUtf8(XPathStringLiteral(value.toUtf8()));
}

struct TXsltProcessor::Stylesheet {
    xsltStylesheetPtr sheet = nullptr;
    ~Stylesheet()
    {
        if (sheet)
            xsltFreeStylesheet(sheet);
    }
};

TXsltProcessor::TXsltProcessor()
{
    RegisterExtensionsOnce();
}

TXsltProcessor::~TXsltProcessor() = default;

void SetStylesheetReadableFolders(std::function<QStringList()> folders)
{
    std::lock_guard lock(gReadableMutex);
    gReadableFolders = std::move(folders);
}

bool ReadRegularXmlFile(const QString& path, QByteArray& bytes, QString& error)
{
    bytes.clear();
    QFile file;
    if (!OpenRegularFileForReading(file, path, error))
        return false;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool TXsltProcessor::LoadStylesheetFromFile(const QString& path)
{
    QByteArray bytes;
    QString error;
    if (!ReadRegularXmlFile(path, bytes, error)) {
        mError = QStringLiteral("Cannot read stylesheet %1").arg(path);
        return false;
    }
    return LoadStylesheetFromBytes(bytes, path);
}

bool TXsltProcessor::LoadStylesheetFromBytes(const QByteArray& bytes, const QString& baseFile)
{
    ClearStylesheet();
    mError.clear();
    // The compiled stylesheet outlives any arena's use.
    const TXmlArenaPause heap;
    const QByteArray base = baseFile.toUtf8();
    // Parsed as every document of the program is: a stylesheet that declares
    // entities is refused (libxslt drops their references from its output
    // anyway, and nested ones would expand without bound).
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
    bool entitiesRefused = false;
    xmlDocPtr doc = ReadXmlMemoryRefusingEntities(parser.get(), bytes, base.isEmpty() ? nullptr : base.constData(),
                                                  XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR,
                                                  entitiesRefused);
    if (!doc) {
        const QString name = baseFile.isEmpty() ? QString() : baseFile + QLatin1Char(' ');
        mError = entitiesRefused ? QStringLiteral("The stylesheet %1declares entities, which are not read.").arg(name)
                                 : QStringLiteral("The stylesheet is not well-formed XML.");
        return false;
    }
    // The stylesheet takes the document over when it compiles.
    xsltStylesheetPtr sheet = xsltParseStylesheetDoc(doc);
    if (!sheet) {
        xmlFreeDoc(doc);
        mError = QStringLiteral("The stylesheet cannot be compiled.");
        return false;
    }
    mStylesheet = std::make_unique<Stylesheet>();
    mStylesheet->sheet = sheet;
    return true;
}

bool TXsltProcessor::HasStylesheet() const
{
    return mStylesheet != nullptr;
}

void TXsltProcessor::ClearStylesheet()
{
    mStylesheet.reset();
}

void TXsltProcessor::SetParameter(const QString& name, const QString& value)
{
    SetRawParameter(name.toUtf8(), XPathStringLiteral(value.toUtf8()));
}

void TXsltProcessor::SetNumberParameter(const QString& name, double value)
{
    SetRawParameter(name.toUtf8(), QByteArray::number(value, 'g', 17));
}

void TXsltProcessor::SetBooleanParameter(const QString& name, bool value)
{
    SetRawParameter(name.toUtf8(), value ? QByteArrayLiteral("true()") : QByteArrayLiteral("false()"));
}

void TXsltProcessor::SetRawParameter(const QByteArray& key, const QByteArray& expression)
{
    for (auto& parameter : mParameters)
        if (parameter.first == key) {
            parameter.second = expression;
            return;
        }
    mParameters.append({key, expression});
}

bool TXsltProcessor::Transform(QByteArray& output)
{
    if (!mSource) {
        mError = QStringLiteral("No source document.");
        return false;
    }
    return Transform(*mSource, output);
}

bool TXsltProcessor::Transform(const TXmlDocument& source, QByteArray& output)
{
    output.clear();
    mError.clear();
    if (!mStylesheet) {
        mError = QStringLiteral("No stylesheet.");
        return false;
    }
    if (!source.doc()) {
        mError = QStringLiteral("The source document is empty.");
        return false;
    }
    std::vector<const char*> params;
    for (const auto& parameter : mParameters) {
        params.push_back(parameter.first.constData());
        params.push_back(parameter.second.constData());
    }
    params.push_back(nullptr);

    xsltTransformContextPtr context = xsltNewTransformContext(mStylesheet->sheet, source.doc());
    xsltSecurityPrefsPtr security = CreateSecurityPrefs();
    xsltSetCtxtSecurityPrefs(security, context);
    QString messages;
    xsltSetTransformErrorFunc(context, &messages, CollectTransformMessage);
    xmlDocPtr result = xsltApplyStylesheetUser(mStylesheet->sheet, source.doc(), params.data(), nullptr, nullptr,
                                               context);
    const bool failed = !result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(security);
    if (failed) {
        if (result)
            xmlFreeDoc(result);
        mError = messages.trimmed().isEmpty() ? QStringLiteral("The transformation failed.")
                                              : QStringLiteral("The transformation failed: %1").arg(messages.trimmed());
        return false;
    }
    xmlChar* text = nullptr;
    int length = 0;
    xsltSaveResultToString(&text, &length, result, mStylesheet->sheet);
    if (text) {
        output = QByteArray(reinterpret_cast<const char*>(text), length);
        xmlFree(text);
    }
    xmlFreeDoc(result);
    return true;
}
