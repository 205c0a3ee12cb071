// The comic root's answers to the generic root: product strings and
// versions, fields, XML tags and paths, template texts, link kinds, the
// series backdrop rule, the phone app's pick lists, the custom slab labels
// and the merge of another collection file.
#include "comic/ComicFieldIDs.h"
#include "comic/cComicLookups.h"
#include "comic/cComicRoot.h"
#include "global/dGlobal.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cRootItemMerge.h"

#include <unordered_map>

namespace {

// Supplies the comic-specific values that a generic collection root asks for: texts, field ids,
// XML paths, image fields and pick lists. Most answers are constants, while several methods let
// TBookItemRoot answer or act first and then add to it, or fall back on it when the comic has no
// answer of its own. XML paths come from one table built on first use, in which a credit role is
// found by a predicate on its role id. Preferences and the global module may be absent, so the
// methods that read them have a path without them.
QString Credit(const char* role)
{
    return QStringLiteral("mainsection/credits/credit[./role[@id='%1']]").arg(QLatin1String(role));
}

// The comic's own XML paths of list type 2, relative to a comic element.
const std::unordered_map<int, QString>& ComicXmlPaths()
{
    using namespace ComicFieldID;
    // Built once, on the first call, and only read afterwards. Each key may stand here once, since
    // a map keeps one entry per key, but two keys may share a path, as dfGrade and dfDynGrade do.
    // Credit("dfInker") gives mainsection/credits/credit[./role[@id='dfInker']], so the role is
    // matched by that text and not by the number of the constant; renaming a constant must leave
    // the string alone.
    static const std::unordered_map<int, QString> paths = {
        {dfArtist, Credit("dfArtist")},
        {dfInker, Credit("dfInker")},
        {dfColorist, Credit("dfColorist")},
        {dfLetterer, Credit("dfLetterer")},
        {dfPenciler, Credit("dfPenciler")},
        {70, QStringLiteral("allcreators")},
        {dfComicSubtitle, QStringLiteral("subtitle")},
        {dfComicPlot, QStringLiteral("plot")},
        {dfComicPagecount, QStringLiteral("pagecount")},
        {dfWriter, Credit("dfWriter")},
        {dfColor, QStringLiteral("mainsection/color")},
        {dfAge, QStringLiteral("age")},
        {dfSeriesGroup, QStringLiteral("seriesgroup")},
        {dfEdition, QStringLiteral("edition")},
        {dfIssueExt, QStringLiteral("issueext")},
        {dfIssue, QStringLiteral("issue")},
        {dfQuantity, QStringLiteral("quantity")},
        {dfSeparator, Credit("dfSeparator")},
        {dfCoverInker, Credit("dfCoverInker")},
        {dfCoverColorist, Credit("dfCoverColorist")},
        {dfCoverPenciler, Credit("dfCoverPenciler")},
        {dfCoverSeparator, Credit("dfCoverSeparator")},
        {dfQZComicID, QStringLiteral("qzcomicid")},
        {dfDynSerieLetter, QStringLiteral("seriefirstletter")},
        {dfQZSeriesID, QStringLiteral("qzseriesid")},
        {dfPlotter, Credit("dfPlotter")},
        {dfScripter, Credit("dfScripter")},
        {dfLayouts, Credit("dfLayouts")},
        {dfPainter, Credit("dfPainter")},
        {dfEditorInChief, Credit("dfEditorInChief")},
        {dfUserRole1, Credit("dfUserRole1")},
        {dfUserRole2, Credit("dfUserRole2")},
        {dfUserRole3, Credit("dfUserRole3")},
        {dfWraparoundCover, QStringLiteral("wraparoundcover")},
        {dfCrossover, QStringLiteral("crossover")},
        {dfStoryArc, QStringLiteral("storyarc")},
        {dfImprint, QStringLiteral("imprint")},
        {dfCoverPainter, Credit("dfCoverPainter")},
        {dfSubmissionDate, QStringLiteral("submissiondate")},
        {dfFullTitle, QStringLiteral("fulltitle")},
        {dfReleaseDate, QStringLiteral("releasedate")},
        {dfReleaseYear, QStringLiteral("releaseyear")},
        {dfReadingDate, QStringLiteral("readingdate")},
        {dfReadingYear, QStringLiteral("readingdate/year")},
        {dfReadTimes, QStringLiteral("readtimes")},
        {dfReadIt, QStringLiteral("readit")},
        {dfPreviewArt, QStringLiteral("previewart")},
        {dfTPB, QStringLiteral("tradepaperback")},
        {dfGraderNotes, QStringLiteral("gradernotes")},
        {dfGradingcompany, QStringLiteral("gradingcompany")},
        {dfKeyComic, QStringLiteral("iskeycomic")},
        {dfKeyComicReason, QStringLiteral("keycomicreason")},
        {dfSignedBy, QStringLiteral("signees/signee")},
        {dfGrade, QStringLiteral("grade")},
        {dfDynGrade, QStringLiteral("grade")},
        {dfDynKeyComic, QStringLiteral("dynkeycomic")},
        {dfSlabbed, QStringLiteral("slabbed")},
        {dfDynSlabbed, QStringLiteral("dynslabbed")},
        {dfSoldPrice, QStringLiteral("soldprice")},
        {dfSoldDate, QStringLiteral("solddate")},
        {dfBaggedDate, QStringLiteral("baggeddate")},
        {dfCertNumber, QStringLiteral("slabcertnumber")},
        // The comic XML writes the bagged date under "baggeddate", so its
        // year stands where the sold date's does.
        {dfBaggedYear, QStringLiteral("baggeddate/year")},
        {dfSoldYear, QStringLiteral("solddate/year")},
        {dfKeyCategory, QStringLiteral("keycategories/keycategory")},
        {dfDynSigned, QStringLiteral("dynsigned")},
        {dfLabelType, QStringLiteral("slablabel")},
        {dfCustomLabel, QStringLiteral("customlabel")},
        {dfPageQuality, QStringLiteral("pagequality")},
        {dfDynLabelType, QStringLiteral("dynslablabel")},
        {dfDynPageQuality, QStringLiteral("dynpagequality")},
    };
    return paths;
}

} // namespace

TDataListBase* TComicRoot::GetQuickSearchList()
{
    // A preference of -1 selects the series list. With another value, or with no preferences
    // loaded, the generic root chooses.
    if (Prefs && Prefs->QuickSearchFieldID() == -1)
        return SeriesList();
    return TBookItemRoot::GetQuickSearchList();
}

int TComicRoot::GetQuickSearchAnyFieldID()
{
    return BookFieldID::dfSeries;
}

QString TComicRoot::GetFileTypeName()
{
    // With the English text this gives "Comic Collections (*.ikv)". The bracket is opened inside
    // the translated text and closed here, so a translation has to end in "(*." as well.
    return LangText(QStringLiteral("IDS_14"), QStringLiteral("Comic Collections (*.")) + getFileExtension() +
           QStringLiteral(")");
}

QString TComicRoot::GetFileTypeDescription()
{
    return LangText(QStringLiteral("IDS_13"), QStringLiteral("Comic Collection"));
}

QString TComicRoot::GetAppStr()
{
    return QStringLiteral("Comic");
}

int TComicRoot::GetiPhoneAppVersion()
{
    return 3;
}

int TComicRoot::GetAppDbVersion()
{
    // Lies above the three limits that FinalizeDbConversion tests, the highest being 2170, so an
    // appVersion of 2341 runs none of the comic conversions.
    return 2341;
}

QString TComicRoot::GetProgramName()
{
    return LangText(QStringLiteral("IDS_22"), QStringLiteral("Inkvault"));
}

QString TComicRoot::GetMainGroupname()
{
    return LangText(QStringLiteral("strkComic_MetaInfoGroup_Comic"), QStringLiteral("Comic"));
}

int TComicRoot::GetDetailsListtype()
{
    // The same list type that getListTypeName calls "story".
    return kListTypeSection;
}

QString TComicRoot::GetMainItemName()
{
    return LangText(QStringLiteral("IDS_136"), QStringLiteral("Comic"));
}

QString TComicRoot::GetMainItemPlural()
{
    return LangText(QStringLiteral("IDS_137"), QStringLiteral("Comics"));
}

int TComicRoot::GetTitleFieldID()
{
    return BookFieldID::dfTitle;
}

int TComicRoot::GetFieldIDForFirstLetter()
{
    // The first letter is taken from the series, although GetTitleFieldID names dfTitle as the
    // title.
    return BookFieldID::dfSeries;
}

int TComicRoot::GetYearID()
{
    return BookFieldID::dfPurchaseYear;
}

std::vector<TCamBarcodeType> TComicRoot::GetWebCamReaderBarcodeTypes()
{
    return {TCamBarcodeType::btUA5, TCamBarcodeType::btISBN, TCamBarcodeType::btUPC12, TCamBarcodeType::btAll};
}

void TComicRoot::AddLookupListsToXMLFile(QIODevice& stream, TXMLType xmlType)
{
    // The generic lists are written for whatever XML type is asked for; the comic's pick lists
    // below follow only for xmliPhone.
    TBookItemRoot::AddLookupListsToXMLFile(stream, xmlType);
    if (xmlType != xmliPhone)
        return;
    // Captures the stream and the XML type by reference, which holds because the lambda is used
    // only inside this call. The first tag names the list and the second one entry of it.
    const auto write = [&](const char* listTag, const char* itemTag, const TDataListBase* list) {
        TDataRefList::AddElementToXMLFile(QLatin1String(listTag), QLatin1String(itemTag), list, stream, xmlType, -1,
                                          false);
    };
    write("characters", "character", CharactersList());
    write("credits", "credit", CreditList());
    write("formats", "format", FormatList());
    write("editions", "edition", mEditionList);
    write("locations", "location", LocationList());
    // The tag for one entry is "serie", without the final s, which keeps it apart from the tag of
    // the list.
    write("series", "serie", SeriesList());
    write("publishers", "publisher", PublisherList());
    write("tags", "tag", TagList());
    write("imprints", "imprint", mImprintList);
    write("storyarcs", "storyarc", mStoryArcList);
    write("crossovers", "crossover", mCrossoverList);
    write("ages", "age", mAgeList);
    write("owners", "owner", OwnerList());
    write("stores", "store", StoreList());
    write("seriesgroups", "seriesgroup", mSeriesGroupList);
    write("signees", "signee", mSignedByList);
    write("gradingcompanies", "gradingcompany", mGradingCompanyList);
}

void TComicRoot::GetTemplateIconImagePaths(QStringList& templatePaths, QStringList& iconPaths)
{
    // One resolver serves both calls, and both are handed the same two output lists, the publisher
    // keywords before the imprint keywords.
    const TTemplateIconResolver resolver = TemplateIconResolver();
    GetTemplateIconImagePathsFromKeywords(PublisherLogoKeywords(), templatePaths, iconPaths, resolver);
    GetTemplateIconImagePathsFromKeywords(ImprintLogoKeywords(), templatePaths, iconPaths, resolver);
}

void TComicRoot::LoadKVXFields()
{
    TBookItemRoot::LoadKVXFields();
    auto* global = dynamic_cast<TdmGlobal*>(dmGlobal);
    // The cast also gives null when dmGlobal is unset or is another kind of module; the custom
    // labels are then left alone, while the generic fields are already loaded.
    if (!global)
        return;
    const TDateTime lastRefresh = ComicPrefs ? ComicPrefs->LastCustomLabelRefresh() : kNoDate;
    // A TDateTime counts in days, so 1.0 is 24 hours. After a refresh at noon, a load at 11:00 the
    // next day (about 0.96) reads the saved list, and one at 13:00 (about 1.04) refreshes it.
    // Without ComicPrefs, kNoDate stands in for the last refresh.
    if (NowDateTime() - lastRefresh >= 1.0) {
        global->RefreshCustomLabelList(nullptr);
        return;
    }
    // What went wrong reading the saved list is of no use to the user here.
    QString ignored;
    global->LoadCustomLabelList(ignored);
}

QString TComicRoot::getXMLItemTag()
{
    return QStringLiteral("comic");
}

std::vector<int> TComicRoot::TextImportFieldIDs()
{
    return {BookFieldID::dfSeries, BookFieldID::dfIssueNr, ComicFieldID::dfIssueExt, BookFieldID::dfPublisher};
}

QString TComicRoot::getXMLTagName(int fieldID, TListType listType)
{
    // The table holds paths for the main list only. Other list types get an empty string at once,
    // without asking the generic root.
    if (listType != kListTypeMain)
        return QString();
    const auto& paths = ComicXmlPaths();
    // The comic's table goes first, so an entry there overrides a generic path for the same field:
    // dfIssueExt gives "issueext" from the table, and a field without an entry is passed on to
    // TBookItemRoot.
    if (const auto found = paths.find(fieldID); found != paths.end())
        return found->second;
    return TBookItemRoot::getXMLTagName(fieldID, listType);
}

void TComicRoot::AddTemplateTextsToXMLNode(TXmlElement& element)
{
    // The id is written to the XML as it stands; the key and the English text go to LangText,
    // which supplies the label.
    struct TTemplateText {
        const char* id;
        const char* key;
        const char* english;
    };
    // "ttStories" comes twice, with two keys: templates take either.
    static constexpr TTemplateText kTexts[] = {
        {"ttComicDetails", "IDS_29", "Comic Details"},
        {"ttProductDetails", "IDS_47", "Product Details"},
        {"ttPersonalDetails", "IDS_95", "Personal Details"},
        {"ttValueDetails", "ttValueDetails", ""},
        {"ttCredits", "IDS_97", ""},
        {"ttCharacters", "ttCharacters", ""},
        {"ttStories", "ttStories", ""},
        {"ttImageLinkDetails", "strImageLinkDetails", ""},
        {"ttFirst", "IDS_104", "First"},
        {"ttPrev", "IDS_113", "Previous"},
        {"ttUp", "IDS_123", "Up"},
        {"ttNext", "IDS_128", "Next"},
        {"ttLast", "IDS_133", "Last"},
        {"ttStories", "strStories", ""},
    };
    // Appends one "field" element holding an id and a label. The row for ttFirst, for example,
    // becomes a field with id "ttFirst" and, in English, the label "First".
    const auto add = [&element](const QString& id, const QString& label) {
        TXmlElement field = element.AppendChild(QStringLiteral("field"));
        field.SetAttribute(QStringLiteral("id"), id);
        field.SetAttribute(QStringLiteral("label"), label);
    };
    for (const TTemplateText& text : kTexts)
        add(QLatin1String(text.id), LangText(QLatin1String(text.key), QString::fromUtf8(text.english)));
    // Comes after the 14 rows of the table as the 15th field, because its label is a user setting
    // and not a language text. Without preferences the field is still written, with an empty
    // label.
    add(QStringLiteral("ttUserDefined"), Prefs ? Prefs->UserDefinedTitle() : QString());
}

std::unique_ptr<TRootItem> TComicRoot::CreateRootItem()
{
    return std::make_unique<TComicRoot>();
}

bool TComicRoot::MergeFromFile(const QString& fileName, TCollectionObject* collection)
{
    // The second root belongs to this method and is destroyed on return; MergeRootFromFile only
    // borrows it. Nothing merged into this root may go on pointing into the other one.
    std::unique_ptr<TRootItem> other = CreateRootItem();
    return MergeRootFromFile(*this, other.get(), fileName, collection);
}

std::vector<int> TComicRoot::GetOrphanedImagesFields()
{
    // Holds the four fields of GetTemplateImagesFields and four more. Check both lists when a
    // comic gains another image field.
    return {BookFieldID::dfCoverFront, BookFieldID::dfCoverBack, ComicFieldID::dfPreviewArt,
            BookFieldID::dfBackDrop,  2006,                      kFieldThumbFilePath,
            MetaFieldID::lfItemImagePath, MetaFieldID::lfItemTemplateImagePath};
}

std::vector<int> TComicRoot::GetTemplateImagesFields()
{
    return {BookFieldID::dfCoverFront, BookFieldID::dfCoverBack, BookFieldID::dfBackDrop, ComicFieldID::dfPreviewArt};
}

QString TComicRoot::getFileExtension()
{
    // Given without a dot, because GetFileTypeName puts "*." before it.
    return QStringLiteral("ikv");
}

QString TComicRoot::getListTypeName(TListType listType)
{
    // Only the section list has a comic name; the other list types keep the generic one.
    if (listType == kListTypeSection)
        return QStringLiteral("story");
    return TBookItemRoot::getListTypeName(listType);
}

QString TComicRoot::DetermineURLType(const QString& fileExtension)
{
    static const QStringList kMovies = {
        QStringLiteral(".AVI"), QStringLiteral(".QT"),  QStringLiteral(".MOV"), QStringLiteral(".MPEG"),
        QStringLiteral(".MPG"), QStringLiteral(".MP2"), QStringLiteral(".MP3"), QStringLiteral(".MP4"),
        QStringLiteral(".WMA"), QStringLiteral(".WMV"), QStringLiteral(".RM"),  QStringLiteral(".RA"),
        QStringLiteral(".RAM"), QStringLiteral(".VOB"), QStringLiteral(".IFO"), QStringLiteral(".DIVX")};
    static const QStringList kImages = {QStringLiteral(".BMP"), QStringLiteral(".GIF"), QStringLiteral(".JPG"),
                                        QStringLiteral(".JPEG"), QStringLiteral(".PNG")};
    // The lists are in upper case and include the dot, so ".jpg" becomes ".JPG" and gives "Image",
    // while "jpg" without its dot gives "Other", as does an empty extension. Sound types such as
    // ".MP3" and ".WMA" count as "Movie".
    const QString extension = fileExtension.toUpper();
    if (kMovies.contains(extension))
        return QStringLiteral("Movie");
    if (kImages.contains(extension))
        return QStringLiteral("Image");
    return QStringLiteral("Other");
}

bool TComicRoot::shouldOverwriteSeriesBackdrop(bool overwrite, bool updating, const QString& newValue,
                                               const QString& currentBackdrop)
{
    // Tested before the overwrite flag, so an empty new value can't wipe out a backdrop even when
    // overwriting is asked for.
    if (newValue.isEmpty())
        return false;
    // An explicit overwrite wins over the preferences and over a backdrop that is already there.
    if (overwrite)
        return true;
    const bool noBackdrop = currentBackdrop.isEmpty();
    if (updating) {
        // For updates, mode 2 replaces whatever is there, mode 1 only fills an empty backdrop, and
        // other values, among them the 0 used without preferences, change nothing. With a backdrop
        // present, mode 1 gives false and mode 2 true.
        const int mode = ComicPrefs ? ComicPrefs->UpdateBackdropPref() : 0;
        return mode == 2 || (mode == 1 && noBackdrop);
    }
    // Downloads have their own preference, with no replacing mode: 1 fills an empty backdrop, and
    // any other value, 2 included, leaves the series as it is.
    const int mode = ComicPrefs ? ComicPrefs->DownloadBackdropPref() : 0;
    return mode == 1 && noBackdrop;
}
