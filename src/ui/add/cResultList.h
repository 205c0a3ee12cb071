#pragma once
// The add screen's result list: a list view over the rows of the result
// tree (one row per node, child rows hidden while their parent is closed),
// a lazy model that holds no more than a node pointer per row, and a row
// delegate that draws the cover, the caption, the notes and the right-hand
// picture. Covers are asked for only for rows that are drawn.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <vector>

class TResultListItem;
class TTesselMatch;

class TResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces all rows (the nodes stay owned by the tree).
    void SetRows(std::vector<TResultListItem*> rows);
    void Clear() { SetRows({}); }
    // Appends one row; its index.
    int AddRow(TResultListItem* node);
    TResultListItem* Node(int row) const;
    int Count() const { return int(mRows.size()); }
    void RowChanged(int row);
    void AllChanged();

private:
    std::vector<TResultListItem*> mRows;
};

// A row's notes come as a small markup: "<body>", "<IND x=\"n\">" (the
// line's indent in pixels), "<br/>" (a new line), "<IMG src=\"idx:n\">"
// (picture n of the list's note pictures) and the entities &nbsp; &amp;
// &lt; &gt; &quot; and &#n;. Parsed into lines of text and picture runs.
struct TNoteRun {
    QString text;
    int picture = -1; // the picture's index, or -1 for text
};
struct TNoteLine {
    int indent = 0;
    std::vector<TNoteRun> runs;
    // The line's text, a picture as "[n]".
    QString PlainText() const;
};
std::vector<TNoteLine> ParseNotes(const QString& markup);

// Colours and pictures of the rows.
struct TResultListLook {
    QColor border, background, selectedBackground, text, dimmed;
    QPixmap expand, collapse, expandHighlight, collapseHighlight, checked, unchecked;
    // Drawn for a row whose cover waits to be decoded while the list scrolls.
    QPixmap placeholder;
    // The pictures the notes name by index (the key-issue marks).
    std::map<int, QPixmap> notePictures;
    int rowHeight = 55;
    int imageWidth = 36;
    int imageHeight = 54;
    int notesTop = 32;
};

class TResultListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TResultListDelegate(const TResultListLook& look, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Called for every row drawn (lazy covers).
    std::function<void(int row)> mOnDraw;
    // False while the list scrolls: no cover is decoded then.
    std::function<bool()> mCanDecode;
    // Caption colour and notes colour of a node (the look's text colour when unset).
    std::function<QColor(const TResultListItem* node)> mCaptionColor;
    std::function<QColor(const TResultListItem* node)> mNotesColor;
    // Counts rows drawn, for tests and timing.
    mutable int mPaintCount = 0;

    // The caption's font and colour of a node (the list's own when unset).
    std::function<void(QFont& font, QColor& color, const TResultListItem* node)> mCaptionFont;
    // The caption's rectangle from the list's own place for it.
    std::function<QRect(const QRect& rect, const QFont& font)> mCaptionRect;

private:
    void DrawNotes(QPainter* painter, const QRect& area, const QString& notes) const;

    const TResultListLook& mLook;
};

class TResultListView : public QListView {
    Q_OBJECT
public:
    explicit TResultListView(QWidget* parent = nullptr);

    TResultListModel* ResultModel() const { return mModel; }
    int CurrentRow() const;
    // Rows selected, in list order.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool clearOthers = true);
    int TopRow() const;
    int BottomRow() const;
    // The parts of a row a click can hit.
    QRect CoverRect(int row) const;
    QRect RightGraphicRect(int row) const;
    // The look the rows are drawn with (the pictures' width).
    void SetLook(const TResultListLook* look) { mLook = look; }

    std::function<bool(QKeyEvent*)> mOnKey;
    // Left click on the cover or the right picture of a row; true when handled.
    std::function<bool(int row, bool onCover, bool onRight, QPoint pos)> mOnGraphicClick;
    // Left button released without shift keys over a row.
    std::function<void(int row, QPoint pos)> mOnRowLeftUp;
    std::function<void(int row)> mOnEnterRow;
    std::function<void()> mOnLeave;
    std::function<void()> mOnScrolled;
    std::function<void(QPoint globalPos)> mOnContextMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TResultListModel* mModel = nullptr;
    int mHoverRow = -1;
    const TResultListLook* mLook = nullptr;
    int ImageWidth() const;
};
