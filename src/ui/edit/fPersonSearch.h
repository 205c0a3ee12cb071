#pragma once
// One person look-up of the online reference database: a JSON request
// posted off the graphical thread, its reply handed back on the graphical
// thread. The person pick list starts one per search and aborts the running
// one first; the online client may install a look-up of its own through
// PersonSearchFactory, else the built-in one below is used.
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// (reply or nil, error code (-1: none), error message); graphical thread.
using TPersonSearchResult = std::function<void(const QJsonObject* response, int errorCode, const QString& message)>;

class TPersonSearch {
public:
    virtual ~TPersonSearch() = default;
    // After Abort neither the result nor the end is reported; the caller
    // may free the search at once (freeing an unfinished search aborts it).
    virtual void Abort() = 0;
};

// Starts a look-up at once; terminated runs on the graphical thread after
// the result (also a failed one), never after Abort.
using TPersonSearchFactory = std::function<std::unique_ptr<TPersonSearch>(
    const QJsonObject& request, const QString& url, TPersonSearchResult result, std::function<void()> terminated)>;
TPersonSearchFactory& PersonSearchFactory();

// The built-in look-up: its own thread and HTTP client; a reply whose
// "response" block has "isError" true reports its "code" and "message"; an
// HTTP failure its code and text; a body that is no JSON object reports -2
// (no reply) with a message. Time-out in seconds.
std::unique_ptr<TPersonSearch> StartPersonSearch(const QJsonObject& request, const QString& url,
                                                 TPersonSearchResult result, std::function<void()> terminated,
                                                 int timeOutSeconds = 20);
