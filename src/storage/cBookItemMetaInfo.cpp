/*
 * Builds the table of fields and pick lists that describes a book collection, and renames its
 * entries when the language changes. InitBookFields adds the groups, then the fields, then the
 * list infos, which refer to fields by id and to the root's lists by pointer. It runs after the
 * base and loan parts, both on construction and from Init. Texts are resolved once, when an entry
 * is made, so Localize must set them again: names through three key tables and direct calls, group
 * names by appending them in the same order as before. A field or list added to InitBookFields
 * therefore usually needs a matching entry in Localize.
 */
#include "storage/cBookItemMetaInfo.h"

#include "model/cLookupRefLists.h"
#include "services/LocalisedTexts.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"

using namespace BookFieldID;
using namespace MetaFieldID;

namespace {

// Shared-table texts of the registry that the book module does not carry.
QString BackDropText() { return LangText(QStringLiteral("strBackDrop"), QStringLiteral("Backdrop")); }
// The texts from LangText pass English words along with the key, while BookName passes a key
// alone. They are functions, not constants, so that each call looks the text up again; a stored
// string would keep the old language after a change.
QString CustomCoverText() { return LangText(QStringLiteral("strCustomCover"), QStringLiteral("Custom Front Cover")); }
QString CustomBackCoverText()
{
    return LangText(QStringLiteral("strCustomBackCover"), QStringLiteral("Custom Back Cover"));
}
QString RealNameText() { return LangText(QStringLiteral("strRealName"), QStringLiteral("Real Name")); }
QString SeriesBackdropText()
{
    return LangText(QStringLiteral("strSeriesBackdrop"), QStringLiteral("Series Backdrop"));
}
QString RatingText() { return LangText(QStringLiteral("strRating"), QStringLiteral("Rating")); }
QString NameText() { return LangText(QStringLiteral("IDS_57"), QStringLiteral("Name")); }
QString ISSNText() { return LangText(QStringLiteral("strkBook_MetaInfo_ISSN"), QStringLiteral("ISSN")); }

// The position in the result is the status value: entry 0 names status 0, and the last entry names
// kCollectionStatusCount - 1. The enumerated field takes the names by position, so none may be
// skipped or reordered.
QStringList CollectionStatusNames()
{
    QStringList names;
    for (int status = 0; status < kCollectionStatusCount; ++status)
        names.append(CollectionStatusName(status));
    return names;
}

// Pairs a field id with a text key. The key stays a plain character pointer so that the tables can
// be constexpr, and it becomes text when Localize runs. In the list table the id does not name the
// entry itself but a field that the list info serves.
struct TBookNameKey {
    int fieldID;
    const char* key;
};

// The fields named again after a language change, in that order, with the
// key of the book text (the others follow in Localize).
constexpr TBookNameKey kLocalizedNames[] = {
    {dfTitle, "strkBook_MetaInfo_Title"},
    {dfTitleSort, "strkBook_MetaInfo_TitleSort"},
    {dfSubTitle, "strkBook_MetaInfo_SubTitle"},
    {dfCollectionStatus, "strkBook_MetaInfo_InCollection"},
    {dfRare, "strkBook_MetaInfo_Rare"},
    {dfGenre, "strkBook_MetaInfo_Genre"},
    {dfTag, "strkBook_MetaInfo_Tag"},
    {dfCharacters, "strkBook_MetaInfo_Characters"},
    {dfSeries, "strkBook_MetaInfo_Series"},
    {dfFormat, "strkBook_MetaInfo_Format"},
    {dfPublisher, "strkBook_MetaInfo_Publisher"},
    {dfPrintedBy, "strkBook_MetaInfo_Printer"},
    {dfCountry, "strkBook_MetaInfo_Country"},
    {dfLanguage, "strkBook_MetaInfo_Language"},
    {dfPageCount, "strkBook_MetaInfo_PageCount"},
    {dfPlot, "strkBook_MetaInfo_Plot"},
    {dfIssueNr, "strkBook_MetaInfo_IssueNr"},
    {dfPublicationDate, "strkBook_MetaInfo_PublicationDate"},
    {dfStartPage, "strkBook_MetaInfo_StartPage"},
    {dfISBN, "strkBook_MetaInfo_ISBN"},
    {dfCollectionStatus, "strkBook_MetaInfo_CollectionStatus"},
    {dfPublicationYear, "strkBook_MetaInfo_PublicationYear"},
    {dfPurchasePrice, "strkBook_MetaInfo_PurchasePrice"},
    {dfCurrentPrice, "strkBook_MetaInfo_CurrentPrice"},
    {dfCoverPrice, "strkBook_MetaInfo_CoverPrice"},
    {dfStore, "strkBook_MetaInfo_Store"},
    {dfPurchaseDate, "strkBook_MetaInfo_PurchaseDate"},
    {dfPurchaseYear, "strkBook_MetaInfo_PurchaseYear"},
    {dfMyRating, "strkBook_MetaInfo_MyRating"},
    {dfOwner, "strkBook_MetaInfo_Owner"},
    {dfNotes, "strkBook_MetaInfo_Notes"},
    {dfLocation, "strkBook_MetaInfo_Location"},
    {dfLinks, "strkBook_MetaInfo_Links"},
    {dfCoverFront, "strkBook_MetaInfo_FrontCover"},
    {dfCoverBack, "strkBook_MetaInfo_BackCover"},
};

// Holds both book fields (df) and fields of pick-list entries (lf). Localize applies it through
// setName, which skips an id that has no field.
constexpr TBookNameKey kLocalizedCreditAndSeriesNames[] = {
    {dfTranslator, "strkBook_MetaInfo_Translator"},
    {dfCoverDesigner, "strkBook_MetaInfo_CoverDesigner"},
    {dfEditor, "strkBook_MetaInfo_Editor"},
    {lfIssueCount, "strkBook_MetaInfo_IssueCount"},
    {lfKvxSeriesID, "strkBook_MetaInfo_KvxSeriesID"},
    {lfFrequency, "strkBook_MetaInfo_Frequency"},
    {lfComplete, "strkBook_MetaInfo_Complete"},
};

// The list infos named again after a language change, found by a field.
constexpr TBookNameKey kLocalizedListNames[] = {
    {dfPurchaseYear, "strkBook_MetaInfo_Year"},
    {dfGenre, "strkBook_MetaInfo_Genre"},
    {dfTag, "strkBook_MetaInfo_Tag"},
    {dfCharacters, "strkBook_MetaInfo_Characters"},
    {lfFrequency, "strkBook_MetaInfo_Frequency"},
    {dfSeries, "strkBook_MetaInfo_Series"},
    {dfFormat, "strkBook_MetaInfo_Format"},
    {dfPublisher, "strkBook_MetaInfo_Publisher"},
    {dfPrintedBy, "strkBook_MetaInfo_Printer"},
    {dfCountry, "strkBook_MetaInfo_Country"},
    {dfLanguage, "strkBook_MetaInfo_Language"},
    {dfStore, "strkBook_MetaInfo_Store"},
    {dfOwner, "strkBook_MetaInfo_Owner"},
    {dfLocation, "strkBook_MetaInfo_Location"},
    {dfEditor, "strkBook_MetaInfoLLGroup_Credits"},
    {dfDynCollectionStatus, "strkBook_MetaInfo_InCollection"},
};

} // namespace

// Reads the key as Latin-1, so keys must stay within that character set; the ones in this table
// code are plain ASCII. It stands outside the unnamed namespace, unlike the text helpers above, so
// other source files can link to it.
QString BookName(const char* key)
{
    return BookText(QString::fromLatin1(key));
}

// Does not call Init, since that would run the base part a second time. Loan fields come before
// book fields here, in Init and in Localize alike; keep the three in step, because groups are
// addressed by position.
TBookItemMetaInfo::TBookItemMetaInfo(TDataObject* owner)
    : TMetaInfo(owner)
{
    // The base constructor built the base fields.
    InitLoanFields();
    InitBookFields();
}

// Repeats the construction sequence with the base part run explicitly. InitBookFields appends its
// groups and adds its fields without looking for earlier ones, so it must follow TMetaInfo::Init
// and not be called again by itself.
void TBookItemMetaInfo::Init()
{
    TMetaInfo::Init();
    InitLoanFields();
    InitBookFields();
}

// Registration runs in dependency order: a group must be appended before its index is taken, and a
// list info must exist before further fields can be attached to it.
void TBookItemMetaInfo::InitBookFields()
{
    // The main group is found by its text instead of being appended, so it must already be in the
    // list under that same text.
    const int main = getFieldGroupListIdx(MetaGroupMainText());
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_Personal"));
    // The index is read straight after the append, so nothing may be appended in between. With two
    // groups already present, Personal gets index 2 and Images 3; Credits and UserDefined then
    // take 4 and 5, which no field below uses.
    const int personal = static_cast<int>(mFieldGroupList.size()) - 1;
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_Images"));
    const int images = static_cast<int>(mFieldGroupList.size()) - 1;
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_Credits"));
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_UserDefined"));

    // Used as the group of fields that belong to no group, such as the sort fields and the fields
    // of pick-list entries.
    const int none = -1;
    // These sets say which kinds of list a field applies to. Title and plot exist on the book and
    // on its stories, so they take both kinds; start page applies to sections alone, and ISBN to
    // main items alone.
    const TListTypeSet items{kListTypeMain};
    const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
    const TListTypeSet sections{kListTypeSection};
    const TListTypeSet lookup{kListTypeLookup};
    const TListTypeSet noLists;
    const auto name = [](const char* key) { return BookName(key); };

    // Names its companion sort field by id. That companion, added next, has no group, no list
    // types and its own id as its name, and Localize leaves it untouched.
    AddField<TStringDataField>(dfTitle, QStringLiteral("dfTitle"), name("strkBook_MetaInfo_Title"), false, 150, 1, main, itemsAndSections, dfSortFieldForTitle, true);
    AddField<TStringDataField>(dfSortFieldForTitle, QStringLiteral("dfSortFieldForTitle"), QStringLiteral("dfSortFieldForTitle"), false, 150, 1, none, noLists, -1, true);
    AddField<TStringDataField>(dfTitleSort, QStringLiteral("dfTitleSort"), name("strkBook_MetaInfo_TitleSort"), false, 100, 1, main, itemsAndSections, -1, true);
    AddField<TStringDataField>(dfSubTitle, QStringLiteral("dfSubTitle"), name("strkBook_MetaInfo_SubTitle"), false, 150, 1, main, itemsAndSections, -1, true);
    AddField<TBooleanDataField>(dfRare, QStringLiteral("dfRare"), name("strkBook_MetaInfo_Rare"), true, 50, 1, main, items, -1, true);
    // Genre and Tag are held as reference lists in TBookItem and pass -1 as the next-to-last
    // argument; pick lists with a single value, such as Format or Country, pass 1. Keep this in
    // line with how the item stores the value.
    AddField<TSortLookupDataField>(dfGenre, QStringLiteral("dfGenre"), name("strkBook_MetaInfo_Genre"), true, 150, 1, main, items, -1, ftSingle, -1, true);
    AddField<TSortLookupDataField>(dfTag, QStringLiteral("dfTag"), name("strkBook_MetaInfo_Tag"), true, 150, 1, personal, items, -1, ftSingle, -1, true);
    AddField<TStringDataField>(dfSortFieldForSeries, QStringLiteral("dfSortFieldForSeries"), QStringLiteral("dfSortFieldForSeries"), false, 150, 1, none, noLists, -1, true);
    AddField<TSortLookupDataField>(dfFormat, QStringLiteral("dfFormat"), name("strkBook_MetaInfo_Format"), true, 100, 1, main, items, -1, ftSingle, 1, true);
    // The field class follows the type of the stored value: the publisher is a TURLLookupItem and
    // the owner further down a TPersonLookupItem, while the other single pick-list values here are
    // TSortLookupItem.
    AddField<TURLLookupDataField>(dfPublisher, QStringLiteral("dfPublisher"), name("strkBook_MetaInfo_Publisher"), true, 100, 1, main, items, -1, ftSingle, 1, true);
    AddField<TSortLookupDataField>(dfPrintedBy, QStringLiteral("dfPrintedBy"), name("strkBook_MetaInfo_Printer"), true, 100, 1, main, items, -1, ftSingle, 1, true);
    AddField<TSortLookupDataField>(dfCountry, QStringLiteral("dfCountry"), name("strkBook_MetaInfo_Country"), true, 100, 1, main, items, -1, ftSingle, 1, true);
    AddField<TSortLookupDataField>(dfLanguage, QStringLiteral("dfLanguage"), name("strkBook_MetaInfo_Language"), true, 100, 1, main, items, -1, ftSingle, 1, true);
    AddField<TIntegerDataField>(dfPageCount, QStringLiteral("dfPageCount"), name("strkBook_MetaInfo_PageCount"), false, 100, 1, main, itemsAndSections, true);
    AddField<TMemoDataField>(dfPlot, QStringLiteral("dfPlot"), name("strkBook_MetaInfo_Plot"), false, 100, 1, main, itemsAndSections, -1, true, false);
    // Gets no empty value of 0, unlike the publication year and the rating below: TBookItem marks
    // a missing issue number with kNoIssueNr, so issue 0 remains a real number.
    AddField<TIntegerDataField>(dfIssueNr, QStringLiteral("dfIssueNr"), name("strkBook_MetaInfo_IssueNr"), true, 100, 1, main, items, true);
    AddField<TDateDataField>(dfPublicationDate, QStringLiteral("dfPublicationDate"), name("strkBook_MetaInfo_PublicationDate"), true, 100, 1, main, items, true);
    AddField<TIntegerDataField>(dfStartPage, QStringLiteral("dfStartPage"), name("strkBook_MetaInfo_StartPage"), false, 50, -1, main, sections, true);
    AddField<TStringDataField>(dfISBN, QStringLiteral("dfISBN"), name("strkBook_MetaInfo_ISBN"), true, 100, 1, main, items, -1, true);
    auto* publicationYear = AddField<TLookupDataField>(dfPublicationYear, QStringLiteral("dfPublicationYear"), name("strkBook_MetaInfo_PublicationYear"), true, 120, -1, main, items, -1, ftSingle, 1, true);
    // A year of 0 counts as not set, so it must not be treated as a value of its own.
    publicationYear->SetEmptyIntValue(0);
    // The stored rating has no list types. The dynamic lookup field dfDynRating, added further
    // down, carries them instead; dfCollectionStatus and dfDynCollectionStatus are split in the
    // same way.
    auto* rating = AddField<TIntegerDataField>(dfMyRating, QStringLiteral("dfMyRating"), name("strkBook_MetaInfo_MyRating"), true, 50, -1, personal, noLists, true);
    rating->SetEmptyIntValue(0);
    AddField<TPersonLookupDataField>(dfOwner, QStringLiteral("dfOwner"), name("strkBook_MetaInfo_Owner"), true, 120, -1, personal, items, -1, ftSingle, 1, true);
    AddField<TMemoDataField>(dfNotes, QStringLiteral("dfNotes"), name("strkBook_MetaInfo_Notes"), false, 100, 1, personal, itemsAndSections, -1, true, true);
    AddField<TSortLookupDataField>(dfLocation, QStringLiteral("dfLocation"), name("strkBook_MetaInfo_Location"), true, 100, 1, personal, items, -1, ftSingle, 1, true);
    AddField<TDescriptiveURLDataField>(dfLinks, QStringLiteral("dfLinks"), name("strkBook_MetaInfo_Links"), false, 100, 1, personal, items, -1, false);
    // Takes the status texts in the current language. They are separate from the field's own name,
    // which is why Localize has to renew both.
    AddField<TEnumeratedDataField>(dfCollectionStatus, QStringLiteral("dfCollectionStatus"), name("strkBook_MetaInfo_CollectionStatus"), true, 80, 1, personal, noLists, CollectionStatusNames(), true);
    AddField<TFileReferenceDataField>(dfCoverFront, QStringLiteral("dfCoverFront"), name("strkBook_MetaInfo_FrontCover"), false, 100, 1, images, items, -1, false);
    AddField<TFileReferenceDataField>(dfCoverBack, QStringLiteral("dfCoverBack"), name("strkBook_MetaInfo_BackCover"), false, 100, 1, images, items, -1, false);
    AddField<TFileReferenceDataField>(dfBackDrop, QStringLiteral("dfBackDrop"), BackDropText(), false, 100, 1, images, items, -1, false);
    // This and the next field are file references in the images group and show as custom covers,
    // whatever their ids suggest.
    AddField<TFileReferenceDataField>(dfShouldUploadFrontCover, QStringLiteral("dfShouldUploadFrontCover"), CustomCoverText(), false, 100, 1, images, items, -1, false);
    AddField<TFileReferenceDataField>(dfShouldUploadbackCover, QStringLiteral("dfShouldUploadbackCover"), CustomBackCoverText(), false, 100, 1, images, items, -1, false);
    // The fields with the lookup set describe entries of the pick lists, such as a series or a
    // person, not books. They therefore have no group.
    AddField<TStringDataField>(lfIssueCount, QStringLiteral("lfIssueCount"), name("strkBook_MetaInfo_IssueCount"), false, 50, 1, none, lookup, -1, false);
    AddField<TSortLookupDataField>(lfFrequency, QStringLiteral("lfFrequency"), name("strkBook_MetaInfo_Frequency"), false, 50, 1, none, lookup, -1, ftSingle, 1, false);
    AddField<TBooleanDataField>(lfComplete, QStringLiteral("lfComplete"), name("strkBook_MetaInfo_Complete"), false, 50, 1, none, lookup, -1, false);
    // The ISSN's name comes with the first localisation.
    AddField<TStringDataField>(lfISSN, QStringLiteral("lfISSN"), QString(), false, 50, 1, none, lookup, -1, false);
    AddField<TStringDataField>(lfRealName, QStringLiteral("lfRealName"), RealNameText(), false, 100, 1, none, lookup, -1, true);
    AddField<TStringDataField>(lfName, QStringLiteral("lfName"), NameText(), false, 100, 1, none, lookup, -1, true);
    AddField<TIntegerDataField>(lfKvxSeriesID, QStringLiteral("lfKvxSeriesID"), name("strkBook_MetaInfo_KvxSeriesID"), true, 50, -1, none, lookup, false);
    AddField<TStringDataField>(lfSeriesBackdrop, QStringLiteral("lfSeriesBackdrop"), SeriesBackdropText(), false, 50, 1, none, lookup, -1, false);
    // Its name is a fixed English literal with no key, so a language change leaves it as it is.
    AddField<TBooleanDataField>(dfInCollectionBit, QStringLiteral("dfInCollectionBit"), QStringLiteral("In Collection (0/1)"), true, 100, 1, none, items, -1, false);
    auto* dynRating = AddField<TLookupDataField>(dfDynRating, QStringLiteral("dfDynRating"), RatingText(), false, 100, 1, main, itemsAndSections, -1, ftSingle, 1, true);
    // The flag is set on the field here and again on the matching list info below; both halves of
    // a dynamic list need it.
    dynRating->SetIsDynamic(true);
    auto* dynStatus = AddField<TLookupDataField>(dfDynCollectionStatus, QStringLiteral("dfDynCollectionStatus"), name("strkBook_MetaInfo_CollectionStatus"), false, 100, 1, personal, items, -1, ftSingle, 1, true);
    dynStatus->SetIsDynamic(true);

    // The pick lists; without a book root (a bare registry) they serve no list.
    auto* root = dynamic_cast<TBookItemRoot*>(mOwner);
    // Takes a pointer to an accessor of the root, and auto lets each accessor return its own list
    // class, converted here to TLookupList. With no root the accessor is not called and the info
    // gets a null list.
    const auto list = [root](auto member) -> TLookupList* { return root ? (root->*member)() : nullptr; };
    const auto addInfo = [this](int id, const QString& defaultName, TLookupList* lookupList, int fieldID, int group) {
        // The info is handed over to mLookupListInfoList, which owns it from then on. The returned
        // pointer is for finishing the setup, as with the year and credit lists.
        return mLookupListInfoList->AddListInfo(
            std::make_unique<TLookupListInfo>(mOwner, id, defaultName, lookupList, fieldID, group, -1));
    };
    // Fixed positions in mLookupListGroupList, so groups 0 and 1 must stand there before the
    // appends below. These indices are unrelated to main and personal above, which count in
    // mFieldGroupList; mixing the two would put a list in the wrong group.
    const int mainLists = 0;
    const int personalLists = 1;

    // One year list serves both purchase and publication years. Localize finds this info again
    // through dfPurchaseYear, so that field must stay attached to it.
    TLookupListInfo* years = addInfo(BookListID::Year, name("strkBook_MetaInfo_Year"), list(&TBookItemRoot::YearList), dfPurchaseYear, mainLists);
    years->AddField(dfPublicationYear);
    years->SetFieldsAsLabel(false);

    mLookupListGroupList.append(BookName("strkBook_MetaInfoLLGroup_Credits"));
    // Taken from the size after the append, like the field groups: with two groups before, Credits
    // becomes 2, Details 3 and User 4.
    const int creditLists = static_cast<int>(mLookupListGroupList.size()) - 1;
    mLookupListGroupList.append(BookName("strkBook_MetaInfoLLGroup_Details"));
    const int detailLists = static_cast<int>(mLookupListGroupList.size()) - 1;
    mLookupListGroupList.append(BookName("strkBook_MetaInfoLLGroup_User"));

    addInfo(BookListID::Genre, name("strkBook_MetaInfo_Genre"), list(&TBookItemRoot::GenreList), dfGenre, mainLists);
    addInfo(BookListID::Characters, name("strkBook_MetaInfo_Characters"), list(&TBookItemRoot::CharactersList), dfCharacters, detailLists);
    addInfo(BookListID::Frequency, name("strkBook_MetaInfo_Frequency"), list(&TBookItemRoot::FrequencyList), lfFrequency, detailLists);
    addInfo(BookListID::Series, name("strkBook_MetaInfo_Series"), list(&TBookItemRoot::SeriesList), dfSeries, mainLists);
    addInfo(BookListID::Format, name("strkBook_MetaInfo_Format"), list(&TBookItemRoot::FormatList), dfFormat, mainLists);
    addInfo(BookListID::Publisher, name("strkBook_MetaInfo_Publisher"), list(&TBookItemRoot::PublisherList), dfPublisher, mainLists);
    addInfo(BookListID::PrintedBy, name("strkBook_MetaInfo_Printer"), list(&TBookItemRoot::PrintedByList), dfPrintedBy, detailLists);
    addInfo(BookListID::Country, name("strkBook_MetaInfo_Country"), list(&TBookItemRoot::CountryList), dfCountry, detailLists);
    addInfo(BookListID::Language, name("strkBook_MetaInfo_Language"), list(&TBookItemRoot::LanguageList), dfLanguage, detailLists);
    addInfo(BookListID::Store, name("strkBook_MetaInfo_Store"), list(&TBookItemRoot::StoreList), dfStore, personalLists);
    addInfo(BookListID::Owner, name("strkBook_MetaInfo_Owner"), list(&TBookItemRoot::OwnerList), dfOwner, personalLists);
    addInfo(BookListID::Location, name("strkBook_MetaInfo_Location"), list(&TBookItemRoot::LocationList), dfLocation, personalLists);
    TLookupListInfo* credits = addInfo(BookListID::Credits, name("strkBook_MetaInfoLLGroup_Credits"), list(&TBookItemRoot::CreditList), dfEditor, creditLists);
    credits->SetFieldsAsLabel(false);
    // Translator and cover designer join the info registered under dfEditor, so the three roles
    // share one credit list. The info must therefore be added first.
    mLookupListInfoList->AddField(dfEditor, dfTranslator);
    mLookupListInfoList->AddField(dfEditor, dfCoverDesigner);
    addInfo(BookListID::Tag, name("strkBook_MetaInfo_Tag"), list(&TBookItemRoot::TagList), dfTag, personalLists);
    addInfo(BookListID::DynRating, RatingText(), list(&TBookItemRoot::DynRatingList), dfDynRating, mainLists)->SetIsDynamic(true);
    addInfo(BookListID::DynCollectionStatus, name("strkBook_MetaInfo_CollectionStatus"), root ? root->DynCollectionStatusList() : nullptr, dfDynCollectionStatus, mainLists)->SetIsDynamic(true);
}

// Renames what exists and creates no fields or list infos. Fields are looked up by id and skipped
// when absent, since the tables also name fields that InitBookFields does not add, such as the
// prices and the store.
void TBookItemMetaInfo::Localize()
{
    TMetaInfo::Localize();
    // Table order matters for dfCollectionStatus, which is listed twice: it first gets the
    // InCollection text and then the CollectionStatus text, and the later one stays.
    for (const TBookNameKey& entry : kLocalizedNames)
        if (TDataField* field = mFieldList->getField(entry.fieldID))
            field->SetDefaultName(BookName(entry.key));
    const auto setName = [this](int fieldID, const QString& text) {
        if (TDataField* field = mFieldList->getField(fieldID))
            field->SetDefaultName(text);
    };
    setName(dfBackDrop, BackDropText());
    setName(dfShouldUploadFrontCover, CustomCoverText());
    setName(dfShouldUploadbackCover, CustomBackCoverText());
    for (const TBookNameKey& entry : kLocalizedCreditAndSeriesNames)
        setName(entry.fieldID, BookName(entry.key));
    setName(lfISSN, ISSNText());
    setName(lfSeriesBackdrop, SeriesBackdropText());
    setName(lfRealName, RealNameText());
    setName(lfName, NameText());
    setName(dfDynRating, RatingText());
    // Replaces the CollectionStatus text given at registration with the InCollection text; the
    // list info of this field gets the same text from kLocalizedListNames.
    setName(dfDynCollectionStatus, BookName("strkBook_MetaInfo_InCollection"));

    // The cast gives null both when the field is absent and when it is of another class, so one
    // test covers both. The new texts must keep the order of the status values, because stored
    // values refer to them by position.
    if (auto* status = dynamic_cast<TEnumeratedDataField*>(mFieldList->getField(dfCollectionStatus)))
        status->UpdateDescriptions(CollectionStatusNames());

    LocalizeLoanFields();
    // Same four groups in the same order as in InitBookFields. Fields keep only the index of their
    // group, so swapping two lines here would show fields under the wrong heading.
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_Personal"));
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_Images"));
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_Credits"));
    mFieldGroupList.append(BookName("strkBook_MetaInfoGroup_UserDefined"));
    // The list groups follow the same rule: Credits, Details, User, as at registration, because
    // the list infos were given positions and not names.
    mLookupListGroupList.append(BookName("strkBook_MetaInfoLLGroup_Credits"));
    mLookupListGroupList.append(BookName("strkBook_MetaInfoLLGroup_Details"));
    mLookupListGroupList.append(BookName("strkBook_MetaInfoLLGroup_User"));

    // Together with the rating below, the table covers the seventeen list infos of InitBookFields.
    // A new list needs an entry here too, under a field attached to it, or it keeps its name in
    // the old language.
    for (const TBookNameKey& entry : kLocalizedListNames)
        if (TLookupListInfo* info = mLookupListInfoList->getListInfoFromFieldID(entry.fieldID))
            info->SetDefaultName(BookName(entry.key));
    // Handled apart from the table because its text comes from LangText and not from a book key.
    if (TLookupListInfo* info = mLookupListInfoList->getListInfoFromFieldID(dfDynRating))
        info->SetDefaultName(RatingText());
}
