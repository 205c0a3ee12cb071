/*
 * Fills the comic pick lists with their default entries, and carries the extra data of grades and
 * series through streams, XML and comparison. A grade's sort name holds its number, which ties its
 * parts together: the list's Init sets it, the item sorts by it, and GetGradeByName turns it back
 * into a grade row. The lists' CreateItem decides the item class, on which the casts in getItem
 * rely. Series items add two flags to what their base class stores and compares. The last part
 * maps publisher and imprint names to logo keywords.
 */
#include "comic/cComicLookups.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicTables.h"
#include "comic/ComicTexts.h"
#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

using namespace ComicFieldID;

namespace {

int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

void AddAllSorted(TLookupList& list, std::initializer_list<QString> names)
{
    for (const QString& name : names)
        list.AddItemByName(name, true);
}

// The yes/no text of a flag with its "boolvalue" attribute.
void AddFlagToXMLNode(TXmlElement& element, const QString& tag, bool value)
{
    AddXMLChildElementWithAttribute(element, tag, BoolToYesNo(value), QStringLiteral("boolvalue"), value ? 1 : 0);
}

void WriteFlagToXMLFile(const QString& tag, bool value, QIODevice& stream)
{
    WriteXMLAttrElement(tag, BoolToYesNo(value), QStringLiteral("boolvalue"), value ? QStringLiteral("1") : QStringLiteral("0"),
                        stream);
}

// Reads the attribute and not the yes/no text; just "1" is true, so a missing attribute or a value
// such as "true" gives false.
bool FlagFromXML(const TXmlElement& element, const QString& tag)
{
    return GetXMLChildAttribute(element, tag, QStringLiteral("boolvalue")) == QLatin1String("1");
}

// Spaces around the number are allowed, so " 42 " gives 42. Text such as "4a", an empty text or a
// number too large for an int gives 0.
int IntFromXML(const TXmlElement& element, const QString& tag)
{
    bool ok = false;
    const int value = GetXMLElementText(element, tag, true).trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool StartsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

} // namespace

// --- Lists with default contents ---

void TComicPublisherLookupList::Init()
{
    AddAllSorted(*this, {QStringLiteral("Marvel Comics"), QStringLiteral("Dark Horse Comics"), QStringLiteral("DC Comics"),
                         QStringLiteral("Image Comics"), QStringLiteral("Archie Comic Publications"),
                         QStringLiteral("Aspen Comics"), QStringLiteral("Avatar Press"), QStringLiteral("Bongo Comics"),
                         QStringLiteral("Dynamite Entertainment"), QStringLiteral("GG Studio"),
                         QStringLiteral("IDW Publishing"), QStringLiteral("Oni Press"),
                         QStringLiteral("Top Shelf Productions"), QStringLiteral("Valiant Comics"),
                         QStringLiteral("Zenescope Ent.")});
}

void TComicImprintLookupList::Init()
{
    AddAllSorted(*this, {QStringLiteral("Icon Comics"), QStringLiteral("MAX Comics"), QStringLiteral("Vertigo"),
                         QStringLiteral("Wildstorm")});
}

void TComicGenreLookupList::Init()
{
    for (const TComicText& genre : kComicGenreTexts)
        AddItemByName(ComicLangText(genre), true);
}

void TComicFormatLookupList::Init()
{
    for (const TComicText& format : kComicFormatTexts)
        AddItemByName(ComicLangText(format), true);
}

void TGradingCompanyLookupList::Init()
{
    AddAllSorted(*this, {QStringLiteral("CGC"), QStringLiteral("CBCS"), QStringLiteral("PGX")});
}

void TKeyLookupList::Init()
{
    // Starts at level 0, which is an entry of its own here, unlike grade 0 in the grade list.
    for (int level = 0; level < kKeyComicCount; ++level)
        AddItemByName(KeyComicName(level), true);
}

// --- Grades ---

void TGradeLookupItem::SaveToStream(TCryptWriter& writer)
{
    TSortLookupItem::SaveToStream(writer);
    // LoadFromStream reads in this same order, base data first, so a change here needs the same
    // change there.
    writer.WriteStringCrypted(mShortName);
}

void TGradeLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TSortLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    // Streams from before 2341 hold no short name; reading one anyway would take the bytes that
    // belong to the next value.
    if (appVersion >= 2341)
        mShortName = reader.ReadStringCrypted();
}

void TGradeLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TSortLookupItem::AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("shortname"), mShortName);
}

void TGradeLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TSortLookupItem::LoadFromXMLNode(element, overwrite);
    if (mShortName.isEmpty())
        mShortName = GetXMLElementText(element, QStringLiteral("shortname"), true);
}

void TGradeLookupItem::AddToXMLFile(QIODevice& stream, TXMLType, bool)
{
    // The base class is not called, so a grade is exported with these two elements only; its
    // number goes out as the rating.
    WriteXMLElement(QStringLiteral("displayname"), mDisplayName, stream);
    WriteXMLElement(QStringLiteral("rating"), GetSortName(), stream);
}

std::unique_ptr<TDataItem> TGradeLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TGradeLookupItem>(owner, parent);
}

int TGradeLookupItem::CompareWithItem(TLookupItem* other)
{
    // Two names of the same kind, or an empty one on either side, fall through to the base
    // comparison. A null other counts as empty.
    const QString mine = mSortName;
    const QString theirs = other ? other->GetSortName() : QString();
    // With "Raw" against "9.8" this returns 1 ascending and -1 descending; the sort's own factor
    // of 1 or -1 makes both 1, so "Raw" comes after "9.8" each time.
    if (!mine.isEmpty() && !theirs.isEmpty()) {
        const bool mineNumeric = StartsWithDigit(mine);
        const bool theirsNumeric = StartsWithDigit(theirs);
        // Multiplied by the running direction once more by the sort, so the
        // grades without number end up last both ways.
        if (!mineNumeric && theirsNumeric)
            return RunningSortDirection();
        if (mineNumeric && !theirsNumeric)
            return -RunningSortDirection();
    }
    return TSortLookupItem::CompareWithItem(other);
}

void TGradeLookupList::Init()
{
    // Starts at 1 because 0 stands for no grade, as GetGradeByName returns it.
    for (int grade = 1; grade < kGradeCount; ++grade) {
        const QString name = GradeName(grade);
        auto* item = static_cast<TGradeLookupItem*>(AddItemByName(name.isEmpty() ? GradeNumberText(grade) : name, true));
        if (!item)
            continue;
        // The number replaces whatever sort name the item got when it was added; CompareWithItem
        // and GetGradeByName depend on it.
        item->SetSortName(GradeNumberText(grade));
        item->SetShortName(GradeShortName(grade));
    }
}

TGradeLookupItem* TGradeLookupList::getItem(int index) const
{
    return static_cast<TGradeLookupItem*>(TLookupList::getItem(index));
}

TGradeLookupItem* TGradeLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TGradeLookupItem*>(FindLookupItemByName(name.trimmed()));
}

// Goes from name to item to sort name to row, so the number decides and not the wording of the
// display name. An unknown name and a sort name without a grade row both give 0, no grade.
int TGradeLookupList::GetGradeByName(const QString& name)
{
    TGradeLookupItem* item = GetLookupItemByName(name);
    if (!item)
        return 0;
    const int row = GradeRowOfNumber(item->GetSortName());
    return row < 0 ? 0 : row;
}

std::unique_ptr<TLookupItem> TGradeLookupList::CreateItem()
{
    return std::make_unique<TGradeLookupItem>(this, this);
}

// --- Comic series ---

void TComicSeriesLookupItem::SaveToStream(TCryptWriter& writer)
{
    TSeriesLookupItem::SaveToStream(writer);
    writer.WriteBoolean(mIgnoreMissing);
    writer.WriteBoolean(mOnPullList);
}

void TComicSeriesLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TSeriesLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    // Older streams do not hold these flags, so they keep their present values. The reading order
    // matches SaveToStream: the ignore flag first, then the pull list.
    if (appVersion < 2171)
        return;
    mIgnoreMissing = reader.ReadBoolean();
    mOnPullList = reader.ReadBoolean();
}

void TComicSeriesLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TSeriesLookupItem::AddToXMLNode(element, level);
    AddFlagToXMLNode(element, QStringLiteral("ignoreformissingcomics"), mIgnoreMissing);
}

void TComicSeriesLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TSeriesLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    WriteFlagToXMLFile(QStringLiteral("complete"), Complete(), stream);
    WriteFlagToXMLFile(QStringLiteral("onpulllist"), mOnPullList, stream);
    WriteFlagToXMLFile(QStringLiteral("ignoreformissingcomics"), mIgnoreMissing, stream);
}

std::unique_ptr<TDataItem> TComicSeriesLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TComicSeriesLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TComicSeriesLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                        bool copyHash)
{
    std::unique_ptr<TDataItem> result = TSeriesLookupItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TComicSeriesLookupItem*>(result.get())) {
        copy->mOnPullList = mOnPullList;
        copy->mIgnoreMissing = mIgnoreMissing;
    }
    return result;
}

void TComicSeriesLookupItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TSeriesLookupItem::Update(source, clearIDs);
    // The flags have no "not given" state, so the source's values are taken as they are, and a
    // false replaces a true. clearIDs reaches the base class only.
    if (auto* series = dynamic_cast<TComicSeriesLookupItem*>(source)) {
        SetComplete(series->Complete());
        mOnPullList = series->mOnPullList;
        mIgnoreMissing = series->mIgnoreMissing;
    }
}

// Sets these fields without asking what was there: an id text that is no number gives 0, and a
// flag without "1" gives false, so existing values do not survive.
void TComicSeriesLookupItem::LoadTesselFieldsFromXMLNode(const TXmlElement& element)
{
    SetKvxSeriesID(IntFromXML(element, QStringLiteral("qzseriesid")));
    SetDisplayName(GetXMLElementText(element, QStringLiteral("displayname"), true));
    SetSortName(GetXMLElementText(element, QStringLiteral("lastname"), true));
    SetComplete(FlagFromXML(element, QStringLiteral("complete")));
    mOnPullList = FlagFromXML(element, QStringLiteral("onpulllist"));
    mIgnoreMissing = FlagFromXML(element, QStringLiteral("ignoreformissingcomics"));
}

QString TComicSeriesLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    if (FieldIdOf(field) == lfIgnoreMissing)
        return BoolToYesNo(mIgnoreMissing);
    return TSeriesLookupItem::getValueAsString(field, inherit);
}

// Stricter than the base class: two series with the same base data, of which one is on the pull
// list, are different. Against an item that is no comic series the base verdict stands.
bool TComicSeriesLookupItem::IsEquivalent(TDataItem* other, int length)
{
    if (!TSeriesLookupItem::IsEquivalent(other, length))
        return false;
    auto* series = dynamic_cast<TComicSeriesLookupItem*>(other);
    return !series || (series->mOnPullList == mOnPullList && series->mIgnoreMissing == mIgnoreMissing);
}

// Adds the same two flags to the base class's Tessel comparison, so a flag added to IsEquivalent
// has its place here as well.
bool TComicSeriesLookupItem::IsEquivalentTessel(TDataItem* other, int length)
{
    if (!TSeriesLookupItem::IsEquivalentTessel(other, length))
        return false;
    auto* series = dynamic_cast<TComicSeriesLookupItem*>(other);
    return !series || (series->mOnPullList == mOnPullList && series->mIgnoreMissing == mIgnoreMissing);
}

TComicSeriesLookupItem* TComicSeriesLookupList::getItem(int index) const
{
    return static_cast<TComicSeriesLookupItem*>(TLookupList::getItem(index));
}

std::unique_ptr<TLookupItem> TComicSeriesLookupList::CreateItem()
{
    return std::make_unique<TComicSeriesLookupItem>(this, this);
}

std::vector<TPickListColumn> TComicSeriesLookupDataField::PickListColumns()
{
    // The extra column goes last, so the base columns keep their positions.
    std::vector<TPickListColumn> columns = TSeriesLookupDataField::PickListColumns();
    columns.push_back({lfIgnoreMissing, 70});
    return columns;
}

// --- Logo keywords ---

QString PublisherLogoKeyword(const QString& sortName)
{
    // Lower case first, because the words below are all lower case and the search is
    // case-sensitive. The first hit decides: "Avatar Image" gives "avatar", as the image test
    // comes later.
    const QString name = sortName.toLower();
    const auto has = [&name](const char* part) { return name.contains(QLatin1String(part)); };
    for (const char* word : {"archie", "aspen", "avatar", "bongo", "boom"})
        if (has(word))
            return QString::fromLatin1(word);
    // Both words are needed, so "Dark Circle" passes on; the spacing between them does not matter.
    if (has("dark") && has("horse"))
        return QStringLiteral("darkhorse");
    // Tested at the start only, since "dc" also occurs inside words such as "redcap".
    if (name.startsWith(QLatin1String("dc")))
        return QStringLiteral("dc");
    if (has("dynamite"))
        return QStringLiteral("dynamite");
    if (has("gg studio") || name.startsWith(QLatin1String("gg")))
        return QStringLiteral("ggstudio");
    if (has("idw") && has("publishing"))
        return QStringLiteral("idw");
    if (has("image"))
        return QStringLiteral("image");
    if (has("marvel"))
        return QStringLiteral("marvel");
    // The second word backs up a short one: "oni" is also part of "Chronicle".
    if (has("oni") && has("press"))
        return QStringLiteral("oni");
    if (has("top shelf"))
        return QStringLiteral("topshelf");
    if (has("valiant"))
        return QStringLiteral("valiant");
    if (has("zenescope"))
        return QStringLiteral("zenescope");
    return QString();
}

QString ImprintLogoKeyword(const QString& sortName)
{
    const QString name = sortName.toLower();
    if (name.contains(QLatin1String("icon")))
        return QStringLiteral("icon");
    // "max" alone is not enough: "Climax Books" finds nothing here, while "MAX Comics" gives
    // "max".
    if (name.contains(QLatin1String("max")) && name.contains(QLatin1String("comics")))
        return QStringLiteral("max");
    if (name.contains(QLatin1String("vertigo")))
        return QStringLiteral("vertigo");
    if (name.contains(QLatin1String("wildstorm")))
        return QStringLiteral("wildstorm");
    return QString();
}

const QStringList& PublisherLogoKeywords()
{
    // Holds each keyword PublisherLogoKeyword can return, so a keyword added there belongs here
    // too. Built once, at the first call, and handed out by reference for the rest of the run.
    static const QStringList keywords{
        QStringLiteral("archie"), QStringLiteral("aspen"),  QStringLiteral("avatar"),   QStringLiteral("bongo"),
        QStringLiteral("boom"),   QStringLiteral("darkhorse"), QStringLiteral("dc"),    QStringLiteral("dynamite"),
        QStringLiteral("ggstudio"), QStringLiteral("idw"),  QStringLiteral("image"),    QStringLiteral("marvel"),
        QStringLiteral("oni"),    QStringLiteral("topshelf"), QStringLiteral("valiant"), QStringLiteral("zenescope")};
    return keywords;
}

const QStringList& ImprintLogoKeywords()
{
    // The counterpart for ImprintLogoKeyword, with the same four keywords that it can return.
    static const QStringList keywords{QStringLiteral("icon"), QStringLiteral("max"), QStringLiteral("vertigo"),
                                      QStringLiteral("wildstorm")};
    return keywords;
}
