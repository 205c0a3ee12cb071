// The comic issue: its lifecycle, its record in the collection file and its
// derived values. Values by field id are in cComicValues.cpp.
#include "comic/cComic.h"

#include "comic/ComicTables.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cCredits.h"
#include "model/cCryptStream.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "model/CollectionThread.h"
#include "model/cPartialDate.h"
#include "model/cURLItem.h"
#include "services/TextUtils.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"

#include <QUrl>
#include <cmath>

namespace {

// The field ids of the comic's own multi-value fields.
constexpr int kSignedByFieldID = 154;
constexpr int kKeyCategoryFieldID = 166;

// The grading firms' certificate pages; the number goes in place of %1.
const QString kCGCCertUrl = QStringLiteral("https://www.cgccomics.com/certlookup/%1/");
const QString kCBCSCertUrl = QStringLiteral("https://www.cbcscomics.com/grading-notes/%1");

TDataList* YearListOf(TRootItem* root)
{
    return root ? root->GetYearList() : nullptr;
}

// Gives nil when there is no list, when the id is not found, and when the item found is of another
// type. A record with a stale id therefore loads with that value left unset.
TSortLookupItem* FindSortItem(TLookupList* list, int id)
{
    return list ? dynamic_cast<TSortLookupItem*>(list->FindByID(id)) : nullptr;
}

// File versions at which the record grew.
constexpr int kEditionVersion = 110;
constexpr int kQuantityVersion = 120;
constexpr int kOnlineIdsVersion = 300;
// This gate is tested twice: a file of version 310 holds the online series id, but the wraparound
// flag comes only with versions above 310.
constexpr int kSeriesIdVersion = 310;
constexpr int kStoryArcVersion = 400;
constexpr int kReleaseDateVersion = 420;
constexpr int kReadingVersion = 430;
constexpr int kPreviewArtVersion = 500;
constexpr int kBackdropVersion = 510;
// Tested with ">", so it names the last version without the field: a 1550 file has no TPB flag, a
// 1551 file has one. The gates up to kBackdropVersion include their own version, except for the
// wraparound flag.
constexpr int kTPBVersion = 1550;
// Compared with the file's base version, not its application version. The two numbers run
// separately, so a gate must be tested against the one it was made for.
constexpr int kUploadFlagBaseVersion = 320;
constexpr int kCollectionBaseVersion = 310;
constexpr int kLastDirtyMarkVersion = 1830;
constexpr int kGradingVersion = 1930;
constexpr int kLastURLLinkVersion = 2150;
constexpr int kSoldVersion = 2170;
// Up to this version the key-comic state is stored as a boolean, after it as a number, and the key
// category list follows later in the record.
constexpr int kKeyCategoryVersion = 2210;
// Works in both directions: files above it carry the market value, while graded records up to and
// including it carry an obsolete flag and value list that must be read past.
constexpr int kCovrPriceVersion = 2300;
constexpr int kLabelVersion = 2340;
constexpr int kCustomCreditsBaseVersion = 340;

} // namespace

// --- Lifecycle ---

TComic::TComic(TDataObject* owner, TDataObject* parent)
    : TBookItem(owner, parent),
      mSubmissionDate(YearListOf(MyRoot())),
      mReleaseDate(YearListOf(MyRoot())),
      mReadingDate(YearListOf(MyRoot())),
      mSoldDate(YearListOf(MyRoot())),
      mBaggedDate(YearListOf(MyRoot())),
      mCovrPrice(this, this)
{
    // Both are made as the comic's own types, which is what lets MainComicSection and
    // ComicSectionList cast without a check.
    SetSections(std::make_unique<TComicSection>(this, this), std::make_unique<TComicSectionList>(this, this));
    TComic::Init();
}

// Defined here rather than in the header because the unique_ptr members need the complete list
// types to delete them, and the header only declares some of them.
TComic::~TComic() = default;

namespace {

// What a read of a list a comic has not made sees. One per thread: no
// thread's read touches another's, and nothing ever adds to it.
template <typename TList, int FieldID> TList& NoListToRead()
{
    // Each pairing of list type and field id has its own instance, built when a thread first asks
    // for it. It has no owner or parent, so it belongs to no comic.
    static thread_local TList none(nullptr, nullptr, FieldID);
    return none;
}

// Reads a stored list; a list that stays empty is not kept.
template <typename TList>
void LoadListIfAny(std::unique_ptr<TList>& list, TComic* comic, int fieldID, TCryptReader& reader, int baseVersion,
                   int appVersion)
{
    if (!list)
        list = std::make_unique<TList>(comic, comic, fieldID);
    // The list must be loaded even if it turns out empty: its bytes stand in the record, and
    // skipping them would shift every later read.
    list->LoadFromStream(reader, baseVersion, appVersion);
    if (list->Count() == 0)
        list.reset();
}

} // namespace

TSortLookupItemRefList& TComic::KeyCategory()
{
    // Asking through this method changes the comic by leaving a list behind. Code that merely
    // reads should take KeyCategoryToRead or KeyCategoryIfAny instead.
    if (!mKeyCategory)
        mKeyCategory = std::make_unique<TSortLookupItemRefList>(this, this, kKeyCategoryFieldID);
    return *mKeyCategory;
}

TPersonLookupItemRefList& TComic::SignedBy()
{
    if (!mSignedBy)
        mSignedBy = std::make_unique<TPersonLookupItemRefList>(this, this, kSignedByFieldID);
    return *mSignedBy;
}

TSortLookupItemRefList& TComic::KeyCategoryToRead() const
{
    // The reference may be the thread's shared empty list, so nothing may be added through it: the
    // entry would show up in other comics that have no list.
    return mKeyCategory ? *mKeyCategory : NoListToRead<TSortLookupItemRefList, kKeyCategoryFieldID>();
}

TPersonLookupItemRefList& TComic::SignedByToRead() const
{
    return mSignedBy ? *mSignedBy : NoListToRead<TPersonLookupItemRefList, kSignedByFieldID>();
}

TDataRefList* TComic::ListOfField(int fieldID)
{
    // Any id other than the key category's is answered with the signers, so callers must pass one
    // of these two field ids.
    const bool keyCategory = fieldID == kKeyCategoryFieldID;
    if (keyCategory ? !mKeyCategory : !mSignedBy) {
        // The thread matters only while the list is missing. An existing list is returned on any
        // thread by the last line, where the accessor then has nothing to make.
        if (!OnCollectionThread())
            return keyCategory ? static_cast<TDataRefList*>(&KeyCategoryToRead()) : &SignedByToRead();
    }
    return keyCategory ? static_cast<TDataRefList*>(&KeyCategory()) : &SignedBy();
}

void TComic::Init()
{
    // The base resets its own fields first; the lines below then set the comic's defaults on top.
    TBookItem::Init();
    mQuantity = 1;
    mWraparoundCover = cbUnchecked;
    mQZComicID = 0;
    mQZSeriesID = 0;
    mTPB = cbUnchecked;
    mSlabbed = cbUnchecked;
    mGraderNotes.clear();
    mKeyComic = 0;
    mKeyComicReason.clear();
    mGrade = 0;
    mSoldPrice = kNoPrice;
    mLabelType = 0;
    mCustomLabel.clear();
    mPageQuality = 0;
}

std::unique_ptr<TDataItem> TComic::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TComic>(owner, parent);
}

TComicRoot* TComic::ComicRoot()
{
    return dynamic_cast<TComicRoot*>(MyRoot());
}

TComicSection* TComic::MainComicSection() const
{
    return static_cast<TComicSection*>(MainSection());
}

TComicSectionList* TComic::ComicSectionList() const
{
    return static_cast<TComicSectionList*>(SectionList());
}

void TComic::SetGrade(int value)
{
    // LoadFromStream also stores its number through this check, so a damaged or unknown grade in a
    // file becomes 0 before GradeName is asked for its text.
    mGrade = IsGradeRow(value) ? value : 0;
}

void TComic::SetKeyComic(int value)
{
    // The "not given" mark of a batch edit, -1, is written straight to the member by
    // SetKeyComicNotGiven and does not pass through here.
    mKeyComic = IsKeyComicRow(value) ? value : 0;
}

void TComic::SetLabelType(int value)
{
    mLabelType = IsLabelTypeRow(value) ? value : 0;
}

void TComic::SetPageQuality(int value)
{
    mPageQuality = IsPageQualityRow(value) ? value : 0;
}

QString TComic::GetPreviewArtFile()
{
    return mPreviewArt;
}

void TComic::SetPreviewArtFile(const QString& value)
{
    mPreviewArt = value;
}

QString TComic::GetBackdrop()
{
    return mBackdrop;
}

void TComic::SetBackdrop(const QString& path)
{
    mBackdrop = path;
}

TTypedURLList* TComic::GetLinks()
{
    return &mLinks;
}

bool TComic::AllSectionsLinked() const
{
    // An item that is not a comic section counts as unlinked, and an empty section list gives
    // true.
    for (TDataItem* item : *SectionList())
        if (auto* section = dynamic_cast<TComicSection*>(item); !section || section->QZComicID() <= 0)
            return false;
    return true;
}

bool TComic::IsLinked()
{
    // The stories matter only for a TPB: one with its own online id of 5000 but a story whose id
    // is 0 is not linked, while a plain issue with id 5000 is.
    return mQZComicID > 0 && (!IsTPB() || AllSectionsLinked());
}

// --- Derived values ---

QString TComic::Issue() const
{
    return TComicSection::FormatIssue(mIssueNr, mIssueExt);
}

QString TComic::FullTitle() const
{
    QString result = TLookupItem::SafeName(mCrossover);
    // The joiner belongs to the piece being added and is dropped when nothing stands before it.
    // Story arc "A", title "B" and subtitle "C" give "A, B - C"; without the arc the result is "B
    // - C".
    const auto add = [&result](const QString& piece, const char* joiner) {
        if (piece.isEmpty())
            return;
        result = result.isEmpty() ? piece : result + QLatin1String(joiner) + piece;
    };
    add(TLookupItem::SafeName(mStoryArc), " - ");
    if (TSection* main = MainSection()) {
        add(main->Title(), ", ");
        add(main->SubTitle(), " - ");
    }
    return result;
}

TMoney TComic::Value() const
{
    // A current price of 0 counts as not set, so the market value is used then too.
    return mCurrentPrice > 0 ? mCurrentPrice : mCovrPrice.Value();
}

QString TComic::GradeBucket() const
{
    // The "::" is needed: inside the class the plain name finds this method, which takes no
    // argument, and not the free function.
    return ::GradeBucket(mGrade);
}

QString TComic::SlabCertUrl() const
{
    // The firm is recognised by the exact name of its pick-list item, letter case included. A
    // renamed item, another firm or no firm gives an empty address.
    const QString company = TLookupItem::SafeName(mGradingCompany);
    // The number is the user's text: it stays one path segment, whatever it holds.
    const QString number = QString::fromLatin1(QUrl::toPercentEncoding(mCertNumber));
    // The escapes in the number are not mistaken for placeholders, since arg fills the template in
    // one pass: "12/34" goes in as "12%2F34".
    if (company == QLatin1String("CGC"))
        return kCGCCertUrl.arg(number);
    if (company == QLatin1String("CBCS"))
        return kCBCSCertUrl.arg(number);
    return QString();
}

QString TComic::SerieLetter() const
{
    TSection* main = MainSection();
    // A missing main section, a missing series and an empty sort name all end in the same empty
    // text, which the next test turns into "?".
    const QString sortName = main && main->Series() ? TLookupItem::SafeSortName(main->Series()) : QString();
    if (sortName.isEmpty())
        return QStringLiteral("?");
    QChar first = sortName.at(0);
    // Only the plain letters a to z are folded: "b" is 98, and 98 - 97 + 65 gives 66, "B". An
    // accented first letter passes through all three tests and lands in "-..-".
    if (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
        first = QChar(first.unicode() - 'a' + 'A');
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9'))
        return QStringLiteral("0-9");
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return QString(first);
    return QStringLiteral("-..-");
}

namespace {

TComicRoot* OpenComicRoot()
{
    // The derived items come from the collection that is open now, not from the comic's own root.
    // With none open, or one of another kind, the Dyn methods give nil.
    return dynamic_cast<TComicRoot*>(CurrentRoot());
}

TLookupItem* ByName(TLookupList* list, const QString& name)
{
    // The empty-name test comes before the lookup because looking up a name may add it, and a
    // nameless item must not end up in the list.
    return list && !name.isEmpty() ? list->GetLookupItemByName(name) : nullptr;
}

} // namespace

TLookupItem* TComic::DynGrade()
{
    TComicRoot* root = OpenComicRoot();
    return root ? ByName(root->DynGradeList(), GradeName(mGrade)) : nullptr;
}

TLookupItem* TComic::DynKeyComic()
{
    TComicRoot* root = OpenComicRoot();
    return root ? ByName(root->DynKeyComicList(), KeyComicName(mKeyComic)) : nullptr;
}

TLookupItem* TComic::DynSlabbed()
{
    TComicRoot* root = OpenComicRoot();
    return root ? ByName(root->DynSlabbedList(), TriStateToStr(mSlabbed)) : nullptr;
}

TLookupItem* TComic::DynSigned()
{
    TComicRoot* root = OpenComicRoot();
    // Counts through the reading form, so asking whether a comic is signed does not give it a
    // signers list.
    return root ? ByName(root->DynSignedList(), BoolToYesNo(SignedByToRead().Count() > 0)) : nullptr;
}

TLookupItem* TComic::DynLabelType()
{
    TComicRoot* root = OpenComicRoot();
    return root ? ByName(root->DynLabelTypeList(), LabelTypeName(mLabelType)) : nullptr;
}

TLookupItem* TComic::DynPageQuality()
{
    TComicRoot* root = OpenComicRoot();
    return root ? ByName(root->DynPageQualityList(), PageQualityName(mPageQuality)) : nullptr;
}

TLookupItem* TComic::DynSerieLetter()
{
    TComicRoot* root = OpenComicRoot();
    // SerieLetter does not return an empty text, so a comic without a series is looked up too,
    // under "?".
    return root ? ByName(root->DynSerieLetterList(), SerieLetter()) : nullptr;
}

TKVXCustomLabel* TComic::DynCustomLabel()
{
    TComicRoot* root = OpenComicRoot();
    TKVXCustomLabelList* labels = root ? root->CustomLabelList() : nullptr;
    return labels ? labels->FindByIndentifier(mCustomLabel) : nullptr;
}

// --- Record ---

void TComic::SaveToStream(TCryptWriter& writer)
{
    // The record has no tags or lengths: a value is known only by its place. The order here must
    // match LoadFromStream exactly, and the writer has no version gates because it writes just the
    // newest layout. A new value needs a matching gated read at the same place.
    TBookItem::SaveToStream(writer);
    const auto id = [&writer](TLookupItem* item) { writer.WriteInteger(std::int32_t{TLookupItem::SafeID(item)}); };
    const auto integer = [&writer](int value) { writer.WriteInteger(static_cast<std::int32_t>(value)); };
    id(mAge);
    id(mSeriesGroup);
    id(mEdition);
    writer.WriteStringCrypted(mIssueExt);
    integer(mQuantity);
    integer(mQZComicID);
    // The unsigned revision travels as a signed number and is cast back on loading: 3000000000 is
    // written as -1294967296 and returns unchanged.
    integer(static_cast<int>(mQZComicLastReceivedRevision));
    integer(mQZSeriesID);
    // Check states are stored as a boolean, so any state other than checked comes back as
    // unchecked.
    writer.WriteBoolean(mWraparoundCover == cbChecked);
    id(mCrossover);
    id(mStoryArc);
    id(mImprint);
    mSubmissionDate.SaveToStream(writer);
    mReleaseDate.SaveToStream(writer);
    mReadingDate.SaveToStream(writer);
    integer(mReadTimes);
    writer.WriteStringCrypted(mPreviewArt);
    writer.WriteStringCrypted(mBackdrop);
    writer.WriteBoolean(IsTPB());
    writer.WriteBoolean(ShouldUploadUserFrontCover());
    writer.WriteBoolean(ShouldUploadUserBackCover());
    integer(ScaledBackCoverSize());
    integer(TCollectionObject::SafeID(mCollection));
    writer.WriteStringCrypted(mGraderNotes);
    id(mGradingCompany);
    integer(mKeyComic);
    writer.WriteStringCrypted(mKeyComicReason);
    // A comic without signers writes the shared empty list: the reader finds a list in this place
    // either way, and saving makes none.
    SignedByToRead().SaveToStream(writer);
    integer(mGrade);
    writer.WriteBoolean(mSlabbed == cbChecked);
    // Money is held as the amount times 10000, so 125000 is written as 12.5; FloatToMoney turns it
    // back on loading.
    writer.WriteFloat(static_cast<double>(mSoldPrice) / 10000.0);
    mSoldDate.SaveToStream(writer);
    mBaggedDate.SaveToStream(writer);
    writer.WriteStringCrypted(mCertNumber);
    KeyCategoryToRead().SaveToStream(writer);
    mCovrPrice.SaveToStream(writer);
    integer(mLabelType);
    writer.WriteStringCrypted(mCustomLabel);
    integer(mPageQuality);
}

void TComic::ReadRecordPaths(TCryptReader& reader, int appVersion)
{
    TBookItemRoot* root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    // The two paths entered the record at different versions, so a file of version 505 holds the
    // preview art but no backdrop. Both are resolved against the open collection's root.
    if (appVersion >= kPreviewArtVersion)
        mPreviewArt = ResolveStoredImagePath(reader.ReadStringCrypted(), root);
    if (appVersion >= kBackdropVersion)
        mBackdrop = ResolveStoredImagePath(reader.ReadStringCrypted(), root);
}

void TComic::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TBookItem::LoadFromStream(reader, baseVersion, appVersion);
    TComicRoot* root = ComicRoot();
    // The id is read before FindSortItem looks at the list, so a missing root or list still uses
    // up the number and keeps the reader in place. The pick lists must already be filled, since
    // ids are turned into items here and now.
    const auto lookup = [&](TLookupList* list) { return FindSortItem(list, reader.ReadInteger()); };
    const auto checkState = [&reader]() { return reader.ReadBoolean() ? cbChecked : cbUnchecked; };
    const auto date = [&](TPartialDate& target) { target.LoadFromStream(reader); };

    mAge = lookup(root ? root->AgeList() : nullptr);
    mSeriesGroup = lookup(root ? root->SeriesGroupList() : nullptr);
    if (appVersion >= kEditionVersion)
        mEdition = lookup(root ? root->EditionList() : nullptr);
    if (appVersion >= kQuantityVersion) {
        mIssueExt = reader.ReadStringCryptedShared();
        mQuantity = reader.ReadInteger();
    }
    if (appVersion >= kOnlineIdsVersion) {
        mQZComicID = reader.ReadInteger();
        mQZComicLastReceivedRevision = static_cast<quint32>(reader.ReadInteger());
    }
    if (appVersion >= kSeriesIdVersion)
        mQZSeriesID = reader.ReadInteger();
    if (appVersion > kSeriesIdVersion)
        mWraparoundCover = checkState();
    if (appVersion >= kStoryArcVersion) {
        mCrossover = lookup(root ? root->CrossoverList() : nullptr);
        mStoryArc = lookup(root ? root->StoryArcList() : nullptr);
        mImprint = lookup(root ? root->ImprintList() : nullptr);
        date(mSubmissionDate);
    }
    if (appVersion >= kReleaseDateVersion)
        date(mReleaseDate);
    if (appVersion >= kReadingVersion) {
        date(mReadingDate);
        mReadTimes = reader.ReadInteger();
    }
    ReadRecordPaths(reader, appVersion);
    if (appVersion > kTPBVersion)
        SetIsTPB(reader.ReadBoolean());

    // This gate and the collection's look at the base version, between gates on the application
    // version. Their place follows the order of writing, not the size of the version numbers.
    if (baseVersion >= kUploadFlagBaseVersion)
        SetShouldUploadUserFrontCover(reader.ReadBoolean());
    if (appVersion > kGradingVersion) {
        SetShouldUploadUserBackCover(reader.ReadBoolean());
        SetScaledBackCoverSize(reader.ReadInteger());
    }
    if (baseVersion >= kCollectionBaseVersion)
        SetCollectionByID(reader.ReadInteger());
    // Comics from such files count as changed from the moment they are loaded.
    if (appVersion <= kLastDirtyMarkVersion)
        mDirty = true;

    if (appVersion > kGradingVersion) {
        // Applies to versions 1931 to 2300, given the gate around it. The value is dropped, but
        // its byte must be read or the grader notes would start at the wrong place.
        if (appVersion <= kCovrPriceVersion)
            reader.ReadBoolean(); // an obsolete flag
        mGraderNotes = reader.ReadStringCryptedShared();
        mGradingCompany = lookup(root ? root->GradingCompanyList() : nullptr);
        // A number outside the key levels becomes "no key".
        SetKeyComic(appVersion <= kKeyCategoryVersion ? (reader.ReadBoolean() ? 1 : 0) : reader.ReadInteger());
        mKeyComicReason = reader.ReadStringCrypted();
        // A loaded list without entries is thrown away again, so a comic nobody signed keeps no
        // list in memory.
        LoadListIfAny(mSignedBy, this, kSignedByFieldID, reader, baseVersion, appVersion);
        if (appVersion <= kCovrPriceVersion) {
            // The obsolete list of values: read past and dropped.
            TComicValueList obsolete(this, this);
            obsolete.LoadFromStream(reader, baseVersion, appVersion);
        }
        SetGrade(reader.ReadInteger());
        mSlabbed = checkState();
    }
    // Needs the page count, plot, genres and links that the book item's part has read by now.
    MarkDirtyForOldFile(baseVersion, appVersion);

    // Files up to 2170 lack these sale and certificate values. For them a main section with a
    // subtitle marks the comic as changed instead.
    if (appVersion > kSoldVersion) {
        mSoldPrice = FloatToMoney(reader.ReadFloat());
        date(mSoldDate);
        date(mBaggedDate);
        mCertNumber = reader.ReadStringCrypted();
    } else if (!MainSection()->SubTitle().isEmpty()) {
        mDirty = true;
    }
    if (appVersion > kKeyCategoryVersion)
        LoadListIfAny(mKeyCategory, this, kKeyCategoryFieldID, reader, baseVersion, appVersion);
    if (appVersion > kCovrPriceVersion)
        mCovrPrice.LoadFromStream(reader, baseVersion, appVersion);
    if (appVersion > kLabelVersion) {
        SetLabelType(reader.ReadInteger());
        mCustomLabel = reader.ReadStringCryptedShared();
        SetPageQuality(reader.ReadInteger());
    }

    // Must stay after the reads above, because IsLinked depends on the online id, the TPB flag and
    // the stories. The credits and characters of an unlinked comic are marked custom, but the
    // comic counts as changed only if there are any.
    if (baseVersion < kCustomCreditsBaseVersion && !IsLinked()) {
        TSection* main = MainSection();
        main->Credits().SetCustom(cbChecked);
        main->Characters().SetCustom(cbChecked);
        if (main->Credits().Count() > 0 || main->Characters().Count() > 0)
            mDirty = true;
    }
}

void TComic::MarkDirtyForOldFile(int, int appVersion)
{
    // Values that older programs kept elsewhere: the next save and the cloud
    // sync treat such a comic as changed.
    TSection* main = MainSection();
    // A page count of 0 already counts as a value here; only a negative one does not. The test
    // covers files up to version 1930, those without the grading data.
    if (appVersion <= kGradingVersion
        && (main->PageCount() >= 0 || mCountry || mLanguage || !main->Plot().isEmpty() || mGenre.Count() > 0))
        mDirty = true;
    // A separate test with a later limit: a file of version 2000 skips the check above but is
    // still marked when it has a link of the plain URL type.
    if (appVersion <= kLastURLLinkVersion && mLinks.CountForType(kURLTypeURL) > 0)
        mDirty = true;
}

// --- Equality ---

bool TComic::IsEqual(TDataItem* other)
{
    // A nil or non-comic item fails the cast and gives false. The book item's own values are
    // compared first, before the longer chain below.
    auto* comic = dynamic_cast<TComic*>(other);
    if (!comic || !TBookItem::IsEqual(other))
        return false;
    // Pick-list values are compared as pointers, so items of the same name from two collections
    // differ. Signers and key categories must also stand in the same order, and a missing list
    // compares as an empty one.
    return mAge == comic->mAge && mSeriesGroup == comic->mSeriesGroup && mEdition == comic->mEdition
           && mIssueExt == comic->mIssueExt && mQuantity == comic->mQuantity
           && mWraparoundCover == comic->mWraparoundCover && mCrossover == comic->mCrossover
           && mStoryArc == comic->mStoryArc && mImprint == comic->mImprint && mGraderNotes == comic->mGraderNotes
           && mSlabbed == comic->mSlabbed && mGradingCompany == comic->mGradingCompany
           && mKeyComic == comic->mKeyComic && mKeyComicReason == comic->mKeyComicReason
           && mGrade == comic->mGrade && SignedByToRead().IsEqualOrdered(&comic->SignedByToRead())
           && mSubmissionDate.IsEqual(comic->mSubmissionDate) && mReleaseDate.IsEqual(comic->mReleaseDate)
           && mQZComicID == comic->mQZComicID && mReadingDate.IsEqual(comic->mReadingDate)
           && mReadTimes == comic->mReadTimes && mPreviewArt == comic->GetPreviewArtFile() && mTPB == comic->mTPB
           && mSoldPrice == comic->mSoldPrice && mBaggedDate.IsEqual(comic->mBaggedDate)
           && mSoldDate.IsEqual(comic->mSoldDate) && mCertNumber == comic->mCertNumber
           && KeyCategoryToRead().IsEqualOrdered(&comic->KeyCategoryToRead())
           && mCovrPrice.IsEqual(&comic->mCovrPrice) && mLabelType == comic->mLabelType
           && mCustomLabel == comic->mCustomLabel && mPageQuality == comic->mPageQuality;
}

// --- TComicList ---

TComic* TComicList::getItem(int index) const
{
    // The unchecked cast relies on the list holding comics alone, which AddNew keeps to.
    return static_cast<TComic*>(TMainDataList::getItem(index));
}

TDataItem* TComicList::AddNew()
{
    auto comic = std::make_unique<TComic>(mOwner, this);
    // The pointer is taken before the move, which leaves the unique_ptr empty. The list owns the
    // new comic; the caller gets a pointer it must not delete.
    TDataItem* raw = comic.get();
    AddOwned(std::move(comic));
    return raw;
}
