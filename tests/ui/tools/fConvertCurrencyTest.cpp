// Currency conversion: prices in ten-thousandths multiplied with halves to
// the even neighbour, no price kept as none, the factor read in the user's
// number format, and a cancelled run putting every price back.
#include "ui/tools/fConvertCurrency.h"

#include "comic/ComicFixtures.h"
#include "services/MessageDialogs.h"
#include "support/FormatSettingsScope.h"
#include "support/GlobalPrefsScope.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Runs the currency dialog and its convertor against a collection that each test fills itself. The
// fixture makes that collection current and gathers info messages in a list, so a test sets
// edFactor, clicks btOK and then compares the dialog result, the messages and the price triples. A
// convertor put in through makeConvertor has to be there before the click; it keeps the progress
// form away or cancels at a chosen count. Missing prices are -1 and must come through a conversion
// unchanged.
constexpr TMoney kNone = -1;

class ConvertCurrencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CreateInstance is given no collection, so the root has to be current before a test opens
        // the dialog.
        SetCurrentRoot(&root);
        SetInfoMessageHandler([this](const QString& text) { messages << text; });
    }
    void TearDown() override
    {
        // The handler captured this fixture, so it is dropped before the fixture goes away.
        SetInfoMessageHandler({});
        SetCurrentRoot(nullptr);
    }
    // Takes the amounts in ten-thousandths, so 10000 is a price of 1; kNone leaves that price out.
    TComic* Add(TMoney purchase, TMoney current, TMoney cover)
    {
        TComic* comic = root.AddComic();
        comic->SetPurchasePrice(purchase);
        comic->SetCurrentPrice(current);
        comic->SetCoverPrice(cover);
        return comic;
    }
    // Triples are purchase, current, cover, in collection order, so a single comparison covers a
    // whole collection before and after a run.
    std::vector<std::array<TMoney, 3>> Prices() const
    {
        std::vector<std::array<TMoney, 3>> prices;
        for (int i = 0; i < root.ItemList()->Count(); ++i) {
            const TComic* comic = root.Comic(i);
            prices.push_back({comic->PurchasePrice(), comic->CurrentPrice(), comic->CoverPrice()});
        }
        return prices;
    }

    // Declared first, so it is set up before the collection and the messages and destroyed after
    // them.
    GlobalPrefsScope prefs;
    TComicFileRoot root;
    QStringList messages;
};

// Cancels in the middle of a run, after the given number of items.
class TCancellingConvertor : public TCurrencyConvertor {
public:
    // A count that is not reported, such as -1, lets the run finish; several tests pass it merely
    // to have a convertor without a progress form.
    TCancellingConvertor(QObject* owner, int after) : TCurrencyConvertor(owner), mAfter(after) { SetUseProgressForm(false); }

protected:
    // Compares for equality, so the cancel comes at one particular count. With 3 and five comics
    // the run stops with part of the collection already converted.
    void ItemConverted(int done) override
    {
        if (done == mAfter)
            CancelProcess();
    }

private:
    int mAfter;
};

TEST_F(ConvertCurrencyTest, PricesAreMultipliedWithHalvesToEven)
{
    struct TCase {
        TMoney price;
        double factor;
        TMoney expected;
    };
    // 1 x 0.5 is 0.5 and goes to 0, while 1 x 1.5 and 3 x 0.5 are both 1.5 and go to 2; plain
    // rounding up would turn the first into 1. The -5 row shows that a negative amount other than
    // kNone is left alone too.
    for (const TCase& c : {TCase{1, 0.5, 0}, TCase{1, 1.5, 2}, TCase{3, 0.5, 2}, TCase{10000, 1.25, 12500},
                           TCase{0, 3.0, 0}, TCase{kNone, 2.0, kNone}, TCase{-5, 0.5, -5}}) {
        // Earlier comics stay in the collection, but each round checks just the one it added.
        TComic* comic = Add(c.price, c.price, c.price);
        comic->ConvertPrice(c.factor);
        EXPECT_EQ(comic->PurchasePrice(), c.expected) << c.price << " x " << c.factor;
        EXPECT_EQ(comic->CurrentPrice(), c.expected);
        EXPECT_EQ(comic->CoverPrice(), c.expected);
    }
}

TEST_F(ConvertCurrencyTest, OkConvertsEveryComicAndMarksItModified)
{
    Add(10000, kNone, 25000);
    Add(kNone, 1, 3);
    auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
    // The convertor is made when OK runs, so the factory is replaced before the click.
    dialog->makeConvertor = [](QObject* owner) {
        auto convertor = std::make_unique<TCurrencyConvertor>(owner);
        convertor->SetUseProgressForm(false);
        return convertor;
    };
    dialog->edFactor->setText("1.5");
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty());
    // 25000 x 1.5 is 37500. The small amounts are halves again: 1 becomes 1.5 and goes to 2, 3
    // becomes 4.5 and goes to 4.
    EXPECT_EQ(Prices(), (std::vector<std::array<TMoney, 3>>{{15000, kNone, 37500}, {kNone, 2, 4}}));
    // A rate of 1 changes no value and still marks every comic modified.
    root.Comic(0)->SetLastModified(0);
    dialog = TfmConvertCurrency::CreateInstance(nullptr);
    dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, -1); };
    dialog->edFactor->setText("1");
    dialog->btOK->click();
    EXPECT_EQ(Prices()[0], (std::array<TMoney, 3>{15000, kNone, 37500}));
    // The stamp was set to 0 above, so any fresh time is greater even though the amounts stayed
    // the same.
    EXPECT_GT(root.Comic(0)->LastModified(), 0);
}

// The factor is read with the user's decimal separator; a text that is no
// number, zero or a negative rate converts nothing and keeps the dialog open.
TEST_F(ConvertCurrencyTest, AFactorThatIsNoNumberIsRefused)
{
    FormatSettingsScope format;
    // With the comma as decimal separator, "1.25" must be refused and not taken as 125 or 1.25,
    // while "1,25" below turns 10000 into 12500.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    AppFormatSettings().thousandSeparator = QLatin1Char('.');
    Add(10000, 10000, 10000);
    for (const char* text : {"1.25", "abc", "", "0", "-2"}) {
        // Emptied for each text, so the comparison below proves exactly one message per refusal.
        messages.clear();
        auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
        dialog->edFactor->setText(QString::fromLatin1(text));
        dialog->btOK->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted) << text;
        EXPECT_EQ(messages, QStringList{"Not a valid factor"}) << text;
        EXPECT_EQ(Prices()[0][0], 10000) << text;
    }
    auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
    dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, -1); };
    dialog->edFactor->setText("1,25");
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Prices()[0][0], 12500);
}

// A factor whose results money cannot hold is refused with a message before
// any price changes; the largest price that still fits converts.
TEST_F(ConvertCurrencyTest, AFactorThatTakesPricesOutOfRangeIsRefusedBeforeAnythingChanges)
{
    Add(10000, kNone, 25000);
    // Times 10 this is 9,000,000,000,000,000,000, just below the signed 64-bit limit of about
    // 9.22e18; times 11 it is 9.9e18 and no longer fits.
    Add(900000000000000000, 1, 3); // 90,000,000,000,000 in ten-thousandths
    const auto before = Prices();
    // For 11 and 1e11 the first comic alone would fit, as 25000 x 1e11 is 2.5e15. The second comic
    // is what refuses the whole run, so the range has to be checked over all comics before the
    // first one changes.
    for (const char* text : {"1e11", "1e300", "11"}) {
        SCOPED_TRACE(text);
        messages.clear();
        auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
        dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, -1); };
        dialog->edFactor->setText(QString::fromLatin1(text));
        dialog->btOK->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("No price was changed")) << messages[0].toStdString();
        EXPECT_EQ(Prices(), before);
        // At least one comic must report that it cannot take the factor, which matches the refusal
        // of the dialog.
        EXPECT_FALSE(root.Comic(0)->CanConvertPrice(std::strtod(text, nullptr)) &&
                     root.Comic(1)->CanConvertPrice(std::strtod(text, nullptr)));
    }
    auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
    dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, -1); };
    dialog->edFactor->setText("10");
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Prices(), (std::vector<std::array<TMoney, 3>>{{100000, kNone, 250000}, {9000000000000000000, 10, 30}}));
}

// Cancel puts back what was converted, prices and modified state alike, so
// nothing counts as a local change and OK again converts each comic once.
TEST_F(ConvertCurrencyTest, CancelPutsThePricesBackAndOkConvertsOnce)
{
    // Prices and time stamps differ from comic to comic, so a value put back on the wrong comic
    // would show.
    for (int i = 0; i < 5; ++i) {
        TComic* comic = Add(10000 * (i + 1), kNone, 100);
        comic->SetDirty(false);
        comic->SetLastModified(40000.0 + i);
    }
    // One was changed before and stays a change.
    root.Comic(1)->SetDirty(true);
    const auto before = Prices();
    auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
    // Stops at 3 of 5, which leaves both converted and untouched comics for the rollback to deal
    // with.
    dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, 3); };
    dialog->edFactor->setText("2");
    dialog->btOK->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Prices(), before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("cancelled")) << messages[0].toStdString();
    for (int i = 0; i < 5; ++i) {
        // Only comic 1 was modified before the run, so it alone may be modified after the cancel.
        EXPECT_EQ(root.Comic(i)->Dirty(), i == 1) << i;
        EXPECT_EQ(root.Comic(i)->LastModified(), 40000.0 + i) << i;
    }

    // The same dialog is used again with its factor still "2"; only the convertor is exchanged for
    // one that finishes.
    dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, -1); };
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Measured against the prices before the cancelled run: the first comic must be 20000. A
    // conversion left behind by the cancel would make it 40000.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Prices()[i], (std::array<TMoney, 3>{before[i][0] * 2, kNone, 200})) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(root.Comic(i)->Dirty()) << i;
}

TEST_F(ConvertCurrencyTest, ACollectionWithoutComicsConvertsNothing)
{
    auto dialog = TfmConvertCurrency::CreateInstance(nullptr);
    dialog->makeConvertor = [](QObject* owner) { return std::make_unique<TCancellingConvertor>(owner, -1); };
    dialog->edFactor->setText("2");
    dialog->btOK->click();
    // An empty collection counts as a finished run: the dialog closes as accepted and shows no
    // message.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace ik::test
