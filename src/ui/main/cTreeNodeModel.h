#pragma once
// Qt's view of a tree the data model builds itself (TTreeList, with nodes
// made by AddToTree or AddToTreeList): captions and image indices, and the
// details below a node asked of its object when the node is first expanded
// (AddDetailsToTree in a tree view, AddDetailsToTreeList in a tree list).
#include <QAbstractItemModel>
#include <unordered_set>

class TTreeList;
class TTreeNode;

class TTreeNodeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class TKind { TreeView, TreeList };
    // The roles of the node's image indices (column 0 normal, 1 selected).
    static constexpr int kImageRole = Qt::UserRole + 1;
    static constexpr int kSelectedImageRole = Qt::UserRole + 2;

    // The tree is not owned; its root node stands for the invisible root.
    TTreeNodeModel(TTreeList& tree, TKind kind, QObject* parent = nullptr);

    TTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TTreeNode* node) const;
    // After nodes were added or removed outside the model.
    void Reset();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    TTreeNode* ParentNode(const QModelIndex& parent) const;

    TTreeList& mTree;
    TKind mKind;
    // A node whose details are being added: it shows no rows until they are announced.
    TTreeNode* mFilling = nullptr;
    std::unordered_set<const TTreeNode*> mFetched;
};
