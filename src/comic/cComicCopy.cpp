// A comic copied for editing, updated from another comic under a clear set,
// linked to and unlinked from the online database, and made into a TPB
// (trade paperback) whose stories stand for other comics.
#include "comic/cComic.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cCredits.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "services/ImageUtils.h"
#include "storage/cBookLookups.h"

using namespace ComicFieldID;

namespace {

// The width above which the user's cover is worth uploading.
constexpr int kUploadCoverMinWidth = 420;

// The series, issue number, extension and variant description of a comic
// in one text, names as the pick lists match them; empty without a series,
// which leaves nothing to tell two comics apart by.
QString SeriesIssueKey(const TComic& comic)
{
    // Without a main section or a series the key stays empty, and callers must read that as "no
    // key", since two empty texts would otherwise compare equal.
    TComicSection* main = comic.MainComicSection();
    TSeriesLookupItem* series = main ? main->Series() : nullptr;
    if (!series)
        return QString();
    // The separator keeps neighbouring parts apart: issue 1 with extension "2" and issue 12
    // without one would otherwise both read "12".
    const QChar separator(0x1f);
    return NormalizeLookupName(series->DisplayName()) + separator + NormalizeLookupName(series->GetSortName()) +
           separator + QString::number(comic.IssueNr()) + separator + NormalizeLookupName(comic.IssueExt()) +
           separator + NormalizeLookupName(TLookupItem::SafeName(comic.Edition()));
}

// Appends a copy of every credit of the source that the target lacks; the
// copies keep the online ids, not the database ids.
void AddMissingCredits(const TCreditList& source, TCreditList& target)
{
    // FindEquivalent searches the target as it grows, so a credit that occurs twice in the source
    // is added once. Null entries are skipped.
    for (TDataItem* credit : source)
        if (credit && !target.FindEquivalent(credit))
            target.AddOwned(credit->Copy(target.Owner(), &target, false, true));
}

// Only an AlmanexId of exactly -1 counts as user-made; 0 does not. Credits without a person, or
// with a person of another class, are passed over.
bool HasUserMadePerson(const TCreditList& credits)
{
    for (int i = 0; i < credits.Count(); ++i) {
        TCreditItem* credit = credits.getItem(i);
        auto* person = credit ? dynamic_cast<TAlmanexPersonLookupItem*>(credit->Person()) : nullptr;
        if (person && person->AlmanexId() == -1)
            return true;
    }
    return false;
}

bool CoverWorthUploading(const QString& file)
{
    return !file.isEmpty() && IsImageWiderThan(file, kUploadCoverMinWidth, -1);
}

} // namespace

// --- Copy ---

bool TComic::IsEquivalent(TDataItem* other, int)
{
    auto* comic = dynamic_cast<TComic*>(other);
    if (!comic)
        return false;
    if (comic == this)
        return true;
    // Two linked comics are the same exactly when the online database says so.
    if (mQZComicID > 0 && comic->mQZComicID > 0)
        return mQZComicID == comic->mQZComicID;
    // Reached when at least one side has no positive id, so a linked comic can still match an
    // unlinked one by series and issue. Two comics without a series do not match here, even though
    // their keys are both empty.
    const QString key = SeriesIssueKey(*this);
    return !key.isEmpty() && key == SeriesIssueKey(*comic);
}

// A linked comic gives both keys, so that it can meet an unlinked copy under the series key. Two
// comics with different positive ids can therefore share a series key, although IsEquivalent tells
// them apart.
bool TComic::EquivalenceKeys(QStringList& keys)
{
    if (mQZComicID > 0)
        keys << QStringLiteral("id:%1").arg(mQZComicID);
    if (const QString key = SeriesIssueKey(*this); !key.isEmpty())
        keys << QStringLiteral("series:") + key;
    return true;
}

std::unique_ptr<TDataItem> TComic::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TBookItem::Copy(owner, parent, copyID, copyHash);
    auto* copy = dynamic_cast<TComic*>(result.get());
    if (!copy)
        return result;
    copy->mAge = mAge;
    copy->mSeriesGroup = mSeriesGroup;
    copy->mEdition = mEdition;
    copy->mIssueExt = mIssueExt;
    copy->mQuantity = mQuantity;
    copy->mCrossover = mCrossover;
    copy->mStoryArc = mStoryArc;
    copy->mImprint = mImprint;
    copy->mGraderNotes = mGraderNotes;
    copy->mSlabbed = mSlabbed;
    copy->mGradingCompany = mGradingCompany;
    copy->mKeyComic = mKeyComic;
    copy->mKeyComicReason = mKeyComicReason;
    // An absent or empty list is skipped, as mSignedBy may be null; the key categories below get
    // the same test.
    if (mSignedBy && mSignedBy->Count() > 0)
        copy->SignedBy().AddList(mSignedBy.get());
    copy->SetGrade(mGrade);
    // The comic's online id goes with copyHash, while the last received revision goes with copyID;
    // the series id further down is copied in either case.
    if (copyHash)
        copy->mQZComicID = mQZComicID;
    if (copyID)
        copy->mQZComicLastReceivedRevision = mQZComicLastReceivedRevision;
    copy->mQZSeriesID = mQZSeriesID;
    copy->mWraparoundCover = mWraparoundCover;
    mSubmissionDate.CopyTo(copy->mSubmissionDate);
    mReleaseDate.CopyTo(copy->mReleaseDate);
    mReadingDate.CopyTo(copy->mReadingDate);
    copy->mReadTimes = mReadTimes;
    copy->mPreviewArt = mPreviewArt;
    copy->mTPB = mTPB;
    copy->mSoldPrice = mSoldPrice;
    mSoldDate.CopyTo(copy->mSoldDate);
    mBaggedDate.CopyTo(copy->mBaggedDate);
    copy->mCertNumber = mCertNumber;
    if (mKeyCategory && mKeyCategory->Count() > 0)
        copy->KeyCategory().AddList(mKeyCategory.get());
    copy->mCovrPrice.CopyFrom(&mCovrPrice, true, true);
    copy->mLabelType = mLabelType;
    copy->mCustomLabel = mCustomLabel;
    copy->mPageQuality = mPageQuality;
    return result;
}

// --- Update ---

void TComic::Update(TDataItem* source, const TIDSet& clearIDs)
{
    // The base fields are updated for any source. The comic fields follow only if the source is a
    // comic too; for them a field in clearIDs is emptied, even when the source has a value, and a
    // value the source does not give leaves the target as it was.
    TBookItem::Update(source, clearIDs);
    auto* from = dynamic_cast<TComic*>(source);
    if (!from)
        return;
    // The item pointer itself is taken over, so both comics then refer to the same lookup item.
    const auto lookup = [&clearIDs](int fieldID, TSortLookupItem*& target, TSortLookupItem* value) {
        if (clearIDs.Contains(fieldID))
            target = nullptr;
        else if (value)
            target = value;
    };
    const auto text = [&clearIDs](int fieldID, auto& target, const QString& value) {
        if (clearIDs.Contains(fieldID))
            target.clear();
        else if (!value.isEmpty())
            target = value;
    };
    // Cleared to 0; taken unless the source holds the "no value" number.
    const auto number = [&clearIDs](int fieldID, auto& target, auto value, auto none) {
        if (clearIDs.Contains(fieldID))
            target = 0;
        else if (value != none)
            target = value;
    };
    // Grayed is the third state, which stands for no answer: a grayed source leaves the target
    // alone, while an unchecked one does uncheck it.
    const auto checkState = [&clearIDs](int fieldID, TCheckBoxState& target, TCheckBoxState value) {
        if (clearIDs.Contains(fieldID))
            target = cbUnchecked;
        else if (value != cbGrayed)
            target = value;
    };
    const auto date = [&clearIDs](int fieldID, TPartialDate& target, const TPartialDate& value) {
        if (clearIDs.Contains(fieldID))
            target.Clear();
        else if (!value.IsEmpty())
            value.CopyTo(target);
    };
    // A list is made only to take values.
    const auto refList = [&clearIDs](int fieldID, auto& target, auto* value, auto make) {
        // Clearing empties an existing list and makes none. Otherwise the source's entries replace
        // the present ones rather than join them: a list of A and B updated from C holds just C.
        if (clearIDs.Contains(fieldID)) {
            if (target)
                target->Clear();
        } else if (value && value->Count() > 0) {
            auto& list = make();
            list.Clear();
            list.AddList(value);
        }
    };

    lookup(dfAge, mAge, from->mAge);
    lookup(dfSeriesGroup, mSeriesGroup, from->mSeriesGroup);
    lookup(dfEdition, mEdition, from->mEdition);
    text(dfIssueExt, mIssueExt, from->mIssueExt);
    // A quantity below 0 is "not given" (an untouched field of a batch
    // edit, an update without one): only a number of copies is taken.
    if (clearIDs.Contains(dfQuantity))
        mQuantity = 0;
    else if (from->mQuantity > 0)
        mQuantity = from->mQuantity;
    number(dfQZComicID, mQZComicID, from->mQZComicID, 0);
    number(dfQZSeriesID, mQZSeriesID, from->mQZSeriesID, 0);
    number(dfQZComicLastReceivedRevision, mQZComicLastReceivedRevision, from->mQZComicLastReceivedRevision, 0u);
    checkState(dfWraparoundCover, mWraparoundCover, from->mWraparoundCover);
    lookup(dfCrossover, mCrossover, from->mCrossover);
    lookup(dfStoryArc, mStoryArc, from->mStoryArc);
    lookup(dfImprint, mImprint, from->mImprint);
    text(dfGraderNotes, mGraderNotes, from->mGraderNotes);
    lookup(dfGradingcompany, mGradingCompany, from->mGradingCompany);
    // -1 is a batch edit's "unchanged"; a source's 0 ("no key") is taken.
    number(dfKeyComic, mKeyComic, from->mKeyComic, -1);
    text(dfKeyComicReason, mKeyComicReason, from->mKeyComicReason);
    refList(dfKeyCategory, mKeyCategory, from->mKeyCategory.get(), [this]() -> auto& { return KeyCategory(); });
    refList(dfSignedBy, mSignedBy, from->mSignedBy.get(), [this]() -> auto& { return SignedBy(); });
    if (clearIDs.Contains(dfGrade))
        mGrade = 0;
    else if (from->mGrade != 0)
        SetGrade(from->mGrade);
    checkState(dfSlabbed, mSlabbed, from->mSlabbed);
    date(dfSubmissionDate, mSubmissionDate, from->mSubmissionDate);
    date(dfReleaseDate, mReleaseDate, from->mReleaseDate);
    date(dfReadingDate, mReadingDate, from->mReadingDate);
    number(dfReadTimes, mReadTimes, from->mReadTimes, 0);
    text(dfPreviewArt, mPreviewArt, from->mPreviewArt);
    checkState(dfTPB, mTPB, from->mTPB);
    // Not handled by number(), because that clears to 0, which is a price; here the cleared state
    // is kNoPrice.
    if (clearIDs.Contains(dfSoldPrice))
        mSoldPrice = kNoPrice;
    else if (from->mSoldPrice != kNoPrice)
        mSoldPrice = from->mSoldPrice;
    date(dfSoldDate, mSoldDate, from->mSoldDate);
    date(dfBaggedDate, mBaggedDate, from->mBaggedDate);
    text(dfCertNumber, mCertNumber, from->mCertNumber);
    if (clearIDs.Contains(dfCovrPrice))
        mCovrPrice.Clear();
    else if (!from->mCovrPrice.IsEmpty())
        mCovrPrice.Update(&from->mCovrPrice, clearIDs);
    text(dfCustomLabel, mCustomLabel, from->mCustomLabel);
    number(dfPageQuality, mPageQuality, from->mPageQuality, 0);
    number(dfLabelType, mLabelType, from->mLabelType, 0);
    // The base update built the search string before these values were
    // taken; quick search must see the new ones.
    GenerateSearchString();
}

// --- TPB ---

void TComic::MergeAsTPB(const TDataListBase& comics, bool /*updateFromSections*/)
{
    // Values that a book has just once come from the first comic that can supply them: with ages
    // none, A and B in list order, the TPB gets A. A value the TPB already holds stays.
    TSection* main = MainSection();
    for (TDataItem* item : comics) {
        auto* comic = dynamic_cast<TComic*>(item);
        if (!comic)
            continue;
        // Each comic becomes one story, owned by this comic's section list and added in the order
        // of the input; items that are not comics add nothing.
        ComicSectionList()->AddOwned(TComicSection::CreateTPBSectionFromComic(*comic, this, ComicSectionList()));
        TSection* theirs = comic->MainSection();
        if (!main->Series())
            main->SetSeries(theirs->Series());
        for (auto [mine, their] : {std::pair{&mAge, comic->mAge}, std::pair{&mSeriesGroup, comic->mSeriesGroup},
                                   std::pair{&mEdition, comic->mEdition}, std::pair{&mCrossover, comic->mCrossover},
                                   std::pair{&mStoryArc, comic->mStoryArc}, std::pair{&mImprint, comic->mImprint}})
            if (!*mine)
                *mine = their;
        if (mQZSeriesID < 1)
            mQZSeriesID = comic->mQZSeriesID;
        if (mReleaseDate.IsEmpty() && !comic->mReleaseDate.IsEmpty())
            comic->mReleaseDate.CopyTo(mReleaseDate);
        // Unlike the single values, credits and characters are gathered from all the comics,
        // leaving out equivalents.
        AddMissingCredits(theirs->Characters(), main->Characters());
        AddMissingCredits(theirs->Credits(), main->Credits());
    }
    SetIsTPB(true);
}

std::unique_ptr<TComic> TComic::CreateTPB(const TDataListBase& comics, TDataObject* owner, TDataObject* parent)
{
    // The caller owns the result. An empty list still gives a comic marked as a TPB, since
    // SetIsTPB runs after the loop.
    auto tpb = std::make_unique<TComic>(owner, parent);
    tpb->MergeAsTPB(comics, true);
    return tpb;
}

// --- Linking ---

void TComic::IgnoreLinking()
{
    // A linked comic keeps its id: 1234 stays, 0 becomes -999. The mark is below 0, so the tests
    // for a positive id treat the comic as not linked, yet it can be told from 0.
    if (mQZComicID <= 0)
        mQZComicID = -999;
}

// Only an id of exactly 0 counts, so a section with a negative id is not reported. An empty list
// gives false.
bool TComic::HasUnlinkedSections() const
{
    for (TDataItem* item : *SectionList())
        if (auto* section = dynamic_cast<TComicSection*>(item); section && section->QZComicID() == 0)
            return true;
    return false;
}

// Resets the sections' ids together with the comic's, as HasUnlinkedSections looks for 0 in them.
// A -999 set by IgnoreLinking is reset too, while the series id stays; ClearSeriesID handles that
// one.
void TComic::Unlink()
{
    mQZComicID = 0;
    for (TDataItem* item : *SectionList())
        if (auto* section = dynamic_cast<TComicSection*>(item))
            section->SetQZComicID(0);
    mCovrPrice.Clear();
    Modify();
}

void TComic::ClearSeriesID()
{
    mQZSeriesID = 0;
}

bool TComic::HasCustomLookupItems()
{
    if (TBookItem::HasCustomLookupItems())
        return true;
    // Beyond the base check, only the main section's people are looked at, not those of the
    // stories.
    TSection* main = MainSection();
    return main && (HasUserMadePerson(main->Credits()) || HasUserMadePerson(main->Characters()));
}

// --- Cover uploads ---

void TComic::FlagUserFrontCover()
{
    // The flag is set either way, so replacing a wide cover by a narrow one withdraws it. mDirty
    // is raised here but not lowered.
    SetShouldUploadUserFrontCover(CoverWorthUploading(mCoverFront));
    if (ShouldUploadUserFrontCover())
        mDirty = true;
}

void TComic::FlagUserBackCover()
{
    SetShouldUploadUserBackCover(CoverWorthUploading(mCoverBack));
    if (ShouldUploadUserBackCover())
        mDirty = true;
}
