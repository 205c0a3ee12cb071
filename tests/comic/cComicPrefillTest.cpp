// The purchase-price pre-fill: a typed value, the discounted cover price,
// and stored discounts that cannot be read.
#include "ComicFixtures.h"
#include "comic/cComicPrefill.h"
#include "model/cFieldRefs.h"
#include "platform/xml/XmlDocument.h"
#include "support/FormatSettingsScope.h"

#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Runs the purchase-price rule against a recording test item and checks both the returned flag and
// the field texts collected in mSet. The first tests call the rule and the discount parser
// directly; the later ones reach the same rule through the holder that the comic collection makes
// for the field, then send that holder through XML and CopyTo. Every test shares the application's
// decimal separator, which starts as a point and is switched to a comma where localised text
// matters.
class ComicPrefillTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so formats already exists when the shared
    // separator is changed.
    ComicPrefillTest() { AppFormatSettings().decimalSeparator = QLatin1Char('.'); }

    FormatSettingsScope formats;
    TComicTexts texts;
    TTestComicRoot root;
    // Takes the address of root and its item list while being constructed, so it must stay
    // declared after root.
    TPricedItem item{&root, root.ItemList()};
};

TEST_F(ComicPrefillTest, CheckedCoverPriceLessTheDiscountBecomesThePurchasePrice)
{
    // Results are rounded to cents: 4.99 less 10% is 4.491 and gives 4.49, 100 less 33.3333% gives
    // 66.67, and the half cent left of 0.01 rounds up to 0.01. A negative discount counts as none,
    // so -5 leaves 4.99 and is no surcharge.
    const struct {
        double cover;
        double discount;
        const char* expected;
    } cases[] = {{4.99, 10, "4.49"}, {4.99, 0, "4.99"}, {4.99, -5, "4.99"}, {100, 33.3333, "66.67"}, {0.01, 50, "0.01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The item is reused for each case, so old entries must go before the size check can prove
        // that exactly one field was set.
        item.mSet.clear();
        item.mCoverPrice = c.cover;
        EXPECT_TRUE(ApplyPurchasePricePrefill(item, {QString(), cbChecked, c.discount}));
        ASSERT_EQ(item.mSet.size(), 1u);
        EXPECT_EQ(item.mSet[0].first, BookFieldID::dfPurchasePrice);
        EXPECT_EQ(item.mSet[0].second, c.expected);
    }
    // The price is written with the separator in force at the time of the call, so the same 4.49
    // now reads 4,49.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    item.mSet.clear();
    item.mCoverPrice = 4.99;
    ApplyPurchasePricePrefill(item, {QString(), cbChecked, 10});
    EXPECT_EQ(item.mSet.at(0).second, "4,49");
}

TEST_F(ComicPrefillTest, TypedValueWinsAndOtherwiseNothingIsTouched)
{
    // With 10% off, this cover price would give 2.70, so finding 2.50 below shows that the typed
    // text was used and the discount left out.
    item.mCoverPrice = 3;
    EXPECT_TRUE(ApplyPurchasePricePrefill(item, {QStringLiteral("2.50"), cbChecked, 10}));
    EXPECT_EQ(item.mSet.at(0).second, "2.50");
    item.mSet.clear();
    // Only cbChecked turns the cover price into a purchase price; the grayed and unchecked states
    // both return false.
    EXPECT_FALSE(ApplyPurchasePricePrefill(item, {QString(), cbGrayed, 10}));
    EXPECT_FALSE(ApplyPurchasePricePrefill(item, {QString(), cbUnchecked, 10}));
    item.mCoverPrice = -1; // no cover price
    EXPECT_FALSE(ApplyPurchasePricePrefill(item, {QString(), cbChecked, 10}));
    // Zero is treated like the missing price -1: nothing is written, not even a price of 0.00.
    item.mCoverPrice = 0;
    EXPECT_FALSE(ApplyPurchasePricePrefill(item, {QString(), cbChecked, 10}));
    EXPECT_TRUE(item.mSet.empty());
}

TEST_F(ComicPrefillTest, UnreadableDiscountMeansNoDiscount)
{
    EXPECT_DOUBLE_EQ(ReadCoverPriceDiscount("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(ReadCoverPriceDiscount(" 7 "), 7);
    // Text that is no plain number reads as 0; "nan" is listed because common number parsers
    // accept it, and it would spoil the price arithmetic.
    for (const char* bad : {"", "ten", "1.2.3", "nan"})
        EXPECT_DOUBLE_EQ(ReadCoverPriceDiscount(bad), 0) << bad;
    // Writing and reading back must agree under one separator; the comma case is repeated below.
    EXPECT_EQ(ReadCoverPriceDiscount(CoverPriceDiscountText(12.5)), 12.5);
    // An absurd discount gives no price rather than a wrapped amount.
    EXPECT_EQ(DiscountedCoverPriceText(39900, ReadCoverPriceDiscount("1e300")), QString());
    // Amounts here are whole ten-thousandths: 39900 is 3.99, less 25% is 2.9925, which is shown as
    // 2.99.
    EXPECT_EQ(DiscountedCoverPriceText(39900, 25), QStringLiteral("2.99"));
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    EXPECT_EQ(CoverPriceDiscountText(12.5), "12,5");
    EXPECT_DOUBLE_EQ(ReadCoverPriceDiscount("12,5"), 12.5);
}

TEST_F(ComicPrefillTest, PurchasePriceHolderOfTheCollectionAppliesTheRule)
{
    TPrefillField entry(&root, nullptr, root.Field(BookFieldID::dfPurchasePrice));
    auto* holder = dynamic_cast<TAddPurchasePriceField*>(entry.FieldData());
    ASSERT_NE(holder, nullptr) << "the comic collection makes its own purchase-price holder";
    // A new holder starts grayed, the state in which the rule writes nothing, so the pre-fill has
    // to be switched on explicitly.
    EXPECT_EQ(holder->mUserCoverPrice, cbGrayed);
    holder->mUserCoverPrice = cbChecked;
    holder->mCoverPriceDiscount = 10;
    item.mCoverPrice = 4.99;
    // Goes through the collection's own auto-field path, which must find the holder in entry and
    // arrive at the same 4.49 as the direct call.
    root.AddAutoFields()->ApplyAutoField(&item, &entry);
    ASSERT_EQ(item.mSet.size(), 1u);
    EXPECT_EQ(item.mSet[0], std::make_pair(BookFieldID::dfPurchasePrice, QStringLiteral("4.49")));

    // Another price field must not get this holder, or the discount rule would apply to it as
    // well.
    TPrefillField other(&root, nullptr, root.Field(BookFieldID::dfCoverPrice));
    EXPECT_EQ(dynamic_cast<TAddPurchasePriceField*>(other.FieldData()), nullptr);
}

TEST_F(ComicPrefillTest, PurchasePriceHolderXmlAndAnUnreadableDiscount)
{
    TAddPurchasePriceField holder;
    holder.mValue = QStringLiteral("2.50");
    holder.mUserCoverPrice = cbChecked;
    holder.mCoverPriceDiscount = 12.5;
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement(QStringLiteral("field"));
    holder.AddToXmlNode(element);
    TAddPurchasePriceField back;
    back.LoadFromXmlNode(element);
    EXPECT_EQ(back.mValue, "2.50");
    EXPECT_EQ(back.mUserCoverPrice, cbChecked);
    EXPECT_DOUBLE_EQ(back.mCoverPriceDiscount, 12.5);
    // Copied from the holder that was loaded, so the values must survive the XML trip and the copy
    // in turn.
    TAddPurchasePriceField copy;
    back.CopyTo(copy);
    EXPECT_DOUBLE_EQ(copy.mCoverPriceDiscount, 12.5);
    EXPECT_EQ(copy.mUserCoverPrice, cbChecked);

    // Stored settings with a damaged or missing discount still load: the
    // holder keeps its other parts and uses no discount.
    for (const char* xml : {"<field><usecoverprice>1</usecoverprice><discount>ten</discount></field>",
                            "<field><usecoverprice>1</usecoverprice></field>"}) {
        TXmlDocument damaged;
        ASSERT_TRUE(damaged.LoadFromString(QString::fromUtf8(xml)));
        TAddPurchasePriceField read;
        // Preset to a value other than 0, so the check below proves that loading resets the
        // discount even when its element is absent.
        read.mCoverPriceDiscount = 5;
        read.LoadFromXmlNode(damaged.DocumentElement());
        EXPECT_EQ(read.mUserCoverPrice, cbChecked) << xml;
        EXPECT_DOUBLE_EQ(read.mCoverPriceDiscount, 0) << xml;
    }
}

} // namespace
