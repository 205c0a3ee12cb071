// The comic's item XML: the form of templates, of the XML export and import
// and of the online database's detail replies. The book item, the sections,
// pick-list values, ref lists and dates write and read their own elements.
#include "comic/cComic.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicXml.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/XmlValues.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cImageTools.h"

#include <QFileInfo>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace ComicFieldID;
using BookFieldID::dfAllCredits;
using BookFieldID::dfBackDrop;
using BookFieldID::dfCountry;
using BookFieldID::dfCoverBack;
using BookFieldID::dfCoverFront;
using BookFieldID::dfFormat;
using BookFieldID::dfLanguage;
using BookFieldID::dfPublisher;

namespace {

QString DirectText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// Fixed words that do not follow the program's language, so a template can compare against them.
QString TrueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The update and add settings of one field; both 0 without settings.
int UpdateMode(TComicRuleField field)
{
    return ComicPrefs ? ComicPrefs->UpdateRule(field) : 0;
}

int AddSetting(TComicRuleField field)
{
    return ComicPrefs ? ComicPrefs->AddRule(field) : 0;
}

// A price text as the program's money, read with the user's decimal separator.
TMoney FloatTextToCurrency(const QString& text)
{
    // The amount becomes ten-thousandths: "12.50" gives 125000. An amount that cannot be held as
    // money gives 0.
    const double value = StrToFloatAnySep(text, AppFormatSettings().decimalSeparator);
    return AmountToMoney(value).value_or(0);
}

// The price of the element's text; when that text gives no price (a price
// with thousands separators does not read), the exact "<tag>float" beside it.
// Unchanged when neither element has text.
void ReadPriceOrFloat(const TXmlElement& item, const QString& tag, TMoney& target)
{
    // If "1,250.00" does not read, the target ends as none or 0, and a "1250.00" in the float
    // element then supplies 12500000.
    if (!DirectText(item, tag).isEmpty())
        target = GetXMLElementPrice(item, tag, true);
    // The test looks at the target and not at the first text, so a float element standing alone is
    // used too, as long as no price was there before.
    if (const QString floatText = DirectText(item, tag + QStringLiteral("float"));
        (target == kNoPrice || target == 0) && !floatText.isEmpty())
        target = FloatTextToCurrency(floatText);
}

TComicRoot* OpenComicRoot()
{
    return dynamic_cast<TComicRoot*>(CurrentRoot());
}

// The identifier of the custom label of that display name; empty when no
// label has it.
QString CustomLabelIdentifierOfName(TKVXCustomLabelList* labels, const QString& name)
{
    if (!labels)
        return QString();
    // Blanks around the wanted name and differences in case are ignored. When two labels share a
    // name, the first in the list wins.
    for (int i = 0; i < labels->Count(); ++i)
        if (TKVXCustomLabel* label = labels->getLabel(i);
            label && TLookupItem::SafeName(label).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return label->LabelIdentifier();
    return QString();
}

// The picture size from the file's header; a missing file, or anything
// that is not a regular file, counts as 1 by 1 and is never opened.
QSize HeaderSize(const QString& path)
{
    // As the current picture, 1 by 1 loses to any real one, so a missing cover can be filled. As
    // the offered picture it cannot beat a current one of normal size.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {1, 1};
    return {TImageTools::GetImageWidth(path, false), TImageTools::GetImageHeight(path, false)};
}

} // namespace

// --- Writer ---

void TComic::AddToXMLNode(TXmlElement& element, int level)
{
    // The book item writes its elements first and the comic adds its own to the same element.
    // Several values are written twice, as display text and as a plain number or attribute,
    // because the text follows the user's settings and the reader needs the plain form.
    TBookItem::AddToXMLNode(element, level);
    const auto text = [this](int fieldID) { return getValueAsStringByID(fieldID, true); };
    const auto add = [&element](const char* tag, const QString& value) {
        AddXMLChildElement(element, QString::fromLatin1(tag), value);
    };
    const auto addWithAttribute = [&element](const char* tag, const QString& value, const char* attribute,
                                             const QVariant& attributeValue) {
        AddXMLChildElementWithAttribute(element, QString::fromLatin1(tag), value, QString::fromLatin1(attribute),
                                        attributeValue);
    };
    // The child element is appended even for an empty date, and the date decides what goes into
    // it.
    const auto date = [&element, level](const char* tag, const TPartialDate& value) {
        TXmlElement child = element.AppendChild(QString::fromLatin1(tag));
        value.AddToXMLNode(child, level);
    };
    // Paths are escaped as URLs here. On the way back LoadImagesFromXML() passes them through
    // NormalizeXmlImagePath().
    const auto path = [&text](int fieldID) { return EscapeURLChars(text(fieldID)); };

    // The online hash, so that an XML import recognises the comic again.
    add("hash", TesselHash());
    // The reader looks only at "boolvalue" and takes "1" as checked, so the text beside it may
    // follow the user's language.
    addWithAttribute("tradepaperback", text(dfTPB), "boolvalue", IsTPB() ? QStringLiteral("1") : QStringLiteral("0"));
    AddLookupElement(element, QStringLiteral("age"), mAge);
    AddLookupElement(element, QStringLiteral("seriesgroup"), mSeriesGroup);
    AddLookupElement(element, QStringLiteral("edition"), mEdition);
    add("issueext", text(dfIssueExt));
    add("issue", text(dfIssue));
    // 0 is written as such; none (-1) as an empty element, so that both
    // read back as they were.
    if (mQuantity >= 0)
        add("quantity", text(dfQuantity));
    else
        element.AppendChild(QStringLiteral("quantity"));
    add("qzcomicid", text(dfQZComicID));
    add("qzcomiclastreceivedrevision", text(dfQZComicLastReceivedRevision));
    add("qzseriesid", text(dfQZSeriesID));
    addWithAttribute("wraparoundcover", text(dfWraparoundCover), "boolvalue", static_cast<int>(mWraparoundCover));
    TXmlElement letter = element.AppendChild(QStringLiteral("seriefirstletter"));
    TLookupItem::SafeAddToXML(DynSerieLetter(), letter, 0);
    add("fulltitle", text(dfFullTitle));
    // There is one person element for all creators together. Its display name is the joined text
    // of the whole credit list and not a single name.
    TXmlElement person = element.AppendChild(QStringLiteral("allcreators")).AppendChild(QStringLiteral("person"));
    AddXMLChildElement(person, QStringLiteral("displayname"), text(dfAllCredits));
    AddLookupElement(element, QStringLiteral("crossover"), mCrossover);
    AddLookupElement(element, QStringLiteral("storyarc"), mStoryArc);
    AddLookupElement(element, QStringLiteral("imprint"), mImprint);
    add("gradernotes", text(dfGraderNotes));
    AddLookupElement(element, QStringLiteral("gradingcompany"), mGradingCompany);
    // The text is for display, and LoadGradingFromXML() restores the value from "listid" alone.
    addWithAttribute("iskeycomic", text(dfDynKeyComic), "listid", mKeyComic);
    AddLookupElement(element, QStringLiteral("dynkeycomic"), DynKeyComic());
    TXmlElement signees = element.AppendChild(QStringLiteral("signees"));
    SignedByToRead().AddRefListToXMLNode(signees, QStringLiteral("signee"), level);
    add("keycomicreason", text(dfKeyComicReason));
    // LoadGradingFromXML() finds the grade again by the "sortname" inside this element, in the
    // grade list of the open collection.
    AddLookupElement(element, QStringLiteral("grade"), DynGrade());
    TXmlElement categories = element.AppendChild(QStringLiteral("keycategories"));
    KeyCategoryToRead().AddRefListToXMLNode(categories, QStringLiteral("keycategory"), 0);
    addWithAttribute("slabbed", text(dfSlabbed), "boolvalue",
                     mSlabbed == cbChecked ? QStringLiteral("1") : QStringLiteral("0"));
    AddLookupElement(element, QStringLiteral("dynslabbed"), DynSlabbed());
    // The plain number follows only for a price above zero: 12500000 is written as "1250.00", with
    // a point as separator whatever the locale.
    add("soldprice", text(dfSoldPrice));
    // The display text above does not read back above 999 (thousands
    // separators); the plain number does.
    if (mSoldPrice > 0)
        add("soldpricefloat", QString::asprintf("%.2f", static_cast<double>(mSoldPrice) / 10000.0));
    date("solddate", mSoldDate);
    date("baggeddate", mBaggedDate);
    add("slabcertnumber", text(dfCertNumber));
    add("slabcerturl", SlabCertUrl());
    date("submissiondate", mSubmissionDate);
    date("releasedate", mReleaseDate);
    date("readingdate", mReadingDate);
    add("readtimes", text(dfReadTimes));
    add("readit", text(dfReadIt));
    // Without a front cover the preview art is offered under the cover's tag, so a template that
    // shows only the cover still has a picture.
    add("coverfront", path(text(dfCoverFront).isEmpty() ? dfPreviewArt : dfCoverFront));
    add("coverback", path(dfCoverBack));
    add("previewart", path(dfPreviewArt));
    add("backdropurl", path(dfBackDrop));
    if (!GetBackdropUrl().isEmpty())
        add("backgroundbackdrop", QStringLiteral("KVXBACKDROP"));
    // The label type is written as its list id and not as the stored number. LabelTypeOfListId()
    // turns it back on reading, so the two functions have to stay inverse to each other. Page
    // quality below is written unconverted.
    addWithAttribute("slablabel", text(dfLabelType), "listid", LabelTypeListId(mLabelType));
    AddLookupElement(element, QStringLiteral("dynslablabel"), DynLabelType());
    addWithAttribute("pagequality", text(dfPageQuality), "listid", mPageQuality);
    AddLookupElement(element, QStringLiteral("dynpagequality"), DynPageQuality());
    if (TKVXCustomLabel* label = DynCustomLabel()) {
        AddLookupElement(element, QStringLiteral("customlabel"), label);
    } else if (!mCustomLabel.isEmpty()) {
        // A label the list does not know (yet) keeps its identifier, so that
        // an export read back does not lose it.
        TXmlElement child = element.AppendChild(QStringLiteral("customlabel"));
        AddXMLChildElement(child, QStringLiteral("labelidentifier"), CustomLabel());
    }
    QString have;
    QString want;
    // Both texts stay empty for a comic without a series or a root, and when the preference for
    // have and want issues is off.
    SeriesIssueRuns(have, want);
    add("collectionseriesissues", have);
    add("wantseriesissues", want);
    TXmlElement value = element.AppendChild(QStringLiteral("covrprice"));
    // This is read back only by a load that overwrites, so a merge leaves the comic's market value
    // alone.
    mCovrPrice.AddToXMLNode(value, 0);
}

void TComic::RenderTemplateXML(TXmlElement& element)
{
    // Adds two display settings that belong to the user and not to the comic. Without preferences
    // both are written as "false", and the comic's reader does not look at them.
    TBookItem::RenderTemplateXML(element);
    AddXMLChildElement(element, QStringLiteral("showslablabels"),
                       TrueFalse(ComicPrefs && ComicPrefs->ShowGeneratedSlabLabels()));
    AddXMLChildElement(element, QStringLiteral("showrawgradeasletters"),
                       TrueFalse(ComicPrefs && ComicPrefs->ShowLetterGradesForRawComics()));
}

// --- Issue runs of the series ---

namespace {

// Each issue a comic gives the runs of its series: itself, or for a TPB each
// of its stories with an issue number, judged by the TPB's status.
template <typename TPlace> void ForEachRunEntry(TComic& comic, const TPlace& place)
{
    if (!comic.IsTPB()) {
        // The entry is handed over as a temporary, so the callers below can take it by value and
        // move it on into their lists.
        place(TIssueRunEntry{comic.IssueNr(), comic.Issue(), comic.CollectionStatus()});
        return;
    }
    // Stories without an issue number are left out: a TPB with stories 4, 5 and one unnumbered
    // gives two entries. The TPB's own number is not used.
    for (TDataItem* sectionItem : *comic.SectionList())
        if (auto* section = dynamic_cast<TComicSection*>(sectionItem); section && section->IssueNr() != kNoIssueNr)
            place(TIssueRunEntry{section->IssueNr(), section->Issue(), comic.CollectionStatus()});
}

// Together with IsWantStatus() this sorts the comics into the two texts. No status is in both, and
// a comic whose status is in neither appears in no run.
bool IsHaveStatus(int status)
{
    return status == csInCollection || status == csForSale;
}

bool IsWantStatus(int status)
{
    return status == csWanted || status == csOnOrder;
}

// The address serves only as a key that tells one series from another, which is why it has no
// type. Null means that the comic has no main section or no series, and such comics are left out
// of the runs.
const void* SeriesOfComic(TComic& comic)
{
    TSection* main = comic.MainSection();
    return main ? static_cast<const void*>(main->Series()) : nullptr;
}

// One walk over the open collection for the whole document: its comics by series.
void FillIssueRuns(TRootItem& root, TSeriesIssueRuns& runs)
{
    // Only notes which comics belong to which series. The entries themselves are made later by
    // AddSeriesEntries(), for the series that are asked for. The walk covers the filtered list, so
    // comics hidden by the filter do not count.
    for (TDataItem* item : root.FilteredItemList()) {
        auto* comic = dynamic_cast<TComic*>(item);
        if (const void* series = comic ? SeriesOfComic(*comic) : nullptr)
            runs.AddComic(series, comic);
    }
    runs.SetFilled();
}

// The entries of the series' comics, when they are not made yet.
void AddSeriesEntries(const void* series, TSeriesIssueRuns& runs)
{
    // TakeComics() hands the comics of a series over once. A second request for the series finds
    // none, which keeps its issues from being entered twice.
    for (TComic* comic : runs.TakeComics(series))
        ForEachRunEntry(*comic, [&](TIssueRunEntry entry) {
            if (IsHaveStatus(entry.status))
                runs.AddHave(series, std::move(entry));
            else if (IsWantStatus(entry.status))
                runs.AddWant(series, std::move(entry));
        });
}

} // namespace

void TComicRoot::BeginItemsXMLDocument()
{
    // Documents can be nested, and only the outermost call takes the runs. Each call needs its
    // EndItemsXMLDocument(), or the runs would be held on to and go out of date.
    if (mItemsXMLDocumentDepth++ == 0) {
        // Called for its effect and not for its result: it makes or renews mCurrentIssueRuns,
        // which the next line shares. The document then keeps that object even if a change to the
        // collection replaces the current one halfway.
        CurrentIssueRuns();
        mDocumentIssueRuns = mCurrentIssueRuns;
    }
}

void TComicRoot::EndItemsXMLDocument()
{
    // The first test keeps an End without a Begin from taking the depth below zero. Going from 2
    // to 1 changes nothing else, and going from 1 to 0 lets the runs go.
    if (mItemsXMLDocumentDepth > 0 && --mItemsXMLDocumentDepth == 0)
        mDocumentIssueRuns.reset();
}

TSeriesIssueRuns& TComicRoot::CurrentIssueRuns()
{
    // The stored runs are good for one state of the collection, told by two numbers: one for
    // changes to items and one for the members of the filtered list. If either differs from the
    // remembered value, the runs are made anew.
    const std::uint64_t changes = ItemChangeCount();
    const std::uint64_t listVersion = FilteredItemList().MembersVersion();
    if (!mCurrentIssueRuns || changes != mIssueRunsChanges || listVersion != mIssueRunsListVersion) {
        // A new object is made and the old one is not emptied, because an open document may still
        // share the old one.
        mCurrentIssueRuns = std::make_shared<TSeriesIssueRuns>();
        mIssueRunsChanges = changes;
        mIssueRunsListVersion = listVersion;
    }
    return *mCurrentIssueRuns;
}

void TComic::SeriesIssueRuns(QString& have, QString& want)
{
    // Cleared first, so that each early return leaves empty texts and nothing from an earlier
    // call.
    have.clear();
    want.clear();
    const void* series = SeriesOfComic(*this);
    TRootItem* root = MyRoot();
    if (!series || !root || !ComicPrefs || !ComicPrefs->ShowTemplateHaveWantIssues())
        return;
    auto* comicRoot = dynamic_cast<TComicRoot*>(root);
    if (!comicRoot) {
        // Only a TComicRoot can keep runs between calls. For another kind of root the collection
        // is walked each time.
        SeriesIssueRunsOf(*root, series, have, want);
        return;
    }
    // The collection is walked once for all items, within a document or
    // until the collection changes; while only one series is asked for (a
    // details page) the walk is for that series alone.
    TSeriesIssueRuns& runs =
        comicRoot->DocumentIssueRuns() ? *comicRoot->DocumentIssueRuns() : comicRoot->CurrentIssueRuns();
    // The work grows with the demand. The first series gets a walk of its own and its texts are
    // kept. Asking again for that series returns them. A second, different series triggers the
    // full walk that sorts all comics. An export of 100 comics from 20 series therefore needs two
    // walks and not 100.
    if (!runs.Filled()) {
        if (runs.SingleSeries() == series) {
            runs.SingleRuns(have, want);
            return;
        }
        if (!runs.SingleSeries()) {
            SeriesIssueRunsOf(*root, series, have, want);
            runs.SetSingleSeries(series, have, want);
            return;
        }
        FillIssueRuns(*root, runs);
    }
    // From here on the comics are sorted by series. The entries of this series are made on its
    // first request and only read on later ones.
    AddSeriesEntries(series, runs);
    runs.RunsOf(series, have, want);
}

void TComic::SeriesIssueRunsOf(TRootItem& root, const void* series, QString& have, QString& want)
{
    // Gives the same texts as the sorted way through AddSeriesEntries(), but for one series and
    // without storing anything. Both use the same status tests and ForEachRunEntry(), and have to
    // go on doing so, or a details page and an export would differ.
    std::vector<TIssueRunEntry> haveEntries;
    std::vector<TIssueRunEntry> wantEntries;
    for (TDataItem* item : root.FilteredItemList()) {
        auto* comic = dynamic_cast<TComic*>(item);
        if (!comic || SeriesOfComic(*comic) != series)
            continue;
        ForEachRunEntry(*comic, [&](TIssueRunEntry entry) {
            if (IsHaveStatus(entry.status))
                haveEntries.push_back(std::move(entry));
            else if (IsWantStatus(entry.status))
                wantEntries.push_back(std::move(entry));
        });
    }
    MakeIssueRunTexts(std::move(haveEntries), std::move(wantEntries), have, want);
}

// --- Reader ---

TXmlElement TComic::ItemElementOf(const TXmlElement& element)
{
    // Accepts an element that contains the item as well as the item itself: when no element with
    // the item tag is found, the given one is taken as the item. The tag comes from the comic's
    // own root, else from the current root, and is "item" without either.
    TRootItem* root = MyRoot() ? MyRoot() : CurrentRoot();
    const QString tag = root ? root->getXMLItemTag() : QStringLiteral("item");
    const TXmlElement item = element.FindElement(tag, false);
    return item.isNull() ? element : item;
}

void TComic::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    // With overwrite the XML wins. Without it, mostly gaps are filled, which is what
    // MergeFromXMLNode() relies on. The book item reads first and the comic's own parts follow.
    const TXmlElement item = ItemElementOf(element);
    TBookItem::LoadFromXMLNode(item, overwrite);
    // A merge keeps the comic's own hash, since only an overwriting load stores the one from the
    // XML.
    if (const QString hash = DirectText(item, QStringLiteral("hash")); overwrite && !hash.isEmpty())
        SetStoredTesselHash(hash);
    // The three check boxes: each only from its own element.
    const auto checkState = [&item](const char* tag) {
        return GetXMLChildAttribute(item, QString::fromLatin1(tag), QStringLiteral("boolvalue")) == QLatin1String("1")
                   ? cbChecked
                   : cbUnchecked;
    };
    // The element must be there, because a missing attribute would read as unchecked. Without
    // overwrite a checked box is left alone, so a merge can set a check but not remove one: a
    // slabbed comic stays slabbed when the XML says "0".
    if (!item.FindElement(QStringLiteral("wraparoundcover"), true).isNull()
        && (overwrite || mWraparoundCover != cbChecked))
        mWraparoundCover = checkState("wraparoundcover");
    if (!item.FindElement(QStringLiteral("tradepaperback"), true).isNull() && (overwrite || mTPB != cbChecked))
        mTPB = checkState("tradepaperback");
    if (!item.FindElement(QStringLiteral("slabbed"), true).isNull() && (overwrite || mSlabbed != cbChecked))
        mSlabbed = checkState("slabbed");
    // Has to come after the check boxes, since the rule for the back cover depends on
    // mWraparoundCover as just read.
    LoadImagesFromXML(item, overwrite);
    LoadListValuesFromXML(item, overwrite);
    LoadNumbersFromXML(item, overwrite);
    LoadDatesAndPricesFromXML(item, overwrite);
    LoadGradingFromXML(item, overwrite);
    if (const TXmlElement value = FindOwnElement(item, QStringLiteral("covrprice")); overwrite && !value.isNull())
        mCovrPrice.LoadFromXMLNode(value, true);
}

void TComic::LoadImagesFromXML(const TXmlElement& item, bool overwrite)
{
    const auto image = [&](const char* tag) { return NormalizeXmlImagePath(DirectText(item, QString::fromLatin1(tag))); };
    // Asks whether a picture may be replaced, from the overwrite flag, the updating state, the
    // user's two settings for the field and the current path. An element without a path is dropped
    // before the rule counts, so it clears nothing.
    const auto rule = [&](TComicRuleField field, const QString& current) {
        return ShouldUpdateStringValue(overwrite, mUpdating, UpdateMode(field), AddSetting(field), current);
    };
    if (const QString front = image("coverfront");
        !front.isEmpty() && rule(TComicRuleField::FrontCover, mCoverFront))
        mCoverFront = ProcessImage(front, QStringLiteral("f"));
    // The back cover has a rule of its own that takes the wraparound state in place of an add
    // setting.
    if (const QString back = image("coverback");
        !back.isEmpty()
        && ShouldUpdateBackCoverValue(overwrite, mUpdating, UpdateMode(TComicRuleField::BackCover), mCoverBack,
                                      mWraparoundCover == cbChecked))
        mCoverBack = ProcessImage(back, QStringLiteral("b"));
    if (const QString preview = image("previewart");
        !preview.isEmpty() && rule(TComicRuleField::PreviewArt, mPreviewArt))
        mPreviewArt = ProcessImage(preview, QStringLiteral("p"));
    if (const QString backdrop = image("backdropurl");
        !backdrop.isEmpty() && rule(TComicRuleField::Backdrop, GetBackdrop()))
        SetBackdrop(ProcessImage(backdrop, QStringLiteral("d")));
}

void TComic::LoadListValuesFromXML(const TXmlElement& item, bool overwrite)
{
    // The pick-lists belong to the root. For a comic outside a comic root nothing in this method
    // is read, and that includes the genres, the issue extension and the signers.
    TComicRoot* root = ComicRoot();
    if (!root)
        return;
    // A pick-list value named by the element's "displayname", found or made
    // in the list, when the field's rule lets it in.
    const auto readNamed = [&](const char* tag, TComicRuleField rule, TLookupItem* current, TLookupList* list,
                               const std::function<void(TLookupItem*)>& store) {
        // The name is tested before the list is touched, so an empty or missing element neither
        // clears the field nor adds a value to the list. The rule is then judged by the name of
        // the current value.
        const TXmlElement child = FindOwnElement(item, QString::fromLatin1(tag));
        const QString name = child.isNull() ? QString() : DirectText(child, QStringLiteral("displayname"));
        if (name.isEmpty() || !list
            || !ShouldUpdateStringValue(overwrite, mUpdating, UpdateMode(rule), AddSetting(rule),
                                        TLookupItem::SafeName(current)))
            return;
        store(list->GetLookupItemByName(name));
    };
    // Makes the store function for one field. The id is captured by value, because the function is
    // used after this call has ended.
    const auto comicField = [this](int fieldID) {
        return [this, fieldID](TLookupItem* value) { SetComicLookup(fieldID, value); };
    };
    // The same for fields held by the book item, which are stored through SetSingleLookup() and
    // not through SetComicLookup().
    const auto bookField = [this](int fieldID) {
        return [this, fieldID](TLookupItem* value) { SetSingleLookup(fieldID, value); };
    };
    readNamed("seriesgroup", TComicRuleField::SeriesGroup, mSeriesGroup, root->SeriesGroupList(),
              comicField(dfSeriesGroup));
    readNamed("edition", TComicRuleField::VariantDescription, mEdition, root->EditionList(), comicField(dfEdition));
    if (const TXmlElement genres = FindOwnElement(item, QStringLiteral("genres")); !genres.isNull())
        mGenre.LoadLookupItemRefListFromXMLNode(genres, QStringLiteral("genre"), overwrite);
    if (const QString ext = DirectText(item, QStringLiteral("issueext"));
        !ext.isEmpty()
        && ShouldUpdateStringValue(overwrite, mUpdating, UpdateMode(TComicRuleField::Variant),
                                   AddSetting(TComicRuleField::Variant), mIssueExt))
        mIssueExt = ext;
    // Crossover and story arc have no setting of their own here. Both follow the rule for the
    // title.
    readNamed("crossover", TComicRuleField::Title, mCrossover, root->CrossoverList(), comicField(dfCrossover));
    readNamed("storyarc", TComicRuleField::Title, mStoryArc, root->StoryArcList(), comicField(dfStoryArc));
    // No user rule applies here: the company is taken when overwriting or when the comic has none
    // yet.
    if (const TXmlElement company = FindOwnElement(item, QStringLiteral("gradingcompany"));
        !company.isNull() && (overwrite || !mGradingCompany))
        mGradingCompany = root->GradingCompanyList()->GetLookupItemByName(
            DirectText(company, QStringLiteral("displayname")));
    if (const TXmlElement signees = FindOwnElement(item, QStringLiteral("signees")); !signees.isNull())
        SignedBy().LoadLookupItemRefListFromXMLNode(signees, QStringLiteral("signee"), overwrite);
    readNamed("language", TComicRuleField::Language, mLanguage, root->LanguageList(), bookField(dfLanguage));
    readNamed("imprint", TComicRuleField::Imprint, mImprint, root->ImprintList(), comicField(dfImprint));
    readNamed("publisher", TComicRuleField::Publisher, mPublisher, root->PublisherList(), bookField(dfPublisher));
    readNamed("format", TComicRuleField::Format, mFormat, root->FormatList(), bookField(dfFormat));
    readNamed("country", TComicRuleField::Country, mCountry, root->CountryList(), bookField(dfCountry));
    readNamed("age", TComicRuleField::Age, mAge, root->AgeList(), comicField(dfAge));
}

void TComic::LoadNumbersFromXML(const TXmlElement& item, bool overwrite)
{
    // Each only from a text that is there; a text that is not a number gives
    // the field's default.
    const auto number = [&item](const char* tag, int fallback, int& target) {
        // Empty text leaves the field as it is, while unreadable text replaces it: "abc" as the
        // issue number gives kNoIssueNr.
        const QString text = DirectText(item, QString::fromLatin1(tag));
        if (!text.isEmpty())
            target = XmlIntegerOr(text, fallback);
    };
    // Without overwrite a number is read only while the field still holds its mark for "not set".
    // That mark differs by field: kNoIssueNr here, -1 for quantity and read times, 0 for the ids
    // and the revision.
    if (overwrite || mIssueNr == kNoIssueNr)
        number("issuenr", kNoIssueNr, mIssueNr);
    if (const TXmlElement quantity = item.FirstChildElement(QStringLiteral("quantity"));
        !quantity.isNull() && (overwrite || mQuantity == -1)) {
        // Here an empty element has a meaning, unlike with the other numbers: the writer uses it
        // for "no quantity", so it gives -1. Text that is no number gives 0.
        const QString text = quantity.Text().trimmed();
        mQuantity = text.isEmpty() ? -1 : XmlIntegerOr(text, 0);
    }
    if (overwrite || mQZComicID == 0)
        number("qzcomicid", 0, mQZComicID);
    if (overwrite || mQZSeriesID == 0) {
        // The writer adds the series' own id in brackets when the two differ:
        // "%d (%d)" is the comic's id followed by the series'.
        QString text = DirectText(item, QStringLiteral("qzseriesid"));
        // "120 (135)" has its bracket at position 3 and is cut to "120". The position must be
        // above 0, so that a text starting with the bracket is not cut down to nothing.
        if (const qsizetype bracket = text.indexOf(QLatin1String(" ("));
            bracket > 0 && text.endsWith(QLatin1Char(')')))
            text.truncate(bracket);
        if (!text.isEmpty())
            mQZSeriesID = XmlIntegerOr(text, 0);
    }
    if (overwrite || mQZComicLastReceivedRevision == 0) {
        const QString text = DirectText(item, QStringLiteral("qzcomiclastreceivedrevision"));
        bool ok = false;
        // Read as an unsigned number, so a revision such as 3000000000, too large for an int, is
        // still accepted. Text that does not read gives 0, and empty text changes nothing.
        const uint value = text.trimmed().toUInt(&ok);
        if (!text.isEmpty())
            mQZComicLastReceivedRevision = ok ? value : 0;
    }
    if (overwrite || mReadTimes == -1)
        number("readtimes", 0, mReadTimes);
}

void TComic::LoadDatesAndPricesFromXML(const TXmlElement& item, bool overwrite)
{
    const int priceMode = UpdateMode(TComicRuleField::PriceData);
    const int priceAdd = AddSetting(TComicRuleField::PriceData);
    // A function and not a stored answer, because the rule depends on mCoverPrice, which the first
    // read may change before the second one asks.
    const auto priceRule = [&]() {
        return ShouldUpdateNumberValue(overwrite, mUpdating, priceMode, priceAdd, mCoverPrice);
    };
    if (priceRule() && !DirectText(item, QStringLiteral("coverprice")).isEmpty())
        mCoverPrice = GetXMLElementPrice(item, QStringLiteral("coverprice"), true);
    // The plain number is needed only when the display text left no price above zero, for example
    // because of thousands separators.
    if (const QString floatText = DirectText(item, QStringLiteral("coverpricefloat"));
        mCoverPrice <= 0 && priceRule() && !floatText.isEmpty())
        mCoverPrice = FloatTextToCurrency(floatText);

    LoadPartialDateFromXMLChild(item, QStringLiteral("submissiondate"), overwrite, mSubmissionDate);
    // The rule has already decided, so the load itself runs with overwrite set to true. The
    // publication date below works the same way, while the comic's other dates follow the caller's
    // flag.
    if (ShouldUpdateStringValue(overwrite, mUpdating, UpdateMode(TComicRuleField::ReleaseDate),
                                AddSetting(TComicRuleField::ReleaseDate), mReleaseDate.GetDisplayString()))
        LoadPartialDateFromXMLChild(item, QStringLiteral("releasedate"), true, mReleaseDate);
    if (ShouldUpdateStringValue(overwrite, mUpdating, UpdateMode(TComicRuleField::PublicationDate),
                                AddSetting(TComicRuleField::PublicationDate), mPublicationDate.GetDisplayString()))
        LoadPartialDateFromXMLChild(item, QStringLiteral("publicationdate"), true, mPublicationDate);
    LoadPartialDateFromXMLChild(item, QStringLiteral("readingdate"), overwrite, mReadingDate);

    // A current or sold price is filled in only while there is none. One that is already there
    // stays, whatever the overwrite flag says.
    if (mCurrentPrice == kNoPrice)
        ReadPriceOrFloat(item, QStringLiteral("currentprice"), mCurrentPrice);
    if (mSoldPrice == kNoPrice)
        ReadPriceOrFloat(item, QStringLiteral("soldprice"), mSoldPrice);
    LoadPartialDateFromXMLChild(item, QStringLiteral("solddate"), overwrite, mSoldDate);
    LoadPartialDateFromXMLChild(item, QStringLiteral("baggeddate"), overwrite, mBaggedDate);
}

void TComic::LoadGradingFromXML(const TXmlElement& item, bool overwrite)
{
    // Empty notes in the XML never clear existing ones, and without overwrite existing notes are
    // kept.
    if (const QString notes = DirectText(item, QStringLiteral("gradernotes"));
        !notes.isEmpty() && (overwrite || mGraderNotes.isEmpty()))
        mGraderNotes = notes;
    if (const TXmlElement grade = FindOwnElement(item, QStringLiteral("grade")); !grade.isNull()) {
        // The grade is looked up by its sort name, the same text that CovrPriceSummary() shows,
        // and SetGrade() takes the number found.
        const QString name = DirectText(grade, QStringLiteral("sortname"));
        TComicRoot* root = OpenComicRoot();
        if (!name.isEmpty())
            SetGrade(root ? root->DynGradeList()->GetGradeByName(name) : 0);
    }
    if (const QString cert = DirectText(item, QStringLiteral("slabcertnumber")); overwrite && !cert.isEmpty())
        mCertNumber = cert;
    // 0 counts as no label type, so a merge fills it in. A list id that LabelTypeOfListId() does
    // not know gives a negative number, and the current type is then kept.
    if (const QString listId = GetXMLChildAttribute(item, QStringLiteral("slablabel"), QStringLiteral("listid"));
        !listId.isEmpty() && (overwrite || mLabelType == 0))
        if (const int labelType = LabelTypeOfListId(XmlIntegerOr(listId, 0)); labelType >= 0)
            SetLabelType(labelType);
    // The id is used as it stands, without the conversion the label type needs. Text that is no
    // number gives 0.
    if (const QString listId = GetXMLChildAttribute(item, QStringLiteral("pagequality"), QStringLiteral("listid"));
        !listId.isEmpty() && (overwrite || mPageQuality == 0))
        SetPageQuality(XmlIntegerOr(listId, 0));
    // The field holds the label's identifier; a display name alone is
    // matched through the label list, and one no label has changes nothing.
    if (const TXmlElement label = FindOwnElement(item, QStringLiteral("customlabel"));
        !label.isNull() && (overwrite || mCustomLabel.isEmpty())) {
        // The identifier in the XML is taken as it is, even when no label in the list has it,
        // which matches what the writer does for unknown labels.
        QString identifier = DirectText(label, QStringLiteral("labelidentifier"));
        if (identifier.isEmpty()) {
            // A comic that does not belong to a comic root yet uses the labels of the open
            // collection.
            TComicRoot* root = ComicRoot() ? ComicRoot() : OpenComicRoot();
            identifier = CustomLabelIdentifierOfName(root ? root->CustomLabelList() : nullptr,
                                                     DirectText(label, QStringLiteral("displayname")));
        }
        if (!identifier.isEmpty())
            mCustomLabel = identifier;
    }
    // An update leaves everything about key comics as it is: the flag, the categories and the
    // reason. Whatever is added below this line is skipped in updates as well.
    if (mUpdating)
        return;
    // 0 counts as not set, so without overwrite only a comic without a key status takes the one
    // from the XML.
    if (const QString listId = GetXMLChildAttribute(item, QStringLiteral("iskeycomic"), QStringLiteral("listid"));
        !listId.isEmpty() && (overwrite || mKeyComic == 0))
        SetKeyComic(XmlIntegerOr(listId, 0));
    if (const TXmlElement categories = FindOwnElement(item, QStringLiteral("keycategories")); !categories.isNull())
        KeyCategory().LoadLookupItemRefListFromXMLNode(categories, QStringLiteral("keycategory"), overwrite);
    if (const QString reason = DirectText(item, QStringLiteral("keycomicreason"));
        !reason.isEmpty() && (overwrite || mKeyComicReason.isEmpty()))
        mKeyComicReason = reason;
}

// --- Merge ---

void TComic::MergeFromXMLNode(const TXmlElement& element)
{
    // Fills the gaps first. The steps after it improve on values that are already there, so they
    // have to come second.
    LoadFromXMLNode(element, false);
    TRootItem* root = MyRoot() ? MyRoot() : CurrentRoot();
    // Unlike ItemElementOf(), this does not fall back to the given element. If no item is found
    // inside it, the merge ends with the load above.
    const TXmlElement item = element.FindElement(root ? root->getXMLItemTag() : QStringLiteral("item"), false);
    if (item.isNull())
        return;
    // A cover from outside replaces the current one only when its picture is
    // larger both ways.
    const auto larger = [&item](const char* tag, const QString& current, const std::function<void(const QString&)>& store) {
        const QString path = NormalizeXmlImagePath(DirectText(item, QString::fromLatin1(tag)));
        if (path.isEmpty())
            return;
        // Both sizes must grow. Against a current 400 by 600, an offered 800 by 600 is refused and
        // 800 by 1200 is taken. Pictures of equal size change nothing.
        const QSize now = HeaderSize(current);
        const QSize offered = HeaderSize(path);
        if (offered.width() > now.width() && offered.height() > now.height())
            store(path);
    };
    // The path from the XML is stored directly, without the ProcessImage() step that
    // LoadImagesFromXML() uses.
    larger("coverfront", mCoverFront, [this](const QString& path) { mCoverFront = path; });
    larger("coverback", mCoverBack, [this](const QString& path) { mCoverBack = path; });
    larger("previewart", mPreviewArt, [this](const QString& path) { mPreviewArt = path; });
    if (const TXmlElement date = item.FindElement(QStringLiteral("publicationdate"), false); !date.isNull())
        mPublicationDate.MergeFromXMLNode(date);
    // The genres of both sides are brought together by the list itself, after the load above has
    // read them without overwriting.
    if (const TXmlElement genres = item.FindElement(QStringLiteral("genres"), false); !genres.isNull())
        mGenre.MergeFromXMLNode(genres, QStringLiteral("genre"));
    // The section merges its own element. Without a main section in the comic this part is passed
    // over and none is created for it.
    if (const TXmlElement main = item.FindElement(QStringLiteral("mainsection"), false);
        !main.isNull() && MainSection())
        MainSection()->MergeFromXMLNode(main);
}
