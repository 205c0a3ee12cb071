/*
 * Builds a small in-memory collection whose three comics differ in which values they hold, so one
 * condition can be checked against a match, a miss and a missing value in a single pass. The
 * constructor has the root create each comic and then writes straight into its value maps, keyed
 * by field id. Fields left out of a map are part of the data.
 */
#pragma once
// Three comics with stories, for the condition and filter tables.
#include "filters/FilterFixtures.h"
#include "services/DateUtils.h"

#include <QDate>

namespace ik::test {

struct FilterCollection {
    TFilterTestRoot root;
    // These point at items handed to the root's item list, so they must not be deleted here.
    TFilterTestItem* batman;
    TFilterTestItem* spider;
    TFilterTestItem* emile;

    FilterCollection()
    {
        batman = root.AddItem();
        batman->mTexts = {{fSeries, QStringLiteral("Batman")}, {fPublisher, QStringLiteral("DC")},
                          {fISBN, QStringLiteral("978-0-306-40615-7")}, {fFullTitle, QStringLiteral("Batman #1")},
                          {fLetter, QStringLiteral("B")}};
        batman->mIntegers = {{fIssue, 1}, {fPages, 32}, {fFormat, 0}};
        batman->mFloats = {{fPurchasePrice, 3.99}};
        // Adding 0.5 puts the purchase at noon of 5 January 2020, so comparing it with the bare
        // date checks that the time is ignored.
        batman->mDates = {{fPurchaseDate, ToTDateTime(QDate(2020, 1, 5)) + 0.5}};
        batman->mBools = {{fRead, 1}};
        batman->AddStory(QStringLiteral("The Joker"));

        spider = root.AddItem();
        spider->mTexts = {{fSeries, QStringLiteral("Spider-Man")}, {fPublisher, QStringLiteral("Marvel")},
                          {fFullTitle, QStringLiteral("Spider-Man #10")}, {fLetter, QStringLiteral("1")}};
        // No pages, price or date are set here, so reads of those fields show how a missing value
        // behaves.
        spider->mIntegers = {{fIssue, 10}, {fFormat, 1}};
        spider->mBools = {{fRead, 0}};
        spider->AddStory(QStringLiteral("SPIDER-MAN RETURNS"));

        emile = root.AddItem();
        emile->mTexts = {{fSeries, QString::fromUtf8("Émile")}, {fLetter, QString::fromUtf8("É")}};
        emile->mIntegers = {{fIssue, 9}};
        emile->mFloats = {{fPurchasePrice, 1.5}};
        emile->mDates = {{fPurchaseDate, ToTDateTime(QDate(2021, 6, 1))}};
        emile->AddStory(QStringLiteral("Batgirl"));
    }
    // Expected result arrays in the tests are indexed in this order.
    std::vector<TFilterTestItem*> Comics() const { return {batman, spider, emile}; }
};

} // namespace ik::test
