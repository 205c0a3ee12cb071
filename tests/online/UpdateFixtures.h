/*
 * Gives update tests an open comic collection and a store of what the fake update services were
 * asked. SetUp loads the comic texts, starts the services, opens the collection and installs the
 * routes. Tests then add linked comics, run an update and read the counts and ids from the store,
 * or arm a fault beforehand.
 */
#pragma once
// A comic collection, the update rules and the fake's update services for
// the tests of the online updates.
#include "comic/ComicFixtures.h"
#include "online/OnlineFixtures.h"
#include "services/FormatSettings.h"
#include "support/FakeUpdates.h"

#include <gtest/gtest.h>

namespace ik::test {

class UpdateTest : public OnlineTest {
protected:
    void SetUp() override
    {
        LoadComicTexts();
        OnlineTest::SetUp();
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        root = std::make_unique<TComicFileRoot>();
        SetCurrentRoot(root.get());
        InstallUpdateRoutes(fake, store);
    }
    void TearDown() override
    {
        root.reset();
        SetCurrentRoot(nullptr);
        OnlineTest::TearDown();
    }

    TComic* LinkedComic(int onlineId, const QString& title = QString(), TCollectionStatus status = csInCollection)
    {
        TComic* comic = root->AddComic();
        comic->SetQZComicID(onlineId);
        // Without a title the online id makes one, so id 12 gives "Comic 12" and comics stay
        // distinguishable.
        comic->MainComicSection()->SetTitle(title.isEmpty() ? QStringLiteral("Comic %1").arg(onlineId) : title);
        comic->SetCollectionStatus(status);
        root->FilteredItemList().Add(comic);
        return comic;
    }
    QString Title(TComic* comic) const { return comic->MainComicSection()->Title(); }
    int Requests(const QString& action)
    {
        // The store is shared with the fake's routes, so its helpers take the lock before they
        // touch it.
        std::lock_guard<std::mutex> guard(store.lock);
        return store.requests[action];
    }
    std::vector<int> AskedSizes()
    {
        std::lock_guard<std::mutex> guard(store.lock);
        std::vector<int> sizes;
        // One number for each recorded request, in order, which shows how the ids were divided
        // into batches.
        for (const auto& ids : store.askedIds)
            sizes.push_back(int(ids.size()));
        return sizes;
    }
    std::vector<std::vector<QString>> Asked()
    {
        std::lock_guard<std::mutex> guard(store.lock);
        return store.askedIds;
    }
    void ArmFault(const QString& action, int after, TFault fault, int code = 0)
    {
        // The fault's fields are set under one lock, so a route that takes it cannot see half of
        // them.
        std::lock_guard<std::mutex> guard(store.lock);
        store.faultAction = action;
        store.faultAfter = after;
        store.fault.fault = fault;
        store.fault.code = code;
        store.fault.message = QStringLiteral("Server trouble");
    }

    TFakeUpdateStore store;
    std::unique_ptr<TComicFileRoot> root;
};

} // namespace ik::test
