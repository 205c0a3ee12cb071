// The filter file filters.xml: how the filter list, each filter, its tree
// and its conditions are written and read.
#include "filters/FilterFiles.h"
#include "filters/cFilterManager.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Only the exact lower-case text "true" counts; "True" or "1" reads as false.
bool ChildIsTrue(const TXmlElement& element, const QString& tag)
{
    return element.FirstChildElement(tag).Text() == QLatin1String("true");
}

// A null filter matches no name, so without an active filter every entry is written with false.
bool SameName(const TFilter* filter, const QString& name)
{
    return filter && LowerAZ(filter->Name()) == LowerAZ(name);
}

} // namespace

// --- Nodes ---

void TFilterNode::AddToXMLNode(TXmlElement&) const
{
}

void TFilterNode::LoadFromXMLNode(const TXmlElement&)
{
}

// Writes the operator's own settings as attributes and its children below "nodes", each under the
// tag that createFilterNode turns back into a node on loading. Nested groups follow by recursion.
void TOperatorNode::AddToXMLNode(TXmlElement& element) const
{
    element.SetAttribute(QStringLiteral("type"), mType == otOR ? QStringLiteral("OR") : QStringLiteral("AND"));
    element.SetAttribute(QStringLiteral("not"), BoolText(mNot));
    // An empty group has no "nodes" element, which the loader accepts as no children.
    if (ChildCount() == 0)
        return;
    TXmlElement nodes = element.AppendChild(QStringLiteral("nodes"));
    for (int i = 0; i < ChildCount(); ++i) {
        const TFilterNode* child = mFilterNodeList.GetNode(i);
        TXmlElement childElement = nodes.AppendChild(child->XMLName());
        child->AddToXMLNode(childElement);
    }
}

void TOperatorNode::LoadFromXMLNode(const TXmlElement& element)
{
    if (const TXmlElement nodes = element.FirstChildElement(QStringLiteral("nodes")))
        for (const TXmlElement& childElement : nodes.ChildElements()) {
            std::unique_ptr<TFilterNode> child = createFilterNode(childElement.TagName());
            // An unknown tag is passed over together with everything below it, and its siblings
            // still load.
            if (!child)
                continue;
            child->LoadFromXMLNode(childElement);
            // A leaf whose condition could not be made is dropped: it could
            // neither be tested nor shown.
            if (auto* leaf = dynamic_cast<TLeafNode*>(child.get()); leaf && !leaf->Condition())
                continue;
            AddChildNode(std::move(child));
        }
    // Anything but "OR" in any letter case, a missing attribute included, reads as AND. The "not"
    // attribute below is stricter and must be exactly "true".
    mType = element.Attribute(QStringLiteral("type")).trimmed().toUpper() == QLatin1String("OR") ? otOR : otAND;
    mNot = element.Attribute(QStringLiteral("not")) == QLatin1String("true");
}

void TLeafNode::AddToXMLNode(TXmlElement& element) const
{
    // A leaf without a condition leaves an empty element, which is dropped when the file is read.
    if (!mCondition)
        return;
    TXmlElement condition = element.AppendChild(QStringLiteral("condition"));
    mCondition->AddToXMLNode(condition);
}

void TLeafNode::LoadFromXMLNode(const TXmlElement& element)
{
    const TXmlElement conditionElement = element.FirstChildElement(QStringLiteral("condition"));
    if (!conditionElement)
        return;
    // The "type" attribute picks the class of condition, which then reads its own data from the
    // same element.
    std::unique_ptr<TCondition> condition =
        TCondition::createCondition(conditionElement.Attribute(QStringLiteral("type")), kListTypeMain);
    if (!condition)
        return;
    condition->LoadFromXMLNode(conditionElement);
    // Assigned only after loading is complete, so an exception on the way leaves the leaf without
    // a half-read condition.
    mCondition = std::move(condition);
}

// --- Filters ---

void TFilter::AddToXMLNode(TXmlElement& parent, const TFilter* activeMain, const TFilter* activeSecond,
                           const QString& elementName) const
{
    TXmlElement element = parent.AppendChild(elementName);
    if (!mName.isEmpty())
        element.AppendChild(QStringLiteral("name")).AppendText(mName);
    // The list element holds no reference to its active filters; each filter carries its own two
    // flags, found by comparing names.
    element.AppendChild(QStringLiteral("active")).AppendText(BoolText(SameName(activeMain, mName)));
    element.AppendChild(QStringLiteral("activemce")).AppendText(BoolText(SameName(activeSecond, mName)));
    element.AppendChild(QStringLiteral("casesensitive")).AppendText(BoolText(mCaseSensitive));
    TXmlElement root = element.AppendChild(mRootNode->XMLName());
    mRootNode->AddToXMLNode(root);
}

// Passes the two active flags back to the caller, because a filter does not know its list and
// cannot activate itself.
void TFilter::LoadFromXMLNode(const TXmlElement& element, bool& isActive, bool& isSecondListActive)
{
    mName = element.FirstChildElement(QStringLiteral("name")).Text().trimmed();
    isActive = ChildIsTrue(element, QStringLiteral("active"));
    isSecondListActive = ChildIsTrue(element, QStringLiteral("activemce"));
    mCaseSensitive = ChildIsTrue(element, QStringLiteral("casesensitive"));
    // Without an operator element the root node stays as it was constructed.
    if (const TXmlElement root = element.FindElement(QStringLiteral("operator"), false))
        mRootNode->LoadFromXMLNode(root);
}

// --- The file ---

bool TFilterList::Save(const QString& fileName) const
{
    TXmlDocument document;
    TXmlElement list = document.CreateDocumentElement(QStringLiteral("filterlist"));
    for (const auto& filter : mFilters)
        filter->AddToXMLNode(list, mActiveMainFilter, mActiveMCEFilter, QStringLiteral("filter"));
    return WriteXmlFileWithBOM(fileName, document);
}

bool TFilterList::Load(const QString& fileName, QString* errorText)
{
    QString text;
    // A missing, unreadable or empty file is no error: the list keeps its filters and the result
    // is true. False is returned only for text that does not parse.
    if (!ReadXmlTextFile(fileName, text) || text.isEmpty())
        return true;
    TXmlDocument document;
    if (!document.LoadFromString(text)) {
        // The list stays as it was; the damaged file is kept aside before the
        // next save writes over it.
        const QString kept = KeepDamagedFile(fileName);
        const QString message
            = QStringLiteral("Filter file %1 %2; kept as %3").arg(fileName, XmlFileProblem(document), kept);
        LogMessage(message, false, kLogError, CurrentLogLevel());
        if (errorText)
            *errorText = message;
        return false;
    }
    // Cleared only now that the text has parsed, so a damaged file cannot cost the filters already
    // in memory.
    ClearAndFree();
    // The filter list may be the document element itself or lie further down in another document.
    const TXmlElement list = document.DocumentElement().TagName() == QLatin1String("filterlist")
        ? document.DocumentElement()
        : document.DocumentElement().FindElement(QStringLiteral("filterlist"), false);
    // A valid document without a filter list leaves the list empty, since it was cleared above.
    if (!list)
        return true;
    for (const TXmlElement& element : list.ElementsByTagName(QStringLiteral("filter"))) {
        auto filter = std::make_unique<TFilter>();
        bool active = false;
        bool secondActive = false;
        try {
            filter->LoadFromXMLNode(element, active, secondActive);
            TListTypeSet types;
            // The collected types are not used. The call stands inside the try block so that a
            // range error it raises drops the filter before it enters the list.
            filter->GetListTypes(types);
        } catch (const ERangeError& error) {
            // Only this filter is lost; the others read on.
            LogMessage(QStringLiteral("Filter \"%1\" skipped: %2").arg(filter->Name(), error.message()),
                       false, kLogError, CurrentLogLevel());
            continue;
        }
        // The filter is moved into the list, so the flags below must be applied to the returned
        // pointer. If several entries carry the same flag, the last one read stays active.
        TFilter* added = AddFilter(std::move(filter));
        if (active)
            mActiveMainFilter = added;
        if (secondActive)
            mActiveMCEFilter = added;
    }
    return true;
}
