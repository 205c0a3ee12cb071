/*
 * Presents a tree of data nodes to Qt's views without copying it: an index carries its node as
 * internal pointer, and an invalid index stands for the root. Details below a node come in late.
 * canFetchMore offers a node that has an object but no children yet, and fetchMore lets that
 * object add them to the tree. mFilling and mFetched keep the answers given to the view consistent
 * meanwhile.
 */
#include "ui/main/cTreeNodeModel.h"

#include "model/cData.h"
#include "model/cTreeNodes.h"

TTreeNodeModel::TTreeNodeModel(TTreeList& tree, TKind kind, QObject* parent)
    : QAbstractItemModel(parent), mTree(tree), mKind(kind)
{
}

TTreeNode* TTreeNodeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

TTreeNode* TTreeNodeModel::ParentNode(const QModelIndex& parent) const
{
    return parent.isValid() ? NodeOf(parent) : mTree.Root();
}

QModelIndex TTreeNodeModel::IndexOf(TTreeNode* node) const
{
    // The root has no index of its own, so its children report an invalid parent, which ParentNode
    // maps back to the root.
    if (!node || node == mTree.Root() || !node->Parent())
        return {};
    TTreeNode* parent = node->Parent();
    for (int row = 0; row < parent->Count(); ++row)
        if (parent->Child(row) == node)
            return createIndex(row, 0, node);
    return {};
}

void TTreeNodeModel::Reset()
{
    beginResetModel();
    // The set holds bare node addresses. An address reused by a new node would otherwise keep that
    // node from fetching.
    mFetched.clear();
    endResetModel();
}

QModelIndex TTreeNodeModel::index(int row, int column, const QModelIndex& parent) const
{
    TTreeNode* parentNode = ParentNode(parent);
    if (column != 0 || !parentNode || row >= rowCount(parent))
        return {};
    TTreeNode* child = parentNode->Child(row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex TTreeNodeModel::parent(const QModelIndex& child) const
{
    TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TTreeNodeModel::rowCount(const QModelIndex& parent) const
{
    TTreeNode* node = ParentNode(parent);
    return node && node != mFilling ? node->Count() : 0;
}

int TTreeNodeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TTreeNodeModel::hasChildren(const QModelIndex& parent) const
{
    TTreeNode* node = ParentNode(parent);
    // A node that promised details but got none loses its expand mark once it is in mFetched.
    return node && (node->Count() > 0 || (node->HasChildren() && !mFetched.contains(node)));
}

QVariant TTreeNodeModel::data(const QModelIndex& index, int role) const
{
    TTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Tree-list nodes carry no caption: their object gives it.
        if (node->Text().isEmpty() && node->Data())
            return node->Data()->TreeDisplayString();
        return node->Text();
    case kImageRole: return node->ImageIndex(0);
    case kSelectedImageRole: return node->ImageIndex(1);
    default: return {};
    }
}

bool TTreeNodeModel::canFetchMore(const QModelIndex& parent) const
{
    TTreeNode* node = ParentNode(parent);
    return node && node->Data() && node->HasChildren() && node->Count() == 0 && !mFetched.contains(node);
}

void TTreeNodeModel::fetchMore(const QModelIndex& parent)
{
    TTreeNode* node = ParentNode(parent);
    if (!canFetchMore(parent))
        return;
    mFetched.insert(node);
    // Qt expects the row count to grow only between beginInsertRows and endInsertRows, so rowCount
    // gives 0 for this node while its children are added.
    mFilling = node;
    if (mKind == TKind::TreeView)
        node->Data()->AddDetailsToTree(mTree, node);
    else
        node->Data()->AddDetailsToTreeList(mTree, node);
    const int added = node->Count();
    if (added > 0) {
        // canFetchMore asked for zero children, so the new rows start at 0: three added details
        // announce rows 0 to 2. mFilling is cleared before endInsertRows so that rowCount gives 3
        // by then.
        beginInsertRows(parent, 0, added - 1);
        mFilling = nullptr;
        endInsertRows();
    }
    mFilling = nullptr;
}
