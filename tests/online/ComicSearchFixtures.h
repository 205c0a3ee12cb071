#pragma once
// A comic collection as the open one, the settings, and the fake services
// with the comic search routes, for the tests of the comic searches.
#include "OnlineFixtures.h"
#include "comic/ComicFixtures.h"
#include "online/cComicSearch.h"
#include "support/FakeComicSearches.h"

#include <array>
#include <memory>

namespace ik::test {

class ComicSearchTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The settings are saved when a test's settings object goes: the
        // rules a test changes are put back after it.
        for (int field = 0; field < kComicRuleFieldCount; ++field) {
            mAddRules[size_t(field)] = ComicPrefs->AddRule(TComicRuleField(field));
            mUpdateRules[size_t(field)] = ComicPrefs->UpdateRule(TComicRuleField(field));
        }
        mKeyInfo = ComicPrefs->DownloadKeyInfo();
        mCurrency = ComicPrefs->LocalCurrency();
        root = std::make_unique<TComicFileRoot>();
        SetCurrentRoot(root.get());
        SeriesMatchSortField = 255;
        SeriesMatchSortDirection = 1;
        IssueMatchSortField = 2;
        IssueMatchSortDirection = 1;
    }
    void TearDown() override
    {
        SetCurrentRoot(nullptr);
        root.reset();
        for (int field = 0; field < kComicRuleFieldCount; ++field) {
            ComicPrefs->SetAddRule(TComicRuleField(field), mAddRules[size_t(field)]);
            ComicPrefs->SetUpdateRule(TComicRuleField(field), mUpdateRules[size_t(field)]);
        }
        ComicPrefs->SetDownloadKeyInfo(mKeyInfo);
        ComicPrefs->SetLocalCurrency(mCurrency);
        OnlineTest::TearDown();
    }

    // A comic of the open collection, shown in its list.
    TComic* AddComic(const QString& title, int issueNr, int comicID = 0, TCollectionStatus status = csInCollection)
    {
        TComic* comic = root->AddComic();
        comic->MainSection()->SetTitle(title);
        comic->SetIssueNr(issueNr);
        comic->SetQZComicID(comicID);
        comic->SetCollectionStatus(status);
        root->FilteredItemList().Add(comic);
        return comic;
    }

    TComicTexts texts;
    std::unique_ptr<TComicFileRoot> root;

private:
    std::array<int, kComicRuleFieldCount> mAddRules{};
    std::array<int, kComicRuleFieldCount> mUpdateRules{};
    int mKeyInfo = 0;
    QString mCurrency;
};

} // namespace ik::test
