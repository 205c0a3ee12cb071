#pragma once
// The type-ahead of the main window's quick-search box: it filters the
// collection itself, word by word, on the graphical thread, and shows at
// most five cards of comics or pick-list values. Each longer text narrows
// the candidates of the text before; the candidates keep their texts folded
// to plain US-ASCII, so a keystroke folds nothing again.
#include "ui/online/cInstantSearchBase.h"

#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTimer;
class TDataField;
class TDataItem;
class TDataObject;

// One candidate of the type-ahead: the item with its searched text, as it is
// and folded (lower-case US-ASCII).
struct TQuickInstantSearchCandidate {
    TDataItem* item = nullptr;
    QString text;
    std::string folded;
};

// The type-ahead's test of an item's text: the query is split at every
// blank, and every piece must begin a word of the text (the text split at
// blanks too), ignoring case, as typed or with both folded to plain letters
// (so "e" finds "Élan"). An empty piece (two blanks) matches every text.
class TQuickInstantSearchQuery {
public:
    explicit TQuickInstantSearchQuery(const QString& query);
    bool Matches(const QString& text, std::string_view folded) const;
    bool Matches(const TQuickInstantSearchCandidate& candidate) const
    {
        return Matches(candidate.text, candidate.folded);
    }
    // The folded form the candidates keep.
    static std::string Fold(const QString& text);

private:
    struct TPiece {
        QString text;
        std::string folded;
        // The piece holds a character without a plain form: its folded "?"
        // would stand for any such character, so only the text as typed counts.
        bool asTypedOnly = false;
    };
    std::vector<TPiece> mPieces;
};

class TcxQuickInstantSearchDataSource : public TcxInstantSearchDataSourceBase {
    Q_OBJECT
public:
    static constexpr int kMaxCards = 5;
    // The covers of new cards load once typing paused this long: finding a
    // series' cover walks the collection, and a keystroke must not wait.
    static constexpr int kCoverDelayMs = 120;

    TcxQuickInstantSearchDataSource();
    // The first five results become cards; their covers start loading soon.
    void AssignResults(const std::vector<TDataItem*>* results, const QString& searchText);
    // Empties the cards and forgets which covers were loaded.
    void ClearResults(bool refresh) override;
    // Starts the cover loads of the cards that have none yet.
    void LoadCovers();
    bool CoversPending() const;
    // Walking the cards keeps the typed text in the box.
    QString getSearchStringForIdx(int) const override { return mSearchString; }
    int RecordCount() const override { return static_cast<int>(mResults.size()); }
    QVariant RecordValue(int record, int tag) const override;
    TDataItem* Item(int record) const;

private:
    std::vector<TDataItem*> mResults;
    // Cards whose cover load started since the cards were last emptied.
    std::vector<TDataItem*> mLoaded;
    QTimer* mCoverTimer = nullptr;
};

class TQuickInstantSearch : public TInstantSearchBase {
    Q_OBJECT
public:
    static constexpr int kCoverCardHeight = 57;
    static constexpr int kLabelHeight = 30;

    TQuickInstantSearch(QLineEdit* editor, QWidget* popupParent, int itemHeight = kCoverCardHeight,
                        int labelHeight = kLabelHeight);
    ~TQuickInstantSearch() override;

    void TerminateInstantSearch() override;
    void AssignView() override;
    void StartInstantSearch(const QString& text) override;
    void HideInstantSearchPopup(bool restore) override;
    void ShowInstantSearchPopup() override;
    void Abort() override;

    // The collection item of the selected card; null when none.
    TDataObject* getSelectedResult() const;
    // The candidates of the next narrowing (null when the next search
    // starts over), and the text they were found with.
    const std::vector<TQuickInstantSearchCandidate>* MatchList() const { return mMatchList.get(); }
    const QString& MatchListText() const { return mMatchListText; }
    // Drops the candidates (the collection changed).
    void FreeMatchList();
    // How many passes started over from the whole list.
    int FullPasses() const { return mFullPasses; }

private:
    // Fills results with the candidates that match the text, best first.
    void FilterList(const QString& text, std::vector<TQuickInstantSearchCandidate>& results);
    void UpdateViewWithResults(const QString& text, const std::vector<TDataItem*>& shown);
    TcxQuickInstantSearchDataSource* Source() const;

    std::unique_ptr<std::vector<TQuickInstantSearchCandidate>> mMatchList;
    QString mMatchListText;
    TDataField* mMatchListField = nullptr;
    // The pick-list field whose uses were counted in this showing of the popup.
    TDataField* mCountedField = nullptr;
    bool mTerminated = false;
    bool mShowing = false;
    int mFullPasses = 0;
};
