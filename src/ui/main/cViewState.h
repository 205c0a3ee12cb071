#pragma once
// What the user sees of the views, kept across a rebuild of the folder tree
// and the list: the selection, the expanded folders and the scroll rows.
#include <QString>
#include <memory>
#include <vector>

class TStateNode {
public:
    TStateNode() { Clear(); }
    void Clear()
    {
        mChildren.clear();
        mIsAncestorOfSelected = false;
        mIsSelected = false;
        mIsExpanded = false;
        mChildIndex = -1;
        mItemID = -1;
        mCaption.clear();
        mTree = nullptr;
    }
    TStateNode* AddChild()
    {
        mChildren.push_back(std::make_unique<TStateNode>());
        return mChildren.back().get();
    }

    std::vector<std::unique_ptr<TStateNode>> mChildren;
    bool mIsAncestorOfSelected = false;
    bool mIsSelected = false;
    bool mIsExpanded = false;
    int mChildIndex = -1;
    int mItemID = -1;
    QString mCaption;
    // The tree the node was taken from (not owned).
    const void* mTree = nullptr;
};

class TState {
public:
    TState() { Clear(); }
    void Clear()
    {
        mRootNode->Clear();
        mRootNode->mIsSelected = true;
        mRootNode->mIsExpanded = false;
        mListIndex = -1;
        mListItemID = -1;
        mSelectedTreeItemID = -1;
        mListTopIndex = -1;
        mTreeTopIndex = -1;
        mSelectedIds.clear();
    }
    void AddID(int id) { mSelectedIds.push_back(id); }
    bool Locked() const { return mLocked; }
    void SetLocked(bool value) { mLocked = value; }

    std::unique_ptr<TStateNode> mRootNode = std::make_unique<TStateNode>();
    int mListIndex = -1;
    int mListItemID = -1;
    int mSelectedTreeItemID = -1;
    int mListTopIndex = -1;
    int mTreeTopIndex = -1;
    std::vector<int> mSelectedIds;
    bool mLocked = false;
};
