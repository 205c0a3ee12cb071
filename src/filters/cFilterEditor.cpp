#include "filters/cFilterEditor.h"

#include "model/cData.h"

TFilterEditorModel::TFilterEditorModel(TFilterList& filters) : mFilters(filters)
{
    for (int i = 0; i < mFilters.Count(); ++i)
        mSnapshot.push_back(mFilters.getFilter(i)->Copy());
    mActiveMainIndex = mFilters.IndexOf(mFilters.ActiveMainFilter());
    mActiveMCEIndex = mFilters.IndexOf(mFilters.ActiveMCEFilter());
    if (TFilter* active = mFilters.ActiveMainFilter())
        ShowFilter(active);
    else if (mFilters.Count() > 0)
        ShowFilter(mFilters.getFilter(0));
}

TFilterEditorModel::~TFilterEditorModel() = default;

TFilter* TFilterEditorModel::SavedEditFilter() const
{
    return mEditFilter ? mFilters.FindFilter(mEditFilter->Name()) : nullptr;
}

void TFilterEditorModel::ShowFilter(const TFilter* saved)
{
    mEditFilter = saved ? saved->Copy() : nullptr;
}

void TFilterEditorModel::Commit()
{
    if (TFilter* saved = SavedEditFilter())
        mFilters.SetFilter(mFilters.IndexOf(saved), mEditFilter.get());
}

TFilter* TFilterEditorModel::NewFilter()
{
    Commit();
    TFilter* created = mFilters.AddNewFilter();
    ShowFilter(created);
    return created;
}

TFilter* TFilterEditorModel::DuplicateFilter()
{
    if (!mEditFilter)
        return nullptr;
    const QString copyWord = LangText(QStringLiteral("strCopy"), QStringLiteral("Copy"));
    QString name = QStringLiteral("%1 %2").arg(mEditFilter->Name(), copyWord);
    for (int n = 1; mFilters.FindFilter(name); ++n)
        name = QStringLiteral("%1 %2 %3").arg(mEditFilter->Name(), copyWord).arg(n);
    std::unique_ptr<TFilter> copy = mEditFilter->Copy();
    copy->SetName(name);
    TFilter* added = mFilters.AddFilter(std::move(copy));
    ShowFilter(added);
    return added;
}

bool TFilterEditorModel::RenameFilter(const QString& newName)
{
    const QString trimmed = newName.trimmed();
    TFilter* saved = SavedEditFilter();
    if (!saved || trimmed.isEmpty())
        return false;
    TFilter* holder = mFilters.FindFilter(trimmed);
    if (holder && holder != saved)
        return false;
    saved->SetName(trimmed);
    mEditFilter->SetName(trimmed);
    return true;
}

void TFilterEditorModel::RemoveFilter()
{
    TFilter* saved = SavedEditFilter();
    if (!saved)
        return;
    const int index = mFilters.IndexOf(saved);
    mFilters.DeleteFilter(saved);
    mEditFilter.reset();
    if (mFilters.Count() == 0) {
        NewFilter();
        return;
    }
    ShowFilter(mFilters.getFilter(std::min(index, mFilters.Count() - 1)));
}

void TFilterEditorModel::Accept()
{
    Commit();
    TFilter* saved = SavedEditFilter();
    if (saved)
        mFilters.setActiveMainFilterByIdx(mFilters.IndexOf(saved));
    else
        mFilters.SetActiveMainFilter(nullptr);
    mSnapshot.clear();
}

void TFilterEditorModel::Cancel()
{
    mFilters.ClearAndFree();
    for (auto& filter : mSnapshot)
        mFilters.AddFilter(std::move(filter));
    mSnapshot.clear();
    if (mActiveMainIndex >= 0)
        mFilters.setActiveMainFilterByIdx(mActiveMainIndex);
    if (mActiveMCEIndex >= 0)
        mFilters.setActiveMCEFilterByIdx(mActiveMCEIndex);
    mEditFilter.reset();
}
