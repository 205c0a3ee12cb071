/*
 * Builds and walks a tree of result nodes in which a parent owns its children while matches are
 * only pointed to. Selected and expanded flags are read from and written to the matches, so a node
 * without a match of its own borrows one from a child. Thumbnail bytes travel from the match
 * through LoadImageData and FinishedLoadingMatchImage to the stored callback, while Cover decodes
 * the bytes given to SetCoverBytes on first use.
 */
#include "ui/add/cResultListItem.h"

#include "online/cTesselSearch.h"

#include <QUuid>

TResultListItem::TResultListItem(TTesselMatch* match, TResultListItem* parent, int level)
    : mMatch(match)
    , mParent(parent)
    , mLevel(level)
    , mUniqueID(QUuid::createUuid().toString())
{
}

TResultListItem::~TResultListItem()
{
    *mAlive = false;
    // Children first; an invalid tree's matches may already be gone.
    mChildren.clear();
    // After SetListInvalid the match pointer may dangle and is left alone, so that call has to
    // come before the matches are freed.
    if (!mListInvalid && mMatch)
        mMatch->AbortImageThread();
}

TResultListItem* TResultListItem::AddChild(TTesselMatch* match, TTesselSearch* search)
{
    auto child = std::make_unique<TResultListItem>(match, this, mLevel + 1);
    child->mSearch = search;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

TResultListItem* TResultListItem::Child(int index) const
{
    return index >= 0 && index < ChildCount() ? mChildren[size_t(index)].get() : nullptr;
}

int TResultListItem::CheckedChilds() const
{
    int count = 0;
    for (const auto& child : mChildren)
        count += child->Checked() ? 1 : 0;
    return count;
}

TResultListItem* TResultListItem::SelectedChild() const
{
    for (const auto& child : mChildren)
        if (child->mMatch && child->mMatch->mSelected)
            return child.get();
    return nullptr;
}

// A selected child wins over list order: with children A, B and C and only B selected the answer
// is B, with none selected it is A.
TResultListItem* TResultListItem::FirstChild() const
{
    if (TResultListItem* selected = SelectedChild())
        return selected;
    return mChildren.empty() ? nullptr : mChildren.front().get();
}

TTesselMatch* TResultListItem::FirstChildMatch() const
{
    const TResultListItem* child = FirstChild();
    return child ? child->mMatch : nullptr;
}

TTesselMatch* TResultListItem::SelectedChildMatch() const
{
    const TResultListItem* child = SelectedChild();
    return child ? child->mMatch : nullptr;
}

TResultListItem* TResultListItem::FirstCheckedChild() const
{
    for (const auto& child : mChildren)
        if (child->Checked())
            return child.get();
    return nullptr;
}

// A group node without a match answers through its first child, so Expand, Collapse and the
// thumbnail work on that child's match.
TTesselMatch* TResultListItem::InternalMatch() const
{
    return mMatch ? mMatch : FirstChildMatch();
}

TTesselMatch* TResultListItem::SelectedMatch() const
{
    return mMatch ? mMatch : SelectedChildMatch();
}

// A node with children does not count as checked, whatever its match says, so CheckedChilds and
// FirstCheckedChild see leaves only.
bool TResultListItem::Checked() const
{
    return mMatch && mChildren.empty() && mMatch->mSelected;
}

void TResultListItem::SetChecked(bool value)
{
    if (mMatch)
        mMatch->SetSelected(value);
}

bool TResultListItem::Expanded() const
{
    const TTesselMatch* match = InternalMatch();
    return match && match->Expanded();
}

void TResultListItem::Expand()
{
    if (TTesselMatch* match = InternalMatch(); match && CanExpand())
        match->SetExpanded(true);
}

void TResultListItem::Collapse()
{
    if (TTesselMatch* match = InternalMatch())
        match->SetExpanded(false);
}

bool TResultListItem::ContainsMatch(const TTesselMatch* match) const
{
    for (const auto& child : mChildren)
        if (child->mMatch == match)
            return true;
    return false;
}

void TResultListItem::LoadImageData(std::function<void(const QByteArray&, int)> deliver)
{
    mImageLoaded = std::move(deliver);
    if (mListInvalid)
        return;
    TTesselMatch* match = InternalMatch();
    if (!match)
        return;
    if (match->mThumbImageDataString.isEmpty()) {
        // A download is already under way; if this node started it, its callback will use the
        // deliver function stored above.
        if (match->ThumbDownloading())
            return;
        // The weak pointer expires when the node is destroyed, so bytes that arrive later are
        // dropped before the node is touched.
        std::weak_ptr<bool> alive = mAlive;
        match->LoadImageFromThread([this, alive](const QByteArray& bytes, int) {
            if (!alive.expired())
                FinishedLoadingMatchImage(bytes);
        });
    } else {
        FinishedLoadingMatchImage(match->mThumbImageDataString);
    }
}

void TResultListItem::FinishedLoadingMatchImage(const QByteArray& bytes)
{
    mImageDataString = bytes;
    if (mImageLoaded)
        mImageLoaded(bytes, mRow);
}

const QPixmap& TResultListItem::Cover()
{
    if (mCoverPending) {
        // Cleared before decoding, so bytes that do not decode are tried once and not at every
        // paint.
        mCoverPending = false;
        QPixmap pixmap;
        if (pixmap.loadFromData(mImageDataString))
            mCover = pixmap;
    }
    return mCover;
}

void TResultListItem::SetCoverBytes(const QByteArray& bytes)
{
    mImageDataString = bytes;
    mCoverPending = true;
}

void TResultListItem::SetListInvalid()
{
    mListInvalid = true;
    for (const auto& child : mChildren)
        child->SetListInvalid();
}
