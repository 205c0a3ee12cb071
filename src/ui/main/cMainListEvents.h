#pragma once
// How the main list answers the user: cell colours by skin, the frozen band
// of columns as a second view over the same rows, header clicks that sort,
// column moves and widths written into the column preset, the keys, the
// check column of selection mode, double clicks and item drags.
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

class QAction;
class QTreeView;
class TMainViews;
class TDataObject;
class TcxProviderRecordHandle;

// --- Rules, free of widgets ---

// One key of the list's own (custom) sort order.
struct THeaderSortKey {
    int fieldId = -1;
    bool descending = false;
    bool operator==(const THeaderSortKey&) const = default;
};

// The custom sort after a click on the header of a field: the same single
// key again reverses it; another field sorts by it alone, ascending, or
// against the order the active preset gives it when it leads that preset.
std::vector<THeaderSortKey> HeaderClickSort(const std::vector<THeaderSortKey>& custom, std::optional<THeaderSortKey> presetFirst,
                                      int clickedField);

// The index of the last frozen column after a column moved from oldPos to
// newPos (positions in the column preset).
int AdjustedColumnLockIdx(int lockIdx, int oldPos, int newPos);

// What a right click on a column header offers.
enum class TFreezeOffer { None, Freeze, Unfreeze };
TFreezeOffer FreezeOfferFor(bool checkColumn, int band);

// The state image of an item's collection status; -1 for none.
int CollectionStatusStateImage(int status);

// The colours of list cells for a skin type (0 dark, 1 light, 2 light with
// white selected text).
struct TListCellColours {
    QColor text;
    QColor selectedText;
    QColor inherited;
    QColor editableBack, editableText;
    QColor focusedEditableBack, focusedEditableText;
    QColor readOnlyBack, focusedReadOnlyBack;
    QColor frozenBack;
};
TListCellColours ListCellColours(int skinType, const QColor& listText);

// --- The list's painter ---
class TMainListCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TMainListCellDelegate(TMainViews& views, bool frozenBand, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The colours of the skin, made again only when the skin changed.
    const TListCellColours& Colours(int skinType) const;
    TMainViews& mViews;
    bool mFrozenBand;
    mutable TListCellColours mColours;
    mutable int mColoursSkin = -1;
    mutable QRgb mColoursText = 0;
};

// --- The events of tlMain ---
class TMainListEvents : public QObject {
    Q_OBJECT
public:
    explicit TMainListEvents(TMainViews& views);

    // The second view that shows the frozen band over the list's left edge.
    QTreeView* FrozenView() const { return mFrozen; }
    // Shows the columns of each band in its view; after every column rebuild.
    void UpdateBands();

    // The handlers, public so that tests and the window can drive them.
    void tlMainColumnHeaderClick(int column);
    // A column moved in the header; the preset follows at the release.
    void tlMainColumnPosChanged(int column, int oldVisual, int newVisual);
    // The release after a column move: the preset, the lock index, the columns.
    void ApplyColumnMove();
    void tlMainColumnSizeChanged(int column, int newWidth);
    void tlMainDblClick(const QModelIndex& index);
    // True when the key was handled.
    bool tlMainKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A right press on the header of a column: the freeze commands' states.
    void tlMainHeaderRightPress(int column);
    // A left press on the check column of selection mode toggles the row's
    // check mark; focus and selection stay. True when it was such a press.
    bool CheckColumnClick(const QModelIndex& index);
    bool tlMainCanFocusNode(const QModelIndex& index) const;
    // Another row became current: with folders in the list the other views
    // show the items of that row's folder.
    void tlMainFocusedNodeChanged(const QModelIndex& current);
    // The images of a row: normal, selected and the collection-status state
    // image (-1 for none).
    struct TNodeImages {
        int normal = -1;
        int selected = -1;
        int state = -1;
    };
    TNodeImages tlMainGetNodeImageIndex(const QModelIndex& index) const;
    // The drag ended: a press that did not become a drag selects its row.
    void tlMainEndDrag(bool dragged);
    // The header of column 0 in selection mode: all rows or only the focused one.
    bool CheckHeaderAll() const { return mCheckHeaderAll; }

    // Freeze the columns up to the header's column; unfreeze from it.
    QAction* cmdFreezeColumn = nullptr;
    QAction* cmdUnfreezeColumn = nullptr;
    int HeaderColumn() const { return mHeaderColumn; }
    void FreezeHeaderColumn();
    void UnfreezeHeaderColumn();

    // Drag bookkeeping: the press that may start a drag, then the drag.
    static constexpr int kDragDistance = 5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's column preset index of a model column; -1 for none.
    int PresetIndexOf(int column) const;
    // Rebuilds columns and rows keeping the view state.
    void RebuildColumns();
    void SetLockIdx(int lockIdx);
    void UpdateFrozenGeometry();
    void StartDrag();
    bool InEditMode() const;

    TMainViews& mViews;
    QTreeView* mFrozen = nullptr;
    int mHeaderColumn = -1;
    bool mCheckHeaderAll = false;
    bool mMoving = false;
    QPoint mPressPos;
    TcxProviderRecordHandle* mDragNode = nullptr;
    bool mCtrlDown = false;
    int mDragColumn = -1;
    int mDragFromVisual = -1;
    int mDragToVisual = -1;
};
