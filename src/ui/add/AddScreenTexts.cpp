/*
 * Looks up the add screens' English texts by key, fills their argument places and maps a
 * collection status to a skin colour. A lookup goes from the key to a constant table; the
 * formatting call passes the text it finds to a single left-to-right pass that swaps places for
 * arguments. The table is the only state here, built on first use and not changed afterwards, so
 * lookups need no set-up call.
 */
#include "ui/add/AddScreenTexts.h"

#include "ui/common/cAppSkins.h"

#include <QHash>

namespace {
const QHash<QString, QString>& Texts()
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strSearch"), QStringLiteral("Search KVX Almanex")},
        {QStringLiteral("strStop"), QStringLiteral("Stop")},
        {QStringLiteral("strStopped"), QStringLiteral("Stopped")},
        {QStringLiteral("strNotInCollection"), QStringLiteral("Not In Collection")},
        {QStringLiteral("strWanted"), QStringLiteral("Wish List")},
        {QStringLiteral("strInCollection"), QStringLiteral("Collection")},
        {QStringLiteral("strForSale"), QStringLiteral("For Sale")},
        {QStringLiteral("strOnOrder"), QStringLiteral("On Order")},
        {QStringLiteral("strSold"), QStringLiteral("Sold")},
        {QStringLiteral("strAddFromAlmanex"), QStringLiteral("Add from KVX Almanex")},
        {QStringLiteral("strLinkManually"), QStringLiteral("Link to KVX Almanex")},
        {QStringLiteral("strAdd"), QStringLiteral("Add to %s")},
        {QStringLiteral("strAddChecked"), QStringLiteral("Add %d %s to %s")},
        {QStringLiteral("strItemsAdded"), QStringLiteral("%d item(s) added")},
        {QStringLiteral("strAlreadyInCollection"), QStringLiteral("Already in your collection")},
        {QStringLiteral("IDS_223"), QStringLiteral("No results to add")},
        {QStringLiteral("strAddAlreadyInCollection"),
         QStringLiteral("%s is already in your collection. Add it anyway?")},
        {QStringLiteral("strAlreadyInCollectionTitle"), QStringLiteral("Already in collection")},
        {QStringLiteral("strDoForAllItems"), QStringLiteral("Do this for all items")},
        {QStringLiteral("strMoveToCollection"), QStringLiteral("%s is in your %s. Move it to %s?")},
        {QStringLiteral("strMoveToCollectionTitle"), QStringLiteral("Move item")},
        {QStringLiteral("strDoMoveForAllItems"), QStringLiteral("Move all items to %s")},
        {QStringLiteral("strRemoveFromQueue"), QStringLiteral("Remove %d result(s) from the queue?")},
        {QStringLiteral("strSyncingBarcodes"), QStringLiteral("Syncing barcodes...")},
        {QStringLiteral("strUnexpectedMessage"), QStringLiteral("Unexpected Message")},
        {QStringLiteral("strFindCoverTitle"), QStringLiteral("Find Cover")},
        {QStringLiteral("strPrefilSetting"), QStringLiteral("Pre-fill Settings")},
        {QStringLiteral("strOK"), QStringLiteral("OK")},
        {QStringLiteral("strAddToWishList"), QStringLiteral("Add to Wish List")},
        {QStringLiteral("strAddToCollection"), QStringLiteral("Add to Collection")},
        {QStringLiteral("strAddToForSale"), QStringLiteral("Add to For Sale")},
        {QStringLiteral("strAddToOnOrder"), QStringLiteral("Add to On Order")},
        {QStringLiteral("strAddToSold"), QStringLiteral("Add to Sold")},
        {QStringLiteral("strAddToNotInCollection"), QStringLiteral("Add to Not In Collection")},
        {QStringLiteral("strDiscount"), QStringLiteral("Discount %")},
        {QStringLiteral("strFillWithCoverPrice"), QStringLiteral("Auto-fill with Cover Price")},
        {QStringLiteral("strUseToday"), QStringLiteral("Use Today")},
        {QStringLiteral("strItem"), QStringLiteral("item")},
        {QStringLiteral("strItems"), QStringLiteral("items")},
    };
    return texts;
}
} // namespace

QString AddText(const char* key)
{
    const QString name = QString::fromLatin1(key);
    // The key doubles as the default value, so an unknown key shows up as its own name rather than
    // as an empty text. ComicAddText relies on this for keys that neither table holds.
    return Texts().value(name, name);
}

QString AddTextFormat(const char* key, std::initializer_list<QString> arguments)
{
    return FillTextPlaces(AddText(key), arguments);
}

// Places are matched by position, not by letter: %d takes the next string just as %s does, so
// numbers must arrive already formatted. "Add %d %s to %s" with 3, comics and Collection gives
// "Add 3 comics to Collection". Arguments are appended without being scanned again, so a title
// that contains %s is kept as it is.
QString FillTextPlaces(const QString& text, std::initializer_list<QString> arguments)
{
    QString result;
    auto next = arguments.begin();
    for (int i = 0; i < text.size(); ++i) {
        // The length test comes first so that a closing % does not read past the end; "Discount %"
        // comes through unchanged.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size()
            && (text[i + 1] == QLatin1Char('s') || text[i + 1] == QLatin1Char('d'))) {
            // With too few arguments the place is dropped from the text; surplus arguments are
            // ignored.
            if (next != arguments.end())
                result += *next++;
            // Moves onto the letter of the place; the loop's own increment then passes it.
            ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

QColor CollectionStatusColor(TCollectionStatus status)
{
    switch (status) {
    case csNotInCollection: return TAppSkins::GetNotInCollectionColor();
    case csWanted: return TAppSkins::GetWantedColor();
    case csInCollection: return TAppSkins::GetInCollectionColor();
    case csForSale: return TAppSkins::GetForSaleColor();
    case csOnOrder: return TAppSkins::GetOnOrderColor();
    case csSold: return TAppSkins::GetSoldColor();
    // An invalid QColor, so a caller can tell with isValid() that the status has no colour.
    default: return {};
    }
}
