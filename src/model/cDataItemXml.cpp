// The base item's XML in both shapes (text lines and document), the
// online collection service's fields, the XML of the item's loans and
// sub-collection, and how items show themselves in trees.
#include "model/XmlValues.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "model/cTreeNodes.h"
#include "services/XmlUtils.h"

namespace {

const QString kLoansTag = QStringLiteral("loans");
const QString kLoanTag = QStringLiteral("loan");
const QString kCollectionTag = QStringLiteral("collection");

// The integer text of a direct child; the fallback when it is missing or
// not a number.
int ChildInteger(const TXmlElement& element, const QString& tag, int fallback)
{
    bool ok = false;
    const int value = GetXMLElementText(element, tag, true).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// --- Tree display of every object ---

TTreeNode* TDataObject::AddToTree(TTreeList& tree, TTreeNode* parentNode)
{
    TTreeNode* parent = parentNode ? parentNode : tree.Root();
    if (!parent)
        return nullptr;
    TTreeNode* node = parent->AddChild();
    node->SetText(TreeDisplayString());
    node->SetData(this);
    node->SetImageIndex(0, ImageIndexNormal());
    node->SetImageIndex(1, ImageIndexSelected());
    return node;
}

void TDataObject::AddImagesToNode(TTreeNode& node)
{
    node.SetImageIndex(0, ImageIndexNormal());
}

void TDataObject::AddDetailsToTree(TTreeList&, TTreeNode*)
{
    AbstractError();
}

void TDataObject::AddDetailsToTreeList(TTreeList&, TTreeNode*) {}

TTreeNode* TDataListBase::AddToTree(TTreeList&, TTreeNode*)
{
    return nullptr;
}

void TDataListBase::AddDetailsToTree(TTreeList& tree, TTreeNode* parentNode)
{
    for (TDataItem* item : mList)
        if (item)
            item->AddToTree(tree, parentNode);
    if (parentNode)
        parentNode->SetHasChildren(!mList.empty());
}

// --- The item's XML ---

void TDataItem::RenderTemplateXML(TXmlElement& element)
{
    AddToXMLNode(element, 0);
}

void TDataItem::LoadTesselFieldsFromXMLNode(const TXmlElement& element)
{
    // The service's reply names every one of them: the item keeps them.
    TDataItemRareExtras& extras = Rare();
    extras.userFrontCoverFileSize = ChildInteger(element, QStringLiteral("coverfrontfilesize"), 0);
    extras.userBackCoverFileSize = ChildInteger(element, QStringLiteral("coverbackfilesize"), 0);
    extras.defaultFrontCoverFileSize = ChildInteger(element, QStringLiteral("coverfrontfilesizedefault"), 0);
    extras.defaultBackCoverFileSize = ChildInteger(element, QStringLiteral("coverbackfilesizedefault"), 0);
    extras.userFrontCoverFile = GetXMLElementText(element, QStringLiteral("coverfront"), true);
    extras.userBackCoverFile = GetXMLElementText(element, QStringLiteral("coverback"), true);
    extras.defaultFrontCoverFile = GetXMLElementText(element, QStringLiteral("coverfrontdefault"), true);
    extras.defaultBackCoverFile = GetXMLElementText(element, QStringLiteral("coverbackdefault"), true);
    Extras().usn = ChildInteger(element, QStringLiteral("usn"), -1);
}

void TDataItem::LinkFromXMLNode(const TXmlElement&) {}

void TDataItem::GetFieldsFromIDString(const QString&) {}

void TDataItem::AddLoansToXml(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TDataListBase::AddElementToXMLFile(kLoansTag, kLoanTag, &LoanList(), stream, xmlType, -1, idOnly);
}

void TDataItem::LoadLoansFromXml(const TXmlElement& element)
{
    const TXmlElement loans = element.FindElement(kLoansTag, false);
    TRootItem* root = MyRoot();
    if (loans.isNull() || !root)
        return;
    for (const TXmlElement& entry : loans.ChildElements(kLoanTag))
        if (!AddLoanFromXMLNode(entry))
            return;
}

bool TDataItem::AddLoanFromXMLNode(const TXmlElement& entry)
{
    TRootItem* root = MyRoot();
    // The root's loan list makes loans of the collection's loan class.
    TDataItem* loan = root ? root->LoanList().AddNew() : nullptr;
    if (!loan)
        return false;
    loan->LoadTesselFieldsFromXMLNode(entry);
    AddLoan(loan);
    return true;
}

void TDataItem::LoadCurrentLoanFromXMLNode(const TXmlElement& item)
{
    if (const TXmlElement loan = item.FirstChildElement(kLoanTag); !loan.isNull() && !LoanInfo())
        AddLoanFromXMLNode(loan);
}

void TDataItem::AddCollectionToXml(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    if (!mCollection)
        return;
    WriteXMLLine(QStringLiteral("<%1>").arg(kCollectionTag), stream);
    mCollection->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</%1>").arg(kCollectionTag), stream);
}

void TDataItem::LoadCollectionFromXml(const TXmlElement& element, bool overwrite)
{
    const TXmlElement collection = element.FindElement(kCollectionTag, false);
    TRootItem* root = MyRoot();
    if (collection.isNull() || !root)
        return;
    // An import of the same items again finds the sub-collection by its hash
    // instead of adding one more each time.
    SetCollection(root->CollectionList().FindOrAddFromXMLNode(collection, overwrite));
}

// --- Tree display of items ---

TTreeNode* TDataItem::AddToTreeList(TTreeList& treeList, TTreeNode* parentNode)
{
    TTreeNode* parent = parentNode ? parentNode : treeList.Root();
    if (!parent)
        return nullptr;
    TTreeNode* node = parent->AddChild();
    node->SetData(this);
    AddImagesToNode(*node);
    return node;
}

void TDataItem::AddImagesToNode(TTreeNode& node)
{
    TDataObject::AddImagesToNode(node);
    node.SetImageIndex(0, ImageIndexNormal());
    node.SetImageIndex(1, ImageIndexSelected());
}

void TDataItem::AddDetailsToTree(TTreeList&, TTreeNode*) {}
