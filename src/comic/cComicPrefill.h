#pragma once
// The comic's pre-fill rule for the purchase price: a typed value, or the
// new comic's cover price less a discount in percent. The purchase-price
// holder of the pre-fill settings keeps these three parts.
#include "model/cCheckField.h"
#include "model/cPrefill.h"

#include <QString>
#include <cstdint>

class TDataItem;
class TDataField;
class TPrefillField;
class TXmlElement;

struct TPurchasePricePrefill {
    QString value;                            // a typed purchase price, used as it is
    TCheckBoxState useCoverPrice = cbGrayed;  // checked: take the cover price
    double discount = 0;                      // percent off the cover price
};

// The discount text of stored pre-fill settings in the program's number
// format. A missing or malformed text gives no discount, with a log line:
// one bad holder must not lose the user's other pre-fill settings.
double ReadCoverPriceDiscount(const QString& text);
// The discount as stored: the percentage in the program's number format.
QString CoverPriceDiscountText(double discount);
// The cover price (money times 10000) less the discount, rounded to whole
// money units of 1/10000, as text with two decimals in the program's format;
// empty when the result is beyond 64-bit money.
QString DiscountedCoverPriceText(std::int64_t coverPrice, double discount);
// Puts the rule into a new item: the typed value when there is one, else
// with the cover price checked the discounted cover price when the item has
// a cover price above 0. False when the purchase price was left untouched.
bool ApplyPurchasePricePrefill(TDataItem& item, const TPurchasePricePrefill& prefill);

// The pre-fill holder of the purchase price: the typed value, whether the
// cover price is taken and the discount off it.
class TAddPurchasePriceField : public TAddAutoField {
public:
    void CopyTo(TAddAutoField& other) const override;
    // "usecoverprice" checked only for "1"; a missing or malformed
    // "discount" reads as no discount (logged).
    void LoadFromXmlNode(const TXmlElement& element) override;
    void AddToXmlNode(TXmlElement& element) const override;
    TPurchasePricePrefill Rule() const { return {mValue, mUserCoverPrice, mCoverPriceDiscount}; }

    TCheckBoxState mUserCoverPrice = cbGrayed;
    double mCoverPriceDiscount = 0;
};

// The comic collection's pre-fill: the purchase price has its own holder and rule.
class TComicAddAutoFields : public TAddAutoFields {
public:
    std::unique_ptr<TAddAutoField> CreateAutoField(TDataField* field) override;
    void ApplyAutoField(TDataItem* item, TPrefillField* entry) override;
};
