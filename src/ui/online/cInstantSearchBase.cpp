#include "ui/online/cInstantSearchBase.h"

#include "online/cTesselInstantSearch.h"
#include "model/cData.h"
#include "services/DpiUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/UserMessages.h"
#include "ui/common/cAppSkins.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QStyle>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

constexpr int kStripHeight = 28;
constexpr int kLabelHeight = 24;

bool IsInside(const QObject* ancestor, const QObject* object)
{
    for (; object; object = object->parent())
        if (object == ancestor)
            return true;
    return false;
}

// Paints one card: the cover at the left, the title over the bottom line
// and the count at the right; one-line cards show the title and the count.
class TInstantSearchCardDelegate : public QStyledItemDelegate {
public:
    TInstantSearchCardDelegate(TInstantSearchBase& controller, QObject* parent)
        : QStyledItemDelegate(parent), mController(controller) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), ScaleByDPI(mController.ItemHeight())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? TAppSkins::GetSelectionColor() : TAppSkins::GetEditorColor());
        painter->setPen(TAppSkins::GetTextColor());
        const int role = TcxInstantSearchDataSourceBase::kTagRole;
        QRect text = option.rect.adjusted(ScaleByDPI(4), 0, -ScaleByDPI(4), 0);
        const QString count = index.data(role + InstantSearchTag::kCount).toString();
        if (!count.isEmpty()) {
            const int width = option.fontMetrics.horizontalAdvance(count) + ScaleByDPI(6);
            painter->drawText(QRect(text.right() - width, text.top(), width, text.height()),
                              Qt::AlignRight | Qt::AlignVCenter, count);
            text.setRight(text.right() - width);
        }
        const QString title = index.data(role + InstantSearchTag::kTitle).toString();
        if (mController.View() == TInstantSearchView::SingleLine) {
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(title, Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }
        if (mController.OnDrawCountCell) {
            const int width = ScaleByDPI(TInstantSearchBase::kCountCellWidth);
            const QRect cell(option.rect.right() - width + 1, option.rect.top(), width, option.rect.height());
            text.setRight(cell.left() - ScaleByDPI(2));
            painter->save();
            mController.OnDrawCountCell(*painter, cell, index.row(), selected);
            painter->restore();
        }
        const int coverHeight = text.height() - ScaleByDPI(6);
        const QRect cover(text.left(), text.top() + ScaleByDPI(3), coverHeight * 2 / 3, coverHeight);
        const auto* source = qobject_cast<const TcxInstantSearchDataSourceBase*>(index.model());
        const QPixmap pixmap = source ? source->CoverPixmap(index.row(), cover.size()) : QPixmap();
        if (!pixmap.isNull())
            painter->drawPixmap(cover, pixmap);
        text.setLeft(cover.right() + ScaleByDPI(6));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        const int half = text.height() / 2;
        painter->drawText(QRect(text.left(), text.top(), text.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                          QFontMetrics(bold).elidedText(title, Qt::ElideRight, text.width()));
        painter->setFont(option.font);
        const QString bottom = index.data(role + InstantSearchTag::kBottom).toString();
        painter->drawText(QRect(text.left(), text.top() + half, text.width(), half), Qt::AlignLeft | Qt::AlignTop,
                          option.fontMetrics.elidedText(bottom, Qt::ElideRight, text.width()));
        painter->restore();
    }

private:
    TInstantSearchBase& mController;
};

} // namespace

// --- The data source ---

int TcxInstantSearchDataSourceBase::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

QVariant TcxInstantSearchDataSourceBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RecordCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return RecordValue(index.row(), InstantSearchTag::kTitle);
    if (role >= kTagRole)
        return RecordValue(index.row(), role - kTagRole);
    return QVariant();
}

void TcxInstantSearchDataSourceBase::RecordChanged(int record)
{
    mCovers.erase(record);
    if (record >= 0 && record < RecordCount())
        emit dataChanged(index(record), index(record));
}

QPixmap TcxInstantSearchDataSourceBase::CoverPixmap(int record, const QSize& size) const
{
    if (record < 0 || record >= RecordCount())
        return QPixmap();
    const QByteArray bytes = RecordValue(record, InstantSearchTag::kCover).toByteArray();
    const auto found = mCovers.find(record);
    if (found != mCovers.end() && found->second.size == size
        && (found->second.bytes.constData() == bytes.constData() || found->second.bytes == bytes)
        && found->second.bytes.size() == bytes.size())
        return found->second.pixmap;
    const QImage image = QImage::fromData(bytes);
    QPixmap pixmap;
    if (!image.isNull())
        pixmap = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    mCovers[record] = TCoverCache{bytes, size, pixmap};
    return pixmap;
}

// --- The controller ---

TInstantSearchBase::TInstantSearchBase(QLineEdit* editor, QWidget* popupParent, TInstantSearchView view,
                                       int itemHeight, int labelHeight)
    : QObject(editor)
    , mEditor(editor)
    , mPopupParent(popupParent ? popupParent : (editor ? editor->window() : nullptr))
{
    mPopup = new QFrame(mPopupParent);
    mPopup->setObjectName(QStringLiteral("pnInstantSearch"));
    mPopup->setFrameShape(QFrame::Box);
    mPopup->setAutoFillBackground(true);
    mPopup->setFocusPolicy(Qt::NoFocus);
    mPopup->hide();
    mPopup->installEventFilter(this);
    mGrid = new QListView(mPopup);
    mGrid->setObjectName(QStringLiteral("grdInstantSearch"));
    mGrid->setFocusPolicy(Qt::NoFocus);
    mGrid->setFrameShape(QFrame::NoFrame);
    mGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mGrid->setUniformItemSizes(true);
    mGrid->setMouseTracking(false);
    mGrid->setItemDelegate(new TInstantSearchCardDelegate(*this, mGrid));
    connect(mGrid, &QListView::pressed, this, [this] {
        // A click on a card: it becomes the selection, then the pick.
        SetInstantSearchFromSelection();
        if (OnViewRecordSelected)
            OnViewRecordSelected();
    });
    if (editor) {
        editor->installEventFilter(this);
        connect(editor, &QLineEdit::textChanged, this, [this] { OnTextEditorPropertiesChange(); });
    }
    SetPopupColor(false);
    SwitchView(view, itemHeight, labelHeight);
}

TInstantSearchBase::~TInstantSearchBase()
{
    mClickWatcher.reset();
    if (mEditor) {
        mEditor->removeEventFilter(this);
        disconnect(mEditor, nullptr, this, nullptr);
    }
    // The popup and its list go with the controller; the data source after
    // the list that shows it.
    delete mPopup.data();
    mDataSource.reset();
}

void TInstantSearchBase::AssignView()
{
    TerminateInstantSearch();
}

void TInstantSearchBase::SwitchView(TInstantSearchView view, int itemHeight, int labelHeight)
{
    if (mViewSet && view == mView && itemHeight == mItemHeight && labelHeight == mSearchLabelHeight)
        return;
    if (mViewSet)
        AssignView();
    ClearView();
    mSelectedCardIdx = -1;
    mItemHeight = itemHeight;
    mSearchLabelHeight = labelHeight;
    mView = view;
    mViewSet = true;
    ApplyViewLook();
}

void TInstantSearchBase::ApplyViewLook()
{
    // The delegate reads the view and the height; the list asks again.
    mGrid->doItemsLayout();
    mGrid->viewport()->update();
}

void TInstantSearchBase::Activate(bool active)
{
    mActive = active;
    if (!active) {
        HideInstantSearchPopup(false);
        AssignView();
        if (mDataSource)
            mDataSource->ClearResults(true);
    }
}

void TInstantSearchBase::Reset()
{
    if (mDataSource)
        mDataSource->ClearResults(true);
}

bool TInstantSearchBase::PopupVisible() const
{
    return mPopup && !mPopup->isHidden();
}

void TInstantSearchBase::ClearView()
{
    if (mDataSource)
        mDataSource->ClearResults(false);
}

void TInstantSearchBase::RestartInstantSearch(const QString& text)
{
    TerminateInstantSearch();
    mSearchString = text;
    StartInstantSearch(text);
}

void TInstantSearchBase::SetDataSource(std::unique_ptr<TcxInstantSearchDataSourceBase> source)
{
    mGrid->setModel(source.get());
    mDataSource = std::move(source);
    connect(mGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (PopupVisible())
            SetInstantSearchFromSelection();
    });
}

// --- Showing and hiding ---

void TInstantSearchBase::ShowInstantSearchPopup()
{
    mPopup->show();
    mPopup->raise();
    WatchApplication(true);
}

void TInstantSearchBase::HideInstantSearchPopup(bool restore)
{
    Trace(QStringLiteral("TInstantSearchBase.HideInstantSearchPopup"));
    if (PopupVisible())
        mPopup->hide();
    WatchApplication(false);
    if (restore) {
        QString text = mInstantSearchText;
        const int selected = SelectedRecord();
        if (mDataSource && selected >= 0)
            text = mDataSource->getSearchStringForIdx(selected);
        WriteEditor(text);
        FocusEditor();
    }
}

int TInstantSearchBase::ContentWidth(const QString& searchText) const
{
    const QFont font = mGrid ? mGrid->font() : QFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics plain(font);
    const QFontMetrics heavy(bold);
    // The margins and the cover the delegate paints beside the texts.
    const int itemHeight = ScaleByDPI(mItemHeight);
    const int cover = mView == TInstantSearchView::SingleLine ? 0 : (itemHeight - ScaleByDPI(6)) * 2 / 3 + ScaleByDPI(6);
    const int countCell = OnDrawCountCell ? ScaleByDPI(kCountCellWidth) + ScaleByDPI(2) : 0;
    int widest = 0;
    if (mDataSource) {
        const int role = TcxInstantSearchDataSourceBase::kTagRole;
        for (int row = 0; row < mDataSource->rowCount(); ++row) {
            const QModelIndex index = mDataSource->index(row);
            const QString count = index.data(role + InstantSearchTag::kCount).toString();
            const int countWidth = count.isEmpty() ? 0 : plain.horizontalAdvance(count) + ScaleByDPI(6);
            const int text = std::max(heavy.horizontalAdvance(index.data(role + InstantSearchTag::kTitle).toString()),
                                      plain.horizontalAdvance(index.data(role + InstantSearchTag::kBottom).toString()));
            widest = std::max(widest, cover + text + countWidth + countCell);
        }
    }
    const QString link = FormatMessageTemplate(
        LangText(QStringLiteral("strAddAutoInstantShowResults"), QStringLiteral("Show all results for \"%s\"")),
        {searchText});
    QFont underlined = mSearchStringLabel ? mSearchStringLabel->font() : font;
    underlined.setUnderline(true);
    widest = std::max(widest, QFontMetrics(underlined).horizontalAdvance(link) + ScaleByDPI(6));
    // The cells' and the frame's margins, and room for a scroll bar.
    return widest + ScaleByDPI(8) + 2 + (mGrid ? mGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
}

void TInstantSearchBase::ShowPopupAt(const QPoint& topLeftInParent, int width, int height, int gridHeight)
{
    mPopup->setGeometry(topLeftInParent.x(), topLeftInParent.y(), width, height);
    mGrid->setGeometry(0, 0, width, gridHeight);
    ShowInstantSearchPopup();
    setSearchStringLabel(mDataSource ? mDataSource->SearchString() : mSearchString);
    FocusEditor();
}

// Sees every mouse press of the application while the popup shows. A
// filter of its own: the controller's filter on the box must not see the
// box's events twice.
class TInstantSearchBase::TClickWatcher : public QObject {
public:
    explicit TClickWatcher(TInstantSearchBase& controller) : mController(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton)
                mController.HandleInstantSearchMouseClick(watched);
        }
        return false;
    }

private:
    TInstantSearchBase& mController;
};

void TInstantSearchBase::WatchApplication(bool on)
{
    on = on && mWatchApplicationClicks;
    if (on == (mClickWatcher != nullptr) || !qApp)
        return;
    if (on) {
        mClickWatcher = std::make_unique<TClickWatcher>(*this);
        qApp->installEventFilter(mClickWatcher.get());
    } else {
        qApp->removeEventFilter(mClickWatcher.get());
        // The watcher may be the one that reported this click.
        mClickWatcher.release()->deleteLater();
    }
}

void TInstantSearchBase::HandleInstantSearchMouseClick(QObject* receiver)
{
    if (!PopupVisible())
        return;
    if (IsInside(mEditor, receiver) || IsInside(mPopup, receiver))
        return;
    HideInstantSearchPopup(true);
}

void TInstantSearchBase::InstantSearchCoverDownloadFinished(int index)
{
    if (mDataSource && index >= 0 && index < mDataSource->RecordCount())
        mDataSource->RecordChanged(index);
}

void TInstantSearchBase::RepaintCards()
{
    if (mDataSource)
        for (int i = 0; i < mDataSource->RecordCount(); ++i)
            mDataSource->RecordChanged(i);
}

// --- Selection ---

int TInstantSearchBase::SelectedRecord() const
{
    if (!mGrid->selectionModel())
        return -1;
    const QModelIndexList rows = mGrid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TInstantSearchBase::ClearFocusedRecord()
{
    if (QItemSelectionModel* selection = mGrid->selectionModel()) {
        const bool ignore = mIgnoreInstantSearch;
        mIgnoreInstantSearch = true;
        const QSignalBlocker blocker(selection);
        selection->clear();
        mIgnoreInstantSearch = ignore;
        mGrid->viewport()->update();
    }
}

void TInstantSearchBase::FocusRecord(int record)
{
    if (!mDataSource || !mGrid->selectionModel())
        return;
    const QSignalBlocker blocker(mGrid->selectionModel());
    mGrid->selectionModel()->setCurrentIndex(mDataSource->index(record), QItemSelectionModel::ClearAndSelect);
    mGrid->viewport()->update();
}

void TInstantSearchBase::MoveSelection(int step)
{
    const int count = mDataSource ? mDataSource->RecordCount() : 0;
    int current = SelectedRecord();
    if (current == -1)
        current = mSelectedCardIdx;
    const int target = std::min(current + step, count);
    ClearFocusedRecord();
    if (target >= 0 && target < count) {
        FocusRecord(target);
    } else {
        // Back at the box (or on the label strip): the typed text again.
        WriteEditor(mInstantSearchText);
        FocusEditor();
    }
    mSelectedCardIdx = std::max(-1, target);
    if (mSelectedCardIdx == count)
        ClearFocusedRecord();
    SetPopupColor(count == mSelectedCardIdx);
    if (PopupVisible())
        SetInstantSearchFromSelection();
}

void TInstantSearchBase::SetInstantSearchFromSelection()
{
    Trace(QStringLiteral("TInstantSearchBase.SetInstantSearchFromSelection"));
    if (!mDataSource)
        return;
    const int index = SelectedRecord();
    if (index >= 0)
        mSelectedCardIdx = index;
    const QString text = index >= 0 && index < mDataSource->RecordCount() ? mDataSource->getSearchStringForIdx(index)
                                                                          : mInstantSearchText;
    WriteEditor(text);
    if (OnEditorChanged)
        OnEditorChanged();
}

void TInstantSearchBase::WriteEditor(const QString& text)
{
    if (!mEditor)
        return;
    mIgnoreInstantSearch = true;
    if (mEditor->text() != text)
        mEditor->setText(text);
    mEditor->deselect();
    mEditor->setCursorPosition(static_cast<int>(text.size()));
    mIgnoreInstantSearch = false;
}

void TInstantSearchBase::FocusEditor()
{
    if (mEditor && mEditor->isEnabled() && mEditor->isVisible())
        mEditor->setFocus(Qt::OtherFocusReason);
}

// --- Colours and the label strip ---

void TInstantSearchBase::SetPopupColor(bool highlight)
{
    QColor color = Qt::white;
    if (highlight)
        color = TAppSkins::GetSelectionColor();
    else if (TAppSkins::GetSkinType() == 0)
        color = TAppSkins::GetEditorColor();
    mPopupColor = color;
    auto paint = [&color](QWidget* widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
    };
    paint(mPopup);
    if (mStringPanel)
        paint(mStringPanel);
}

QColor TInstantSearchBase::PopupColor() const
{
    return mPopupColor;
}

void TInstantSearchBase::setSearchStringLabel(const QString& text)
{
    if (!mSearchStringLabel) {
        mStringPanel = new QFrame(mPopup);
        mStringPanel->setObjectName(QStringLiteral("pnSearchString"));
        mStringPanel->setFrameShape(QFrame::Panel);
        mStringPanel->setAutoFillBackground(true);
        mStringPanel->installEventFilter(this);
        mSearchStringLabel = new QLabel(mStringPanel);
        mSearchStringLabel->setObjectName(QStringLiteral("laSearchString"));
        mSearchStringLabel->setWordWrap(true);
        QFont font = mSearchStringLabel->font();
        font.setUnderline(true);
        mSearchStringLabel->setFont(font);
        mSearchStringLabel->setCursor(Qt::PointingHandCursor);
        mSearchStringLabel->installEventFilter(this);
    }
    const int strip = ScaleByDPI(kStripHeight);
    mStringPanel->setGeometry(1, mPopup->height() - strip, std::max(0, mPopup->width() - 2), strip);
    mSearchStringLabel->setGeometry(ScaleByDPI(3), ScaleByDPI(3), std::max(0, mStringPanel->width() - ScaleByDPI(6)),
                                    ScaleByDPI(kLabelHeight));
    mSearchStringLabel->setText(FormatMessageTemplate(
        LangText(QStringLiteral("strAddAutoInstantShowResults"), QStringLiteral("Show all results for \"%s\"")),
        {text}));
    mStringPanel->show();
    mStringPanel->raise();
    SetPopupColor(false);
}

// --- The editor's events ---

void TInstantSearchBase::OnTextEditorPropertiesChange()
{
    if (!mActive)
        return;
    if (!mIgnoreInstantSearch && mEditor) {
        const QString text = mEditor->text();
        if (text.isEmpty()) {
            AssignView();
            HideInstantSearchPopup(false);
            if (mDataSource)
                mDataSource->ClearResults(true);
        } else {
            RestartInstantSearch(text);
        }
        if (OnEditorChanged)
            OnEditorChanged();
    }
    mIgnoreInstantSearch = false;
}

void TInstantSearchBase::OnTextEditorKeyDown(QKeyEvent* event)
{
    if (!mActive) {
        if (OnEditorKeyDown)
            OnEditorKeyDown(event);
        return;
    }
    const int count = mDataSource ? mDataSource->RecordCount() : 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mSelectedCardIdx == count && mSearchStringLabel)
            OnSearchLabelClick();
        else if (PopupVisible() && mSelectedCardIdx >= 0 && OnViewRecordSelectedByReturn)
            OnViewRecordSelectedByReturn();
        else if (OnEditorKeyDown)
            OnEditorKeyDown(event);
        HideInstantSearchPopup(false);
        break;
    case Qt::Key_Up:
        MoveSelection(-1);
        break;
    case Qt::Key_Down:
        MoveSelection(1);
        break;
    default:
        break;
    }
}

void TInstantSearchBase::OnTextEditorKeyUp(QKeyEvent* event)
{
    const int key = event->key();
    const bool navigation =
        key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down;
    if (mActive && !navigation && mEditor) {
        mInstantSearchText = mEditor->text();
        mSelectedCardIdx = -1;
    }
    if (OnEditorChanged)
        OnEditorChanged();
    if (OnEditorKeyUp)
        OnEditorKeyUp(event);
}

void TInstantSearchBase::OnTextEditorMouseDown(QMouseEvent* event)
{
    if (mActive && mDataSource && mDataSource->RecordCount() > 0)
        ShowInstantSearchPopup();
    if (OnEditorMouseDown)
        OnEditorMouseDown(event);
}

void TInstantSearchBase::OnSearchLabelClick()
{
    if (mDataSource) {
        WriteEditor(mSearchString);
        mInstantSearchText = mSearchString;
        ClearFocusedRecord();
    }
    if (OnViewRecordSelected)
        OnViewRecordSelected();
}

bool TInstantSearchBase::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == mEditor.data()) {
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            OnTextEditorKeyDown(key);
            // The box has no use for Up and Down; they stay with the cards.
            return mActive && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down);
        }
        if (type == QEvent::KeyRelease) {
            OnTextEditorKeyUp(static_cast<QKeyEvent*>(event));
            return false;
        }
        if (type == QEvent::MouseButtonPress && mHookEditorMouse)
            OnTextEditorMouseDown(static_cast<QMouseEvent*>(event));
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        if (watched == mPopup.data() || watched == mStringPanel.data() || watched == mSearchStringLabel.data()) {
            OnSearchLabelClick();
            return true;
        }
    }
    return false;
}

bool TInstantSearchBase::event(QEvent* event)
{
    if (event->type() == UserMessageType(WM_INSTANTSEARCHCOVERDOWNLOADFINISHED)) {
        InstantSearchCoverDownloadFinished(static_cast<int>(static_cast<TUserMessageEvent*>(event)->wParam()) - 1);
        return true;
    }
    return QObject::event(event);
}
