#pragma once
// The type-ahead controller: it turns a line edit into a search box. While
// the user types, cards appear in a popup under the box; Up and Down walk
// through them and on to the label strip under the cards, Return or a click
// picks one, and a click elsewhere hides the popup. How a search runs is the
// subclass's: the add screen asks the online suggest service, the main
// window filters the collection.
//
// The selected card runs from -1 (the typed text) through the cards
// 0 .. n-1 to n (the label strip that offers all results for the text).
#include <QAbstractListModel>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMouseEvent;
class QPainter;
class QWidget;

// The card views of the popup: cards with a cover, or one line each.
enum class TInstantSearchView { CoverCards, SingleLine };

// What a card field shows, by its tag.
namespace InstantSearchTag {
inline constexpr int kCover = 0;  // the cover image's bytes
inline constexpr int kTitle = 1;
inline constexpr int kBottom = 2; // the line under the title
inline constexpr int kCount = 3;  // drawn at the right (main window only)
} // namespace InstantSearchTag

// Feeds the cards to the popup's list.
class TcxInstantSearchDataSourceBase : public QAbstractListModel {
    Q_OBJECT
public:
    // The value of tag t is read with role kTagRole + t.
    static constexpr int kTagRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    virtual void ClearResults(bool refresh) = 0;
    // The text a card stands for in the box.
    virtual QString getSearchStringForIdx(int index) const = 0;
    virtual int RecordCount() const = 0;
    virtual QVariant RecordValue(int record, int tag) const = 0;

    // The text the shown results belong to.
    const QString& SearchString() const { return mSearchString; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // One card's data changed (its cover arrived).
    void RecordChanged(int record);
    // The card's cover scaled to the size, decoded once per cover that
    // arrives; null when the card has no readable cover.
    QPixmap CoverPixmap(int record, const QSize& size) const;

protected:
    // Changes of the record list go between these two.
    void BeginChange() { beginResetModel(); }
    void EndChange()
    {
        mCovers.clear();
        endResetModel();
    }

    QString mSearchString;

private:
    struct TCoverCache {
        QByteArray bytes;
        QSize size;
        QPixmap pixmap;
    };
    mutable std::unordered_map<int, TCoverCache> mCovers;
};

class TInstantSearchBase : public QObject {
    Q_OBJECT
public:
    // The popup is made in the popup parent (the box's window when none).
    TInstantSearchBase(QLineEdit* editor, QWidget* popupParent, TInstantSearchView view, int itemHeight,
                       int labelHeight);
    ~TInstantSearchBase() override;

    // --- What the subclasses decide ---
    // Stops the running search without waiting for it.
    virtual void TerminateInstantSearch() = 0;
    // Before a view change, and when the text is emptied or the controller
    // is switched off.
    virtual void AssignView();
    virtual void StartInstantSearch(const QString& text) = 0;
    // With restore the box gets back the typed text (or the text of the
    // selected card).
    virtual void HideInstantSearchPopup(bool restore);
    virtual void ShowInstantSearchPopup();
    // Aborts the running search and drops its reply.
    virtual void Abort() = 0;

    void SwitchView(TInstantSearchView view, int itemHeight, int labelHeight);
    void Activate(bool active);
    bool Active() const { return mActive; }
    void Reset();
    void SetPopupWidth(int width) { mPopupWidth = width; }
    bool PopupVisible() const;
    // A mouse button went down on the receiver: outside the box and the
    // popup, the popup hides with restore.
    void HandleInstantSearchMouseClick(QObject* receiver);
    // Repaints the card after its cover arrived.
    void InstantSearchCoverDownloadFinished(int index);
    // Repaints every card (a cover arrived whose card is not known).
    void RepaintCards();
    void ClearView();
    void RestartInstantSearch(const QString& text);
    void SetPopupColor(bool highlight);
    void MoveSelection(int step);
    void SetInstantSearchFromSelection();
    void setSearchStringLabel(const QString& text);

    // --- The editor's and popup's events ---
    void OnTextEditorPropertiesChange();
    void OnTextEditorKeyDown(QKeyEvent* event);
    void OnTextEditorKeyUp(QKeyEvent* event);
    void OnTextEditorMouseDown(QMouseEvent* event);
    void OnSearchLabelClick();

    // --- State ---
    TInstantSearchView View() const { return mView; }
    int ItemHeight() const { return mItemHeight; }
    int LabelHeight() const { return mSearchLabelHeight; }
    int SelectedCardIdx() const { return mSelectedCardIdx; }
    const QString& InstantSearchText() const { return mInstantSearchText; }
    const QString& SearchString() const { return mSearchString; }
    QLineEdit* Editor() const { return mEditor; }
    QFrame* Popup() const { return mPopup; }
    QListView* Grid() const { return mGrid; }
    QLabel* SearchStringLabel() const { return mSearchStringLabel; }
    TcxInstantSearchDataSourceBase* DataSource() const { return mDataSource.get(); }
    // The popup's colour now (highlighted while the label strip is selected).
    QColor PopupColor() const;

    // --- Events for the host, each optional ---
    // A card or the label strip was picked with the mouse.
    std::function<void()> OnViewRecordSelected;
    // A card was picked with Return.
    std::function<void()> OnViewRecordSelectedByReturn;
    // The box's text changed or was set by the controller.
    std::function<void()> OnEditorChanged;
    std::function<void(QKeyEvent*)> OnEditorKeyDown;
    std::function<void(QKeyEvent*)> OnEditorKeyUp;
    std::function<void(QMouseEvent*)> OnEditorMouseDown;

    // --- The Count cell of the cover cards ---
    // Paints the cell at the right end of a cover card (record, selected);
    // the card's texts keep clear of it. Unset: the cards have no such cell.
    std::function<void(QPainter& painter, const QRect& cell, int record, bool selected)> OnDrawCountCell;
    static constexpr int kCountCellWidth = 40;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

    // The view's data source, made by the subclass with its first results.
    void SetDataSource(std::unique_ptr<TcxInstantSearchDataSourceBase> source);
    // The record shown as selected, -1 when none.
    int SelectedRecord() const;
    void ClearFocusedRecord();
    void FocusRecord(int record);
    // Puts a text into the box without starting a search; caret at its end.
    void WriteEditor(const QString& text);
    void FocusEditor();
    // Places and sizes the popup and its list, then shows it with the label.
    void ShowPopupAt(const QPoint& topLeftInParent, int width, int height, int gridHeight);
    QWidget* PopupParent() const { return mPopupParent; }
    int PopupWidthSetting() const { return mPopupWidth; }
    // The width the popup's texts need whole: each card's cover, title, line
    // below and count, and the "Show all results" link for the text.
    int ContentWidth(const QString& searchText) const;
    // Whether the controller watches the application's mouse clicks itself
    // (hosts with their own application filter call HandleInstantSearchMouseClick).
    void SetWatchApplicationClicks(bool on) { mWatchApplicationClicks = on; }
    // Whether the controller takes the box's mouse presses itself.
    void SetHookEditorMouse(bool on) { mHookEditorMouse = on; }

    bool mIgnoreInstantSearch = false;
    QString mInstantSearchText;
    QString mSearchString;

private:
    void ApplyViewLook();
    void WatchApplication(bool on);

    QPointer<QLineEdit> mEditor;
    QPointer<QWidget> mPopupParent;
    QPointer<QFrame> mPopup;
    QPointer<QListView> mGrid;
    QPointer<QFrame> mStringPanel;
    QPointer<QLabel> mSearchStringLabel;
    std::unique_ptr<TcxInstantSearchDataSourceBase> mDataSource;
    TInstantSearchView mView = TInstantSearchView::CoverCards;
    bool mViewSet = false;
    int mSelectedCardIdx = -1;
    int mPopupWidth = 0;
    int mItemHeight = 0;
    int mSearchLabelHeight = 0;
    bool mActive = true;
    bool mWatchApplicationClicks = true;
    bool mHookEditorMouse = true;
    class TClickWatcher;
    std::unique_ptr<TClickWatcher> mClickWatcher;
    QColor mPopupColor;
};
