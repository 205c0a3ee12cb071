/*
 * Person searches go through one program-wide factory that starts out empty; until one is
 * installed, starting a search returns null and calls neither callback.
 */
#include "ui/edit/fPersonSearch.h"

TPersonSearchFactory& PersonSearchFactory()
{
    static TPersonSearchFactory factory;
    return factory;
}

std::unique_ptr<TPersonSearch> StartPersonSearch(const QJsonObject& request, const QString& url,
                                                 TPersonSearchResult result, std::function<void()> terminated)
{
    const TPersonSearchFactory& factory = PersonSearchFactory();
    return factory ? factory(request, url, std::move(result), std::move(terminated)) : nullptr;
}
