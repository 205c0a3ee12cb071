/*
 * Supplies the names of book fields, comic fields, grades, collection states and messages by key
 * or by index. The tables of keys with English design texts first go into a language table; the
 * Update functions then copy the current texts from that table into one process-wide store, and
 * the lookup functions read only that store or the fixed English arrays. Grade names are put
 * together during the copy from condition names of the book module, so UpdateBookTexts has to run
 * before UpdateComicTexts. After a change of language the Update functions must run again, as the
 * store keeps its own copies.
 */
#include "services/LocalisedTexts.h"

#include "services/cLangTable.h"
#include "services/dLocalisation.h"

#include <QHash>
#include <array>

namespace {

// The book module's names, in the order UpdateBookTexts copies them.
constexpr TLangDesignText kBookTexts[] = {
    {"strkBook_MetaInfoLLGroup_User", "User Defined"},
    {"strkBook_MetaInfoLLGroup_Personal", "Personal"},
    {"strkBook_MetaInfoLLGroup_Credits", "Credits"},
    {"strkBook_MetaInfoLLGroup_Details", "Details"},
    {"strkBook_MetaInfoGroup_UserDefined", "User Defined"},
    {"strkBook_MetaInfoGroup_Loan", "Loan"},
    {"strkBook_MetaInfoGroup_Personal", "Personal"},
    {"strkBook_MetaInfoGroup_Credits", "Credits"},
    {"strkBook_MetaInfoGroup_Images", "Images"},
    {"strkBook_Frequency_Irregular", "Irregular"},
    {"strkBook_Frequency_Yearly", "Yearly"},
    {"strkBook_Frequency_Quarterly", "Quarterly"},
    {"strkBook_Frequency_Monthly", "Monthly"},
    {"strkBook_Frequency_BiWeekly", "Bi-Weekly"},
    {"strkBook_Frequency_Weekly", "Weekly"},
    {"strkBook_Frequency_Daily", "Daily"},
    {"strkBook_Language_Danisch", "Danish"},
    {"strkBook_Language_Swedish", "Swedish"},
    {"strkBook_Language_Italian", "Italian"},
    {"strkBook_Language_Russian", "Russian"},
    {"strkBook_Language_Spanish", "Spanish"},
    {"strkBook_Language_French", "French"},
    {"strkBook_Language_German", "German"},
    {"strkBook_Language_English", "English"},
    {"strkBook_Language_Dutch", "Dutch"},
    {"strkBook_Condition_Poor", "Poor"},
    {"strkBook_Condition_Fair", "Fair"},
    {"strkBook_Condition_Good", "Good"},
    {"strkBook_Condition_VeryGood", "Very Good"},
    {"strkBook_Condition_Fine", "Fine"},
    {"strkBook_Condition_VeryFine", "Very Fine"},
    {"strkBook_Condition_NearMint", "Near Mint"},
    {"strkBook_Condition_Mint", "Mint"},
    {"strkBook_Country_Switzerland", "Switzerland"},
    {"strkBook_Country_Denmark", "Denmark"},
    {"strkBook_Country_Sweden", "Sweden"},
    {"strkBook_Country_Australia", "Australia"},
    {"strkBook_Country_India", "India"},
    {"strkBook_Country_Italy", "Italy"},
    {"strkBook_Country_Russia", "Russia"},
    {"strkBook_Country_Canada", "Canada"},
    {"strkBook_Country_Belgium", "Belgium"},
    {"strkBook_Country_Spain", "Spain"},
    {"strkBook_Country_France", "France"},
    {"strkBook_Country_Germany", "Germany"},
    {"strkBook_Country_UK", "Great Britain"},
    {"strkBook_Country_Netherlands", "Netherlands"},
    {"strkBook_Country_USA", "USA"},
    {"strkBook_MetaInfo_Quantity", "Quantity"},
    {"strkBook_MetaInfo_PublicationYear", "Publication Year"},
    {"strkBook_MetaInfo_PurchaseYear", "Purchase Year"},
    {"strkBook_MetaInfo_Location", "Location"},
    {"strkBook_MetaInfo_UserLookup2", "User Lookup 2"},
    {"strkBook_MetaInfo_UserLookup1", "User Lookup 1"},
    {"strkBook_MetaInfo_UserText2", "User Text 2"},
    {"strkBook_MetaInfo_UserText1", "User Text 1"},
    {"strkBook_MetaInfo_Rare", "Rare"},
    {"strkBook_MetaInfo_Complete", "Complete"},
    {"strkBook_MetaInfo_ISBN", "ISBN"},
    {"strkBook_MetaInfo_Frequency", "Frequency"},
    {"strkBook_MetaInfo_IssueCount", "Number of Issues"},
    {"strkBook_MetaInfo_KvxSeriesID", "QZOnline Series ID"},
    {"strkBook_MetaInfo_StartPage", "Start Page"},
    {"strkBook_MetaInfo_PublicationDate", "Publication Date"},
    {"strkBook_MetaInfo_IssueNr", "Issue Nr"},
    {"strkBook_MetaInfo_ReadingYear", "Reading Year"},
    {"strkBook_MetaInfo_ReadingDate", "Reading Date"},
    {"strkBook_MetaInfo_SubmissionDate", "Submission Date"},
    {"strkBook_MetaInfo_ReadTimes", "Read Times"},
    {"strkBook_MetaInfo_ReadIt", "Read It"},
    {"strkBook_MetaInfo_Duedate", "Due Date"},
    {"strkBook_MetaInfo_Loandate", "Loan Date"},
    {"strkBook_MetaInfo_Loaner", "Loaner"},
    {"strkBook_MetaInfo_Plot", "Plot"},
    {"strkBook_MetaInfo_Notes", "Notes"},
    {"strkBook_MetaInfo_Owner", "Owner"},
    {"strkBook_MetaInfo_Condition", "Condition"},
    {"strkBook_MetaInfo_MyRating", "Rating"},
    {"strkBook_MetaInfo_PageCount", "Nr of Pages"},
    {"strkBook_MetaInfo_PurchaseDate", "Purchase Date"},
    {"strkBook_MetaInfo_Volume", "Volume"},
    {"strkBook_MetaInfo_Store", "Store"},
    {"strkBook_MetaInfo_CoverPrice", "Cover Price"},
    {"strkBook_MetaInfo_CurrentPrice", "Current Value"},
    {"strkBook_MetaInfo_PurchasePrice", "Purchase Price"},
    {"strkBook_MetaInfo_Language", "Language"},
    {"strkBook_MetaInfo_SubTitle", "Sub Title"},
    {"strkBook_MetaInfo_Editor", "Editor"},
    {"strkBook_MetaInfo_CoverDesigner", "Cover Artist"},
    {"strkBook_MetaInfo_Writer", "Writer"},
    {"strkBook_MetaInfo_Penciler", "Penciler"},
    {"strkBook_MetaInfo_Letterer", "Letterer"},
    {"strkBook_MetaInfo_Colorist", "Colorist"},
    {"strkBook_MetaInfo_Inker", "Inker"},
    {"strkBook_MetaInfo_Artist", "Artist"},
    {"strkBook_MetaInfo_Photographer", "Photographer"},
    {"strkBook_MetaInfo_Translator", "Translator"},
    {"strkBook_MetaInfo_Illustrator", "Illustrator"},
    {"strkBook_MetaInfo_BackCover", "Back Cover"},
    {"strkBook_MetaInfo_FrontCover", "Front Cover"},
    {"strkBook_MetaInfo_Country", "Country"},
    {"strkBook_MetaInfo_Printer", "Printed By"},
    {"strkBook_MetaInfo_Publisher", "Publisher"},
    {"strkBook_MetaInfo_Author", "Author"},
    {"strkBook_MetaInfo_Format", "Format"},
    {"strkBook_MetaInfo_Series", "Series"},
    {"strkBook_MetaInfo_Characters", "Character"},
    {"strkBook_MetaInfo_Links", "Links"},
    {"strkBook_MetaInfo_Genre", "Genre"},
    {"strkBook_MetaInfo_Tag", "Tag"},
    {"strkBook_MetaInfo_InCollection", "In Collection"},
    {"strkBook_MetaInfo_TitleThe", "Title The"},
    {"strkBook_MetaInfo_TitleSort", "Title Sort"},
    {"strkBook_MetaInfo_Title", "Title"},
    {"strkBook_MetaInfo_CollectionStatus", "Collection Status"},
    {"strkBook_MetaInfo_Year", "Year"},
    {"strkBook_MetaInfo_AuthorFirstLetter", "Author First Letter"},
};

// The comic names of the global data module, in copy order.
constexpr TLangDesignText kComicTexts[] = {
    {"strkComic_MetaInfoGroup_Comic", "Comic"},
    {"strkComic_MetaInfoGroup_Value", "Value"},
    {"strkComic_MetaInfo_CoverSeparator", "Cover Separator"},
    {"strkComic_MetaInfo_CoverPenciler", "Cover Penciler"},
    {"strkComic_MetaInfo_CoverColorist", "Cover Colorist"},
    {"strkComic_MetaInfo_CoverInker", "Cover Inker"},
    {"strkComic_MetaInfo_CoverArtist", "Cover Artist"},
    {"strkComic_MetaInfo_Separator", "Separator"},
    {"strkComic_Genre_Horror", "Horror"},
    {"strkComic_Genre_Fantasy", "Fantasy"},
    {"strkComic_Genre_Adventure", "Adventure"},
    {"strkComic_Genre_Crime", "Crime"},
    {"strkComic_Genre_War", "War"},
    {"strkComic_Genre_Comedy", "Comedy"},
    {"strkComic_Genre_ScienceFiction", "Science Fiction"},
    {"strkComic_Genre_Thriller", "Thriller"},
    {"strkComic_MetaInfo_Quantity", "Quantity"},
    {"kComic_MetaInfo_Readit", "Read It"},
    {"kComic_MetaInfo_ReadingDate", "Reading Date"},
    {"kComic_MetaInfo_ReadingYear", "Reading Year"},
    {"kComic_MetaInfo_ReadTimes", "Read Times"},
    {"strkComic_MetaInfo_Issue", "Issue"},
    {"strkComic_MetaInfo_IssueExt", "Issue Ext"},
    {"strkComic_MetaInfo_Edition", "Edition"},
    {"strkComic_MetaInfo_Color", "Color"},
    {"strkComic_MetaInfo_SeriesGroup", "Series Group"},
    {"strkComic_MetaInfo_Age", "Age"},
    {"strkComic_MetaInfo_ComicID", "Comic ID"},
    {"strkComic_MetaInfo_ComicPagecount", "Comic Pages"},
    {"strkComic_MetaInfo_ComicPlot", "Comic Plot"},
    {"strkComic_MetaInfo_ComicSubtitle", "Comic Subtitle"},
    {"strkComic_MetaInfo_ComicTitle", "Comic Title"},
    {"strkComic_MetaInfo_QZComicID", "QZOnline Comic ID"},
    {"strkComic_MetaInfo_QZComicLastReceivedVersion", "QZOnline Comic Last Received Revision"},
    {"strBook_MetaInfo_KvxSeriesID", "QZOnline Series ID"},
    {"strkComic_MetaInfo_SerieLetter", "Series Letter"},
    {"strkComic_MetaInfo_Plotter", "Plotter"},
    {"strkComic_MetaInfo_Scripter", "Scripter"},
    {"strkComic_MetaInfo_Layouts", "Layouts"},
    {"strkComic_MetaInfo_Painter", "Painter"},
    {"strkComic_MetaInfo_EditorInChief", "Editor in Chief"},
    {"strkComic_MetaInfo_UserRole1", "User Role 1"},
    {"strkComic_MetaInfo_UserRole2", "User Role 2"},
    {"strkComic_MetaInfo_UserRole3", "User Role 3"},
    {"strkComic_MetaInfo_WraparoundCover", "Wraparound Cover"},
};

// Collection-state names by state, csNotInCollection (1) .. csSold (6).
constexpr TLangDesignText kCollectionStatusTexts[] = {
    {"strNotInCollection", "Not In Collection"},
    {"strWanted", "Wanted"},
    {"strInCollection", "In Collection"},
    {"strForSale", "For Sale"},
    {"strOnOrder", "On Order"},
    {"strSold", "Sold"},
};

// The other texts of the shared table that the global module copies; the
// messages keep "\n" for a line break in the table.
constexpr TLangDesignText kSharedTexts[] = {
    {"strkInvalidDate", "[Invalid]"},
    {"strkEmpty", "[EMPTY]"},
    {"strkNoFileName", "[New Collection]"},
    {"strkNoImageText", "No Image"},
    {"strkShr_MetaInfo_LoanNotes", "Loan Notes"},
    {"strkShr_MetaInfo_ReturnDate", "Return Date"},
    {"strkShr_MetaInfo_IsOverdue", "Overdue"},
    {"strkShr_MetaInfo_DueDate", "Due Date"},
    {"strkShr_MetaInfo_LoanDate", "Loan Date"},
    {"strkShr_MetaInfo_Loaner", "Loaned To"},
    {"strkShr_MetaInfoGroup_Personal", "Personal"},
    {"strkShr_MetaInfoGroup_Loan", "Loan"},
    {"strkShr_MetaInfoGroup_Main", "Main"},
    {"strkShr_LoadFromFile_NotFound", "The file \"%s\" was not found"},
    {"strkShr_LoadFromFile_Converted", "The collection \"%s\" has been successfully converted from an older version of %s.\\nThe original collection has been saved as \"%s\"."},
    {"strkShr_LoadFromFile_Corrupted", "Error reading from file %s.\\n%d items have been recovered from the corrupted file.\\nChoose \"File | Save\" from the menu to save the %d remaining items as a new file."},
    {"strkShr_LoadFromFile_Backup", "Error reading from file %s.\\n%d items can be recovered from the corrupted file.\\nWould you like to restore the automatic backup of this file created on %s ?"},
    {"strkShr_LoadFromFile_BackupFolderMissing", "Backup folder %s not found.\\nUsed %s instead."},
    {"strkShr_GenerateThumbnails", "This collection does not yet have thumbnail images for its covers.\\nWould you like to create them now?\\n\\nSelect \"Yes\" to start, or select \"No\" to continue without thumbnails.\\nSelect \"Tools | Maintenance | Repair Thumbnails\" to do this manually."},
};

// Keys of the shared table that only build other names.
constexpr TLangDesignText kGradePartTexts[] = {
    {"IDS_62", "N/A"},
    {"strComic_Condition_Incomplete", "Incomplete"},
    {"strComic_Condition_ExtremlyPoor", "Extremely Poor"},
    {"strComic_Condition_GemMint", "Gem Mint"},
    {"strComic_Key_No", "No"},
    {"strComic_Key_Minor", "Minor"},
    {"strComic_Key_Major", "Major"},
    {"strLanguageCode", "en"},
};

// From worst to best, in the same order as the enumeration Poor to Mint below; the grade rules use
// those values as indexes into this array. The texts themselves belong to the book table, not the
// shared one.
constexpr const char* kConditionKeys[kConditionCount] = {
    "strkBook_Condition_Poor", "strkBook_Condition_Fair", "strkBook_Condition_Good", "strkBook_Condition_VeryGood",
    "strkBook_Condition_Fine", "strkBook_Condition_VeryFine", "strkBook_Condition_NearMint", "strkBook_Condition_Mint",
};

// The position is the grade's index, not its value: index 5 is "1.5" and index 25 is "9.8". The
// last four entries are codes without a number. Each entry pairs with the rule at the same
// position in kGradeRules, so a change here needs the same change there.
constexpr const char* kGradeNumbers[kGradeCount] = {
    "0.0", "0.1", "0.3", "0.5", "1.0", "1.5", "1.8", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0", "5.5", "6.0",
    "6.5", "7.0", "7.5", "8.0", "8.5", "9.0", "9.2", "9.4", "9.6", "9.8", "9.9", "10.0", "NG", "PG", "CVR", "ART",
};

// How a grade's name is built from its number text.
enum class TGradeForm { NotApplicable, SharedKey, Plain, Between, Minus, Plus, Fixed };

// Which fields count depends on the form: Plain, Minus and Plus use condition, Between uses both
// conditions, SharedKey and Fixed use text. The defaults of -1 make ConditionName answer an empty
// text, so a rule can leave unused conditions out.
struct TGradeRule {
    TGradeForm form;
    int condition = -1;     // index into the condition names
    int nextCondition = -1; // the upper one of "a / b"
    const char* text = nullptr; // shared key or fixed English name
};

// Unscoped, so that the values convert to the int fields of TGradeRule without a cast. The order
// must stay that of kConditionKeys.
enum : int { Poor, Fair, Good, VeryGood, Fine, VeryFine, NearMint, Mint };

// One rule for each entry of kGradeNumbers, in the same order. Index 5 pairs "1.5" with Between,
// Fair, Good and gives "1.5 Fair / Good" in English; index 22 pairs "9.2" with Minus, NearMint and
// gives "9.2 Near Mint -". A row left out would shift every later grade to the wrong name, and the
// compiler accepts a list that is too short.
constexpr TGradeRule kGradeRules[kGradeCount] = {
    {TGradeForm::NotApplicable},
    {TGradeForm::SharedKey, -1, -1, "strComic_Condition_Incomplete"},
    {TGradeForm::SharedKey, -1, -1, "strComic_Condition_ExtremlyPoor"},
    {TGradeForm::Plain, Poor},
    {TGradeForm::Plain, Fair},
    {TGradeForm::Between, Fair, Good},
    {TGradeForm::Minus, Good},
    {TGradeForm::Plain, Good},
    {TGradeForm::Plus, Good},
    {TGradeForm::Between, Good, VeryGood},
    {TGradeForm::Minus, VeryGood},
    {TGradeForm::Plain, VeryGood},
    {TGradeForm::Plus, VeryGood},
    {TGradeForm::Between, VeryGood, Fine},
    {TGradeForm::Minus, Fine},
    {TGradeForm::Plain, Fine},
    {TGradeForm::Plus, Fine},
    {TGradeForm::Between, Fine, VeryFine},
    {TGradeForm::Minus, VeryFine},
    {TGradeForm::Plain, VeryFine},
    {TGradeForm::Plus, VeryFine},
    {TGradeForm::Between, VeryFine, NearMint},
    {TGradeForm::Minus, NearMint},
    {TGradeForm::Plain, NearMint},
    {TGradeForm::Plus, NearMint},
    {TGradeForm::Between, NearMint, Mint},
    {TGradeForm::Plain, Mint},
    {TGradeForm::SharedKey, -1, -1, "strComic_Condition_GemMint"},
    {TGradeForm::Fixed, -1, -1, "No Grade"},
    {TGradeForm::Fixed, -1, -1, "Individual Page"},
    {TGradeForm::Fixed, -1, -1, "Cover"},
    {TGradeForm::Fixed, -1, -1, "Original Art"},
};

// Indexed by the level that KeyComicName takes. The English texts for these keys are in
// kGradePartTexts, so a new key needs a row there as well.
constexpr const char* kKeyComicKeys[kKeyComicCount] = {"strComic_Key_No", "strComic_Key_Minor", "strComic_Key_Major"};

// Fixed English: these names are not translated.
constexpr const char* kLabelTypes[kLabelTypeCount] = {
    "", "Universal Grade", "Signature Series", "Qualified Grade", "Restored Grade", "Pedigree Grade",
    "Conserved Grade", "Signature Series Qualified", "Signature Series Restored", "Signature Series Conserved",
    "CBCS Certified", "CBCS Authentic Signature", "CBCS Verified Signature", "CBCS Restored Grade",
    "CBCS Verified Red Label (legacy)",
};

// Also fixed English, outside the language tables. Entry 0 is empty and stands for no name, so
// index 1 is "White" and 17 is "Brown / Brittle"; a new entry in the middle would change the
// meaning of every index after it.
constexpr const char* kPageQualities[kPageQualityCount] = {
    "", "White", "Off-White to White", "Off-White", "Cream to Off-White", "Cream", "Light Tan to Off-White",
    "Light Tan to Cream", "Light Tan", "Tan to Off-White", "Tan to Cream", "Tan", "Dark Tan to Off-White",
    "Dark Tan", "Brown to Off-White", "Brown to Tan", "Brown", "Brown / Brittle",
};

// The copies that the lookup functions answer from. The three maps use the table keys as they are
// spelled in the rows above, the three arrays use plain indexes. Until the matching Update
// function has run, the lookups give empty texts.
struct TTexts {
    QHash<QString, QString> book;
    QHash<QString, QString> comic;
    // Holds only the rows of kSharedTexts. Collection states and grade parts sit in the same
    // language table but are not copied here, so SharedText does not find "strWanted";
    // CollectionStatusName gives that name.
    QHash<QString, QString> shared;
    std::array<QString, kGradeCount> grades;
    std::array<QString, kKeyComicCount> keyComic;
    std::array<QString, kCollectionStatusCount> collectionStatus;
};

// The one store, built at the first call, so it can be used whatever the order in which other
// static objects are set up. That construction is thread-safe, but the contents have no lock: an
// Update function must not run while another thread reads names.
TTexts& Texts()
{
    static TTexts texts;
    return texts;
}

// Takes the rows by reference to an array, so their number comes from the type and a new row is
// copied without further changes. A second run replaces the value under each key, which is how a
// new language takes effect.
template <std::size_t N>
void Copy(const TLangTable& table, const TLangDesignText (&rows)[N], QHash<QString, QString>& into, bool withBreaks = false)
{
    for (const TLangDesignText& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        // Only the shared messages ask for the variant with breaks, as their rows write a line
        // break as a backslash and an n.
        into.insert(key, withBreaks ? table.GetTextWithBreaks(key) : table.GetText(key));
    }
}

QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

// Puts the number text and the rule's words together; only the words come from the language
// tables, while the number, the slash and the signs are the same in every language. The grade must
// lie within 0 to kGradeCount - 1, because both arrays are read without a check here; the loop in
// UpdateComicTexts keeps to that.
QString BuildGradeName(const TLangTable& shared, int grade)
{
    const TGradeRule& rule = kGradeRules[grade];
    const QString number = QString::fromLatin1(kGradeNumbers[grade]);
    // Read from the book map, not from the table passed in. When that map is not yet filled the
    // name is empty, and grade 7 would be stored as "2.0 " without "Good".
    const QString condition = ConditionName(rule.condition);
    switch (rule.form) {
    // The one form without its number: grade 0 is shown as "N/A" in English, not as "0.0 N/A".
    case TGradeForm::NotApplicable: return shared.GetText(QStringLiteral("IDS_62"));
    case TGradeForm::SharedKey: return number + QLatin1Char(' ') + shared.GetText(Key(rule.text));
    // Both values go into one arg call, which fills the places in a single pass, so a percent sign
    // with a digit inside a translated name is not taken for a place.
    case TGradeForm::Plain: return QStringLiteral("%1 %2").arg(number, condition);
    case TGradeForm::Between: return QStringLiteral("%1 %2 / %3").arg(number, condition, ConditionName(rule.nextCondition));
    case TGradeForm::Minus: return QStringLiteral("%1 %2 -").arg(number, condition);
    case TGradeForm::Plus: return QStringLiteral("%1 %2 +").arg(number, condition);
    // Uses a dash and the rule's own English text, as in "CVR - Cover", so these names stay the
    // same in every language.
    case TGradeForm::Fixed: return QStringLiteral("%1 - %2").arg(number, QString::fromLatin1(rule.text));
    }
    // The switch returns for each form; this line only gives the function a result for a value
    // outside the enumeration.
    return QString();
}

// Bounds-checked read of the stored names. The index is tested as an int before the cast, since a
// negative number cast to size_t would become a huge position. Outside the range the result is an
// empty text, so callers may pass an unset index such as -1.
template <std::size_t N>
QString At(const std::array<QString, N>& texts, int index)
{
    return index >= 0 && index < static_cast<int>(N) ? texts[static_cast<std::size_t>(index)] : QString();
}

// The same check for the fixed English arrays. The array's length is part of the parameter type,
// so no count has to be passed along and the bound follows the array.
template <std::size_t N>
QString AtFixed(const char* const (&texts)[N], int index)
{
    return index >= 0 && index < static_cast<int>(N) ? QString::fromLatin1(texts[index]) : QString();
}

} // namespace

// Only fills the table with keys and English texts; BookText finds them after UpdateBookTexts has
// copied them.
void AddBookDesignTexts(TLangTable& table)
{
    AddDesignTexts(table, kBookTexts);
}

// Four lists share one table, so a key must mean the same in all of them. kGradePartTexts belongs
// here although it is never copied as a list: BuildGradeName and the key comic names read its rows
// straight from the table.
void AddSharedDesignTexts(TLangTable& table)
{
    AddDesignTexts(table, kCollectionStatusTexts);
    AddDesignTexts(table, kSharedTexts);
    AddDesignTexts(table, kComicTexts);
    AddDesignTexts(table, kGradePartTexts);
}

// The rows go in before the registration, so the table already has its keys when it is made known
// under kSharedTableName. The name store is not touched; UpdateComicTexts and
// UpdateGlobalBaseTexts still have to follow.
void InitSharedTable(TLangTable& shared)
{
    AddSharedDesignTexts(shared);
    shared.Register(QString::fromLatin1(kSharedTableName), &dmLocalisation().siLangDisp);
}

// Condition names change with this call at once, because ConditionName reads the map each time.
// Grade names were put together earlier and keep the old words until UpdateComicTexts runs again.
void UpdateBookTexts(const TLangTable& book)
{
    Copy(book, kBookTexts, Texts().book);
}

// Needs the shared table as its argument and, for the condition words inside grade names, a book
// map already filled in the same language; otherwise a grade would mix two languages.
void UpdateComicTexts(const TLangTable& shared)
{
    TTexts& texts = Texts();
    Copy(shared, kComicTexts, texts.comic);
    // Every grade is rebuilt, not just the translated ones, so no entry keeps a word from the
    // previous language.
    for (int grade = 0; grade < kGradeCount; ++grade)
        texts.grades[static_cast<std::size_t>(grade)] = BuildGradeName(shared, grade);
    for (int level = 0; level < kKeyComicCount; ++level)
        texts.keyComic[static_cast<std::size_t>(level)] = shared.GetText(Key(kKeyComicKeys[level]));
}

// Fills the state names and the shared messages. Unlike the grades, these depend on nothing but
// the table passed in, so the call may come before or after the other Update functions.
void UpdateGlobalBaseTexts(const TLangTable& shared)
{
    TTexts& texts = Texts();
    texts.collectionStatus[0].clear(); // csUndefined has no name
    // The key list starts at state 1, hence the - 1: state 2 reads row 1, "strWanted".
    // kCollectionStatusCount therefore must not exceed the number of rows plus one, or the loop
    // would read past the list.
    for (int status = 1; status < kCollectionStatusCount; ++status)
        texts.collectionStatus[static_cast<std::size_t>(status)] = shared.GetText(Key(kCollectionStatusTexts[status - 1].key));
    Copy(shared, kSharedTexts, texts.shared, true);
}

// The key must match a row of kBookTexts exactly, including upper and lower case. An unknown key
// gives an empty text and no error, so a misspelt key shows up only as a missing name.
QString BookText(QStringView key)
{
    return Texts().book.value(key.toString());
}

// Not all keys here begin with "strkComic_": some rows start with "kComic_", and
// "strBook_MetaInfo_KvxSeriesID" is in this map while the similar "strkBook_MetaInfo_KvxSeriesID"
// is in the book map.
QString ComicText(QStringView key)
{
    return Texts().comic.value(key.toString());
}

// Messages come back with their "%s" and "%d" places still in them; the caller fills these in, in
// the order and number the row has.
QString SharedText(QStringView key)
{
    return Texts().shared.value(key.toString());
}

// Also called by BuildGradeName with -1 for rules without a condition, so the lower bound is
// needed as much as the upper one.
QString ConditionName(int index)
{
    return index >= 0 && index < kConditionCount ? BookText(Key(kConditionKeys[index])) : QString();
}

// Depends on no language table and works before any Update call: index 28 gives "NG".
QString GradeNumberText(int grade)
{
    return AtFixed(kGradeNumbers, grade);
}

// The whole name with its number, as in "4.0 Very Good" for index 11; empty before the first
// UpdateComicTexts.
QString GradeName(int grade)
{
    return At(Texts().grades, grade);
}

QString KeyComicName(int level)
{
    return At(Texts().keyComic, level);
}

// Index 0 and an index outside the list both give an empty text, so the result alone does not tell
// them apart.
QString LabelTypeName(int index)
{
    return AtFixed(kLabelTypes, index);
}

QString PageQualityName(int index)
{
    return AtFixed(kPageQualities, index);
}

// State 0 is inside the array but has its text cleared, so it gives the same empty answer as a
// state out of range.
QString CollectionStatusName(int status)
{
    return At(Texts().collectionStatus, status);
}
