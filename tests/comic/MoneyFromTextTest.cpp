// Every way a text becomes money: an amount that 64-bit money cannot hold
// reads as no value on each of them instead of wrapping to a nonsense price.
#include "ComicFixtures.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "support/FormatSettingsScope.h"
#include "support/GlobalPrefsScope.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Each entry of Paths() wraps one route from text to money in a closure, and the first two tests
// run the same texts through them. The closures capture the fixture itself, so they must not
// outlive the test that asked for them.
class MoneyFromTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        // The sample texts use a point, so the separator is fixed here and "12.5" cannot depend on
        // what was set before.
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

    // The document is a member so that it outlives this call. The next call destroys it, so use
    // the returned element before asking for another.
    TXmlElement Element(const QString& tag, const QString& text)
    {
        document = std::make_unique<TXmlDocument>();
        TXmlElement item = document->CreateDocumentElement(QStringLiteral("comic"));
        item.AppendChild(tag).SetText(text);
        return item;
    }

    // One path from text to money; nullopt stands for a value not set at all.
    struct TPath {
        const char* name;
        std::function<std::optional<TMoney>(const QString&)> read;
        // What the path gives for an amount out of range: its own "none".
        std::optional<TMoney> none;
        // The online price rule reads "1e30" as 1.30, not as a power of ten.
        bool readsExponents = true;
    };

    std::vector<TPath> Paths()
    {
        // Pairs a field id with the getter that reads it back. Both are captured by value, since
        // these locals are gone by the time the closures run.
        const auto byField = [this](int fieldID, TMoney (TComic::*price)() const) {
            return [this, fieldID, price](const QString& text) -> std::optional<TMoney> {
                TComic* comic = root.AddComic();
                comic->setValueFromStringForField(root.Field(fieldID), text);
                return (comic->*price)();
            };
        };
        return {
            {"cover price from text", byField(dfCoverPrice, &TComic::CoverPrice), 0},
            {"purchase price from text", byField(dfPurchasePrice, &TComic::PurchasePrice), 0},
            {"sold price from text", byField(dfSoldPrice, &TComic::SoldPrice), 0},
            {"user decimal value",
             [this](const QString& text) -> std::optional<TMoney> {
                 TUserDefinedValue* value =
                     root.AddComic()->AddUserDefinedValue(QStringLiteral("Paid"), QStringLiteral("float"),
                                                          TListTypeSet{kListTypeMain});
                 value->SetValueFromString(text);
                 // get_if gives null when the value holds something other than money, which keeps
                 // an unset value apart from a stored 0.
                 const auto* money = std::get_if<TMoney>(&value->Value());
                 return money ? std::optional<TMoney>(*money) : std::nullopt;
             },
             std::nullopt},
            {"semicolon-list import",
             [this](const QString& text) -> std::optional<TMoney> {
                 const QString path = folder.filePath(QStringLiteral("list.txt"));
                 QFile file(path);
                 EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 file.write(QStringLiteral("Series;1;5;99;%1\n").arg(text).toUtf8());
                 // The file must be closed before the import opens it by path, or buffered text
                 // might not be on disk yet.
                 file.close();
                 root.LoadFromCSV(path);
                 // Earlier paths have already added comics to the same root, so this relies on the
                 // load leaving the imported comic at index 0.
                 return root.Comic(0)->CoverPrice();
             },
             kNoPrice},
            {"purchasepricefloat",
             [this](const QString& text) -> std::optional<TMoney> {
                 TComic* comic = root.AddComic();
                 comic->LoadFromXMLNode(Element(QStringLiteral("purchasepricefloat"), text), false);
                 return comic->PurchasePrice();
             },
             0},
            {"currentpricefloat",
             [this](const QString& text) -> std::optional<TMoney> {
                 TComic* comic = root.AddComic();
                 comic->LoadFromXMLNode(Element(QStringLiteral("currentpricefloat"), text), false);
                 return comic->CurrentPrice();
             },
             0},
            {"market value",
             [this](const QString& text) -> std::optional<TMoney> {
                 TComicValue& value = root.AddComic()->CovrPrice();
                 value.LoadTesselFieldsFromXMLNode(Element(QStringLiteral("value"), text));
                 return value.Value();
             },
             0},
            {"online price", [](const QString& text) -> std::optional<TMoney> { return ParseXMLPriceText(text, '.'); },
             0, false},
        };
    }

    // Members are destroyed in reverse order, so the root goes before the texts and the two
    // settings scopes declared ahead of it.
    GlobalPrefsScope prefs;
    FormatSettingsScope formats;
    TComicTexts texts;
    TComicFileRoot root;
    QTemporaryDir folder;
    std::unique_ptr<TXmlDocument> document;
};

// Money is a 64-bit integer with four decimals: 12.5 is stored as 125000. 900000000000000 becomes
// 9000000000000000000 and still fits below the limit of 9223372036854775807.
TEST_F(MoneyFromTextTest, AnAmountBeyondSixtyFourBitMoneyReadsAsNoValueOnEveryPath)
{
    for (const TPath& path : Paths()) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(path.read(QStringLiteral("12.5")), TMoney(125000));
        EXPECT_EQ(path.read(QStringLiteral("900000000000000")), TMoney(9000000000000000000));
        // The first text is too large even as a plain integer. The second fits until it is scaled:
        // 922337203685478 times 10000 is 9223372036854780000, just past the limit. The third gets
        // there through its exponent.
        for (const char* text : {"99999999999999999999", "922337203685478", "1e30"}) {
            if (QLatin1String(text) == QLatin1String("1e30") && !path.readsExponents)
                continue;
            EXPECT_EQ(path.read(QString::fromLatin1(text)), path.none) << text;
        }
    }
}

// "inf", "nan" and an exponent beyond any double are no amounts either: the
// currency-sign rule must not cut their first letter and read the rest as 0.
TEST_F(MoneyFromTextTest, InfinityNotANumberAndOverflowReadAsNoValueOnEveryPath)
{
    for (const TPath& path : Paths()) {
        SCOPED_TRACE(path.name);
        for (const char* text : {"inf", "nan", "-inf", "INF", "Infinity", "1e309", "-1e309"}) {
            // "e3" matches just "1e309" and "-1e309", so the online price path still has to refuse
            // the infinity and not-a-number spellings.
            if (QLatin1String(text).contains(QLatin1String("e3")) && !path.readsExponents)
                continue;
            EXPECT_EQ(path.read(QString::fromLatin1(text)), path.none) << text;
        }
    }
    EXPECT_EQ(PriceTextToMoney(QStringLiteral("$2.50"), '.'), TMoney(25000)) << "a currency sign still goes";
    // Here the sign or currency mark comes first, so refusing the bare words is not enough: what
    // remains after removing it must be refused too.
    for (const char* text : {"$inf", "$1e309", "-$nan"})
        EXPECT_EQ(PriceTextToMoney(QString::fromLatin1(text), '.'), std::nullopt) << text;
}

// FloatToMoney starts from a double and has no optional to return, so an overflow in either
// direction gives kNoPrice.
TEST_F(MoneyFromTextTest, AnAmountFromTheCollectionFileBeyondMoneyIsNoPrice)
{
    EXPECT_EQ(FloatToMoney(12.5), TMoney(125000));
    EXPECT_EQ(FloatToMoney(1e30), kNoPrice);
    EXPECT_EQ(FloatToMoney(-1e30), kNoPrice);
}

// The minus must survive both in front of the number and behind a currency sign.
TEST_F(MoneyFromTextTest, APriceTextKeepsItsMinusSign)
{
    TComic* comic = root.AddComic();
    comic->setValueFromStringForField(root.Field(dfPurchasePrice), QStringLiteral("-5"));
    EXPECT_EQ(comic->PurchasePrice(), TMoney(-50000));
    comic->setValueFromStringForField(root.Field(dfPurchasePrice), QStringLiteral("$-5"));
    EXPECT_EQ(comic->PurchasePrice(), TMoney(-50000));
}

} // namespace
