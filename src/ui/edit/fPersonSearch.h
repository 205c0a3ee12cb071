#pragma once
// One person look-up of the online reference database: a JSON request
// posted off the graphical thread, its reply handed back on the graphical
// thread. The person pick list starts one per search and aborts the running
// one first. The online client sits above the edit screens: the program
// installs its look-up through PersonSearchFactory; without one, no online
// look-up runs and the pick list shows the collection's persons only.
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

// A look-up through the installed factory; nil when none is installed.
std::unique_ptr<TPersonSearch> StartPersonSearch(const QJsonObject& request, const QString& url,
                                                 TPersonSearchResult result, std::function<void()> terminated);
