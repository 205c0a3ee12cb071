#pragma once
// The person pick list's online look-up, run on the online client's JSON
// look-up thread. The edit screens sit below the online client, so the
// program installs it for them at start.
#include "ui/edit/fPersonSearch.h"

// Starts one look-up on its own thread (see TPersonSearch for the callbacks).
std::unique_ptr<TPersonSearch> StartOnlinePersonSearch(const QJsonObject& request, const QString& url,
                                                      TPersonSearchResult result, std::function<void()> terminated);
// Makes the pick list's look-ups run through StartOnlinePersonSearch.
void InstallOnlinePersonSearch();
