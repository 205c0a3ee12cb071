// The texts by which a comic is shown, sorted, searched and identified:
// display and loan texts, quick-search cards, the search string, the
// identity string with its reader, the online collection hash, the cover
// search keywords and request parameters, and its pictures.
#include "comic/cComic.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComicSection.h"
#include "model/ImageSearchParams.h"
#include "model/cCredits.h"
#include "model/cLookupItems.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cQuickSearchIndex.h"
#include "model/cURLItem.h"
#include "services/LocalisedTexts.h"
#include "services/TextUtils.h"
#include "services/TextUtilsFolding.h"
#include "services/VersionInfo.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"

#include <array>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Search-string pieces end with a backslash and the letter n, not a line break.
const QString kSearchEnd = QStringLiteral("\\n");
constexpr QChar kIDSeparator = QLatin1Char(';');
// Room for a comic's search text without its stories and values: one
// allocation for most comics.
constexpr qsizetype kTypicalComicSearchText = 1024;

TSeriesLookupItem* SeriesOf(const TComic& comic)
{
    TSection* main = comic.MainSection();
    return main ? main->Series() : nullptr;
}

// "series #issue", or the series alone without an issue text.
QString SeriesAndIssue(const QString& series, const QString& issue)
{
    if (series.isEmpty() || issue.isEmpty())
        return series;
    return series + QStringLiteral(" #") + issue;
}

QString JoinWithTitle(const QString& first, const QString& fullTitle)
{
    if (first.isEmpty())
        return fullTitle;
    return fullTitle.isEmpty() ? first : first + QLatin1Char(' ') + fullTitle;
}

// The offset just past the n-th separator; -1 when the text has fewer.
qsizetype OffsetAfterSeparators(const QString& text, int count)
{
    qsizetype offset = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = text.indexOf(kIDSeparator, offset);
        if (next < 0)
            return -1;
        offset = next + 1;
    }
    return offset;
}

// The six pieces of an identity string. The series piece is written in
// quotes and may hold the separator, and even a quote before a separator:
// it runs from its opening quote to the last quote that ends a piece before
// the year (never holding a separator, the last piece). So a separator in
// the series or the publisher does not shift the pieces after it. Texts
// without such separators split as plain pieces.
QStringList IDStringPieces(const QString& text)
{
    QStringList pieces;
    for (int i = 0; i < 6; ++i)
        pieces << GetDelimitedField(text, i, kIDSeparator);
    const qsizetype seriesStart = OffsetAfterSeparators(text, 3);
    if (seriesStart < 0 || !text.mid(seriesStart).startsWith(QLatin1Char('"')))
        return pieces;
    const qsizetype yearSeparator = text.lastIndexOf(kIDSeparator);
    const qsizetype seriesEnd
        = yearSeparator > seriesStart ? text.lastIndexOf(QStringLiteral("\";"), yearSeparator - 1) : -1;
    if (seriesEnd <= seriesStart)
        return pieces;
    pieces[3] = text.mid(seriesStart, seriesEnd + 1 - seriesStart);
    const QString tail = text.mid(seriesEnd + 2);
    const qsizetype yearStart = tail.lastIndexOf(kIDSeparator);
    pieces[4] = yearStart < 0 ? tail : tail.left(yearStart);
    pieces[5] = yearStart < 0 ? QString() : tail.mid(yearStart + 1);
    return pieces;
}

int NumberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// --- Display texts ---

QString TComic::ShortDisplayString() const
{
    return SeriesAndIssue(TLookupItem::SafeName(SeriesOf(*this)), Issue());
}

QString TComic::GetDisplayString()
{
    return JoinWithTitle(ShortDisplayString(), FullTitle());
}

QString TComic::GetLoanSortString()
{
    // Sorted by the display name, but only for a series with a sort name.
    TSeriesLookupItem* series = SeriesOf(*this);
    QString name = TLookupItem::SafeSortName(series);
    if (!name.isEmpty())
        name = TLookupItem::SafeName(series);
    return JoinWithTitle(SeriesAndIssue(name, Issue()), FullTitle());
}

QString TComic::GetQuickInstantSearchString()
{
    return DisplayString();
}

QString TComic::GetQuickSearchCardTitleString()
{
    return TLookupItem::SafeName(SeriesOf(*this));
}

QString TComic::GetQuickSearchCardBottomString()
{
    return TLookupItem::SafeName(mPublisher);
}

QString TComic::getTitleValue()
{
    TSection* main = MainSection();
    if (!main)
        return QString();
    const bool sortOnTitleSort = !Prefs || !Prefs->DoNotSortOnTitleSort() || Prefs->ShowSortNamesInTree();
    return !main->TitleSort().isEmpty() && sortOnTitleSort ? main->TitleSort() : main->Title();
}

QString TComic::GetSortTitleString()
{
    TSection* main = MainSection();
    return main ? main->TitleSort() : QString();
}

QString TComic::SeriesSortStringOf(TSeriesLookupItem* series)
{
    return series ? series->getSeriesSort() : QString();
}

// --- Search string ---

namespace {

// The grade items of one round of workers, looked up beforehand on the
// graphical thread for the grades of the comics they write.
struct TWorkerGrades {
    std::uint64_t round = 0;
    std::array<TLookupItem*, kGradeCount> items{};
    std::array<bool, kGradeCount> known{};
};

TWorkerGrades& WorkerGrades()
{
    static TWorkerGrades grades;
    return grades;
}

// The record of a comic's text and its stories' (see
// TComic::QuickSearchStories for the "n" of a joined story).
void WriteRecordTexts(TQuickSearchRecordWriter& writer, bool joined, const QString& comicText,
                      const std::vector<QString>& storyTexts)
{
    if (joined)
        writer.AppendPlain("n");
    writer.AppendFolded(comicText);
    for (const QString& storyText : storyTexts) {
        writer.EndPiece();
        writer.AppendFolded(storyText);
    }
}

bool IsGradeIndex(int grade)
{
    return grade >= 0 && grade < kGradeCount;
}

} // namespace

void TComic::PrepareQuickSearchRecordFromWorker(std::uint64_t round)
{
    TWorkerGrades& grades = WorkerGrades();
    if (grades.round != round) {
        grades.round = round;
        grades.known.fill(false);
    }
    if (IsGradeIndex(mGrade) && !grades.known[static_cast<std::size_t>(mGrade)]) {
        grades.items[static_cast<std::size_t>(mGrade)] = DynGrade();
        grades.known[static_cast<std::size_t>(mGrade)] = true;
    }
}

void TComic::GenerateSearchString()
{
    QString text;
    ComposeSearchString(text, false, nullptr);
    SetSearchStringText(text);
    SearchStringBuilt();
}

bool TComic::ComposeSearchString(QString& text, bool fromWorker, const std::vector<QString>* storyTexts)
{
    TSection* main = MainSection();
    QString userValues;
    TLookupItem* grade = nullptr;
    if (!fromWorker) {
        GenerateUserDefinedValuesSearchString(userValues);
        grade = DynGrade();
    } else {
        const TWorkerGrades& grades = WorkerGrades();
        if (!IsGradeIndex(mGrade) || !grades.known[static_cast<std::size_t>(mGrade)] ||
            !AppendUserValuesSearchTextFromWorker(userValues, kSearchEnd))
            return false;
        grade = grades.items[static_cast<std::size_t>(mGrade)];
    }
    // The stories' texts, when they are part of it: each story's kept one,
    // or the one given, or one made here (kept only on this thread).
    std::vector<QString> sections;
    if (!mSectionEdited) {
        const std::vector<QString>* given = storyTexts;
        for (TDataItem* section : *SectionList()) {
            const std::size_t n = sections.size();
            if (!section->SearchString().isEmpty())
                sections.push_back(section->SearchString());
            else if (given && n < given->size())
                sections.push_back((*given)[n]);
            else if (!fromWorker) {
                section->GenerateSearchString();
                sections.push_back(section->SearchString());
            } else {
                auto* story = dynamic_cast<TComicSection*>(section);
                QString storyText;
                if (!story || !story->ComposeSearchString(storyText, true))
                    return false;
                sections.push_back(storyText);
            }
        }
    }
    // Built in place, each piece appended as it is read: a collection's
    // first quick search builds this for every comic.
    qsizetype size = kTypicalComicSearchText + userValues.size();
    for (const QString& section : sections)
        size += section.size() + 2 * kSearchEnd.size();
    text.clear();
    text.reserve(size);
    const auto piece = [&text](const QString& value) {
        text += value;
        text += kSearchEnd;
    };
    // A pick-list value: its name and its sort name (see
    // TLookupItem::GenerateSearchStringForLookupItem), then the end.
    const auto lookup = [&text](TLookupItem* item) {
        if (item) {
            text += item->DisplayName();
            text += kSearchEnd;
            text += item->GetSortName();
        }
        text += kSearchEnd;
    };
    piece(IdentitySearchText());
    piece(main->Title());
    piece(main->Plot());
    piece(mISBN);
    piece(main->Notes());
    lookup(mPrintedBy);
    lookup(mEdition);
    lookup(mPublisher);
    lookup(mImprint);
    lookup(main->Series());
    lookup(mSeriesGroup);
    lookup(mCrossover);
    lookup(mStoryArc);
    piece(main->SubTitle());
    piece(mTag.DisplayAll());
    piece(main->CreditsSearchText());
    piece(main->CharactersSearchText());
    lookup(mLocation);
    lookup(mFormat);
    piece(mGenre.DisplayFull());
    lookup(mOwnerPerson);
    piece(mLinks.DisplayFull());
    piece(SignedByToRead().DisplayFull());
    piece(mGraderNotes);
    piece(mKeyComicReason);
    lookup(mGradingCompany);
    lookup(grade);
    piece(userValues);
    for (const QString& section : sections) {
        text += kSearchEnd;
        text += section;
        text += kSearchEnd;
    }
    return true;
}

bool TComic::ContainsQuickSearchText(const QString& text, bool caseSensitive)
{
    const TFoldedTextMatcher& matcher = TFoldedTextMatcher::For(text, caseSensitive);
    if (matcher.Matches(getSearchString()))
        return true;
    if (!SectionList())
        return false;
    for (TDataItem* item : *SectionList()) {
        auto* story = dynamic_cast<TComicSection*>(item);
        if (story ? story->QuickSearchBesideMissedComic(matcher, this)
                  : item->ContainsQuickSearchText(text, caseSensitive))
            return true;
    }
    return false;
}

bool TComic::QuickSearchStories(std::vector<TComicSection*>& stories, bool& joined)
{
    // A story of this comic is searched as its text joined to the comic's,
    // each closed by a backslash and "n". A query without a backslash (the
    // only kind the index answers) found there lies in the story's text, or
    // in the comic's with at most that "n" before it.
    joined = false;
    if (SectionList())
        for (TDataItem* item : *SectionList()) {
            auto* story = dynamic_cast<TComicSection*>(item);
            TDataItem* owner = story ? story->SearchedWithComic() : nullptr;
            if (!story || (owner && owner != this))
                return false;
            joined = joined || owner == this;
            stories.push_back(story);
        }
    return true;
}

bool TComic::AppendQuickSearchRecord(TQuickSearchRecordWriter& writer)
{
    std::vector<TComicSection*> stories;
    bool joined = false;
    if (!QuickSearchStories(stories, joined))
        return false;
    // Texts built only for the record are let go again: the folded record is
    // all a quick search needs, at half their size.
    std::vector<TDataItem*> builtHere;
    if (SearchString().isEmpty())
        builtHere.push_back(this);
    for (TComicSection* story : stories)
        if (story->SearchString().isEmpty())
            builtHere.push_back(story);
    const QString comicText = getSearchString();
    std::vector<QString> storyTexts;
    storyTexts.reserve(stories.size());
    for (TComicSection* story : stories) {
        if (story->SearchString().isEmpty())
            story->GenerateSearchString();
        storyTexts.push_back(story->SearchString());
    }
    WriteRecordTexts(writer, joined, comicText, storyTexts);
    for (TDataItem* item : builtHere)
        item->ReleaseSearchString();
    return true;
}

bool TComic::AppendQuickSearchRecordFromWorker(TQuickSearchRecordWriter& writer)
{
    std::vector<TComicSection*> stories;
    bool joined = false;
    if (!QuickSearchStories(stories, joined))
        return false;
    // The same texts as AppendQuickSearchRecord reads, each story's made once.
    std::vector<QString> storyTexts;
    storyTexts.reserve(stories.size());
    for (TComicSection* story : stories) {
        QString storyText = story->SearchString();
        if (storyText.isEmpty()) {
            if (!story->ComposeSearchString(storyText, true))
                return false;
            writer.NoteTextRead(*story, qHash(storyText));
        }
        storyTexts.push_back(std::move(storyText));
    }
    QString comicText = SearchString();
    if (comicText.isEmpty()) {
        if (!ComposeSearchString(comicText, true, &storyTexts))
            return false;
        writer.NoteTextRead(*this, qHash(comicText));
    }
    WriteRecordTexts(writer, joined, comicText, storyTexts);
    return true;
}

// --- Identity ---

QString TComic::GetIDString()
{
    return QStringLiteral("%1;%2;%3;\"%4\";%5;%6")
        .arg(QString::number(Id()), Issue(), mIssueExt, TLookupItem::SafeSortName(SeriesOf(*this)),
             getValueAsStringByID(dfPublisher, true), getValueAsStringByID(dfPublicationYear, true));
}

void TComic::GetFieldsFromIDString(const QString& idString)
{
    const QStringList pieces = IDStringPieces(idString);
    SetRawID(NumberOr(pieces[0], -1));
    mIssueNr = NumberOr(pieces[1], kNoIssueNr);
    mIssueExt = pieces[2];
    TBookItemRoot* root = BookItemRoot();
    if (!root)
        return;
    if (const QString& quoted = pieces[3]; !quoted.isEmpty()) {
        const QString name = quoted.size() >= 2 ? quoted.mid(1, quoted.size() - 2) : QString();
        MainSection()->SetSeries(static_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(name)));
    }
    if (!pieces[4].isEmpty())
        mPublisher = root->PublisherList()->GetLookupItemByName(pieces[4]);
    if (!pieces[5].isEmpty())
        mPublicationDate.SetYear(root->YearList()->GetLookupItemByName(pieces[5]));
}

void TComic::LoadFromStringList(const QStringList& list)
{
    // Missing entries leave their fields as they are.
    TBookItemRoot* root = BookItemRoot();
    if (list.isEmpty() || !root)
        return;
    if (TSection* main = MainSection())
        main->SetSeries(static_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(list.at(0))));
    // An empty cell is no issue number (the export writes none so).
    if (list.size() > 1)
        mIssueNr = list.at(1).trimmed().isEmpty() ? kNoIssueNr : NumberOr(list.at(1), 0);
    if (list.size() > 2 && !list.at(2).isEmpty())
        mIssueExt = list.at(2);
    if (list.size() > 3)
        mPublisher = root->PublisherList()->GetLookupItemByName(list.at(3));
}

QString TComic::GetTesselHash()
{
    if (StoredTesselHash().isEmpty())
        SetStoredTesselHash(CreateUniqueID(QStringLiteral("%1%2%3%4").arg(
            QString::number(Id()), QString::number(mQZComicID), QString::number(mQZSeriesID), DisplayString())));
    return StoredTesselHash();
}

// --- Cover search and notifications ---

void TComic::getKeywords(std::vector<TKeyword>& list)
{
    list.push_back({QStringLiteral("series"), getValueAsStringByID(dfSeries, true), true});
    if (mIssueNr != kNoIssueNr)
        list.push_back({QStringLiteral("issue"), QString::number(mIssueNr), true});
    list.push_back({QStringLiteral("publicationyear"), getValueAsStringByID(dfPublicationYear, true), true});
    list.push_back({QStringLiteral("title"), getValueAsStringByID(dfTitle, true), false});
}

void TComic::getNotificationParams(std::vector<TImageParam>& list)
{
    getImageSearchParams(list);
    list.push_back({QStringLiteral("barcode"), GetBarcode()});
    list.push_back({QStringLiteral("seriestitle"), getValueAsStringByID(dfSeries, true)});
    if (mIssueNr != kNoIssueNr)
        list.push_back({QStringLiteral("issuenr"), getValueAsStringByID(dfIssueNr, true)});
    list.push_back({QStringLiteral("issueext"), getValueAsStringByID(dfIssueExt, true)});
}

void TComic::getImageSearchParams(std::vector<TImageParam>& list)
{
    list.push_back({QStringLiteral("kvxcomicid"), QString::number(mQZComicID)});
    list.push_back({QStringLiteral("kvxseriesid"), QString::number(mQZSeriesID)});
}

// --- Pictures ---

QString TComic::GetBackdropUrl()
{
    if (!mBackdrop.isEmpty())
        return mBackdrop;
    if (!mPreviewArt.isEmpty() && ComicPrefs && ComicPrefs->ShowPreviewArtAsBackdrop())
        return mPreviewArt;
    TSeriesLookupItem* series = SeriesOf(*this);
    return series ? series->Backdrop() : QString();
}

QString TComic::GetFrontCover()
{
    const QString front = TBookItem::GetFrontCover();
    return front.isEmpty() ? mPreviewArt : front;
}

void TComic::GetImagePaths(const std::vector<int>& fieldIDs, QStringList& list)
{
    TBookItem::GetImagePaths(fieldIDs, list);
    for (TDataItem* section : *SectionList())
        section->GetImagePaths(fieldIDs, list);
}

TThumbParams TComic::GetThumbParams()
{
    TThumbParams params;
    params.Method = TThumbMethod::tmHighQualityFilter;
    params.Size = 150;
    params.Height = 210;
    params.JpegQuality = 80;
    params.keepAspectRatio = true;
    params.dropShadow = true;
    return params;
}

int TComic::GetImageIndexNormal()
{
    // Index 2 is the pick lists' plain picture: a comic shows its own then.
    const int formatIndex = mFormat ? mFormat->ImageIndexNormal() : -1;
    return formatIndex >= 0 && formatIndex != 2 ? formatIndex : 7;
}

int TComic::GetImageIndexSelected()
{
    const int normal = GetImageIndexNormal();
    return mFormat && mFormat->ImageIndexNormal() >= 0 ? normal : normal + 1;
}
