/*
 * Keeps the part of a story that a plain book section lacks, and moves it between the binary
 * record, XML, copies, search texts and access by field id. Each virtual method handles the comic
 * fields itself and hands the rest to TSection. Creator roles have no members of their own: they
 * are entries in the inherited credit list, recognised through one role table. Colour and series
 * point at items of the root's pick lists, so loading them needs a TComicRoot above the section.
 * Search texts are built on first use and joined with the owning comic's text.
 */
#include "comic/cComicSection.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicXml.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/ImageSearchParams.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cCryptStream.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/TextUtilsFolding.h"
#include "services/XmlUtils.h"

#include <algorithm>
#include "services/cComicPrefs.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// A null field gives -1, so callers can switch on the result without testing the pointer first.
int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

// The creator roles in the order an update takes them.
constexpr int kCreatorUpdateOrder[] = {dfArtist,         dfInker,     dfColorist,  dfLetterer, dfPenciler,
                                       dfSeparator,      dfCoverInker, dfCoverColorist, dfCoverPenciler,
                                       dfCoverSeparator, dfWriter,    dfPlotter,   dfScripter, dfLayouts,
                                       dfPainter,        dfEditorInChief, dfUserRole1, dfUserRole2, dfUserRole3,
                                       dfCoverPainter};

// The file version from which sections hold more than their colour.
constexpr int kFirstIssueFieldsVersion = 1551;

// The separator the search texts are joined with: a backslash and "n".
const QString kSearchSeparator = QStringLiteral("\\n");

// The string forms of the item's user-defined values, each with a line break.
QString UserValuesSearchText(TDataItem& item)
{
    QString text;
    // Values of another type than TUserDefinedValue are passed over.
    for (TDataItem* value : item.UserValues())
        if (auto* userValue = dynamic_cast<TUserDefinedValue*>(value))
            text += userValue->getStringValue() + QLatin1Char('\n');
    return text;
}

} // namespace

TComicSection::TComicSection(TDataObject* owner, TDataObject* parent)
    : TSection(owner, parent)
{
    // A virtual call made while the TSection constructor runs cannot reach this override, so the
    // class runs its own Init here.
    TComicSection::Init();
}

void TComicSection::Init()
{
    TSection::Init();
    mColor = nullptr;
    // mIssueNr has no initialiser in the class, so it holds no defined value until this line has
    // run.
    mIssueNr = kNoIssueNr;
}

// Searches the same table that Update walks. A role added to the table is therefore read, set,
// editable and updated by the methods below without further changes.
bool TComicSection::IsCreatorField(int fieldID)
{
    return std::find(std::begin(kCreatorUpdateOrder), std::end(kCreatorUpdateOrder), fieldID)
           != std::end(kCreatorUpdateOrder);
}

// Null when the section hangs under no root or under one that is not a comic root; the loading
// methods test for that before they use the pick lists.
TComicRoot* TComicSection::ComicRoot()
{
    return dynamic_cast<TComicRoot*>(MyRoot());
}

QString TComicSection::Issue() const
{
    return FormatIssue(mIssueNr, mIssueExt);
}

QString TComicSection::FormatIssue(int issueNr, const QString& issueExt)
{
    // Without a number the extension stands alone, with no space, dash or slash before it.
    if (issueNr == kNoIssueNr)
        return issueExt;
    if (issueExt.isEmpty())
        return QString::number(issueNr);
    // The display setting matters only when both parts are present. For number 12 and extension
    // "A" the cases give "12 A", "12-A", "12/A" and, by default or without loaded settings, "12A".
    const TIssueDisplay display = ComicPrefs ? ComicPrefs->IssueDisplay() : idNormal;
    switch (display) {
    case idSpace: return QStringLiteral("%1 %2").arg(issueNr).arg(issueExt);
    case idDash: return QStringLiteral("%1-%2").arg(issueNr).arg(issueExt);
    case idSlash: return QStringLiteral("%1/%2").arg(issueNr).arg(issueExt);
    default: return QString::number(issueNr) + issueExt;
    }
}

// Must give the same text as FormatIssue for every input. Only a number without an extension is
// written out here; the other cases are passed on, so the joining rules stay in one place.
void TComicSection::FormatIssueInto(int issueNr, const QString& issueExt, QString& buffer)
{
    if (issueNr == kNoIssueNr || !issueExt.isEmpty()) {
        buffer = FormatIssue(issueNr, issueExt);
        return;
    }
    // The digits backwards, as QString::number(issueNr) writes them.
    char16_t digits[12];
    // Filled from the end. For 305 the digits land at 11, 10 and 9, and the view starts at 9 with
    // length 3. Twelve places suffice, as the longest int text, -2147483648, has eleven
    // characters.
    int at = 12;
    // Wider than int, because the negation below would overflow for the smallest int.
    long long value = issueNr;
    const bool negative = value < 0;
    if (negative)
        value = -value;
    // The body runs at least once, so that 0 gives "0" and not an empty text.
    do {
        digits[--at] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    if (negative)
        digits[--at] = u'-';
    // Unlike clear(), resize(0) lets a buffer that is not shared keep its memory, so one buffer
    // can serve many numbers without a new allocation.
    buffer.resize(0);
    buffer.append(QStringView(digits + at, 12 - at));
}

TSection* TComicSection::ComicMainSection() const
{
    auto* comic = dynamic_cast<TBookItem*>(OwnerItem());
    return comic ? comic->MainSection() : nullptr;
}

// --- Record ---

void TComicSection::SaveToStream(TCryptWriter& writer)
{
    TSection::SaveToStream(writer);
    // The order and types of these five writes must match the reads in LoadFromStream. The record
    // carries no field names, so a swapped or added field would shift everything read after it.
    writer.WriteInteger(static_cast<std::int32_t>(TLookupItem::SafeID(mColor)));
    writer.WriteInteger(static_cast<std::int32_t>(mIssueNr));
    writer.WriteStringCrypted(mIssueExt);
    writer.WriteInteger(static_cast<std::int32_t>(mQZComicID));
    writer.WriteStringCrypted(mFrontCover);
}

void TComicSection::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TSection::LoadFromStream(reader, baseVersion, appVersion);
    const int colorID = reader.ReadInteger();
    TComicRoot* root = ComicRoot();
    // The record holds only the id; the colour itself is looked up in the root's list. Without a
    // comic root, or with an id the list does not find, the section has no colour.
    mColor = root ? dynamic_cast<TSortLookupItem*>(root->ColorList()->FindByID(colorID)) : nullptr;
    // Older records end after the colour id. Reading on would take the bytes of whatever follows,
    // so the remaining fields keep the values they had.
    if (appVersion < kFirstIssueFieldsVersion)
        return;
    mIssueNr = reader.ReadInteger();
    mIssueExt = reader.ReadStringCryptedShared();
    mQZComicID = reader.ReadInteger();
    mFrontCover = reader.ReadStringCrypted();
}

// --- XML ---

void TComicSection::AddToXMLNode(TXmlElement& element, int level)
{
    TSection::AddToXMLNode(element, level);
    // Asks with inheritance, so an exported text can come from the owning comic.
    const auto text = [this](int fieldID) { return getValueAsStringByID(fieldID, true); };
    if (mColor) {
        TXmlElement color = element.AppendChild(QStringLiteral("color"));
        mColor->AddToXMLNode(color, level + 1);
    }
    // Number and extension are written as inheritable elements, which lets LoadFromXMLNode tell
    // the section's own values from the comic's through OwnText. The joined "issue" text below is
    // not read back there.
    AddInheritableXMLElement(element, QStringLiteral("issuenr"), dfIssueNr);
    AddInheritableXMLElement(element, QStringLiteral("issueext"), dfIssueExt);
    AddXMLChildElement(element, QStringLiteral("issue"), text(dfIssue));
    // The test is on the own field: text() asks with inheritance and could otherwise put the
    // comic's cover under the section.
    if (!mFrontCover.isEmpty())
        AddXMLChildElement(element, QStringLiteral("coverfront"), EscapeURLChars(text(dfCoverFront)));
    AddXMLChildElement(element, QStringLiteral("qzcomicid"), text(dfQZComicID));
}

// --- Copies and updates ---

std::unique_ptr<TDataItem> TComicSection::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TComicSection>(owner, parent);
}

// Leaves out the online comic id, because Copy and CopyFrom follow different rules for it. The
// colour is copied as a pointer, so both sections share the one list item.
void TComicSection::CopyComicFields(const TComicSection& source)
{
    mColor = source.mColor;
    mIssueExt = source.mIssueExt;
    mIssueNr = source.mIssueNr;
    mFrontCover = source.mFrontCover;
}

std::unique_ptr<TDataItem> TComicSection::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TSection::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TComicSection*>(result.get())) {
        copy->CopyComicFields(*this);
        // A copy takes the online id whatever copyHash says, whereas CopyFrom takes it only when
        // copyHash is set.
        copy->mQZComicID = mQZComicID;
    }
    return result;
}

void TComicSection::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    TSection::CopyFrom(source, copyID, copyHash);
    // Any other kind of source has already given what TSection can take; the comic fields then
    // stay as they are.
    auto* section = dynamic_cast<TComicSection*>(source);
    if (!section)
        return;
    CopyComicFields(*section);
    if (copyHash)
        mQZComicID = section->mQZComicID;
}

// Merges, where CopyFrom replaces: a colour or role that the source lacks stays, unless clearIDs
// names it. Issue number, extension, front cover and online id are not handled here, which is why
// UpdateFromComic fills in the first three itself.
void TComicSection::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TSection::Update(source, clearIDs);
    auto* section = dynamic_cast<TComicSection*>(source);
    // Clearing wins over taking: with dfColor in clearIDs the colour goes even if the source has
    // one.
    if (clearIDs.Contains(dfColor))
        mColor = nullptr;
    else if (section && section->mColor)
        mColor = section->mColor;
    if (!section)
        return;
    for (int role : kCreatorUpdateOrder) {
        // Each role is settled separately. If the source has only a writer, the writers are
        // replaced while the inkers stay, unless dfInker is in clearIDs.
        if (clearIDs.Contains(role))
            Credits().ClearRole(role);
        else if (section->Credits().getCountForRole(role) > 0)
            Credits().ReplaceCredits(role, &section->Credits());
    }
}

bool TComicSection::IsEqual(TDataItem* other)
{
    auto* section = dynamic_cast<TComicSection*>(other);
    // Colours are compared as pointers, so two sections are equal only when they refer to the same
    // list item.
    return section && TSection::IsEqual(other) && mColor == section->mColor && mIssueExt == section->mIssueExt
           && mIssueNr == section->mIssueNr && mFrontCover == section->mFrontCover
           && mQZComicID == section->mQZComicID;
}

// --- Search ---

void TComicSection::GenerateSearchString()
{
    QString text;
    // The result can be ignored, since composing fails only when asked for by a worker.
    ComposeSearchString(text, false);
    SetSearchStringText(text);
    SearchStringBuilt();
}

// Returns false before text is touched, so a caller that gets false still has its old text. A
// composed text is never empty: even with eight empty parts it holds eight separators of two
// characters, 16 in all. That is why an empty SearchString() can stand for "not built yet" in the
// methods below.
bool TComicSection::ComposeSearchString(QString& text, bool fromWorker)
{
    // Here each value's text is closed by a line break, not the separator.
    QString userValues;
    if (!fromWorker)
        userValues = UserValuesSearchText(*this);
    else if (!AppendUserValuesSearchTextFromWorker(userValues, QStringLiteral("\n")))
        return false;
    const QString parts[] = {Title(),
                             SubTitle(),
                             Plot(),
                             Notes(),
                             TLookupItem::GenerateSearchStringForLookupItem(Series()),
                             CreditsFullText(),
                             CharactersFullText(),
                             userValues};
    // Sums the exact final length first, so the text is built with a single allocation.
    qsizetype size = 0;
    for (const QString& part : parts)
        size += part.size() + kSearchSeparator.size();
    text.clear();
    text.reserve(size);
    for (const QString& part : parts) {
        text += part;
        text += kSearchSeparator;
    }
    return true;
}

// Builds whichever of the two texts is missing and keeps both for the next call. A section without
// an owner item returns its own text alone, with no separator added after it.
QString TComicSection::getSearchString()
{
    if (SearchString().isEmpty())
        GenerateSearchString();
    TDataItem* comic = OwnerItem();
    if (!comic)
        return SearchString();
    if (comic->SearchString().isEmpty())
        comic->GenerateSearchString();
    return SearchString() + kSearchSeparator + comic->SearchString() + kSearchSeparator;
}

bool TComicSection::ContainsQuickSearchText(const QString& text, bool caseSensitive)
{
    const TFoldedTextMatcher& matcher = TFoldedTextMatcher::For(text, caseSensitive);
    if (SearchString().isEmpty())
        GenerateSearchString();
    TDataItem* comic = OwnerItem();
    if (!comic)
        return matcher.Matches(SearchString());
    if (comic->SearchString().isEmpty())
        comic->GenerateSearchString();
    // The four pieces must stay the same, and in the same order, as those getSearchString joins;
    // otherwise a query running over a join would be found by one method and not by the other.
    return matcher.MatchesJoined({SearchString(), kSearchSeparator, comic->SearchString(), kSearchSeparator});
}

// The caller must pass a comic that is not null and whose search text is already built, as it is
// read here without being generated. TComic::ContainsQuickSearchText meets this by matching its
// own text first and passing itself.
bool TComicSection::QuickSearchBesideMissedComic(const TFoldedTextMatcher& matcher, const TDataItem* comic)
{
    // The known miss says nothing about another comic's text, so the full test is made instead.
    if (OwnerItem() != comic)
        return ContainsQuickSearchText(matcher.Query(), matcher.CaseSensitive());
    if (SearchString().isEmpty())
        GenerateSearchString();
    const QString& comicText = comic->SearchString();
    // With the comic's text ruled out, a match can lie in the story's text, inside a separator, or
    // across a join. The query "n", for example, is found in the separator even if neither text
    // holds that letter.
    return matcher.Matches(SearchString()) || matcher.Matches(kSearchSeparator)
           || matcher.MatchesAcrossJoins({SearchString(), kSearchSeparator, comicText, kSearchSeparator});
}

// --- Values by field id ---

QString TComicSection::getValueAsString(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    QString result;
    TSection* main = nullptr;
    switch (id) {
    case dfCoverFront: result = mFrontCover; break;
    // An unset number must appear as an empty text; its marker value is internal and not meant to
    // be shown.
    case dfIssueNr: result = mIssueNr == kNoIssueNr ? QString() : QString::number(mIssueNr); break;
    case dfAllCredits: result = Credits().DisplayAll(-1); break;
    case dfComicTitle: result = (main = ComicMainSection()) ? main->Title() : QString(); break;
    case dfComicSubtitle: result = (main = ComicMainSection()) ? main->SubTitle() : QString(); break;
    case dfComicPlot: result = (main = ComicMainSection()) ? main->Plot() : QString(); break;
    case dfComicPagecount:
        result = (main = ComicMainSection()) ? QString::number(main->PageCount()) : QString();
        break;
    case dfComicID: result = OwnerItem() ? QString::number(OwnerItem()->Id()) : QString(); break;
    case dfColor: result = TLookupItem::SafeName(mColor); break;
    case dfIssueExt: result = mIssueExt; break;
    case dfIssue: result = Issue(); break;
    case dfQZComicID: result = QString::number(mQZComicID); break;
    default:
        // The creator roles are tested here and not listed as cases, so the role table remains the
        // one place that names them.
        if (IsCreatorField(id)) {
            result = Credits().DisplayAll(id);
            break;
        }
        return TSection::getValueAsString(field, inherit);
    }
    return inherit ? getOwnerValueAsString(field, result) : result;
}

int TComicSection::getValueAsInteger(TDataField* field)
{
    TSection* main = nullptr;
    switch (FieldIdOf(field)) {
    case dfIssueNr: return getOwnerValueAsInteger(field, mIssueNr);
    case dfQZComicID: return getOwnerValueAsInteger(field, mQZComicID);
    // Unlike the string form, which is empty, a missing comic is reported here as -1. The same
    // goes for dfComicID.
    case dfComicPagecount: return getOwnerValueAsInteger(field, (main = ComicMainSection()) ? main->PageCount() : -1);
    case dfComicID: return getOwnerValueAsInteger(field, OwnerItem() ? OwnerItem()->Id() : -1);
    default: return TSection::getValueAsInteger(field);
    }
}

TLookupItem* TComicSection::getValueAsLookupItem(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    TLookupItem* result = nullptr;
    if (id == dfColor)
        result = mColor;
    else if (IsCreatorField(id))
        result = Credits().FindFirstByID(id);
    else
        return TSection::getValueAsLookupItem(field, inherit);
    return inherit ? getOwnerValueAsLookupItem(field, result) : result;
}

TCreditList* TComicSection::getValueAsCreditList(TDataField* field, bool inherit)
{
    const int id = FieldIdOf(field);
    if (!IsCreatorField(id))
        return TSection::getValueAsCreditList(field, inherit);
    // Returns the whole credit list, not just the entries of the role, so the caller still has to
    // filter by role. Null stands for "no credit in this role", even when other roles have
    // entries.
    TCreditList* result = Credits().getCountForRole(id) > 0 ? &Credits() : nullptr;
    return inherit ? getOwnerValueAsCreditList(field, result) : result;
}

void TComicSection::setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                                         TCreditAction action)
{
    const int id = FieldIdOf(field);
    // A section has one colour, so oldItem and action play no part. A null item, or one that is
    // not a TSortLookupItem, clears the colour.
    if (id == dfColor)
        mColor = dynamic_cast<TSortLookupItem*>(newItem);
    else if (IsCreatorField(id))
        Credits().setValueAsLookupItem(id, newItem, oldItem, action);
    else
        TSection::setValueAsLookupItem(field, newItem, oldItem, action);
}

void TComicSection::setValueFromStringForField(TDataField* field, const QString& text)
{
    if (FieldIdOf(field) == dfColor)
        setLookupItemValueFromStringByID(dfColor, text);
    else
        TSection::setValueFromStringForField(field, text);
}

bool TComicSection::CanEditValue(int fieldID)
{
    return fieldID == dfColor || IsCreatorField(fieldID) || TSection::CanEditValue(fieldID);
}

bool TComicSection::IsCreditlimitReached(TDataField* field)
{
    // All creator roles share one list, so when it is full it is full for each of them, whichever
    // role the field names.
    return IsCreatorField(FieldIdOf(field)) ? Credits().IsFull() : TSection::IsCreditlimitReached(field);
}

void TComicSection::updateFileref(TDataField* field, const QString& path)
{
    TSection::updateFileref(field, path);
    // The path is stored as given, so an empty one clears the section's own cover.
    if (FieldIdOf(field) == dfCoverFront)
        mFrontCover = path;
}

void TComicSection::removeCredit(TDataField* field, TDataItem* credit)
{
    TSection::removeCredit(field, credit);
    // Without this return a null credit would equal the Person() of any entry that has none, and
    // those entries would be taken out.
    if (!credit)
        return;
    // Goes by person and not by role: someone entered as both writer and inker loses both entries.
    // The cast to TDataItem makes the two pointers comparable by identity.
    Credits().ExtractIf([credit](TDataItem* item) {
        auto* entry = dynamic_cast<TCreditItem*>(item);
        return entry && static_cast<TDataItem*>(entry->Person()) == credit;
    });
}

// --- XML reading ---

namespace {

QString ChildText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// A text the writer did not take from the comic.
QString OwnText(const TXmlElement& element, const QString& tag)
{
    return GetXMLOwnElementText(element, tag);
}

// A whole number, or the fallback for a missing or non-numeric text.
int NumberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Looks for the scheme anywhere in the text, not only at its start.
bool IsInternetAddress(const QString& text)
{
    return text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"));
}

} // namespace

// Fills the section from one XML element. Most texts replace the current value only if the element
// has one and the matching pair of update and download settings allows it. Number, online id and
// page count have their own tests further down. Colour and series are looked up in the root's
// lists, so they are skipped without a comic root.
void TComicSection::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TSection::LoadFromXMLNode(element, overwrite);
    TComicRoot* root = ComicRoot();
    const auto rule = [&](int updateMode, int addMode, const QString& current) {
        return ShouldUpdateStringValue(overwrite, mUpdating, updateMode, addMode, current);
    };
    // Lets each preference be read without testing the settings object every time; without loaded
    // settings the mode is 0.
    const auto prefs = [](auto get) { return ComicPrefs ? get(*ComicPrefs) : 0; };

    // No setting governs the colour: it is taken when overwriting or when the section has none.
    if (const TXmlElement color = element.FirstChildElement(QStringLiteral("color"));
        !color.isNull() && root && (overwrite || !mColor))
        mColor = root->ColorList()->GetLookupItemByName(ChildText(color, QStringLiteral("displayname")));

    if (const TXmlElement series = element.FirstChildElement(QStringLiteral("series")); !series.isNull() && root) {
        const QString name = ChildText(series, QStringLiteral("displayname"));
        const int seriesID = NumberOr(ChildText(series, QStringLiteral("qzseriesid")), 0);
        // A name or an online id is enough to identify a series; with neither there is nothing to
        // look up.
        if ((!name.isEmpty() || seriesID != 0)
            && rule(prefs([](const TComicPrefs& p) { return p.UpdateSeriesPref(); }),
                    prefs([](const TComicPrefs& p) { return p.DownloadSeriesPref(); }),
                    TLookupItem::SafeName(mSeries))) {
            // The online id goes first, so a series that is named differently in the list is still
            // found. Without a positive id, or if the id finds nothing, the name decides.
            TSeriesLookupItem* found = seriesID > 0 ? root->SeriesList()->GetLookupItemByKvxID(seriesID) : nullptr;
            if (!found)
                found = dynamic_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(name));
            mSeries = found;
            if (mSeries) {
                // The series item belongs to the root's list and can be shared by other sections.
                // The updating state is lent to it only for this read and taken back, so it does
                // not affect a later load.
                mSeries->SetUpdating(mUpdating);
                mSeries->LoadFromXMLNode(series, overwrite);
                mSeries->SetUpdating(false);
            }
        }
        // The series' own reader takes the text as it stands; the path is
        // normalised as the comic's own image paths are.
        const QString written = ChildText(series, QStringLiteral("backdrop"));
        const QString backdrop = NormalizeXmlPathForm(written);
        // An internet address is never kept as a series backdrop.
        if (mSeries && !backdrop.isEmpty() && !IsInternetAddress(backdrop)
            && (mSeries->Backdrop() == written
                || root->shouldOverwriteSeriesBackdrop(overwrite, mUpdating, backdrop, mSeries->Backdrop())))
            mSeries->SetBackdrop(backdrop);
    }

    if (const TXmlElement credits = element.FirstChildElement(QStringLiteral("credits")); !credits.isNull())
        Credits().LoadDataListFromXMLNode(credits, QStringLiteral("credit"), overwrite);
    if (const TXmlElement characters = element.FirstChildElement(QStringLiteral("characters")); !characters.isNull())
        Characters().LoadDataListFromXMLNode(characters, QStringLiteral("character"), overwrite);

    // Texts that the export took from the comic are left out by OwnText; stored here they would
    // become the section's own.
    const QString plot = OwnText(element, QStringLiteral("plot"));
    if (!plot.isEmpty()
        && rule(prefs([](const TComicPrefs& p) { return p.UpdatePlotPref(); }),
                prefs([](const TComicPrefs& p) { return p.DownloadPlotPref(); }), mPlot)) {
        QString text = plot;
        // Removing the carriage returns first makes both line-end styles come out alike: "a\r\nb"
        // becomes "a\nb" and then "a\r\nb" again. Without this step it would end up with two
        // carriage returns.
        text.remove(QLatin1Char('\r'));
        mPlot = text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    // Title and subtitle share one pair of settings, but each is judged by its own current value.
    const int updateTitle = prefs([](const TComicPrefs& p) { return p.UpdateTitlePref(); });
    const int downloadTitle = prefs([](const TComicPrefs& p) { return p.DownloadTitlePref(); });
    if (const QString title = OwnText(element, QStringLiteral("title"));
        !title.isEmpty() && rule(updateTitle, downloadTitle, mTitle))
        mTitle = title;
    if (const QString subtitle = OwnText(element, QStringLiteral("subtitle"));
        !subtitle.isEmpty() && rule(updateTitle, downloadTitle, mSubTitle))
        mSubTitle = subtitle;
    if (const QString issueExt = OwnText(element, QStringLiteral("issueext"));
        !issueExt.isEmpty()
        && rule(prefs([](const TComicPrefs& p) { return p.UpdateVariantPref(); }),
                prefs([](const TComicPrefs& p) { return p.DownloadVariantPref(); }), mIssueExt))
        mIssueExt = issueExt;
    // When overwriting, a missing or non-numeric element resets the number to kNoIssueNr;
    // otherwise a number already set is kept.
    if (overwrite || mIssueNr == kNoIssueNr)
        mIssueNr = NumberOr(OwnText(element, QStringLiteral("issuenr")), kNoIssueNr);
    if (const QString cover = ChildText(element, QStringLiteral("coverfront"));
        !cover.isEmpty()
        && rule(prefs([](const TComicPrefs& p) { return p.UpdateFrontCoverPref(); }),
                prefs([](const TComicPrefs& p) { return p.DownloadFrontCoverPref(); }), mFrontCover))
        mFrontCover = ProcessImage(NormalizeXmlImagePath(cover), QStringLiteral("f"));
    // Here 0 stands for "no online id", both as the test for an unset value and as the fallback.
    if (overwrite || mQZComicID == 0)
        mQZComicID = NumberOr(ChildText(element, QStringLiteral("qzcomicid")), 0);
    // A page count of -1 means unset, and is also what a missing or non-numeric element stores
    // once the rule lets the value through.
    if (overwrite
        || ShouldUpdateIntegerValue(false, mUpdating, prefs([](const TComicPrefs& p) { return p.UpdatePagesPref(); }),
                                    prefs([](const TComicPrefs& p) { return p.DownloadPagesPref(); }), mPageCount,
                                    -1))
        mPageCount = NumberOr(ChildText(element, QStringLiteral("pagecount")), -1);
}

// --- Image search and notifications ---

void TComicSection::getKeywords(std::vector<TKeyword>& list)
{
    list.push_back({QStringLiteral("series"), getValueAsStringByID(dfSeries, true), true});
    // Uses the section's own number and leaves the keyword out when there is none, while series
    // and title are asked with inheritance.
    if (mIssueNr != kNoIssueNr)
        list.push_back({QStringLiteral("issue"), QString::number(mIssueNr), true});
    list.push_back({QStringLiteral("title"), getValueAsStringByID(dfTitle, true), false});
}

void TComicSection::getNotificationParams(std::vector<TImageParam>& list)
{
    // Sent even when the section has no online id, in which case the value is "0".
    list.push_back({QStringLiteral("kvxcomicid"), QString::number(mQZComicID)});
    list.push_back({QStringLiteral("seriestitle"), getValueAsStringByID(dfSeries, true)});
    list.push_back({QStringLiteral("issuenr"), getValueAsStringByID(dfIssueNr, true)});
    list.push_back({QStringLiteral("issueext"), getValueAsStringByID(dfIssueExt, true)});
}

void TComicSection::getImageSearchParams(std::vector<TImageParam>& list)
{
    list.push_back({QStringLiteral("kvxcomicid"), QString::number(mQZComicID)});
    list.push_back({QStringLiteral("kvxseriesid"), getValueAsStringByID(dfQZSeriesID, true)});
}

// --- Sections standing for comics ---

std::unique_ptr<TComicSection> TComicSection::CreateTPBSectionFromComic(TComic& comic, TDataObject* owner,
                                                                       TDataObject* parent)
{
    auto section = std::make_unique<TComicSection>(owner, parent);
    // Copies the main section's fields, without its online id because copyHash is false. The
    // assignments that follow must come after this call, which would otherwise overwrite the
    // comic's number and extension with the main section's.
    section->CopyFrom(comic.MainComicSection(), false, false);
    section->mIssueExt = comic.IssueExt();
    section->mIssueNr = comic.IssueNr();
    section->mQZComicID = comic.QZComicID();
    // If the comic has no cover, or its file does not exist, the cover copied from the main
    // section stays.
    if (!comic.CoverFront().isEmpty() && SafeFileExists(comic.CoverFront()))
        section->mFrontCover = comic.CoverFront();
    return section;
}

void TComicSection::UpdateFromComic(TComic& comic)
{
    // The empty set clears nothing, so this call can only add or replace values. What the section
    // already has as number, extension or cover takes precedence over the comic's below.
    Update(comic.MainComicSection(), TIDSet{});
    if (mIssueExt.isEmpty())
        mIssueExt = comic.IssueExt();
    if (mIssueNr == kNoIssueNr)
        mIssueNr = comic.IssueNr();
    // The file check comes last, so the disk is asked only when the section lacks a cover and the
    // comic names one.
    if (mFrontCover.isEmpty() && !comic.CoverFront().isEmpty() && SafeFileExists(comic.CoverFront()))
        mFrontCover = comic.CoverFront();
}

// --- TComicSectionList ---

TComicSection* TComicSectionList::getItem(int index) const
{
    // The cast is unchecked, so the list must hold nothing but TComicSection objects. AddNew keeps
    // to this, and other code that adds items has to as well.
    return static_cast<TComicSection*>(TSectionList::getItem(index));
}

TDataItem* TComicSectionList::AddNew()
{
    auto section = std::make_unique<TComicSection>(mOwner, this);
    // Taken before the move, which leaves the unique_ptr empty. The list owns the section from
    // then on, and the caller gets a pointer it must not delete.
    TDataItem* raw = section.get();
    AddOwned(std::move(section));
    return raw;
}
