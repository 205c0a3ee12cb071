// The book root: its pick lists, barcodes, XML paths of fields, list types,
// the collection-status list and stored image paths.
#include "BookFixtures.h"
#include "services/FileUtils.h"
#include "services/cComicPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;

namespace {

class BookRootTest : public ::testing::Test {
protected:
    TBookTexts texts;
    TTestBookRoot root;
};

TEST_F(BookRootTest, BarcodesAreDigitsHyphensAndXOfSevenOrMore)
{
    const std::pair<const char*, bool> cases[] = {
        {"978-1-23456-789-7", true}, {"12345678901X", true}, {"12345", false}, {"123456", false},
        {"1234567", true},           {"123 4567", false},    {"12345678A", false}, {"123456x", true},
        {"------", false},           {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(root.IsValidBarcode(QString::fromLatin1(text)), valid) << text;
}

TEST_F(BookRootTest, XmlPathsPerListType)
{
    EXPECT_EQ(root.getXMLTagName(dfTitle, kListTypeMain), "mainsection/title");
    EXPECT_EQ(root.getXMLTagName(dfTitle, kListTypeSection), "title");
    EXPECT_EQ(root.getXMLTagName(dfTitle, kListTypeLookup), "");
    EXPECT_EQ(root.getXMLTagName(dfEditor, kListTypeMain), "mainsection/credits/credit[./role[@id='dfEditor']]");
    EXPECT_EQ(root.getXMLTagName(dfPublicationYear, kListTypeMain), "publicationdate/year");
    EXPECT_EQ(root.getXMLTagName(63, kListTypeMain), "links/images/link");
    EXPECT_EQ(root.getXMLTagName(2, kListTypeMain), "index") << "others from the generic root";
    EXPECT_EQ(root.getXMLTagName(2, kListTypeSection), "index");
    EXPECT_EQ(root.getListTypeName(kListTypeSection), "contents");
    EXPECT_EQ(root.getListTypeName(kListTypeMain), "item");
    EXPECT_TRUE(root.getListTypeSet() == (TListTypeSet{kListTypeMain, kListTypeSection}));
}

TEST_F(BookRootTest, ProductFieldsOfTheBookLayer)
{
    EXPECT_EQ(root.getRatingField(), dfDynRating);
    EXPECT_EQ(root.getBarcodeFieldID(), dfISBN);
    EXPECT_EQ(root.GetYearList(), root.YearList());
    EXPECT_EQ(root.getFrontCoverField()->RawID(), dfCoverFront);
    EXPECT_EQ(root.getBackCoverField()->RawID(), dfCoverBack);
    EXPECT_EQ(root.getDefaultFilterField()->RawID(), dfTitle);
    EXPECT_TRUE(root.shouldOverwriteSeriesBackdrop(true, false, "n", "old"));
    EXPECT_TRUE(root.shouldOverwriteSeriesBackdrop(false, false, "n", ""));
    EXPECT_FALSE(root.shouldOverwriteSeriesBackdrop(false, true, "n", "old"));
    const std::unique_ptr<TCreditItem> character = root.CreateCredititemForField(&root, &root, dfCharacters);
    EXPECT_NE(dynamic_cast<TAlmanexCharacterCredit*>(character.get()), nullptr);
    EXPECT_EQ(character->RoleID(), dfCharacters);
    EXPECT_EQ(dynamic_cast<TAlmanexCharacterCredit*>(root.CreateCredititemForField(&root, &root, dfEditor).get()), nullptr);
}

TEST_F(BookRootTest, CollectionStatusListHoldsTheSixNamesSorted)
{
    root.DynCollectionStatusList()->GetLookupItemByName(QStringLiteral("stale"));
    root.InitStrings();
    root.InitStrings();
    TSortLookupList* statuses = root.DynCollectionStatusList();
    ASSERT_EQ(statuses->Count(), 6) << "the empty name of csUndefined adds nothing";
    QStringList names;
    for (int i = 0; i < statuses->Count(); ++i)
        names.append(statuses->getItem(i)->DisplayName());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_FALSE(names.contains("stale"));
}

TEST_F(BookRootTest, StoredImagePathsAreResolvedAgainstTheImageFolder)
{
    GlobalPrefsScope prefs;
    QTemporaryDir images;
    const QString folder = images.path() + QLatin1Char('/');
    Prefs->SetImageBaseFolder(folder);
    QFile file(folder + QStringLiteral("owl.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    bool relocated = true;
    EXPECT_EQ(ResolveStoredImagePath(QString(), &root, &relocated), "");
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("sub/a.jpg"), &root, &relocated), folder + "sub/a.jpg");
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/owl.jpg"), &root, &relocated), "/gone/owl.jpg")
        << "a missing file stays without the setting";
    EXPECT_FALSE(relocated);

    Prefs->SetResolveImagePathsAtStart(true);
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/owl.jpg"), &root, &relocated), folder + "owl.jpg");
    EXPECT_TRUE(relocated);
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("C:\\old\\owl.jpg"), &root, &relocated), folder + "owl.jpg")
        << "paths of older files may use backslashes";
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/none.jpg"), &root, &relocated), "/gone/none.jpg");
    EXPECT_FALSE(relocated);

    Prefs->SetResolveImagePathsAtStart(false);
    root.SetFileName(GetDocumentsProductFolder() + QStringLiteral("example.") + root.getFileExtension());
    EXPECT_TRUE(root.GetIsDemoDB());
    EXPECT_EQ(ResolveStoredImagePath(QStringLiteral("/gone/owl.jpg"), &root, &relocated), folder + "owl.jpg");
    root.SetFileName(QStringLiteral("/elsewhere/example.") + root.getFileExtension());
    EXPECT_FALSE(root.GetIsDemoDB());
}

} // namespace
