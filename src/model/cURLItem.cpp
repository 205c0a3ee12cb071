/*
 * Stores links, converts them to and from the crypted stream and XML, and manages them in lists.
 * The typed classes extend the plain ones: each typed item method lets the base handle description
 * and URL, then deals with the type. The lists create their links through the virtual AddNew and
 * CreateNew, which is why the typed list can reuse the base code and cast the results to its own
 * class. Stream fields carry no names, so reading must follow the order of writing. Links from
 * streams without a type get one worked out from their path through the collection root.
 */
#include "model/cURLItem.h"

#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <array>

namespace {

// The colon counts too, so the file name of "C:film.avi" is "film.avi".
bool IsPathDelimiter(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
}

// The position after the last folder delimiter or drive colon.
qsizetype FileNameStart(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path.at(i)))
            return i + 1;
    // Without a delimiter the whole text is the file name.
    return 0;
}

// Empty when the path ends in a delimiter.
QString FileNamePart(const QString& path)
{
    return path.mid(FileNameStart(path));
}

// The extension with its dot; empty when the file name has none.
QString FileExtension(const QString& path)
{
    // A dot inside a folder name is no extension: in "C:\a.b\film" the last dot is at 4 but the
    // file name starts at 7, so the result is empty. Without a dot the index is -1, which fails
    // the same test.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= FileNameStart(path) ? path.mid(dot) : QString();
}

// A drive letter with its colon, or the server and share of a network path
// (the form older files stored local files in).
bool HasDrivePart(const QString& path)
{
    // isLetter also accepts letters outside ASCII, which the limit of 128 rules out as drive
    // letters.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 128)
        return true;
    const bool network = path.size() > 2 && (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")));
    if (!network)
        return false;
    // "\\server\share": a server name, a delimiter and a share name.
    const QString rest = path.mid(2);
    // For "\\srv\share" the rest is "srv\share": slash stops at 3 and position 4 holds "s", so it
    // counts. "\\srv" ends without a share name and "\\\share" has an empty server name; both
    // fail.
    qsizetype slash = 0;
    while (slash < rest.size() && rest.at(slash) != QLatin1Char('\\') && rest.at(slash) != QLatin1Char('/'))
        ++slash;
    return slash > 0 && slash + 1 < rest.size() && rest.at(slash + 1) != QLatin1Char('\\')
           && rest.at(slash + 1) != QLatin1Char('/');
}

// Pairs a stored link type with the language key of its caption.
struct TLinkCaption {
    const char* type;
    const char* key;
};

// The size must follow the number of rows: with too few rows the remaining entries would hold null
// pointers. LocalizedStr compares the type texts exactly, so their spelling and case must match
// what items store.
constexpr std::array<TLinkCaption, 10> kLinkCaptions{{
    {"URL", "strLinkTypeLink"},
    {"Movie", "strLinkTypeMovie"},
    {"Image", "strLinkTypeImage"},
    {"Other", "strLinkTypeOther"},
    {"eBook", "strLinkTypeeBook"},
    {"Audio Book", "strLinkTypeAudioBook"},
    {"Playlist", "strLinkTypePlayList"},
    {"Other Image", "strLinkTypeOtherImage"},
    {"Trailer URL", "strLinkTypeTrailerLink"},
    {"Trailer", "strLinkTypeTrailerFile"},
}};

// Each text followed by "; ", the last two characters dropped.
QString JoinDisplay(const QStringList& parts)
{
    QString result;
    for (const QString& part : parts)
        result += part + QStringLiteral("; ");
    // Drops the last separator: "a" and "b" build "a; b; " and leave "a; b". Chopping an empty
    // text is harmless, so no parts give an empty result.
    result.chop(2);
    return result;
}

} // namespace

// --- TURLItem ---

TURLItem::TURLItem(TDataObject* owner, TDataObject* parent) : TDataItem(owner, parent) {}

// The trimming happens only here; loading and updateFileref write mURL directly and keep the text
// as given.
void TURLItem::SetURL(const QString& value)
{
    mURL = TrimBlanks(value);
}

// LoadFromStream must read these in the same order. Another field here changes the file format and
// needs a version check when reading.
void TURLItem::SaveToStream(TCryptWriter& writer)
{
    writer.WriteStringCrypted(mDescription);
    writer.WriteStringCrypted(mURL);
}

// The base class is not called, because SaveToStream writes no base record; reading one would
// shift all that follows.
void TURLItem::LoadFromStream(TCryptReader& reader, int, int)
{
    mDescription = reader.ReadStringCryptedShared();
    mURL = reader.ReadStringCrypted();
}

void TURLItem::AddToXMLNode(TXmlElement& element, int level)
{
    TDataItem::AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("description"), mDescription);
    // Templates link to the address: a bare "www." address gets its scheme.
    const QString url = mURL.Get().startsWith(QLatin1String("www.")) ? QStringLiteral("http://%1").arg(mURL.Get()) : mURL.Get();
    AddXMLChildElement(element, QStringLiteral("url"), url);
}

// The overwrite flag matters to the base class only; both texts are replaced either way.
void TURLItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TDataItem::LoadFromXMLNode(element, overwrite);
    mDescription = GetXMLElementText(element, QStringLiteral("description"), true);
    mURL = GetXMLElementText(element, QStringLiteral("url"), true);
}

void TURLItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TDataItem::AddToXMLFile(stream, xmlType, idOnly);
    if (idOnly)
        return;
    WriteXMLElement(QStringLiteral("description"), mDescription, stream);
    WriteXMLElement(QStringLiteral("url"), mURL, stream);
}

std::unique_ptr<TDataItem> TURLItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TURLItem>(owner, parent);
}

// The base class makes the new object. The cast guards the link fields: a null result or an object
// of another class is returned without them.
std::unique_ptr<TDataItem> TURLItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    if (auto* link = dynamic_cast<TURLItem*>(result.get())) {
        link->mDescription = mDescription;
        link->SetURL(mURL);
    }
    return result;
}

// Null or an item of another class is unequal. A typed link passes the cast as well, so a plain
// link asked about a typed one ignores the type, while the typed link asked the other way round
// says no.
bool TURLItem::IsEqual(TDataItem* other)
{
    const auto* link = dynamic_cast<const TURLItem*>(other);
    return link && mDescription == link->mDescription && mURL == link->mURL;
}

// The length plays no part for links; equivalent means equal.
bool TURLItem::IsEquivalent(TDataItem* other, int)
{
    return IsEqual(other);
}

// --- TTypedURLItem ---

TTypedURLItem::TTypedURLItem(TDataObject* owner, TDataObject* parent) : TURLItem(owner, parent), mURLType(kURLTypeURL)
{
}

// The type goes after the base fields, where LoadFromStream expects it from base version 180 on.
void TTypedURLItem::SaveToStream(TCryptWriter& writer)
{
    TURLItem::SaveToStream(writer);
    writer.WriteStringCrypted(mURLType);
}

void TTypedURLItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TURLItem::LoadFromStream(reader, baseVersion, appVersion);
    // An older stream must not be asked for a type, since the next text belongs to other data. An
    // empty stored type leaves the current one, "URL" in a new item.
    if (baseVersion >= 180) {
        const QString type = reader.ReadStringCryptedShared();
        if (!type.isEmpty())
            mURLType = type;
    } else if (HasDrivePart(mURL)) {
        // Needs the URL and description already loaded, as it reads the one and may fill the
        // other.
        DetermineURLType();
    } else {
        mURLType = kURLTypeURL;
    }
}

void TTypedURLItem::AddToXMLNode(TXmlElement& element, int level)
{
    TURLItem::AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("urltype"), mURLType);
}

void TTypedURLItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TURLItem::LoadFromXMLNode(element, overwrite);
    const QString type = GetXMLElementText(element, QStringLiteral("urltype"), true);
    // A missing or blank type must not erase the default "URL" set by the constructor.
    if (!type.isEmpty())
        mURLType = type;
}

void TTypedURLItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TURLItem::AddToXMLFile(stream, xmlType, idOnly);
    if (!idOnly)
        WriteXMLElement(QStringLiteral("urltype"), mURLType, stream);
}

std::unique_ptr<TDataItem> TTypedURLItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TTypedURLItem>(owner, parent);
}

// The base copy brings description and URL; only the type is added here, provided the new object
// is a typed link.
std::unique_ptr<TDataItem> TTypedURLItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TURLItem::Copy(owner, parent, copyID, copyHash);
    if (auto* link = dynamic_cast<TTypedURLItem*>(result.get()))
        link->mURLType = mURLType;
    return result;
}

bool TTypedURLItem::IsEqual(TDataItem* other)
{
    const auto* link = dynamic_cast<const TTypedURLItem*>(other);
    return link && TURLItem::IsEqual(other) && mURLType == link->mURLType;
}

bool TTypedURLItem::IsEquivalent(TDataItem* other, int)
{
    return IsEqual(other);
}

// The three link fields are answered directly, whatever inherit says. Other fields, and a null
// field, go to the base class.
QString TTypedURLItem::getValueAsString(TDataField* field, bool inherit)
{
    if (field) {
        switch (field->Id()) {
        case MetaFieldID::ufURLDescription:
            return mDescription;
        case MetaFieldID::ufURLURL:
            return mURL;
        case MetaFieldID::ufURLURLType:
            return mURLType;
        default:
            break;
        }
    }
    return TURLItem::getValueAsString(field, inherit);
}

// The type and description stay as they were, even if the new reference has another extension or
// file name.
void TTypedURLItem::updateFileref(TDataField*, const QString& newReference)
{
    mURL = newReference;
}

void TTypedURLItem::DetermineURLType()
{
    // Stays in force when no root is found, or when there is neither an extension nor a disc
    // folder.
    mURLType = kURLTypeOther;
    // The root gets the extension in upper case with its dot: "D:\films\a.avi" is looked up as
    // ".AVI", and an empty description becomes "a.avi".
    const QString extension = FileExtension(mURL).toUpper();
    if (mDescription.isEmpty())
        mDescription = FileNamePart(mURL);
    if (!extension.isEmpty()) {
        // A link without a root of its own uses the current collection's.
        TRootItem* root = MyRoot();
        if (!root)
            root = CurrentRoot();
        if (root)
            mURLType = root->DetermineURLType(extension);
    } else if (mURL.Get().toUpper().contains(QLatin1String("VIDEO_TS"))) {
        // Reached only without an extension: "D:\VIDEO_TS" is a movie, while a file with an
        // extension inside that folder gets the root's type for it.
        mURLType = kURLTypeMovie;
    }
}

// A type that is not in the table gets the caption of "Other".
QString TTypedURLItem::LocalizedStr() const
{
    for (const TLinkCaption& caption : kLinkCaptions)
        if (mURLType == QLatin1String(caption.type))
            return QLatin1String(caption.key);
    return QStringLiteral("strLinkTypeOther");
}

// --- TURLList ---

TDataItem* TURLList::AddNew()
{
    auto link = std::make_unique<TURLItem>(this, this);
    // Taken before the move, which leaves link empty; the list owns the item from then on.
    TDataItem* raw = link.get();
    AddOwned(std::move(link));
    return raw;
}

// AddNew is virtual, so a typed list creates a typed link here, and AddTypedURL relies on that for
// its cast. The list keeps ownership of the returned link.
TURLItem* TURLList::AddURL(const QString& description, const QString& url)
{
    // A blank address is no link either.
    if (TrimBlanks(url).isEmpty())
        return nullptr;
    auto* link = static_cast<TURLItem*>(AddNew());
    link->SetDescription(description);
    link->SetURL(url);
    return link;
}

std::unique_ptr<TURLItem> TURLList::CreateNew()
{
    return std::make_unique<TURLItem>(this, this);
}

// Null entries are skipped, and a null link is never contained.
bool TURLList::ContainsURL(const TURLItem* link) const
{
    if (!link)
        return false;
    for (TDataItem* item : *this) {
        const auto* present = static_cast<const TURLItem*>(item);
        if (present && present->Description() == link->Description() && present->URL() == link->URL())
            return true;
    }
    return false;
}

QString TURLList::DisplayAll() const
{
    QStringList parts;
    for (TDataItem* item : *this)
        if (item)
            parts.append(item->DisplayString());
    return JoinDisplay(parts);
}

TURLItem* TURLList::getItem(int index) const
{
    return static_cast<TURLItem*>(TDataListBase::getItem(index));
}

// Order counts: the same links in another sequence are unequal. The item compare is virtual, so
// typed links must also agree in type.
bool TURLList::IsEqual(const TURLList& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!getItem(i)->IsEqual(other.getItem(i)))
            return false;
    return true;
}

void TURLList::LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite)
{
    if (overwrite)
        ClearAndFree();
    for (const TXmlElement& child : element.ElementsByTagName(itemTag)) {
        // The link stays outside the list until it has been read, so a duplicate is simply
        // destroyed. Links added earlier in this loop count too. ContainsURL is virtual: a typed
        // list given two elements with one URL but different descriptions keeps just the first.
        std::unique_ptr<TURLItem> link = CreateNew();
        link->LoadFromXMLNode(child, overwrite);
        if (!ContainsURL(link.get()))
            AddOwned(std::move(link));
    }
}

// --- TTypedURLList ---

TDataItem* TTypedURLList::AddNew()
{
    auto link = std::make_unique<TTypedURLItem>(this, this);
    TDataItem* raw = link.get();
    AddOwned(std::move(link));
    return raw;
}

// Null for a blank URL, in which case nothing is added.
TTypedURLItem* TTypedURLList::AddTypedURL(const QString& description, const QString& url, const QString& urlType)
{
    auto* link = static_cast<TTypedURLItem*>(AddURL(description, url));
    if (link)
        link->SetURLType(urlType);
    return link;
}

int TTypedURLList::CountForType(const QString& urlType) const
{
    int count = 0;
    for (TDataItem* item : *this)
        if (item && static_cast<const TTypedURLItem*>(item)->URLType() == urlType)
            ++count;
    return count;
}

void TTypedURLList::ClearURLType(const QString& urlType)
{
    ExtractIf([&](TDataItem* item) { return item && static_cast<TTypedURLItem*>(item)->URLType() == urlType; });
}

// With a null other list the links of the type are just removed. New links go to the end: a list
// of movie a and URL b, given movie c for "Movie", becomes b, c.
void TTypedURLList::ReplaceForType(const QString& urlType, const TTypedURLList* other)
{
    // The other list's links first: it may be this list.
    std::vector<TTypedURLItem*> sources;
    if (other)
        for (TDataItem* item : *other)
            if (item && static_cast<TTypedURLItem*>(item)->URLType() == urlType)
                sources.push_back(static_cast<TTypedURLItem*>(item));
    std::vector<std::unique_ptr<TDataItem>> copies;
    // The copies keep ID and hash and belong to this list. They must exist before the clearing
    // below, which would take away the sources when both lists are the same.
    for (TTypedURLItem* source : sources)
        copies.push_back(source->Copy(this, this, true, true));
    ClearURLType(urlType);
    for (auto& copy : copies)
        AddOwned(std::move(copy));
}

std::unique_ptr<TURLItem> TTypedURLList::CreateNew()
{
    return std::make_unique<TTypedURLItem>(this, this);
}

// Looser than the base rule, which also compares descriptions; this decides what an XML import
// drops as a duplicate.
bool TTypedURLList::ContainsURL(const TURLItem* link) const
{
    if (!link)
        return false;
    for (TDataItem* item : *this)
        if (item && static_cast<const TURLItem*>(item)->URL() == link->URL())
            return true;
    return false;
}

// Each link adds two parts, and an empty description still takes its place: the single URL "u"
// without one gives "u; ".
QString TTypedURLList::DisplayFull() const
{
    QStringList parts;
    for (TDataItem* item : *this) {
        const auto* link = static_cast<const TURLItem*>(item);
        if (link) {
            parts.append(link->URL());
            parts.append(link->Description());
        }
    }
    return JoinDisplay(parts);
}

// Links keep their list order; no match gives an empty text.
QString TTypedURLList::DisplayAllURLType(const QString& urlType) const
{
    QStringList parts;
    for (TDataItem* item : *this) {
        const auto* link = static_cast<const TTypedURLItem*>(item);
        if (link && link->URLType() == urlType)
            parts.append(link->URL());
    }
    return JoinDisplay(parts);
}

TTypedURLItem* TTypedURLList::getItem(int index) const
{
    return static_cast<TTypedURLItem*>(TDataListBase::getItem(index));
}
