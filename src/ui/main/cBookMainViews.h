#pragma once
// The views of a collection whose items hold sections (comics and their
// stories): the list shows either the items or the sections, filters that
// look at sections list an item once when any of its sections passes, and
// the folders of the section view count sections, not items.
#include "ui/main/cMainViews.h"

#include <memory>

class TListSortKeys;

class TBookMainViews : public TMainViews {
    Q_OBJECT
public:
    explicit TBookMainViews(QWidget* parent = nullptr);
    ~TBookMainViews() override;

    void ListFolderItems(TDataRefList& list, TFilterBase* folderFilter, TFilterBase* activeFilter) override;
    void FillFolderLevel(TcxProviderRecordHandle* parentHandle, TDataRefList& list, TFilterBase* folderFilter,
                         TFilterBase* activeFilter, int level) override;
    TListTypeSet GetMainListTypes() override { return TListTypeSet{kListTypeMain, kListTypeSection}; }
    // The kind of the selection for the status text: 2 comics, 4 stories.
    int GetNodeKind(TcxProviderRecordHandle* node) override;
    // Stories never open in the comic view; otherwise as the family's views.
    bool CanExpandNode(TcxProviderRecordHandle* node, TDataObject* item, int level, bool checkLevels) override;
    // Check marks go to comics in the comic list and to stories in the story list.
    bool CanCheckListItem(TDataObject* item) override;

private:
    // Whether any of the filters looks at sections.
    bool FiltersConcernSections(TFilterBase* folderFilter, TFilterBase* activeFilter) const;
    std::unique_ptr<TListSortKeys> mSectionSortKeys;
};
