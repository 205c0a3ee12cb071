#pragma once
// "Relink Almanex variant": lists the online variants of a linked comic's
// issue (asked on a worker with its own client), pre-selects the variant the
// comic is linked to, and on confirmation fetches the chosen variant's
// detail off the graphical thread and rewrites the comic's identity from it.
#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class TComic;
class TComicIssueLink;
class TIssueMatch;
class TSearchKVXAlmanexThread;
class TTesselSearch;

// A variant row: the cover on the left, the issue number in bold over the
// date and edition.
class TVariantRowDelegate : public QStyledItemDelegate {
public:
    enum TRole { NotesRole = Qt::UserRole + 1 };
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TfmRelinkIssuesFromAlmanex : public QDialog {
    Q_OBJECT
public:
    // True when a variant was applied (the comic is then marked modified).
    static bool OpenForm(QWidget* owner, TComic* comic);

    TfmRelinkIssuesFromAlmanex(QWidget* owner, TComic* comic);
    ~TfmRelinkIssuesFromAlmanex() override;

    void StartVariantSearch();
    void ApplyVariant();
    // The selected variant's row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row);

    QListView* VariantList() const { return lbResults; }
    QPushButton* RelinkButton() const { return btSearch; }
    QLabel* StatusLabel() const { return laStatus; }
    bool ListVisible() const;
    // The search with its variants once the reply arrived; nil before.
    TComicIssueLink* Search() const { return mSearch.get(); }
    bool Searching() const { return mSearchThread != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void VariantSearchFinished(std::unique_ptr<TTesselSearch> search);
    void FillVariantList();
    void UpdateRelinkButton();
    void HandleListKey(int key);
    TIssueMatch* MatchOfRow(int row) const;
    // RetrieveMatch on a worker with its own client; the dialog waits with
    // its window painting.
    void RetrieveOffThread(TIssueMatch* match);

    TComic* mComic = nullptr;
    std::unique_ptr<TComicIssueLink> mSearch;
    TSearchKVXAlmanexThread* mSearchThread = nullptr;
    QByteArray mThumbPlaceHolder;
    QLabel* laHint = nullptr;
    QLabel* laStatus = nullptr;
    QStackedWidget* pnContent = nullptr;
    QListView* lbResults = nullptr;
    QStandardItemModel* mModel = nullptr;
    QPushButton* btSearch = nullptr;
    bool mCursorBusy = false;
};
