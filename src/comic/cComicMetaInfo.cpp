#include "comic/cComicMetaInfo.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicTexts.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "comic/cComicValue.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "services/LocalisedTexts.h"
#include "services/ServiceAddresses.h"
#include "storage/cBookItemRoot.h"

using namespace BookFieldID;
using namespace ComicFieldID;
using namespace MetaFieldID;

namespace {

QString Name(const char* key, const char* english)
{
    return ComicLangText(key, english);
}

QString Literal(const char* text)
{
    return QString::fromLatin1(text);
}

QStringList Descriptions(QString (*name)(int), int count)
{
    QStringList texts;
    for (int index = 0; index < count; ++index)
        texts.append(name(index));
    return texts;
}

constexpr int kNoGroup = -1;
constexpr int kMainLists = 0;
constexpr int kPersonalLists = 1;
constexpr int kOneValue = 1;
constexpr int kManyValues = -1;

// The credit roles served by the credit-person list besides the book's, in
// the order they join it.
constexpr int kCreditPersonFields[] = {dfArtist,        dfInker,        dfColorist,     dfLetterer,     dfPenciler,
                                       dfWriter,        dfSeparator,    dfCoverInker,   dfCoverColorist,
                                       dfCoverPenciler, dfCoverSeparator, dfPlotter,    dfScripter,     dfLayouts,
                                       dfPainter,       dfEditorInChief, dfUserRole1,   dfUserRole2,    dfUserRole3,
                                       dfCoverPainter};

// The date fields whose years share the year list with the book's.
constexpr int kYearFields[] = {dfSubmissionYear, dfReleaseYear, dfReadingYear, dfSoldYear, dfBaggedYear};

// The credit editors' order.
constexpr int kCreditEditorOrder[] = {dfWriter,        dfArtist,     dfPenciler,     dfInker,        dfColorist,
                                      dfLetterer,      dfPlotter,    dfScripter,     dfLayouts,      dfPainter,
                                      dfSeparator,     dfCoverDesigner, dfCoverPenciler, dfCoverPainter, dfCoverInker,
                                      dfCoverColorist, dfCoverSeparator, dfTranslator, dfEditor,     dfEditorInChief,
                                      dfUserRole1,     dfUserRole2,  dfUserRole3};

} // namespace

TComicMetaInfo::TComicMetaInfo(TDataObject* owner)
    : TBookItemMetaInfo(owner)
{
    // The book constructor built the base, loan and book fields.
    InitComicFields();
}

void TComicMetaInfo::Init()
{
    TBookItemMetaInfo::Init();
    InitComicFields();
}

QString TComicMetaInfo::SuggestionURL()
{
    return ServiceBase(TServiceHost::MakerSite) + QStringLiteral("/suggest.php");
}

void TComicMetaInfo::InitComicFields()
{
    const int images = getFieldGroupListIdx(BookName("strkBook_MetaInfoGroup_Images"));
    const int credits = getFieldGroupListIdx(BookName("strkBook_MetaInfoGroup_Credits"));
    const int personal = getFieldGroupListIdx(BookName("strkBook_MetaInfoGroup_Personal"));
    const int main = getFieldGroupListIdx(MetaGroupMainText());
    mFieldGroupList.append(Name("strkComic_MetaInfoGroup_Value", "Value"));
    const int value = static_cast<int>(mFieldGroupList.size()) - 1;
    mFieldGroupList.append(Name("strkComic_MetaInfoGroup_Comic", "Comic"));
    const int comic = static_cast<int>(mFieldGroupList.size()) - 1;

    AddComicFields(main, personal, images, credits, value, comic);
    AddComicPickLists();
    for (int fieldID : kCreditPersonFields)
        mLookupListInfoList->AddField(dfEditor, fieldID);
    for (int fieldID : kYearFields)
        mLookupListInfoList->AddField(dfPurchaseYear, fieldID);
    SetComicPresets();
}

void TComicMetaInfo::AddComicFields(int main, int personal, int images, int credits, int value, int comic)
{
    const TListTypeSet items{kListTypeMain};
    const TListTypeSet sections{kListTypeSection};
    const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
    const TListTypeSet lookup{kListTypeLookup};
    const TListTypeSet noLists;
    const QString creators = QStringLiteral("creators");
    const QString suggestions = SuggestionURL();
    const auto book = [](const char* key) { return BookName(key); };
    const auto addCredit = [&](int id, const char* identifier, const QString& name, bool withSuggestions) {
        AddField<TAlmanexCreditDataField>(id, Literal(identifier), name, true, 100, 1, credits, itemsAndSections, 1, -1, ftSingle, kManyValues, true, false,
                                          withSuggestions ? creators : QString(), withSuggestions ? suggestions : QString(), false);
    };

    AddField<TStringDataField>(dfComicTitle, Literal("dfComicTitle"), Name("strkComic_MetaInfo_ComicTitle", "Comic Title"), false, 100, 1, comic, sections, -1, true);
    AddField<TStringDataField>(dfComicSubtitle, Literal("dfComicSubtitle"), Name("strkComic_MetaInfo_ComicSubtitle", "Comic Subtitle"), false, 100, 1, comic, sections, -1, true);
    AddField<TStringDataField>(dfComicPlot, Literal("dfComicPlot"), Name("strkComic_MetaInfo_ComicPlot", "Comic Plot"), false, 100, 1, comic, sections, -1, true);
    AddField<TIntegerDataField>(dfComicPagecount, Literal("dfComicPagecount"), Name("strkComic_MetaInfo_ComicPagecount", "Comic Pages"), false, 100, 1, comic, sections, true);
    AddField<TIntegerDataField>(dfComicID, Literal("dfComicID"), Name("strkComic_MetaInfo_ComicID", "Comic ID"), false, 100, 1, comic, sections, false);
    AddField<TComicSeriesLookupDataField>(dfSeries, Literal("dfSeries"), book("strkBook_MetaInfo_Series"), true, 150, 1, main, itemsAndSections, dfSortFieldForSeries, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfAge, Literal("dfAge"), Name("strkComic_MetaInfo_Age", "Age"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfSeriesGroup, Literal("dfSeriesGroup"), Name("strkComic_MetaInfo_SeriesGroup", "Series Group"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfColor, Literal("dfColor"), Name("strkComic_MetaInfo_Color", "Color"), true, 100, 1, main, itemsAndSections, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfEdition, Literal("dfEdition"), Name("strkComic_MetaInfo_Edition", "Edition"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TBooleanDataField>(dfWraparoundCover, Literal("dfWraparoundCover"), Name("strkComic_MetaInfo_WraparoundCover", "Wraparound Cover"), true, 50, 1, main, items, -1, true);
    AddField<TDateDataField>(dfSubmissionDate, Literal("dfSubmissionDate"), Name("strSubmissionDate", "Submission Date"), true, 100, 1, main, items, true);
    AddField<TLookupDataField>(dfSubmissionYear, Literal("dfSubmissionYear"), Name("strSubmissionYear", "Submission Year"), true, 120, -1, kNoGroup, items, -1, ftSingle, kOneValue, true);
    AddField<TDateDataField>(dfReleaseDate, Literal("dfReleaseDate"), Name("strReleaseDate", "Release Date"), true, 100, 1, main, items, true);
    AddField<TLookupDataField>(dfReleaseYear, Literal("dfReleaseYear"), Name("strReleaseYear", "Release Year"), true, 120, -1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TStringDataField>(dfFullTitle, Literal("dfFullTitle"), Name("strFullTitle", "Full Title"), false, 150, 1, main, items, -1, false);
    AddField<TStringDataField>(dfIssueExt, Literal("dfIssueExt"), Name("strkComic_MetaInfo_IssueExt", "Issue Ext"), true, 50, 1, main, itemsAndSections, -1, true);
    AddField<TStringDataField>(dfIssue, Literal("dfIssue"), Name("strkComic_MetaInfo_Issue", "Issue"), true, 50, 1, main, itemsAndSections, -1, true);
    AddField<TStringDataField>(dfImageLinks, Literal("dfImageLinks"), Name("strImageLinks", "Image Links"), false, 100, 1, main, items, -1, false);
    AddField<TStringDataField>(dfOtherLinks, Literal("dfOtherLinks"), Name("strFileLinks", "File Links"), false, 150, 1, main, items, -1, false);
    AddField<TSortLookupDataField>(dfCrossover, Literal("dfCrossover"), Name("strCrossover", "Crossover"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfStoryArc, Literal("dfStoryArc"), Name("strStoryArc", "Story Arc"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfImprint, Literal("dfImprint"), Name("strImprint", "Imprint"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TBooleanDataField>(dfTPB, Literal("dfTPB"), Name("strTradePaperBack", "Trade Paperback"), true, 50, 1, main, items, -1, true);
    AddField<TAlmanexCharacterLookupDataField>(dfCharacters, Literal("dfCharacters"), book("strkBook_MetaInfo_Characters"), true, 150, 1, main, itemsAndSections, -1, -1, ftSingle, kManyValues, true, false, QStringLiteral("characters"), suggestions, false);

    addCredit(dfTranslator, "dfTranslator", book("strkBook_MetaInfo_Translator"), true);
    addCredit(dfCoverDesigner, "dfCoverDesigner", book("strkBook_MetaInfo_CoverDesigner"), true);
    addCredit(dfEditor, "dfEditor", book("strkBook_MetaInfo_Editor"), true);
    addCredit(dfArtist, "dfArtist", book("strkBook_MetaInfo_Artist"), true);
    addCredit(dfInker, "dfInker", book("strkBook_MetaInfo_Inker"), true);
    addCredit(dfColorist, "dfColorist", book("strkBook_MetaInfo_Colorist"), true);
    addCredit(dfLetterer, "dfLetterer", book("strkBook_MetaInfo_Letterer"), true);
    addCredit(dfPenciler, "dfPenciler", book("strkBook_MetaInfo_Penciler"), true);
    addCredit(dfWriter, "dfWriter", book("strkBook_MetaInfo_Writer"), true);
    addCredit(dfSeparator, "dfSeparator", Name("strkComic_MetaInfo_Separator", "Separator"), true);
    addCredit(dfCoverInker, "dfCoverInker", Name("strkComic_MetaInfo_CoverInker", "Cover Inker"), true);
    addCredit(dfCoverColorist, "dfCoverColorist", Name("strkComic_MetaInfo_CoverColorist", "Cover Colorist"), true);
    addCredit(dfCoverPenciler, "dfCoverPenciler", Name("strkComic_MetaInfo_CoverPenciler", "Cover Penciler"), true);
    addCredit(dfCoverSeparator, "dfCoverSeparator", Name("strkComic_MetaInfo_CoverSeparator", "Cover Separator"), true);
    addCredit(dfPlotter, "dfPlotter", Name("strkComic_MetaInfo_Plotter", "Plotter"), true);
    addCredit(dfScripter, "dfScripter", Name("strkComic_MetaInfo_Scripter", "Scripter"), true);
    addCredit(dfLayouts, "dfLayouts", Name("strkComic_MetaInfo_Layouts", "Layouts"), true);
    addCredit(dfPainter, "dfPainter", Name("strkComic_MetaInfo_Painter", "Painter"), true);
    addCredit(dfCoverPainter, "dfCoverPainter", Name("strCoverPainter", "Cover Painter"), true);
    addCredit(dfEditorInChief, "dfEditorInChief", Name("strkComic_MetaInfo_EditorInChief", "Editor in Chief"), true);
    addCredit(dfUserRole1, "dfUserRole1", Name("strkComic_MetaInfo_UserRole1", "User Role 1"), false);
    addCredit(dfUserRole2, "dfUserRole2", Name("strkComic_MetaInfo_UserRole2", "User Role 2"), false);
    addCredit(dfUserRole3, "dfUserRole3", Name("strkComic_MetaInfo_UserRole3", "User Role 3"), false);

    AddField<TIntegerDataField>(dfQuantity, Literal("dfQuantity"), Name("strkComic_MetaInfo_Quantity", "Quantity"), true, 30, 1, personal, items, true);
    AddField<TBooleanDataField>(dfReadIt, Literal("dfReadIt"), Name("kComic_MetaInfo_Readit", "Read It"), true, 50, 1, personal, itemsAndSections, -1, true);
    AddField<TDateDataField>(dfReadingDate, Literal("dfReadingDate"), Name("kComic_MetaInfo_ReadingDate", "Reading Date"), true, 100, 1, personal, itemsAndSections, true);
    AddField<TLookupDataField>(dfReadingYear, Literal("dfReadingYear"), Name("kComic_MetaInfo_ReadingYear", "Reading Year"), true, 120, -1, personal, items, -1, ftSingle, kOneValue, true);
    AddField<TIntegerDataField>(dfReadTimes, Literal("dfReadTimes"), Name("kComic_MetaInfo_ReadTimes", "Read Times"), true, 50, 1, personal, itemsAndSections, true);

    AddField<TFloatDataField>(dfPurchasePrice, Literal("dfPurchasePrice"), book("strkBook_MetaInfo_PurchasePrice"), true, 100, 1, value, items, true);
    AddField<TFloatDataField>(dfCurrentPrice, Literal("dfCurrentPrice"), book("strkBook_MetaInfo_CurrentPrice"), true, 100, 1, value, items, true);
    AddField<TFloatDataField>(dfCoverPrice, Literal("dfCoverPrice"), book("strkBook_MetaInfo_CoverPrice"), true, 100, 1, value, items, true);
    AddField<TSortLookupDataField>(dfStore, Literal("dfStore"), book("strkBook_MetaInfo_Store"), true, 100, 1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TDateDataField>(dfPurchaseDate, Literal("dfPurchaseDate"), book("strkBook_MetaInfo_PurchaseDate"), true, 100, 1, value, items, true);
    AddField<TLookupDataField>(dfPurchaseYear, Literal("dfPurchaseYear"), book("strkBook_MetaInfo_PurchaseYear"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TStringDataField>(dfGraderNotes, Literal("dfGraderNotes"), Name("strGraderNotes", "Grader Notes"), true, 100, 1, value, itemsAndSections, -1, true);
    AddField<TEnumeratedDataField>(dfKeyComic, Literal("dfKeyComic"), Name("strKeyComic", "Key Comic"), false, 50, 1, value, noLists, Descriptions(KeyComicName, kKeyComicCount), true);
    AddField<TSortLookupDataField>(dfKeyCategory, Literal("dfKeyCategory"), Name("strKeyCatgeory", "Key Category"), true, 150, 1, value, items, -1, ftSingle, kManyValues, true);
    AddField<TStringDataField>(dfKeyComicReason, Literal("dfKeyComicReason"), Name("strKeyComicReason", "Key Reason"), true, 100, 1, value, itemsAndSections, -1, true);
    AddField<TPersonLookupDataField>(dfSignedBy, Literal("dfSignedBy"), Name("strSignedBy", "Signed By"), true, 100, 1, value, items, -1, ftSingle, kManyValues, true);
    AddField<TSortLookupDataField>(dfGradingcompany, Literal("dfGradingcompany"), Name("strGradingcompany", "Grading Company"), true, 100, 1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TEnumeratedDataField>(dfGrade, Literal("dfGrade"), Name("strGrade", "Grade"), false, 100, -1, value, noLists, Descriptions(GradeName, kGradeCount), true);
    AddField<TBooleanDataField>(dfSlabbed, Literal("dfSlabbed"), Name("strSlabbed", "Slabbed"), false, 50, 1, value, noLists, -1, true);
    AddField<TFloatDataField>(dfSoldPrice, Literal("dfSoldPrice"), Name("strSoldPrice", "Sold Price"), true, 100, 1, value, items, true);
    AddField<TStringDataField>(dfCertNumber, Literal("dfCertNumber"), Name("strCertNumber", "Cert Number"), true, 100, 1, value, items, -1, true);
    AddField<TDateDataField>(dfBaggedDate, Literal("dfBaggedDate"), Name("strBaggedDate", "Bagged Date"), true, 100, 1, value, items, true);
    AddField<TLookupDataField>(dfBaggedYear, Literal("dfBaggedYear"), Name("strBaggedYear", "Bagged Year"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TDateDataField>(dfSoldDate, Literal("dfSoldDate"), Name("strSoldDate", "Sold Date"), true, 100, 1, value, items, true);
    AddField<TLookupDataField>(dfSoldYear, Literal("dfSoldYear"), Name("strSoldYear", "Sold Year"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TEnumeratedDataField>(dfLabelType, Literal("dfLabelType"), Name("strLabelType", "Label Type"), false, 50, 1, value, noLists, Descriptions(LabelTypeName, kLabelTypeCount), true);
    AddField<TEnumeratedDataField>(dfPageQuality, Literal("dfPageQuality"), Name("strPageQuality", "Page Quality"), false, 50, 1, value, noLists, Descriptions(PageQualityName, kPageQualityCount), true);
    AddField<TFileReferenceDataField>(dfPreviewArt, Literal("dfPreviewArt"), Name("strPreviewArt", "Preview Art"), false, 100, 1, images, items, -1, false);

    AddField<TBooleanDataField>(lfIgnoreMissing, Literal("lfIgnoreMissing"), Name("strIgnoreMissing", "Ignore Missing"), false, 50, 1, kNoGroup, lookup, -1, false);
    AddField<TIntegerDataField>(lfComicValuefCovrPriceID, Literal("lfComicValuefCovrPriceID"), Literal("CovrPriceID"), false, 50, -1, kNoGroup, lookup, false);
    AddField<TStringDataField>(lfComicValueGrade, Literal("lfComicValueGrade"), Literal("Grade"), false, 50, 1, kNoGroup, lookup, -1, false);
    AddField<TFloatDataField>(lfComicValueValue, Literal("lfComicValueValue"), Literal("Value"), false, 50, 1, kNoGroup, lookup, false);
    AddField<TBooleanDataField>(lfComicValueSlabbed, Literal("lfComicValueSlabbed"), Literal("Slabbed"), false, 50, 1, kNoGroup, lookup, -1, false);
    AddField<TBooleanDataField>(lfComicValueStale, Literal("lfComicValueStale"), Literal("Stale"), false, 50, 1, kNoGroup, lookup, -1, false);

    AddInternalFields();

    auto* serieLetter = AddField<TLookupDataField>(dfDynSerieLetter, Literal("dfDynSerieLetter"), Name("strkComic_MetaInfo_SerieLetter", "Series Letter"), true, 100, 1, main, items, -1, ftSingle, kOneValue, false);
    serieLetter->SetIsDynamic(true);
    const auto addDynamic = [&](auto* field) { field->SetIsDynamic(true); };
    addDynamic(AddField<TSortLookupDataField>(dfDynGrade, Literal("dfDynGrade"), Name("strDynGrade", "Grade"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynKeyComic, Literal("dfDynKeyComic"), Name("strDynKeyComic", "Key Comic"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynSlabbed, Literal("dfDynSlabbed"), Name("strSlabbed", "Slabbed"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynSigned, Literal("dfDynSigned"), Name("strSigned", "Signed"), true, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynLabelType, Literal("dfDynLabelType"), Name("strLabelType", "Label Type"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynPageQuality, Literal("dfDynPageQuality"), Name("strPageQuality", "Page Quality"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfCustomLabel, Literal("dfCustomLabel"), Name("strCustomLabel", "Custom Label"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true));

    AddField<TCreditDataField>(dfAllCredits, Literal("dfAllCredits"), Name("strAllCreators", "All Creators"), true, 100, 1, credits, itemsAndSections, 1, -1, ftSingle, kManyValues, true, true);
    mLookupListInfoList->AddField(dfEditor, dfAllCredits);

    AddField<TCovrPriceField>(dfCovrPrice, Literal("dfCovrPrice"), Literal("Value Ribbon"), true, 100, 1, value, items, false);
    AddField<TCovrPriceField>(dfValue, Literal("dfValue"), Literal("Value"), true, 100, 1, value, items, false);
    AddField<TCovrPriceField>(dfCovrPriceValue, Literal("dfCovrPriceValue"), Literal("CovrPrice Value"), true, 100, 1, value, items, false);
}

void TComicMetaInfo::AddInternalFields()
{
    const TListTypeSet items{kListTypeMain};
    const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
    const TListTypeSet noLists;
    const int internal = AddIDField();
    AddField<TDateDataField>(BookFieldID::dfLastModified, Literal("dfLastModified"), LangText(QStringLiteral("IDS_140"), QStringLiteral("Last Modified")), true, 150, -1, internal, items, false);
    AddField<TDateDataField>(BookFieldID::dfDateAdded, Literal("dfDateAdded"), Name("strDateAdded", "Date Added"), true, 150, -1, internal, items, false);
    // The id applies to stories too, but only once the fields of its group
    // that are comics-only exist.
    if (TDataField* id = mFieldList->getField(dfID)) {
        TListTypeSet types = id->ListTypes();
        types.Include(kListTypeSection);
        id->SetListTypes(types);
    }
    AddField<TStringDataField>(BookFieldID::dfThumbFilePath, Literal("dfThumbFilePath"), LangText(QStringLiteral("IDS_142"), QStringLiteral("Thumbnail")), false, 150, 1, internal, items, -1, false);
    AddField<TIntegerDataField>(dfQZComicID, Literal("dfQZComicID"), Name("strkComic_MetaInfo_QZComicID", "QZOnline Comic ID"), false, 100, 1, internal, itemsAndSections, false);
    AddField<TIntegerDataField>(dfQZComicLastReceivedRevision, Literal("dfQZComicLastReceivedRevision"), Name("strkComic_MetaInfo_QZComicLastReceivedVersion", "QZOnline Comic Last Received Revision"), false, 100, 1, internal, noLists, false);
    AddField<TIntegerDataField>(dfQZSeriesID, Literal("dfQZSeriesID"), Name("strBook_MetaInfo_KvxSeriesID", "QZOnline Series ID"), false, 100, 1, internal, items, false);
}

void TComicMetaInfo::AddComicPickLists()
{
    auto* root = dynamic_cast<TComicRoot*>(mOwner);
    const auto list = [root](auto member) -> TLookupList* { return root ? (root->*member)() : nullptr; };
    const auto addInfo = [this](int id, const QString& name, TLookupList* lookupList, int fieldID, int group, bool dynamic) {
        TLookupListInfo* info = mLookupListInfoList->AddListInfo(
            std::make_unique<TLookupListInfo>(mOwner, id, name, lookupList, fieldID, group, -1));
        info->SetIsDynamic(dynamic);
    };
    addInfo(ComicListID::Age, Name("strkComic_MetaInfo_Age", "Age"), list(&TComicRoot::AgeList), dfAge, kMainLists, false);
    addInfo(ComicListID::Color, Name("strkComic_MetaInfo_Color", "Color"), list(&TComicRoot::ColorList), dfColor, kMainLists, false);
    addInfo(ComicListID::SeriesGroup, Name("strkComic_MetaInfo_SeriesGroup", "Series Group"), list(&TComicRoot::SeriesGroupList), dfSeriesGroup, kMainLists, false);
    addInfo(ComicListID::Edition, Name("strkComic_MetaInfo_Edition", "Edition"), list(&TComicRoot::EditionList), dfEdition, kMainLists, false);
    addInfo(ComicListID::Crossover, Name("strCrossover", "Crossover"), list(&TComicRoot::CrossoverList), dfCrossover, kMainLists, false);
    addInfo(ComicListID::StoryArc, Name("strStoryArc", "Story Arc"), list(&TComicRoot::StoryArcList), dfStoryArc, kMainLists, false);
    addInfo(ComicListID::Imprint, Name("strImprint", "Imprint"), list(&TComicRoot::ImprintList), dfImprint, kMainLists, false);
    addInfo(ComicListID::SignedBy, Name("strSignedBy", "Signed By"), list(&TComicRoot::SignedByList), dfSignedBy, kPersonalLists, false);
    addInfo(ComicListID::GradingCompany, Name("strGradingcompany", "Grading Company"), list(&TComicRoot::GradingCompanyList), dfGradingcompany, kPersonalLists, false);
    addInfo(ComicListID::KeyCategory, Name("strKeyCatgeory", "Key Category"), list(&TComicRoot::KeyCategoryList), dfKeyCategory, kPersonalLists, false);
    addInfo(ComicListID::DynSerieLetter, Name("strkComic_MetaInfo_SerieLetter", "Series Letter"), list(&TComicRoot::DynSerieLetterList), dfDynSerieLetter, kMainLists, true);
    addInfo(ComicListID::DynGrade, Name("strDynGrade", "Grade"), list(&TComicRoot::DynGradeList), dfDynGrade, kMainLists, true);
    addInfo(ComicListID::DynKeyComic, Name("strDynKeyComic", "Key Comic"), list(&TComicRoot::DynKeyComicList), dfDynKeyComic, kMainLists, true);
    addInfo(ComicListID::DynSlabbed, Name("strSlabbed", "Slabbed"), list(&TComicRoot::DynSlabbedList), dfDynSlabbed, kMainLists, true);
    addInfo(ComicListID::DynSigned, Name("strSigned", "Signed"), list(&TComicRoot::DynSignedList), dfDynSigned, kMainLists, true);
    addInfo(ComicListID::DynLabelType, Name("strLabelType", "Label Type"), list(&TComicRoot::DynLabelTypeList), dfDynLabelType, kMainLists, true);
    addInfo(ComicListID::CustomLabel, Name("strCustomLabel", "Custom Label"), list(&TComicRoot::CustomLabelList), dfCustomLabel, kMainLists, true);
    addInfo(ComicListID::DynPageQuality, Name("strDynPageQuality", "Page Quality"), list(&TComicRoot::DynPageQualityList), dfDynPageQuality, kMainLists, true);
}

void TComicMetaInfo::SetComicPresets()
{
    mDefaultColumnFields = {{}, {}, {dfSeries, dfIssue, dfFullTitle, dfPublisher}, {dfSeries, dfIssueNr, dfIssueExt, dfPublisher}, {dfTitle}};
    mDefaultColumnFieldsName = QStringLiteral("Inkvault");
    mGroupFieldPresets = {
        TIntegerListList{},
        TIntegerListList{},
        TIntegerListList{{dfSeries}, {dfDynSerieLetter, dfSeries}, {dfCharacters}, {dfGenre}, {dfWriter}, {dfArtist}, {dfFormat}, {dfDynRating}, {dfPublisher, dfSeries}},
        TIntegerListList{},
        TIntegerListList{{dfSeries}, {dfCharacters}, {dfGenre}, {dfWriter}, {dfArtist}, {dfFormat}},
    };
    mDefaultGroupFieldsName = QStringLiteral("Inkvault");
    mDefaultSortField = dfSeries;
    mDefaultSortDirection = 1;
    mDefaultSortFieldsName = QStringLiteral("Inkvault");
    mQuickSearchFields = {
        {dfSeries, 2, true, false},      {dfPublisher, 2, true, false}, {dfISBN, 0, false, true},
        {dfIndex, 0, false, true},       {dfFullTitle, 2, false, true}, {dfPlot, 2, false, true},
        {dfNotes, 2, false, true},       {dfArtist, 2, true, true},     {dfCharacters, 2, true, true},
        {dfEdition, 2, true, true},      {dfTag, 2, true, true},        {dfLocation, 2, true, true},
    };
    mPrefillFieldPresets = {dfGrade, dfQuantity, dfGradingcompany, dfSlabbed, dfLocation, dfOwner, dfStore, dfTag, dfPurchasePrice, dfPurchaseDate};
    mDefaultPrefillFieldsName.clear();
    mPrefillFields = {dfFormat,        dfSeriesGroup,    dfLocation,     dfQuantity,    dfMyRating,   dfCrossover,
                      dfStoryArc,      dfSubTitle,       dfTitle,        dfGenre,       dfCountry,    dfLanguage,
                      dfAge,           dfColor,          dfOwner,        dfReadIt,      dfReadingDate, dfNotes,
                      dfTag,           dfBaggedDate,     dfGrade,        dfCurrentPrice, dfSlabbed,   dfGradingcompany,
                      dfCertNumber,    dfSignedBy,       dfPurchasePrice, dfPurchaseDate, dfStore,    dfPageCount,
                      dfGraderNotes,   dfLabelType,      dfCustomLabel,  dfPageQuality};
}

void TComicMetaInfo::GetCreditList(TDataRefList& list)
{
    for (int fieldID : kCreditEditorOrder)
        list.Add(mFieldList->getField(fieldID));
}

QString TComicMetaInfo::DefaultMainGroupFields()
{
    return QStringLiteral("%1 %2 %3 %4").arg(2).arg(5).arg(25).arg(31);
}
