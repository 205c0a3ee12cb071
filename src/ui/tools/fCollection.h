#pragma once
// The small windows that name, remove and order the collections inside one
// collection file: the name dialog, the combo dialog and its two-choice
// variant (which the removal and the import of another file build on), and
// the card list that manages them all. Every change acts on the root's list
// at once; the caller rebuilds its tabs when a window answers true.
#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TCollectionObject;
class TDataItem;
class TRootItem;

// Removes items as the main window does (online hashes to the sync removal
// list, loans with them, out of every list); nil lets the root do it alone.
using TItemRemover = std::function<void(const std::vector<TDataItem*>& items)>;

// The removal without a window: online hashes to the sync removal list,
// loans with the items, out of the root's lists, unchecked and freed.
void RemoveItemsFromRoot(TRootItem& root, const std::vector<TDataItem*>& items);
// The given remover, or the root's own removal.
TItemRemover RemoverOrDefault(TRootItem& root, TItemRemover remover);

class TfmCollection : public QDialog {
    Q_OBJECT
public:
    TfmCollection(QWidget* owner, TRootItem& root, const QString& caption, TCollectionObject* collection);

    // Renames the collection, or creates one when it is nil; true on OK.
    static bool OpenForm(QWidget* owner, TRootItem& root, const QString& caption, TCollectionObject* collection);

    QLineEdit* edName = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // The collection made by OK when none was given.
    TCollectionObject* Collection() const { return mCollection; }

protected:
    void done(int result) override;

private:
    void ApplyName();

    TRootItem& mRoot;
    TCollectionObject* mCollection;
};

// A collection combo with OK and Cancel.
class TfmCollectionSelect : public QDialog {
    Q_OBJECT
public:
    TfmCollectionSelect(QWidget* owner, TRootItem& root, const QString& placementKey);

    QLabel* laSelect = nullptr;
    QComboBox* cbDatabase = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    TCollectionObject* GetSelectedCollection() const;

protected:
    virtual void FillCollectionCombo();
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TRootItem& mRoot;

private:
    QString mPlacementKey;
    bool mFilled = false;
};

// Two choices: the first acts alone, the second on the collection of the combo.
class TfmCollectionChoice : public TfmCollectionSelect {
    Q_OBJECT
public:
    TfmCollectionChoice(QWidget* owner, TRootItem& root, const QString& placementKey);

    QLabel* laChoose = nullptr;
    QRadioButton* cxPrimaryAction = nullptr;
    QRadioButton* cxSecondaryAction = nullptr;

protected:
    virtual void DoPrimaryAction() = 0;
    virtual void DoSecondaryAction() = 0;
    void btOkClick();
};

class TfmCollectionRemove : public TfmCollectionChoice {
    Q_OBJECT
public:
    TfmCollectionRemove(QWidget* owner, TRootItem& root, TCollectionObject* collection, TItemRemover remover);

    // True when the collection was removed. A collection without items goes
    // at once, without the window.
    static bool OpenForm(QWidget* owner, TRootItem& root, TCollectionObject* collection, TItemRemover remover = {});
    bool Execute();

protected:
    void FillCollectionCombo() override;
    void DoPrimaryAction() override;
    void DoSecondaryAction() override;

private:
    void RemoveCollection();

    TCollectionObject* mCollection;
    TItemRemover mRemover;
};

// The rows of the manage window: one card per collection, in sort order.
class TCollectionsDataSource : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TCollectionsDataSource(TRootItem* root, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Reload();

private:
    TRootItem* mRoot;
};

// The cards: a grip, the name with the item count, and Edit and Remove cells
// at the right; a press and release on either cell runs it.
class TCollectionCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum TCell { clNone, clEdit, clRemove };
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QRect CellRect(const QRect& card, TCell cell);
    static TCell CellAt(const QRect& card, const QPoint& point);

    QColor mCardColor;
    QColor mTextColor;
};

class TCollectionCardView : public QListView {
    Q_OBJECT
public:
    explicit TCollectionCardView(QWidget* parent = nullptr);

    // A card may be dropped on any card other than the one dragged.
    bool CanDropOn(int row) const;
    int DragRow() const { return mDragRow; }
    void SetDragRow(int row) { mDragRow = row; }

signals:
    void CellClicked(int row, int cell);
    void CardDropped(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint mPressPos;
    int mPressRow = -1;
    int mPressCell = 0;
    int mDragRow = -1;
};

class TfmManageCollections : public QDialog {
    Q_OBJECT
public:
    TfmManageCollections(QWidget* owner, TRootItem& root, TItemRemover remover);

    // True when the window closed with OK.
    static bool OpenForm(QWidget* owner, TRootItem& root, TItemRemover remover = {});

    TCollectionCardView* cvCollections = nullptr;
    QPushButton* btCreate = nullptr;
    QPushButton* btOK = nullptr;

    void RefreshCollections();
    void EditCollection(int row);
    void RemoveCollection(int row);
    void CreateCollection();
    // Moves the dragged card to the drop card's place.
    void DropCard(int from, int to);
    TCollectionsDataSource* DataSource() const { return mSource; }

protected:
    void done(int result) override;

private:
    TRootItem& mRoot;
    TItemRemover mRemover;
    TCollectionsDataSource* mSource = nullptr;
    TCollectionCardDelegate* mDelegate = nullptr;
};

// The mime type of a dragged collection card.
inline constexpr const char* kCollectionCardMime = "application/x-inkvault-collection-card";
