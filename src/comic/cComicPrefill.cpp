#include "comic/cComicPrefill.h"

#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/FormatSettings.h"
#include "services/Logger.h"
#include "services/TextUtils.h"
#include "storage/cBookItemMetaInfo.h"

#include <cmath>

namespace {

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
    if (TryTextToFloat(text.trimmed(), AppFormatSettings().decimalSeparator, discount) && std::isfinite(discount))
        return discount;
    LogMessage(QStringLiteral("Pre-fill purchase price: the discount \"%1\" is not a number; no discount is used.")
                   .arg(text),
               false, kLogError, CurrentLogLevel());
    return 0;
}

QString CoverPriceDiscountText(double discount)
{
    return WithProgramSeparator(QString::number(discount, 'g', 15));
}

QString DiscountedCoverPriceText(std::int64_t coverPrice, double discount)
{
    std::int64_t amount = coverPrice;
    if (discount > 0)
        amount -= static_cast<std::int64_t>(std::llround(static_cast<double>(amount) * discount / 100.0));
    return WithProgramSeparator(QString::number(static_cast<double>(amount) / 10000.0, 'f', 2));
}

bool ApplyPurchasePricePrefill(TDataItem& item, const TPurchasePricePrefill& prefill)
{
    TDataField* field = PurchasePriceField(item);
    if (!field)
        return false;
    if (!prefill.value.isEmpty()) {
        item.setValueFromStringForField(field, prefill.value);
        return true;
    }
    if (prefill.useCoverPrice != cbChecked)
        return false;
    const double coverPrice = item.getValueAsFloatByID(BookFieldID::dfCoverPrice);
    if (!std::isfinite(coverPrice))
        return false;
    const auto amount = static_cast<std::int64_t>(std::llround(coverPrice * 10000.0));
    if (amount <= 0)
        return false;
    item.setValueFromStringForField(field, DiscountedCoverPriceText(amount, prefill.discount));
    return true;
}
