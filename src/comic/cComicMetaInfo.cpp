/*
 * Extends the book registry with what a comic collection needs: its fields, field groups, pick
 * lists and presets. Construction and Init both run the book part first and then one shared
 * routine, because the comic part looks up book groups by their text and adds fields to pick lists
 * the book part made. Fields are tied to groups by index, so a language change renames things in
 * place and has to rebuild the group names in the same order. Pick lists are tied to fields by
 * field id and point at lists held by the owning root. Two further routines add the obsolete user
 * fields for reading old files and take them out again afterwards.
 */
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

// Text of a comic key in the language current at the call. The result is a plain string, so a name
// made with it stays as it is until Localize sets it again.
QString Name(const char* key, const char* english)
{
    return ComicLangText(key, english);
}

// For identifiers and for column names that do not go through the language texts. The bytes are
// read as Latin-1, so text outside that range needs another conversion.
QString Literal(const char* text)
{
    return QString::fromLatin1(text);
}

// Collects name(0) to name(count - 1), so the position of a text equals the number it stands for:
// with a count of 3 the list is name(0), name(1), name(2). The count must fit the function's own
// table; a count of 0 gives an empty list.
QStringList Descriptions(QString (*name)(int), int count)
{
    // Built anew at each call, because the name functions answer in the current language and
    // LocalizeComicFields relies on getting fresh texts.
    QStringList texts;
    for (int index = 0; index < count; ++index)
        texts.append(name(index));
    return texts;
}

// Passed as the group of fields and pick lists that belong to none, such as the pick-list columns
// and the obsolete user fields.
constexpr int kNoGroup = -1;
// Group numbers of the pick lists. They are fixed, unlike the field group indexes, which depend on
// how many book groups come first.
constexpr int kMainLists = 0;
constexpr int kPersonalLists = 1;
// How many values a lookup field holds. Series or edition take one; characters, credits, key
// category and signed by take any number, written as -1.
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

// Where a name's text comes from: the comic module's texts (then the shared
// table), the book module's texts, or the shared table alone.
enum class TTextSource { Comic, Book, Shared };

// One row of the renaming tables. It holds pointers to string literals instead of QStrings, which
// lets the tables be constexpr; the QString is made when TextOf runs.
struct TLocalizedName {
    // In the field table this is the field to rename. In the list table it is a field the pick
    // list serves, not the id of the list.
    int fieldID;
    TTextSource source;
    const char* key;
    // Passed on together with the key for the comic and shared sources. Book rows leave it unused,
    // since BookName takes the key alone.
    const char* english;
};

// Picks the lookup by source. The comic case leaves the switch and ends at the last return, so a
// value outside the enumeration would be handled as a comic text as well.
QString TextOf(TTextSource source, const char* key, const char* english)
{
    switch (source) {
    case TTextSource::Book: return BookName(key);
    case TTextSource::Shared: return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
    case TTextSource::Comic: break;
    }
    return Name(key, english);
}

// Short forms that keep the rows of the two tables below on one line.
constexpr TTextSource C = TTextSource::Comic;
constexpr TTextSource B = TTextSource::Book;
constexpr TTextSource S = TTextSource::Shared;

// The comic fields named again after a language change. Most take the key
// they were made with; 151, 156, 157 and 167 to 169 take another from then
// on. Fields not listed keep the names they were made with.
constexpr TLocalizedName kLocalizedComicNames[] = {
    {dfComicTitle, C, "strkComic_MetaInfo_ComicTitle", "Comic Title"},
    {dfComicSubtitle, C, "strkComic_MetaInfo_ComicSubtitle", "Comic Subtitle"},
    {dfComicPlot, C, "strkComic_MetaInfo_ComicPlot", "Comic Plot"},
    {dfComicPagecount, C, "strkComic_MetaInfo_ComicPagecount", "Comic Pages"},
    {dfComicID, C, "strkComic_MetaInfo_ComicID", "Comic ID"},
    {dfAge, C, "strkComic_MetaInfo_Age", "Age"},
    {dfSeriesGroup, C, "strkComic_MetaInfo_SeriesGroup", "Series Group"},
    {dfColor, C, "strkComic_MetaInfo_Color", "Color"},
    {dfEdition, C, "strkComic_MetaInfo_Edition", "Edition"},
    {dfArtist, B, "strkBook_MetaInfo_Artist", ""},
    {dfInker, B, "strkBook_MetaInfo_Inker", ""},
    {dfColorist, B, "strkBook_MetaInfo_Colorist", ""},
    {dfLetterer, B, "strkBook_MetaInfo_Letterer", ""},
    {dfPenciler, B, "strkBook_MetaInfo_Penciler", ""},
    {dfWriter, B, "strkBook_MetaInfo_Writer", ""},
    {dfSeparator, C, "strkComic_MetaInfo_Separator", "Separator"},
    {dfCoverInker, C, "strkComic_MetaInfo_CoverInker", "Cover Inker"},
    {dfCoverColorist, C, "strkComic_MetaInfo_CoverColorist", "Cover Colorist"},
    {dfCoverPenciler, C, "strkComic_MetaInfo_CoverPenciler", "Cover Penciler"},
    {dfCoverSeparator, C, "strkComic_MetaInfo_CoverSeparator", "Cover Separator"},
    {dfPlotter, C, "strkComic_MetaInfo_Plotter", "Plotter"},
    {dfScripter, C, "strkComic_MetaInfo_Scripter", "Scripter"},
    {dfLayouts, C, "strkComic_MetaInfo_Layouts", "Layouts"},
    {dfPainter, C, "strkComic_MetaInfo_Painter", "Painter"},
    {dfEditorInChief, C, "strkComic_MetaInfo_EditorInChief", "Editor in Chief"},
    {dfUserRole1, C, "strkComic_MetaInfo_UserRole1", "User Role 1"},
    {dfUserRole2, C, "strkComic_MetaInfo_UserRole2", "User Role 2"},
    {dfUserRole3, C, "strkComic_MetaInfo_UserRole3", "User Role 3"},
    {dfCoverPainter, C, "strCoverPainter", "Cover Painter"},
    {dfIssueExt, C, "strkComic_MetaInfo_IssueExt", "Issue Ext"},
    {dfIssue, C, "strkComic_MetaInfo_Issue", "Issue"},
    {dfQuantity, C, "strkComic_MetaInfo_Quantity", "Quantity"},
    {BookFieldID::dfLastModified, S, "IDS_140", "Last Modified"},
    {BookFieldID::dfDateAdded, C, "strDateAdded", "Date Added"},
    {BookFieldID::dfThumbFilePath, S, "IDS_142", "Thumbnail"},
    {dfCrossover, C, "strCrossover", "Crossover"},
    {dfStoryArc, C, "strStoryArc", "Story Arc"},
    {dfImprint, C, "strImprint", "Imprint"},
    {dfGraderNotes, C, "strGraderNotes", "Grader Notes"},
    {dfGradingcompany, C, "strGradingCompany", "Grading Company"},
    {dfKeyComic, C, "strKeyComic", "Key Comic"},
    {dfKeyComicReason, C, "strKeyComicReason", "Key Reason"},
    {dfSignedBy, C, "strSignedBy", "Signed By"},
    {dfGrade, C, "strGrade", "Grade"},
    {dfSubmissionDate, C, "strSubmissionDate", "Submission Date"},
    {dfSubmissionYear, C, "strSubmissionYear", "Submission Year"},
    {dfReleaseDate, C, "strReleaseDate", "Release Date"},
    {dfReleaseYear, C, "strReleaseYear", "Release Year"},
    {dfFullTitle, C, "strFullTitle", "Full Title"},
    {dfAllCredits, C, "strAllCreators", "All Creators"},
    {dfReadingDate, C, "kComic_MetaInfo_ReadingDate", "Reading Date"},
    {dfReadingYear, C, "kComic_MetaInfo_ReadingYear", "Reading Year"},
    {dfReadIt, C, "kComic_MetaInfo_Readit", "Read It"},
    {dfReadTimes, C, "kComic_MetaInfo_ReadTimes", "Read Times"},
    {dfSoldPrice, C, "strSoldPrice", "Sold Price"},
    {dfCertNumber, C, "strCertNumber", "Cert Number"},
    {dfBaggedDate, C, "strBaggedDate", "Bagged Date"},
    {dfBaggedYear, C, "strBaggedYear", "Bagged Year"},
    {dfSoldDate, C, "strSoldDate", "Sold Date"},
    {dfSoldYear, C, "strSoldYear", "Sold Year"},
    {dfCovrPrice, C, "strCovrPrice", "Value Ribbon"},
    {dfValue, C, "strValueField", "Value"},
    {dfCovrPriceValue, C, "strCovrPriceValue", "CovrPrice Value"},
    {dfQZComicID, C, "strkComic_MetaInfo_QZComicID", "QZOnline Comic ID"},
    {dfQZComicLastReceivedRevision, C, "strkComic_MetaInfo_QZComicLastReceivedVersion", "QZOnline Comic Last Received Revision"},
    {dfQZSeriesID, C, "strBook_MetaInfo_KvxSeriesID", "QZOnline Series ID"},
    {dfImageLinks, C, "strImageLinks", "Image Links"},
    {dfOtherLinks, C, "strFileLinks", "File Links"},
    {dfDynSerieLetter, C, "strkComic_MetaInfo_SerieLetter", "Series Letter"},
    {dfWraparoundCover, C, "strkComic_MetaInfo_WraparoundCover", "Wraparound Cover"},
    {dfPreviewArt, C, "strPreviewArt", "Preview Art"},
    {dfTPB, C, "strTradePaperBack", "Trade Paperback"},
    {dfDynGrade, C, "strGrade", "Grade"},
    {dfDynKeyComic, C, "strKeyComic", "Key Comic"},
    {dfDynSlabbed, C, "strSlabbed", "Slabbed"},
};

// The comic pick lists named again, found by a field they serve. The year
// list keeps the book's name whatever its comic year fields are called.
constexpr TLocalizedName kLocalizedComicListNames[] = {
    {dfAge, C, "strkComic_MetaInfo_Age", "Age"},
    {dfColor, C, "strkComic_MetaInfo_Color", "Color"},
    {dfSeriesGroup, C, "strkComic_MetaInfo_SeriesGroup", "Series Group"},
    {dfEdition, C, "strkComic_MetaInfo_Edition", "Edition"},
    {dfDynSerieLetter, C, "strkComic_MetaInfo_SerieLetter", "Series Letter"},
    {dfCrossover, C, "strCrossover", "Crossover"},
    {dfStoryArc, C, "strStoryArc", "Story Arc"},
    {dfImprint, C, "strImprint", "Imprint"},
    {dfDynGrade, C, "strGrade", "Grade"},
    {dfKeyCategory, C, "strKeyCatgeory", "Key Category"},
};

// The pick lists of the two person fields of files before base version 240.
constexpr int kUserLookupObsolete1ListID = 27;
// The two list ids are used when the lists are registered; the removal finds them by field id
// instead.
constexpr int kUserLookupObsolete2ListID = 28;

} // namespace

// While the base constructor runs, the object is not yet a TComicMetaInfo, so virtual calls made
// there cannot reach this class. The comic part therefore has to be added here, with the same
// routine that Init uses.
TComicMetaInfo::TComicMetaInfo(TDataObject* owner)
    : TBookItemMetaInfo(owner)
{
    // The book constructor built the base, loan and book fields.
    InitComicFields();
}

// Sets up the registry again after construction. The book part must come first: InitComicFields
// searches for its groups and extends its editor and purchase year lists.
void TComicMetaInfo::Init()
{
    TBookItemMetaInfo::Init();
    InitComicFields();
}

// Address handed to the fields that offer suggestions. AddComicFields reads it once and gives the
// same string to the character field and the credit fields. The path starts with a slash, so the
// service base is expected without one at its end.
QString TComicMetaInfo::SuggestionURL()
{
    return ServiceBase(TServiceHost::MakerSite) + QStringLiteral("/suggest.php");
}

// Adds the comic part behind a finished book part. It appends to the group list without looking
// for earlier entries, so running it twice on the same list would leave Value and Comic in there
// twice. The steps go from groups to fields to pick lists, since the fields need the group
// indexes.
void TComicMetaInfo::InitComicFields()
{
    // The book groups are found by their display text, not by a fixed number. The texts must be
    // read in the same language the book part used when it added them, or the search has nothing
    // to match.
    const int images = getFieldGroupListIdx(BookName("strkBook_MetaInfoGroup_Images"));
    const int credits = getFieldGroupListIdx(BookName("strkBook_MetaInfoGroup_Credits"));
    const int personal = getFieldGroupListIdx(BookName("strkBook_MetaInfoGroup_Personal"));
    const int main = getFieldGroupListIdx(MetaGroupMainText());
    mFieldGroupList.append(Name("strkComic_MetaInfoGroup_Value", "Value"));
    // The index of an entry just appended is the size minus one. With six book groups, Value gets
    // index 6 and Comic index 7. The fields are created with these numbers, which is why Localize
    // has to append the names in the same order.
    const int value = static_cast<int>(mFieldGroupList.size()) - 1;
    mFieldGroupList.append(Name("strkComic_MetaInfoGroup_Comic", "Comic"));
    const int comic = static_cast<int>(mFieldGroupList.size()) - 1;

    // The id group is made inside this call and so lands behind Value and Comic.
    AddComicFields(main, personal, images, credits, value, comic);
    AddComicPickLists();
    // The first argument names the list by a field it already serves, the second is the field that
    // joins. Translator, cover designer and editor are not in the table, as the book part covers
    // them, and the all-credits field has already joined inside AddComicFields.
    for (int fieldID : kCreditPersonFields)
        mLookupListInfoList->AddField(dfEditor, fieldID);
    // The five year fields get no list of their own in AddComicPickLists. A year used for one of
    // them is thus offered for the purchase year too.
    for (int fieldID : kYearFields)
        mLookupListInfoList->AddField(dfPurchaseYear, fieldID);
    // Runs last and replaces whatever presets the book part has set.
    SetComicPresets();
}

// Creates the fields, sorted roughly by group. The six numbers are indexes into the group list.
// The trailing arguments differ between the field types, so a new field is best modelled on a call
// with the same type. A field whose name should follow a language change also needs a row in
// kLocalizedComicNames.
void TComicMetaInfo::AddComicFields(int main, int personal, int images, int credits, int value, int comic)
{
    // The list types say where a field applies: main for the comics, section for the stories
    // inside a comic, lookup for the columns of pick lists. The empty set is for fields that are
    // registered but appear under none of these, such as the stored grade.
    const TListTypeSet items{kListTypeMain};
    const TListTypeSet sections{kListTypeSection};
    const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
    const TListTypeSet lookup{kListTypeLookup};
    const TListTypeSet noLists;
    const QString creators = QStringLiteral("creators");
    const QString suggestions = SuggestionURL();
    const auto book = [](const char* key) { return BookName(key); };
    // All 23 credit roles are made here, so they differ only in id, name and suggestions. Without
    // suggestions both the keyword and the address are passed empty. A new role also needs an
    // entry in kCreditPersonFields to get the shared person list and one in kCreditEditorOrder to
    // appear among the credit editors.
    const auto addCredit = [&](int id, const char* identifier, const QString& name, bool withSuggestions) {
        AddField<TAlmanexCreditDataField>(id, Literal(identifier), name, true, 100, 1, credits, itemsAndSections, 1, -1, ftSingle, kManyValues, true, false,
                                          withSuggestions ? creators : QString(), withSuggestions ? suggestions : QString(), false);
    };

    // The first five fields describe a story and apply to sections alone; a comic as a whole does
    // not have them.
    AddField<TStringDataField>(dfComicTitle, Literal("dfComicTitle"), Name("strkComic_MetaInfo_ComicTitle", "Comic Title"), false, 100, 1, comic, sections, -1, true);
    AddField<TStringDataField>(dfComicSubtitle, Literal("dfComicSubtitle"), Name("strkComic_MetaInfo_ComicSubtitle", "Comic Subtitle"), false, 100, 1, comic, sections, -1, true);
    AddField<TStringDataField>(dfComicPlot, Literal("dfComicPlot"), Name("strkComic_MetaInfo_ComicPlot", "Comic Plot"), false, 100, 1, comic, sections, -1, true);
    AddField<TIntegerDataField>(dfComicPagecount, Literal("dfComicPagecount"), Name("strkComic_MetaInfo_ComicPagecount", "Comic Pages"), false, 100, 1, comic, sections, true);
    AddField<TIntegerDataField>(dfComicID, Literal("dfComicID"), Name("strkComic_MetaInfo_ComicID", "Comic ID"), false, 100, 1, comic, sections, false);
    // The comic type of the series field adds the ignore-missing column to the pick list. In the
    // place where the other lookup fields here pass -1, this one names a separate field to sort
    // by.
    AddField<TComicSeriesLookupDataField>(dfSeries, Literal("dfSeries"), book("strkBook_MetaInfo_Series"), true, 150, 1, main, itemsAndSections, dfSortFieldForSeries, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfAge, Literal("dfAge"), Name("strkComic_MetaInfo_Age", "Age"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfSeriesGroup, Literal("dfSeriesGroup"), Name("strkComic_MetaInfo_SeriesGroup", "Series Group"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfColor, Literal("dfColor"), Name("strkComic_MetaInfo_Color", "Color"), true, 100, 1, main, itemsAndSections, -1, ftSingle, kOneValue, true);
    AddField<TSortLookupDataField>(dfEdition, Literal("dfEdition"), Name("strkComic_MetaInfo_Edition", "Edition"), true, 100, 1, main, items, -1, ftSingle, kOneValue, true);
    AddField<TBooleanDataField>(dfWraparoundCover, Literal("dfWraparoundCover"), Name("strkComic_MetaInfo_WraparoundCover", "Wraparound Cover"), true, 50, 1, main, items, -1, true);
    // A date and its year are two separate fields. The date has no pick list, while the year is a
    // lookup field served by the shared year list, as the kYearFields loop arranges.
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
    // Works like the credits, with many values and suggestions, but asks for them with the keyword
    // for characters.
    AddField<TAlmanexCharacterLookupDataField>(dfCharacters, Literal("dfCharacters"), book("strkBook_MetaInfo_Characters"), true, 150, 1, main, itemsAndSections, -1, -1, ftSingle, kManyValues, true, false, QStringLiteral("characters"), suggestions, false);

    addCredit(dfTranslator, "dfTranslator", book("strkBook_MetaInfo_Translator"), true);
    addCredit(dfCoverDesigner, "dfCoverDesigner", book("strkBook_MetaInfo_CoverDesigner"), true);
    addCredit(dfEditor, "dfEditor", book("strkBook_MetaInfo_Editor"), true);
    // Artist, inker, colorist, letterer, penciler and writer take their names from the book
    // module. Their rows in kLocalizedComicNames use the book source with the same keys, so the
    // names stay the same kind of text after a language change.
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
    // The three user roles have no suggestions.
    addCredit(dfUserRole1, "dfUserRole1", Name("strkComic_MetaInfo_UserRole1", "User Role 1"), false);
    addCredit(dfUserRole2, "dfUserRole2", Name("strkComic_MetaInfo_UserRole2", "User Role 2"), false);
    addCredit(dfUserRole3, "dfUserRole3", Name("strkComic_MetaInfo_UserRole3", "User Role 3"), false);

    AddField<TIntegerDataField>(dfQuantity, Literal("dfQuantity"), Name("strkComic_MetaInfo_Quantity", "Quantity"), true, 30, 1, personal, items, true);
    AddField<TBooleanDataField>(dfReadIt, Literal("dfReadIt"), Name("kComic_MetaInfo_Readit", "Read It"), true, 50, 1, personal, itemsAndSections, -1, true);
    AddField<TDateDataField>(dfReadingDate, Literal("dfReadingDate"), Name("kComic_MetaInfo_ReadingDate", "Reading Date"), true, 100, 1, personal, itemsAndSections, true);
    AddField<TLookupDataField>(dfReadingYear, Literal("dfReadingYear"), Name("kComic_MetaInfo_ReadingYear", "Reading Year"), true, 120, -1, personal, items, -1, ftSingle, kOneValue, true);
    AddField<TIntegerDataField>(dfReadTimes, Literal("dfReadTimes"), Name("kComic_MetaInfo_ReadTimes", "Read Times"), true, 50, 1, personal, itemsAndSections, true);

    // The price, store and purchase fields keep their book texts but are placed in the Value
    // group, which exists only once InitComicFields has appended it.
    AddField<TFloatDataField>(dfPurchasePrice, Literal("dfPurchasePrice"), book("strkBook_MetaInfo_PurchasePrice"), true, 100, 1, value, items, true);
    AddField<TFloatDataField>(dfCurrentPrice, Literal("dfCurrentPrice"), book("strkBook_MetaInfo_CurrentPrice"), true, 100, 1, value, items, true);
    AddField<TFloatDataField>(dfCoverPrice, Literal("dfCoverPrice"), book("strkBook_MetaInfo_CoverPrice"), true, 100, 1, value, items, true);
    AddField<TSortLookupDataField>(dfStore, Literal("dfStore"), book("strkBook_MetaInfo_Store"), true, 100, 1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TDateDataField>(dfPurchaseDate, Literal("dfPurchaseDate"), book("strkBook_MetaInfo_PurchaseDate"), true, 100, 1, value, items, true);
    AddField<TLookupDataField>(dfPurchaseYear, Literal("dfPurchaseYear"), book("strkBook_MetaInfo_PurchaseYear"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true);
    AddField<TStringDataField>(dfGraderNotes, Literal("dfGraderNotes"), Name("strGraderNotes", "Grader Notes"), true, 100, 1, value, itemsAndSections, -1, true);
    // Stored as a number whose text is found by position, so the texts must stay in the order of
    // KeyComicName. It belongs to no list type; dfDynKeyComic further down is the field that
    // applies to comics. Grade, slabbed, label type and page quality are split in two in the same
    // way.
    AddField<TEnumeratedDataField>(dfKeyComic, Literal("dfKeyComic"), Name("strKeyComic", "Key Comic"), false, 50, 1, value, noLists, Descriptions(KeyComicName, kKeyComicCount), true);
    // One comic can fall under several key categories, and dfSignedBy below likewise takes several
    // people.
    AddField<TSortLookupDataField>(dfKeyCategory, Literal("dfKeyCategory"), Name("strKeyCatgeory", "Key Category"), true, 150, 1, value, items, -1, ftSingle, kManyValues, true);
    AddField<TStringDataField>(dfKeyComicReason, Literal("dfKeyComicReason"), Name("strKeyComicReason", "Key Reason"), true, 100, 1, value, itemsAndSections, -1, true);
    AddField<TPersonLookupDataField>(dfSignedBy, Literal("dfSignedBy"), Name("strSignedBy", "Signed By"), true, 100, 1, value, items, -1, ftSingle, kManyValues, true);
    AddField<TSortLookupDataField>(dfGradingcompany, Literal("dfGradingcompany"), Name("strGradingcompany", "Grading Company"), true, 100, 1, value, items, -1, ftSingle, kOneValue, true);
    // Position 0 is the text for no grade, so the descriptions start one row before the first
    // entry of the grade pick list.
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

    // From here on come columns of pick lists, not fields of a comic: they have the lookup type
    // and no group.
    AddField<TBooleanDataField>(lfIgnoreMissing, Literal("lfIgnoreMissing"), Name("strIgnoreMissing", "Ignore Missing"), false, 50, 1, kNoGroup, lookup, -1, false);
    // The columns of the comic values have fixed names. Localize leaves them alone and renames
    // just lfIgnoreMissing of this block.
    AddField<TIntegerDataField>(lfComicValuefCovrPriceID, Literal("lfComicValuefCovrPriceID"), Literal("CovrPriceID"), false, 50, -1, kNoGroup, lookup, false);
    AddField<TStringDataField>(lfComicValueGrade, Literal("lfComicValueGrade"), Literal("Grade"), false, 50, 1, kNoGroup, lookup, -1, false);
    AddField<TFloatDataField>(lfComicValueValue, Literal("lfComicValueValue"), Literal("Value"), false, 50, 1, kNoGroup, lookup, false);
    AddField<TBooleanDataField>(lfComicValueSlabbed, Literal("lfComicValueSlabbed"), Literal("Slabbed"), false, 50, 1, kNoGroup, lookup, -1, false);
    AddField<TBooleanDataField>(lfComicValueStale, Literal("lfComicValueStale"), Literal("Stale"), false, 50, 1, kNoGroup, lookup, -1, false);

    // Called after Value and Comic are in the group list, so that the id group follows them, which
    // is the order Localize repeats.
    AddInternalFields();

    // The first of eight dynamic fields. Each has a pick list registered as dynamic in
    // AddComicPickLists, and the two flags have to be kept in step.
    auto* serieLetter = AddField<TLookupDataField>(dfDynSerieLetter, Literal("dfDynSerieLetter"), Name("strkComic_MetaInfo_SerieLetter", "Series Letter"), true, 100, 1, main, items, -1, ftSingle, kOneValue, false);
    serieLetter->SetIsDynamic(true);
    // Generic because the fields have different types: the grade is a sort lookup field, the
    // others passed here are plain lookup fields.
    const auto addDynamic = [&](auto* field) { field->SetIsDynamic(true); };
    // A grade shows its name but sorts by its number, so this field needs the sort type. Sorted as
    // plain text, a name would not follow the order of the grades.
    addDynamic(AddField<TSortLookupDataField>(dfDynGrade, Literal("dfDynGrade"), Name("strDynGrade", "Grade"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynKeyComic, Literal("dfDynKeyComic"), Name("strDynKeyComic", "Key Comic"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynSlabbed, Literal("dfDynSlabbed"), Name("strSlabbed", "Slabbed"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynSigned, Literal("dfDynSigned"), Name("strSigned", "Signed"), true, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynLabelType, Literal("dfDynLabelType"), Name("strLabelType", "Label Type"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    addDynamic(AddField<TLookupDataField>(dfDynPageQuality, Literal("dfDynPageQuality"), Name("strPageQuality", "Page Quality"), false, 100, 1, value, items, -1, ftSingle, kOneValue, true));
    // Has no stored counterpart among the fields above, unlike grade, key comic, slabbed, label
    // type and page quality.
    addDynamic(AddField<TLookupDataField>(dfCustomLabel, Literal("dfCustomLabel"), Name("strCustomLabel", "Custom Label"), true, 120, -1, value, items, -1, ftSingle, kOneValue, true));

    AddField<TCreditDataField>(dfAllCredits, Literal("dfAllCredits"), Name("strAllCreators", "All Creators"), true, 100, 1, credits, itemsAndSections, 1, -1, ftSingle, kManyValues, true, true);
    // Joins the person list here and not through kCreditPersonFields, so it comes before the roles
    // added by InitComicFields. Adding it to that table as well would register it twice.
    mLookupListInfoList->AddField(dfEditor, dfAllCredits);

    // These three start with fixed English names. Their rows in kLocalizedComicNames give them
    // language texts once Localize has run.
    AddField<TCovrPriceField>(dfCovrPrice, Literal("dfCovrPrice"), Literal("Value Ribbon"), true, 100, 1, value, items, false);
    AddField<TCovrPriceField>(dfValue, Literal("dfValue"), Literal("Value"), true, 100, 1, value, items, false);
    AddField<TCovrPriceField>(dfCovrPriceValue, Literal("dfCovrPriceValue"), Literal("CovrPrice Value"), true, 100, 1, value, items, false);
}

// Adds the id and the bookkeeping fields that share its group.
void TComicMetaInfo::AddInternalFields()
{
    const TListTypeSet items{kListTypeMain};
    const TListTypeSet itemsAndSections{kListTypeMain, kListTypeSection};
    const TListTypeSet noLists;
    // Makes the id field and returns the index of its group, so it must run before the fields
    // below, which are created with that index.
    const int internal = AddIDField();
    AddField<TDateDataField>(BookFieldID::dfLastModified, Literal("dfLastModified"), LangText(QStringLiteral("IDS_140"), QStringLiteral("Last Modified")), true, 150, -1, internal, items, false);
    AddField<TDateDataField>(BookFieldID::dfDateAdded, Literal("dfDateAdded"), Name("strDateAdded", "Date Added"), true, 150, -1, internal, items, false);
    // The id applies to stories too, but only once the fields of its group
    // that are comics-only exist.
    if (TDataField* id = mFieldList->getField(dfID)) {
        // The set is a copy, so it has to be written back to take effect. Including the section
        // type keeps the types the id already has.
        TListTypeSet types = id->ListTypes();
        types.Include(kListTypeSection);
        id->SetListTypes(types);
    }
    AddField<TStringDataField>(BookFieldID::dfThumbFilePath, Literal("dfThumbFilePath"), LangText(QStringLiteral("IDS_142"), QStringLiteral("Thumbnail")), false, 150, 1, internal, items, -1, false);
    // The comic id applies to stories too. The last received revision below is registered without
    // a list type, and the series id applies to comics only.
    AddField<TIntegerDataField>(dfQZComicID, Literal("dfQZComicID"), Name("strkComic_MetaInfo_QZComicID", "QZOnline Comic ID"), false, 100, 1, internal, itemsAndSections, false);
    AddField<TIntegerDataField>(dfQZComicLastReceivedRevision, Literal("dfQZComicLastReceivedRevision"), Name("strkComic_MetaInfo_QZComicLastReceivedVersion", "QZOnline Comic Last Received Revision"), false, 100, 1, internal, noLists, false);
    AddField<TIntegerDataField>(dfQZSeriesID, Literal("dfQZSeriesID"), Name("strBook_MetaInfo_KvxSeriesID", "QZOnline Series ID"), false, 100, 1, internal, items, false);
}

// Registers a pick list for each comic lookup field that the book part does not serve. An entry
// joins a list id, a name, the list itself and the field it serves; Localize and the loops in
// InitComicFields later find entries by that field.
void TComicMetaInfo::AddComicPickLists()
{
    // With an owner that is not a comic root the cast gives null. The same happens when this runs
    // while the owner is still inside a base class constructor, since its dynamic type is then the
    // base.
    auto* root = dynamic_cast<TComicRoot*>(mOwner);
    // Calls the given getter on the root, or yields null without one, so the entries are
    // registered either way. The stated return type is needed because the getters may return
    // different list classes, which convert to the common base here.
    const auto list = [root](auto member) -> TLookupList* { return root ? (root->*member)() : nullptr; };
    // The new entry is handed over to the registry, which owns it from then on. The pointer that
    // comes back is just borrowed to set the dynamic flag.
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
    // Signed by, grading company and key category are the three lists in the personal group; the
    // other lists registered here go to the main group.
    addInfo(ComicListID::SignedBy, Name("strSignedBy", "Signed By"), list(&TComicRoot::SignedByList), dfSignedBy, kPersonalLists, false);
    addInfo(ComicListID::GradingCompany, Name("strGradingcompany", "Grading Company"), list(&TComicRoot::GradingCompanyList), dfGradingcompany, kPersonalLists, false);
    addInfo(ComicListID::KeyCategory, Name("strKeyCatgeory", "Key Category"), list(&TComicRoot::KeyCategoryList), dfKeyCategory, kPersonalLists, false);
    // The last eight lists are dynamic and match the eight fields marked dynamic in
    // AddComicFields.
    addInfo(ComicListID::DynSerieLetter, Name("strkComic_MetaInfo_SerieLetter", "Series Letter"), list(&TComicRoot::DynSerieLetterList), dfDynSerieLetter, kMainLists, true);
    addInfo(ComicListID::DynGrade, Name("strDynGrade", "Grade"), list(&TComicRoot::DynGradeList), dfDynGrade, kMainLists, true);
    addInfo(ComicListID::DynKeyComic, Name("strDynKeyComic", "Key Comic"), list(&TComicRoot::DynKeyComicList), dfDynKeyComic, kMainLists, true);
    addInfo(ComicListID::DynSlabbed, Name("strSlabbed", "Slabbed"), list(&TComicRoot::DynSlabbedList), dfDynSlabbed, kMainLists, true);
    addInfo(ComicListID::DynSigned, Name("strSigned", "Signed"), list(&TComicRoot::DynSignedList), dfDynSigned, kMainLists, true);
    addInfo(ComicListID::DynLabelType, Name("strLabelType", "Label Type"), list(&TComicRoot::DynLabelTypeList), dfDynLabelType, kMainLists, true);
    // A dynamic list like its neighbours, although neither its id nor its field has the prefix the
    // others carry.
    addInfo(ComicListID::CustomLabel, Name("strCustomLabel", "Custom Label"), list(&TComicRoot::CustomLabelList), dfCustomLabel, kMainLists, true);
    addInfo(ComicListID::DynPageQuality, Name("strDynPageQuality", "Page Quality"), list(&TComicRoot::DynPageQualityList), dfDynPageQuality, kMainLists, true);
}

// Assigns the defaults for columns, grouping, sorting, quick search and prefilling. The values are
// field ids, so no field object has to exist yet.
void TComicMetaInfo::SetComicPresets()
{
    // The position of an entry in the outer list counts, so empty entries must stay as
    // placeholders. Index 2 holds series, issue, full title and publisher, index 3 the columns
    // with the issue number, index 4 the title alone.
    mDefaultColumnFields = {{}, {}, {dfSeries, dfIssue, dfFullTitle, dfPublisher}, {dfSeries, dfIssueNr, dfIssueExt, dfPublisher}, {dfTitle}};
    mDefaultColumnFieldsName = QStringLiteral("Inkvault");
    // Five positions again, matching the column defaults. An inner list is one grouping and may
    // have more than one level: the second entry at index 2 groups by series letter and then by
    // series. Index 2 offers nine groupings, index 4 six, and the others none.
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
    // The ten fields chosen by default. Each of them also occurs in mPrefillFields below, and an
    // addition here should be made there too.
    mPrefillFieldPresets = {dfGrade, dfQuantity, dfGradingcompany, dfSlabbed, dfLocation, dfOwner, dfStore, dfTag, dfPurchasePrice, dfPurchaseDate};
    // Emptied explicitly, so that no name set by the book part stays attached to the comic
    // presets.
    mDefaultPrefillFieldsName.clear();
    // The fields that can be prefilled. Grade, slabbed, label type and page quality appear with
    // their stored field, not with the dynamic one used for lists.
    mPrefillFields = {dfFormat,        dfSeriesGroup,    dfLocation,     dfQuantity,    dfMyRating,   dfCrossover,
                      dfStoryArc,      dfSubTitle,       dfTitle,        dfGenre,       dfCountry,    dfLanguage,
                      dfAge,           dfColor,          dfOwner,        dfReadIt,      dfReadingDate, dfNotes,
                      dfTag,           dfBaggedDate,     dfGrade,        dfCurrentPrice, dfSlabbed,   dfGradingcompany,
                      dfCertNumber,    dfSignedBy,       dfPurchasePrice, dfPurchaseDate, dfStore,    dfPageCount,
                      dfGraderNotes,   dfLabelType,      dfCustomLabel,  dfPageQuality};
}

// Appends the credit fields in the editors' order, which differs from the order they were created
// in. The list is not emptied first, and the result of getField is passed on unchecked, so each id
// in kCreditEditorOrder must have been registered by AddComicFields.
void TComicMetaInfo::GetCreditList(TDataRefList& list)
{
    for (int fieldID : kCreditEditorOrder)
        list.Add(mFieldList->getField(fieldID));
}

QString TComicMetaInfo::DefaultMainGroupFields()
{
    // Each arg call fills the lowest numbered placeholder left, which gives "2 5 25 31": the
    // numbers in one string, separated by single spaces.
    return QStringLiteral("%1 %2 %3 %4").arg(2).arg(5).arg(25).arg(31);
}

// --- Names after a language change ---

void TComicMetaInfo::Localize()
{
    // Must come first, since the comic group names are appended behind those of the book. It has
    // to leave the group list without the comic groups, or they would be in there twice.
    TBookItemMetaInfo::Localize();
    // Only names and descriptions are replaced. The field objects stay, along with the group
    // indexes they were created with.
    LocalizeComicFields();
    // Appended in the order Init made them, behind the book groups.
    mFieldGroupList.append(Name("strkComic_MetaInfoGroup_Value", "Value"));
    // Swapping this with the line above would show the fields of one group under the heading of
    // the other, because the fields refer to groups by number.
    mFieldGroupList.append(Name("strkComic_MetaInfoGroup_Comic", "Comic"));
    // The id group is third behind the book groups, as it was when AddInternalFields created it.
    AddIDGroup();
    LocalizeComicPickLists();
}

// Reads the texts at the moment of the call, so the new language must already be active. Rows
// whose field is not registered are passed over.
void TComicMetaInfo::LocalizeComicFields()
{
    for (const TLocalizedName& entry : kLocalizedComicNames)
        if (TDataField* field = mFieldList->getField(entry.fieldID))
            field->SetDefaultName(TextOf(entry.source, entry.key, entry.english));

    // Replaces the whole set of texts of an enumerated field. The cast gives null both for an
    // unknown id and for a field of another type, and in either case nothing happens.
    const auto describe = [this](int fieldID, const QStringList& names) {
        if (auto* field = dynamic_cast<TEnumeratedDataField*>(mFieldList->getField(fieldID)))
            field->UpdateDescriptions(names);
    };
    // Uses the same functions and counts as AddComicFields, so a stored number keeps its meaning
    // and just its text changes.
    describe(dfGrade, Descriptions(GradeName, kGradeCount));
    describe(dfKeyComic, Descriptions(KeyComicName, kKeyComicCount));
    describe(dfLabelType, Descriptions(LabelTypeName, kLabelTypeCount));
    describe(dfPageQuality, Descriptions(PageQualityName, kPageQualityCount));

    // A pick-list column that is not in the table, so it is renamed separately, with the key it
    // was created with.
    if (TDataField* field = mFieldList->getField(lfIgnoreMissing))
        field->SetDefaultName(Name("strIgnoreMissing", "Ignore Missing"));
}

// Renames the entries, not the lists behind them, so the contents of the lists are untouched. Only
// the ten lists in the table are handled here.
void TComicMetaInfo::LocalizeComicPickLists()
{
    for (const TLocalizedName& entry : kLocalizedComicListNames)
        if (TLookupListInfo* info = mLookupListInfoList->getListInfoFromFieldID(entry.fieldID))
            info->SetDefaultName(TextOf(entry.source, entry.key, entry.english));
}

// --- The user fields of old collection files ---

void TComicMetaInfo::AddOldUserDefinedFieldsToFieldList()
{
    // Registers two person fields and two text fields, so that the values in old files have a
    // field to be read into. They belong to no group and are meant to be taken out again with
    // RemoveOldUserDefinedFieldsFromFieldList.
    const TListTypeSet items{kListTypeMain};
    // A read that stopped on a data error leaves them; they are made once.
    const auto missing = [this](int fieldID) { return mFieldList->getField(fieldID) == nullptr; };
    // Each field is tested separately, so a partly filled registry is completed without creating
    // duplicates.
    if (missing(dfUserLookupObsolete1))
        AddField<TPersonLookupDataField>(dfUserLookupObsolete1, Literal("dfUserLookupObsolete1"), BookName("strkBook_MetaInfo_UserLookup1"), true, 100, 1, kNoGroup, items, -1, ftSingle, kOneValue, true);
    if (missing(dfUserLookupObsolete2))
        AddField<TPersonLookupDataField>(dfUserLookupObsolete2, Literal("dfUserLookupObsolete2"), BookName("strkBook_MetaInfo_UserLookup2"), true, 100, 1, kNoGroup, items, -1, ftSingle, kOneValue, true);
    if (missing(dfUserTextObsolete1))
        AddField<TStringDataField>(dfUserTextObsolete1, Literal("dfUserTextObsolete1"), BookName("strkBook_MetaInfo_UserText1"), true, 100, 1, kNoGroup, items, -1, true);
    if (missing(dfUserTextObsolete2))
        AddField<TStringDataField>(dfUserTextObsolete2, Literal("dfUserTextObsolete2"), BookName("strkBook_MetaInfo_UserText2"), true, 100, 1, kNoGroup, items, -1, true);

    // The book root is enough here, as it holds both obsolete lists. For another kind of owner the
    // cast is null and the entries are registered without a list.
    auto* root = dynamic_cast<TBookItemRoot*>(mOwner);
    const auto addInfo = [this](int id, const char* key, TLookupList* list, int fieldID) {
        // Tested by field id, like the fields above, so a repeated call does not add a second
        // entry.
        if (!mLookupListInfoList->getListInfoFromFieldID(fieldID))
            mLookupListInfoList->AddListInfo(
                std::make_unique<TLookupListInfo>(mOwner, id, BookName(key), list, fieldID, kNoGroup, -1));
    };
    // The text fields need no such entry; pick lists exist just for the two person fields.
    addInfo(kUserLookupObsolete1ListID, "strkBook_MetaInfo_UserLookup1", root ? root->UserLookupObsolete1List() : nullptr, dfUserLookupObsolete1);
    addInfo(kUserLookupObsolete2ListID, "strkBook_MetaInfo_UserLookup2", root ? root->UserLookupObsolete2List() : nullptr, dfUserLookupObsolete2);
}

// Undoes the registration above. Values read into the obsolete fields must have been carried over
// before this call, because the person items are freed here.
void TComicMetaInfo::RemoveOldUserDefinedFieldsFromFieldList()
{
    // The registry's own root is the one being read (also when it is not the
    // open collection, as in a merge).
    auto* root = dynamic_cast<TBookItemRoot*>(mOwner);
    // A text field has no pick list, so taking out the field is all there is to do.
    RemoveField(dfUserTextObsolete1);
    RemoveField(dfUserTextObsolete2);
    // The order is entry, field, then contents: by the time the list is emptied, no registered
    // entry or field refers to it any more.
    RemoveListInfoOf(dfUserLookupObsolete1);
    RemoveField(dfUserLookupObsolete1);
    // Frees the items, while the list object stays with the root and can be filled again by a
    // later read. Both the root and the list may be null, hence the two tests.
    if (root && root->UserLookupObsolete1List())
        root->UserLookupObsolete1List()->ClearAndFree();
    // The second person field follows the same order as the first.
    RemoveListInfoOf(dfUserLookupObsolete2);
    RemoveField(dfUserLookupObsolete2);
    if (root && root->UserLookupObsolete2List())
        root->UserLookupObsolete2List()->ClearAndFree();
}

// Does nothing when the field is not registered, so the removal may run without a preceding
// registration or a second time.
void TComicMetaInfo::RemoveField(int fieldID)
{
    if (TDataField* field = mFieldList->getField(fieldID))
        mFieldList->Extract(field);
}

// Takes out the whole entry, not just this field's part in it. It therefore suits a list that
// serves a single field, as the two obsolete person lists do; used on the shared credit or year
// list it would cut off the other fields too.
void TComicMetaInfo::RemoveListInfoOf(int fieldID)
{
    if (TLookupListInfo* info = mLookupListInfoList->getListInfoFromFieldID(fieldID))
        mLookupListInfoList->Extract(info);
}
