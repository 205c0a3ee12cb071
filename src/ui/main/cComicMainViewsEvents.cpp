// The comic views' answers to the views' events: complete series in the
// folder tree and the comic cards.
#include "storage/cBookLookups.h"
#include "ui/main/cCardView.h"
#include "ui/main/cComicMainViews.h"

bool TComicMainViews::IsCompleteSeriesFolder(TDataObject* folder) const
{
    const auto* series = dynamic_cast<const TSeriesLookupItem*>(folder);
    return series && series->Complete();
}

std::unique_ptr<TcxCardViewDataSource> TComicMainViews::CreateCardDataSource()
{
    return std::make_unique<TcxComicCardViewDataSource>(CardFieldTags(), mCurrentList.get());
}
