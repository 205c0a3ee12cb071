#pragma once
// One node of the add screen's result tree: the result (match) a row shows,
// its search, its children and the picture the row shows. The expanded and
// selected states live in the matches, so they survive a rebuild.
#include "online/cImageDownloadThread.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TTesselMatch;
class TTesselSearch;

// The picture on the right of a row.
enum class TRightPicture { None, Expand, Collapse, Unchecked, Checked };

class TResultListItem {
public:
    TResultListItem(TTesselMatch* match, TResultListItem* parent, int level);
    ~TResultListItem();
    TResultListItem(const TResultListItem&) = delete;
    TResultListItem& operator=(const TResultListItem&) = delete;

    TResultListItem* AddChild(TTesselMatch* match, TTesselSearch* search);
    TResultListItem* Child(int index) const;
    int ChildCount() const { return int(mChildren.size()); }
    int CheckedChilds() const;
    TResultListItem* FirstChild() const;
    TTesselMatch* FirstChildMatch() const;
    TResultListItem* SelectedChild() const;
    TTesselMatch* SelectedChildMatch() const;
    TResultListItem* FirstCheckedChild() const;
    TTesselMatch* InternalMatch() const;
    TTesselMatch* SelectedMatch() const;
    bool Checked() const;
    void SetChecked(bool value);
    bool Expanded() const;
    bool CanExpand() const { return !mChildren.empty(); }
    void Expand();
    void Collapse();
    bool ContainsMatch(const TTesselMatch* match) const;

    // Starts the match's thumbnail download, or delivers its bytes at once;
    // the delivery gets the bytes and the node's current row (-1 without).
    void LoadImageData(std::function<void(const QByteArray& bytes, int row)> deliver);
    void FinishedLoadingMatchImage(const QByteArray& bytes);
    // The node and every descendant no longer trust their matches.
    void SetListInvalid();

    TTesselMatch* Match() const { return mMatch; }
    void SetMatch(TTesselMatch* match) { mMatch = match; }
    TTesselSearch* Search() const { return mSearch; }
    void SetSearch(TTesselSearch* search) { mSearch = search; }
    TResultListItem* Parent() const { return mParent; }
    int Level() const { return mLevel; }
    const std::vector<std::unique_ptr<TResultListItem>>& Children() const { return mChildren; }
    QString UniqueID() const { return mUniqueID; }
    bool ListInvalid() const { return mListInvalid; }

    QString mCaption;
    QString mNotes;
    int mRow = -1;
    bool mRowChecked = false;
    bool mRowExpanded = false;
    bool mHidden = false;
    QByteArray mImageDataString;
    // The picture of the row, decoded from the bytes when the row is drawn;
    // bytes that do not decode leave the previous picture.
    const QPixmap& Cover();
    void SetCoverBytes(const QByteArray& bytes);
    bool CoverPending() const { return mCoverPending; }
    QPixmap mCover;
    // The cover under the remove badge while the row is hovered.
    QPixmap mBadgeShown;
    bool mGraphicLoadedWithCover = false;
    TRightPicture mRightPicture = TRightPicture::None;
    bool mRightHighlight = false;
    int mWidth = 0;

private:
    TTesselMatch* mMatch = nullptr;
    TTesselSearch* mSearch = nullptr;
    TResultListItem* mParent = nullptr;
    std::vector<std::unique_ptr<TResultListItem>> mChildren;
    int mLevel = 0;
    bool mListInvalid = false;
    QString mUniqueID;
    std::function<void(const QByteArray&, int)> mImageLoaded;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    bool mCoverPending = false;
};
