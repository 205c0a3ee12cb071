#pragma once
// The add screen's type-ahead: every change of the box's text sends one
// request to the online suggest service on a worker thread, aborting the
// one before without waiting; only the reply of the newest request, for the
// text still in the box, is shown as cards with their covers.
//
// A screen hosts it with CreateComicAddInstantSearch (box, form), binds
// OnViewRecordSelected to its Search command and reads getSelectedMatch
// there; it switches the controller off (Activate (false)) while it runs a
// full search of its own.
#include "online/cTesselInstantSearch.h"
#include "ui/online/cInstantSearchBase.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "online/cInstantSearchThread.h"

// Makes a new request of the product's class.
using TInstantSearchCreateMethod = std::function<std::unique_ptr<TTesselInstantSearch>()>;

// The cards of the suggestions: copies of a reply's suggestions, which
// fetch their covers and tell the controller when one arrived.
class TcxInstantSearchDataSource : public TcxInstantSearchDataSourceBase {
    Q_OBJECT
public:
    TcxInstantSearchDataSource(TTesselInstantSearch* request, QObject* noticeTarget);
    // Frees every copy; running cover downloads are stopped first.
    ~TcxInstantSearchDataSource() override;

    void AssignMatches(TTesselInstantSearch* request);
    void ClearResults(bool refresh) override;
    QString getSearchStringForIdx(int index) const override;
    int RecordCount() const override { return static_cast<int>(mMatches.size()); }
    QVariant RecordValue(int record, int tag) const override;
    TTesselInstantSearchMatch* Match(int record) const;
    // Copies kept because their cover may still be arriving.
    int KeptCount() const { return static_cast<int>(mGarbageCan.size()); }

private:
    // Frees the copies that are no card and load nothing any more.
    void TakeOutTheTrash();

    QPointer<QObject> mNoticeTarget;
    std::vector<TTesselInstantSearchMatch*> mMatches;
    std::vector<std::unique_ptr<TTesselInstantSearchMatch>> mGarbageCan;
};

class TAddAutoInstantSearch : public TInstantSearchBase {
    Q_OBJECT
public:
    // Card and label heights of the add screens at 96 DPI.
    static constexpr int kItemHeight = 57;
    static constexpr int kLabelHeight = 30;

    TAddAutoInstantSearch(QLineEdit* editor, QWidget* popupParent, TInstantSearchCreateMethod createFunction,
                          const QString& url = InstantSearchUrl());
    ~TAddAutoInstantSearch() override;

    void TerminateInstantSearch() override;
    void StartInstantSearch(const QString& text) override;
    void Abort() override;
    // The worker's callback: a finished request, or null when a thread ended.
    void ProcessInstantSearch(TTesselInstantSearch* request, int threadID);

    // The suggestion of the selected card; null when none.
    TTesselInstantSearchMatch* getSelectedMatch() const;
    bool Searching() const { return mInstantSearchThread != nullptr; }
    int CurrentRequestID() const { return mCurrentID; }

    // Lets the host append text to the query (sender, in-out text).
    std::function<void(TAddAutoInstantSearch* sender, QString& additional)> OnPrepareQueryString;

    // The Count cell of a card: the card's colour (the selection's when
    // selected) and, when the card has an issue count, the count picture of
    // the skin with the count over it. Cards outside the results: nothing.
    void cxInstantSearchPopupLayoutViewItemCountCustomDrawCell(QPainter& painter, const QRect& cell, int record,
                                                               bool selected) const;

private:
    TcxInstantSearchDataSource* Source() const;

    QPointer<TInstantSearchThread> mInstantSearchThread;
    int mCurrentID = -1;
    TInstantSearchCreateMethod mCreateFunction;
    QString mUrl;
};

// The comic add screen's and the Search Series dialog's controller on their
// series and title box; its cards show the series' issue count.
std::unique_ptr<TAddAutoInstantSearch> CreateComicAddInstantSearch(QLineEdit* box, QWidget* form,
                                                                   const QString& url = InstantSearchUrl());
