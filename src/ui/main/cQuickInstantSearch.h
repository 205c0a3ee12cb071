#pragma once
// The type-ahead controller of the main window's quick-search box: it is
// switched on and off with the chosen search field, shows its cards in one of
// two views and hands the window the entry the user picked. This form keeps
// the controller's state and its events; the popup with its cards over the
// local collection comes with the type-ahead search itself.
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QWidget;
class TDataObject;

// The card views of the popup.
enum class TInstantSearchView { CoverCards, SingleLine };

class TInstantSearchBase : public QObject {
    Q_OBJECT
public:
    // The controller works on the box and shows its popup in the parent.
    TInstantSearchBase(QLineEdit* editor, QWidget* popupParent);
    ~TInstantSearchBase() override;

    void Activate(bool active);
    bool Active() const { return mActive; }
    void SwitchView(TInstantSearchView view, int itemHeight, int labelHeight);
    TInstantSearchView View() const { return mView; }
    int ItemHeight() const { return mItemHeight; }
    int LabelHeight() const { return mLabelHeight; }
    // Hides the popup; with restore the box gets back the text typed before
    // a card was browsed.
    void HideInstantSearchPopup(bool restore);
    bool PopupVisible() const { return mPopupVisible; }
    // Forgets the results and the typed text of the last search.
    void Reset();
    // A mouse button went down at the global position: outside the box and
    // the popup, the popup goes.
    void HandleInstantSearchMouseClick(QObject* receiver);
    void InstantSearchCoverDownloadFinished(int index);
    void OnTextEditorMouseDown(QMouseEvent* event);
    int CoverDownloadsFinished() const { return mCoverDownloadsFinished; }

    // The window's handlers of the box, called by the popup while it has the keys.
    std::function<void(QKeyEvent*)> OnInstantSearchEditorKeyDown;
    std::function<void(QKeyEvent*)> OnInstantSearchEditorKeyUp;
    std::function<void(QMouseEvent*)> OnInstantSearchEditorMouseUp;
    std::function<void()> OnInstantSearchEditorChanged;
    // A card was picked with the mouse (or the label strip was clicked).
    std::function<void()> OnInstantSearchViewSelected;
    // Return on a selected card.
    std::function<void()> OnInstantSearchSelectedByReturn;

protected:
    QPointer<QLineEdit> mEditor;
    QPointer<QWidget> mPopupParent;
    bool mPopupVisible = false;

private:
    bool mActive = false;
    TInstantSearchView mView = TInstantSearchView::CoverCards;
    int mItemHeight = 57;
    int mLabelHeight = 30;
    int mCoverDownloadsFinished = 0;
};

// The main window's controller: its results are comics of the collection or
// values of the chosen pick list.
class TQuickInstantSearch : public TInstantSearchBase {
    Q_OBJECT
public:
    using TInstantSearchBase::TInstantSearchBase;

    // The picked entry (a comic or a pick-list value), nil when none.
    TDataObject* getSelectedResult() const { return mSelectedResult; }
    int SelectedCardCount() const { return mSelectedResult ? 1 : 0; }
    // A card chosen in the popup: the popup shows with it selected.
    void SetSelectedResult(TDataObject* result);

private:
    TDataObject* mSelectedResult = nullptr;
};
