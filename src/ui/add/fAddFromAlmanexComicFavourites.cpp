// The pull-list favourites on the comic add screen's rows: the badge on a
// favourite series' picture, the yes-or-no badge while a series row is
// hovered, and the favourite commands behind a click on that badge; the
// placeholder rows' own picture.
#include "ui/add/fAddFromAlmanexComic.h"

#include <QMenu>

namespace {
const TSeriesMatch* FavouriteCandidate(const TResultListItem* node)
{
    return node ? PullListSeries(node->Match()) : nullptr;
}
} // namespace

TTesselMatch* TfmAddFromAlmanexComic::SelectedRowMatch() const
{
    const TResultListItem* node = GetSelectedResultItem();
    return node ? node->Match() : nullptr;
}

QByteArray TfmAddFromAlmanexComic::WriteImageData(const TResultListItem* node, const QByteArray& bytes) const
{
    // The show-all and one-list switch rows wear their own picture, not a cover's.
    if (node && IsPlaceholder(node->Match()) && !mAllIssuesPlaceHolderDataString.isEmpty())
        return mAllIssuesPlaceHolderDataString;
    const TSeriesMatch* series = FavouriteCandidate(node);
    if (!series || !mPullListTab)
        return TfmAddFromAlmanexBase::WriteImageData(node, bytes);
    return mPullListTab->WriteImageData(bytes, series);
}

void TfmAddFromAlmanexComic::DecorateItemImage(int row)
{
    // A queue row's remove badge comes first.
    TfmAddFromAlmanexBase::DecorateItemImage(row);
    TResultListItem* node = RowNode(row);
    const TSeriesMatch* series = FavouriteCandidate(node);
    if (!series || !mPullListTab)
        return;
    if (node->mBadgeShown.isNull()) {
        if (node->Cover().isNull())
            return;
        // Restored when the mouse leaves the row.
        node->mBadgeShown = node->Cover();
    }
    node->mCover = mPullListTab->AddPullListBadge(node->mCover, series);
    lbResults->ResultModel()->RowChanged(row);
}

bool TfmAddFromAlmanexComic::lbResultsGraphicLeftClick(int row, const QPoint& pos)
{
    TResultListItem* node = RowNode(row);
    if (!FavouriteCandidate(node) || !mPullListTab || !mPullListTab->IsOnPullListBadge(pos, ItemPictureRect(row)))
        return TfmAddFromAlmanexBase::lbResultsGraphicLeftClick(row, pos);
    // Selecting the row sets the commands for its series.
    SelectResult(row);
    mPullListTab->PopupFavourites(lbResults->viewport()->mapToGlobal(pos));
    return true;
}
