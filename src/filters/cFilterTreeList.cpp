#include "filters/cFilterTreeList.h"

TFilterTreeRow* TFilterTreeRow::AddChild()
{
    mChildren.push_back(std::make_unique<TFilterTreeRow>());
    mChildren.back()->mParent = this;
    return mChildren.back().get();
}

TFilterTreeRow* TFilterTreeList::AddRow(TFilterTreeRow* parent)
{
    if (parent)
        return parent->AddChild();
    mTop.push_back(std::make_unique<TFilterTreeRow>());
    return mTop.back().get();
}
