/*
 * Builds the pick lists of a comic collection, keeps them filled, moves them to and from the
 * collection file, and makes, finds and merges the collection's comics. The constructor creates
 * the lists first, then the registry in mMetaInfo. Saving walks that registry, while loading reads
 * the same block by position in a hand-written order with version tests, so a stored list added,
 * dropped or moved on one side needs the matching change on the other. After a load or a reset,
 * publishers and imprints get their logos through one shared, overridable step.
 */
#include "comic/cComicRoot.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicPrefill.h"
#include "comic/cComicLookups.h"
#include "comic/cComicMetaInfo.h"
#include "model/cCryptStream.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "services/LocalisedTexts.h"
#include "services/cComicPrefs.h"

namespace {

template <typename TList> std::unique_ptr<TList> MakeList(TDataObject* root)
{
    // The root is passed as both owner and parent. The caller hands the returned pointer on to an
    // Adopt or Replace call, so the plain list pointers kept in the members own nothing and must
    // not be deleted.
    return std::make_unique<TList>(root, root);
}

QString YesText()
{
    return LangText(QStringLiteral("IDS_82"), QStringLiteral("Yes"));
}

QString NoText()
{
    return LangText(QStringLiteral("IDS_83"), QStringLiteral("No"));
}

// File versions at which lists joined or left the pick-list block.
constexpr int kLastPerRoleListsVersion = 310;
constexpr int kPerRoleListCount = 10;
constexpr int kFirstEditionsVersion = 110;
constexpr int kFirstSeparatorsVersion = 120;
// Directly below kFirstGradingListsVersion: a file up to 1930 holds the conditions, one from 1931
// on holds the signers and grading companies, and no file holds both.
constexpr int kLastConditionsVersion = 1930;
constexpr int kFirstObsoleteUserListsFreeBase = 240;
constexpr int kFirstTagsVersion = 400;
constexpr int kFirstGradingListsVersion = 1931;
constexpr int kFirstKeyCategoriesVersion = 2211;

} // namespace

TComicRoot::TComicRoot(TDataObject* owner, TDataObject* parent)
    : TBookItemRoot(owner, parent)
{
    mItemList = std::make_unique<TComicList>(this, this);
    mAgeList = AdoptProductList(MakeList<TSortLookupList>(this));
    mSeriesGroupList = AdoptProductList(MakeList<TSortLookupList>(this));
    mColorList = AdoptProductList(MakeList<TSortLookupList>(this));
    mEditionList = AdoptProductList(MakeList<TSortLookupList>(this));
    mGradingCompanyList = AdoptProductList(MakeList<TGradingCompanyLookupList>(this));
    // The Replace calls swap a list of the base root for a comic-specific class. Those lists have
    // no member here and are reached through the base accessors, such as PublisherList().
    ReplacePublisherList(MakeList<TComicPublisherLookupList>(this));
    ReplaceGenreList(MakeList<TComicGenreLookupList>(this));
    ReplaceFormatList(MakeList<TComicFormatLookupList>(this));
    ReplaceTagList(MakeList<TComicTagLookupList>(this));
    mDynSerieLetterList = AdoptProductList(MakeList<TSortLookupList>(this));
    mCrossoverList = AdoptProductList(MakeList<TSortLookupList>(this));
    mStoryArcList = AdoptProductList(MakeList<TSortLookupList>(this));
    mImprintList = AdoptProductList(MakeList<TComicImprintLookupList>(this));
    mSignedByList = AdoptProductList(MakeList<TPersonLookupList>(this));
    mDynGradeList = AdoptProductList(MakeList<TGradeLookupList>(this));
    mDynKeyComicList = AdoptProductList(MakeList<TKeyLookupList>(this));
    mDynSlabbedList = AdoptProductList(MakeList<TSortLookupList>(this));
    mDynSignedList = AdoptProductList(MakeList<TSortLookupList>(this));
    // Needs the slabbed and signed lists made just above, as it uses both without a null check.
    AddYesNoValues();
    mKeyCategoryList = AdoptProductList(MakeList<TSortLookupList>(this));
    mDynLabelTypeList = AdoptProductList(MakeList<TSortLookupList>(this));
    mCustomLabelList = AdoptProductList(MakeList<TKVXCustomLabelList>(this));
    mDynPageQualityList = AdoptProductList(MakeList<TSortLookupList>(this));
    ReplaceSeriesList(MakeList<TComicSeriesLookupList>(this));
    // One person list for every creator role, with the persons' online ids.
    ReplaceCreditList(MakeList<TAlmanexPersonLookupList>(this));

    SetAddAutoFields(std::make_unique<TComicAddAutoFields>());
    // Must be set before the first save, because SaveLookupListsToStream reads the registry
    // through this pointer unchecked.
    mMetaInfo = std::make_unique<TComicMetaInfo>(this);
    SetFirstLetterFieldID(BookFieldID::dfSeries);
    Init();
}

TComicRoot::~TComicRoot() = default;

TComicSeriesLookupList* TComicRoot::ComicSeriesList() const
{
    // The cast is unchecked and holds because the constructor installed a TComicSeriesLookupList.
    // Putting a list of another class in its place would make the result invalid.
    return static_cast<TComicSeriesLookupList*>(SeriesList());
}

void TComicRoot::AddYesNoValues()
{
    mDynSlabbedList->AddItemByName(YesText(), false);
    mDynSlabbedList->AddItemByName(NoText(), false);
    mDynSignedList->GetLookupItemByName(YesText());
    mDynSignedList->GetLookupItemByName(NoText());
}

void TComicRoot::ResetLookupLists()
{
    // Comes before the base reset, so that the registry has its current credit entry again even
    // when the per-role lists of an old file had taken its place.
    RestoreCreditListInfo();
    TBookItemRoot::ResetLookupLists();
    LoadLookupListImages();
    AddYesNoValues();
}

void TComicRoot::InitStrings()
{
    TBookItemRoot::InitStrings();
    // Each of the three lists is emptied before it is refilled, otherwise the names of the
    // previous language would stay beside the new ones.
    mDynGradeList->ClearAndFree();
    mDynGradeList->Init();
    mDynLabelTypeList->ClearAndFree();
    for (int row = 0; row < kLabelTypeCount; ++row)
        mDynLabelTypeList->AddItemByName(LabelTypeName(row), true);
    mDynPageQualityList->ClearAndFree();
    for (int row = 0; row < kPageQualityCount; ++row)
        mDynPageQualityList->AddItemByName(PageQualityName(row), true);
}

void TComicRoot::SaveLookupListsToStream(TCryptWriter& writer)
{
    TLookupListInfoList& infos = mMetaInfo->LookupListInfoList();
    for (int i = 0; i < infos.Count(); ++i) {
        TLookupListInfo* info = infos.getItem(i);
        // A list skipped here leaves no mark in the stream, so the reader has to know from the
        // version alone which lists are present.
        if (!info->IsDynamic() && info->RawID() < kFirstUserDefinedFieldID && info->List())
            info->List()->SaveToStream(writer);
    }
}

void TComicRoot::LoadLookupListsFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    const auto read = [&](TLookupList* list) { list->LoadFromStream(reader, baseVersion, appVersion); };
    // Version 310 still has per-role lists and 311 has the credit list instead. The two tests on
    // this limit exclude each other, so exactly one of the two forms is read.
    const bool perRoleLists = appVersion <= kLastPerRoleListsVersion;

    read(LoanerList());
    read(YearList());
    read(GenreList());
    read(CharactersList());
    read(FrequencyList());
    read(SeriesList());
    read(FormatList());
    read(PublisherList());
    read(PrintedByList());
    read(CountryList());
    if (perRoleLists) {
        // All ten are emptied first because not each one is read for every old version. With
        // version 115, roles 0 to 2 and 3 to 8 are read and the editions too (115 is at least
        // 110), but role 9 is not, as 115 is below 120.
        for (int role = 0; role < kPerRoleListCount; ++role)
            ObsoleteRoleList(role)->ClearAndFree(); // the separators of files before 120 stay empty
        for (int role = 0; role < 3; ++role) // translators, cover designers, editors
            read(ObsoleteRoleList(role));
    }
    read(LanguageList());
    read(StoreList());
    if (appVersion <= kLastConditionsVersion)
        read(ConditionList());
    read(OwnerList());
    // The one test here on the base version; the others go by the application version.
    if (baseVersion < kFirstObsoleteUserListsFreeBase) {
        read(UserLookupObsolete1List());
        read(UserLookupObsolete2List());
    }
    read(LocationList());
    if (appVersion > kLastPerRoleListsVersion)
        read(CreditList());
    if (appVersion >= kFirstTagsVersion)
        read(TagList());
    if (perRoleLists)
        for (int role = 3; role < 9; ++role) // artists, inkers, colorists, letterers, pencilers, writers
            read(ObsoleteRoleList(role));
    read(mAgeList);
    read(mColorList);
    read(mSeriesGroupList);
    if (appVersion >= kFirstEditionsVersion)
        read(mEditionList);
    if (appVersion >= kFirstSeparatorsVersion && perRoleLists)
        read(ObsoleteRoleList(9));
    // Waits until the last per-role list, the separators, has been read or passed over.
    if (perRoleLists)
        RegisterPerRoleLists();
    if (appVersion >= kFirstTagsVersion) {
        read(mCrossoverList);
        read(mStoryArcList);
        read(mImprintList);
    }
    if (appVersion >= kFirstGradingListsVersion) {
        read(mSignedByList);
        read(mGradingCompanyList);
    }
    // For an older file, such as version 2210, the list is not touched here and keeps what it held
    // before the load.
    if (appVersion >= kFirstKeyCategoriesVersion)
        read(mKeyCategoryList);
    // Runs after the reading because logo keywords come from the sort names of the items just
    // loaded.
    LoadLookupListImages();
}

void TComicRoot::LoadLookupListImages()
{
    LoadImagesPublisherList(PublisherList());
    LoadImagesImprintList(mImprintList);
}

void TComicRoot::LoadImagesPublisherList(TLookupList* publishers)
{
    if (!publishers)
        return;
    for (int i = 0; i < publishers->Count(); ++i) {
        TLookupItem* item = publishers->getItem(i);
        QString keyword;
        // The keyword is worked out only when one of the two paths is missing; an item with both
        // goes on with an empty keyword.
        if (item->ImagePath().isEmpty() || item->TemplateImagePath().isEmpty())
            keyword = PublisherLogoKeyword(item->GetSortName());
        ResolveLogoImages(item, keyword, PublisherLogoKeywords());
    }
}

void TComicRoot::LoadImagesImprintList(TLookupList* imprints)
{
    if (!imprints)
        return;
    for (int i = 0; i < imprints->Count(); ++i) {
        TLookupItem* item = imprints->getItem(i);
        QString keyword;
        if (item->ImagePath().isEmpty() || item->TemplateImagePath().isEmpty())
            keyword = ImprintLogoKeyword(item->GetSortName());
        ResolveLogoImages(item, keyword, ImprintLogoKeywords());
    }
}

void TComicRoot::ResolveLogoImages(TLookupItem* item, const QString& keyword, const QStringList& keywords)
{
    // Publishers and imprints both pass through here, so one override changes the lookup for both.
    ResolveTemplateIconImages(keywords, keyword, item, TemplateIconResolver());
}

// --- Item operations ---

std::unique_ptr<TDataItem> TComicRoot::CreateDataItem(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TComic>(owner, parent);
}

const std::type_info& TComicRoot::getMainItemClass() const
{
    return typeid(TComic);
}

const std::type_info& TComicRoot::getPrefsClass() const
{
    return typeid(TComicPrefs);
}

TComic* TComicRoot::FindByQZIDs(int qzComicID) const
{
    // A linear scan that passes over items of other classes; each call may walk the whole list.
    for (TDataItem* item : *ItemList())
        if (auto* comic = dynamic_cast<TComic*>(item); comic && comic->QZComicID() == qzComicID)
            return comic;
    return nullptr;
}

void TComicRoot::SettleNewTPB(TComic* tpb)
{
    // The comic must not be null. The modified mark comes last, once thumbnail, defaults and index
    // are in place.
    tpb->CreateThumbnail();
    tpb->SetDefaults();
    ItemList()->SetItemIndex(tpb);
    AllocateIndex();
    tpb->MarkDirtyAndModify();
}

TComic* TComicRoot::MergeComicsIntoTPB(TComic* tpb, const TDataListBase& comics)
{
    if (comics.Count() == 0)
        return nullptr;
    // Null here means that no new comic was made, not that the merge failed; an empty list gives
    // the same answer.
    if (tpb) {
        tpb->MergeAsTPB(comics, false);
        return nullptr;
    }
    std::unique_ptr<TComic> created = TComic::CreateTPB(comics, this, ItemList());
    // Taken before the move, which leaves the unique pointer empty. The item list owns the comic
    // afterwards, so the caller must not delete the result.
    TComic* result = created.get();
    ItemList()->AddOwned(std::move(created));
    return result;
}
