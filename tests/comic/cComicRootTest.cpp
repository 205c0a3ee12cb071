// The comic root's answers to the generic root: XML paths of fields, link
// kinds, the series backdrop rule, template texts, the phone app's pick
// lists, the quick-search list, the import format and the merge of another
// comic collection file.
#include "ComicFixtures.h"
#include "comic/cComic.h"
#include "comic/cComicImportSettings.h"
#include "comic/cComicSection.h"
#include "model/cLookupLists.h"
#include "model/cUserDefined.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Pins the comic root's answers to questions the generic code asks it, from XML paths and link
// kinds to logos and merging. Most tests call one method of the fixture's root and compare the
// result with a table or a fixed list, where order counts as well as content. Some answers depend
// on the global preferences, so those tests set a preference first and call the root afterwards.
// The merge test works with two further roots of its own and moves the current root between them.
class ComicRootTest : public ::testing::Test {
protected:
    // gtest calls this after the members are constructed and TearDown before they are destroyed,
    // so the root is built before these preferences exist and is destroyed after they are gone.
    void SetUp() override { CreateGlobalPrefs(); }
    void TearDown() override { AbandonGlobalPrefs(); }

    // Collects the pick lists in memory instead of a file, so a test can look at the XML for one
    // kind of export as text.
    QString Written(TXMLType type)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        root.AddLookupListsToXMLFile(buffer, type);
        return WrittenXml(buffer.data());
    }

    TComicTexts texts;
    TTestComicRoot root;
};

} // namespace

TEST_F(ComicRootTest, XmlPathsOfFieldsByListType)
{
    struct Case {
        int fieldID;
        TListType listType;
        const char* path;
    };
    // The credit paths select by role: one credit list serves artist and writer, and the predicate
    // on the role id tells them apart. Fields 155 and 156 share the path "grade", so a path does
    // not lead back to a single field id.
    const Case cases[] = {
        {42, kListTypeMain, "mainsection/credits/credit[./role[@id='dfArtist']]"},
        {106, kListTypeMain, "mainsection/credits/credit[./role[@id='dfWriter']]"},
        {107, kListTypeMain, "mainsection/color"},
        {144, kListTypeMain, "readingdate/year"},
        {155, kListTypeMain, "grade"},
        {156, kListTypeMain, "grade"},
        {162, kListTypeMain, "baggeddate"},
        // The bagged year sits below the bagged date, as the sold year does.
        {164, kListTypeMain, "baggeddate/year"},
        {165, kListTypeMain, "solddate/year"},
        {175, kListTypeMain, "dynpagequality"},
        // The book root's and the generic paths behind the comic's own.
        {3, kListTypeMain, "mainsection/title"},
        {7, kListTypeMain, "coverfront"},
        {1, kListTypeMain, "id"},
        {216, kListTypeMain, "dateadded"},
        // Stories and pick-list entries have no paths at all.
        {3, kListTypeSection, ""},
        {42, kListTypeSection, ""},
        {211, kListTypeSection, ""},
        {3, kListTypeLookup, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldID);
        EXPECT_EQ(root.getXMLTagName(c.fieldID, c.listType), QLatin1String(c.path));
    }
}

// Field 211 throws for the main list type, while the path table above expects an empty string for
// it with the section type. The list type is therefore decided before the missing path is
// reported.
TEST_F(ComicRootTest, AFieldWithoutXmlPathIsAnError)
{
    for (int fieldID : {211, 217, 100005}) {
        SCOPED_TRACE(fieldID);
        try {
            root.getXMLTagName(fieldID, kListTypeMain);
            // Reached only if nothing was thrown. A plain EXPECT_THROW would not let the test
            // compare the message.
            ADD_FAILURE() << "no error";
        } catch (const EData& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Field id %1 has no XML tagname.").arg(fieldID));
        }
    }
    // A user-defined field gets its id at run time, so it cannot have a path of its own; it must
    // give the shared path instead of the error.
    TUserDefinedField* shelf = root.MetaInfo()->CreateUserFieldForValue(
        QStringLiteral("Shelf"), QStringLiteral("string"), TListTypeSet{kListTypeMain});
    EXPECT_EQ(root.getXMLTagName(shelf->DataField()->RawID(), kListTypeMain),
              QStringLiteral("userdefinedvalues/userdefinedvalue"));
}

TEST_F(ComicRootTest, LinkKindsByFileExtension)
{
    // Upper and lower case make no difference, but the leading dot does: ".JPG" is an image and
    // "jpg" is Other. An empty or unlisted extension also falls to Other.
    const std::pair<const char*, const char*> cases[] = {
        {".jpeg", "Image"}, {".JPG", "Image"}, {".png", "Image"},  {".Gif", "Image"}, {".bmp", "Image"},
        {".mp3", "Movie"},  {".avi", "Movie"}, {".DivX", "Movie"}, {".ifo", "Movie"}, {".ram", "Movie"},
        {".txt", "Other"},  {"jpg", "Other"},  {"", "Other"},      {".pdf", "Other"},
    };
    for (const auto& [extension, kind] : cases) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(root.DetermineURLType(QLatin1String(extension)), QLatin1String(kind));
    }
}

TEST_F(ComicRootTest, SeriesBackdropDecision)
{
    struct Case {
        bool overwrite;
        bool updating;
        const char* newValue;
        const char* current;
        int updateMode;
        int downloadMode;
        bool expected;
    };
    // Each row gives both modes, though only one applies: updateMode when updating, downloadMode
    // for a new comic. Where the answer is false for an empty backdrop, the other mode is set to a
    // value that would have allowed the change, so reading the wrong preference shows up.
    const Case cases[] = {
        // Nothing new replaces nothing, even when forced.
        {true, true, "", "old.jpg", 2, 1, false},
        {true, false, "new.jpg", "old.jpg", 0, 0, true},
        // Updating: always with mode 2, only into an empty backdrop with 1.
        {false, true, "new.jpg", "old.jpg", 2, 0, true},
        {false, true, "new.jpg", "old.jpg", 1, 0, false},
        {false, true, "new.jpg", "", 1, 0, true},
        {false, true, "new.jpg", "", 0, 1, false},
        // A new comic: only with download mode 1 and no backdrop yet.
        {false, false, "new.jpg", "", 0, 1, true},
        {false, false, "new.jpg", "old.jpg", 0, 1, false},
        {false, false, "new.jpg", "", 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overwrite << c.updating << c.newValue << "/" << c.current << c.updateMode
                                        << c.downloadMode);
        // The modes are not arguments of the method; it reads them from the preferences, so they
        // must be set before the call.
        ComicPrefs->SetUpdateBackdropPref(c.updateMode);
        ComicPrefs->SetDownloadBackdropPref(c.downloadMode);
        EXPECT_EQ(root.shouldOverwriteSeriesBackdrop(c.overwrite, c.updating, QLatin1String(c.newValue),
                                                     QLatin1String(c.current)),
                  c.expected);
    }
}

TEST_F(ComicRootTest, TemplateTextsInOrderWithTheStoriesTwice)
{
    // The last label comes from this preference, so it has to be set before the texts are written.
    Prefs->SetUserDefinedTitle(QStringLiteral("My Fields"));
    TXmlDocument document;
    TXmlElement element = document.CreateDocumentElement(QStringLiteral("localizedtemplatetexts"));
    root.AddTemplateTextsToXMLNode(element);
    QStringList ids;
    QStringList labels;
    for (const TXmlElement& field : element.ChildElements(QStringLiteral("field"))) {
        ids << field.Attribute(QStringLiteral("id"));
        labels << field.Attribute(QStringLiteral("label"));
    }
    // ttStories is expected at positions 6 and 13. Code that looks up a text by id has to cope
    // with the repeated one.
    EXPECT_EQ(ids, (QStringList{"ttComicDetails", "ttProductDetails", "ttPersonalDetails", "ttValueDetails",
                                "ttCredits", "ttCharacters", "ttStories", "ttImageLinkDetails", "ttFirst", "ttPrev",
                                "ttUp", "ttNext", "ttLast", "ttStories", "ttUserDefined"}));
    // Stops the test here if the count is wrong, before the fixed positions below are read.
    ASSERT_EQ(labels.size(), 15);
    EXPECT_EQ(labels[0], QStringLiteral("Comic Details"));
    EXPECT_EQ(labels[11], QStringLiteral("Next"));
    EXPECT_EQ(labels[14], QStringLiteral("My Fields"));
}

TEST_F(ComicRootTest, PhoneAppPickListsFollowTheStatuses)
{
    // This export type must write nothing at all, not even empty list elements.
    EXPECT_EQ(Written(xmlMCE), QString());
    root.CharactersList()->GetLookupItemByName(QStringLiteral("Hero"));
    const QString xml = Written(xmliPhone);
    EXPECT_EQ(xml.count(QStringLiteral("<status>")), 6);
    const QStringList tags = {"states", "characters", "credits", "formats", "editions", "locations",
                              "series", "publishers", "tags", "imprints", "storyarcs", "crossovers",
                              "ages", "owners", "stores", "seriesgroups", "signees", "gradingcompanies"};
    // Starts at -1, which is also what indexOf gives for a missing tag. A missing tag therefore
    // fails the check just as one in the wrong place does, even at the first step.
    qsizetype previous = -1;
    for (const QString& tag : tags) {
        SCOPED_TRACE(tag.toStdString());
        // The closing bracket is part of the search, so that "series" does not match the start of
        // "seriesgroups".
        const qsizetype at = xml.indexOf(QLatin1Char('<') + tag + QLatin1Char('>'));
        EXPECT_GT(at, previous);
        previous = at;
    }
    EXPECT_TRUE(xml.contains(QStringLiteral("<character>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<gradingcompany>")));
}

// These values are read by other code or end up in files, so a change here should be deliberate.
// The main list type is named "item" although the XML tag of an entry is "comic". The vectors are
// compared element by element, so their order is part of the answer.
TEST_F(ComicRootTest, ProductAnswers)
{
    EXPECT_EQ(root.GetAppStr(), QStringLiteral("Comic"));
    EXPECT_EQ(root.GetAppDbVersion(), 2341);
    EXPECT_EQ(root.GetiPhoneAppVersion(), 3);
    EXPECT_EQ(root.getFileExtension(), QStringLiteral("ikv"));
    EXPECT_EQ(root.GetFileTypeName(), QStringLiteral("Comic Collections (*.ikv)"));
    EXPECT_EQ(root.getXMLItemTag(), QStringLiteral("comic"));
    EXPECT_EQ(root.getListTypeName(kListTypeSection), QStringLiteral("story"));
    EXPECT_EQ(root.getListTypeName(kListTypeMain), QStringLiteral("item"));
    EXPECT_EQ(root.GetDetailsListtype(), 4);
    EXPECT_EQ(root.GetYearID(), 58);
    EXPECT_EQ(root.GetOrphanedImagesFields(), (std::vector<int>{7, 8, 147, 67, 2006, 213, 1014, 1015}));
    EXPECT_EQ(root.GetTemplateImagesFields(), (std::vector<int>{7, 8, 67, 147}));
    EXPECT_EQ(root.GetWebCamReaderBarcodeTypes(),
              (std::vector<TCamBarcodeType>{TCamBarcodeType::btUA5, TCamBarcodeType::btISBN,
                                            TCamBarcodeType::btUPC12, TCamBarcodeType::btAll}));
}

TEST_F(ComicRootTest, QuickSearchOffersTheSeriesWhenNoFieldIsChosen)
{
    // -1 means that no field is chosen. A field with a pick list gives that list, and the title,
    // which has none, gives the filtered comics.
    Prefs->SetQuickSearchFieldID(-1);
    EXPECT_EQ(root.QuickSearchList(), root.SeriesList());
    Prefs->SetQuickSearchFieldID(BookFieldID::dfPublisher);
    EXPECT_EQ(root.QuickSearchList(), root.PublisherList());
    Prefs->SetQuickSearchFieldID(BookFieldID::dfTitle);
    EXPECT_EQ(root.QuickSearchList(), &root.FilteredItemList());
}

TEST_F(ComicRootTest, ImportFormatNamesTheCurrentFields)
{
    // Created before the publisher field is renamed, so the expected 'House' shows that the names
    // are looked up when ImportFormat is called and not when the settings are made.
    TComicImportSettings settings(QStringLiteral(";"), QStringLiteral("'"));
    root.Field(BookFieldID::dfPublisher)->SetName(QStringLiteral("House"));
    // This form of arg fills all three places in one pass, so a percent sign inside a label is not
    // taken for another place marker.
    const QString expected = QStringLiteral("'%1';'%2';'%3';'House'")
                                 .arg(root.Field(BookFieldID::dfSeries)->Label_(),
                                      root.Field(BookFieldID::dfIssueNr)->Label_(),
                                      root.Field(ComicFieldID::dfIssueExt)->Label_());
    EXPECT_EQ(settings.ImportFormat(), expected);
    // With empty labels both sides would match as empty quotes, and the comparison above would
    // prove little.
    EXPECT_FALSE(root.Field(BookFieldID::dfSeries)->Label_().isEmpty());
}

TEST_F(ComicRootTest, MergeFromFileJoinsAnotherComicCollection)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Other.ikv"));
    const TListTypeSet stories{kListTypeSection};
    // Any error dialog during the save or the first merge fails the test, even if the call itself
    // returns true.
    SetErrorDialogHandler([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    {
        // The block ends this root before the merge, so the data can only reach the other
        // collection through the file.
        TComicFileRoot other;
        SetCurrentRoot(&other);
        TComic* comic = other.AddComic();
        comic->SetEdition(other.EditionList()->GetLookupItemByName(QStringLiteral("First Printing")));
        comic->SetPublisher(other.PublisherList()->GetLookupItemByName(QStringLiteral("Small Press")));
        auto* story = static_cast<TSection*>(comic->SectionList()->AddNew());
        story->AddUserDefinedValue(QStringLiteral("Story note"), QStringLiteral("string"), stories)
            ->SetValueFromString(QStringLiteral("opening"));
        ASSERT_TRUE(SaveToFile(other, fileName));
        CloseLockFile(other, fileName);
    }
    TComicFileRoot open;
    SetCurrentRoot(&open);
    // Made before the merge, so that the incoming "First Printing" has an entry to meet. The
    // publisher is left out here, so that one has to be added.
    TLookupItem* edition = open.EditionList()->GetLookupItemByName(QStringLiteral("First Printing"));
    const int publishers = open.PublisherList()->Count();

    ASSERT_TRUE(open.MergeFromFile(fileName, nullptr));
    ASSERT_EQ(open.ItemList()->Count(), 1);
    TComic* comic = open.Comic(0);
    // A merged comic must belong to the collection that took it in.
    EXPECT_EQ(comic->MyRoot(), &open);
    // The edition this file had is used; the other file's own publisher joined.
    EXPECT_EQ(comic->Edition(), edition);
    EXPECT_EQ(open.EditionList()->Count(), 1);
    EXPECT_EQ(open.PublisherList()->Count(), publishers + 1);
    EXPECT_EQ(open.PublisherList()->IndexOf(comic->Publisher()) >= 0, true);
    // The story's value is bound to this collection's new field.
    TUserDefinedField* note =
        open.MetaInfo()->GetUserFieldByLabelAndType(QStringLiteral("Story note"), QStringLiteral("string"), stories);
    // The field was defined only in the other file, so the merge has to create it here. The
    // story's value is then looked up by this collection's id for the field, not by the one it had
    // in the file.
    ASSERT_NE(note, nullptr);
    auto* story = static_cast<TSection*>(comic->SectionList()->getItem(0));
    EXPECT_EQ(story->FindUserValueByID(note->DataField()->RawID())->getStringValue(), QStringLiteral("opening"));
    // Reading the other file must not leave it marked as open.
    EXPECT_FALSE(QFile::exists(TLockFile::GetLockFileName(fileName)));
    SetErrorDialogHandler(nullptr);

    QStringList errors;
    // The handler keeps a reference to the local list, so it is removed again before the test
    // returns.
    SetErrorDialogHandler([&errors](const QString& text) { errors << text; });
    EXPECT_FALSE(open.MergeFromFile(dir.filePath(QStringLiteral("Missing.ikv")), nullptr));
    EXPECT_EQ(errors.size(), 1);
    SetErrorDialogHandler(nullptr);
    // The collection opened in this test is destroyed when it returns, so the current root goes
    // back to the fixture's.
    SetCurrentRoot(&root);
}

TEST_F(ComicRootTest, TemplateAndIconImagesOfThePublisherThenTheImprintKeywords)
{
    QStringList templates;
    QStringList icons;
    root.GetTemplateIconImagePaths(templates, icons);
    // The sizes guard the fixed positions below: 16 publisher keywords fill places 0 to 15, and
    // the 4 imprint keywords follow at 16 to 19.
    ASSERT_EQ(PublisherLogoKeywords().size(), 16);
    ASSERT_EQ(ImprintLogoKeywords().size(), 4);
    ASSERT_EQ(templates.size(), 20);
    ASSERT_EQ(icons.size(), 20);
    EXPECT_TRUE(templates[0].endsWith(PublisherLogoKeywords()[0] + QStringLiteral("24.jpg")));
    EXPECT_TRUE(templates[16].endsWith(ImprintLogoKeywords()[0] + QStringLiteral("24.jpg")));
    EXPECT_TRUE(icons[19].contains(ImprintLogoKeywords()[3] + QStringLiteral("16.")));
}

TEST_F(ComicRootTest, PublisherAndImprintLogosComeFromTheImagesFolder)
{
    QTemporaryDir dir;
    // File names are appended straight to this folder, so it needs the slash at its end.
    const QString folder = dir.path() + QLatin1Char('/');
    Prefs->SetLookupItemImagesFolder(folder);
    // The files are created empty, so what counts is that a file of that name exists, not what it
    // holds.
    for (const char* name : {"image16.png", "image24.jpg", "vertigo16.jpg"}) {
        QFile file(folder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TLookupItem* image = root.PublisherList()->GetLookupItemByName(QStringLiteral("Image Comics"));
    TLookupItem* oni = root.PublisherList()->GetLookupItemByName(QStringLiteral("Oni Press"));
    TLookupItem* vertigo = root.ImprintList()->GetLookupItemByName(QStringLiteral("Vertigo"));
    // Works on the entries already in the lists and reads the folder preference, so both must be
    // in place before the call.
    root.LoadLookupListImages();
    // The list image is the file ending in 16 and the template image the one ending in 24. "Image
    // Comics" finds its files through the keyword "image", not through its full name.
    EXPECT_EQ(image->ImagePath(), folder + QStringLiteral("image16.png"));
    EXPECT_EQ(image->TemplateImagePath(), folder + QStringLiteral("image24.jpg"));
    // Without files nothing is filled in.
    EXPECT_TRUE(oni->ImagePath().isEmpty());
    EXPECT_TRUE(oni->TemplateImagePath().isEmpty());
    // Only a jpg exists here, so the small image is not tied to png. As there is no vertigo24.jpg,
    // the template path stays empty and does not fall back to the small image.
    EXPECT_EQ(vertigo->ImagePath(), folder + QStringLiteral("vertigo16.jpg"));
    EXPECT_TRUE(vertigo->TemplateImagePath().isEmpty());
}
