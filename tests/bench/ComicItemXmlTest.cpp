// A generated collection through the item XML: every comic and story written
// into one document, read into a new collection and compared value by value.
#include "ComicGenerator.h"
#include "comic/ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/XmlValues.h"
#include "platform/xml/XmlDocument.h"
#include "services/cComicPrefs.h"

#include <gtest/gtest.h>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// The item's values by field; user-defined fields by their names, since the
// new collection numbers the fields it learns from the XML in its own order.
// Left out: what the item XML does not carry back (the record's id and a
// story's comic id, the loan, which the streamed form carries, the
// upload flags and the market value with the value taken from it, which only
// the template form holds) and the two times the reader sets anew.
std::map<QString, QString> CarriedValues(TRootItem& root, TDataItem& item, bool story)
{
    const std::map<int, QString> byID = story ? StoryValuesOf(root, item) : ValuesOf(root, item);
    std::map<QString, QString> values;
    for (const auto& [id, text] : byID) {
        if (id == kFieldID || id == dfShouldUploadFrontCover || id == dfShouldUploadbackCover || id == dfCovrPrice
            || id == dfCovrPriceValue || id == dfValue || id == dfLastModified || id == dfDateAdded
            || id == dfComicID || (id >= MetaFieldID::dfLoaner && id <= MetaFieldID::dfReturnDate))
            continue;
        const QString key = id >= kFirstUserDefinedFieldID
            ? QStringLiteral("user field ") + root.MetaInfo()->FieldList().getField(id)->name()
            : QString::number(id);
        values[key] = text;
    }
    return values;
}

std::string Differences(const std::map<QString, QString>& was, const std::map<QString, QString>& now)
{
    std::string out;
    for (const auto& [key, text] : was) {
        const auto found = now.find(key);
        const QString other = found == now.end() ? QStringLiteral("<missing>") : found->second;
        if (other != text && !(text.isEmpty() && found == now.end()))
            out += key.toStdString() + ": \"" + text.toStdString() + "\" became \"" + other.toStdString() + "\"\n";
    }
    return out;
}

TEST(ComicItemXml, AGeneratedCollectionComesBackThroughItsItemXmlValueByValue)
{
    TGeneratorSession session;
    constexpr int kCount = 120;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(kCount, 7);
    TXmlDocument written;
    root->CreateXMLDocument(written, root->ItemList(), QString(), false);
    TXmlDocument document;
    ASSERT_TRUE(document.LoadFromBytes(written.ToBytes())) << document.ErrorText().toStdString();
    const TXmlElement list = document.DocumentElement().FirstChildElement(root->getXMLItemTag() + QStringLiteral("list"));
    const std::vector<TXmlElement> items = list.ChildElements(root->getXMLItemTag());
    ASSERT_EQ(static_cast<int>(items.size()), kCount);

    std::unique_ptr<TComicRoot> back = NewComicRoot();
    int stories = 0;
    for (int i = 0; i < kCount; ++i) {
        auto* was = static_cast<TComic*>(root->ItemList()->getItem(i));
        SetCurrentRoot(back.get());
        auto* now = static_cast<TComic*>(back->ItemList()->AddNew());
        now->LoadFromXMLNode(items[static_cast<std::size_t>(i)], true);

        ASSERT_EQ(Differences(CarriedValues(*root, *was, false), CarriedValues(*back, *now, false)), "")
            << "comic " << i;
        ASSERT_EQ(now->SectionList()->Count(), was->SectionList()->Count()) << "comic " << i;
        for (int s = 0; s < was->SectionList()->Count(); ++s, ++stories)
            ASSERT_EQ(Differences(CarriedValues(*root, *was->SectionList()->getItem(s), true),
                                  CarriedValues(*back, *now->SectionList()->getItem(s), true)),
                      "")
                << "comic " << i << " story " << s;
    }
    EXPECT_GT(stories, kCount / 2) << "the comics have stories";
    SetCurrentRoot(nullptr);
}

// The item XML of the collection with the issue runs of each comic's series.
TEST(ComicItemXml, TheIssueRunsOfADocumentAreTheOnesEachComicWritesAlone)
{
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(600, 11);
    for (TDataItem* item : *root->ItemList())
        root->FilteredItemList().Add(item);
    ComicPrefs->SetShowTemplateHaveWantIssues(true);

    // The document, its runs made once for all comics.
    TXmlDocument whole;
    root->CreateXMLDocument(whole, root->ItemList(), QString(), false);
    // The same document with each comic written alone, walking the
    // collection for its own series.
    TXmlDocument oneByOne;
    root->CreateXMLDocument(oneByOne, nullptr, QString(), false);
    const QString listTag = root->getXMLItemTag() + QStringLiteral("list");
    TXmlElement list = oneByOne.DocumentElement().FirstChildElement(listTag);
    for (TDataItem* item : *root->ItemList()) {
        TXmlElement element = list.AppendChild(root->getXMLItemTag());
        item->AddToXMLNode(element, 0);
    }
    for (TXmlDocument* document : {&whole, &oneByOne})
        document->DocumentElement().SetAttribute(QStringLiteral("creationdate"), QStringLiteral("now"));
    EXPECT_TRUE(whole.ToBytes() == oneByOne.ToBytes());

    int withHave = 0;
    int withWant = 0;
    for (const TXmlElement& item : whole.DocumentElement().FirstChildElement(listTag).ChildElements()) {
        withHave += GetXMLElementText(item, QStringLiteral("collectionseriesissues"), true).contains(QLatin1Char('-'));
        withWant += !GetXMLElementText(item, QStringLiteral("wantseriesissues"), true).isEmpty();
    }
    EXPECT_GT(withHave, 300) << "most comics show runs of held issues";
    EXPECT_GT(withWant, 100) << "and many show wanted ones";
    SetCurrentRoot(nullptr);
}

} // namespace
