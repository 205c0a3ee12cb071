#pragma once
// What the data model needs of a tree list or tree view: nodes that carry an
// object, a caption and image indices per column. The window layer shows
// such a tree through its own item model; the model never includes a
// widget header.
#include <QString>
#include <memory>
#include <vector>

class TDataObject;

class TTreeNode {
public:
    TTreeNode() = default;
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    TTreeNode* Parent() const { return mParent; }
    // A new last child, owned by this node.
    TTreeNode* AddChild()
    {
        mChildren.push_back(std::make_unique<TTreeNode>());
        mChildren.back()->mParent = this;
        return mChildren.back().get();
    }
    int Count() const { return static_cast<int>(mChildren.size()); }
    // Nil outside 0..Count-1.
    TTreeNode* Child(int index) const
    {
        return index >= 0 && index < Count() ? mChildren[static_cast<std::size_t>(index)].get() : nullptr;
    }

    TDataObject* Data() const { return mData; }
    void SetData(TDataObject* data) { mData = data; }
    const QString& Text() const { return mText; }
    void SetText(const QString& text) { mText = text; }
    // Whether the view shows an expand button before the children are added.
    bool HasChildren() const { return mHasChildren || !mChildren.empty(); }
    void SetHasChildren(bool value) { mHasChildren = value; }
    // -1 for a column without an image.
    int ImageIndex(int column) const
    {
        return column >= 0 && column < static_cast<int>(mImages.size()) ? mImages[static_cast<std::size_t>(column)]
                                                                         : -1;
    }
    void SetImageIndex(int column, int index)
    {
        if (column < 0)
            return;
        if (column >= static_cast<int>(mImages.size()))
            mImages.resize(static_cast<std::size_t>(column) + 1, -1);
        mImages[static_cast<std::size_t>(column)] = index;
    }

    // The state image shown before the node's caption; -1 for none.
    int StateIndex() const { return mStateIndex; }
    void SetStateIndex(int index) { mStateIndex = index; }

private:
    TTreeNode* mParent = nullptr;
    TDataObject* mData = nullptr;
    QString mText;
    bool mHasChildren = false;
    int mStateIndex = -1;
    std::vector<int> mImages;
    std::vector<std::unique_ptr<TTreeNode>> mChildren;
};

// A tree list: its nodes hang below one root node, which it may lack.
class TTreeList {
public:
    explicit TTreeList(bool withRoot = true)
    {
        if (withRoot)
            mRoot = std::make_unique<TTreeNode>();
    }
    TTreeNode* Root() const { return mRoot.get(); }

private:
    std::unique_ptr<TTreeNode> mRoot;
};
