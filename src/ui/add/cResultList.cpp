/*
 * Shows search results as a flat list of rows with a cover, a caption, a few lines of notes and a
 * picture at the right edge. The model keeps plain pointers to the row nodes and does not free
 * them, the delegate paints a node straight from its fields, and the view turns mouse, key and
 * scroll events into calls of optional handlers. The notes' small markup is parsed by ParseNotes
 * for both tooltips and painting. The view's hit areas repeat the delegate's horizontal layout, so
 * the two must change together.
 */
#include "ui/add/cResultList.h"

#include "ui/add/cResultListItem.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>

namespace {
// Takes the name without "&" and ";". What it does not know comes back as it was written, so "foo"
// gives "&foo;".
QString DecodeEntity(const QString& name)
{
    if (name == QLatin1String("nbsp"))
        return QString(QChar(0x00A0));
    if (name == QLatin1String("amp"))
        return QStringLiteral("&");
    if (name == QLatin1String("lt"))
        return QStringLiteral("<");
    if (name == QLatin1String("gt"))
        return QStringLiteral(">");
    if (name == QLatin1String("quot"))
        return QStringLiteral("\"");
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // "#65" is read as decimal and "#x41" as hexadecimal; both give "A". Zero, values above
        // 0x10FFFF and unreadable digits fall through to the literal text.
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                     : name.mid(1).toUInt(&ok);
        if (ok && code > 0 && code <= 0x10FFFF)
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    }
    return QLatin1Char('&') + name + QLatin1Char(';');
}

// Finds a double-quoted value; a missing attribute gives a null string. The name goes into the
// pattern unescaped, so it must be a plain word.
QString TagAttribute(const QString& tag, const QString& name)
{
    const QRegularExpression pattern(name + QStringLiteral("\\s*=\\s*\"([^\"]*)\""),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    return match.hasMatch() ? match.captured(1) : QString();
}

void AddText(TNoteLine& line, const QString& text)
{
    if (text.isEmpty())
        return;
    // Text joins a preceding text run, so "a &amp; b" ends up as the single run "a & b" and is
    // shortened as one piece when drawn. A picture run, whose index is 0 or more, starts a new
    // one.
    if (!line.runs.empty() && line.runs.back().picture < 0)
        line.runs.back().text += text;
    else
        line.runs.push_back({text, -1});
}
} // namespace

QString TNoteLine::PlainText() const
{
    QString text;
    // A picture appears as its index in brackets, such as "[3]", and the indent is left out.
    for (const TNoteRun& run : runs)
        text += run.picture >= 0 ? QStringLiteral("[%1]").arg(run.picture) : run.text;
    return text;
}

// Splits the markup into lines of text and picture runs, and returns at least one line even for
// empty input. For example, <ind x="10">A &lt; B<br>C gives a line "A < B" with indent 10 and a
// line "C".
std::vector<TNoteLine> ParseNotes(const QString& markup)
{
    std::vector<TNoteLine> lines(1);
    qsizetype i = 0;
    while (i < markup.size()) {
        const QChar c = markup.at(i);
        if (c == QLatin1Char('<')) {
            const qsizetype end = markup.indexOf(QLatin1Char('>'), i);
            // Without a closing bracket the rest is kept as plain text, so nothing is lost.
            if (end < 0) {
                AddText(lines.back(), markup.mid(i));
                break;
            }
            const QString tag = markup.mid(i + 1, end - i - 1).trimmed();
            // Slashes are removed, so "br", "br/" and "/br" all count as a line break.
            const QString name = tag.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('/')).toLower();
            if (name == QLatin1String("br")) {
                lines.emplace_back();
            } else if (name == QLatin1String("ind")) {
                // Applies to the whole line being built, wherever the tag stands in it. A missing
                // or unreadable number gives 0, and so does a negative one.
                lines.back().indent = std::max(0, TagAttribute(tag, QStringLiteral("x")).toInt());
            } else if (name == QLatin1String("img")) {
                const QString source = TagAttribute(tag, QStringLiteral("src"));
                bool ok = false;
                // "idx:3" gives picture 3. With another kind of source ok stays false and the tag
                // adds nothing.
                const int index = source.startsWith(QLatin1String("idx:")) ? source.mid(4).toInt(&ok) : -1;
                if (ok && index >= 0)
                    lines.back().runs.push_back({QString(), index});
            }
            // Unknown tags are dropped here, while the text between them stays.
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('&')) {
            const qsizetype end = markup.indexOf(QLatin1Char(';'), i);
            // Accepts names of one to nine characters, so a stray "&" with a distant ";" is not
            // taken for an entity. In "Q & A; B" the piece " A" is tried, is unknown, and comes
            // back unchanged.
            if (end > i + 1 && end - i <= 10) {
                AddText(lines.back(), DecodeEntity(markup.mid(i + 1, end - i - 1)));
                i = end + 1;
                continue;
            }
        }
        const qsizetype next = [&] {
            // Starting one further on takes in an "&" that began no entity, so the loop moves
            // forward on each pass.
            qsizetype n = i + 1;
            while (n < markup.size() && markup.at(n) != QLatin1Char('<') && markup.at(n) != QLatin1Char('&'))
                ++n;
            return n;
        }();
        AddText(lines.back(), markup.mid(i, next - i));
        i = next;
    }
    // A trailing empty line is no line.
    while (lines.size() > 1 && lines.back().runs.empty())
        lines.pop_back();
    return lines;
}

int TResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

// The delegate does not paint from here; these roles serve tooltips, accessibility and the list's
// keyboard search.
QVariant TResultListModel::data(const QModelIndex& index, int role) const
{
    const TResultListItem* node = Node(index.row());
    if (!node)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return node->mCaption;
    if (role == Qt::ToolTipRole) {
        QStringList lines;
        for (const TNoteLine& line : ParseNotes(node->mNotes))
            lines << line.PlainText();
        return lines.join(QLatin1Char('\n')).trimmed();
    }
    return {};
}

// Replaces the rows without freeing the old nodes, and the reset makes the view drop its
// selection. The new list must not hold null pointers, as each node gets its row number written.
void TResultListModel::SetRows(std::vector<TResultListItem*> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->mRow = int(i);
    endResetModel();
}

int TResultListModel::AddRow(TResultListItem* node)
{
    // The old count is the new row's number. Announcing an insertion, unlike a reset, keeps the
    // view's selection.
    const int row = int(mRows.size());
    beginInsertRows(QModelIndex(), row, row);
    mRows.push_back(node);
    node->mRow = row;
    endInsertRows();
    return row;
}

TResultListItem* TResultListModel::Node(int row) const
{
    // Null for a row outside the list, which the callers here test for.
    return row >= 0 && row < int(mRows.size()) ? mRows[size_t(row)] : nullptr;
}

void TResultListModel::RowChanged(int row)
{
    if (Node(row))
        emit dataChanged(index(row), index(row));
}

void TResultListModel::AllChanged()
{
    // An empty list has no first or last index to report.
    if (!mRows.empty())
        emit dataChanged(index(0), index(int(mRows.size()) - 1));
}

TResultListDelegate::TResultListDelegate(const TResultListLook& look, QObject* parent)
    : QStyledItemDelegate(parent)
    , mLook(look)
{
}

QSize TResultListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The same height for each row, as the view's uniform item sizes demand.
    return {option.rect.width(), mLook.rowHeight};
}

void TResultListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view must use TResultListModel directly; behind a proxy model the cast fails and nothing
    // is drawn.
    const auto* model = qobject_cast<const TResultListModel*>(index.model());
    TResultListItem* node = model ? model->Node(index.row()) : nullptr;
    if (!node)
        return;
    ++mPaintCount;
    if (mOnDraw)
        mOnDraw(index.row());
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? mLook.selectedBackground : mLook.background);
    painter->setPen(mLook.border);
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const int indent = node->Level() >= 1 ? 30 : 0;
    // The cover is centred in the row: 50 pixels in a row of 60 start 5 pixels down. Rows below
    // the top level move 30 pixels right, as in CoverRect.
    const QRect cover(r.left() + indent, r.top() + (r.height() - mLook.imageHeight) / 2, mLook.imageWidth,
                      mLook.imageHeight);
    // Decoded here: only rows that are drawn pay for their picture.
    const bool decode = !node->CoverPending() || !mCanDecode || mCanDecode();
    const QPixmap& picture = decode ? node->Cover() : (node->mCover.isNull() ? mLook.placeholder : node->mCover);
    if (!picture.isNull())
        painter->drawPixmap(cover, picture);

    const QPixmap* right = nullptr;
    switch (node->mRightPicture) {
    case TRightPicture::Expand: right = node->mRightHighlight ? &mLook.expandHighlight : &mLook.expand; break;
    case TRightPicture::Collapse: right = node->mRightHighlight ? &mLook.collapseHighlight : &mLook.collapse; break;
    case TRightPicture::Checked: right = &mLook.checked; break;
    case TRightPicture::Unchecked: right = &mLook.unchecked; break;
    case TRightPicture::None: break;
    }
    const QRect rightRect(r.right() - mLook.imageWidth, cover.top(), mLook.imageWidth, mLook.imageHeight);
    if (right && !right->isNull())
        painter->drawPixmap(rightRect, *right);

    const int textLeft = cover.right() + 6;
    // With a top-level row from 0 to 299 and pictures 40 wide, the text starts at 45 and the right
    // picture at 259, which leaves 210. The minimum of 10 keeps the width positive in a very
    // narrow list.
    const int textWidth = std::max(10, rightRect.left() - textLeft - 4);
    QFont font = option.font;
    QColor captionColor = mCaptionColor ? mCaptionColor(node) : mLook.text;
    // A caption handler takes the place of the default of 8 points, bold at the top level.
    if (mCaptionFont) {
        mCaptionFont(font, captionColor, node);
    } else {
        font.setPointSize(8);
        font.setBold(node->Level() == 0);
    }
    painter->setFont(font);
    painter->setPen(captionColor);
    const QFontMetrics captionMetrics(font);
    QRect captionRect(textLeft, r.top() + 3, textWidth, captionMetrics.height());
    if (mCaptionRect)
        captionRect = mCaptionRect(captionRect, font);
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignTop,
                      captionMetrics.elidedText(node->mCaption, Qt::ElideRight, captionRect.width()));
    // The notes keep the list's size and start at the screen's notes top,
    // never over the caption's text (the caption's rectangle may reach
    // further down).
    QFont notesFont = option.font;
    notesFont.setPointSize(8);
    painter->setFont(notesFont);
    painter->setPen(mNotesColor ? mNotesColor(node) : mLook.text);
    // With the row at 0, a notes top of 18 and the caption at 3, a caption 15 high leaves the
    // notes at 18, while one 20 high pushes them to 23.
    const int notesTop = std::max(r.top() + mLook.notesTop, captionRect.top() + captionMetrics.height());
    DrawNotes(painter, QRect(textLeft, notesTop, textWidth, std::max(0, r.bottom() - 3 - notesTop)), node->mNotes);
    painter->restore();
}

void TResultListDelegate::DrawNotes(QPainter* painter, const QRect& area, const QString& notes) const
{
    const QFontMetrics metrics(painter->font());
    const int lineHeight = metrics.height();
    int top = area.top();
    for (const TNoteLine& line : ParseNotes(notes)) {
        // The last line may reach below the area rather than vanish.
        if (top > area.bottom())
            break;
        int x = area.left() + line.indent;
        const int right = area.right();
        for (const TNoteRun& run : line.runs) {
            if (x >= right)
                break;
            if (run.picture >= 0) {
                const auto found = mLook.notePictures.find(run.picture);
                // A picture the look does not have is skipped and takes up no space.
                if (found == mLook.notePictures.end() || found->second.isNull())
                    continue;
                const QPixmap& picture = found->second;
                // Pictures are drawn square and no taller than the line: one 10 high in a line of
                // 16 stays at 10 and sits 3 pixels down.
                const int side = std::min(lineHeight, picture.height());
                painter->drawPixmap(QRect(x, top + (lineHeight - side) / 2, side, side), picture);
                x += side + 3;
                continue;
            }
            // Each run is shortened to the space left on its line, and the next one starts where
            // the shown text ends.
            const QString shown = metrics.elidedText(run.text, Qt::ElideRight, right - x);
            painter->drawText(QRect(x, top, right - x, lineHeight), Qt::AlignLeft | Qt::AlignTop, shown);
            x += metrics.horizontalAdvance(shown);
        }
        top += lineHeight;
    }
}

TResultListView::TResultListView(QWidget* parent) : QListView(parent), mModel(new TResultListModel(this))
{
    setModel(mModel);
    // Without tracking, moves would arrive just while a button is held, and the hover handlers
    // would miss the rest.
    setMouseTracking(true);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

int TResultListView::CurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

std::vector<int> TResultListView::SelectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // The selection model does not promise row order, so the rows are sorted for the caller.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TResultListView::SelectRow(int row, bool clearOthers)
{
    // A row outside the list, such as -1, clears the selection when clearOthers is set and
    // otherwise changes nothing.
    if (row < 0 || row >= mModel->Count()) {
        if (clearOthers)
            clearSelection();
        return;
    }
    const QModelIndex index = mModel->index(row);
    selectionModel()->setCurrentIndex(index, clearOthers ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Select);
}

int TResultListView::TopRow() const
{
    // Probes a point just inside the corner. If no row is there, the answer is 0, or -1 for an
    // empty list.
    const QModelIndex index = indexAt(QPoint(2, 2));
    return index.isValid() ? index.row() : (mModel->Count() > 0 ? 0 : -1);
}

int TResultListView::BottomRow() const
{
    const QModelIndex index = indexAt(QPoint(2, viewport()->height() - 2));
    // When the rows end above the bottom edge the last one is taken, which gives -1 for an empty
    // list.
    return index.isValid() ? index.row() : mModel->Count() - 1;
}

QRect TResultListView::CoverRect(int row) const
{
    const TResultListItem* node = mModel->Node(row);
    const QRect r = visualRect(mModel->index(row));
    const int indent = node && node->Level() >= 1 ? 30 : 0;
    // Covers the full row height, so a click above or below the picture still counts as on the
    // cover.
    return {r.left() + indent, r.top(), ImageWidth(), r.height()};
}

QRect TResultListView::RightGraphicRect(int row) const
{
    const QRect r = visualRect(mModel->index(row));
    return {r.right() - ImageWidth(), r.top(), ImageWidth(), r.height()};
}

int TResultListView::ImageWidth() const
{
    return mLook ? mLook->imageWidth : TResultListLook().imageWidth;
}

void TResultListView::keyPressEvent(QKeyEvent* event)
{
    // A handler that returns true keeps the key from the list's own navigation.
    if (mOnKey && mOnKey(event))
        return;
    QListView::keyPressEvent(event);
}

void TResultListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Clicks with a modifier go straight to the list, so extending the selection works on the
    // pictures too.
    if (index.isValid() && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && mOnGraphicClick) {
        const QPoint pos = event->position().toPoint();
        const bool onCover = CoverRect(index.row()).contains(pos);
        const bool onRight = RightGraphicRect(index.row()).contains(pos);
        // A handled click does not reach the base class, so it leaves the selection as it was.
        if ((onCover || onRight) && mOnGraphicClick(index.row(), onCover, onRight, pos))
            return;
    }
    QListView::mousePressEvent(event);
}

void TResultListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (row != mHoverRow) {
        // The old row is left before the new one is entered, and moves within one row call neither
        // handler.
        if (mHoverRow >= 0 && mOnLeave)
            mOnLeave();
        mHoverRow = row;
        if (row >= 0 && mOnEnterRow)
            mOnEnterRow(row);
    }
    QListView::mouseMoveEvent(event);
}

void TResultListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so the handler sees the list after its own release handling. It
    // is also called after a press that mOnGraphicClick handled.
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && mOnRowLeftUp)
        mOnRowLeftUp(index.row(), event->position().toPoint());
}

void TResultListView::leaveEvent(QEvent* event)
{
    if (mHoverRow >= 0 && mOnLeave)
        mOnLeave();
    // Forgetting the row lets the enter handler run again when the mouse returns to the same one.
    mHoverRow = -1;
    QListView::leaveEvent(event);
}

void TResultListView::scrollContentsBy(int dx, int dy)
{
    // The contents move first, so a handler that asks for TopRow or BottomRow gets the new
    // position.
    QListView::scrollContentsBy(dx, dy);
    if (mOnScrolled)
        mOnScrolled();
}

void TResultListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (mOnContextMenu)
        mOnContextMenu(event->globalPos());
}
