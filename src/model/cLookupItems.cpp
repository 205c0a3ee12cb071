/*
 * Carries pick-list values through names, pictures, stream records, XML and copying. The base
 * class holds the display name and two picture paths, and the classes derived from it add in turn
 * a sort name, a URL and a person's photo address. Saving and copying run the parent's step first
 * and then add the own text, so the record order follows the class chain; old persons' records
 * have a layout of their own. The name setters report to the owning TLookupList through
 * NamesChanged. Persons also hand out a photo download job for a worker thread, ended through a
 * shared stop flag.
 */
#include "model/cLookupItems.h"

#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cTreeNodes.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/SortTitle.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

using namespace MetaFieldID;

namespace {

// The photo download of a person's quick-search card.
constexpr int kPersonPhotoTimeOutSeconds = 100;
constexpr int kPersonPhotoMaxRedirects = 3;

// Shared by the values of all lists and not owned here. While they are nil, pictures get the index
// -1.
TLookupIconList* gNormalIcons = nullptr;
TLookupIconList* gScaledIcons = nullptr;

// A nil field becomes -1, so it falls through to the base class like a field this class does not
// know.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

// Without settings this and the next answer false, which gives display names on screen and sort
// names for the order.
bool ShowPersonSortNames()
{
    return Prefs && Prefs->ShowPersonLookupSortNames();
}

bool SortOnPersonDisplayName()
{
    return Prefs && Prefs->SortOnPersonDisplayName();
}

// Whether the settings let a person's photo address be replaced; without
// settings only an empty one is filled.
bool MayOverwritePersonImage(bool updating, const QString& current)
{
    return Prefs ? Prefs->shouldOverwritePersonImages(updating, current) : current.isEmpty();
}

QString ChildText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// Keeps empty texts out of the XML, so a reader finds no child instead of an empty one.
void AddChildWhenSet(TXmlElement& element, const QString& tag, const QString& value)
{
    if (!value.isEmpty())
        AddXMLChildElement(element, tag, value);
}

// A picture file name in the pick-list image folder: "%s%s%d_%c%s".
QString ImageTargetName(const QString& folder, const QString& displayString, int id, QChar kind,
                        const QString& extension)
{
    // Value 12 named Horror with kind i and extension .png gives Horror12_i.png in the folder. The
    // id keeps values apart whose first 30 characters are alike, and the kind letter keeps a
    // value's icon apart from its template picture.
    return QStringLiteral("%1%2%3_%4%5")
        .arg(folder, KeepAlphaNumeric(displayString.left(30)), QString::number(id), QString(kind), extension);
}

QString ExtensionWithDot(const QString& path)
{
    // QFileInfo gives the part after the last dot without the dot itself; a name without one stays
    // without extension.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

QString FolderWithSeparator(QString folder)
{
    // An empty folder stays empty, which SetImages takes as no folder set. With a slash added it
    // would mean the root of the disk.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

// Values that already hold an index keep it when the lists are replaced, since only Init, a
// changed image path or a load resets it.
void SetLookupIconLists(TLookupIconList* normal, TLookupIconList* scaled)
{
    gNormalIcons = normal;
    gScaledIcons = scaled;
}

// --- TLookupItem ---

TLookupItem::TLookupItem(TDataObject* owner, TDataObject* parent) : TDataItem(owner, parent) {}

void TLookupItem::Init()
{
    TDataItem::Init();
    // The index -1 means not looked up yet; the next request asks the icon lists again.
    mImageIndex = -1;
    mImageIndexScaled = -1;
}

QString TLookupItem::GetDisplayString()
{
    return mDisplayName;
}

QString TLookupItem::GetSortName()
{
    return mDisplayName;
}

void TLookupItem::SetDisplayName(const QString& value)
{
    mDisplayName = value;
    NamesChanged();
}

// The setters, copies and updates that change a name end here, so that the owning list learns of
// it. A value whose owner is no TLookupList, such as a loose copy, tells nobody.
void TLookupItem::NamesChanged()
{
    if (auto* list = dynamic_cast<TLookupList*>(Owner()))
        list->ItemNamesChanged(this);
}

// A plain value has no sort name of its own and ignores one; TSortLookupItem stores it. Copies can
// thus call it on a TLookupItem without knowing the class.
void TLookupItem::SetSortName(const QString&) {}

QString TLookupItem::GetListSortName()
{
    return GetSortName();
}

// The cached indexes belong to the old picture and must go with it, or the old icon would still be
// shown.
void TLookupItem::SetImagePath(const QString& path)
{
    mImagePath = path;
    mImageIndex = -1;
    mImageIndexScaled = -1;
}

// A path to a file that does not exist is ignored and the former path stays; only an empty path
// clears it.
void TLookupItem::SetTemplateImagePath(const QString& path)
{
    if (path.isEmpty())
        mTemplateImagePath.clear();
    else if (SafeFileExists(path))
        mTemplateImagePath = path;
}

// The second name wins and the first is the fallback, replacing a name already there. With both
// empty the name stays. TSortLookupItem differs: it uses the first only if there is no display
// name yet.
void TLookupItem::AssignNames(const QString& first, const QString& second)
{
    if (!second.isEmpty())
        mDisplayName = second;
    else if (!first.isEmpty())
        mDisplayName = first;
    NamesChanged();
}

void TLookupItem::LoadFromJSON(const QJsonObject&) {}

void TLookupItem::GenerateDisplayname() {}

void TLookupItem::GenerateSortName() {}

bool TLookupItem::DiffCustom(TLookupItem*)
{
    return false;
}

int TLookupItem::CompareWithItem(TLookupItem* other)
{
    return CompareTextLocale(GetSortName(), other ? other->GetSortName() : QString());
}

// An index of 0 or more is remembered, including the default from the base class; -1 is not, so a
// lookup that failed is tried again next time. A picture that exists while no icon list is
// installed gives -1 and not the default.
int TLookupItem::GetImageIndexNormal()
{
    if (mImageIndex >= 0)
        return mImageIndex;
    int index = TDataItem::GetImageIndexNormal();
    if (!mImagePath.isEmpty() && SafeFileExists(mImagePath))
        index = gNormalIcons ? gNormalIcons->AddPicture(mImagePath) : -1;
    if (index >= 0)
        mImageIndex = index;
    return index;
}

int TLookupItem::GetImageIndexSelected()
{
    // With a picture the selected icon is the normal one. Without a path, an index already cached
    // still goes before the base class's default.
    if (!mImagePath.isEmpty())
        return GetImageIndexNormal();
    return mImageIndex >= 0 ? mImageIndex : TDataItem::GetImageIndexSelected();
}

int TLookupItem::ImageIndexScaled()
{
    if (mImageIndexScaled >= 0)
        return mImageIndexScaled;
    // Starts from -1 and not from the base class's icon: without a usable picture there is no
    // scaled icon.
    int index = -1;
    if (!mImagePath.isEmpty() && SafeFileExists(mImagePath) && gScaledIcons)
        index = gScaledIcons->AddPicture(mImagePath);
    if (index >= 0)
        mImageIndexScaled = index;
    return index;
}

// Brings the value's pictures into the pick-list image folder and points the paths at the new
// files. Does nothing without settings or a folder. The id is part of the file names, so a value
// with the same name does not overwrite them.
void TLookupItem::SetImages()
{
    const QString folder = FolderWithSeparator(Prefs ? Prefs->LookupItemImagesFolder() : QString());
    if (folder.isEmpty())
        return;
    if (!QDir(folder).exists())
        QDir().mkpath(folder);

    if (!mImagePath.isEmpty() && SafeFileExists(mImagePath)) {
        const QString target = ImageTargetName(folder, DisplayString(), Id(), QLatin1Char('i'), ExtensionWithDot(mImagePath));
        const QImage picture(mImagePath);
        // A file that cannot be read as a picture loses its path. One that is already 16 x 16
        // passes both branches and stays where it is, with its path unchanged.
        if (picture.isNull()) {
            SetImagePath(QString());
        } else if (picture.width() != 16 || picture.height() != 16) {
            // Pick-list icons are kept as 16 x 16 JPEG files.
            const QString thumb = QFileInfo(target).path() + QLatin1Char('/') + QFileInfo(target).completeBaseName() +
                                  QStringLiteral(".jpg");
            // The proportions are given up to fill the square: a picture of 64 x 32 is squeezed to
            // 16 x 16.
            const QImage small = picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // SetImagePath also drops the cached icon indexes, so the small file is the one looked
            // up next. If saving fails the value is left without an icon.
            if (small.save(thumb, "JPG", 80))
                SetImagePath(thumb);
            else
                SetImagePath(QString());
        }
    }

    // The template picture keeps its size and format and is only copied, under its own extension.
    if (!mTemplateImagePath.isEmpty() && SafeFileExists(mTemplateImagePath)) {
        const QString target =
            ImageTargetName(folder, DisplayString(), Id(), QLatin1Char('t'), ExtensionWithDot(mTemplateImagePath));
        bool copied = false;
        // The copy can fail by returning false or by an exception; both end with copied false and
        // an empty path, so the value does not point outside the folder.
        try {
            copied = CopyFileOrFail(mTemplateImagePath, target);
        } catch (const std::exception&) {
            copied = false;
        }
        if (copied)
            mTemplateImagePath = target;
        else
            mTemplateImagePath.clear();
    }
}

QString TLookupItem::GetQuickInstantSearchString()
{
    return GetDisplayString();
}

QString TLookupItem::GetQuickSearchCardTitleString()
{
    return GetDisplayString();
}

QString TLookupItem::GetQuickSearchCardBottomString()
{
    return QString();
}

QString TLookupItem::GetQuickSearchCardCover()
{
    return mImagePath;
}

QString TLookupItem::SafeThumbfilePath()
{
    // The same picture stands in for pick-list values of whatever kind, so no file is looked for
    // per value.
    return GetExeFolder() + QStringLiteral("Assets/folder.png");
}

// Records: the base record, display name, image path, template image path.
void TLookupItem::SaveToStream(TCryptWriter& writer)
{
    TDataItem::SaveToStream(writer);
    writer.WriteStringCrypted(mDisplayName);
    writer.WriteStringCrypted(mImagePath);
    writer.WriteStringCrypted(mTemplateImagePath);
}

void TLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    LoadLookupRecord(reader, baseVersion, appVersion);
}

void TLookupItem::LoadOldIDFromStream(TCryptReader& reader, int baseVersion)
{
    // Files from 100 on did not raise the root's next id here; raising it
    // anyway keeps new items from taking a loaded id.
    LoadIDFromStream(reader);
    // From 100 on the record also holds the index, which has to be read to bring the reader to the
    // next field.
    if (baseVersion >= 100)
        mIndex = reader.ReadInteger();
}

// Reads the part common to all values, in the layout of the file's version. Derived classes go on
// reading right behind it, so each branch must take exactly the fields its version wrote.
void TLookupItem::LoadLookupRecord(TCryptReader& reader, int baseVersion, int appVersion)
{
    if (baseVersion >= 100)
        TDataItem::LoadFromStream(reader, baseVersion, appVersion);
    else
        LoadIDFromStream(reader);

    // Three layouts: from 120 one encrypted name; before that, application version 300 wrote two
    // plain strings; the others wrote the encrypted name and three more strings, which are read
    // and dropped only to move on.
    if (baseVersion >= 120) {
        mDisplayName = reader.ReadStringCrypted();
    } else if (appVersion == 300) {
        const QString first = reader.ReadString();
        const QString second = reader.ReadString();
        AssignNames(first, second);
    } else {
        mDisplayName = reader.ReadStringCrypted();
        for (int i = 0; i < 3; ++i)
            reader.ReadStringCrypted();
    }

    // The paths are in the record from 210 on; older files leave the ones the value has. New paths
    // make the cached indexes void.
    if (baseVersion >= 210) {
        mImagePath = reader.ReadStringCrypted();
        mTemplateImagePath = reader.ReadStringCrypted();
        mImageIndex = -1;
        mImageIndexScaled = -1;
    }
    // Runs after the name is read in each layout, so a name longer than
    // kMaxLookupDisplayNameLength is held at that length.
    CutDisplayName();
}

void TLookupItem::CutDisplayName()
{
    if (mDisplayName.size() > kMaxLookupDisplayNameLength)
        mDisplayName.truncate(kMaxLookupDisplayNameLength);
}

// The two picture paths go out only; LoadFromXMLNode of this class does not read them back.
void TLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TDataItem::AddToXMLNode(element, level);
    AddChildWhenSet(element, QStringLiteral("displayname"), mDisplayName);
    AddChildWhenSet(element, QStringLiteral("templateimage"), mTemplateImagePath);
    AddChildWhenSet(element, QStringLiteral("scaledimage"), mImagePath);
}

void TLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    // A value's own user-defined values travel with it, as every item's do.
    TDataItem::LoadFromXMLNode(element, overwrite);
    // A name already there is kept even with overwrite set: the flag only allows an empty one to
    // be filled. A loaner found by name can therefore read its details without being renamed.
    if (overwrite && mDisplayName.isEmpty()) {
        mDisplayName = ChildText(element, QStringLiteral("displayname"));
        NamesChanged();
    }
}

void TLookupItem::LoadTesselFieldsFromXMLNode(const TXmlElement& element)
{
    LoadFromXMLNode(element, true);
}

void TLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TDataItem::AddToXMLFile(stream, xmlType, idOnly);
    // The xmlMCE form leaves out the id, which has a meaning only within one collection. With
    // idOnly the name is left out instead.
    if (xmlType != xmlMCE)
        WriteXMLElement(QStringLiteral("id"), QString::number(Id()), stream);
    if (!idOnly)
        WriteXMLElement(QStringLiteral("displayname"), mDisplayName, stream);
}

TTreeNode* TLookupItem::AddToTree(TTreeList& tree, TTreeNode* parentNode)
{
    TTreeNode* node = TDataItem::AddToTree(tree, parentNode);
    // The node is marked as having children although none are added here, so it can be opened
    // before they exist. The base class may give no node, hence the test.
    if (node)
        node->SetHasChildren(true);
    return node;
}

TTreeNode* TLookupItem::AddToTreeList(TTreeList& treeList, TTreeNode* parentNode)
{
    TTreeNode* node = TDataItem::AddToTreeList(treeList, parentNode);
    if (node)
        node->SetHasChildren(true);
    return node;
}

std::unique_ptr<TDataItem> TLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TLookupItem>(owner, parent);
}

// The indexes go along with the path because they name the same picture in the shared icon lists,
// which saves adding it again.
void TLookupItem::CopyLookupFields(const TLookupItem& source)
{
    mDisplayName = source.mDisplayName;
    mImagePath = source.mImagePath;
    mImageIndex = source.mImageIndex;
    mImageIndexScaled = source.mImageIndexScaled;
    mTemplateImagePath = source.mTemplateImagePath;
    NamesChanged();
}

std::unique_ptr<TDataItem> TLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = AsLookupItem(result.get()))
        copy->CopyLookupFields(*this);
    return result;
}

void TLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    // The class is tested before the base class copies, so a source of another kind changes
    // nothing at all. Update below runs its base part first and then tests.
    auto* lookup = AsLookupItem(source);
    if (!lookup)
        return;
    TDataItem::CopyFrom(source, copyID, copyHash);
    CopyLookupFields(*lookup);
}

// Takes over only what the source has: an empty text there leaves the value's own alone, so an
// update can fill and replace but not clear.
void TLookupItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TDataItem::Update(source, clearIDs);
    auto* lookup = AsLookupItem(source);
    if (!lookup)
        return;
    if (!lookup->mDisplayName.isEmpty()) {
        mDisplayName = lookup->mDisplayName;
        NamesChanged();
    }
    // Path and indexes move together; a new path with the old indexes would show the old icon.
    if (!lookup->mImagePath.isEmpty()) {
        mImagePath = lookup->mImagePath;
        mImageIndex = lookup->mImageIndex;
        mImageIndexScaled = lookup->mImageIndexScaled;
    }
    if (!lookup->mTemplateImagePath.isEmpty())
        mTemplateImagePath = lookup->mTemplateImagePath;
}

bool TLookupItem::IsEquivalent(TDataItem* other, int length)
{
    auto* lookup = AsLookupItem(other);
    return lookup && SameTextTrimmed(mDisplayName, lookup->mDisplayName, length);
}

QString TLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    switch (FieldIdOf(field)) {
    case lfRefCount: return QString::number(mRefCount);
    case lfDisplayName: return mDisplayName;
    case lfSortName: return GetSortName();
    case lfItemImagePath: return mImagePath;
    case lfItemTemplateImagePath: return mTemplateImagePath;
    case lfSortField: return GetListSortName();
    default: return TDataItem::getValueAsString(field, inherit);
    }
}

int TLookupItem::getValueAsInteger(TDataField* field)
{
    return FieldIdOf(field) == lfRefCount ? mRefCount : TDataItem::getValueAsInteger(field);
}

// Goes through the setter so that the list hears of the new name.
void TLookupItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    if (FieldIdOf(field) == lfDisplayName)
        SetDisplayName(text);
    else
        TDataItem::setValueFromStringForField(field, text);
}

// Only the display name can be edited at this level. Derived classes allow their own fields before
// asking here, which is how the sort name becomes editable in TSortLookupItem.
bool TLookupItem::CanEditValue(int fieldID)
{
    switch (fieldID) {
    case lfDisplayName: return true;
    case lfRefCount:
    case lfSortName:
    case lfItemImagePath:
    case lfItemTemplateImagePath:
    case lfSortField: return false;
    default: return TDataItem::CanEditValue(fieldID);
    }
}

void TLookupItem::updateFileref(TDataField* field, const QString& path)
{
    switch (FieldIdOf(field)) {
    // The icon path needs the setter for its cached indexes. The template path has none and is
    // stored without the file test of SetTemplateImagePath.
    case lfItemImagePath: SetImagePath(path); break;
    case lfItemTemplateImagePath: mTemplateImagePath = path; break;
    default: TDataItem::updateFileref(field, path); break;
    }
}

int TLookupItem::SafeID(TLookupItem* item)
{
    return item ? item->Id() : -1;
}

QString TLookupItem::SafeName(TLookupItem* item)
{
    return item ? item->DisplayString() : QString();
}

QString TLookupItem::SafeSortName(TLookupItem* item)
{
    return item ? item->GetSortName() : QString();
}

void TLookupItem::SafeAddToXML(TLookupItem* item, TXmlElement& element, int level)
{
    if (item)
        item->AddToXMLNode(element, level);
}

// Both names go into the search text, so a value is found by either; a value without its own sort
// name has the same name twice.
QString TLookupItem::GenerateSearchStringForLookupItem(TLookupItem* item)
{
    if (!item)
        return QString();
    // Search-string entries are separated by a backslash and the letter n.
    return item->mDisplayName + QStringLiteral("\\n") + item->GetSortName();
}

// Nil counts as a value with an empty name. With only b given, b is compared with nil and the sign
// turned: for b named Horror the comparison with an empty text is positive, so the result is
// negative and nil comes first.
int TLookupItem::CompareItems(TLookupItem* a, TLookupItem* b)
{
    if (!a && !b)
        return 0;
    if (a)
        return a->CompareWithItem(b);
    return -b->CompareWithItem(nullptr);
}

// --- TLookupItemNone ---

std::unique_ptr<TDataItem> TLookupItemNone::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TLookupItemNone>(owner, parent);
}

// --- TSortLookupItem ---

TSortLookupItem::TSortLookupItem(TDataObject* owner, TDataObject* parent) : TLookupItem(owner, parent) {}

// Falls back to the display name, so a value without a sort name follows each later change of its
// name.
QString TSortLookupItem::GetSortName()
{
    return mSortName.isEmpty() ? mDisplayName : mSortName;
}

void TSortLookupItem::SetSortName(const QString& value)
{
    mSortName = value;
    NamesChanged();
}

void TSortLookupItem::AssignNames(const QString& first, const QString& second)
{
    if (!second.isEmpty())
        mDisplayName = second;
    // The first name fills a gap only. With display name Old, first A and no second, Old stays,
    // where the base class would take A.
    if (mDisplayName.isEmpty())
        mDisplayName = first;
    NamesChanged();
}

// Parts Doe and Jane give "Doe, Jane"; without a second part the first stands alone and no comma
// is added.
void TSortLookupItem::SetSortNameFromParts(const QString& firstPart, const QString& secondPart)
{
    mSortName = secondPart.isEmpty() ? firstPart : QStringLiteral("%1, %2").arg(firstPart, secondPart);
    NamesChanged();
}

// The way back from the sort name: "Doe, Jane" gives "Jane Doe". Without a comma or with more than
// one there are not exactly two pieces and the name stays as it is.
void TSortLookupItem::GenerateDisplayname()
{
    const QStringList pieces = SplitByChar(mSortName, QLatin1Char(','));
    if (pieces.size() == 2) {
        mDisplayName = TrimBlanks(pieces.at(1)) + QLatin1Char(' ') + TrimBlanks(pieces.at(0));
        NamesChanged();
    }
}

// Split works on a local title, which is then written back as display name together with the new
// sort name. The article it separates is not kept here.
void TSortLookupItem::GenerateSortName()
{
    QString title = mDisplayName;
    QString sortTitle;
    QString article;
    TSortTitle::Split(title, true, sortTitle, article);
    mDisplayName = title;
    mSortName = sortTitle;
    NamesChanged();
}

void TSortLookupItem::SaveToStream(TCryptWriter& writer)
{
    TLookupItem::SaveToStream(writer);
    writer.WriteStringCrypted(mSortName);
}

// Reads just the base record and leaves the sort name out, for records that hold none;
// LoadSortItemFromStream does the same for the URL further down.
void TSortLookupItem::LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TLookupItem::LoadFromStream(reader, baseVersion, appVersion);
}

// From 340 on the sort name is one string. From 120 up to 339 it was stored as two parts, which
// are joined here. Older records have another layout altogether.
void TSortLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    if (baseVersion >= 120) {
        LoadLookupRecord(reader, baseVersion, appVersion);
        if (baseVersion >= 340) {
            mSortName = reader.ReadStringCrypted();
        } else {
            const QString first = reader.ReadStringCrypted();
            const QString second = reader.ReadStringCrypted();
            SetSortNameFromParts(first, second);
        }
        return;
    }
    LoadSortRecord(reader, baseVersion, appVersion);
}

// Records before version 120. Between 111 and 119, other than application version 300, nothing is
// read after the id and index, and the sort name is emptied.
void TSortLookupItem::LoadSortRecord(TCryptReader& reader, int baseVersion, int appVersion)
{
    LoadOldIDFromStream(reader, baseVersion);
    if (appVersion == 300) {
        const QString first = reader.ReadString();
        const QString second = reader.ReadString();
        AssignNames(first, second);
        mSortName.clear();
    } else if (baseVersion <= 110) {
        mDisplayName = reader.ReadStringCrypted();
        const QString q1 = reader.ReadStringCrypted();
        QString q2 = reader.ReadStringCrypted();
        const QString q3 = reader.ReadStringCrypted();
        // The first of the three strings stands in for an empty second: Night, an empty string and
        // The give "Night, The".
        if (q2.isEmpty())
            q2 = q1;
        SetSortNameFromParts(q2, q3);
    } else {
        mSortName.clear();
    }
}

void TSortLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TLookupItem::AddToXMLNode(element, level);
    AddChildWhenSet(element, QStringLiteral("sortname"), GetSortName());
}

void TSortLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    // The parent must read first, because the test below compares with GetSortName, which uses the
    // display name just read. Horror with the exported sort name Horror thus keeps its own sort
    // name empty. The overwrite flag is not asked here.
    TLookupItem::LoadFromXMLNode(element, overwrite);
    if (mSortName.isEmpty()) {
        // The export writes the sort name the value sorts by, its display
        // name when it has none: that one is not taken, so a value read back
        // stays as it was (and the items using it unchanged).
        const QString sortName = ChildText(element, QStringLiteral("sortname"));
        if (!sortName.isEmpty() && sortName != GetSortName()) {
            mSortName = sortName;
            NamesChanged();
        }
    }
}

void TSortLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    if (!idOnly && xmlType != xmlMCE)
        WriteXMLElement(QStringLiteral("sortname"), GetSortName(), stream);
}

std::unique_ptr<TDataItem> TSortLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TSortLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TSortLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TLookupItem::Copy(owner, parent, copyID, copyHash);
    // Passes the stored sort name, not GetSortName, so that an empty one stays empty in the copy
    // and keeps following the display name.
    if (auto* copy = dynamic_cast<TLookupItem*>(result.get()))
        copy->SetSortName(mSortName);
    return result;
}

void TSortLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    auto* sort = dynamic_cast<TSortLookupItem*>(source);
    if (!sort)
        return;
    TLookupItem::CopyFrom(source, copyID, copyHash);
    SetSortName(sort->mSortName);
}

void TSortLookupItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TLookupItem::Update(source, clearIDs);
    auto* sort = dynamic_cast<TSortLookupItem*>(source);
    if (sort && !sort->mSortName.isEmpty())
        SetSortName(sort->mSortName);
}

// The sort names are compared only if the other value has one to compare; against a plain
// TLookupItem the display names alone decide. The two classes below extend the test in the same
// way.
bool TSortLookupItem::IsEquivalent(TDataItem* other, int length)
{
    bool result = TLookupItem::IsEquivalent(other, length);
    if (auto* sort = dynamic_cast<TSortLookupItem*>(other))
        result = result && SameTextTrimmed(mSortName, sort->mSortName, length);
    return result;
}

void TSortLookupItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    if (FieldIdOf(field) == lfSortName)
        SetSortName(text);
    else
        TLookupItem::setValueFromStringForField(field, text);
}

bool TSortLookupItem::CanEditValue(int fieldID)
{
    return fieldID == lfSortName || TLookupItem::CanEditValue(fieldID);
}

// --- TURLLookupItem ---

void TURLLookupItem::SaveToStream(TCryptWriter& writer)
{
    TSortLookupItem::SaveToStream(writer);
    writer.WriteStringCrypted(mURL);
}

void TURLLookupItem::LoadSortItemFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TSortLookupItem::LoadFromStream(reader, baseVersion, appVersion);
}

void TURLLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TSortLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    // The URL is in the record from 130 on and comes right after the sort name; for older files
    // nothing may be read here.
    if (baseVersion >= 130)
        mURL = reader.ReadStringCrypted();
}

void TURLLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TSortLookupItem::AddToXMLNode(element, level);
    if (mURL.startsWith(QLatin1String("www.")))
        AddXMLChildElement(element, QStringLiteral("url"), QStringLiteral("http://%1").arg(mURL));
    else
        AddChildWhenSet(element, QStringLiteral("url"), mURL);
}

void TURLLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TSortLookupItem::LoadFromXMLNode(element, overwrite);
    // Fills an empty URL only, whatever overwrite says.
    if (mURL.isEmpty())
        mURL = ChildText(element, QStringLiteral("url"));
}

void TURLLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TSortLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    if (!idOnly)
        WriteXMLElement(QStringLiteral("url"), mURL, stream);
}

std::unique_ptr<TDataItem> TURLLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TURLLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TURLLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TSortLookupItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TURLLookupItem*>(result.get()))
        copy->mURL = mURL;
    return result;
}

void TURLLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    auto* url = dynamic_cast<TURLLookupItem*>(source);
    if (!url)
        return;
    TSortLookupItem::CopyFrom(source, copyID, copyHash);
    mURL = url->mURL;
}

void TURLLookupItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TSortLookupItem::Update(source, clearIDs);
    auto* url = dynamic_cast<TURLLookupItem*>(source);
    if (url && !url->mURL.isEmpty())
        mURL = url->mURL;
}

bool TURLLookupItem::IsEquivalent(TDataItem* other, int length)
{
    bool result = TSortLookupItem::IsEquivalent(other, length);
    if (auto* url = dynamic_cast<TURLLookupItem*>(other))
        result = result && SameTextTrimmed(mURL, url->mURL, length);
    return result;
}

QString TURLLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    return FieldIdOf(field) == lfURL ? mURL : TSortLookupItem::getValueAsString(field, inherit);
}

void TURLLookupItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    // Set without NamesChanged, as neither name of the value depends on the URL.
    if (FieldIdOf(field) == lfURL)
        mURL = text;
    else
        TSortLookupItem::setValueFromStringForField(field, text);
}

bool TURLLookupItem::CanEditValue(int fieldID)
{
    return fieldID == lfURL || TSortLookupItem::CanEditValue(fieldID);
}

// --- TPersonLookupItem ---

QString TPersonLookupItem::GetDisplayString()
{
    // With the setting on, a person shows as "Doe, Jane" wherever the display string is used,
    // exports of the display name excepted, since those write mDisplayName itself.
    return ShowPersonSortNames() ? GetSortName() : mDisplayName;
}

// The list follows the display name only if the settings ask for that order and the sort names are
// not what is shown. In the other three combinations the sort name decides.
QString TPersonLookupItem::GetListSortName()
{
    if (SortOnPersonDisplayName() && !ShowPersonSortNames())
        return mDisplayName;
    return GetSortName();
}

int TPersonLookupItem::CompareWithItem(TLookupItem* other)
{
    // Compares by the list's sort name, where the base class takes GetSortName; otherwise the
    // order would not follow the two settings.
    return CompareTextLocale(GetListSortName(), other ? other->GetListSortName() : QString());
}

void TPersonLookupItem::SetImageURL(const QString& address)
{
    // The quick-search card's photo is loaded again from the new address.
    SetQuickSearchCoverImageDataString({});
    mImageURL = address;
}

// --- TPersonLookupItem: the quick-search card's photo ---

struct TPersonLookupItem::TPhotoDownload {
    // Written by the item's thread and read by the transfer's thread, hence atomic.
    std::atomic<bool> stop{false};
};

namespace {
// The photo's bytes, or nothing when the download fails, is stopped or brings
// something that is not a picture (an error page served with status 200).
QByteArray DownloadPhoto(const QString& address, const std::atomic<bool>& stop)
{
    // The client lives and dies on the worker thread, after an error too.
    THttpClient client;
    client.SetTimeOut(kPersonPhotoTimeOutSeconds);
    client.SetFollowRedirects(true);
    client.SetMaxRedirects(kPersonPhotoMaxRedirects);
    // The client gets the address of the flag, so the flag must outlive the transfer; the job
    // holds it through its shared pointer.
    client.SetStopFlag(&stop);
    QByteArray data = DownloadImageData(client, address);
    // The flag is tested again after the transfer, so that data cut short by a stop is not taken
    // for a photo.
    if (stop.load() || DetectImageFormat(data) == TImageFormat::Unknown)
        return {};
    return data;
}
} // namespace

// While the base destructor runs, virtual calls no longer reach this class, so
// AbortQuickSearchCoverLoad could not set the stop flag from there.
TPersonLookupItem::~TPersonLookupItem()
{
    // Here the stop still reaches this class's transfer; the base class would
    // only wait for it.
    ReleaseQuickSearchCoverThread();
}

// Returns the job and does not run it. The job holds copies of the data or the address and a share
// of the stop flag, but not the item, so the worker does not read fields that the item's thread
// may change.
TDataItem::TQuickSearchCoverJob TPersonLookupItem::LoadQuickSearchCoverImageData()
{
    if (mImageURL.isEmpty())
        return TURLLookupItem::LoadQuickSearchCoverImageData();
    if (!QuickSearchCoverImageDataString().isEmpty()) // a photo already here stays
        return [data = QuickSearchCoverImageDataString()](const std::atomic<bool>&) { return data; };
    // Each load gets a flag of its own, so a stop meant for an earlier download cannot end the new
    // one.
    auto download = std::make_shared<TPhotoDownload>();
    mPhotoDownload = download;
    return [download, address = mImageURL](const std::atomic<bool>& aborted) {
        // aborted is looked at once, before the transfer starts. From then on only download->stop
        // can end it, which is why AbortQuickSearchCoverLoad has to set that flag.
        if (aborted.load())
            return QByteArray();
        return DownloadPhoto(address, download->stop);
    };
}

void TPersonLookupItem::AbortQuickSearchCoverLoad()
{
    // Reaches the latest download only, and there is none if the photo was already present or the
    // person has no address.
    if (mPhotoDownload)
        mPhotoDownload->stop.store(true);
    SetLoadingQuickSearchCover(false);
}

void TPersonLookupItem::CancelQuickSearchCoverLoad()
{
    // The transfer is told to stop before the base class cancels, which then deals with a download
    // that is already ending and not one that may run up to its time limit.
    AbortQuickSearchCoverLoad();
    TURLLookupItem::CancelQuickSearchCoverLoad();
}

// The last name leads: Doe with first name Jane gives "Doe, Jane". Stone with only the prefix The
// gives "Stone, The"; if there is a first name too, the prefix is left out. Without a last name
// the first name leads, and with neither the display name is used, even if there is a prefix.
void TPersonLookupItem::SetPersonSortName(const QString& firstName, const QString& lastName, const QString& prefix)
{
    if (!lastName.isEmpty()) {
        if (!firstName.isEmpty())
            mSortName = QStringLiteral("%1, %2").arg(lastName, firstName);
        else if (!prefix.isEmpty())
            mSortName = QStringLiteral("%1, %2").arg(lastName, prefix);
        else
            mSortName = lastName;
    } else if (firstName.isEmpty()) {
        mSortName = mDisplayName;
    } else {
        mSortName = prefix.isEmpty() ? firstName : QStringLiteral("%1, %2").arg(firstName, prefix);
    }
    NamesChanged();
}

// Splits the display name into parts and lets SetPersonSortName join them. An empty display name
// leaves the sort name as it was.
void TPersonLookupItem::GenerateSortName()
{
    if (mDisplayName.isEmpty())
        return;
    QString firstName;
    QString lastName;
    QString prefix;
    // A comma means the last name already stands first. The text behind the first comma is a
    // prefix if TSortTitle knows it as such a word, else the first name.
    const qsizetype comma = mDisplayName.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        lastName = TrimBlanks(mDisplayName.left(comma));
        const QString rest = TrimBlanks(mDisplayName.mid(comma + 1));
        if (TSortTitle::ContainsWord(rest))
            prefix = rest;
        else
            firstName = rest;
    } else {
        // Words split at spaces; a quoted part stays one word.
        const QString space = QStringLiteral(" ");
        // The position counts from 1 and becomes 0 when the text is used up. A single word ends
        // after the first split with the three parts still empty, so the display name itself
        // becomes the sort name.
        int position = 1;
        QString word1;
        SplitDelimitedField(word1, mDisplayName, space, position, QLatin1Char('"'));
        if (position != 0) {
            if (TSortTitle::ContainsWord(word1))
                prefix = word1;
            else
                firstName = word1;
            QString word2;
            SplitDelimitedField(word2, mDisplayName, space, position, QLatin1Char('"'));
            if (position != 0) {
                // With words left over, the first two go to the first name and the whole rest to
                // the last: "Jane Mary Doe" gives "Doe, Jane Mary". The position counts from 1 but
                // mid from 0, hence the minus one.
                lastName = mDisplayName.mid(position - 1);
                firstName = firstName.isEmpty() ? word2 : firstName + QLatin1Char(' ') + word2;
            } else {
                // Exactly two words: "Jane Doe" gives first name Jane and last name Doe.
                lastName = word2;
            }
        }
    }
    SetPersonSortName(firstName, lastName, prefix);
}

void TPersonLookupItem::SaveToStream(TCryptWriter& writer)
{
    TURLLookupItem::SaveToStream(writer);
    writer.WriteStringCrypted(mImageURL);
}

// From 340 on the record follows the class chain. Older ones hold the name in three parts, which
// live only in this method: they are joined to the sort name and then dropped.
void TPersonLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    if (baseVersion >= 340) {
        TURLLookupItem::LoadFromStream(reader, baseVersion, appVersion);
        mImageURL = reader.ReadStringCrypted();
        return;
    }
    QString firstName;
    QString lastName;
    QString prefix;
    LoadOldPersonRecord(reader, baseVersion, appVersion, firstName, lastName, prefix);
    SetPersonSortName(firstName, lastName, prefix);
}

// Reads a record before 340 and hands the name parts back to the caller. It fills the fields of
// the parent classes itself, because the old order mixes them: the URL stands between prefix and
// first name.
void TPersonLookupItem::LoadOldPersonRecord(TCryptReader& reader, int baseVersion, int appVersion,
                                            QString& firstName, QString& lastName, QString& prefix)
{
    if (baseVersion >= 120) {
        TDataItem::LoadFromStream(reader, baseVersion, appVersion);
        mDisplayName = reader.ReadStringCrypted();
        // Each test matches the version that added the field. A file of version 215 has the
        // picture paths and the URL but no photo address.
        if (baseVersion >= 210) {
            mImagePath = reader.ReadStringCrypted();
            mTemplateImagePath = reader.ReadStringCrypted();
        }
        lastName = reader.ReadStringCrypted();
        prefix = reader.ReadStringCrypted();
        if (baseVersion >= 130)
            mURL = reader.ReadStringCrypted();
        firstName = reader.ReadStringCrypted();
        if (baseVersion >= 220)
            mImageURL = reader.ReadStringCrypted();
    } else {
        LoadOldIDFromStream(reader, baseVersion);
        if (appVersion == 300) {
            const QString first = reader.ReadString();
            const QString second = reader.ReadString();
            AssignNames(first, second);
        } else if (baseVersion <= 110) {
            // Here the first name comes before last name and prefix, unlike the newer layout
            // above. For application version 300 the parts stay empty, so the sort name becomes
            // the display name.
            mDisplayName = reader.ReadStringCrypted();
            firstName = reader.ReadStringCrypted();
            lastName = reader.ReadStringCrypted();
            prefix = reader.ReadStringCrypted();
        }
    }
}

void TPersonLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TURLLookupItem::AddToXMLNode(element, level);
    AddChildWhenSet(element, QStringLiteral("imageurl"), mImageURL);
}

void TPersonLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TURLLookupItem::LoadFromXMLNode(element, overwrite);
    // One test for both children, asked with the address the item had.
    if (!MayOverwritePersonImage(Updating(), mImageURL) || (NeverOverwrite() && !mImageURL.isEmpty()))
        return;
    // "image" is taken first and "imageurl" replaces it if it holds a text, so the latter wins
    // when both are present.
    SetImageURL(ChildText(element, QStringLiteral("image")));
    const QString imageURL = ChildText(element, QStringLiteral("imageurl"));
    if (!imageURL.isEmpty())
        SetImageURL(imageURL);
}

std::unique_ptr<TDataItem> TPersonLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TPersonLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TPersonLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                    bool copyHash)
{
    std::unique_ptr<TDataItem> result = TURLLookupItem::Copy(owner, parent, copyID, copyHash);
    // The setter also clears the photo data, so the copy loads its photo from the address itself.
    if (auto* copy = dynamic_cast<TPersonLookupItem*>(result.get()))
        copy->SetImageURL(mImageURL);
    return result;
}

void TPersonLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    // Tested before the parent copies: a source that is no person leaves this one wholly
    // unchanged.
    auto* person = dynamic_cast<TPersonLookupItem*>(source);
    if (!person)
        return;
    TURLLookupItem::CopyFrom(source, copyID, copyHash);
    SetImageURL(person->mImageURL);
}

void TPersonLookupItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TURLLookupItem::Update(source, clearIDs);
    auto* person = dynamic_cast<TPersonLookupItem*>(source);
    // An address in the source goes through the setter even if it is the same, which drops a photo
    // already loaded; an empty one leaves both alone.
    if (person && !person->mImageURL.isEmpty())
        SetImageURL(person->mImageURL);
}

bool TPersonLookupItem::IsEquivalent(TDataItem* other, int length)
{
    bool result = TURLLookupItem::IsEquivalent(other, length);
    if (auto* person = dynamic_cast<TPersonLookupItem*>(other))
        result = result && SameTextTrimmed(mImageURL, person->mImageURL, length);
    return result;
}

QString TPersonLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    return FieldIdOf(field) == lfImageURL ? mImageURL : TURLLookupItem::getValueAsString(field, inherit);
}

void TPersonLookupItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    // An edited address goes through the setter too, so that the photo of the former address is
    // not shown for the new one.
    if (FieldIdOf(field) == lfImageURL)
        SetImageURL(text);
    else
        TURLLookupItem::setValueFromStringForField(field, text);
}

bool TPersonLookupItem::CanEditValue(int fieldID)
{
    return fieldID == lfImageURL || TURLLookupItem::CanEditValue(fieldID);
}
