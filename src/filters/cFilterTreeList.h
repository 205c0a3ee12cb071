#pragma once
// The rows of the filter editor's tree list, without any window: three text
// cells (field, comparison, value), the node that made the row and the two
// image slots. The editor window shows these rows and reads them back.
#include <QString>
#include <array>
#include <memory>
#include <vector>

class TFilterNode;

class TFilterTreeRow {
public:
    std::array<QString, 3> mTexts;
    TFilterNode* mNode = nullptr;
    int mImageIndex = -1;
    int mSelectedImageIndex = -1;

    TFilterTreeRow* Parent() const { return mParent; }
    int ChildCount() const { return static_cast<int>(mChildren.size()); }
    TFilterTreeRow* Child(int index) const { return mChildren.at(static_cast<std::size_t>(index)).get(); }
    TFilterTreeRow* AddChild();

private:
    TFilterTreeRow* mParent = nullptr;
    std::vector<std::unique_ptr<TFilterTreeRow>> mChildren;
};

class TFilterTreeList {
public:
    // A new last row under the parent row; at the top level for nil.
    TFilterTreeRow* AddRow(TFilterTreeRow* parent);
    int TopCount() const { return static_cast<int>(mTop.size()); }
    TFilterTreeRow* Top(int index) const { return mTop.at(static_cast<std::size_t>(index)).get(); }
    void Clear() { mTop.clear(); }

private:
    std::vector<std::unique_ptr<TFilterTreeRow>> mTop;
};
