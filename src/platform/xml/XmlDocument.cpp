#include "platform/xml/XmlDocument.h"

#include "platform/xml/XmlArena.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace {

const xmlChar* X(const QByteArray& utf8)
{
    return reinterpret_cast<const xmlChar*>(utf8.constData());
}

QString FromX(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Takes ownership of a string libxml2 allocated.
QString TakeX(xmlChar* text)
{
    QString result = FromX(text);
    if (text)
        xmlFree(text);
    return result;
}

bool IsElement(const xmlNode* node, const QByteArray& tag)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return false;
    return tag.isEmpty() || xmlStrcmp(node->name, X(tag)) == 0;
}

void CollectDescendants(xmlNode* parent, const QByteArray& tag, std::vector<TXmlElement>& found)
{
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, tag))
            found.emplace_back(child);
        CollectDescendants(child, tag, found);
    }
}

xmlNode* FindDescendant(xmlNode* parent, const QByteArray& tag)
{
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (IsElement(child, tag))
            return child;
        if (xmlNode* deeper = FindDescendant(child, tag))
            return deeper;
    }
    return nullptr;
}

// libxml2 sets up its global state once, before any thread parses.
void EnsureParserInitialised()
{
    static const bool initialised = [] {
        InstallXmlArenaAllocator();
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

// No network, no external entities or DTD loading: outside files can not
// make the parser read other files or addresses.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// A declared entity stops the parse at its declaration: references to it
// would be expanded at every read of a text, so that a few kilobytes of
// nested references can ask for gigabytes. The flag of the parse running on
// this thread records why it stopped.
thread_local bool* tEntitiesRefused = nullptr;

void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    if (tEntitiesRefused)
        *tEntitiesRefused = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

void RefuseUnparsedEntityDeclaration(void* context, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    RefuseEntityDeclaration(context, nullptr, 0, nullptr, nullptr, nullptr);
}

void RefuseXmlEntityDeclarations(xmlParserCtxt* context)
{
    if (!context->sax)
        return;
    context->sax->entityDecl = RefuseEntityDeclaration;
    context->sax->unparsedEntityDecl = RefuseUnparsedEntityDeclaration;
}

} // namespace

QString XmlCharactersOnly(QString text)
{
    // In place, and only once something must go: most texts are clean and
    // stay shared, and a large reply is not copied once more.
    const qsizetype size = text.size();
    const auto allowed = [](char16_t c) {
        return c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    };
    qsizetype i = 0;
    for (const QChar* data = text.constData(); i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && data[i + 1].isLowSurrogate())
            ++i;
        else if (!allowed(c))
            break;
    }
    if (i == size)
        return text;
    qsizetype kept = i;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                text[kept++] = QChar(c);
                text[kept++] = text.at(++i);
            }
            continue;
        }
        if (allowed(c))
            text[kept++] = QChar(c);
    }
    text.truncate(kept);
    return text;
}

QString XmlEntitiesRefusedText()
{
    return QStringLiteral("The document declares entities, which are not read");
}

_xmlDoc* ReadXmlMemoryRefusingEntities(_xmlParserCtxt* context, const QByteArray& bytes, const char* url, int options,
                                       bool& entitiesRefused)
{
    entitiesRefused = false;
    if (!context)
        return nullptr;
    RefuseXmlEntityDeclarations(context);
    tEntitiesRefused = &entitiesRefused;
    xmlDoc* parsed = xmlCtxtReadMemory(context, bytes.constData(), static_cast<int>(bytes.size()), url, nullptr,
                                       options);
    tEntitiesRefused = nullptr;
    if (parsed && entitiesRefused) {
        xmlFreeDoc(parsed);
        parsed = nullptr;
    }
    return parsed;
}

// --- TXmlElement ---

QString TXmlElement::TagName() const
{
    return mNode ? FromX(mNode->name) : QString();
}

QString TXmlElement::Text() const
{
    return mNode ? TakeX(xmlNodeGetContent(mNode)) : QString();
}

bool TXmlElement::HasAttribute(const QString& name) const
{
    return mNode && xmlHasProp(mNode, X(name.toUtf8())) != nullptr;
}

QString TXmlElement::Attribute(const QString& name) const
{
    return mNode ? TakeX(xmlGetProp(mNode, X(name.toUtf8()))) : QString();
}

void TXmlElement::SetAttribute(const QString& name, const QString& value)
{
    if (mNode)
        xmlSetProp(mNode, X(name.toUtf8()), X(XmlCharactersOnly(value).toUtf8()));
}

void TXmlElement::RemoveAttribute(const QString& name)
{
    if (mNode)
        xmlUnsetProp(mNode, X(name.toUtf8()));
}

TXmlElement TXmlElement::AppendChild(const QString& tag)
{
    if (!mNode)
        return {};
    return TXmlElement(xmlNewChild(mNode, nullptr, X(tag.toUtf8()), nullptr));
}

void TXmlElement::AppendText(const QString& text)
{
    if (!mNode)
        return;
    const QByteArray utf8 = XmlCharactersOnly(text).toUtf8();
    xmlAddChild(mNode, xmlNewTextLen(X(utf8), utf8.size()));
}

void TXmlElement::SetText(const QString& text)
{
    if (!mNode)
        return;
    // Emptied first, then added as a text node: the text is never read as markup.
    xmlNodeSetContent(mNode, nullptr);
    AppendText(text);
}

void TXmlElement::AppendCData(const QString& text)
{
    if (!mNode)
        return;
    const QByteArray utf8 = XmlCharactersOnly(text).toUtf8();
    xmlAddChild(mNode, xmlNewCDataBlock(mNode->doc, X(utf8), utf8.size()));
}

TXmlElement TXmlElement::Parent() const
{
    if (!mNode || !mNode->parent || mNode->parent->type != XML_ELEMENT_NODE)
        return {};
    return TXmlElement(mNode->parent);
}

TXmlElement TXmlElement::FirstChildElement(const QString& tag) const
{
    if (!mNode)
        return {};
    const QByteArray name = tag.toUtf8();
    for (xmlNode* child = mNode->children; child; child = child->next)
        if (IsElement(child, name))
            return TXmlElement(child);
    return {};
}

TXmlElement TXmlElement::NextSiblingElement(const QString& tag) const
{
    if (!mNode)
        return {};
    const QByteArray name = tag.toUtf8();
    for (xmlNode* sibling = mNode->next; sibling; sibling = sibling->next)
        if (IsElement(sibling, name))
            return TXmlElement(sibling);
    return {};
}

std::vector<TXmlElement> TXmlElement::ChildElements(const QString& tag) const
{
    std::vector<TXmlElement> result;
    if (!mNode)
        return result;
    const QByteArray name = tag.toUtf8();
    for (xmlNode* child = mNode->children; child; child = child->next)
        if (IsElement(child, name))
            result.emplace_back(child);
    return result;
}

std::vector<TXmlElement> TXmlElement::ElementsByTagName(const QString& tag) const
{
    std::vector<TXmlElement> result;
    if (mNode)
        CollectDescendants(mNode, tag.toUtf8(), result);
    return result;
}

TXmlElement TXmlElement::FindElement(const QString& tag, bool directChildrenOnly) const
{
    if (!mNode)
        return {};
    if (directChildrenOnly)
        return FirstChildElement(tag);
    return TXmlElement(FindDescendant(mNode, tag.toUtf8()));
}

// --- TXmlDocument ---

TXmlDocument::TXmlDocument()
{
    EnsureParserInitialised();
    Clear();
}

TXmlDocument::~TXmlDocument()
{
    if (mDoc)
        xmlFreeDoc(mDoc);
}

TXmlDocument::TXmlDocument(TXmlDocument&& other) noexcept
    : mDoc(other.mDoc), mError(std::move(other.mError)), mEntitiesRefused(other.mEntitiesRefused)
{
    other.mDoc = nullptr;
}

TXmlDocument& TXmlDocument::operator=(TXmlDocument&& other) noexcept
{
    if (this != &other) {
        if (mDoc)
            xmlFreeDoc(mDoc);
        mDoc = other.mDoc;
        mError = std::move(other.mError);
        mEntitiesRefused = other.mEntitiesRefused;
        other.mDoc = nullptr;
    }
    return *this;
}

void TXmlDocument::Clear()
{
    if (mDoc)
        xmlFreeDoc(mDoc);
    mDoc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

namespace {

// One parser per thread, reset for each document: a new parser allocates
// its buffers and name table each time, and a collection file holds one
// small document per item.
class TThreadParser {
public:
    ~TThreadParser()
    {
        if (mContext)
            xmlFreeParserCtxt(mContext);
    }
    xmlParserCtxt* Context()
    {
        if (!mContext)
            mContext = xmlNewParserCtxt();
        return mContext;
    }

private:
    xmlParserCtxt* mContext = nullptr;
};

} // namespace

bool TXmlDocument::LoadFromBytes(const QByteArray& bytes, TUse use)
{
    const int options = use == TUse::ReadOnly ? kParseOptions | XML_PARSE_COMPACT : kParseOptions;
    mError.clear();
    mEntitiesRefused = false;
    // A parsed document, and the thread's parser, may outlive an arena's use.
    const TXmlArenaPause heap;
    thread_local TThreadParser parser;
    xmlParserCtxt* context = parser.Context();
    xmlResetLastError();
    xmlDoc* parsed = ReadXmlMemoryRefusingEntities(context, bytes, nullptr, options, mEntitiesRefused);
    if (!parsed) {
        const xmlError* error = context ? xmlCtxtGetLastError(context) : nullptr;
        if (!error || !error->message)
            error = xmlGetLastError();
        if (mEntitiesRefused)
            mError = XmlEntitiesRefusedText();
        else
            mError = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                             : QStringLiteral("Invalid XML document");
        Clear();
        return false;
    }
    if (mDoc)
        xmlFreeDoc(mDoc);
    mDoc = parsed;
    return true;
}

bool TXmlDocument::LoadFromString(const QString& text, TUse use)
{
    QString body = text;
    // The text is handed over as UTF-8, whatever an old declaration says.
    if (body.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = body.indexOf(QLatin1String("?>"));
        if (end >= 0)
            body.remove(0, end + 2);
    }
    return LoadFromBytes(body.toUtf8(), use);
}

bool TXmlDocument::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        mError = file.errorString();
        mEntitiesRefused = false;
        Clear();
        return false;
    }
    return LoadFromBytes(file.readAll());
}

TXmlElement TXmlDocument::CreateDocumentElement(const QString& tag)
{
    xmlNode* root = xmlNewDocNode(mDoc, nullptr, X(tag.toUtf8()), nullptr);
    xmlNode* old = xmlDocSetRootElement(mDoc, root);
    if (old)
        xmlFreeNode(old);
    return TXmlElement(root);
}

TXmlElement TXmlDocument::DocumentElement() const
{
    return TXmlElement(mDoc ? xmlDocGetRootElement(mDoc) : nullptr);
}

void TXmlDocument::AddProcessingInstruction(const QString& target, const QString& data)
{
    if (!mDoc)
        Clear();
    xmlNode* instruction = xmlNewDocPI(mDoc, X(target.toUtf8()), X(data.toUtf8()));
    if (!instruction)
        return;
    if (xmlNode* root = xmlDocGetRootElement(mDoc))
        xmlAddPrevSibling(root, instruction);
    else
        xmlAddChild(reinterpret_cast<xmlNode*>(mDoc), instruction);
}

std::vector<TXmlDocument::TProcessingInstruction> TXmlDocument::ProcessingInstructions() const
{
    std::vector<TProcessingInstruction> result;
    if (!mDoc)
        return result;
    for (xmlNode* node = mDoc->children; node; node = node->next)
        if (node->type == XML_PI_NODE)
            result.push_back({FromX(node->name), FromX(node->content)});
    return result;
}

QByteArray TXmlDocument::ToBytes(bool indent) const
{
    if (!mDoc)
        return {};
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(mDoc, &text, &size, "UTF-8", indent ? 1 : 0);
    QByteArray result(reinterpret_cast<const char*>(text), size);
    if (text)
        xmlFree(text);
    return result;
}

QString TXmlDocument::ToString(bool indent) const
{
    return QString::fromUtf8(ToBytes(indent));
}
