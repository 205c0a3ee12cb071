#pragma once
// One type-ahead request on a worker thread.
//
// How to use it:
//   auto* thread = new TInstantSearchThread(text, extra, onReply, std::move(request));
// The thread starts at once and frees itself when it ended. On the graphical
// thread the callback gets, in this order, the finished request (only when
// the service answered) and then null (always, when the thread ends). The
// request is freed right after the first callback returned: copy what you
// show. Abort (graphical thread) clears the callback, so neither call comes,
// and interrupts the transfer without waiting.
#include "online/cTesselInstantSearch.h"

#include <QString>
#include <QThread>
#include <functional>
#include <memory>

using TInstantSearchMethod = std::function<void(TTesselInstantSearch* request)>;

class TInstantSearchThread final : public QThread {
public:
    TInstantSearchThread(const QString& searchString, const QString& additionalString, TInstantSearchMethod method,
                         std::unique_ptr<TTesselInstantSearch> request, const QString& url = InstantSearchUrl());
    ~TInstantSearchThread() override;

    void Abort();

    // Threads not yet freed; the program waits for them before it ends.
    static int LiveCount();

protected:
    void run() override;

private:
    void DeliverReply();
    void DoTerminate();

    std::unique_ptr<TTesselInstantSearch> mInstantSearch;
    QString mSearchString;
    QString mAdditionalString;
    QString mUrl;
    TInstantSearchMethod mMethod;
};
