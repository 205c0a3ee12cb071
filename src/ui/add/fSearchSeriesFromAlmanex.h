#pragma once
// The "Search Series" dialog: the user finds one series of the online
// database by its title, helped by type-ahead cards, and picks it; or picks
// the typed title itself as a series the online database lacks. The search
// runs on a worker of the dialog's own; a result that arrives after the
// dialog closed is dropped.
#include "online/cComicSearch.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QLabel;
class TAddAutoInstantSearch;
class TSearchKVXAlmanexThread;

class TfmSearchSeriesFromAlmanex : public QDialog {
    Q_OBJECT
public:
    explicit TfmSearchSeriesFromAlmanex(QWidget* owner);
    ~TfmSearchSeriesFromAlmanex() override;

    // Shows the dialog modally; seriesMatch receives the chosen series (an
    // online one with its id above 0, or the typed title with id 0), null
    // when nothing was chosen. True exactly when one was chosen.
    static bool OpenForm(QWidget* owner, std::unique_ptr<TSeriesMatch>& seriesMatch);
    // Runs with every dialog OpenForm made, before it is shown (tests drive
    // the modal dialog from here).
    static std::function<void(TfmSearchSeriesFromAlmanex& dialog)>& OnOpened();

    void StartSeriesSearch();
    // A row's match, or null for the not-found row.
    void ChooseResult(const TSeriesMatch* match);
    void ChooseRow(int row);
    bool Searching() const { return mSearchThread != nullptr; }
    TComicSeriesSearch* SeriesSearch() const { return mSeriesSearch.get(); }
    std::unique_ptr<TSeriesMatch> TakeSeriesMatch() { return std::move(mSeriesMatch); }
    TAddAutoInstantSearch* InstantSearch() const { return mInstantSearch.get(); }

    QLineEdit* cbSearch = nullptr;
    QPushButton* btSearch = nullptr;
    QLabel* laContent = nullptr;
    QListWidget* lbResults = nullptr;
    QWidget* pnInstantSearchPopup = nullptr;

    // A row's caption place: the list's own moved down by 3 and as high as
    // the caption font's size in points plus 8, each scaled by the screen.
    static QRect lbResultsItemCaptionRect(const QRect& rect, const QFont& captionFont);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SeriesSearchFinished(std::unique_ptr<TTesselSearch> copy);
    void ShowResults();
    void lbResultsKeyUp(int key);
    void ResultCoverLoaded(const QByteArray& bytes, int row);

    std::unique_ptr<TSeriesMatch> mSeriesMatch;
    std::unique_ptr<TComicSeriesSearch> mSeriesSearch;
    std::unique_ptr<TAddAutoInstantSearch> mInstantSearch;
    QByteArray mThumbPlaceHolder;
    TSearchKVXAlmanexThread* mSearchThread = nullptr;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// The "choose series" call of the batch link and the unknown-barcode
// dialogs: the chosen series, or null.
std::unique_ptr<TSeriesMatch> ChooseOnlineSeries(QWidget* owner);
