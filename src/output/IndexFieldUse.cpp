#include "output/IndexFieldUse.h"

#include "platform/xml/XmlDocument.h"

#include <QFile>
#include <libxml/tree.h>
#include <map>
#include <vector>

namespace {
const char* const kXslNamespace = "http://www.w3.org/1999/XSL/Transform";
// The items lie at this depth of the items XML (info / list / item); nothing
// at or above it is trimmed, so a wildcard that stays there is harmless.
constexpr int kItemDepth = 3;
constexpr int kUnknownDepth = -1000;

enum class TTokenKind { Name, Star, Slash, DoubleSlash, Dot, DotDot, At, LParen, RParen, LBracket, RBracket, Comma,
                        ColonColon, Literal, Number, Variable, Operator, End };

struct TToken {
    TTokenKind kind = TTokenKind::End;
    QString text;
};

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// The lexical rules of XPath 1.0; false on text it cannot read.
bool Tokenize(const QString& s, std::vector<TToken>& tokens)
{
    // "*" and a name are operators after anything but these (or nothing).
    const auto operatorPosition = [&tokens]() {
        if (tokens.empty())
            return false;
        switch (tokens.back().kind) {
        case TTokenKind::At:
        case TTokenKind::ColonColon:
        case TTokenKind::LParen:
        case TTokenKind::LBracket:
        case TTokenKind::Comma:
        case TTokenKind::Operator:
        case TTokenKind::Slash:
        case TTokenKind::DoubleSlash:
            return false;
        default:
            return true;
        }
    };
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const auto two = [&](const char* pair) { return i + 1 < n && c == QLatin1Char(pair[0]) && s.at(i + 1) == QLatin1Char(pair[1]); };
        TToken token;
        if (two("//")) {
            token = {TTokenKind::DoubleSlash, {}};
            i += 2;
        } else if (two("::")) {
            token = {TTokenKind::ColonColon, {}};
            i += 2;
        } else if (two("..")) {
            token = {TTokenKind::DotDot, {}};
            i += 2;
        } else if (two("!=") || two("<=") || two(">=")) {
            token = {TTokenKind::Operator, s.mid(i, 2)};
            i += 2;
        } else if (c == QLatin1Char('.') && !(i + 1 < n && s.at(i + 1).isDigit())) {
            token = {TTokenKind::Dot, {}};
            ++i;
        } else if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = i;
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                ++i;
            token = {TTokenKind::Number, s.mid(start, i - start)};
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                return false;
            token = {TTokenKind::Literal, s.mid(i + 1, end - i - 1)};
            i = end + 1;
        } else if (c == QLatin1Char('$')) {
            qsizetype end = i + 1;
            while (end < n && (IsNameChar(s.at(end)) || s.at(end) == QLatin1Char(':')))
                ++end;
            token = {TTokenKind::Variable, s.mid(i + 1, end - i - 1)};
            i = end;
        } else if (c == QLatin1Char('*')) {
            token = {operatorPosition() ? TTokenKind::Operator : TTokenKind::Star, QStringLiteral("*")};
            ++i;
        } else if (IsNameStart(c)) {
            qsizetype end = i;
            while (end < n && IsNameChar(s.at(end)))
                ++end;
            // A prefix: "p:name" or "p:*" (but not an axis' "::").
            if (end + 1 < n && s.at(end) == QLatin1Char(':') && s.at(end + 1) != QLatin1Char(':')) {
                if (s.at(end + 1) == QLatin1Char('*')) {
                    tokens.push_back({TTokenKind::Star, s.mid(i, end + 2 - i)});
                    i = end + 2;
                    continue;
                }
                ++end;
                while (end < n && IsNameChar(s.at(end)))
                    ++end;
            }
            const QString name = s.mid(i, end - i);
            token = {operatorPosition() ? TTokenKind::Operator : TTokenKind::Name, name};
            i = end;
        } else {
            switch (c.unicode()) {
            case '/': token = {TTokenKind::Slash, {}}; break;
            case '@': token = {TTokenKind::At, {}}; break;
            case '(': token = {TTokenKind::LParen, {}}; break;
            case ')': token = {TTokenKind::RParen, {}}; break;
            case '[': token = {TTokenKind::LBracket, {}}; break;
            case ']': token = {TTokenKind::RBracket, {}}; break;
            case ',': token = {TTokenKind::Comma, {}}; break;
            case '|': case '=': case '<': case '>': case '+': case '-':
                token = {TTokenKind::Operator, QString(c)};
                break;
            default: return false;
            }
            ++i;
        }
        tokens.push_back(token);
    }
    tokens.push_back({TTokenKind::End, {}});
    return true;
}

// The node an expression's context is, as far as the reading knows it.
struct TContext {
    int depth = kUnknownDepth;
    // The context nodes are elements a path ended on: kept whole.
    bool whole = false;
    // The name of the elements a step selected (empty when unnamed).
    std::string owner;
};

// How the last path of an expression ended: on elements kept whole, on
// elements at or above the items (at a known depth), or otherwise.
enum class TFinalKind { None, Whole, Shallow };
struct TFinal {
    TFinalKind kind = TFinalKind::None;
    int depth = kUnknownDepth;
};

} // namespace

// Reads the XPaths of a style sheet into a field use; any construct it
// cannot follow sets mEverything.
class TIndexFieldReader {
public:
    // The kinds of expression: a select of nodes (for-each and
    // apply-templates, where "." is a node, not its text), any other, and a
    // template's match pattern (which selects nothing itself).
    enum class TUse { NodeSet, Value, Pattern };

    explicit TIndexFieldReader(TIndexFieldUse& use) : mUse(use) {}

    bool Failed() const { return mFailed; }

    // One expression in its context; how its last path ended.
    TFinal Expression(const QString& text, const TContext& context, TUse use = TUse::Value)
    {
        mTokens.clear();
        mPos = 0;
        mFinal = TFinal{};
        mExpressionUse = use;
        mNesting = 0;
        if (!Tokenize(text, mTokens))
            return Fail();
        Expr(context);
        if (Peek().kind != TTokenKind::End)
            Fail();
        return mFinal;
    }

    // Variables bound (anywhere in the sheet) to the items or the elements
    // above them, by the depth they lie at; a name bound otherwise anywhere
    // is unknown.
    void Bind(const QString& name, const TFinal& final)
    {
        const auto found = mVariables.find(name);
        const int depth = final.kind == TFinalKind::Shallow ? final.depth : kUnknownDepth;
        if (found == mVariables.end())
            mVariables.emplace(name, depth);
        else if (found->second != depth)
            found->second = kUnknownDepth;
    }
    void SetVariables(const TIndexFieldReader& other) { mVariables = other.mVariables; }
    // Modes in which a template matches every element.
    std::set<QString>& ElementModes() { return mElementModes; }

    // The {...} parts of an attribute value template.
    void ValueTemplate(const QString& text, const TContext& context)
    {
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype open = text.indexOf(QLatin1Char('{'), i);
            if (open < 0)
                return;
            if (open + 1 < text.size() && text.at(open + 1) == QLatin1Char('{')) {
                i = open + 2;
                continue;
            }
            const qsizetype close = text.indexOf(QLatin1Char('}'), open);
            if (close < 0) {
                Fail();
                return;
            }
            Expression(text.mid(open + 1, close - open - 1), context);
            i = close + 1;
        }
    }

    TFinal Fail()
    {
        mFailed = true;
        return TFinal{};
    }
    void Reset() { mFailed = false; }

private:
    const TToken& Peek(int ahead = 0) const
    {
        const std::size_t at = std::min(mPos + std::size_t(ahead), mTokens.size() - 1);
        return mTokens[at];
    }
    TToken Take() { return mTokens[std::min(mPos++, mTokens.size() - 1)]; }
    bool Accept(TTokenKind kind)
    {
        if (Peek().kind != kind)
            return false;
        ++mPos;
        return true;
    }
    void Expect(TTokenKind kind)
    {
        if (!Accept(kind))
            Fail();
    }

    // The operands' ends joined: items anywhere make the whole reach them.
    void Expr(const TContext& context)
    {
        TFinal joined;
        bool first = true;
        while (!mFailed) {
            while (Peek().kind == TTokenKind::Operator && Peek().text == QLatin1String("-"))
                Take();
            mFinal = TFinal{};
            Operand(context);
            if (first || mFinal.kind == TFinalKind::Shallow)
                joined = mFinal;
            else if (joined.kind == TFinalKind::Whole && mFinal.kind != TFinalKind::Whole)
                joined = TFinal{};
            first = false;
            if (Peek().kind != TTokenKind::Operator)
                break;
            Take();
        }
        mFinal = joined;
    }

    void Predicates(const TContext& context)
    {
        const TFinal outer = mFinal;
        while (!mFailed && Accept(TTokenKind::LBracket)) {
            ++mNesting;
            Expr(context);
            --mNesting;
            Expect(TTokenKind::RBracket);
        }
        mFinal = outer;
    }

    // Whether "." here reads the context node's text.
    bool ReadsText() const { return mNesting > 0 || mExpressionUse == TUse::Value; }

    void Operand(const TContext& context)
    {
        const TToken& token = Peek();
        switch (token.kind) {
        case TTokenKind::Variable: {
            const auto found = mVariables.find(Take().text);
            if (found != mVariables.end() && found->second != kUnknownDepth) {
                const TContext nodes{found->second, false, {}};
                mFinal = TFinal{TFinalKind::Shallow, nodes.depth};
                Predicates(nodes);
                if (Accept(TTokenKind::Slash))
                    Steps(nodes);
                else if (Peek().kind == TTokenKind::DoubleSlash)
                    Fail();
            } else {
                Filtered();
            }
            return;
        }
        case TTokenKind::Literal:
        case TTokenKind::Number:
            Take();
            Filtered();
            return;
        case TTokenKind::LParen:
            Take();
            ++mNesting;
            Expr(context);
            --mNesting;
            Expect(TTokenKind::RParen);
            Filtered();
            return;
        case TTokenKind::Name:
            if (Peek(1).kind == TTokenKind::LParen && !IsNodeType(token.text)) {
                Call(context);
                Filtered();
                return;
            }
            break;
        case TTokenKind::Slash:
            Take();
            if (StartsStep())
                Steps(TContext{0, false, {}});
            else
                Fail(); // the root alone: the text of every item
            return;
        case TTokenKind::DoubleSlash:
            // In a pattern "//" asks for an ancestor, which a trim keeps.
            if (mExpressionUse != TUse::Pattern || mNesting > 0) {
                Fail();
                return;
            }
            Take();
            break;
        default:
            break;
        }
        if (StartsStep())
            Steps(context);
        else
            Fail();
    }

    // Predicates and a path after a variable, a call or a bracket: nodes the
    // reading does not know.
    void Filtered()
    {
        mFinal = TFinal{};
        Predicates(TContext{});
        if (Accept(TTokenKind::Slash))
            Steps(TContext{});
        else if (Peek().kind == TTokenKind::DoubleSlash)
            Fail();
    }

    static bool IsNodeType(const QString& name)
    {
        return name == QLatin1String("node") || name == QLatin1String("text") || name == QLatin1String("comment") ||
               name == QLatin1String("processing-instruction");
    }

    void Call(const TContext& context)
    {
        const QString name = Take().text;
        Take(); // "("
        // These read the whole document, another one, or the context node's
        // text without a path the reading could follow.
        if (name == QLatin1String("key") || name == QLatin1String("id") || name == QLatin1String("document") ||
            name == QLatin1String("current")) {
            Fail();
            return;
        }
        const bool readsContext = name == QLatin1String("string") || name == QLatin1String("string-length") ||
                                  name == QLatin1String("normalize-space") || name == QLatin1String("number");
        if (Accept(TTokenKind::RParen)) {
            if (readsContext)
                ContextText(context);
            return;
        }
        ++mNesting;
        do
            Expr(context);
        while (!mFailed && Accept(TTokenKind::Comma));
        --mNesting;
        Expect(TTokenKind::RParen);
    }

    // The context node's whole text is read: its elements are kept whole.
    void ContextText(const TContext& context)
    {
        if (context.whole)
            return;
        if (context.owner.empty() || (context.depth >= 0 && context.depth <= kItemDepth)) {
            Fail();
            return;
        }
        mUse.mSteps.insert(context.owner);
        mUse.mWhole.insert(context.owner);
    }

    bool StartsStep() const
    {
        switch (Peek().kind) {
        case TTokenKind::Name:
        case TTokenKind::Star:
        case TTokenKind::Dot:
        case TTokenKind::DotDot:
        case TTokenKind::At:
            return true;
        default:
            return false;
        }
    }

    // A relative location path from the context.
    void Steps(TContext context)
    {
        for (;;) {
            std::string name;
            const bool element = Step(context, name);
            if (mFailed)
                return;
            if (Accept(TTokenKind::Slash)) {
                if (!name.empty())
                    mUse.mSteps.insert(name);
                continue;
            }
            if (Peek().kind == TTokenKind::DoubleSlash) {
                Fail();
                return;
            }
            if (!name.empty()) {
                mUse.mSteps.insert(name);
                mUse.mWhole.insert(name);
            }
            if (!element)
                mFinal = TFinal{};
            else if (context.depth >= 0 && context.depth <= kItemDepth)
                mFinal = TFinal{TFinalKind::Shallow, context.depth};
            else if (!name.empty() || !context.owner.empty() || context.whole)
                mFinal = TFinal{TFinalKind::Whole, kUnknownDepth};
            else
                mFinal = TFinal{};
            return;
        }
    }

    // One step; context becomes the nodes it selects. True for an element
    // step (its name set when it names one).
    bool Step(TContext& context, std::string& name)
    {
        const TToken token = Take();
        switch (token.kind) {
        case TTokenKind::Dot:
            // "." ending a path reads the context node's text.
            if (Peek().kind != TTokenKind::Slash && ReadsText())
                ContextText(context);
            Predicates(context);
            return true;
        case TTokenKind::DotDot:
            if (Peek().kind != TTokenKind::Slash)
                Fail(); // the text of a trimmed parent
            context = TContext{context.depth - 1, false, {}};
            return true;
        case TTokenKind::At:
            if (Peek().kind != TTokenKind::Name && Peek().kind != TTokenKind::Star)
                Fail();
            Take();
            Predicates(TContext{});
            return false;
        case TTokenKind::Name:
            if (Peek().kind == TTokenKind::ColonColon) {
                Take();
                if (token.text == QLatin1String("attribute")) {
                    if (Peek().kind != TTokenKind::Name && Peek().kind != TTokenKind::Star)
                        Fail();
                    Take();
                    Predicates(TContext{});
                    return false;
                }
                if (token.text == QLatin1String("following-sibling") ||
                    token.text == QLatin1String("preceding-sibling")) {
                    // Siblings of a kept node by the same test are kept.
                    context.depth -= 1;
                    return Step(context, name);
                }
                if (token.text != QLatin1String("child")) {
                    Fail(); // the other axes reach nodes a trim may remove
                    return false;
                }
                return Step(context, name);
            }
            if (Peek().kind == TTokenKind::LParen) {
                Take();
                Expect(TTokenKind::RParen);
                if (token.text == QLatin1String("node"))
                    Wildcard(context);
                Predicates(TContext{});
                return token.text == QLatin1String("node");
            }
            name = token.text.toStdString();
            context = TContext{context.depth + 1, false, name};
            Predicates(context);
            return true;
        case TTokenKind::Star:
            Wildcard(context);
            Predicates(context);
            return true;
        default:
            Fail();
            return false;
        }
    }

    // A step that selects every child: harmless only above the items'
    // fields, where nothing is trimmed.
    void Wildcard(TContext& context)
    {
        context = TContext{context.depth + 1, false, {}};
        if (mExpressionUse == TUse::Pattern && mNesting == 0)
            return;
        if (context.depth < 0 || context.depth > kItemDepth)
            Fail();
    }

    TIndexFieldUse& mUse;
    std::vector<TToken> mTokens;
    std::size_t mPos = 0;
    TFinal mFinal = TFinal{};
    bool mFailed = false;
    TUse mExpressionUse = TUse::Value;
    // Inside predicates, calls and brackets.
    int mNesting = 0;
    std::map<QString, int> mVariables;
    std::set<QString> mElementModes;
};

namespace {

QString AttributeText(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool HasAttribute(xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

bool IsXsl(xmlNode* node)
{
    return node->ns && node->ns->href && xmlStrEqual(node->ns->href, reinterpret_cast<const xmlChar*>(kXslNamespace));
}

bool Named(xmlNode* node, const char* name)
{
    return xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

// Walks the sheet's elements with the context each instruction runs in.
// Collecting, it only learns the variables and the templates' modes (and
// goes on past what it cannot follow).
void ReadInstructions(TIndexFieldReader& reader, xmlNode* node, const TContext& context, bool collecting)
{
    using TUse = TIndexFieldReader::TUse;
    for (xmlNode* child = node->children; child && (collecting || !reader.Failed()); child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (collecting)
            reader.Reset();
        TContext inner = context;
        if (IsXsl(child)) {
            // An included sheet, built-in rules over whatever a select
            // reaches without one, keys and numbering read past the paths.
            if (Named(child, "import") || Named(child, "include") || Named(child, "key") || Named(child, "number") ||
                (Named(child, "apply-templates") && !HasAttribute(child, "select"))) {
                reader.Fail();
                if (!collecting)
                    return;
            }
            if (Named(child, "template")) {
                const QString match = AttributeText(child, "match").trimmed();
                inner = TContext{match == QLatin1String("/") ? 0 : kUnknownDepth, false, {}};
                if (!match.isEmpty() && match != QLatin1String("/"))
                    reader.Expression(match, TContext{}, TUse::Pattern);
                if (collecting && match == QLatin1String("*"))
                    reader.ElementModes().insert(AttributeText(child, "mode"));
            }
            if (HasAttribute(child, "select")) {
                const bool nodeSet = Named(child, "for-each") || Named(child, "apply-templates");
                const TFinal final = reader.Expression(AttributeText(child, "select"), context,
                                                       nodeSet ? TUse::NodeSet : TUse::Value);
                if (final.kind == TFinalKind::Shallow && (Named(child, "value-of") || Named(child, "copy-of")))
                    reader.Fail(); // the text or copy of whole items
                // Nodes no template of the mode takes get the built-in
                // rules: the text of everything below them.
                if (Named(child, "apply-templates") && final.kind != TFinalKind::Whole &&
                    !reader.ElementModes().count(AttributeText(child, "mode")))
                    reader.Fail();
                if (collecting && (Named(child, "variable") || Named(child, "param") || Named(child, "with-param")))
                    reader.Bind(AttributeText(child, "name"), final);
                if (Named(child, "for-each")) {
                    if (final.kind == TFinalKind::Whole)
                        inner = TContext{kUnknownDepth, true, {}};
                    else if (final.kind == TFinalKind::Shallow)
                        inner = TContext{final.depth, false, {}};
                    else
                        inner = TContext{};
                }
            } else if (collecting && (Named(child, "variable") || Named(child, "param") || Named(child, "with-param"))) {
                reader.Bind(AttributeText(child, "name"), TFinal{});
            }
            if (HasAttribute(child, "test"))
                reader.Expression(AttributeText(child, "test"), context);
            // The instructions' attributes that are value templates (xsl:element,
            // xsl:attribute, xsl:sort; a plain name has no braces).
            for (const char* name : {"name", "namespace", "lang", "data-type", "order", "case-order"})
                reader.ValueTemplate(AttributeText(child, name), context);
        } else {
            for (xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
                if (value) {
                    reader.ValueTemplate(QString::fromUtf8(reinterpret_cast<const char*>(value)), context);
                    xmlFree(value);
                }
            }
        }
        ReadInstructions(reader, child, inner, collecting);
    }
}

} // namespace

TIndexFieldUse TIndexFieldUse::FromStylesheet(const QByteArray& xsl)
{
    TIndexFieldUse use;
    TXmlDocument sheet;
    if (!sheet.LoadFromBytes(xsl) || !sheet.doc())
        return TIndexFieldUse();
    xmlNode* root = xmlDocGetRootElement(sheet.doc());
    // A literal result element as the whole sheet is not followed.
    if (!root || !IsXsl(root) || !(Named(root, "stylesheet") || Named(root, "transform")))
        return TIndexFieldUse();
    // Top-level variables are read from the document's root.
    const TContext top{0, false, {}};
    TIndexFieldUse scratch;
    TIndexFieldReader collector(scratch);
    ReadInstructions(collector, root, top, true);
    TIndexFieldReader reader(use);
    reader.SetVariables(collector);
    reader.ElementModes() = collector.ElementModes();
    ReadInstructions(reader, root, top, false);
    if (reader.Failed())
        return TIndexFieldUse();
    use.mEverything = false;
    return use;
}

TIndexFieldUse TIndexFieldUse::FromStylesheetFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TIndexFieldUse();
    return FromStylesheet(file.readAll());
}

namespace {
void TrimChildren(xmlNode* element, const std::set<std::string, std::less<>>& steps,
                  const std::set<std::string, std::less<>>& whole)
{
    xmlNode* child = element->children;
    while (child) {
        xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            const std::string_view name(reinterpret_cast<const char*>(child->name));
            if (steps.find(name) == steps.end()) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (whole.find(name) == whole.end()) {
                TrimChildren(child, steps, whole);
            }
        }
        child = next;
    }
}
} // namespace

void TIndexFieldUse::Trim(_xmlNode* item) const
{
    if (mEverything || !item)
        return;
    TrimChildren(item, mSteps, mWhole);
}
