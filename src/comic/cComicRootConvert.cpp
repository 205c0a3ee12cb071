// The comic root's conversion of older collection files: per-role person
// lists into the one credit list, free-text conditions into grades, and the
// saved favourites into the series' pull-list flags.
#include "comic/cComicRoot.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicTables.h"
#include "comic/ComicTexts.h"
#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "model/XmlValues.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/LocalisedTexts.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Brings data of older collections into the present model, in steps chosen by the file's version.
// RegisterPerRoleLists swaps the credit list's registry entry for ten per-role entries, which
// MergePerRoleListsIntoCredits later empties into the credit list before the single entry is put
// back. The other two steps turn condition texts into grade rows and saved favourites into flags
// on series. The role steps share the lookup registry in mMetaInfo and the lists in
// mObsoleteRoleLists, so the merge finds work only where per-role entries are registered.
constexpr int kLastPerRoleListsVersion = 310;
// The limits are inclusive: version 1930 is still converted, 1931 no longer.
constexpr int kLastConditionsVersion = 1930;
constexpr int kLastFavouritesFileVersion = 2170;

constexpr int kCreditListGroup = 2;


// The per-role lists of old files, in the order of ObsoleteRoleList:
// registry id, name, the role they serve.
struct TPerRoleList {
    int id;
    const char* key;
    const char* english;
    int fieldID;
};
// The position of a row, not its id, is the argument of ObsoleteRoleList, and the number of rows
// sets how many lists are made. The ids serve RestoreCreditListInfo, which uses them to recognise
// leftover entries.
constexpr TPerRoleList kPerRoleLists[] = {
    {10, "strkBook_MetaInfo_Translator", "Translator", dfTranslator},
    {23, "strkBook_MetaInfo_CoverDesigner", "Cover Artist", dfCoverDesigner},
    {24, "strkBook_MetaInfo_Editor", "Editor", dfEditor},
    {18, "strkBook_MetaInfo_Artist", "Artist", dfArtist},
    {19, "strkBook_MetaInfo_Inker", "Inker", dfInker},
    {20, "strkBook_MetaInfo_Colorist", "Colorist", dfColorist},
    {21, "strkBook_MetaInfo_Letterer", "Letterer", dfLetterer},
    {22, "strkBook_MetaInfo_Penciler", "Penciler", dfPenciler},
    {51, "strkBook_MetaInfo_Writer", "Writer", dfWriter},
    {56, "strkComic_MetaInfo_Separator", "Separator", dfSeparator},
};

// Cover roles that shared a per-role list with the story role.
constexpr std::pair<int, int> kSharedPerRoleFields[] = {
    {dfInker, dfCoverInker}, {dfColorist, dfCoverColorist}, {dfPenciler, dfCoverPenciler}, {dfSeparator, dfCoverSeparator}};

// The order in which the per-role lists join the credit list.
constexpr int kPerRoleMergeOrder[] = {dfTranslator, dfCoverDesigner, dfEditor, dfArtist, dfInker,
                                      dfColorist,   dfLetterer,      dfPenciler, dfWriter, dfSeparator};

// The roles the credit list serves besides its first, field 48.
constexpr int kCreditListFields[] = {dfTranslator,    dfCoverDesigner,  dfArtist,   dfInker,    dfColorist,
                                     dfLetterer,      dfPenciler,       dfWriter,   dfSeparator, dfCoverInker,
                                     dfCoverColorist, dfCoverPenciler,  dfCoverSeparator, dfPlotter, dfScripter,
                                     dfLayouts,       dfPainter,        dfEditorInChief, dfUserRole1, dfUserRole2,
                                     dfUserRole3,     dfCoverPainter};

QString RegistryText(const char* key, const char* english)
{
    // The book text is preferred; the comic text with its English wording is used only when the
    // book text comes back empty.
    const QString book = BookText(QString::fromLatin1(key));
    return book.isEmpty() ? ComicLangText(key, english) : book;
}

bool IsPerRoleListID(int id)
{
    return std::any_of(std::begin(kPerRoleLists), std::end(kPerRoleLists),
                       [id](const TPerRoleList& entry) { return entry.id == id; });
}

// --- Conditions to grades ---

constexpr int kFirstGrade = 1;
// The last row is included in the searches. Rows start at 1, which leaves 0 free to mean that no
// grade was found.
constexpr int kLastGrade = 31;

// The row whose number is the text, or is it with its "." written ",".
int GradeOfNumberText(const QString& text)
{
    for (int grade = kFirstGrade; grade <= kLastGrade; ++grade) {
        const QString number = GradeNumberText(grade);
        // The number is copied first because replace changes the string it is called on. A row
        // numbered "9.4" therefore answers to both "9.4" and "9,4".
        if (number == text || QString(number).replace(QLatin1Char('.'), QLatin1Char(',')) == text)
            return grade;
    }
    return 0;
}

int GradeOfName(const QString& text)
{
    for (int grade = kFirstGrade; grade <= kLastGrade; ++grade) {
        const QString name = GradeName(grade);
        // A row without a name is passed over, or an empty text would match it. The comparison is
        // exact, including upper and lower case.
        if (!name.isEmpty() && name == text)
            return grade;
    }
    return 0;
}

// The row whose number, without its "." and padded to three digits, is the
// code ("094" is 9.4, "100" is 10.0).
int GradeOfThreeDigitCode(const QString& code)
{
    // The padding matters for numbers below 10: "0.5" becomes "05" and then "005", while "10.0"
    // becomes "100" and needs none.
    for (int grade = kFirstGrade; grade <= kLastGrade; ++grade)
        if (GradeNumberText(grade).remove(QLatin1Char('.')).rightJustified(3, QLatin1Char('0')) == code)
            return grade;
    return 0;
}

// The condition words of the language, alone or after their three-digit
// code, best first.
int GradeOfConditionWord(const QString& text)
{
    struct TWord {
        int condition; // index of ConditionName
        const char* code;
        int grade;
    };
    // Each row ties a condition name to its code and grade row. If a language uses the same word
    // for two conditions, the earlier and better one wins.
    static constexpr TWord kWords[] = {{7, "100", 26}, {6, "094", 23}, {5, "080", 19}, {4, "060", 15},
                                       {3, "040", 11}, {2, "020", 7},  {1, "010", 4},  {0, "005", 3}};
    for (const TWord& word : kWords) {
        const QString name = ConditionName(word.condition);
        // With no word for this condition an empty text would equal it, so the row is skipped.
        if (name.isEmpty())
            continue;
        if (text == name || text == QString::fromLatin1(word.code) + QLatin1Char(' ') + name)
            return word.grade;
    }
    return 0;
}

QString FirstMatch(const QRegularExpression& pattern, const QString& text)
{
    // Returns the whole match. Text tested by a lookahead or lookbehind isn't part of it, so
    // neighbouring spaces or brackets are left out. The patterns used here can't match nothing, so
    // an empty result means no match.
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

struct TConditionGrade {
    int grade = 0;
    // Only a grade found in the name's digits (or none) keeps the name as notes.
    bool nameToNotes = false;
};

// Tries the most exact readings first: the whole name as a number, as a grade name or as a
// condition word, then a code at the start of the sort name. Only when all of these fail does it
// look for digits within the name, where other words may stand around them.
TConditionGrade GradeOfCondition(const QString& name, const QString& sortName)
{
    static const QRegularExpression kCodeAtStart(QStringLiteral("^(100|0[0-9][0-9])(?=\\W|$)"));
    static const QRegularExpression kWholeNumber(QStringLiteral("^([1-9]|10)$"));
    static const QRegularExpression kDecimal(QStringLiteral("(?<=\\W|^)([0-9]|10)[,.][0-9](?=\\W|$)"));
    static const QRegularExpression kCode(QStringLiteral("(?<=\\W|^)(100|0[0-9][0-9])(?=\\W|$)"));

    TConditionGrade result;
    result.grade = GradeOfNumberText(name);
    if (result.grade == 0)
        result.grade = GradeOfName(name);
    if (result.grade == 0)
        result.grade = GradeOfConditionWord(name);
    if (result.grade == 0) {
        // The sort name can hold the code when the displayed name doesn't: "094 Near Mint" gives
        // "094", which is the row numbered 9.4.
        const QString code = FirstMatch(kCodeAtStart, sortName.trimmed());
        if (!code.isEmpty())
            result.grade = GradeOfThreeDigitCode(code);
    }
    // The name was fully accounted for by its grade, so it isn't kept as notes.
    if (result.grade != 0)
        return result;

    const QString whole = FirstMatch(kWholeNumber, name.trimmed());
    // A bare "9" isn't equal to "9.0", so the decimal is added before the row is looked up. The
    // max turns a negative answer into 0, the mark for no grade, and the later attempts still run.
    if (!whole.isEmpty())
        result.grade = std::max(0, GradeRowOfNumber(whole + QStringLiteral(".0")));
    if (result.grade == 0) {
        // Finds a number among other words, such as "9.4" in "CGC 9.4 white". The limits on both
        // sides keep it from taking part of a longer number like "19.45". Only the first such
        // number is tried.
        const QString decimal = FirstMatch(kDecimal, name);
        if (!decimal.isEmpty())
            result.grade = GradeOfNumberText(decimal);
    }
    if (result.grade == 0) {
        // The last attempt takes a three-digit code anywhere in the name, such as "094" in "Grade
        // (094)".
        const QString code = FirstMatch(kCode, name);
        if (!code.isEmpty())
            result.grade = GradeOfThreeDigitCode(code);
    }
    // Set whether or not digits gave a grade, so a text that nothing recognised ends up with grade
    // 0 but survives in the grader notes.
    result.nameToNotes = !name.isEmpty();
    return result;
}

// --- Favourites ---

int XmlInteger(const TXmlElement& element, const QString& tag, int notANumber)
{
    bool ok = false;
    // toInt also fails on empty text and on numbers too large for an int, and the caller's own
    // marker is returned for those.
    const int value = GetXMLElementText(element, tag, true).trimmed().toInt(&ok);
    return ok ? value : notANumber;
}

// A file that is missing or not well-formed gives no document: a broken
// side file must not keep the collection from opening.
bool LoadXmlFile(TXmlDocument& document, const QString& path)
{
    // A missing file is normal and passes without a message; only a file that exists but can't be
    // read is logged.
    if (!SafeFileExists(path))
        return false;
    if (document.LoadFromFile(path))
        return true;
    LogMessage(QStringLiteral("Favourites file %1 not read: %2").arg(path, document.ErrorText()), false, kLogError,
               CurrentLogLevel());
    return false;
}

// The online series ids of the results of the saved favourites' first
// search; with none, those of the older pull-list file.
std::vector<int> SavedFavouriteSeriesIDs(const QString& userFilesFolder)
{
    std::vector<int> ids;
    if (userFilesFolder.isEmpty()) // no settings: no user files to look in
        return ids;
    TXmlDocument favourites;
    if (LoadXmlFile(favourites, userFilesFolder + QStringLiteral("favourites.xml"))) {
        const TXmlElement search = favourites.DocumentElement().FirstChildElement(QStringLiteral("search"));
        const TXmlElement matches = search.FirstChildElement(QStringLiteral("matchlist"));
        for (const TXmlElement& match : matches.ChildElements(QStringLiteral("match"))) {
            int id = XmlInteger(match, QStringLiteral("series_id"), -1);
            // The second tag is tried only when the first gives no number. A match with neither is
            // still added as -1.
            if (id == -1)
                id = XmlInteger(match, QStringLiteral("qzseriesid"), -1);
            ids.push_back(id);
        }
    }
    // One match in the favourites is enough to leave the older pull-list file unread; the two
    // sources are never mixed.
    if (!ids.empty())
        return ids;
    TXmlDocument pullList;
    if (!LoadXmlFile(pullList, userFilesFolder + QStringLiteral("pulllist.xml")))
        return ids;
    TXmlElement list = pullList.DocumentElement();
    // The pull list may be the root element itself or lie somewhere below it.
    if (list.TagName() != QLatin1String("pulllist"))
        list = list.FindElement(QStringLiteral("pulllist"), false);
    if (list)
        for (const TXmlElement& series : list.ElementsByTagName(QStringLiteral("comicseries")))
            ids.push_back(XmlInteger(series, QStringLiteral("seriesid"), 0));
    return ids;
}

QString UserFilesFolder()
{
    QString folder = Prefs ? Prefs->UserFilesFolder() : QString();
    // The slash lets callers append a file name directly. An empty folder stays empty, since a
    // lone slash would point to the root of the file system and hide that there are no settings.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TPersonLookupList* TComicRoot::ObsoleteRoleList(int role)
{
    // The first call makes all ten lists and later calls return the same ones. AdoptProductList
    // takes ownership, and only its result is kept here. A role outside 0 to 9 makes at() throw.
    while (mObsoleteRoleLists.size() < std::size(kPerRoleLists))
        mObsoleteRoleLists.push_back(AdoptProductList(std::make_unique<TAlmanexPersonLookupList>(this, this)));
    return mObsoleteRoleLists.at(static_cast<std::size_t>(role));
}

void TComicRoot::RegisterPerRoleLists()
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    RestoreCreditListInfo(); // a clean registry, whatever an earlier failed load left
    // dfEditor is the credit list's first field and so finds its entry. That entry has to go
    // before the per-role ones are added, or the same roles would be registered twice.
    if (TLookupListInfo* credits = infos.getListInfoFromFieldID(dfEditor))
        infos.Extract(credits);
    for (int role = 0; role < static_cast<int>(std::size(kPerRoleLists)); ++role) {
        const TPerRoleList& entry = kPerRoleLists[role];
        infos.AddListInfo(std::make_unique<TLookupListInfo>(this, entry.id, RegistryText(entry.key, entry.english),
                                                            ObsoleteRoleList(role), entry.fieldID, 0, -1));
    }
    // Runs after the loop because a cover field joins an entry that must already exist:
    // dfCoverInker is added to the entry of dfInker.
    for (const auto& [roleField, coverField] : kSharedPerRoleFields)
        infos.AddField(roleField, coverField);
}

void TComicRoot::RestoreCreditListInfo()
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    // Both tests are needed: an entry with a per-role id that serves the credit list itself must
    // stay.
    infos.ExtractIf([this](TDataItem* item) {
        auto* info = static_cast<TLookupListInfo*>(item);
        return IsPerRoleListID(info->RawID()) && info->List() != CreditList();
    });
    // With the per-role entries gone, an entry for dfEditor means the credit list is already
    // registered. This makes repeated calls harmless.
    if (infos.getListInfoFromFieldID(dfEditor))
        return;
    std::unique_ptr<TDataItem> credits = std::make_unique<TLookupListInfo>(
        this, BookListID::Credits, RegistryText("strkBook_MetaInfoLLGroup_Credits", "Credits"), CreditList(),
        dfEditor, kCreditListGroup, -1);
    // A plain pointer for setting up the entry while "credits" still owns it; it must not outlive
    // the hand-over below.
    auto* info = static_cast<TLookupListInfo*>(credits.get());
    // Named "Credits", not after its first role.
    info->SetFieldsAsLabel(false);
    for (int fieldID : kCreditListFields)
        info->AddField(fieldID);
    // The comic registry lets the credit list serve "All Creators" too.
    info->AddField(dfAllCredits);
    // The tag list's entry gives the wanted position. A negative result means nothing was
    // inserted, so the entry is still owned here and is added without a position instead.
    if (infos.InsertOwned(credits, infos.getListInfoFromFieldID(dfTag)) < 0)
        infos.AddOwned(std::move(credits));
}

void TComicRoot::FinalizeDbConversion(int baseVersion, int appVersion)
{
    // The generic conversion runs first. The tests below are independent, so old files run several
    // steps: version 300 runs all three, 1930 the last two, 2170 only the last and 2171 none.
    TBookItemRoot::FinalizeDbConversion(baseVersion, appVersion);
    if (appVersion <= kLastPerRoleListsVersion)
        MergePerRoleListsIntoCredits();
    if (appVersion <= kLastConditionsVersion)
        ConvertConditionsToGrades();
    if (appVersion <= kLastFavouritesFileVersion)
        ConvertPullListToSeriesFlags();
}

void TComicRoot::MergePerRoleListsIntoCredits()
{
    if (!mMetaInfo)
        return;
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int fieldID : kPerRoleMergeOrder) {
        TLookupListInfo* info = infos.getListInfoFromFieldID(fieldID);
        // Without per-role entries these fields lead to the credit list, which must not be merged
        // into itself and then cleared.
        if (!info || info->List() == CreditList())
            continue;
        // Fetched before the entry is extracted, since the entry may not be usable afterwards. The
        // list is cleared only once its persons have been merged; the empty list object itself
        // stays.
        TLookupList* list = info->List();
        CreditList()->Merge(info, this);
        infos.Extract(info);
        if (list)
            list->ClearAndFree();
    }
    // The editor's per-role entry is gone by now, so this registers the single credit list again.
    RestoreCreditListInfo();
}

void TComicRoot::ConvertConditionsToGrades()
{
    for (TDataItem* item : *ItemList()) {
        auto* comic = dynamic_cast<TComic*>(item);
        // Comics without a condition are left untouched, along with any grade they already have.
        if (!comic || !comic->Condition())
            continue;
        TSortLookupItem* condition = comic->Condition();
        const QString name = condition->DisplayName();
        comic->SetGrade(0);
        const TConditionGrade found = GradeOfCondition(name, condition->GetSortName());
        comic->SetGrade(found.grade);
        if (found.nameToNotes)
            comic->SetGraderNotes(name);
        // The comic lets go of its condition before the list is freed below, or it would point to
        // a deleted item.
        comic->SetCondition(nullptr);
        comic->SetDirty(true);
    }
    // Only after the loop, because several comics can share one condition item.
    ConditionList()->ClearAndFree();
}

void TComicRoot::ConvertPullListToSeriesFlags()
{
    TComicSeriesLookupList* seriesList = ComicSeriesList();
    if (!seriesList)
        return;
    for (int seriesID : SavedFavouriteSeriesIDs(UserFilesFolder())) {
        // Ids that no series of this collection carries give null here and are skipped. Flags are
        // only set, never cleared, so an id that occurs twice does no harm.
        auto* series = dynamic_cast<TComicSeriesLookupItem*>(seriesList->GetLookupItemByKvxID(seriesID));
        if (!series)
            continue;
        series->SetOnPullList(true);
        LookupItemModifiedSingle(seriesList, series);
    }
}
