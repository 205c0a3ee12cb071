// The template list: loading descriptions and looks from the two template
// folders, restoring and saving the four uses' choices, and switching.
#include "model/cTemplate.h"

#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "services/cLangTable.h"
#include "services/dLocalisation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates missing folders and replaces an existing file, which lets a test rewrite the same
// description several times. The file is closed when the function returns, so a list loaded
// afterwards sees all of it. A failed open ends only this helper, not the calling test, though it
// is still reported.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A description with the given body below its root element.
void WriteCti(const QString& folder, const QString& name, const QByteArray& body)
{
    // Folder and name are simply joined, so the folder must end with a slash. The body goes in
    // unescaped, which is how a test can write a malformed description.
    WriteFile(folder + name, "<?xml version=\"1.0\"?><template>" + body + "</template>");
}

// Builds the body WriteCti expects, with values inserted as they are. An empty xsl gives an empty
// "filename" element, the case of a description without an XSL name.
QByteArray Cti(const QByteArray& product, const QByteArray& description, const QByteArray& xsl,
               const QByteArray& type = "view")
{
    return "<product>" + product + "</product><description>" + description + "</description><filename>" + xsl +
           "</filename><template_type>" + type + "</template_type>";
}

// Writes the look's description together with the CSS file it names. The file has to exist because
// a look whose CSS file is gone is not used. The cti argument is the template's file name and ties
// the look to it.
void WriteCsi(const QString& folder, const QString& name, const QByteArray& cti, const QByteArray& css,
              const QByteArray& description)
{
    WriteFile(folder + name, "<s><templatefilename>" + cti + "</templatefilename><filename>" + css +
                                 "</filename><description>" + description + "</description></s>");
    WriteFile(folder + QString::fromUtf8(css), "body {}");
}

QStringList Descriptions(const TTemplateList& list)
{
    QStringList result;
    // Each entry reads like "Alpha@std": the folder's last part is added so that equal file names
    // from the two folders can be told apart.
    for (const auto& entry : list.Templates())
        result << entry->mDescription + "@" + QDir(entry->mFolderName).dirName();
    return result;
}

// A null entry gives an empty list, so a template that failed to load shows up as a mismatch
// instead of a crash.
QStringList Looks(const TTemplate* entry)
{
    QStringList result;
    if (entry)
        for (const auto& look : entry->mStyleSheetList)
            result << look->mDescription;
    return result;
}

class TemplateList : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        // The handler captures this fixture, so it must be removed before the fixture is
        // destroyed; TearDown does that.
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        // The trailing slash is part of the folder name: file names are appended directly, here
        // and in the value of FileName().
        standard = dir.path() + "/std/";
        user = dir.path() + "/user/";
        QDir().mkpath(standard);
        QDir().mkpath(user);
    }
    void TearDown() override
    {
        SetInfoMessageHandler(nullptr);
        // A test that fails an assertion while its own table is installed returns before resetting
        // it. Clearing the pointer here keeps it from outliving that local table.
        SetSharedLanguageTable(nullptr);
        FreeGlobalPrefs();
    }

    // Removes the folder and everything in it when the fixture goes, so files never pass from one
    // test to another.
    QTemporaryDir dir;
    QString standard;
    QString user;
    QStringList infos;
};

} // namespace

TEST_F(TemplateList, LoadsDescriptionsOfTheProductFromBothFolders)
{
    WriteCti(standard, "a.cti", Cti("Comic", "Alpha", "a.xsl"));
    WriteCti(standard, "shout.cti", Cti("COMIC", "Shouting", "shout.xsl"));
    WriteCti(standard, "movie.cti", Cti("Movie", "Film", "movie.xsl"));
    WriteCti(standard, "nofile.cti", Cti("Comic", "No file", ""));
    // The end tag does not match, so the XML cannot be parsed. This is the only file here that
    // causes a message; the film and the entry without an XSL name are dropped silently.
    WriteCti(standard, "broken.cti", "<product>Comic</oops>");
    WriteCti(standard, "same.cti", Cti("Comic", "Same standard", "same.xsl"));
    WriteCti(user, "same.cti", Cti("Comic", "Same user", "same.xsl"));
    WriteCti(user, "b.cti", Cti("Comic", "beta", "b.xsl", "print"));

    TTemplateList list;
    list.Init("Comic", standard, user);
    // Sorted by description without regard to case; the product is matched
    // in any case; another product and a missing XSL name are left out.
    EXPECT_EQ(Descriptions(list),
              (QStringList{"Alpha@std", "beta@user", "Same standard@std", "Same user@user", "Shouting@std"}));
    // The unreadable description was skipped with a message naming it.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.front().contains("broken.cti")) << infos.front().toStdString();
    // A look-up by a name both folders hold gives the later one in the list.
    ASSERT_NE(list.getTemplateByName("same.cti"), nullptr);
    // Both entries are called same.cti. "Same standard" sorts before "Same user", so the later
    // one, from the user folder, is returned.
    EXPECT_EQ(list.getTemplateByName("same.cti")->mDescription, "Same user");
    EXPECT_EQ(list.getTemplateByName("Same.cti"), nullptr) << "names are case-sensitive";

    // The same folder twice loads each file once.
    TTemplateList once;
    // Without the check for equal folders each of the three usable files would appear twice,
    // giving six entries.
    once.Init("Comic", standard, standard);
    EXPECT_EQ(Descriptions(once), (QStringList{"Alpha@std", "Same standard@std", "Shouting@std"}));
}

TEST_F(TemplateList, DescriptionFieldsAndLanguage)
{
    struct Case {
        const char* body;
        const char* language;
        const char* description;
    };
    // The rows show the order of preference: the current language, then English, then the first
    // description in the file. With "de" wanted and only "fr" marked, the unmarked "First" wins.
    // The last row shows that descriptions nested in other elements are found too.
    const Case cases[] = {
        {"<description>First</description><description language=\"en\">English</description>"
         "<description language=\"de\">Deutsch</description>",
         "de", "Deutsch"},
        {"<description>First</description><description language=\"en\">English</description>", "de", "English"},
        {"<description>First</description><description language=\"fr\">Francais</description>", "de", "First"},
        {"<description>First</description><group><description language=\"nl\">Nederlands</description></group>", "nl",
         "Nederlands"},
    };
    for (const Case& test : cases) {
        // The table lives for one pass of the loop only, so the shared pointer is cleared at the
        // end of the pass, before the table is destroyed.
        TLangTable table;
        table.AddText("strLanguageCode", test.language);
        SetSharedLanguageTable(&table);
        // Each pass overwrites the same t.cti, so the list loaded next must hold exactly one
        // template.
        WriteCti(standard, "t.cti", QByteArray("<product>Comic</product><filename>t.xsl</filename>") + test.body);
        TTemplateList list;
        list.Init("Comic", standard, QString());
        ASSERT_EQ(list.Templates().size(), 1u);
        EXPECT_EQ(list.Templates().front()->mDescription, test.description) << test.body;
        SetSharedLanguageTable(nullptr);
    }

    // Defaults of a bare description, and the values of a full one.
    WriteCti(standard, "t.cti", "<product>Comic</product><filename>t.xsl</filename><table_rows>x</table_rows>");
    TTemplateList list;
    list.Init("Comic", standard, QString());
    // Refers into the list, so it is read only until Init is called on the same list again below.
    const TTemplate& bare = *list.Templates().front();
    EXPECT_EQ(bare.mItemType, 2);
    // The file does contain a row count, but "x" is not a number, so the default of 5 stays.
    EXPECT_EQ(bare.mGenerateTableRows, 5);
    EXPECT_EQ(bare.mGenerateTableCols, 5);
    EXPECT_EQ(bare.mGenerateItemCount, 25);
    EXPECT_FALSE(bare.mSupportsStitching);
    EXPECT_EQ(bare.FileName(), standard + "t.xsl");

    WriteCti(standard, "t.cti",
             "<product>Comic</product><filename>t.xsl</filename><item_type>4</item_type>"
             "<supports_stitching>yes</supports_stitching><supports_images>Yes</supports_images>"
             "<table_incthumbs>YES</table_incthumbs><itemcount>0</itemcount><table_cols>3</table_cols>"
             "<html_ext_comp>yes</html_ext_comp>");
    list.Init("Comic", standard, QString());
    const TTemplate& full = *list.Templates().front();
    EXPECT_EQ(full.mItemType, 4);
    EXPECT_TRUE(full.mSupportsStitching);
    EXPECT_FALSE(full.mSupportsImages) << "yes is compared case-sensitively";
    EXPECT_TRUE(full.mGenerateTableIncThumbs) << "except for the thumbnail table";
    // A zero in the file is a real value and must not be taken for a missing one, which would give
    // 25.
    EXPECT_EQ(full.mGenerateItemCount, 0);
    EXPECT_EQ(full.mGenerateTableCols, 3);
    EXPECT_TRUE(full.mHtmlExtComp);
}

TEST_F(TemplateList, LooksJoinTheirTemplateFromEitherFolder)
{
    WriteCti(standard, "s.cti", Cti("Comic", "Standard", "s.xsl"));
    WriteCti(user, "u.cti", Cti("Comic", "User", "u.xsl"));
    WriteCsi(standard, "s1.csi", "s.cti", "s1.css", "zeta");
    WriteCsi(user, "s2.csi", "s.cti", "s2.css", "Alpha");
    // This look names s1.css, which s1.csi has already brought to the same template, so it is
    // dropped. The different description and folder do not save it.
    WriteCsi(user, "s3.csi", "s.cti", "s1.css", "duplicate");
    WriteCsi(standard, "u1.csi", "u.cti", "u1.css", "From standard");
    // No template is called gone.cti, so this look is left out, and without a message, as the
    // empty infos list confirms.
    WriteCsi(standard, "x.csi", "gone.cti", "x.css", "Orphan");

    TTemplateList list;
    list.Init("Comic", standard, user);
    // "Alpha" comes from the user folder and "zeta" from the standard one, yet they form one list
    // sorted by description.
    EXPECT_EQ(Looks(list.getTemplateByName("s.cti")), (QStringList{"Alpha", "zeta"}));
    EXPECT_EQ(Looks(list.getTemplateByName("u.cti")), (QStringList{"From standard"}));
    EXPECT_TRUE(infos.isEmpty());
}

TEST_F(TemplateList, ChoicesAreRestoredSavedAndFallBack)
{
    WriteCti(standard, "view_item_details.cti", Cti("Comic", "Standard", "d.xsl"));
    WriteCsi(standard, "blue.csi", "view_item_details.cti", "view_item_details_blue.css", "Blue");
    WriteCsi(standard, "light.csi", "view_item_details.cti", "light.css", "Light");
    WriteCti(user, "mine.cti", Cti("Comic", "Mine", "m.xsl"));
    WriteCti(user, "print_item_details.cti", Cti("Comic", "Print", "p.xsl", "print"));
    WriteCti(user, "other_print.cti", Cti("Comic", "Other print", "o.xsl", "print"));

    TTemplateList list;
    list.Init("Comic", standard, user);
    // Nothing has been saved yet, so each use gets its default. The default goes by file name, not
    // by position: "Other print" sorts before "Print", but print_item_details.cti is chosen for
    // printing.
    ASSERT_NE(list.DetailsViewTemplate(), nullptr);
    EXPECT_EQ(list.DetailsViewTemplate()->mXMLFilename, "view_item_details.cti");
    EXPECT_EQ(list.DetailsViewCSSFileName(), "view_item_details_blue.css");
    EXPECT_EQ(list.PrintTemplate(), list.getTemplateByName("print_item_details.cti"));
    EXPECT_EQ(list.PrintCSS(), nullptr) << "a look the template lacks leaves the use without look";
    EXPECT_EQ(list.PreviewTemplate(), nullptr) << "neither stored nor default template exists";
    EXPECT_EQ(list.PreviewTemplatefilename(), "");

    // A template without looks keeps the current look; a bad index is ignored.
    const int mine = list.IndexOf(list.getTemplateByName("mine.cti"));
    // The first argument is a position in the sorted template list, the second a position among
    // that template's looks.
    list.SwitchDetailsTemplate(mine, 0);
    EXPECT_EQ(list.DetailsViewTemplate()->mXMLFilename, "mine.cti");
    EXPECT_EQ(list.DetailsViewCSSFileName(), "view_item_details_blue.css");
    // The size is one past the last valid position, so this and -1 test both ends of the range.
    list.SwitchDetailsTemplate(int(list.Templates().size()), 0);
    list.SwitchDetailsTemplate(-1, 0);
    EXPECT_EQ(list.DetailsViewTemplate()->mXMLFilename, "mine.cti");
    const int details = list.IndexOf(list.getTemplateByName("view_item_details.cti"));
    // The looks are sorted as Blue, Light, so position 1 means light.css.
    list.SwitchDetailsTemplate(details, 1);
    EXPECT_EQ(list.DetailsViewCSSFileName(), "light.css");
    list.SetPrintTemplateByName("other_print.cti");
    // An unknown name leaves the choice alone, so other_print.cti is what gets saved.
    list.SetPrintTemplateByName("missing.cti");
    list.SaveSettings();

    // A second list is used so that the choices can only come from the stored settings.
    TTemplateList again;
    again.Init("Comic", standard, user);
    EXPECT_EQ(again.DetailsViewCSSFileName(), "light.css");
    EXPECT_EQ(again.PrintTemplate()->mXMLFilename, "other_print.cti");

    // A stored template deleted since falls back to the default; a stored
    // look whose file is gone falls back to the default look.
    QFile::remove(user + "other_print.cti");
    // Only the CSS file goes; light.csi still describes the look. That is enough to make the
    // stored choice unusable.
    QFile::remove(standard + "light.css");
    again.Init("Comic", standard, user);
    EXPECT_EQ(again.PrintTemplate()->mXMLFilename, "print_item_details.cti");
    EXPECT_EQ(again.DetailsViewCSSFileName(), "view_item_details_blue.css");

    // Saving an empty list keeps the stored choices.
    TTemplateList empty;
    empty.SaveSettings();
    // The stored names still show the choices saved earlier: the fallback above changed only the
    // loaded list, and the empty list did not overwrite them with blanks.
    EXPECT_EQ(Prefs->Ini().ReadString("XSL", "Print Template", ""), "other_print.cti");
    EXPECT_EQ(Prefs->Ini().ReadString("XSL", "Details View CSS Name", ""), "light.css");
}
