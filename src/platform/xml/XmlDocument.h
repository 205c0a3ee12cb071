#pragma once
// A small XML document model on libxml2: what the program's XML readers and
// builders need (elements, attributes, text, CDATA, child iteration), no more.
// A TXmlDocument owns its tree; TXmlElement is a light handle into it that
// stays valid while the document lives and is null when nothing was found.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlParserCtxt;

class TXmlElement {
public:
    TXmlElement() = default;
    explicit TXmlElement(_xmlNode* node) : mNode(node) {}

    bool isNull() const { return mNode == nullptr; }
    explicit operator bool() const { return mNode != nullptr; }
    bool operator==(const TXmlElement& other) const { return mNode == other.mNode; }

    QString TagName() const;
    // All text below the element (text and CDATA of every descendant).
    QString Text() const;

    bool HasAttribute(const QString& name) const;
    // Empty for a null element or a missing attribute.
    QString Attribute(const QString& name) const;
    void SetAttribute(const QString& name, const QString& value);
    void RemoveAttribute(const QString& name);

    // New last child element; null when this element is null.
    TXmlElement AppendChild(const QString& tag);
    void AppendText(const QString& text);
    // The element's content becomes the text alone (children removed).
    void SetText(const QString& text);
    void AppendCData(const QString& text);

    TXmlElement Parent() const;
    // Element children, in order; an empty tag matches every element.
    TXmlElement FirstChildElement(const QString& tag = QString()) const;
    TXmlElement NextSiblingElement(const QString& tag = QString()) const;
    std::vector<TXmlElement> ChildElements(const QString& tag = QString()) const;
    // Elements with the tag anywhere below this one, in document order.
    std::vector<TXmlElement> ElementsByTagName(const QString& tag) const;
    // The first element with the tag: among the direct children, or at any
    // depth below (document order).
    TXmlElement FindElement(const QString& tag, bool directChildrenOnly) const;

    _xmlNode* node() const { return mNode; }

private:
    _xmlNode* mNode = nullptr;
};

// While one is alive, the element's direct children and descendants are
// found by name from a table made once (on this thread, for that element
// only): for an element a reader asks for many names. The subtree must not
// change meanwhile.
class TXmlNamesIndexScope {
public:
    explicit TXmlNamesIndexScope(const TXmlElement& element);
    ~TXmlNamesIndexScope();
    TXmlNamesIndexScope(const TXmlNamesIndexScope&) = delete;
    TXmlNamesIndexScope& operator=(const TXmlNamesIndexScope&) = delete;
};

class TXmlDocument {
public:
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;
    TXmlDocument(TXmlDocument&&) noexcept;
    TXmlDocument& operator=(TXmlDocument&&) noexcept;

    // Parses bytes (encoding from the declaration or a byte-order mark, UTF-8
    // by default). Never fetches anything from the network and never expands
    // external entities. False, with ErrorText set, when the text is not
    // well-formed or declares entities (EntitiesRefused); the document is
    // then empty.
    // A document only read, never changed, may keep its small texts inside
    // their nodes: fewer allocations for documents read by the thousand.
    enum class TUse { Edit, ReadOnly };
    bool LoadFromBytes(const QByteArray& bytes, TUse use = TUse::Edit);
    bool LoadFromString(const QString& text, TUse use = TUse::Edit);
    bool LoadFromFile(const QString& path);
    QString ErrorText() const { return mError; }
    // Whether the last load was refused because the text declares entities.
    bool EntitiesRefused() const { return mEntitiesRefused; }

    void Clear();
    // Replaces the document element by a new one with the tag.
    TXmlElement CreateDocumentElement(const QString& tag);
    TXmlElement DocumentElement() const;
    // A processing instruction at document level, before the document
    // element ("xml-stylesheet" and its data). The declaration is not one:
    // ToBytes always writes it.
    void AddProcessingInstruction(const QString& target, const QString& data);
    struct TProcessingInstruction {
        QString target;
        QString data;
    };
    // The document-level processing instructions, in order.
    std::vector<TProcessingInstruction> ProcessingInstructions() const;

    // The document as UTF-8 text with a declaration.
    QByteArray ToBytes(bool indent = true) const;
    QString ToString(bool indent = true) const;

    // The libxml2 document, for the XSLT processor; null when empty.
    _xmlDoc* doc() const { return mDoc; }

private:
    _xmlDoc* mDoc = nullptr;
    QString mError;
    bool mEntitiesRefused = false;
};

// The text with every character XML 1.0 does not allow dropped: C0 controls
// other than tab, line feed and carriage return, U+FFFE, U+FFFF and lone
// surrogates. Every writer of the program's XML passes texts through it, so
// that what it writes always reads back (old text files bring form feeds).
QString XmlCharactersOnly(QString text);

// Every parse of the program refuses documents that declare entities (a
// document of a few kilobytes with nested entities expands to gigabytes).
// The error text of such a refusal:
QString XmlEntitiesRefusedText();
// xmlCtxtReadMemory with that refusal: null, with entitiesRefused set, for a
// document that declares an entity; null for any other parse error.
_xmlDoc* ReadXmlMemoryRefusingEntities(_xmlParserCtxt* context, const QByteArray& bytes, const char* url, int options,
                                       bool& entitiesRefused);
