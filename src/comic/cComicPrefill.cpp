/*
 * Fills the purchase price of a new item from a stored rule, and keeps that rule in the pre-fill
 * settings. TComicAddAutoFields creates the special holder for the purchase price field and later
 * passes the holder's rule to ApplyPurchasePricePrefill; other fields take the base class's path.
 * Prices are reckoned as whole units of 1/10000 and reach the item as text in the program's number
 * format, the same format the discount has in XML.
 */
#include "comic/cComicPrefill.h"

#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "platform/xml/XmlDocument.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/FormatSettings.h"
#include "services/Logger.h"
#include "services/TextUtils.h"
#include "storage/cBookItemMetaInfo.h"

#include <cmath>

namespace {

// Expects text from QString::number, which uses a point whatever the locale and adds no group
// separators, so the point is the only character to change: with a comma set, "12.5" becomes
// "12,5".
QString WithProgramSeparator(QString number)
{
    return number.replace(QLatin1Char('.'), AppFormatSettings().decimalSeparator);
}

TDataField* PurchasePriceField(TDataItem& item)
{
    TRootItem* root = item.MyRoot();
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    return registry ? registry->FieldList().getField(BookFieldID::dfPurchasePrice) : nullptr;
}

} // namespace

double ReadCoverPriceDiscount(const QString& text)
{
    double discount = 0;
    // The finite test keeps infinity and NaN out of the later price arithmetic.
    if (TryTextToFloat(text.trimmed(), AppFormatSettings().decimalSeparator, discount) && std::isfinite(discount))
        return discount;
    LogMessage(QStringLiteral("Pre-fill purchase price: the discount \"%1\" is not a number; no discount is used.")
                   .arg(text),
               false, kLogError, CurrentLogLevel());
    return 0;
}

QString CoverPriceDiscountText(double discount)
{
    // Fifteen significant digits bring a typed decimal back unchanged without showing binary
    // noise, and 'g' drops trailing zeros: 12.50 is stored as 12.5.
    return WithProgramSeparator(QString::number(discount, 'g', 15));
}

QString DiscountedCoverPriceText(std::int64_t coverPrice, double discount)
{
    std::int64_t amount = coverPrice;
    // For 39900 (3.99) and 10 percent the cut is 3990, which leaves 35910 and the text 3.59. A
    // discount of zero or below leaves the cover price as it is.
    if (discount > 0) {
        // A discount beyond all reason gives no price rather than a wrapped one.
        const double cut = std::round(static_cast<double>(amount) * discount / 100.0);
        const std::optional<TMoney> rest = AmountToMoney((static_cast<double>(amount) - cut) / 10000.0);
        if (!rest)
            return QString();
        amount = *rest;
    }
    return WithProgramSeparator(QString::number(static_cast<double>(amount) / 10000.0, 'f', 2));
}

bool ApplyPurchasePricePrefill(TDataItem& item, const TPurchasePricePrefill& prefill)
{
    TDataField* field = PurchasePriceField(item);
    if (!field)
        return false;
    // A typed value wins even when the cover price is checked as well.
    if (!prefill.value.isEmpty()) {
        item.setValueFromStringForField(field, prefill.value);
        return true;
    }
    // The grayed state, which is the default, counts as not checked.
    if (prefill.useCoverPrice != cbChecked)
        return false;
    const double coverPrice = item.getValueAsFloatByID(BookFieldID::dfCoverPrice);
    // Must come before llround, whose result is unspecified for infinity or NaN.
    if (!std::isfinite(coverPrice))
        return false;
    // Rounds instead of truncating, so a product a hair below 39900 doesn't lose a unit.
    const auto amount = static_cast<std::int64_t>(std::llround(coverPrice * 10000.0));
    if (amount <= 0)
        return false;
    const QString price = DiscountedCoverPriceText(amount, prefill.discount);
    if (price.isEmpty())
        return false;
    item.setValueFromStringForField(field, price);
    return true;
}

// --- The purchase-price holder ---

void TAddPurchasePriceField::CopyTo(TAddAutoField& other) const
{
    TAddAutoField::CopyTo(other);
    // A holder of another kind receives only the base part.
    if (auto* price = dynamic_cast<TAddPurchasePriceField*>(&other)) {
        price->mUserCoverPrice = mUserCoverPrice;
        price->mCoverPriceDiscount = mCoverPriceDiscount;
    }
}

void TAddPurchasePriceField::LoadFromXmlNode(const TXmlElement& element)
{
    TAddAutoField::LoadFromXmlNode(element);
    const TXmlElement useCoverPrice = element.FirstChildElement(QStringLiteral("usecoverprice"));
    mUserCoverPrice = useCoverPrice && useCoverPrice.Text() == QLatin1String("1") ? cbChecked : cbUnchecked;
    const TXmlElement discount = element.FirstChildElement(QStringLiteral("discount"));
    mCoverPriceDiscount = ReadCoverPriceDiscount(discount ? discount.Text() : QString());
}

void TAddPurchasePriceField::AddToXmlNode(TXmlElement& element) const
{
    TAddAutoField::AddToXmlNode(element);
    // Grayed is written as "0" too, so it comes back as unchecked after a load.
    element.AppendChild(QStringLiteral("usecoverprice"))
        .AppendText(mUserCoverPrice == cbChecked ? QStringLiteral("1") : QStringLiteral("0"));
    element.AppendChild(QStringLiteral("discount")).AppendText(CoverPriceDiscountText(mCoverPriceDiscount));
}

// --- The comic's pre-fill ---

std::unique_ptr<TAddAutoField> TComicAddAutoFields::CreateAutoField(TDataField* field)
{
    if (field && field->RawID() == BookFieldID::dfPurchasePrice)
        return std::make_unique<TAddPurchasePriceField>();
    return TAddAutoFields::CreateAutoField(field);
}

void TComicAddAutoFields::ApplyAutoField(TDataItem* item, TPrefillField* entry)
{
    TDataField* field = entry ? entry->Field() : nullptr;
    auto* holder = entry ? dynamic_cast<TAddPurchasePriceField*>(entry->FieldData()) : nullptr;
    if (item && holder && field && field->RawID() == BookFieldID::dfPurchasePrice) {
        // The result is ignored on purpose of control flow: when the rule sets nothing, the base
        // handling isn't tried either.
        ApplyPurchasePricePrefill(*item, holder->Rule());
        return;
    }
    TAddAutoFields::ApplyAutoField(item, entry);
}
