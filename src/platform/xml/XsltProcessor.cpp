#include "platform/xml/XsltProcessor.h"

#include "platform/xml/XmlDocument.h"

#include <QFile>
#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {
void RegisterExtensionsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { exsltRegisterAll(); });
}

int Deny(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char*)
{
    return 0;
}

// Local files may be read; the network and every kind of writing are refused.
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

QByteArray QuotedXPathString(const QByteArray& value)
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
} // namespace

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

bool TXsltProcessor::LoadStylesheetFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        mError = QStringLiteral("Cannot read stylesheet %1").arg(path);
        return false;
    }
    return LoadStylesheetFromBytes(file.readAll(), path);
}

bool TXsltProcessor::LoadStylesheetFromBytes(const QByteArray& bytes, const QString& baseFile)
{
    ClearStylesheet();
    mError.clear();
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
    SetRawParameter(name.toUtf8(), QuotedXPathString(value.toUtf8()));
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
