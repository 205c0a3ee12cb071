/*
 * Keeps the series and characters of a book collection as lookup items, and links books to
 * characters through credits. An item passes through a binary stream, XML nodes, XML written
 * straight to a device, and copies; each path handles the base class part first and then the
 * fields added here. The stream carries values without names, so SaveToStream and LoadFromStream
 * must agree on order, and version checks tell which values an older file holds. Frequencies and
 * characters are shared items of lists held by the collection root, so loading resolves them by
 * ID, name or equivalence and keeps plain pointers. That makes the root, and lists filled
 * beforehand, a condition for complete loading.
 */
#include "storage/cBookLookups.h"

#include "model/XmlValues.h"
#include "model/cCardCoverBatch.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "services/FileUtils.h"
#include "services/ImageUtils.h"
#include "services/SortTitle.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookItemRoot.h"

#include <QJsonObject>

using namespace BookFieldID;
using namespace MetaFieldID;

namespace {

// A null field gives -1, which makes the switches below take their default branch and pass the
// field on to the base class. This relies on no real field having the ID -1.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

QString DirectText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// An integer from XML text; 0 when the text is not a number.
int TextToInt(const QString& text)
{
    // toInt also fails on trailing text and on values that don't fit an int, so " 12 " gives 12
    // while "12a" gives 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Without preferences the answer is false, and series then show their ordinary display text.
bool ShowSeriesSortNames()
{
    return Prefs && Prefs->ShowSeriesSortNamesInTree();
}

// An empty ISSN and the kEmptyISSN placeholder count as equal in either order, so an unset number
// doesn't make two series differ. Otherwise the texts must match exactly.
bool SameISSN(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return (a.isEmpty() && b == TSeriesLookupItem::kEmptyISSN) || (b.isEmpty() && a == TSeriesLookupItem::kEmptyISSN);
}

// The words of a name split at blanks, each with its position in the name.
struct TWord {
    QString text;
    // Lets a caller take the rest of the name from this word on, with its original spacing.
    qsizetype position;
};

// Only the blank character separates words; a tab stays inside a word. Runs of blanks produce no
// empty words: "  Iron  Man" gives "Iron" at 2 and "Man" at 8.
std::vector<TWord> SplitWords(const QString& name)
{
    std::vector<TWord> words;
    qsizetype i = 0;
    while (i < name.size()) {
        while (i < name.size() && name.at(i) == QLatin1Char(' '))
            ++i;
        const qsizetype start = i;
        while (i < name.size() && name.at(i) != QLatin1Char(' '))
            ++i;
        // Trailing blanks bring both indexes to the end of the name, and this check keeps an empty
        // word from being added there.
        if (i > start)
            words.push_back({name.mid(start, i - start), start});
    }
    return words;
}

void AddInitialValues(TLookupList& list, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        list.AddItemByName(BookName(key), true);
}

} // namespace

// --- TSeriesLookupItem ---

TSeriesLookupItem::TSeriesLookupItem(TDataObject* owner, TDataObject* parent)
    : TSortLookupItem(owner, parent)
{
    // Virtual dispatch doesn't reach derived classes during construction, and the qualified call
    // makes that plain: a subclass with its own Init has to call it from its own constructor.
    TSeriesLookupItem::Init();
}

void TSeriesLookupItem::Init()
{
    TLookupItem::Init();
    mKvxSeriesID = 0;
}

TBookItemRoot* TSeriesLookupItem::BookRoot()
{
    // Gives null when there is no root or the root is of another type, so callers check the result
    // before using the root's lists.
    return dynamic_cast<TBookItemRoot*>(MyRoot());
}

QString TSeriesLookupItem::getSeriesSort()
{
    // The display name is used for sorting only while the tree doesn't show sort names. If it does
    // show them, sorting on the display name would put the visible texts out of order, so the sort
    // name wins over the other preference.
    if (Prefs && Prefs->DoNotSortOnTitleSort() && !Prefs->ShowSeriesSortNamesInTree())
        return mDisplayName;
    return GetSortName();
}

QString TSeriesLookupItem::GetDisplayString()
{
    return ShowSeriesSortNames() ? GetSortName() : TSortLookupItem::GetDisplayString();
}

int TSeriesLookupItem::GetImageIndexNormal()
{
    const int index = TSortLookupItem::GetImageIndexNormal();
    // Index 2 from the base class is replaced by a series image, 11 for a complete series and 9
    // for an incomplete one. Other indexes pass through unchanged.
    if (index == 2)
        return mComplete ? 11 : 9;
    return index;
}

int TSeriesLookupItem::GetImageIndexSelected()
{
    const int index = TSortLookupItem::GetImageIndexSelected();
    // The selected state replaces both 2 and 3, giving 12 for a complete series and 10 otherwise.
    if (index == 2 || index == 3)
        return mComplete ? 12 : 10;
    return index;
}

// Returns what GetQuickSearchCardCover found on its last run, so the cover has to be requested
// first.
QString TSeriesLookupItem::GetQuickSearchCardBottomString()
{
    return mQuickSearchPublisher;
}

// Walks the items of this series and returns the first front cover whose file exists, or an empty
// string. As a side effect it remembers a publisher name for the bottom line of the card.
QString TSeriesLookupItem::GetQuickSearchCardCover()
{
    // Cleared before the early returns, so a call that finds nothing doesn't leave the publisher
    // of an earlier call on the card.
    mQuickSearchPublisher.clear();
    TRootItem* root = MyRoot();
    if (!root || !root->ItemList() || !root->MetaInfo())
        return QString();
    TDataField* series = root->MetaInfo()->FieldList().getField(dfSeries);
    TDataField* publisher = root->MetaInfo()->FieldList().getField(dfPublisher);
    // Items can't be matched without the series field. A missing publisher field merely leaves the
    // bottom line empty.
    if (!series)
        return QString();
    QString cover;
    // Every item of the series is visited, the last one included, until the
    // card's load is cancelled; false ends the walk.
    const auto visit = [&](TDataItem* item) {
        // Checked before each item because the file checks below can be slow. A cancelled walk
        // returns no cover, though the publisher may already be set.
        if (QuickSearchCoverLoadCancelled())
            return false;
        // Lookup items are shared, so comparing pointers is enough to tell whether the item
        // belongs to this series.
        if (!item || item->getValueAsLookupItem(series, false) != this)
            return true;
        // The first item with a publisher name decides, but only up to the item that supplies the
        // cover, because the walk ends there. If item 1 has a publisher and no cover and item 2
        // has a cover, the card shows the publisher of item 1 and the cover of item 2.
        if (mQuickSearchPublisher.isEmpty() && publisher)
            mQuickSearchPublisher = TLookupItem::SafeName(item->getValueAsLookupItem(publisher, false));
        const QString front = item->GetFrontCover();
        // A path whose file is gone doesn't end the walk, so a later item can still supply the
        // cover.
        if (!front.isEmpty() && SafeFileExists(front)) {
            cover = front;
            return false;
        }
        return true;
    };
    // A batch of cards reads the series' items from one walk of the collection.
    if (const std::vector<TDataItem*>* items = TCardCoverBatch::ItemsOf(*root->ItemList(), series, this)) {
        for (TDataItem* item : *items)
            if (!visit(item))
                break;
    } else {
        // With no prepared batch, the whole collection is walked and the visitor filters out items
        // of other series.
        for (TDataItem* item : *root->ItemList())
            if (!visit(item))
                break;
    }
    return cover;
}

// LoadFromStream reads these values back in exactly this order. A new value belongs at the end,
// with a version check on the reading side, or existing files can no longer be read.
void TSeriesLookupItem::SaveToStream(TCryptWriter& writer)
{
    TSortLookupItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mIssueCount));
    // The stream holds just the ID of the frequency; its name is kept in the root's frequency
    // list.
    writer.WriteInteger(static_cast<std::int32_t>(TLookupItem::SafeID(mFrequency)));
    writer.WriteBoolean(mComplete);
    writer.WriteStringCrypted(mISSN);
    writer.WriteStringCrypted(mUrl);
    writer.WriteInteger(static_cast<std::int32_t>(mKvxSeriesID));
    writer.WriteStringCrypted(mBackdrop);
}

void TSeriesLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TSortLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    mIssueCount = reader.ReadInteger();
    // The ID is read even when there is no root to resolve it, because skipping it would shift all
    // the reads that follow.
    const int frequencyID = reader.ReadInteger();
    TBookItemRoot* root = BookRoot();
    // The frequency list must be filled before series are loaded, or the ID finds nothing and the
    // series ends up without a frequency.
    mFrequency = root ? dynamic_cast<TSortLookupItem*>(root->FrequencyList()->FindByID(frequencyID)) : nullptr;
    mComplete = reader.ReadBoolean();
    mISSN = reader.ReadStringCrypted();
    // Files below version 311 hold no URL here. Reading one anyway would consume the bytes of the
    // next value. The checks for 420 and 510 guard the later additions in the same way.
    if (appVersion >= 311)
        mUrl = reader.ReadStringCrypted();
    if (appVersion >= 420)
        mKvxSeriesID = reader.ReadInteger();
    if (appVersion >= 510) {
        // The example collection is the open one the file is loaded into.
        mBackdrop = ResolveStoredImagePath(reader.ReadStringCrypted(), dynamic_cast<TBookItemRoot*>(CurrentRoot()));
    }
}

void TSeriesLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TSortLookupItem::AddToXMLNode(element, level);
    const auto text = [this](int fieldID) { return TDataItem::getValueAsStringByID(fieldID, false); };
    AddXMLChildElement(element, QStringLiteral("issuecount"), text(lfIssueCount));
    AddXMLChildElement(element, QStringLiteral("frequency"), text(lfFrequency));
    // The attribute stores the flag as 1 or 0 beside the readable text, so a reader of the XML
    // needn't interpret the wording.
    AddXMLChildElementWithAttribute(element, QStringLiteral("complete"), text(lfComplete), QStringLiteral("boolvalue"),
                                    mComplete ? 1 : 0);
    AddXMLChildElement(element, QStringLiteral("issn"), text(lfISSN));
    AddXMLChildElement(element, QStringLiteral("url"), text(lfURL));
    AddXMLChildElement(element, QStringLiteral("qzseriesid"), text(lfKvxSeriesID));
    AddXMLChildElement(element, QStringLiteral("backdrop"), text(lfSeriesBackdrop));
}

// With overwrite set, a field takes whatever the element yields, even an empty text or 0. Without
// it, only fields that are still empty, 0 or null are filled, which lets an import add to a series
// without replacing what it already holds.
void TSeriesLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TSortLookupItem::LoadFromXMLNode(element, overwrite);
    if (overwrite || mISSN.isEmpty())
        mISSN = DirectText(element, QStringLiteral("issn"));
    if (overwrite || mIssueCount == 0)
        mIssueCount = TextToInt(DirectText(element, QStringLiteral("issuecount")));
    if (overwrite || !mFrequency) {
        TBookItemRoot* root = BookRoot();
        const QString frequency = DirectText(element, QStringLiteral("frequency"));
        // A frequency is an item of the root's list, so without a root there is nothing to point
        // to and the field becomes null.
        mFrequency = root ? root->FrequencyList()->GetLookupItemByName(frequency) : nullptr;
    }
    if (overwrite || mUrl.isEmpty())
        mUrl = DirectText(element, QStringLiteral("url"));
    if (overwrite || mKvxSeriesID == 0)
        mKvxSeriesID = TextToInt(DirectText(element, QStringLiteral("qzseriesid")));
    const QString backdrop = DirectText(element, QStringLiteral("backdrop"));
    TBookItemRoot* root = BookRoot();
    // With a root, the decision is left to the collection, which also gets the updating state and
    // both paths. Without one, the same rule applies as for the other fields.
    const bool take = root ? root->shouldOverwriteSeriesBackdrop(overwrite, mUpdating, backdrop, mBackdrop)
                           : (overwrite || mBackdrop.isEmpty());
    // A web address is not stored as a backdrop; the present path then stays, even when
    // overwriting.
    if (take && !IsURL(backdrop))
        mBackdrop = backdrop;
}

void TSeriesLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TSortLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLElement(QStringLiteral("issuecount"), TDataItem::getValueAsStringByID(lfIssueCount, false), stream);
    WriteXMLElement(QStringLiteral("qzseriesid"), TDataItem::getValueAsStringByID(lfKvxSeriesID, false), stream);
}

std::unique_ptr<TDataItem> TSeriesLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TSeriesLookupItem>(owner, parent);
}

// The frequency is copied as a pointer, so the original and the copy refer to the same frequency
// item. The publisher text of the search card is left out, since GetQuickSearchCardCover builds it
// again.
std::unique_ptr<TDataItem> TSeriesLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                   bool copyHash)
{
    std::unique_ptr<TDataItem> result = TSortLookupItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TSeriesLookupItem*>(result.get())) {
        copy->mIssueCount = mIssueCount;
        copy->mFrequency = mFrequency;
        copy->mComplete = mComplete;
        copy->mISSN = mISSN;
        copy->mUrl = mUrl;
        copy->mKvxSeriesID = mKvxSeriesID;
        copy->mBackdrop = mBackdrop;
    }
    return result;
}

QString TSeriesLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    switch (FieldIdOf(field)) {
    case dfSortFieldForSeries: return getSeriesSort();
    case lfURL: return mUrl;
    // An issue count of 0 means unknown and is shown as empty text, whereas a series ID of 0 is
    // returned as "0".
    case lfIssueCount: return mIssueCount != 0 ? QString::number(mIssueCount) : QString();
    case lfFrequency: return TLookupItem::SafeName(mFrequency);
    case lfComplete: return BoolToYesNo(mComplete);
    case lfISSN: return mISSN;
    case lfKvxSeriesID: return QString::number(mKvxSeriesID);
    case lfSeriesBackdrop: return mBackdrop;
    default: return TSortLookupItem::getValueAsString(field, inherit);
    }
}

int TSeriesLookupItem::getValueAsInteger(TDataField* field)
{
    switch (FieldIdOf(field)) {
    case lfIssueCount: return mIssueCount;
    case lfKvxSeriesID: return mKvxSeriesID;
    default: return TSortLookupItem::getValueAsInteger(field);
    }
}

TLookupItem* TSeriesLookupItem::getValueAsLookupItem(TDataField* field, bool)
{
    return FieldIdOf(field) == lfFrequency ? mFrequency : nullptr;
}

void TSeriesLookupItem::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem*, TCreditAction)
{
    // The cast turns null, or an item of another type, into null, so passing either one clears the
    // frequency.
    if (FieldIdOf(field) == lfFrequency)
        mFrequency = dynamic_cast<TSortLookupItem*>(newItem);
}

void TSeriesLookupItem::updateFileref(TDataField* field, const QString& path)
{
    if (FieldIdOf(field) == lfSeriesBackdrop)
        mBackdrop = path;
}

bool TSeriesLookupItem::hasValueAsLookupItem(TDataField* field)
{
    return FieldIdOf(field) == lfFrequency || TSortLookupItem::hasValueAsLookupItem(field);
}

// Compares the series' own data as well as the name. Frequencies are compared by pointer, so
// equally named frequencies from two different lists count as different. The length is handed on
// to the name comparison alone.
bool TSeriesLookupItem::IsEquivalent(TDataItem* other, int length)
{
    auto* series = dynamic_cast<TSeriesLookupItem*>(other);
    return series && SameTextTrimmed(mDisplayName, series->mDisplayName, length)
           && mIssueCount == series->mIssueCount && mComplete == series->mComplete
           && mFrequency == series->mFrequency && mUrl == series->mUrl && SameISSN(mISSN, series->mISSN)
           && mKvxSeriesID == series->mKvxSeriesID && mBackdrop == series->mBackdrop;
}

// A looser test than IsEquivalent: name and series ID decide, while differences in URL, ISSN,
// frequency or backdrop don't matter.
bool TSeriesLookupItem::IsEquivalentTessel(TDataItem* other, int length)
{
    auto* series = dynamic_cast<TSeriesLookupItem*>(other);
    return series && SameTextTrimmed(mDisplayName, series->mDisplayName, length)
           && mKvxSeriesID == series->mKvxSeriesID;
}

// Uses the text getSeriesSort chooses, so the order follows the preferences. An item that isn't a
// series is compared as empty text.
int TSeriesLookupItem::CompareWithItem(TLookupItem* other)
{
    auto* series = dynamic_cast<TSeriesLookupItem*>(other);
    return CompareTextLocale(getSeriesSort(), series ? series->getSeriesSort() : QString());
}

// --- TSeriesLookupList ---

std::unique_ptr<TLookupItem> TSeriesLookupList::CreateItem()
{
    return std::make_unique<TSeriesLookupItem>(this, this);
}

TSeriesLookupItem* TSeriesLookupList::getItem(int index) const
{
    return dynamic_cast<TSeriesLookupItem*>(TLookupList::getItem(index));
}

TSeriesLookupItem* TSeriesLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TSeriesLookupItem*>(TLookupList::GetLookupItemByName(name));
}

TSeriesLookupItem* TSeriesLookupList::GetLookupItemByKvxID(int id) const
{
    // New series start with ID 0, so 0 means no ID and many series can share it. Looking it up
    // would return an arbitrary one of them.
    if (id <= 0)
        return nullptr;
    for (TDataItem* item : *this)
        if (auto* series = dynamic_cast<TSeriesLookupItem*>(item); series && series->KvxSeriesID() == id)
            return series;
    return nullptr;
}

// Matches on both the display name and the sort name of the given item, not on its ID.
TLookupItem* TSeriesLookupList::FindLookupItemByItem(TLookupItem* item)
{
    return item ? FindLookupItemByNames(item->DisplayName(), item->SortName()) : nullptr;
}

// --- TAlmanexCharacterLookupItem ---

std::unique_ptr<TDataItem> TAlmanexCharacterLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TAlmanexCharacterLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TAlmanexCharacterLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                             bool copyHash)
{
    std::unique_ptr<TDataItem> result = TAlmanexPersonLookupItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TAlmanexCharacterLookupItem*>(result.get())) {
        copy->mName = mName;
        copy->mRealName = mRealName;
    }
    return result;
}

void TAlmanexCharacterLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    auto* character = dynamic_cast<TAlmanexCharacterLookupItem*>(source);
    // The type is checked before the base class copies its part, so a source of another type
    // leaves this item entirely unchanged.
    if (!character)
        return;
    TAlmanexPersonLookupItem::CopyFrom(source, copyID, copyHash);
    mName = character->mName;
    mRealName = character->mRealName;
    NamesChanged();
}

QString TAlmanexCharacterLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    switch (FieldIdOf(field)) {
    case lfName: return mName;
    case lfRealName: return mRealName;
    default: return TAlmanexPersonLookupItem::getValueAsString(field, inherit);
    }
}

void TAlmanexCharacterLookupItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    if (FieldIdOf(field) == lfRealName)
        mRealName = text;
    else
        TAlmanexPersonLookupItem::setValueFromStringForField(field, text);
}

bool TAlmanexCharacterLookupItem::CanEditValue(int fieldID)
{
    return fieldID == lfRealName || TAlmanexPersonLookupItem::CanEditValue(fieldID);
}

// Only this item's names decide which test is used. If it has no sort name, name or real name, the
// display names are compared. Otherwise all three must match, so "Batman" with the real name
// "Bruce Wayne" differs from a "Batman" without one.
bool TAlmanexCharacterLookupItem::IsEquivalent(TDataItem* other, int length)
{
    auto* character = dynamic_cast<TAlmanexCharacterLookupItem*>(other);
    if (!character)
        return false;
    const bool hasNames = !mSortName.isEmpty() || !mName.isEmpty() || !mRealName.isEmpty();
    if (!hasNames)
        return SameTextTrimmed(mDisplayName, character->mDisplayName, length);
    return SameTextTrimmed(mSortName, character->mSortName, length) && SameTextTrimmed(mName, character->mName, length)
           && SameTextTrimmed(mRealName, character->mRealName, length);
}

QString TAlmanexCharacterLookupItem::GetSortName()
{
    return mSortName.isEmpty() ? mName : mSortName;
}

// Fills only names that are still empty, so values already present win over those in the JSON
// object.
void TAlmanexCharacterLookupItem::LoadFromJSON(const QJsonObject& object)
{
    TAlmanexPersonLookupItem::LoadFromJSON(object);
    if (mRealName.isEmpty())
        mRealName = GetJSONString(object.value(QStringLiteral("realname")), QString());
    if (mName.isEmpty())
        mName = GetJSONString(object.value(QStringLiteral("name")), QString());
    NamesChanged();
}

// The real name is added in brackets only when it says something new: "Batman" and "Bruce Wayne"
// give "Batman (Bruce Wayne)", while two equal names give just the name.
void TAlmanexCharacterLookupItem::GenerateDisplayname()
{
    const QString display =
        mRealName.isEmpty() || mRealName == mName ? mName : QStringLiteral("%1 (%2)").arg(mName, mRealName);
    // With both names empty, the present display name is kept, since it may be all that identifies
    // the character.
    if (!display.isEmpty())
        SetDisplayName(display);
}

// Splits the name into a first part (a), a last part (b) and a prefix (c), and lets
// SetPersonSortName join them. "Wayne, Bruce" gives b "Wayne" and a "Bruce", which become "Bruce
// Wayne". A single word without a comma leaves all three empty, so the sort name becomes the
// display name.
void TAlmanexCharacterLookupItem::GenerateSortName()
{
    if (mName.isEmpty())
        return;
    QString a;
    QString b;
    QString c;
    const qsizetype comma = mName.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        b = mName.left(comma).trimmed();
        // The text after the comma is assigned to c when TSortTitle recognises a word in it, and
        // to a otherwise. If "The" is such a word, "Joker, The" keeps that form as its sort name.
        const QString rest = mName.mid(comma + 1).trimmed();
        (TSortTitle::ContainsWord(rest) ? c : a) = rest;
    } else {
        const std::vector<TWord> words = SplitWords(mName);
        if (words.size() > 1) {
            (TSortTitle::ContainsWord(words[0].text) ? c : a) = words[0].text;
            if (words.size() > 2) {
                // Everything from the third word on is the last part, taken by position so its
                // inner spacing survives. "Anna van der Berg" gives b "der Berg" and a "Anna van".
                b = mName.mid(words[2].position);
                a = a.isEmpty() ? words[1].text : a + QLatin1Char(' ') + words[1].text;
            } else {
                b = words[1].text;
            }
        }
    }
    SetPersonSortName(a, b, c);
}

// The prefix is used when exactly one of the first and last names is filled, and follows it after
// a comma: "Joker" with "The" gives "Joker, The". When both names are filled, they are joined with
// a blank.
void TAlmanexCharacterLookupItem::SetPersonSortName(const QString& firstName, const QString& lastName,
                                                    const QString& prefix)
{
    if (!lastName.isEmpty()) {
        if (!firstName.isEmpty())
            mSortName = QStringLiteral("%1 %2").arg(firstName, lastName);
        else if (!prefix.isEmpty())
            mSortName = QStringLiteral("%1, %2").arg(lastName, prefix);
        else
            mSortName = lastName;
    } else if (firstName.isEmpty()) {
        // With neither name given, the display name serves as sort name, even if there is a
        // prefix.
        mSortName = mDisplayName;
    } else {
        mSortName = prefix.isEmpty() ? firstName : QStringLiteral("%1, %2").arg(firstName, prefix);
    }
    NamesChanged();
}

void TAlmanexCharacterLookupItem::SaveToStream(TCryptWriter& writer)
{
    TAlmanexPersonLookupItem::SaveToStream(writer);
    writer.WriteStringCrypted(mRealName);
    writer.WriteStringCrypted(mName);
}

void TAlmanexCharacterLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    // Records from before base version 340 have another layout from the start, including the base
    // class part. They must be diverted before the base class reads anything.
    if (baseVersion < 340) {
        LoadOldCharacterRecord(reader, baseVersion, appVersion);
        return;
    }
    TAlmanexPersonLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    mRealName = reader.ReadStringCrypted();
    mName = reader.ReadStringCrypted();
}

// Rebuilds the two names from the strings of an old record. With s1 "Bruce", s2 "Wayne" and s4
// "Batman", the real name is "Bruce Wayne", the name "Batman" and the display name "Batman (Bruce
// Wayne)". With s4 empty, "Bruce Wayne" becomes the name and the real name is cleared.
void TAlmanexCharacterLookupItem::LoadOldCharacterRecord(TCryptReader& reader, int baseVersion, int appVersion)
{
    QString s1;
    QString s2;
    QString s3;
    LoadOldPersonRecord(reader, baseVersion, appVersion, s1, s2, s3);
    // Records up to app version 310 don't contain this string, and reading it would take data
    // belonging to whatever follows.
    const QString s4 = appVersion > 310 ? reader.ReadStringCrypted() : QString();
    mRealName = s1.isEmpty() ? s2 : (s2.isEmpty() ? s1 : s1 + QLatin1Char(' ') + s2);
    mName = mRealName;
    if (!s4.isEmpty())
        mName = s4;
    else
        mRealName.clear();
    mSortName = mName;
    // A record without any names falls back on the display name. The sort name was taken just
    // before and stays empty, which GetSortName covers by returning the name.
    if (mName.isEmpty() && mRealName.isEmpty())
        mName = mDisplayName;
    GenerateDisplayname();
}

void TAlmanexCharacterLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TAlmanexPersonLookupItem::AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("realname"), mRealName);
    AddXMLChildElement(element, QStringLiteral("name"), mName);
}

void TAlmanexCharacterLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TAlmanexPersonLookupItem::LoadFromXMLNode(element, overwrite);
    if (overwrite || mRealName.isEmpty())
        mRealName = DirectText(element, QStringLiteral("realname"));
    if (overwrite || mName.isEmpty())
        mName = DirectText(element, QStringLiteral("name"));
    // Runs after both names are read, since the display name is built from them. It replaces a
    // display name set earlier unless both names are empty.
    GenerateDisplayname();
    NamesChanged();
}

void TAlmanexCharacterLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TAlmanexPersonLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLElement(QStringLiteral("realname"), mRealName, stream);
    WriteXMLElement(QStringLiteral("name"), mName, stream);
}

// --- TAlmanexCharacterLookupList ---

std::unique_ptr<TLookupItem> TAlmanexCharacterLookupList::CreateItem()
{
    return std::make_unique<TAlmanexCharacterLookupItem>(this, this);
}

TAlmanexCharacterLookupItem* TAlmanexCharacterLookupList::getItem(int index) const
{
    return dynamic_cast<TAlmanexCharacterLookupItem*>(TLookupList::getItem(index));
}

TAlmanexCharacterLookupItem* TAlmanexCharacterLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TAlmanexCharacterLookupItem*>(TLookupList::GetLookupItemByName(name));
}

// --- Lists with initial values ---

void TCountryLookupList::Init()
{
    // The base class is set up first, so the initial values go into a list that is ready to take
    // them.
    TLookupList::Init();
    AddInitialValues(*this, {"strkBook_Country_USA", "strkBook_Country_Netherlands", "strkBook_Country_UK",
                             "strkBook_Country_Germany", "strkBook_Country_France", "strkBook_Country_Spain",
                             "strkBook_Country_Belgium", "strkBook_Country_Canada", "strkBook_Country_Russia",
                             "strkBook_Country_Italy", "strkBook_Country_India", "strkBook_Country_Australia",
                             "strkBook_Country_Sweden", "strkBook_Country_Denmark", "strkBook_Country_Switzerland"});
}

void TLanguageLookupList::Init()
{
    TLookupList::Init();
    AddInitialValues(*this, {"strkBook_Language_Dutch", "strkBook_Language_English", "strkBook_Language_German",
                             "strkBook_Language_French", "strkBook_Language_Spanish", "strkBook_Language_Russian",
                             "strkBook_Language_Italian", "strkBook_Language_Swedish", "strkBook_Language_Danisch"});
}

void TFrequencyLookupList::Init()
{
    AddInitialValues(*this, {"strkBook_Frequency_Daily", "strkBook_Frequency_Weekly", "strkBook_Frequency_BiWeekly",
                             "strkBook_Frequency_Monthly", "strkBook_Frequency_Quarterly",
                             "strkBook_Frequency_Yearly", "strkBook_Frequency_Irregular"});
}

// --- Character credits ---

TAlmanexCharacterCredit::TAlmanexCharacterCredit(TDataObject* owner, TDataObject* parent)
    : TAlmanexCredit(owner, parent)
{
    // Character credits have one fixed role, so it is set at construction and not left to the
    // caller.
    mRoleID = dfCharacters;
}

std::unique_ptr<TDataItem> TAlmanexCharacterCredit::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TAlmanexCharacterCredit>(owner, parent);
}

void TAlmanexCharacterCredit::AddToXMLNode(TXmlElement& element, int level)
{
    // The character's fields go directly into the credit's own element, next to the sequence
    // number. LoadFromXMLNode counts on this, as it reads both from one element. A credit without
    // a character writes the sequence alone.
    if (mPerson && !element.isNull())
        mPerson->AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("sequence"), QString::number(Sequence()));
}

void TAlmanexCharacterCredit::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    if (mPerson)
        mPerson->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLElement(QStringLiteral("sequence"), QString::number(Sequence()), stream);
}

// Builds a temporary character from the element and searches the collection for an equivalent one.
// A match is reused and otherwise the new character joins the list, so books naming the same
// character share one item.
void TAlmanexCharacterCredit::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    mRoleID = dfCharacters;
    bool ok = false;
    const int sequence = DirectText(element, QStringLiteral("sequence")).trimmed().toInt(&ok);
    // Missing or unreadable text gives -1, which keeps it distinct from a real sequence number of
    // 0.
    SetSequence(ok ? sequence : -1);
    auto* root = dynamic_cast<TBookItemRoot*>(MyRoot());
    // A credit that isn't attached to a book collection yet uses the current one instead.
    if (!root)
        root = dynamic_cast<TBookItemRoot*>(CurrentRoot());
    // Without a collection there is no list to own a character. The credit keeps its role and
    // sequence, and no person is set.
    if (!root)
        return;
    TAlmanexCharacterLookupList* characters = root->CharactersList();
    auto character = std::make_unique<TAlmanexCharacterLookupItem>(characters, characters);
    // Set before loading because GenerateDisplayname keeps it when the element has no names, and
    // IsEquivalent then has only this text to compare.
    character->SetDisplayName(DirectText(element, QStringLiteral("displayname")));
    character->LoadFromXMLNode(element, overwrite);
    if (auto* existing = dynamic_cast<TAlmanexCharacterLookupItem*>(characters->FindEquivalent(character.get()))) {
        // Without overwrite, the element only fills gaps in the shared character, so importing one
        // book doesn't replace details other books rely on. The temporary character is destroyed
        // on return.
        existing->LoadFromXMLNode(element, false);
        SetPerson(existing);
        return;
    }
    // The pointer is taken before the move, which leaves the unique_ptr null. The list owns the
    // character from then on, and the credit just refers to it.
    TAlmanexCharacterLookupItem* added = character.get();
    characters->AddOwned(std::move(character));
    SetPerson(added);
}

std::unique_ptr<TCreditItem> TAlmanexCharacterCreditList::CreateNew()
{
    return std::make_unique<TAlmanexCharacterCredit>(this, this);
}

// Below base version 340, the block is a plain list of character IDs, without the data of full
// credits. The characters list must be loaded before this runs, or the IDs can't be resolved.
void TAlmanexCharacterCreditList::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    if (baseVersion >= 340) {
        TAlmanexCreditList::LoadFromStream(reader, baseVersion, appVersion);
        return;
    }
    TRootItem* root = MyRoot();
    TLookupList* characters = root ? root->LookupListFromFieldID(dfCharacters) : nullptr;
    ReadBlockBegin(reader, QStringLiteral("characters"));
    while (!reader.EndOfList()) {
        const int id = reader.ReadInteger();
        std::unique_ptr<TCreditItem> credit = CreateNew();
        credit->SetRoleID(dfCharacters);
        // An ID that isn't found still produces a credit, with no person set, and reading
        // continues with the next ID.
        credit->SetPerson(characters ? dynamic_cast<TPersonLookupItem*>(characters->FindByID(id)) : nullptr);
        Add(std::move(credit));
    }
    ReadBlockEnd(reader, QStringLiteral("characters"));
    // The old block stores no sequence numbers, so they are assigned once all credits have been
    // added in stream order.
    UpdateSequenceNumbers();
}
