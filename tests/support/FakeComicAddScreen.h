#pragma once
// What the comic add screen's "Unrecognized Barcode" dialog asks of the
// fake online database: the series suggestion for a barcode. Made-up
// comics only.
#include "support/FakeComicSearches.h"

namespace ik::test {

// A barcode the database does not know but can suggest a series for.
inline QString FakeSuggestedBarcode()
{
    return QStringLiteral("761941399999");
}

// "seriessuggestion": series 201 ("Harbor Lights", issue 3) for the
// suggested barcode; an empty suggestion for any other.
inline void InstallSeriesSuggestionRoute(FakeOnlineServices& fake)
{
    fake.Route("/almanex.php", QStringLiteral("seriessuggestion"), [](const TDecodedEnvelope& e) {
        if (FakeElementText(e.text, QStringLiteral("barcode")) != FakeSuggestedBarcode())
            return FakeOnlineServices::ReplyEnvelope(QStringLiteral("<suggestion></suggestion>"));
        return FakeOnlineServices::ReplyEnvelope(
            QStringLiteral("<suggestion><seriesid>201</seriesid><title>Harbor Lights</title><issuenr>3</issuenr>"
                           "<issueext></issueext></suggestion>"));
    });
}

} // namespace ik::test
