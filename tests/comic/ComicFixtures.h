#pragma once
// A comic root for tests of the comic model: the product's pick lists and
// registry over a plain test item list, with the book, shared and comic
// English texts loaded first, and the root as the open collection.
#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "comic/cComicMetaInfo.h"
#include "comic/cComicRoot.h"
#include "comic/cComicValue.h"
#include "model/ModelFixtures.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cURLItem.h"
#include "model/cUserDefined.h"
#include "comic/cComicSection.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "platform/xml/XmlDocument.h"
#include "services/LocalisedTexts.h"
#include "services/cLangTable.h"
#include "storage/BookFixtures.h"

#include <climits>
#include <map>
#include <string>

namespace ik::test {

// The book names, the shared texts and the comic names built from them
// (grades, key levels), as the modules copy them when the language is set.
inline void LoadComicTexts()
{
    LoadBookTexts();
    TLangTable shared;
    AddSharedDesignTexts(shared);
    UpdateComicTexts(shared);
}

struct TComicTexts {
    TComicTexts() { LoadComicTexts(); }
};

// An item standing for a comic: a grade row and an online comic id.
class TTestComicItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    int mGrade = 0;
    int mQZComicID = 0;
    TLookupItem* mGradeItem = nullptr;

    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override
    {
        if (field && field->RawID() == ComicFieldID::dfDynGrade)
            return mGradeItem;
        return TTestItem::getValueAsLookupItem(field, inherit);
    }

    int getValueAsInteger(TDataField* field) override
    {
        const int id = field ? field->RawID() : -1;
        if (id == ComicFieldID::dfGrade)
            return mGrade;
        if (id == ComicFieldID::dfQZComicID)
            return mQZComicID;
        return TTestItem::getValueAsInteger(field);
    }
};

// A comic root as the program has it: its own comic item list and comics,
// stored in collection files as the product stores them.
class TComicFileRoot : public TComicRoot {
public:
    TDataField* Field(int id) const { return MetaInfo()->FieldList().getField(id); }
    TComic* AddComic() { return static_cast<TComic*>(ItemList()->AddNew()); }
    TComic* Comic(int index) const { return static_cast<TComic*>(ItemList()->getItem(index)); }
};


// The comic pick lists and registry over a plain test item list, as the
// open collection.
class TTestComicRoot : public TComicFileRoot {
public:
    TTestComicRoot()
    {
        mItemList = std::make_unique<TTestMainList>(this, this);
        SetCurrentRoot(this);
    }
    TLookupListInfo* Info(int fieldID) const
    {
        return MetaInfo()->LookupListInfoList().getListInfoFromFieldID(fieldID);
    }
    using TComicRoot::ResetLookupLists;

    std::unique_ptr<TRootItem> CreateRootItem() override { return std::make_unique<TTestComicRoot>(); }
    std::unique_ptr<TDataItem> CreateDataItem(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TTestComicItem>(owner, parent);
    }
};

// What an XML file writer wrote (UTF-16 text).
inline QString WrittenXml(const QByteArray& bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

inline const QString kWide = QStringLiteral("Ünïcødé ✓ 日本語 \"quoted\";semi");

// Where two byte strings first differ; empty when equal.
inline std::string FirstDifference(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return {};
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at "
           + std::to_string(i) + ": " + a.mid(i > 20 ? i - 20 : 0, 60).toHex().toStdString() + " vs "
           + b.mid(i > 20 ? i - 20 : 0, 60).toHex().toStdString();
}

// Every value of the item by the registry's field ids, read with the root
// as the open collection (derived values live in its lists).
inline std::map<int, QString> ValuesOf(TRootItem& root, TDataItem& item)
{
    SetCurrentRoot(&root);
    std::map<int, QString> values;
    const TDataFieldList& fields = root.MetaInfo()->FieldList();
    for (int i = 0; i < fields.Count(); ++i) {
        TDataField* field = fields.getItem(i);
        values[field->RawID()] = item.getValueAsString(field, false);
    }
    return values;
}

// A story's values without its times: its record does not hold them, and
// reading sets them anew.
inline std::map<int, QString> StoryValuesOf(TRootItem& root, TDataItem& story)
{
    std::map<int, QString> values = ValuesOf(root, story);
    for (int timeField : {BookFieldID::dfLastModified, BookFieldID::dfDateAdded})
        values.erase(timeField);
    return values;
}

// Every field whose text differs, with both texts.
inline std::string Differences(const std::map<int, QString>& was, const std::map<int, QString>& now)
{
    std::string out;
    for (const auto& [id, text] : was) {
        const auto found = now.find(id);
        const QString other = found == now.end() ? QStringLiteral("<missing>") : found->second;
        if (other != text)
            out += std::to_string(id) + ": \"" + text.toStdString() + "\" became \"" + other.toStdString() + "\"\n";
    }
    return out;
}

inline void SetTestDate(TComicFileRoot& root, TPartialDate& date, const QString& year, int month, int day)
{
    date.SetYear(root.YearList()->GetLookupItemByName(year));
    date.SetMonth(month);
    date.SetDay(day);
}

// A comic of the root with a value in every field, stories, links and user
// values.
inline TComic* AddFullComic(TComicFileRoot& root)
{
    TComic* comic = root.AddComic();
    comic->SetAge(root.AgeList()->GetLookupItemByName(QStringLiteral("Golden Age")));
    comic->SetSeriesGroup(root.SeriesGroupList()->GetLookupItemByName(kWide));
    comic->SetEdition(root.EditionList()->GetLookupItemByName(QStringLiteral("Édition ✦ variante")));
    comic->SetIssueExt(QStringLiteral("Äb"));
    comic->SetQuantity(INT_MAX);
    comic->SetQZComicID(INT_MAX);
    comic->SetQZComicLastReceivedRevision(0xFFFFFFFFu);
    comic->SetQZSeriesID(-5);
    SetTestDate(root, comic->SubmissionDate(), QStringLiteral("1939"), 12, 31);
    SetTestDate(root, comic->ReleaseDate(), QStringLiteral("2024"), 0, 0);
    comic->ReadingDate().SetMonth(2);
    comic->SetWraparoundCover(cbChecked);
    comic->SetCrossover(root.CrossoverList()->GetLookupItemByName(QStringLiteral("Crisis")));
    comic->SetStoryArc(root.StoryArcList()->GetLookupItemByName(QStringLiteral("Arc ①")));
    comic->SetImprint(root.ImprintList()->GetLookupItemByName(QStringLiteral("Vertigo-ish")));
    comic->SetReadTimes(7);
    comic->SetPreviewArtFile(QStringLiteral("/art/プレビュー.jpg"));
    comic->SetBackdrop(QStringLiteral("/b/backdrop ü.png"));
    comic->SetIsTPB(true);
    comic->SetShouldUploadUserFrontCover(true);
    comic->SetShouldUploadUserBackCover(true);
    comic->SetScaledBackCoverSize(INT_MAX);
    comic->SetGraderNotes(QStringLiteral("line one\r\nline two ✓"));
    comic->SetGradingCompany(root.GradingCompanyList()->GetLookupItemByName(QStringLiteral("CGC")));
    comic->SetKeyComic(2);
    comic->SetKeyComicReason(kWide);
    comic->SignedBy().Add(root.SignedByList()->GetLookupItemByName(QStringLiteral("Stan Ł.")));
    comic->SignedBy().Add(root.SignedByList()->GetLookupItemByName(QStringLiteral("Jack K.")));
    comic->SetGrade(31);
    comic->SetSlabbed(cbChecked);
    comic->SetSoldPrice(123456789012345);
    SetTestDate(root, comic->SoldDate(), QStringLiteral("2023"), 1, 1);
    SetTestDate(root, comic->BaggedDate(), QStringLiteral("1999"), 11, 0);
    comic->SetCertNumber(QStringLiteral("0123456789-001"));
    comic->KeyCategory().Add(root.KeyCategoryList()->GetLookupItemByName(QStringLiteral("First appearance")));
    comic->KeyCategory().Add(root.KeyCategoryList()->GetLookupItemByName(QStringLiteral("Origin")));
    comic->CovrPrice().SetCovrPriceId(99);
    comic->CovrPrice().SetGrade(QStringLiteral("9.8"));
    comic->CovrPrice().SetValue(12345000);
    comic->CovrPrice().SetSlabbed(true);
    comic->CovrPrice().SetStale(true);
    comic->SetLabelType(14);
    comic->SetCustomLabel(QStringLiteral("label-ÄÖ"));
    comic->SetPageQuality(17);

    comic->SetCollectionStatus(csForSale);
    comic->SetIssueNr(INT_MAX);
    comic->SetCoverFront(QStringLiteral("/covers/front ✓.jpg"));
    comic->SetPurchasePrice(49900);
    comic->SetCurrentPrice(123456789012345);
    comic->Genre().Add(root.GenreList()->GetLookupItemByName(QStringLiteral("Horror")));
    comic->Tag().Add(root.TagList()->GetLookupItemByName(kWide));
    comic->setValueFromStringForField(root.Field(BookFieldID::dfPublisher), QStringLiteral("Marvelous Ünion"));
    comic->Links().AddTypedURL(QStringLiteral("Site"), QStringLiteral("https://example.org/ü"), kURLTypeURL);
    comic->Links().AddTypedURL(QString(), QStringLiteral("/local/movie.mp4"), kURLTypeMovie);
    comic->AddUserDefinedValue(QStringLiteral("Signed at"), QStringLiteral("string"), {kListTypeMain})
        ->SetValueFromString(kWide);

    TComicSection* main = comic->MainComicSection();
    main->SetTitle(QStringLiteral("Nuit blanche"));
    main->SetSubTitle(kWide);
    main->SetPlot(QStringLiteral("Once…\r\nand again"));
    main->SetPageCount(0);
    main->SetSeries(root.SeriesList()->GetLookupItemByName(QStringLiteral("Spider ✓")));
    main->SetColor(root.ColorList()->GetLookupItemByName(QStringLiteral("Color")));
    for (int role : {ComicFieldID::dfWriter, ComicFieldID::dfInker, ComicFieldID::dfCoverPainter, ComicFieldID::dfUserRole3})
        comic->setValueAsLookupItem(root.Field(role),
                                    root.CreditList()->GetLookupItemByName(QStringLiteral("Person %1 ✓").arg(role)),
                                    nullptr, caAdd);
    comic->setValueAsLookupItem(root.Field(BookFieldID::dfCharacters),
                                root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero")), nullptr, caAdd);

    for (int n : {1, 2}) {
        auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
        story->SetTitle(QStringLiteral("Story %1 ü").arg(n));
        story->SetIssueNr(n == 1 ? INT_MIN : 0);
        story->SetIssueExt(n == 1 ? kWide : QString());
        story->SetQZComicID(n * 1000);
        story->SetFrontCover(QStringLiteral("/covers/story%1.jpg").arg(n));
        story->SetColor(root.ColorList()->GetLookupItemByName(QStringLiteral("Black & White")));
        story->setValueAsLookupItem(root.Field(ComicFieldID::dfPenciler),
                                    root.CreditList()->GetLookupItemByName(QStringLiteral("Pen %1").arg(n)), nullptr,
                                    caAdd);
        story->AddUserDefinedValue(QStringLiteral("Story note"), QStringLiteral("string"), {kListTypeSection})
            ->SetValueFromString(QStringLiteral("note %1 ✓").arg(n));
    }
    return comic;
}

// A new comic with a cover price that records what is set by text.
class TPricedItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    double mCoverPrice = -1;
    std::vector<std::pair<int, QString>> mSet;

    double getValueAsFloat(TDataField* field) override
    {
        return field && field->RawID() == BookFieldID::dfCoverPrice ? mCoverPrice : TTestItem::getValueAsFloat(field);
    }
    void setValueFromStringForField(TDataField* field, const QString& text) override
    {
        mSet.emplace_back(field ? field->RawID() : -1, text);
    }
};

} // namespace ik::test
