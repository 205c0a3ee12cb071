/*
 * Creates the pick lists shared by the book products, counts how often their values are used, and
 * maps field ids to paths in the item XML. A count prepares the filters, sets the list counts to
 * zero and then walks the items, each passing item or section adding its own values. The order
 * matters: a filter has to be prepared before it is tested, and a reset after the first item would
 * lose counts. The remaining functions answer product questions about barcodes, covers and list
 * types, and turn stored image paths into usable ones.
 */
#include "storage/cBookItemRoot.h"

#include "model/cFilterBase.h"
#include "model/cItemLookAhead.h"
#include "model/cLookupRefLists.h"
#include "storage/cBookItem.h"
#include "storage/cSection.h"
#include "services/FileUtils.h"
#include "services/IsbnUtils.h"
#include "services/LocalisedTexts.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"

#include <algorithm>

using namespace BookFieldID;

namespace {

// The root is handed over for both constructor arguments. The result still owns the list;
// AdoptProductList takes that ownership and gives back the plain pointer the members keep.
template <typename TList> std::unique_ptr<TList> MakeList(TDataObject* root)
{
    return std::make_unique<TList>(root, root);
}

// Every filter of the chain passes the item, with the section when given.
bool PassesChain(const std::vector<TFilterBase*>& chain, TDataItem* item, TDataItem* section)
{
    // An empty chain lets everything pass, and the first filter that refuses ends the test.
    // Without a section the item is tested as a whole.
    for (TFilterBase* filter : chain)
        if (!(section ? filter->PassSub(item, section) : filter->Pass(item)))
            return false;
    return true;
}

// Sets the counts of the field's pick list and the none count to 0; false
// when there is nothing to count.
bool ResetRefCounts(TRootItem& root, TDataField* field, int& noneRefCount)
{
    // Cleared before the field is checked, so the caller reads 0 and no old number even when
    // nothing gets counted.
    noneRefCount = 0;
    if (!field)
        return false;
    // The list is reset before the item list is looked at: a root without items ends with zero
    // counts, not those of an earlier run.
    if (TLookupList* list = root.LookupListFromField(field))
        list->InitRefCount();
    return root.ItemList() != nullptr;
}

// The sections a count walks: the stories, else the main section alone.
std::optional<TSectionRange> SectionsOf(TDataItem* item)
{
    // No value comes back for an item that is no book or has no main section. The two counting
    // methods treat that differently: RefreshLookupFieldRefCount then tests the item as a whole,
    // RefreshLookupRefCountForSections skips it.
    auto* book = dynamic_cast<TBookItem*>(item);
    return book && book->MainSection() ? std::optional<TSectionRange>(book->VirtualSectionList()) : std::nullopt;
}

} // namespace

// While this constructor runs, a virtual call on the root reaches this class's version at most,
// not that of a product root derived from it. A product with list classes of its own therefore
// swaps them in afterwards through the Replace methods.
TBookItemRoot::TBookItemRoot(TDataObject* owner, TDataObject* parent)
    : TRootItem(owner, parent)
{
    mYearList = AdoptProductList(MakeList<TYearLookupList>(this));
    mPrintedByList = AdoptProductList(MakeList<TSortLookupList>(this));
    mCountryList = AdoptProductList(MakeList<TCountryLookupList>(this));
    mLanguageList = AdoptProductList(MakeList<TLanguageLookupList>(this));
    mStoreList = AdoptProductList(MakeList<TSortLookupList>(this));
    mOwnerList = AdoptProductList(MakeList<TPersonLookupList>(this));
    mFrequencyList = AdoptProductList(MakeList<TFrequencyLookupList>(this));
    mUserLookupObsolete1List = AdoptProductList(MakeList<TPersonLookupList>(this));
    mUserLookupObsolete2List = AdoptProductList(MakeList<TPersonLookupList>(this));
    mLocationList = AdoptProductList(MakeList<TSortLookupList>(this));
    mDynRatingList = AdoptProductList(MakeList<TSortLookupList>(this));
    // The lists every book product shares beside these.
    mGenreList = AdoptProductList(MakeList<TSortLookupList>(this));
    mFormatList = AdoptProductList(MakeList<TSortLookupList>(this));
    mPublisherList = AdoptProductList(MakeList<TURLLookupList>(this));
    mTagList = AdoptProductList(MakeList<TSortLookupList>(this));
    mSeriesList = AdoptProductList(MakeList<TSeriesLookupList>(this));
    mConditionList = AdoptProductList(MakeList<TSortLookupList>(this));
    mTranslatorListObsolete = AdoptProductList(MakeList<TPersonLookupList>(this));
    mCoverDesignerListObsolete = AdoptProductList(MakeList<TPersonLookupList>(this));
    mEditorListObsolete = AdoptProductList(MakeList<TPersonLookupList>(this));
    mCharactersList = AdoptProductList(MakeList<TAlmanexCharacterLookupList>(this));
    mCreditList = AdoptProductList(MakeList<TPersonLookupList>(this));
}

TBookItemRoot::~TBookItemRoot() = default;

void TBookItemRoot::ReplaceSeriesList(std::unique_ptr<TSeriesLookupList> list)
{
    // A null argument leaves the present list in place, so the member does not become null. A
    // pointer fetched through SeriesList before the swap still refers to the old list; the other
    // Replace methods work the same way.
    if (list)
        mSeriesList = AdoptProductList(std::move(list));
}

void TBookItemRoot::ReplaceGenreList(std::unique_ptr<TSortLookupList> list)
{
    if (list)
        mGenreList = AdoptProductList(std::move(list));
}

void TBookItemRoot::ReplaceFormatList(std::unique_ptr<TSortLookupList> list)
{
    if (list)
        mFormatList = AdoptProductList(std::move(list));
}

void TBookItemRoot::ReplacePublisherList(std::unique_ptr<TURLLookupList> list)
{
    if (list)
        mPublisherList = AdoptProductList(std::move(list));
}

void TBookItemRoot::ReplaceTagList(std::unique_ptr<TSortLookupList> list)
{
    if (list)
        mTagList = AdoptProductList(std::move(list));
}

void TBookItemRoot::ReplaceCreditList(std::unique_ptr<TPersonLookupList> list)
{
    if (list)
        mCreditList = AdoptProductList(std::move(list));
}

void TBookItemRoot::MergeItem(TRootItem* source, TDataItem* item, int itemIndex)
{
    TRootItem::MergeItem(source, item, itemIndex);
    // An item that is no book gets the generic move alone.
    auto* book = dynamic_cast<TBookItem*>(item);
    if (!book)
        return;
    // The main section is handled apart from the section list. The null test in
    // MergeUserDefinedValuesSection covers a book without a main section as well as an empty entry
    // in the list.
    MergeUserDefinedValuesSection(book->MainSection());
    if (TSectionList* sections = book->SectionList())
        for (TDataItem* section : *sections)
            MergeUserDefinedValuesSection(section);
}

void TBookItemRoot::MergeUserDefinedValuesSection(TDataItem* section)
{
    if (section)
        section->MergeUserDefinedFields(this);
}

bool TBookItemRoot::shouldOverwriteSeriesBackdrop(bool overwrite, bool, const QString&,
                                                  const QString& currentBackdrop)
{
    // Neither the updating flag nor the new value plays a part: with overwrite the answer is true
    // even for an empty new value.
    return overwrite || currentBackdrop.isEmpty();
}

void TBookItemRoot::RefreshLookupListRefCountForLookupLists(TLookupListInfo* listInfo)
{
    if (!listInfo || listInfo->RawID() != BookListID::Frequency || !MetaInfo())
        return;
    // Nothing is set to zero here; the uses found in the series are added to the counts the
    // frequency list already has.
    if (TDataField* frequency = MetaInfo()->FieldList().getField(lfFrequency))
        mSeriesList->IncSubFieldRefCounts(frequency);
}

void TBookItemRoot::RefreshLookupFieldRefCount(TDataField* field, TFilterBase* groupFilter, TFilterBase* filter,
                                               TByteSet collectionStatusFilter, bool exclude, int& noneRefCount,
                                               TCountedItemVisitor* visitor)
{
    // The item filter alone decides whether sections are walked. Once they are, the chain is
    // tested against the same section too, so one section has to satisfy all filters together.
    TListTypeSet listTypes;
    if (filter)
        filter->GetListTypes(listTypes);
    const std::vector<TFilterBase*> chain = PreparedFilterChain(groupFilter, filter);
    if (!ResetRefCounts(*this, field, noneRefCount))
        return;
    const bool bySection = listTypes.Contains(kListTypeSection);
    // Tried only after the reset, so it starts from zero. When it answers true the counting is
    // done, and going on to the loop would count the items twice.
    if (!filter && !visitor && CountUsesConcurrently(field, chain, collectionStatusFilter, exclude, noneRefCount))
        return;
    // Only a walk that tests the items themselves reads ahead.
    TItemLookAhead lookAhead(*ItemList());
    if (!bySection) {
        // The counted field is read of every item that passes.
        lookAhead.Watch(field);
        lookAhead.Watch(filter);
        for (TFilterBase* entry : chain)
            lookAhead.Watch(entry);
        if (visitor)
            visitor->WatchFrom(lookAhead);
    }
    for (TDataItem* item : *ItemList()) {
        // Called for each list entry before an item can be skipped, which keeps the look-ahead in
        // step with the loop.
        lookAhead.Next();
        if (!item || !collectionStatusFilter.Contains(item->CollectionStatus()))
            continue;
        // A book without a main section has no value here even when sections are asked for, and
        // then takes the whole-item branch below.
        const std::optional<TSectionRange> sections = bySection ? SectionsOf(item) : std::nullopt;
        if (sections) {
            // One passing section is enough; the item counts once.
            for (TDataItem* section : *sections)
                if (PassFilter(filter, item, section) && PassesChain(chain, item, section)) {
                    // The first flag is recurse: false makes the item add its own values and
                    // leaves its sections out.
                    item->AddLookupRefCount(field, false, true, exclude, noneRefCount);
                    // Without this, a book with three passing sections would count three times.
                    break;
                }
        } else if (PassFilter(filter, item, nullptr) && PassesChain(chain, item, nullptr)) {
            item->AddLookupRefCount(field, false, true, exclude, noneRefCount);
            if (visitor)
                visitor->Counted(item);
        }
    }
    // Items counted for a passing section are not what a list of passing
    // items holds.
    if (visitor && !bySection)
        visitor->mWholeItems = true;
}

void TBookItemRoot::RefreshLookupRefCountForSections(TDataField* field, TFilterBase* groupFilter, TFilterBase* filter,
                                                     TByteSet collectionStatusFilter, int& noneRefCount)
{
    // The filters are tested one by one below, so each is prepared here, before the first item is
    // looked at.
    if (groupFilter)
        groupFilter->Prepare();
    if (filter)
        filter->Prepare();
    // The group filter is tested on its own here, not as part of the chain.
    const std::vector<TFilterBase*> chain = GetActiveFilters();
    for (TFilterBase* entry : chain)
        entry->Prepare();
    if (!ResetRefCounts(*this, field, noneRefCount))
        return;
    for (TDataItem* item : *ItemList()) {
        if (!item || !collectionStatusFilter.Contains(item->CollectionStatus()))
            continue;
        const std::optional<TSectionRange> sections = SectionsOf(item);
        if (!sections)
            continue;
        // There is no break in this loop: a book with five sections of which three pass adds the
        // values of all three.
        for (TDataItem* section : *sections)
            if (PassFilter(filter, item, section) && PassFilter(groupFilter, item, section)
                && PassesChain(chain, item, section))
                section->AddLookupRefCount(field, false, true, false, noneRefCount);
    }
}

std::unique_ptr<TCreditItem> TBookItemRoot::CreateCredititemForField(TDataObject* owner, TDataObject* parent,
                                                                    int fieldID)
{
    // Characters need a credit class of their own; TBookItem also keeps them in a separate list,
    // apart from the other credits.
    if (fieldID == dfCharacters)
        return std::make_unique<TAlmanexCharacterCredit>(owner, parent);
    return TRootItem::CreateCredititemForField(owner, parent, fieldID);
}

int TBookItemRoot::getRatingField()
{
    // This is the pick-list form of the rating, whose values are found by name in DynRatingList,
    // and not the plain number of dfMyRating.
    return dfDynRating;
}

int TBookItemRoot::getBarcodeFieldID()
{
    return dfISBN;
}

TDataList* TBookItemRoot::GetYearList()
{
    return mYearList;
}

void TBookItemRoot::InitStrings()
{
    TRootItem::InitStrings();
    TSortLookupList* statuses = DynCollectionStatusList();
    if (!statuses)
        return;
    // Emptied first, so that a second call leaves no names of the previous one behind.
    // TBookItem::AddLookupRefCount finds a status in this list by its name, so the texts have to
    // be the ones the items answer with.
    statuses->ClearAndFree();
    for (int status = 0; status < kCollectionStatusCount; ++status)
        statuses->AddItemByName(CollectionStatusName(status), true);
}

QString TBookItemRoot::getXMLTagName(int fieldID, TListType listType)
{
    if (listType == kListTypeSection)
        return fieldID == dfTitle ? QStringLiteral("title") : TRootItem::getXMLTagName(fieldID, listType);
    // List types other than main and section have no path and answer with an empty text.
    if (listType != kListTypeMain)
        return QString();
    // Paths start at the item's element. Values held by the main section carry the mainsection
    // prefix, and paths such as genres/genre or tags/tag name elements that
    // TBookItem::AddToXMLNode writes, so a tag has to be renamed in both places.
    switch (fieldID) {
    case dfTitle: return QStringLiteral("mainsection/title");
    case dfTitleSort: return QStringLiteral("mainsection/titlesort");
    case dfSubTitle: return QStringLiteral("mainsection/subtitle");
    case dfPageCount: return QStringLiteral("mainsection/pagecount");
    case dfMyRating: return QStringLiteral("mainsection/myrating");
    case dfNotes: return QStringLiteral("mainsection/notes");
    case dfPlot: return QStringLiteral("mainsection/plot");
    case dfSeries: return QStringLiteral("mainsection/series");
    case dfDynRating: return QStringLiteral("mainsection/dynmyrating");
    // The credit roles share one element path, so a condition on the id of the role child picks
    // out the right entries.
    case dfTranslator: return QStringLiteral("mainsection/credits/credit[./role[@id='dfTranslator']]");
    case dfCoverDesigner: return QStringLiteral("mainsection/credits/credit[./role[@id='dfCoverDesigner']]");
    case dfEditor: return QStringLiteral("mainsection/credits/credit[./role[@id='dfEditor']]");
    case dfCharacters: return QStringLiteral("mainsection/characters/character");
    case dfGenre: return QStringLiteral("genres/genre");
    case dfTag: return QStringLiteral("tags/tag");
    case dfLinks: return QStringLiteral("links/link");
    // BookFieldID has no constants for 62, 63 and 64, hence the plain numbers.
    case 62: return QStringLiteral("links/movies/link");
    case 63: return QStringLiteral("links/images/link");
    case 64: return QStringLiteral("links/files/link");
    case dfCoverFront: return QStringLiteral("coverfront");
    case dfCoverBack: return QStringLiteral("coverback");
    case dfBackDrop: return QStringLiteral("backdropurl");
    case dfFormat: return QStringLiteral("format");
    case dfPublisher: return QStringLiteral("publisher");
    case dfPrintedBy: return QStringLiteral("printedby");
    case dfCountry: return QStringLiteral("country");
    case dfLanguage: return QStringLiteral("language");
    case dfStore: return QStringLiteral("store");
    case dfOwner: return QStringLiteral("owner");
    case dfLocation: return QStringLiteral("location");
    case dfPurchasePrice: return QStringLiteral("purchaseprice");
    case dfCurrentPrice: return QStringLiteral("currentprice");
    case dfCoverPrice: return QStringLiteral("coverprice");
    case dfPurchaseDate: return QStringLiteral("purchasedate");
    case dfPublicationDate: return QStringLiteral("publicationdate");
    case dfPurchaseYear: return QStringLiteral("purchasedate/year");
    case dfPublicationYear: return QStringLiteral("publicationdate/year");
    case dfIssueNr: return QStringLiteral("issuenr");
    case dfISBN: return QStringLiteral("isbn");
    case dfRare: return QStringLiteral("rare");
    case dfLastModified: return QStringLiteral("lastmodified");
    case dfDateAdded: return QStringLiteral("dateadded");
    default: return TRootItem::getXMLTagName(fieldID, listType);
    }
}

QString TBookItemRoot::getListTypeName(TListType listType)
{
    return listType == kListTypeSection ? QStringLiteral("contents") : TRootItem::getListTypeName(listType);
}

TListTypeSet TBookItemRoot::getListTypeSet()
{
    return TListTypeSet{kListTypeMain, kListTypeSection};
}

TDataField* TBookItemRoot::getFrontCoverField()
{
    // Null while there is no registry, as with the two methods below, so a caller has to check the
    // result.
    return MetaInfo() ? MetaInfo()->FieldList().getField(dfCoverFront) : nullptr;
}

TDataField* TBookItemRoot::getBackCoverField()
{
    return MetaInfo() ? MetaInfo()->FieldList().getField(dfCoverBack) : nullptr;
}

TDataField* TBookItemRoot::getDefaultFilterField()
{
    return MetaInfo() ? MetaInfo()->FieldList().getField(dfTitle) : nullptr;
}

bool TBookItemRoot::IsValidBarcode(const QString& barcode)
{
    // Only the kind of characters and the length are tested; no check digit is computed, and X may
    // stand at any place. An empty text gets through the loop and is turned down by the length
    // test.
    for (const QChar c : barcode)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('-') && c != QLatin1Char('X')
            && c != QLatin1Char('x'))
            return false;
    return StripISBN(barcode, true).size() > 6;
}

bool TBookItemRoot::GetIsDemoDB()
{
    // Asked for every stored image path of a load: a name that does not end
    // as the example's does is answered without building the example's path.
    const QString name = FileName();
    const QString extension = getFileExtension();
    // The extension is tested first because chopped may not remove more characters than the name
    // has. A name ending in "myexample." plus the extension gets past this line too and is refused
    // by the full comparison below.
    if (!name.endsWith(extension) || !QStringView(name).chopped(extension.size()).endsWith(u"example."))
        return false;
    return name == GetDocumentsProductFolder() + QStringLiteral("example.") + extension;
}

QString StoredFileName(const QString& path)
{
    // Paths of older files may use either separator.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // For "C:\covers\a.jpg" the last separator is at 9 and the text from 10 on is "a.jpg". Without
    // a separator both searches give -1, and the whole text is returned.
    return path.mid(cut + 1);
}

namespace {

// The image folder as a relative stored path is put behind it (what
// MakeAbsolutePath does), made once per folder: a load resolves every comic's
// paths against the same folder.
QString FixedImageFolder(const QString& imageFolder)
{
    // One copy for each thread, so the cache needs no lock.
    thread_local QString lastFolder;
    thread_local QString lastFixed;
    // Tells an unused cache from one made for an empty folder: without it, an empty imageFolder
    // would equal the initial lastFolder and never reach FixDrivePath.
    thread_local bool known = false;
    if (!known || imageFolder != lastFolder) {
        lastFolder = imageFolder;
        lastFixed = FixDrivePath(imageFolder);
        known = true;
    }
    return lastFixed;
}

// Whether a stored path is absolute, as IsAbsolutePath answers it, read
// from its first characters: that one searches the whole path, for every
// image path of a load.
bool StoredPathIsAbsolute(QStringView path)
{
    // "C:\a.jpg" and "C:/a.jpg" are absolute, "C:a.jpg" is not. The size test comes first because
    // the three characters are read by index.
    if (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/'))
        return true;
    // Two leading backslashes or one slash make a path absolute; a single leading backslash does
    // not.
    return path.startsWith(u"\\\\") || path.startsWith(u'/');
}

} // namespace

QString ResolveStoredImagePath(const QString& path, TBookItemRoot* root, bool* relocated)
{
    // Set before the first return, so that each way out reports a defined value.
    if (relocated)
        *relocated = false;
    if (path.isEmpty())
        return QString();
    const QString imageFolder = Prefs ? Prefs->ImageBaseFolder() : QString();
    QString result = StoredPathIsAbsolute(path) ? path : FixedImageFolder(imageFolder) + path;
    // The example collection is only asked about when the setting is off.
    const bool resolve = (Prefs && Prefs->ResolveImagePathsAtStart()) || (root && root->GetIsDemoDB());
    // Without resolving, the path goes back without a look at the disk.
    if (!resolve || SafeFileExists(result))
        return result;
    // Folder and name are joined as they are, so the folder has to end with a separator. Any
    // subfolders of the stored path are dropped.
    const QString candidate = imageFolder + StoredFileName(result);
    if (SafeFileExists(candidate)) {
        result = candidate;
        if (relocated)
            *relocated = true;
    }
    // When the file is in neither place, the absolute form of the stored path is returned, not an
    // empty text.
    return result;
}
