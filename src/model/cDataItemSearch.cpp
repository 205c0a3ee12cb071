// Search strings, quick-search cards and their cover loads, and the item's
// images and covers.
#include "model/cData.h"

#include "model/cDataFields.h"
#include "model/cItemServices.h"
#include "model/cMetaInfo.h"
#include "model/cQuickSearchCover.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/BoundedRegExp.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/TextUtils.h"
#include "services/TextUtilsFolding.h"
#include "services/UserMessages.h"
#include "services/cVellorPrefs.h"

#include <QFileInfo>
#include <QRegularExpression>

#if __has_include("model/cURLItem.h")
#include "model/cURLItem.h"
#define IK_HAVE_TYPED_LINKS 1
#endif

namespace {

// These are two characters, a backslash and the letter n, not a line break. Whatever adds or takes
// apart entries of a search text must use the same pair.
const QString kEntryEnd = QStringLiteral("\\n");

// A null field counts as not searched, since dynamic_cast of null gives null; ContainsText relies
// on that for values that have no field.
bool IsSearchedField(const TDataField* field)
{
    return dynamic_cast<const TStringDataField*>(field) != nullptr; // lookup fields derive from it
}

bool TextContains(const QString& value, const QString& text, bool caseSensitive)
{
    return value.contains(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString ShippedPicture(const QString& name)
{
    return GetExeFolder() + QStringLiteral("Assets/") + name;
}

// The images folder of the XML import that is running; empty when none is.
QString& ImportImagesFolder()
{
    static QString folder;
    return folder;
}

// Two characters are enough: "C:" and "C:/a.jpg" have a drive letter, "/home/a.jpg" has none.
bool HasDriveLetter(const QString& path)
{
    return path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':');
}

} // namespace

void SetXMLImportImagesFolder(const QString& folder)
{
    ImportImagesFolder() = folder;
}

QString XMLImportImagesFolder()
{
    return ImportImagesFolder();
}

// --- Search strings ---

namespace {
// Loaders may make items on several threads.
std::atomic<std::uint64_t> gSearchEpoch{0};
} // namespace

// fetch_add gives the count before the step, so 1 is added to return the new one. The first stamp
// is therefore 1, which leaves 0 free to mean "never stamped", as SearchTextBuilt reads it.
std::uint64_t NextSearchStamp()
{
    return gSearchEpoch.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t CurrentSearchStamp()
{
    return gSearchEpoch.load(std::memory_order_relaxed);
}

void TDataItem::SearchStringBuilt()
{
    SearchTextBuilt(qHash(SearchString()));
}

// Takes a new stamp only when the text differs from the last one built, judged by its hash. A
// rebuild that gives the same text leaves the stamp alone and does not tell the owner. An item
// without extras counts as having hash 0.
void TDataItem::SearchTextBuilt(std::size_t hash)
{
    const std::size_t stored = mExtras ? mExtras->searchStringHash : 0;
    if (SearchStamp() != 0 && hash == stored)
        return;
    // A hash of 0 is no reason to make extras, because missing ones already read as 0.
    if (mExtras || hash != 0)
        Extras().searchStringHash = hash;
    // Comes after the extras may have been made: TakeSearchStamp stores the stamp only in extras
    // that exist.
    TakeSearchStamp();
    if (mOwner)
        mOwner->MembersChanged();
}

// Replaces the leading index and id in the built text without building the rest again. The caller
// passes the IdentitySearchText() taken before the numbers changed. With index 4 and id 17 the
// text begins "4\n17\n" (backslash and n); after a move to index 5 that part becomes "5\n17\n" and
// what follows it is kept.
void TDataItem::RefreshIdentitySearchText(const QString& oldIdentity)
{
    const QString& text = SearchString();
    if (text.isEmpty()) {
        // Not built yet, or released once the quick-search index read it:
        // that record holds the old number and must not be read again.
        if (SearchStamp() != 0) {
            TakeSearchStamp();
            if (mOwner)
                mOwner->MembersChanged();
        }
        return;
    }
    // Without the old identity in front there is no telling where the rest begins, so the whole
    // text is made again.
    if (!text.startsWith(oldIdentity)) {
        GenerateSearchString();
        return;
    }
    QString patched = IdentitySearchText();
    patched.append(QStringView(text).mid(oldIdentity.size()));
    SetSearchStringText(patched);
    SearchStringBuilt();
}

// The shared counter moves on even when the item has no extras to hold the stamp, so
// CurrentSearchStamp() still shows that something changed.
void TDataItem::TakeSearchStamp()
{
    const std::uint64_t stamp = NextSearchStamp();
    if (mExtras)
        mExtras->searchStamp = stamp;
}

void TDataItem::MembersChanged()
{
    TakeSearchStamp();
}

bool TDataItem::AppendQuickSearchRecord(TQuickSearchRecordWriter&)
{
    return false;
}

bool TDataItem::AppendQuickSearchRecordFromWorker(TQuickSearchRecordWriter&)
{
    return false;
}

QString TDataItem::IdentitySearchText() const
{
    return QString::number(mIndex) + kEntryEnd + QString::number(mID) + kEntryEnd;
}

void TDataItem::GenerateSearchString()
{
    SetSearchStringText(IdentitySearchText());
    SearchStringBuilt();
}

// An empty text means not built yet or released, and it is built again on demand; callers never
// have to build it first.
QString TDataItem::getSearchString()
{
    if (SearchString().isEmpty())
        GenerateSearchString();
    return SearchString();
}

void TDataItem::GenerateUserDefinedValuesSearchString(QString& result)
{
    const std::uint8_t state = mUserValuesState.load(std::memory_order_acquire);
    if (state == kNoUserValues)
        return;
    // Searching a loaded collection reads every comic's blob: made into
    // values, they would cost several times the texts and stay in memory.
    if (state == kUserValuesWaiting && AppendWaitingUserValuesSearchText(result, kEntryEnd))
        return;
    // Reached for values already read, and for a waiting blob whose text could not be taken
    // directly.
    for (TDataItem* item : UserDefinedValues())
        if (auto* value = dynamic_cast<TUserDefinedValue*>(item))
            result += value->getStringValue() + kEntryEnd;
}

bool TDataItem::ContainsText(const QString& text, bool caseSensitive)
{
    if (TMetaInfo* registry = Registry())
        for (TDataItem* item : registry->FieldList()) {
            auto* field = static_cast<TDataField*>(item);
            if (IsSearchedField(field) && TextContains(getValueAsString(field, true), text, caseSensitive))
                return true;
        }
    // Answered from the state alone, without asking for the list of values.
    if (mUserValuesState.load(std::memory_order_acquire) == kNoUserValues)
        return false;
    for (TDataItem* item : UserDefinedValues()) {
        auto* value = dynamic_cast<TUserDefinedValue*>(item);
        if (value && IsSearchedField(value->DataField()) &&
            TextContains(value->getStringValue(), text, caseSensitive))
            return true;
    }
    return false;
}

bool TDataItem::RegExp(const QString& pattern)
{
    // Bounded: a pattern typed by the user never hangs a walk over the items;
    // one that does not compile matches nothing.
    return SearchStringMatches(getSearchString(), pattern);
}

bool TDataItem::ContainsQuickSearchText(const QString& text, bool caseSensitive)
{
    // Found as typed, or with both texts folded to plain letters.
    return TFoldedTextMatcher::For(text, caseSensitive).Matches(getSearchString());
}

QString TDataItem::GetQuickInstantSearchString()
{
    return DisplayString();
}

QString TDataItem::GetQuickSearchCardTitleString()
{
    return DisplayString();
}

QString TDataItem::GetQuickSearchCardBottomString()
{
    return QString();
}

QString TDataItem::GetQuickSearchCardCover()
{
    return ThumbFilePath();
}

QString TDataItem::getTitleValue()
{
    return DisplayString();
}

// --- The quick-search card's cover ---

void TDataItem::ReleaseQuickSearchCoverThread()
{
    // RareIfAny() is used so that releasing an item that never loaded a cover does not make its
    // rare extras.
    TDataItemRareExtras* rare = RareIfAny();
    if (!rare || !rare->quickSearchCoverThread)
        return;
    // The abort comes before the reset: the reset waits for the thread, which should know by then
    // that its result is not wanted.
    rare->quickSearchCoverThread->Abort();
    rare->quickSearchCoverThread.reset(); // waits for the thread's end
    rare->loadingQuickSearchCover = false;
}

// Ends a running load first, so an item has at most one cover thread. The flags are set before the
// thread object is made, so they already hold whenever its callback runs. The callback keeps a
// bare pointer to this item, so the item must not go away while the thread can still call it.
void TDataItem::LoadQuickSearchCardImage()
{
    ReleaseQuickSearchCoverThread();
    TDataItemRareExtras& extras = Rare();
    extras.quickSearchCoverLoadCancelled = false;
    extras.loadingQuickSearchCover = true;
    extras.quickSearchCoverThread =
        std::make_unique<TQuickSearchCoverLoadThread>(this, [this] { ProcessQuickSearchCoverImageDataString(); });
}

// The cover path is read here and copied into the job, so the job touches no member of the item
// when it runs. The abort flag is looked at once, before the image is read; an aborted job or an
// empty path gives empty data.
TDataItem::TQuickSearchCoverJob TDataItem::LoadQuickSearchCoverImageData()
{
    const QString coverPath = QuickSearchCardCover();
    return [coverPath](const std::atomic<bool>& aborted) {
        return aborted.load() || coverPath.isEmpty() ? QByteArray() : getImageDataString(coverPath);
    };
}

void TDataItem::AbortQuickSearchCoverLoad() {}

// Only sets the flag; the thread itself is stopped by ReleaseQuickSearchCoverThread.
void TDataItem::CancelQuickSearchCoverLoad()
{
    Rare().quickSearchCoverLoadCancelled = true;
}

void TDataItem::ProcessQuickSearchCoverImageDataString()
{
    // The index is sent one higher, which keeps 0 for items without a valid index: index 0 goes
    // out as 1, index -1 as 0.
    PostToMainForm(WM_QUICKSEARCHCOVERDOWNLOADFINISHED, mIndex < 0 ? 0 : mIndex + 1, 0);
}

// An empty value does not make rare extras for an item that has none, but it does clear what
// existing ones hold. The setters of the user cover files below work the same way.
void TDataItem::SetQuickSearchCoverImageDataString(const QByteArray& data)
{
    if (RareIfAny() || !data.isEmpty())
        Rare().quickSearchCoverImageDataString = data;
}

// --- Images and covers ---

void TDataItem::SetFrontImageFile(const QString&) {}
void TDataItem::SetBackImageFile(const QString&) {}

QString TDataItem::GetPreviewArtFile()
{
    return QString();
}

void TDataItem::SetPreviewArtFile(const QString&) {}

QString TDataItem::GetBackdrop()
{
    return QString();
}

void TDataItem::SetBackdrop(const QString&) {}

QString TDataItem::GetBackdropUrl()
{
    return GetBackdrop();
}

QString TDataItem::GetFrontCover()
{
    return FrontImageFile();
}

QString TDataItem::GetUserFrontCoverFile()
{
    return RareIfAny() ? mExtras->rare->userFrontCoverFile : QString();
}

void TDataItem::SetUserFrontCoverFile(const QString& value)
{
    if (RareIfAny() || !value.isEmpty())
        Rare().userFrontCoverFile = value;
}

QString TDataItem::GetUserBackCoverFile()
{
    return RareIfAny() ? mExtras->rare->userBackCoverFile : QString();
}

void TDataItem::SetUserBackCoverFile(const QString& value)
{
    if (RareIfAny() || !value.isEmpty())
        Rare().userBackCoverFile = value;
}

// Clears the upload mark rather than setting it, whatever the name suggests; the back cover's
// method does the same.
void TDataItem::FlagUserFrontCover()
{
    SetShouldUploadUserFrontCover(false);
}

void TDataItem::FlagUserBackCover()
{
    SetShouldUploadUserBackCover(false);
}

void TDataItem::FlagBoxsetCovers() {}
void TDataItem::ForceFlagBoxsetCovers() {}

// Adds to the list without clearing it: first the fields' values in the order of the ids, then the
// image links. Empty values are left out, duplicates are kept.
void TDataItem::GetImagePaths(const std::vector<int>& fieldIDs, QStringList& list)
{
    for (int id : fieldIDs) {
        const QString value = getValueAsStringByID(id, true);
        if (!value.isEmpty())
            list << value;
    }
    GetImagePathsLocalImages(GetLinks(), list);
}

void TDataItem::GetPopupImagePaths(const std::vector<int>& fieldIDs, QStringList& list)
{
    GetImagePaths(fieldIDs, list);
}

void TDataItem::GetImagePathsLocalImages(TTypedURLList* links, QStringList& list)
{
#ifdef IK_HAVE_TYPED_LINKS
    if (!links)
        return;
    for (int i = 0; i < links->Count(); ++i) {
        TTypedURLItem* link = links->getItem(i);
        if (link && (link->URLType() == QLatin1String("Image") || link->URLType() == QLatin1String("Other Image")) &&
            !link->URL().isEmpty())
            list << link->URL();
    }
#else
    (void)links, (void)list;
#endif
}

// Needs a root that has image services; an item outside a collection gets false and no thumbnail.
bool TDataItem::CreateThumbnail()
{
    TRootItem* root = MyRoot();
    TItemImageServices* services = root ? root->ImageServices() : nullptr;
    return services && services->CreateThumbnail(this, GetThumbExtension(), TThumbMethod::tmSlowTriangleFilter);
}

// The front image is returned without a look at the disk; only the preview art must exist as a
// file. An empty result means there is neither.
QString TDataItem::SafeThumbImage()
{
    const QString front = FrontImageFile();
    if (!front.isEmpty())
        return front;
    const QString previewArt = PreviewArtFile();
    return !previewArt.isEmpty() && SafeFileExists(previewArt) ? previewArt : QString();
}

QString TDataItem::SafeThumbfilePath()
{
    if (!ThumbFilePath().isEmpty())
        return ThumbFilePath();
    // The two pictures tell different cases apart: the first is for an item without a front image,
    // the second for one that has an image but no thumbnail yet.
    return ShippedPicture(FrontImageFile().isEmpty() ? QStringLiteral("mainitem-thumb.png")
                                                     : QStringLiteral("nothumb-thumb.png"));
}

QString TDataItem::SafeFrontCoverPath()
{
    const QString cover = FrontCover();
    return !cover.isEmpty() && SafeFileExists(cover) ? cover : ShippedPicture(QStringLiteral("mainitem.png"));
}

QString TDataItem::ProcessImage(const QString& filePath, const QString& postfix)
{
    // A file URL becomes a path of this system: a drive-letter path keeps its
    // letter, any other stays absolute; separators are "/".
    QString result = filePath;
    const bool wasFileURL = result.contains(QStringLiteral("file:///"));
    result.remove(QStringLiteral("file:///"));
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (wasFileURL && !HasDriveLetter(result) && !result.startsWith(QLatin1Char('/')))
        result.prepend(QLatin1Char('/'));

    const QString importFolder = XMLImportImagesFolder();
    if (importFolder.isEmpty())
        return result;
    // Only the file name counts from here on: the picture is looked for directly in the import
    // folder, whatever folder the given path names. If it is not there, the path is returned as
    // cleaned above and nothing is copied.
    const QString fileName = QFileInfo(result).fileName();
    QString source = importFolder;
    if (!source.endsWith(QLatin1Char('/')))
        source += QLatin1Char('/');
    source += fileName;
    if (fileName.isEmpty() || !SafeFileExists(source))
        return result;

    const QString folder = Prefs ? Prefs->CurrentImageFolder() : QString();
    QString target;
    // With the title "Dune", id 12, postfix "f" and a source "x.jpg" the name is "Dune_12f.jpg";
    // without a postfix the file keeps its own name. The folder is joined without a separator, so
    // it has to end in one. The single arg() call fills all places at once, so a "%1" inside one
    // of the texts is not replaced again.
    if (!postfix.isEmpty())
        target = QStringLiteral("%1%2%3_%4%5")
                     .arg(folder, KeepAlphaNumeric(DisplayString().left(30)), QString::number(Id()), postfix,
                          QStringLiteral(".") + QFileInfo(source).suffix());
    else
        target = folder + fileName;
    if (!CopyFileOrFail(source, target))
        throw EData(QStringLiteral("Could not copy \"%1\" to \"%2\".").arg(source, target));
    return target;
}

// When the root offers no image services, errorText is filled here and the result is false;
// otherwise both come from the service.
bool TDataItem::UploadCoverToTessel(QObject* form, QString& errorText)
{
    TRootItem* root = MyRoot();
    if (TItemImageServices* services = root ? root->ImageServices() : nullptr)
        return services->UploadCover(this, form, errorText);
    errorText = LangText(QStringLiteral("strNoCoverUpload"), QStringLiteral("Covers cannot be uploaded here."));
    return false;
}
