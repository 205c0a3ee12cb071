// The comic's XML text forms for the phone app and the online collection
// service (and its cloud sync), the reader of the service's items, and the
// small readers of online replies: the link ids of an item, an issue of a
// search reply, and the online ids of the persons and characters a reply
// names.
#include "comic/cComic.h"

#include "comic/ComicFieldIDs.h"
#include "comic/ComicXml.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cURLItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>

using namespace ComicFieldID;

namespace {

// The flags are written as fixed digits rather than as translated words, because the reader below
// compares attributes such as boolvalue with the literal "1" and takes other text as no.
QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// An online series id as the services and our own XML write it. The
// document form writes "%d (%d)" (the comic's id, then its series' own id)
// when the two differ; the comic's id is the one that reads back.
int SeriesIdOf(const QString& text)
{
    // For "123 (456)" the first group captures 123, and the number in brackets is matched but
    // dropped. Plain "123" does not match and goes to the integer reader whole. Minus signs and
    // surrounding blanks are allowed, and text that is no number gives 0. Being static, the
    // pattern is built once, on the first call.
    static const QRegularExpression withSeriesId(QStringLiteral(R"(^\s*(-?\d+)\s*\(\s*-?\d+\s*\)\s*$)"));
    const QRegularExpressionMatch match = withSeriesId.match(text);
    return XmlIntegerOr(match.hasMatch() ? match.captured(1) : text, 0);
}

// The callers treat a missing child and an empty one alike, as empty text. Where the difference
// matters, HasDirect has to be asked first.
QString Direct(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

// An element that is present but empty counts as present. The readers rely on this to tell "clear
// this value" from "nothing was said about it".
bool HasDirect(const TXmlElement& element, const QString& tag)
{
    return !element.FirstChildElement(tag).isNull();
}

// The child's text becomes the value; the child is added when missing.
void SetChildText(TXmlElement element, const QString& tag, const QString& value)
{
    // The parent is taken by value, so callers can pass the const elements they get from a loop.
    // Text that an existing child already holds is replaced, so a second call does not add a
    // second child.
    TXmlElement child = element.FirstChildElement(tag);
    if (child.isNull())
        child = element.AppendChild(tag);
    child.SetText(value);
}

// A price element: the currency and the amount in the program's number
// format; "0" for no price.
void WritePriceElement(const QString& tag, TMoney amount, QIODevice& stream)
{
    // Zero and negative amounts both come out as "0", and the currency attribute is written in
    // either case. Since "0" is not empty text, LoadTesselFieldsFromXMLNode reads it as a real
    // price and replaces the stored one, whereas an empty element would leave the old price in
    // place.
    WriteXMLAttrElement(tag, amount > 0 ? ComicAmountText(amount) : QStringLiteral("0"), QStringLiteral("currency"),
                        AppFormatSettings().currencyString, stream);
}

// The last argument is the idOnly switch, fixed to false here. Pick-list values therefore go out
// in full even when the caller of AddToXMLFile asked for ids only.
void WriteLookup(const QString& tag, TDataItem* item, QIODevice& stream, TXMLType xmlType)
{
    TDataItem::AddElementToXMLFile(tag, item, stream, xmlType, false);
}

// Unlike WriteLookup, this passes idOnly through, because the call sites differ: some lists follow
// the caller's wish and others fix it to true or false.
void WriteRefList(const QString& listTag, const QString& itemTag, const TDataListBase& list, QIODevice& stream,
                  TXMLType xmlType, bool idOnly)
{
    TDataListBase::AddElementToXMLFile(listTag, itemTag, &list, stream, xmlType, -1, idOnly);
}

void WriteDate(const QString& tag, const TPartialDate& date, QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TPartialDate::AddElementToXMLFile(tag, &date, stream, xmlType, idOnly);
}

// The value a pick-list element names: nothing when the element is missing
// (the value stays); else the value of its display name, or of the plain
// text of the node's direct child of that tag, found or made in the list;
// nil for an empty name.
std::optional<TLookupItem*> PickListValue(const TXmlElement& node, const QString& tag, TLookupList* list)
{
    // Three outcomes must stay apart. No element gives nullopt and the field keeps its value; an
    // element without a name gives nullptr and the field is cleared; a name gives the list's
    // value. Folding the first two into one would make a partial reply wipe fields it never
    // mentioned.
    const TXmlElement element = node.FindElement(tag, false);
    if (element.isNull())
        return std::nullopt;
    QString name = Direct(element, QStringLiteral("displayname"));
    if (name.isEmpty())
        name = Direct(node, tag);
    // A null list also ends here, so for a comic without a fitting collection an element that is
    // present clears the field instead of reaching the lookup.
    if (name.isEmpty() || !list)
        return nullptr;
    return list->GetLookupItemByName(name);
}

// The setter runs only when the element exists. It can be handed null: for an empty name, for a
// missing list, or when the value found is not a T, since the cast then yields null. Setters must
// therefore accept null. T has to be named at the call, as it cannot be deduced from a lambda
// passed for a std::function.
template <class T>
void ReadPickList(const TXmlElement& node, const QString& tag, TLookupList* list, const std::function<void(T*)>& set)
{
    if (const std::optional<TLookupItem*> value = PickListValue(node, tag, list))
        set(dynamic_cast<T*>(*value));
}

// Fixes the value type for the many fields that hold a plain sort item, so that their calls need
// no template argument.
void ReadSortPickList(const TXmlElement& node, const QString& tag, TLookupList* list,
                      const std::function<void(TSortLookupItem*)>& set)
{
    ReadPickList<TSortLookupItem>(node, tag, list, set);
}

// A credit or character list of the service: its custom state, then its
// entries, unless the user's own list must stay during an update.
void ReadServiceCreditList(TDataItem& comic, const TXmlElement& item, const QString& customTag,
                           const QString& listTag, const QString& itemTag, TAlmanexCreditList& list)
{
    // The custom state has to be settled before the entries, because the test further down asks
    // IsCustom. When the tag is missing the list keeps the state it had; when it is there, a
    // boolvalue other than "1" unchecks it.
    if (HasDirect(item, customTag))
        list.SetCustom(GetXMLChildAttribute(item, customTag, QStringLiteral("boolvalue")) == QLatin1String("1")
                           ? cbChecked
                           : cbUnchecked);
    // A reply without the list element leaves the entries alone, but a custom state read just
    // above has already taken effect.
    const TXmlElement element = item.FindElement(listTag, false);
    if (element.isNull())
        return;
    // The list borrows the comic's updating state for the length of the load, so it must be set
    // before the test and the load that follow.
    list.SetUpdating(comic.Updating());
    // Entries are skipped in one case of four: the list is custom and an update is running. A
    // custom list outside an update is loaded, and so is a list that is not custom during an
    // update.
    if (!list.IsCustom() || !list.Updating())
        list.LoadDataListFromXMLNode(element, itemTag, true);
    // Reached whether or not the entries were loaded, so the list does not stay in the updating
    // state after this call.
    list.SetUpdating(false);
}

// A series of another collection becomes one of this collection's series:
// the copy keeps the online ids, gets an id of its own, and its frequency
// is this collection's value of the same name.
TSeriesLookupItem* AdoptSeries(TSeriesLookupItem& source, TBookItemRoot& root)
{
    TSeriesLookupList* list = root.SeriesList();
    // Until AddOwned takes it over, the copy belongs to this function. If it turns out not to be a
    // series it is destroyed on return and the collection's list is unchanged.
    std::unique_ptr<TDataItem> copy = source.Copy(list, list, false, false);
    auto* series = dynamic_cast<TSeriesLookupItem*>(copy.get());
    if (!series)
        return nullptr;
    // Frequencies belong to a collection's own pick list, so the value is looked up again here by
    // its display text. Without this step the copy could go on pointing at a value owned by the
    // other collection. A series without a frequency stays without one.
    if (series->Frequency())
        series->SetFrequency(root.FrequencyList()->GetLookupItemByName(series->Frequency()->DisplayString()));
    // Moving the owning pointer does not move the object, so the plain series pointer taken
    // earlier still names the item now held by the list and can be returned.
    list->AddOwned(std::move(copy));
    return series;
}

} // namespace

// --- Writing ---

void TComic::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    // The base fields are written for every XML type; what follows is added for the phone and
    // service forms alone. Both of these need a comic that has a main section, since its values
    // are read directly.
    TBookItem::AddToXMLFile(stream, xmlType, idOnly);
    if (xmlType != xmliPhone && xmlType != xmlTessel)
        return;
    const auto text = [this](int fieldID) { return getValueAsStringByID(fieldID, true); };
    const auto line = [&stream](const QString& tag, const QString& value) { WriteXMLElement(tag, value, stream); };
    const auto lookup = [&stream, xmlType](const QString& tag, TDataItem* item) {
        WriteLookup(tag, item, stream, xmlType);
    };
    TComicSection* main = MainComicSection();

    // The phone form is complete in itself and returns at its end. A field wanted in both forms
    // has to be added in both places, and the same data may use another tag or layout in each.
    if (xmlType == xmliPhone) {
        line(QStringLiteral("hash"), TesselHash());
        line(QStringLiteral("kvxcomicid"), text(dfQZComicID));
        line(QStringLiteral("kvxid"), text(dfQZComicID));
        lookup(QStringLiteral("format"), mFormat);
        lookup(QStringLiteral("language"), mLanguage);
        lookup(QStringLiteral("publisher"), mPublisher);
        lookup(QStringLiteral("location"), mLocation);
        line(QStringLiteral("publicationyear"), text(BookFieldID::dfPublicationYear));
        line(QStringLiteral("index"), text(kFieldIndex));
        // Here the status is the bare number as element text, while the service form puts the
        // number in a listid attribute and the name in the text. The reader accepts both layouts.
        line(QStringLiteral("collectionstatus"), QString::number(CollectionStatus()));
        // Genres are always sent as ids here, whatever the caller passed, while the service form
        // follows the caller's idOnly.
        WriteRefList(QStringLiteral("genres"), QStringLiteral("genre"), mGenre, stream, xmlType, true);
        line(QStringLiteral("notes"), main->Notes());
        line(QStringLiteral("plot"), main->Plot());
        line(QStringLiteral("fulltitle"), FullTitle());
        line(QStringLiteral("issuenr"), text(BookFieldID::dfIssueNr));
        line(QStringLiteral("issueext"), text(dfIssueExt));
        line(QStringLiteral("fullissuenr"), Issue());
        line(QStringLiteral("barcode"), text(BookFieldID::dfISBN));
        // The phone gets a yes or no instead of a file path. Either a front cover or a preview
        // picture is enough for "1".
        line(QStringLiteral("hascover"), Flag(!mCoverFront.isEmpty() || !GetPreviewArtFile().isEmpty()));
        line(QStringLiteral("coverprice"), text(BookFieldID::dfCoverPrice));
        line(QStringLiteral("currentprice"), text(BookFieldID::dfCurrentPrice));
        lookup(QStringLiteral("edition"), mEdition);
        lookup(QStringLiteral("series"), main->Series());
        lookup(QStringLiteral("imprint"), mImprint);
        // The publication date is written with idOnly off regardless of the caller, unlike the
        // purchase and reading dates further down. The same member is called coverdate in the
        // service form.
        WriteDate(QStringLiteral("publicationdate"), mPublicationDate, stream, xmlType, false);
        // The wrapper is written by hand because the entries are filtered: a credit without a
        // person is left out. The pair of tags appears even when no creator remains. The service
        // form writes its credits list without this filter.
        WriteXMLLine(QStringLiteral("<creators>"), stream);
        for (TDataItem* entry : main->Credits())
            if (auto* credit = dynamic_cast<TCreditItem*>(entry); credit && credit->Person())
                TDataItem::AddElementToXMLFile(QStringLiteral("creator"), credit, stream, xmlType, idOnly);
        WriteXMLLine(QStringLiteral("</creators>"), stream);
        WriteRefList(QStringLiteral("characters"), QStringLiteral("character"), main->Characters(), stream, xmlType,
                     idOnly);
        // An unrated comic has no myrating element from this block, so a rating of 0 is expressed
        // by absence and not by a "0".
        if (main->MyRating() > 0)
            line(QStringLiteral("myrating"), main->getValueAsStringByID(BookFieldID::dfMyRating, true));
        line(QStringLiteral("title"), main->Title());
        line(QStringLiteral("subtitle"), main->SubTitle());
        lookup(QStringLiteral("crossover"), mCrossover);
        line(QStringLiteral("gradernotes"), text(dfGraderNotes));
        lookup(QStringLiteral("gradingcompany"), mGradingCompany);
        line(QStringLiteral("iskeycomic"), QString::number(mKeyComic));
        line(QStringLiteral("keycomicreason"), text(dfKeyComicReason));
        WriteRefList(QStringLiteral("keycategories"), QStringLiteral("keycategory"), KeyCategoryToRead(), stream, xmlType,
                     idOnly);
        // Signees are written with idOnly fixed to false in both forms, so they do not shrink to
        // ids when the caller asks for ids only.
        WriteRefList(QStringLiteral("signees"), QStringLiteral("signee"), SignedByToRead(), stream, xmlType, false);
        lookup(QStringLiteral("grade"), DynGrade());
        // The element text is the readable form and the attribute carries the stored state as a
        // number. On reading, only the attribute value "1" counts as slabbed.
        WriteXMLAttrElement(QStringLiteral("isslabbed"), text(dfSlabbed), QStringLiteral("boolvalue"),
                            QString::number(mSlabbed), stream);
        lookup(QStringLiteral("storyarc"), mStoryArc);
        lookup(QStringLiteral("age"), mAge);
        WriteRefList(QStringLiteral("tags"), QStringLiteral("tag"), mTag, stream, xmlType, idOnly);
        lookup(QStringLiteral("owner"), mOwnerPerson);
        lookup(QStringLiteral("store"), mStore);
        line(QStringLiteral("purchaseprice"), text(BookFieldID::dfPurchasePrice));
        WriteDate(QStringLiteral("purchasedate"), mPurchaseDate, stream, xmlType, idOnly);
        WriteDate(QStringLiteral("readingdate"), mReadingDate, stream, xmlType, idOnly);
        WriteXMLAttrElement(QStringLiteral("readit"), text(dfReadIt), QStringLiteral("boolvalue"),
                            Flag(mReadTimes > 0), stream);
        lookup(QStringLiteral("seriesgroup"), mSeriesGroup);
        return;
    }

    // From here on the type can only be xmlTessel. LoadTesselFieldsFromXMLNode reads most of these
    // tags back, so renaming a tag or attribute here needs the same change there, or the value is
    // lost on the way back. The reader finds elements by tag and does not depend on their order.
    line(QStringLiteral("hash"), TesselHash());
    line(QStringLiteral("qzcomicid"), text(dfQZComicID));
    line(QStringLiteral("issuenr"), text(BookFieldID::dfIssueNr));
    line(QStringLiteral("issueext"), text(dfIssueExt));
    line(QStringLiteral("barcode"), text(BookFieldID::dfISBN));
    line(QStringLiteral("coverfront"), EscapeURLChars(text(BookFieldID::dfCoverFront)));
    line(QStringLiteral("coverback"), EscapeURLChars(text(BookFieldID::dfCoverBack)));
    lookup(QStringLiteral("location"), mLocation);
    lookup(QStringLiteral("store"), mStore);
    lookup(QStringLiteral("owner"), mOwnerPerson);
    lookup(QStringLiteral("publisher"), mPublisher);
    lookup(QStringLiteral("format"), mFormat);
    // The publication date travels under the tag coverdate, which is also the tag the reader looks
    // for.
    WriteDate(QStringLiteral("coverdate"), mPublicationDate, stream, xmlType, idOnly);
    WriteDate(QStringLiteral("purchasedate"), mPurchaseDate, stream, xmlType, idOnly);
    WriteDate(QStringLiteral("readingdate"), mReadingDate, stream, xmlType, idOnly);
    // The count of readings shrinks to a flag: a comic read 3 times is sent as "1". When it comes
    // back the reader takes the larger of 3 and 1, so the 3 survives. A "0" or a missing element
    // sets the count to 0.
    WriteXMLAttrElement(QStringLiteral("readit"), text(dfReadIt), QStringLiteral("boolvalue"), Flag(mReadTimes > 0),
                        stream);
    line(QStringLiteral("index"), text(kFieldIndex));
    // The number in listid is what the reader goes by; the name in the text is consulted only if
    // listid is empty.
    WriteXMLAttrElement(QStringLiteral("collectionstatus"), CollectionStatusName(CollectionStatus()),
                        QStringLiteral("listid"), QString::number(CollectionStatus()), stream);
    WritePriceElement(QStringLiteral("purchaseprice"), mPurchasePrice, stream);
    WriteXMLLine(QStringLiteral("<mainsection>"), stream);
    main->AddToXMLFile(stream, xmlType, idOnly);
    // The series sits inside the main section, after the section's own fields, and its wrapper is
    // written even for a comic without one. That matters on reading: an empty series element means
    // "no series" and clears it, while a missing element would leave the old series in place. The
    // series is written with idOnly false, as its names are needed to find it again.
    WriteXMLLine(QStringLiteral("<series>"), stream);
    if (TSeriesLookupItem* series = main->Series())
        series->AddToXMLFile(stream, xmlType, false);
    WriteXMLLine(QStringLiteral("</series>"), stream);
    WriteXMLLine(QStringLiteral("</mainsection>"), stream);
    WriteRefList(QStringLiteral("tags"), QStringLiteral("tag"), mTag, stream, xmlType, idOnly);
    line(QStringLiteral("quantity"), text(dfQuantity));
    lookup(QStringLiteral("seriesgroup"), mSeriesGroup);
    lookup(QStringLiteral("edition"), mEdition);
    lookup(QStringLiteral("crossover"), mCrossover);
    lookup(QStringLiteral("storyarc"), mStoryArc);
    lookup(QStringLiteral("imprint"), mImprint);
    lookup(QStringLiteral("age"), mAge);
    WritePriceElement(QStringLiteral("coverprice"), mCoverPrice, stream);
    WriteDate(QStringLiteral("releasedate"), mReleaseDate, stream, xmlType, idOnly);
    WriteAddedDateToXMLFile(mDateAdded, stream);
    line(QStringLiteral("gradernotes"), text(dfGraderNotes));
    lookup(QStringLiteral("gradingcompany"), mGradingCompany);
    WriteXMLAttrElement(QStringLiteral("iskeycomic"), KeyComicName(mKeyComic), QStringLiteral("listid"),
                        QString::number(mKeyComic), stream);
    line(QStringLiteral("keycomicreason"), text(dfKeyComicReason));
    WriteRefList(QStringLiteral("keycategories"), QStringLiteral("keycategory"), KeyCategoryToRead(), stream, xmlType,
                 idOnly);
    WriteRefList(QStringLiteral("signees"), QStringLiteral("signee"), SignedByToRead(), stream, xmlType, false);
    WriteXMLAttrElement(QStringLiteral("isslabbed"), text(dfSlabbed), QStringLiteral("boolvalue"),
                        QString::number(mSlabbed), stream);
    lookup(QStringLiteral("grade"), DynGrade());
    WritePriceElement(QStringLiteral("currentprice"), mCurrentPrice, stream);
    lookup(QStringLiteral("language"), mLanguage);
    lookup(QStringLiteral("country"), mCountry);
    WriteRefList(QStringLiteral("genres"), QStringLiteral("genre"), mGenre, stream, xmlType, idOnly);
    WritePriceElement(QStringLiteral("soldprice"), mSoldPrice, stream);
    WriteDate(QStringLiteral("solddate"), mSoldDate, stream, xmlType, idOnly);
    WriteDate(QStringLiteral("baggeddate"), mBaggedDate, stream, xmlType, idOnly);
    line(QStringLiteral("slabcertnumber"), text(dfCertNumber));
    WriteXMLAttrElement(QStringLiteral("customlabel"), text(dfCustomLabel), QStringLiteral("labelidentifier"),
                        mCustomLabel, stream);
    WriteXMLAttrElement(QStringLiteral("pagequality"), PageQualityName(mPageQuality), QStringLiteral("id"),
                        QString::number(mPageQuality), stream);
    // The label type is translated to a list id before it is written, and the reader translates it
    // back with LabelTypeOfListId. The two mappings must stay inverses of each other; writing
    // mLabelType itself would break the round trip wherever they differ.
    WriteXMLAttrElement(QStringLiteral("slablabel"), LabelTypeName(mLabelType), QStringLiteral("id"),
                        QString::number(LabelTypeListId(mLabelType)), stream);
    // This state goes along with the credits so that the reader can restore it, and with it the
    // rule that a user's own list is not overwritten during an update. The characters below work
    // the same way.
    const bool customCredits = main->Credits().IsCustom();
    WriteXMLAttrElement(QStringLiteral("usecustomcreators"), BoolToYesNo(customCredits), QStringLiteral("boolvalue"),
                        Flag(customCredits), stream);
    WriteRefList(QStringLiteral("credits"), QStringLiteral("credit"), main->Credits(), stream, xmlType, idOnly);
    const bool customCharacters = main->Characters().IsCustom();
    WriteXMLAttrElement(QStringLiteral("usecustomcharacters"), BoolToYesNo(customCharacters),
                        QStringLiteral("boolvalue"), Flag(customCharacters), stream);
    WriteRefList(QStringLiteral("characters"), QStringLiteral("character"), main->Characters(), stream, xmlType,
                 idOnly);
    lookup(QStringLiteral("covrprice"), &mCovrPrice);
    WriteXMLLine(QStringLiteral("<links>"), stream);
    // Only links of the URL type go to the service. Other entries of mLinks are passed over, and
    // the wrapper is written even if none is left.
    for (TDataItem* entry : mLinks)
        if (auto* link = dynamic_cast<TTypedURLItem*>(entry); link && link->URLType() == kURLTypeURL)
            TDataItem::AddElementToXMLFile(QStringLiteral("link"), link, stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</links>"), stream);
    AddLoansToXml(stream, xmlType, idOnly);
    AddCollectionToXml(stream, xmlType, idOnly);
}

// --- Reading ---

namespace {

// The item element of a reply: the first element below the node with the
// open collection's item tag; null when there is none.
TXmlElement ItemElementBelow(const TXmlElement& node, TRootItem* fallbackRoot)
{
    // The open collection decides the tag even when the comic belongs to another one; the comic's
    // own root is asked only when no collection is open. With neither, the null element makes the
    // caller choose its own fallback.
    TRootItem* root = CurrentRoot() ? CurrentRoot() : fallbackRoot;
    return root ? node.FindElement(root->getXMLItemTag(), false) : TXmlElement();
}

// The series a "series" element of the service names: this collection's
// series of both names; else the open collection's, copied over so that the
// comic never refers to another collection's series; else a new one. Nil
// for an element without a name.
TSeriesLookupItem* ServiceSeries(const TXmlElement& element, TBookItemRoot& root)
{
    // The sort name defaults to the display name, so an element that gives just "X" is searched as
    // the pair "X" and "X". A series stored here with another sort name is not the same series to
    // this search.
    const QString displayName = Direct(element, QStringLiteral("displayname"));
    QString sortName = Direct(element, QStringLiteral("sortname"));
    if (sortName.isEmpty())
        sortName = displayName;
    TSeriesLookupList* list = root.SeriesList();
    if (auto* own = dynamic_cast<TSeriesLookupItem*>(list->FindLookupItemByNames(displayName, sortName)))
        return own;
    auto* open = dynamic_cast<TComicRoot*>(CurrentRoot());
    // The open collection is searched only if it is a different one. If it were the comic's own,
    // the search that just failed would be repeated in the same list.
    if (open && open != &root && open->SeriesList()) {
        if (auto* other = dynamic_cast<TSeriesLookupItem*>(
                open->SeriesList()->FindLookupItemByNames(displayName, sortName)))
            return AdoptSeries(*other, root);
    }
    // A series made here has just its display name at first; the caller loads the element's other
    // fields into it right afterwards.
    return dynamic_cast<TSeriesLookupItem*>(list->AddItemByName(displayName, true));
}

void ReadServiceMainSection(TComic& comic, const TXmlElement& section)
{
    TComicSection* main = comic.MainComicSection();
    // The fields of the section follow one rule: a missing element keeps the value, while an empty
    // one overwrites it, with empty text or, for numbers, with 0.
    if (HasDirect(section, QStringLiteral("title")))
        main->SetTitle(Direct(section, QStringLiteral("title")));
    if (HasDirect(section, QStringLiteral("subtitle")))
        main->SetSubTitle(Direct(section, QStringLiteral("subtitle")));
    // The same rule by another route: this helper returns kIgnoreValue for "leave it alone", so an
    // empty sort title still gets through and clears the stored one.
    if (const QString sortTitle = GetXMLElementTextOrIgnore(section, QStringLiteral("titlesort"), true);
        sortTitle != kIgnoreValue)
        main->SetTitleSort(sortTitle);
    if (HasDirect(section, QStringLiteral("myrating")))
        main->SetMyRating(XmlIntegerOr(Direct(section, QStringLiteral("myrating")), 0));
    if (HasDirect(section, QStringLiteral("notes")))
        main->SetNotes(GetXMLCDataElementText(section, QStringLiteral("notes"), false));
    if (HasDirect(section, QStringLiteral("plot")))
        main->SetPlot(GetXMLCDataElementText(section, QStringLiteral("plot"), false));
    if (HasDirect(section, QStringLiteral("pagecount")))
        main->SetPageCount(XmlIntegerOr(Direct(section, QStringLiteral("pagecount")), 0));

    // The texts and numbers above are already taken over at this point. Only the series needs a
    // collection, because it has to live in a collection's list.
    const TXmlElement seriesElement = section.FindElement(QStringLiteral("series"), false);
    auto* root = dynamic_cast<TBookItemRoot*>(comic.MyRoot());
    if (seriesElement.isNull() || !root)
        return;
    TSeriesLookupItem* series = ServiceSeries(seriesElement, *root);
    // Set even when it is null, so that a series element without a name removes the series from
    // the comic.
    main->SetSeries(series);
    if (!series)
        return;
    // The link the user made to the online series stays.
    const int linkedID = series->KvxSeriesID();
    // This can overwrite the series' online id, which is why the id was saved before the call.
    // With a saved 512 and a 77 from the service, 512 is put back; with a saved id of 0 or below,
    // whatever the load left stays. The series is shared, so the fields loaded here change for
    // every comic that refers to it.
    series->LoadTesselFieldsFromXMLNode(seriesElement);
    if (linkedID > 0)
        series->SetKvxSeriesID(linkedID);
}

} // namespace

// Two starting points are used: item for values that are its direct children, and node for
// searches that go deeper. Missing data is not handled uniformly. Pick lists, prices, status and
// key state keep their value, whereas plain texts such as the barcode, issue extension, grader
// notes and certificate number are overwritten and become empty. A partial reply therefore clears
// those texts.
void TComic::LoadTesselFieldsFromXMLNode(const TXmlElement& node)
{
    // The node may be a whole reply or the item element itself. If no item element lies below it,
    // the node is taken as the item.
    TXmlElement item = ItemElementBelow(node, MyRoot());
    if (item.isNull())
        item = node;
    auto* root = dynamic_cast<TBookItemRoot*>(MyRoot());
    TComicRoot* comicRoot = ComicRoot();
    TComicSection* main = MainComicSection();
    // The pick lists of a comic without a collection are none.
    const auto bookList = [root](auto list) -> TLookupList* { return root ? (root->*list)() : nullptr; };
    // Getters of the comic collection go through here, those of the general book collection
    // through bookList; a comic whose root is not a comic root has the second kind but not the
    // first. The auto parameter lets getters with different list types pass, as long as the result
    // converts to TLookupList*.
    const auto comicList = [comicRoot](auto list) -> TLookupList* {
        return comicRoot ? (comicRoot->*list)() : nullptr;
    };

    // 1-3: the data item's service fields, the ids, hash, index and barcode.
    TBookItem::LoadTesselFieldsFromXMLNode(item);
    // A missing, unreadable or zero id leaves the known link alone. LinkFromXMLNode differs here:
    // it takes over whatever it reads, 0 included.
    if (const int comicID = XmlIntegerOr(Direct(item, QStringLiteral("qzcomicid")), 0); comicID > 0)
        mQZComicID = comicID;
    SetStoredTesselHash(Direct(item, QStringLiteral("hash")));
    // A missing or unreadable index becomes -1, which replaces the old index and cannot be
    // confused with a real 0.
    SetIndex(XmlIntegerOr(Direct(item, QStringLiteral("index")), -1));
    mISBN = Direct(item, QStringLiteral("barcode"));

    // 4: the main section and its series.
    if (const TXmlElement section = node.FindElement(QStringLiteral("mainsection"), false); !section.isNull())
        ReadServiceMainSection(*this, section);

    // 5-7: characters, credits, issue.
    ReadServiceCreditList(*this, item, QStringLiteral("usecustomcharacters"), QStringLiteral("characters"),
                          QStringLiteral("character"), main->Characters());
    ReadServiceCreditList(*this, item, QStringLiteral("usecustomcreators"), QStringLiteral("credits"),
                          QStringLiteral("credit"), main->Credits());
    mIssueExt = Direct(item, QStringLiteral("issueext"));
    // A missing or unreadable number is stored as kNoIssueNr, the same marker
    // LoadFromXMLMatchIssueNode uses, and not as a made-up issue number.
    mIssueNr = XmlIntegerOr(Direct(item, QStringLiteral("issuenr")), kNoIssueNr);

    // 8-12: location, publication date, publisher, status, owner.
    ReadSortPickList(node, QStringLiteral("location"), bookList(&TBookItemRoot::LocationList),
                     [this](TSortLookupItem* value) { mLocation = value; });
    LoadPartialDateFromXMLChild(item, QStringLiteral("coverdate"), true, mPublicationDate);
    ReadPickList<TURLLookupItem>(node, QStringLiteral("publisher"), bookList(&TBookItemRoot::PublisherList),
                                 [this](TURLLookupItem* value) { mPublisher = value; });
    // The attribute comes first because the text may hold the status name instead of its number.
    // Only when both are empty does the status stay as it was.
    QString status = GetXMLChildAttribute(item, QStringLiteral("collectionstatus"), QStringLiteral("listid"));
    if (status.isEmpty())
        status = Direct(item, QStringLiteral("collectionstatus"));
    if (!status.isEmpty()) {
        // A number outside the states would index past the state names.
        const int number = XmlIntegerOr(status, csInCollection);
        // Valid numbers run from 0 to kCollectionStatusCount - 1. A number such as -1 or
        // kCollectionStatusCount itself falls back to csInCollection, and so does text that is no
        // number, for example a status given by name alone.
        SetCollectionStatus(number >= 0 && number < kCollectionStatusCount ? static_cast<TCollectionStatus>(number)
                                                                           : csInCollection);
    }
    ReadPickList<TPersonLookupItem>(node, QStringLiteral("owner"), bookList(&TBookItemRoot::OwnerList),
                                    [this](TPersonLookupItem* value) { mOwnerPerson = value; });

    // 13-17: prices, store, format, purchase date, read state, reading date.
    if (!Direct(item, QStringLiteral("coverprice")).isEmpty())
        mCoverPrice = GetXMLElementPrice(item, QStringLiteral("coverprice"), true);
    // Empty or missing text keeps the stored price. The "0" that WritePriceElement writes for no
    // price is not empty, so it passes this test and is read like a real amount. The other prices
    // below follow the same pattern.
    if (!Direct(item, QStringLiteral("purchaseprice")).isEmpty())
        mPurchasePrice = GetXMLElementPrice(item, QStringLiteral("purchaseprice"), true);
    ReadSortPickList(node, QStringLiteral("store"), bookList(&TBookItemRoot::StoreList),
                     [this](TSortLookupItem* value) { mStore = value; });
    ReadSortPickList(node, QStringLiteral("format"), bookList(&TBookItemRoot::FormatList),
                     [this](TSortLookupItem* value) { mFormat = value; });
    LoadPartialDateFromXMLChild(item, QStringLiteral("purchasedate"), true, mPurchaseDate);
    // The service knows read or not read: a read comic keeps the times the
    // user counted here.
    if (GetXMLChildAttribute(item, QStringLiteral("readit"), QStringLiteral("boolvalue")) == QLatin1String("1"))
        mReadTimes = std::max(mReadTimes, 1);
    else
        mReadTimes = 0;
    LoadPartialDateFromXMLChild(item, QStringLiteral("readingdate"), true, mReadingDate);

    // 18-24: tags, quantity, the comic pick lists, grading and key data.
    if (const TXmlElement tags = node.FindElement(QStringLiteral("tags"), false); !tags.isNull())
        mTag.LoadLookupItemRefListFromXMLNode(tags, QStringLiteral("tag"), true);
    // As with the index, a missing quantity is stored as -1 and not kept, so it stays distinct
    // from a quantity of 0.
    mQuantity = XmlIntegerOr(Direct(item, QStringLiteral("quantity")), -1);
    ReadSortPickList(node, QStringLiteral("seriesgroup"), comicList(&TComicRoot::SeriesGroupList),
                     [this](TSortLookupItem* value) { mSeriesGroup = value; });
    ReadSortPickList(node, QStringLiteral("edition"), comicList(&TComicRoot::EditionList),
                     [this](TSortLookupItem* value) { mEdition = value; });
    ReadSortPickList(node, QStringLiteral("crossover"), comicList(&TComicRoot::CrossoverList),
                     [this](TSortLookupItem* value) { mCrossover = value; });
    ReadSortPickList(node, QStringLiteral("storyarc"), comicList(&TComicRoot::StoryArcList),
                     [this](TSortLookupItem* value) { mStoryArc = value; });
    ReadSortPickList(node, QStringLiteral("imprint"), comicList(&TComicRoot::ImprintList),
                     [this](TSortLookupItem* value) { mImprint = value; });
    ReadSortPickList(node, QStringLiteral("age"), comicList(&TComicRoot::AgeList),
                     [this](TSortLookupItem* value) { mAge = value; });
    mGraderNotes = Direct(item, QStringLiteral("gradernotes"));
    ReadSortPickList(node, QStringLiteral("gradingcompany"), comicList(&TComicRoot::GradingCompanyList),
                     [this](TSortLookupItem* value) { mGradingCompany = value; });
    // An empty or missing listid keeps the key state, while an attribute that is present but
    // unreadable sets it to 0.
    if (const QString key = GetXMLChildAttribute(item, QStringLiteral("iskeycomic"), QStringLiteral("listid"));
        !key.isEmpty())
        SetKeyComic(XmlIntegerOr(key, 0));
    if (const TXmlElement categories = node.FindElement(QStringLiteral("keycategories"), false); !categories.isNull())
        KeyCategory().LoadLookupItemRefListFromXMLNode(categories, QStringLiteral("keycategory"), true);
    mKeyComicReason = Direct(item, QStringLiteral("keycomicreason"));

    // 25-29: signers, slab, grade, current price, release and added dates.
    if (const TXmlElement signees = node.FindElement(QStringLiteral("signees"), false); !signees.isNull())
        SignedBy().LoadTesselLookupItemRefListFromXML(signees, QStringLiteral("signee"));
    // The element's presence decides whether the state changes at all. Once it is there, an
    // attribute value other than "1", an empty one included, unchecks the slab.
    if (HasDirect(item, QStringLiteral("isslabbed")))
        mSlabbed = GetXMLChildAttribute(item, QStringLiteral("isslabbed"), QStringLiteral("boolvalue"))
                           == QLatin1String("1")
                       ? cbChecked
                       : cbUnchecked;
    // The grade is found by its rating text. It stays as it was if that text is empty, if no comic
    // collection is open, or if the open one has no grade list.
    if (const TXmlElement grade = node.FindElement(QStringLiteral("grade"), false); !grade.isNull()) {
        const QString rating = Direct(grade, QStringLiteral("rating"));
        auto* open = dynamic_cast<TComicRoot*>(CurrentRoot());
        if (!rating.isEmpty() && open && open->DynGradeList())
            SetGrade(open->DynGradeList()->GetGradeByName(rating));
    }
    if (!Direct(item, QStringLiteral("currentprice")).isEmpty())
        mCurrentPrice = GetXMLElementPrice(item, QStringLiteral("currentprice"), true);
    LoadPartialDateFromXMLChild(item, QStringLiteral("releasedate"), true, mReleaseDate);
    // The time sits one level deeper than the other values, in a timestamp child. Without an
    // addeddate element the comic keeps the date it was added here.
    if (const TXmlElement added = item.FindElement(QStringLiteral("addeddate"), false); !added.isNull())
        mDateAdded = GetXMLElementUnixTime(added, QStringLiteral("timestamp"), true);

    // 30-32: language, country, genres, sale.
    ReadSortPickList(node, QStringLiteral("language"), bookList(&TBookItemRoot::LanguageList),
                     [this](TSortLookupItem* value) { mLanguage = value; });
    ReadSortPickList(node, QStringLiteral("country"), bookList(&TBookItemRoot::CountryList),
                     [this](TSortLookupItem* value) { mCountry = value; });
    if (const TXmlElement genres = node.FindElement(QStringLiteral("genres"), false); !genres.isNull())
        mGenre.LoadLookupItemRefListFromXMLNode(genres, QStringLiteral("genre"), true);
    if (!Direct(item, QStringLiteral("soldprice")).isEmpty())
        mSoldPrice = GetXMLElementPrice(item, QStringLiteral("soldprice"), true);
    LoadPartialDateFromXMLChild(item, QStringLiteral("solddate"), true, mSoldDate);
    LoadPartialDateFromXMLChild(item, QStringLiteral("baggeddate"), true, mBaggedDate);

    // 33-37: slab label data and the market value.
    mCustomLabel = GetXMLChildAttribute(item, QStringLiteral("customlabel"), QStringLiteral("labelidentifier"));
    // Follows the key state's rule: no id keeps the page quality, an unreadable id sets 0.
    if (const QString quality = GetXMLChildAttribute(item, QStringLiteral("pagequality"), QStringLiteral("id"));
        !quality.isEmpty())
        SetPageQuality(XmlIntegerOr(quality, 0));
    if (const QString label = GetXMLChildAttribute(item, QStringLiteral("slablabel"), QStringLiteral("id"));
        !label.isEmpty()) {
        // The id is a list id and not the label type itself, so it is mapped back first. A
        // negative result means the id has no label type here, and the comic keeps the one it has.
        if (const int labelType = LabelTypeOfListId(XmlIntegerOr(label, 0)); labelType >= 0)
            SetLabelType(labelType);
    }
    mCertNumber = Direct(item, QStringLiteral("slabcertnumber"));
    // The market value is a data item of its own and reads its fields from its own element;
    // without that element it is left untouched.
    if (const TXmlElement value = item.FindElement(QStringLiteral("covrprice"), false); !value.isNull())
        mCovrPrice.LoadTesselFieldsFromXMLNode(value);

    // 38: links, loans and the sub-collection.
    if (const TXmlElement links = node.FindElement(QStringLiteral("links"), false); !links.isNull())
        mLinks.LoadDataListFromXMLNode(links, QStringLiteral("link"), true);
    LoadLoansFromXml(node);
    LoadCollectionFromXml(node, true);
}

// Takes over identity only: the base item's link data and the two online ids. Unlike the full load
// it does not fall back to the node itself, so a reply without an item element changes nothing.
void TComic::LinkFromXMLNode(const TXmlElement& node)
{
    const TXmlElement item = ItemElementBelow(node, MyRoot());
    if (item.isNull())
        return;
    TBookItem::LinkFromXMLNode(item);
    // The old ids are replaced even if the reply has none, in which case they become 0.
    mQZComicID = XmlIntegerOr(Direct(item, QStringLiteral("qzcomicid")), 0);
    // Read through SeriesIdOf because this text may have the two-number form: "12 (34)" gives 12.
    mQZSeriesID = SeriesIdOf(Direct(item, QStringLiteral("qzseriesid")));
}

void TComic::LoadFromXMLMatchIssueNode(const TXmlElement& node, const QString& seriesName)
{
    // "series|comic", or the series id alone.
    const QString ids = Direct(node, QStringLiteral("id"));
    // For "345|6789" the bar is at position 3, so the series id is 345 and the comic id 6789. For
    // "345" there is no bar, indexOf gives -1, and the comic id is 0. For "345|" the part after
    // the bar is empty and the comic id is 0 as well.
    const qsizetype bar = ids.indexOf(QLatin1Char('|'));
    mQZSeriesID = XmlIntegerOr(bar < 0 ? ids : ids.left(bar), 0);
    mQZComicID = bar < 0 ? 0 : XmlIntegerOr(ids.mid(bar + 1), 0);
    mIssueNr = XmlIntegerOr(Direct(node, QStringLiteral("issuenr")), kNoIssueNr);
    mIssueExt = Direct(node, QStringLiteral("issueext"));
    auto* root = dynamic_cast<TBookItemRoot*>(MyRoot());
    // The ids, issue number and extension are set by now. Title, series, edition and format are
    // left as they were for a comic without a collection.
    if (!root)
        return;
    if (TComicSection* main = MainComicSection()) {
        main->SetTitle(Direct(node, QStringLiteral("issuetitle")));
        // The series name comes from the caller and not from the issue node. The value is looked
        // up in the collection of this comic, so the comic refers to its own list.
        main->SetSeries(dynamic_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(seriesName)));
    }
    if (TComicRoot* comicRoot = ComicRoot())
        mEdition = comicRoot->EditionList()->GetLookupItemByName(Direct(node, QStringLiteral("issueedition")));
    mFormat = root->FormatList()->GetLookupItemByName(Direct(node, QStringLiteral("issueformat")));
}

// The results go into the XML and not into the comic: persons and characters this collection
// already knows get their stored online id written into their elements. Code that reads the same
// node afterwards finds those ids there. The node is changed even though it is passed as const.
void TComic::LoadCreatorCharacterIDsFromXMLNode(const TXmlElement& node)
{
    TXmlElement item = ItemElementBelow(node, MyRoot());
    if (item.isNull())
        item = node;
    auto* root = dynamic_cast<TBookItemRoot*>(MyRoot());
    // The meta info is needed to turn a credit's role id into a field, so without it nothing is
    // done, for characters either.
    if (!root || !root->MetaInfo())
        return;
    TComicSection* main = MainComicSection();
    const QString onlineIdTag = QStringLiteral("almanexid");

    TAlmanexCreditList& credits = main->Credits();
    if (const TXmlElement list = item.FindElement(QStringLiteral("credits"), false);
        !list.isNull() && !credits.Updating()) {
        // The block is entered only while the list is not updating, so setting the state back to
        // false at the end restores what was there before.
        credits.SetUpdating(Updating());
        const TDataFieldList& fields = root->MetaInfo()->FieldList();
        for (const TXmlElement& credit : list.ChildElements(QStringLiteral("credit"))) {
            // The role's field decides which person list is searched. A person known under one
            // role is not found through another role whose field uses a different list. A credit
            // with an unknown role is skipped and its element stays unchanged.
            TDataField* role = fields.FindFieldByIDString(
                GetXMLChildAttribute(credit, QStringLiteral("role"), QStringLiteral("id")));
            TLookupList* persons = role ? root->LookupListFromField(role) : nullptr;
            const TXmlElement person = credit.FirstChildElement(QStringLiteral("person"));
            if (!persons || person.isNull())
                continue;
            const QString name = Direct(person, QStringLiteral("displayname")).trimmed();
            // The search only finds and does not create, so an unfamiliar name in the reply adds
            // no person to the collection. An empty name is not searched at all.
            auto* known = name.isEmpty() ? nullptr
                                         : dynamic_cast<TAlmanexPersonLookupItem*>(persons->FindLookupItemByName(name));
            // Only a positive stored id is written, and it then replaces an id the reply already
            // had. Otherwise the reply's own value stays.
            if (known && known->AlmanexId() > 0)
                SetChildText(person, onlineIdTag, QString::number(known->AlmanexId()));
        }
        credits.SetUpdating(false);
    }

    TAlmanexCharacterCreditList& characters = main->Characters();
    TAlmanexCharacterLookupList* characterList = root->CharactersList();
    if (const TXmlElement list = item.FindElement(QStringLiteral("characters"), false);
        !list.isNull() && !characters.Updating() && characterList) {
        characters.SetUpdating(Updating());
        for (const TXmlElement& element : list.ChildElements(QStringLiteral("character"))) {
            // Read into a loose item: the reply must not add characters here.
            TAlmanexCharacterLookupItem probe(characterList, characterList);
            // Characters are matched by comparing a loaded item, not by display name as persons
            // are. The probe is built anew for each element, so nothing read from one character
            // carries over to the next.
            probe.LoadFromXMLNode(element, true);
            auto* known = dynamic_cast<TAlmanexCharacterLookupItem*>(characterList->FindEquivalent(&probe));
            if (known && known->AlmanexId() > 0)
                SetChildText(element, onlineIdTag, QString::number(known->AlmanexId()));
        }
        characters.SetUpdating(false);
    }
}
