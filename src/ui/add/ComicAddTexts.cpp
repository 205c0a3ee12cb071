/*
 * Layers the comic texts over the shared add screen texts. A key is looked up in the comic table
 * first and handed to AddText on a miss, so a key present in both would take the comic wording.
 * Formatting uses the same lookup and then the shared place filler, which keeps the rules for %s
 * and %d the same for both sets of texts.
 */
#include "ui/add/ComicAddTexts.h"

#include "ui/add/AddScreenTexts.h"

#include <QHash>

namespace {
// Has the same name as the table function in AddScreenTexts.cpp, but the unnamed namespaces keep
// the two apart; the shared table is reached from here through AddText.
const QHash<QString, QString>& Texts()
{
    // The places in a text decide what a caller can pass: strOneIssue has none, strNrIssues takes
    // the count. strErrorLoadFavourites ends in a colon and a space without a place, so a detail
    // has to be appended to it; passed as an argument it would be dropped.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("tabAddSeries"), QStringLiteral("Add Series")},
        {QStringLiteral("tabAddIssue"), QStringLiteral("Add Issue")},
        {QStringLiteral("tabAddByBarcode"), QStringLiteral("Add by Barcode")},
        {QStringLiteral("tabPullList"), QStringLiteral("Pull List")},
        {QStringLiteral("tabDailyUpdates"), QStringLiteral("Daily Updates")},
        {QStringLiteral("strLinkSeries"), QStringLiteral("Link by Series")},
        {QStringLiteral("strLinkIssue"), QStringLiteral("Link by Issue")},
        {QStringLiteral("strLinkByBarcode"), QStringLiteral("Link by Barcode")},
        {QStringLiteral("strRefresh"), QStringLiteral("Refresh")},
        {QStringLiteral("strAddToTPB"), QStringLiteral("Add to TPB")},
        {QStringLiteral("strAddThisComic"), QStringLiteral("Add this comic to %s")},
        {QStringLiteral("strAddTPBContents"), QStringLiteral("Add TPB Contents")},
        {QStringLiteral("strComic"), QStringLiteral("comic")},
        {QStringLiteral("strComics"), QStringLiteral("comics")},
        {QStringLiteral("strClickShowAllIssues"), QStringLiteral("Click to show all issues")},
        {QStringLiteral("strPullListShowSeries"), QStringLiteral("Show as series")},
        {QStringLiteral("strPullListShowIssues"), QStringLiteral("Show as one list of issues")},
        {QStringLiteral("strBarcodeNotFound"), QStringLiteral("Barcode not found")},
        {QStringLiteral("strMultipleSeries"), QStringLiteral("Multiple series")},
        {QStringLiteral("strOneIssue"), QStringLiteral("1 issue")},
        {QStringLiteral("strNrIssues"), QStringLiteral("%d issues")},
        {QStringLiteral("strMultipleBarcodeResults"), QStringLiteral("%d results for this barcode")},
        {QStringLiteral("strAddAlmanexReportMissing"), QStringLiteral("Report this barcode as missing")},
        {QStringLiteral("strTrySeriesTab"), QStringLiteral("Try the Add Series tab")},
        {QStringLiteral("strNotFound"), QStringLiteral("Not found? Use the title as typed")},
        {QStringLiteral("strEnterSeriesTitle"), QStringLiteral("Enter series title")},
        {QStringLiteral("strEnterSeriesAndIssue"), QStringLiteral("Enter series title and issue number")},
        {QStringLiteral("strEnterBarcode"), QStringLiteral("Enter barcode")},
        {QStringLiteral("strSearchSeries"), QStringLiteral("Search Series")},
        {QStringLiteral("strSearchSeriesButton"), QStringLiteral("Search")},
        {QStringLiteral("strEarlier"), QStringLiteral("Earlier")},
        {QStringLiteral("strLastWeek"), QStringLiteral("Last Week")},
        {QStringLiteral("strThisWeek"), QStringLiteral("This Week")},
        {QStringLiteral("strNextWeek"), QStringLiteral("Next Week")},
        {QStringLiteral("strLater"), QStringLiteral("Later")},
        {QStringLiteral("strAllWeeks"), QStringLiteral("All Weeks")},
        {QStringLiteral("strPullList"), QStringLiteral("Pull List")},
        {QStringLiteral("strMySeries"), QStringLiteral("My Series")},
        {QStringLiteral("strDiscover"), QStringLiteral("Discover")},
        {QStringLiteral("strAddFavourite"), QStringLiteral("Add Favourite")},
        {QStringLiteral("strRemoveFavourite"), QStringLiteral("Remove Favourite")},
        {QStringLiteral("strErrorLoadFavourites"), QStringLiteral("Your pull list could not be loaded: ")},
        {QStringLiteral("strPullListAlreadyExists"), QStringLiteral("%s is already on your pull list")},
        {QStringLiteral("strPullListAdded"), QStringLiteral("%s added to your pull list")},
        {QStringLiteral("strPullListRemoved"), QStringLiteral("%s removed from your pull list")},
    };
    return texts;
}
} // namespace

QString ComicAddText(const char* key)
{
    // Uses constFind rather than value() because a miss must be told apart from a hit. Texts()
    // returns the same static table on each call, so the iterator and constEnd() belong together.
    const auto found = Texts().constFind(QString::fromLatin1(key));
    // For example, strAdd is not in the comic table and comes back from AddText as "Add to %s".
    return found != Texts().constEnd() ? *found : AddText(key);
}

QString ComicAddTextFormat(const char* key, std::initializer_list<QString> arguments)
{
    // Does not go through AddTextFormat, which looks only in the shared table: strNrIssues with 12
    // gives "12 issues" here, but would come back from there as the bare key.
    return FillTextPlaces(ComicAddText(key), arguments);
}
