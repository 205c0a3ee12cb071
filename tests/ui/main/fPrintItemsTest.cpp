// The print window: the paging of a printout from its choices, the header
// and footer as the printer takes them, which comics it offers, the saved
// templates' state, the settings kept on close, the preview and the help.
#include "ui/main/fPrintItems.h"

#include "comic/ComicFieldIDs.h"
#include "filters/cFieldListManager.h"
#include "global/dGlobal.h"
#include "model/cFieldRefs.h"
#include "model/cTemplate.h"
#include "output/OutputFixtures.h"
#include "platform/registry/Registry.h"
#include "storage/dBookBase.h"
#include "support/ModalDialogs.h"
#include "support/TestEnvironment.h"
#include "ui/common/fCheckBoxMsg.h"
#include "ui/common/fCreateXSLTemplate.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QToolButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ik::test;

// Checks how print choices become pages, first through the plain functions PrintPagingFor and
// PrintMarksText, then through whole print windows. The window tests share a fixture with five
// comics as the current root, a temporary folder for user templates and an emptied settings
// section. They store settings, open a window, click its controls and read back widgets, stored
// settings or the files printed. Closing a window writes its settings, so the order of storing,
// closing and reopening matters. Modal dialogs are answered by watchers that must be set before
// the click that opens them.
TEST(PrintPaging, ItemsPerPageAndThumbnailColumnsFollowTheLayout)
{
    TTemplate listTemplate; // a saved list template: 20 a page, 4 × 5 table
    listTemplate.mGenerateItemCount = 20;
    listTemplate.mGenerateTableCols = 4;
    listTemplate.mGenerateTableRows = 5;
    TTemplate coverTemplate; // no count: pages of its table
    coverTemplate.mGenerateItemCount = 0;
    coverTemplate.mGenerateTableCols = 3;
    coverTemplate.mGenerateTableRows = 2;
    coverTemplate.mGenerateTableIncThumbs = true;
    using L = TPrintPagingChoice;
    // The choice reads as layout, paged or not, items per page, thumbnail columns and rows; the
    // result as thumbnails, items per page and columns. Thumbnails give 6 × 7 = 42 a page, paged
    // or not. A saved template uses its own count of 20 or, when that is 0, its table of 3 × 2 =
    // 6. For a list or a saved template, -1 means one long run without pages.
    struct TCase {
        const char* name;
        TPrintPagingChoice choice;
        const TTemplate& printTemplate;
        TPrintPaging expected;
    } cases[] = {
        {"paged list takes the thumbs tab's columns", {L::List, true, 30, 6, 7}, listTemplate, {false, 30, 6}},
        {"long list", {L::List, false, 30, 6, 7}, listTemplate, {false, -1, 4}},
        {"thumbnails: columns × rows", {L::Thumbs, true, 30, 6, 7}, listTemplate, {true, 42, 6}},
        {"thumbnails also with a long list", {L::Thumbs, false, 30, 6, 7}, listTemplate, {true, 42, 6}},
        {"saved template pages by its count", {L::Templates, true, 30, 6, 7}, listTemplate, {false, 20, 4}},
        {"saved template without count", {L::Templates, true, 30, 6, 7}, coverTemplate, {true, 6, 3}},
        {"saved template, long list", {L::Templates, false, 30, 6, 7}, coverTemplate, {true, -1, 3}},
    };
    for (const TCase& c : cases) {
        const TPrintPaging paging = PrintPagingFor(c.choice, c.printTemplate);
        EXPECT_EQ(paging.thumbnails, c.expected.thumbnails) << c.name;
        EXPECT_EQ(paging.itemsPerPage, c.expected.itemsPerPage) << c.name;
        EXPECT_EQ(paging.thumbnailColumns, c.expected.thumbnailColumns) << c.name;
    }
}

TEST(PrintPaging, HeaderAndFooterMarks)
{
    // Centre tags go whatever their case, blanks and line ends at the end are cut, and the marks
    // are replaced whatever their case: #page becomes "&p of &P" and #date becomes "&d". Other
    // tags, such as <b>, stay as typed.
    const std::pair<QString, QString> cases[] = {
        {"<center>Page #page</center>  \n", "Page &p of &P"},
        {"#DATE - #Page", "&d - &p of &P"},
        {"<CENTER>Comics</Center>", "Comics"},
        {"<b>plain</b>", "<b>plain</b>"},
        {"", ""},
    };
    for (const auto& [memo, printed] : cases)
        EXPECT_EQ(PrintMarksText(memo), printed) << memo.toStdString();
}

namespace {
// Gives each window test its own collection, template folders and default settings. The root and
// the preferences are global, so whatever a test leaves in them can reach the next one.
class PrintItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&collection.root);
        // The comics the main window shows.
        for (int i = 0; i < collection.items.Count(); ++i)
            collection.root.FilteredItemList().Add(collection.items.getItem(i));
        // Windows read their settings from this section and write them back on close. Without the
        // erase, a test that expects the defaults, such as 40 items per page, would see what an
        // earlier test left.
        Prefs->Ini().EraseSection("fmPrintHTML");
        Prefs->SetUserTemplatesFolder(dir.path() + "/user/");
        // Templates come from two folders: the ones beside the build, and a user folder inside the
        // temporary directory, so that templates saved by a test vanish with it.
        TemplateList().Init("Comic", BuildDir() + "/Templates/", dir.path() + "/user/");
    }
    // The root belongs to the fixture and is about to be destroyed, so the global pointer to it
    // has to be cleared first.
    void TearDown() override { SetCurrentRoot(nullptr); }

    TOutputCollection collection{5};
    QTemporaryDir dir;
};
} // namespace

TEST_F(PrintItems, TwoSelectedComicsPreselectSelectedItemsAndStoriesCannotBeChosen)
{
    // The stored type 0 must lose here: a selection of two comics checks Selected Comics by
    // itself.
    Prefs->Ini().WriteInteger("fmPrintHTML", "Selection Type", 0);
    // The windows get a pointer to this list, so it has to outlive both of them.
    TDataRefList two(nullptr, nullptr);
    two.Add(collection.root.Comic(1));
    two.Add(collection.root.Comic(2));
    {
        TfmPrintItems window(&two, 2, "print", nullptr);
        window.show();
        EXPECT_TRUE(window.rbSelection->isChecked());
        EXPECT_EQ(window.rbAll->text(), "All Comics (5)");
        EXPECT_EQ(window.rbSelection->text(), "Selected Comics (2)");
        // Closing writes the settings, so the first window must be gone before the values for the
        // second are stored; otherwise it would overwrite them.
        window.reject();
    }
    Prefs->Ini().WriteInteger("fmPrintHTML", "Selection Type", 1);
    // Two flags choose among three layouts. With UseListTemplate off, the window opens on
    // thumbnails, or on saved templates if UseCustomTemplate is on.
    Prefs->Ini().WriteBool("fmPrintHTML", "UseListTemplate", false);
    // The second argument is 4 instead of 2, and the same two comics no longer count as a
    // selection: the choice is disabled and its label shows 0.
    TfmPrintItems stories(&two, 4, "print", nullptr);
    stories.show();
    EXPECT_FALSE(stories.rbSelection->isEnabled());
    EXPECT_TRUE(stories.rbAll->isChecked()) << "a disabled choice gives way";
    EXPECT_EQ(stories.rbSelection->text(), "Selected Comics (0)");
    EXPECT_TRUE(stories.rbThumbs->isChecked()) << "the stored layout";
    EXPECT_EQ(stories.pcPrint->currentWidget(), stories.tsThumbs);
}

TEST_F(PrintItems, SavedTemplatesWithoutAnyTemplateCannotPrint)
{
    Prefs->Ini().WriteBool("fmPrintHTML", "UseListTemplate", false);
    Prefs->Ini().WriteBool("fmPrintHTML", "UseCustomTemplate", true);
    // Neither folder has been created in the fresh temporary directory, so the list ends up
    // without a single template.
    TemplateList().Init("Comic", dir.path() + "/none/", dir.path() + "/user/");
    TfmPrintItems window(nullptr, 2, "", nullptr);
    window.show();
    EXPECT_TRUE(window.rbTemplates->isChecked());
    EXPECT_FALSE(window.btPrint->isEnabled());
    EXPECT_FALSE(window.btPrintPreview->isEnabled());
    // Called directly, past the disabled button, the print itself must refuse as well.
    EXPECT_FALSE(window.DoPrintItems(false));
    // A generated layout always has its template.
    window.rbList->click();
    // The window was opened without a selection, so All makes sure there are comics to print.
    window.rbAll->click();
    EXPECT_TRUE(window.btPrint->isEnabled());
}

TEST_F(PrintItems, SettingsAreWrittenOnCloseAlsoAfterCancel)
{
    {
        TfmPrintItems window(nullptr, 2, "print", nullptr);
        window.show();
        // These values are the defaults, as the fixture emptied the section.
        EXPECT_EQ(window.edItemsPerPage->value(), 40);
        EXPECT_EQ(window.edHeader->toPlainText(), "Page #page");
        EXPECT_EQ(window.edFooter->toPlainText(), "Printed on #date");
        EXPECT_TRUE(window.rbPagedList->isChecked());
        window.rbLongList->click();
        EXPECT_FALSE(window.edItemsPerPage->isEnabled());
        // The line ends at the end are there to be cut: the stored header below stops at the
        // closing tag.
        window.edHeader->setPlainText("<center>Mine #page</center>\n\n");
        window.rbThumbs->click();
        window.edColsInIndexTable->setValue(7);
        // Cancel gives up the printing, not the settings: all the changes above are expected in
        // the store afterwards.
        window.btCancel->click();
    }
    EXPECT_TRUE(Prefs->Ini().ReadBool("fmPrintHTML", "LongList", false));
    EXPECT_EQ(Prefs->Ini().ReadString("fmPrintHTML", "Header", {}), "<center>Mine #page</center>");
    // The fallback of 0 differs from 2000, so the margin must have been written on close although
    // nothing here touched it.
    EXPECT_EQ(Prefs->Ini().ReadInteger("fmPrintHTML", "Margin Top", 0), 2000) << "kept as they were";
    TfmPrintItems again(nullptr, 2, "print", nullptr);
    again.show();
    // The store keeps the centre tags, but once loaded into the editor they are no longer part of
    // its plain text. The header for the printer is then made from "Mine #page".
    EXPECT_EQ(again.edHeader->toPlainText(), "Mine #page");
    EXPECT_EQ(again.GetHeaderText(), "Mine &p of &P");
    EXPECT_TRUE(again.rbThumbs->isChecked());
    EXPECT_EQ(again.edColsInIndexTable->value(), 7);
    again.reject();
}

TEST_F(PrintItems, PreviewWarnsOnceThenShowsThePages)
{
    Prefs->SetShowPrintPreviewMsg(true);
    TfmPrintItems window(nullptr, 2, "print", nullptr);
    window.show();
    // Set only inside the watchers. Without these flags a dialog that never opened would go
    // unnoticed.
    bool warned = false;
    bool previewed = false;
    // The click below does not return while a dialog is open, so the answer has to be arranged
    // beforehand. The same holds inside: the watcher for the preview is set before OK is clicked,
    // because OK leads straight to the preview.
    WhenModal<TfmCheckBoxMsg>([&](TfmCheckBoxMsg* message) {
        warned = true;
        message->ckDontShowAgain->setChecked(true);
        WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            previewed = true;
            // Closes the preview at once; otherwise the click on the preview button would not
            // return. The 600 attempts give it about 6 seconds, going by the 3000 for 30 seconds
            // used further down.
            preview->reject();
        }, 600);
        message->btOK->click();
    });
    window.btPrintPreview->click();
    EXPECT_TRUE(warned);
    EXPECT_TRUE(previewed);
    EXPECT_FALSE(Prefs->ShowPrintPreviewMsg());
    window.reject();
}

// Save As Template: the generated layout is saved under the chosen name,
// listed among the saved templates and made the print template.
TEST_F(PrintItems, SaveAsTemplateListsTheNewTemplateAndSelectsIt)
{
    // The sources beside the test program are those the build copies.
    if (!QFile::exists(TemplateGenerationSource("print", false)))
        GTEST_SKIP() << "no generation sources beside " << TemplateGenerationSource("print", false).toStdString();
    TfmPrintItems window(nullptr, 2, "print", nullptr);
    window.show();
    window.edReportTitle->setText("My Shelf");
    WhenModal<TfmCreateXSLTemplate>([](TfmCreateXSLTemplate* create) {
        // The typed extension does not survive: the template is listed as shelf.cti, with
        // shelf.xsl and shelf.css beside it.
        create->edFilename->setText("shelf.txt");
        create->edDescription->setText("Shelf List");
        create->btSave->click();
    });
    window.btSaveTemplate->click();
    // Nothing here selects the template, so finding it as the print template shows that saving did
    // so.
    const TTemplate* saved = TemplateList().PrintTemplate();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->mXMLFilename, "shelf.cti");
    EXPECT_EQ(saved->mDescription, "Shelf List");
    EXPECT_TRUE(QFile::exists(dir.path() + "/user/shelf.xsl"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/user/shelf.css"));
    QFile xsl(dir.path() + "/user/shelf.xsl");
    ASSERT_TRUE(xsl.open(QIODevice::ReadOnly));
    // The report title typed into the window has to end up in the generated stylesheet.
    EXPECT_TRUE(xsl.readAll().contains("My Shelf"));
    EXPECT_EQ(window.miPrintTemplate->text(), "Shelf List");
    QStringList entries;
    for (QAction* action : window.miPrintTemplate->menu()->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains("Shelf List")) << entries.join(", ").toStdString();
    EXPECT_FALSE(entries.join(",").contains("Custom List Template")) << "the custom template is never listed";
    window.reject();
}

// A saved template chosen from "Select Template:" prints in pages of its
// own: the table of covers, 4 × 3 a page.
TEST_F(PrintItems, ASavedTemplateChosenFromTheMenuPrintsInItsOwnPages)
{
    // The fixture supplies comics 1 to 5, and these forty make 45. Each one must also join the
    // filtered list, since that is what the window offers for printing.
    for (int i = 6; i <= 45; ++i) {
        TComic* comic = collection.root.AddComic();
        comic->SetIssueNr(i);
        collection.root.FilteredItemList().Add(comic);
    }
    TfmPrintItems window(nullptr, 2, "print", nullptr);
    window.show();
    window.rbTemplates->click();
    EXPECT_EQ(window.pcPrint->currentWidget(), window.tsTemplates);
    QAction* covers = nullptr;
    for (QAction* action : window.miPrintTemplate->menu()->actions())
        if (action->menu()) // a template with two looks: the looks below it
            for (QAction* look : action->menu()->actions())
                if (action->text() == "Cover Table" && look->text() == "Dark")
                    covers = look;
    // The trigger below would crash on a null action, so a missing menu entry ends the test here.
    ASSERT_NE(covers, nullptr);
    covers->trigger();
    ASSERT_NE(TemplateList().PrintTemplate(), nullptr);
    EXPECT_EQ(TemplateList().PrintTemplate()->mXMLFilename, "print_item_thumbs.cti");
    EXPECT_EQ(TemplateList().PrintCSSFileName(), "print_item_thumbs_dark.css");
    EXPECT_EQ(window.miPrintTemplate->text(), "Cover Table - Dark");
    EXPECT_EQ(window.GetPrintCSSFileName(), "print_item_thumbs_dark.css");

    // With debug files on, printing also leaves its page as printout.html in the given folder,
    // which is easier to check than the PDF.
    Prefs->SetWriteDebugFiles(true);
    Prefs->SetDebugFilesFolder(dir.path());
    window.Printer().setOutputFormat(QPrinter::PdfFormat);
    window.Printer().setOutputFileName(dir.filePath("covers.pdf"));
    EXPECT_TRUE(window.DoPrintItems(false));
    // The preference is global, so it is switched off before the next ASSERT can leave the test
    // early.
    Prefs->SetWriteDebugFiles(false);
    QFile html(dir.filePath("printout.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray page = html.readAll();
    EXPECT_EQ(page.count("<td class=\"cell\""), 45);
    // At 4 × 3 = 12 a page, 45 covers need four pages. The last holds 9, and three blank cells
    // fill up its table.
    EXPECT_EQ(page.count("<h6>&nbsp;</h6>"), 3) << "12, 12, 12 and 9 covers";
    EXPECT_TRUE(page.contains("print_item_thumbs_dark.css"));
    EXPECT_TRUE(QFile::exists(dir.filePath("covers.pdf")));
    window.reject();
}

// "Custom sort order" prints in the order of the active print sort preset;
// the main screen's order otherwise. Neither reorders the shown list.
TEST_F(PrintItems, TheChosenSortOrderOrdersThePrintout)
{
    TFieldListManager manager;
    manager.Initialize({kListTypeMain});
    manager.LoadFromFolder(dir.path() + "/");
    // The global now points at a local object, so it has to be cleared again before this test
    // ends.
    SetFieldListManager(&manager);
    auto descending = std::make_unique<TSortFieldRefList>(nullptr, nullptr, kListTypeMain);
    descending->SetName("Issue down");
    // -1 sorts downwards and 1, used for the main screen's order below, upwards.
    descending->AddSortField(collection.root.Field(ComicFieldID::dfIssue), -1);
    // The list takes over the preset, and the unique_ptr is empty afterwards. The returned pointer
    // is the one to make active.
    TDataFieldRefList* preset = manager.GetFieldListList(kListTypeMain, ftPrintSort)->AddFieldRefList(std::move(descending));
    manager.SetPrintSortFields(kListTypeMain, preset);
    TSortFieldRefList ascending(nullptr, nullptr, kListTypeMain);
    ascending.AddSortField(collection.root.Field(ComicFieldID::dfIssue), 1);

    Prefs->SetWriteDebugFiles(true);
    Prefs->SetDebugFilesFolder(dir.path());
    // Reads the issue numbers back in printed order by collecting the table cells that hold
    // nothing but digits. It reads the debug page of the latest print, so it must be called before
    // the next one replaces it.
    const auto printedIssues = [this] {
        QFile html(dir.filePath("printout.html"));
        EXPECT_TRUE(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        QStringList issues;
        static const QRegularExpression cell("<td>([0-9]+)</td>");
        for (auto match = cell.globalMatch(page); match.hasNext();)
            issues << match.next().captured(1);
        return issues.join(' ');
    };
    Prefs->Ini().WriteBool("fmPrintHTML", "UseListTemplate", false);
    Prefs->Ini().WriteBool("fmPrintHTML", "UseCustomTemplate", true);
    // The callback hands the window the main screen's order. It returns the address of a local
    // list, which therefore has to outlive the window.
    TfmPrintItems window(nullptr, 2, "print", nullptr, [&ascending](int) { return &ascending; });
    window.show();
    window.Printer().setOutputFormat(QPrinter::PdfFormat);
    window.Printer().setOutputFileName(dir.filePath("sorted.pdf"));
    EXPECT_TRUE(window.rbSortMainScreen->isChecked());
    EXPECT_FALSE(window.btSortFields->isEnabled());
    ASSERT_TRUE(window.DoPrintItems(false));
    EXPECT_EQ(printedIssues(), "1 2 3 4 5");
    window.rbSortCustom->click();
    EXPECT_TRUE(window.btSortFields->isEnabled());
    EXPECT_TRUE(window.laSortCustom->toolTip().contains("Issue")) << window.laSortCustom->toolTip().toStdString();
    window.Printer().setOutputFileName(dir.filePath("sorted.pdf"));
    ASSERT_TRUE(window.DoPrintItems(false));
    EXPECT_EQ(printedIssues(), "5 4 3 2 1");
    // Compares the first entries themselves, after a print in reverse order: sorting must have
    // worked on a copy.
    EXPECT_EQ(collection.root.FilteredItemList().getItem(0), collection.items.getItem(0)) << "the shown list keeps its order";
    Prefs->SetWriteDebugFiles(false);
    window.reject();
    SetFieldListManager(nullptr);
}

// Printed backgrounds are a setting of the window, on at first and kept on
// close: the dark look prints its page colour with them and leaves the
// paper white without them.
TEST_F(PrintItems, PrintedBackgroundsFollowTheirSetting)
{
    // The middle of the first page, below the five rows, over white paper.
    const auto pageMiddle = [](const QString& path) {
        // Renders the first page at one pixel per point and returns the colour at its centre. What
        // the PDF leaves unpainted comes out transparent, so the white fill underneath makes it
        // read as paper.
        QPdfDocument pdf;
        pdf.load(path);
        EXPECT_EQ(pdf.status(), QPdfDocument::Status::Ready) << path.toStdString();
        QImage paper(pdf.pagePointSize(0).toSize(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, pdf.render(0, paper.size()));
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        return paper.pixelColor(paper.width() / 2, paper.height() / 2);
    };
    // Allows 8 steps per channel for what printing and rendering do to a colour: a red of 0x1e,
    // which is 30, passes from 22 to 38.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    };
    const QColor darkPage(0x1e, 0x22, 0x27); // print_item_details_dark.css
    // Picks the dark look of the standard list and prints it to the given file. If the menu lacks
    // that entry nothing is triggered, and the check of the stylesheet name reports it.
    const auto printDarkList = [this](TfmPrintItems& window, const QString& file) {
        window.rbTemplates->click();
        for (QAction* action : window.miPrintTemplate->menu()->actions())
            if (action->text() == "Standard List" && action->menu())
                for (QAction* look : action->menu()->actions())
                    if (look->text() == "Dark")
                        look->trigger();
        EXPECT_EQ(window.GetPrintCSSFileName(), "print_item_details_dark.css");
        window.Printer().setOutputFormat(QPrinter::PdfFormat);
        window.Printer().setOutputFileName(dir.filePath(file));
        EXPECT_TRUE(window.DoPrintItems(false));
    };
    {
        TfmPrintItems window(nullptr, 2, "print", nullptr);
        window.show();
        EXPECT_TRUE(window.ckPrintBackgrounds->isChecked()) << "on at first";
        printDarkList(window, "with.pdf");
        // Only this setting changes between the two prints, so any difference in the page colour
        // comes from it.
        window.ckPrintBackgrounds->click();
        printDarkList(window, "without.pdf");
        window.btCancel->click();
    }
    EXPECT_TRUE(near(pageMiddle(dir.filePath("with.pdf")), darkPage)) << pageMiddle(dir.filePath("with.pdf")).name().toStdString();
    // Compared exactly, without the tolerance: with backgrounds off nothing may be painted there
    // at all.
    EXPECT_EQ(pageMiddle(dir.filePath("without.pdf")), QColor(Qt::white));
    // The fallback is true, so false can only come from the store.
    EXPECT_FALSE(Prefs->Ini().ReadBool("fmPrintHTML", "Print Backgrounds", true));
    TfmPrintItems again(nullptr, 2, "print", nullptr);
    again.show();
    EXPECT_FALSE(again.ckPrintBackgrounds->isChecked()) << "the setting is kept";
    again.reject();
}

// A second Print to a PDF file asks where to write it, from the first
// file, and never overwrites the first without a word.
TEST_F(PrintItems, ASecondPrintToPdfAsksForItsFile)
{
    // The question may come only after the page is laid out, which takes
    // long on a busy machine: the watcher waits up to 30 s for it.
    constexpr int kPatientAttempts = 3000;
    TfmPrintItems window(nullptr, 2, "print", nullptr);
    window.show();
    window.Printer().setOutputFormat(QPrinter::PdfFormat);
    const QString first = dir.filePath("first.pdf");
    window.Printer().setOutputFileName(first);
    // No watcher is set for this click: the first print goes to the given name without asking.
    window.btPrint->click();
    ASSERT_TRUE(QFile::exists(first));
    // Read at once and the file closed again, so that the second print finds it free. If it can't
    // be opened the result is empty, and the comparison further down fails.
    const QByteArray firstBytes = [&] {
        QFile file(first);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const QString second = dir.filePath("second.pdf");
    bool asked = false;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        asked = true;
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("first.pdf")) << "starts from the first file";
        // Typed into the name field and accepted in one go: selectFile alone
        // loses to the dialog's folder listing when that finishes later and
        // puts the first file back, which then asks to be replaced.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(second);
        else
            dialog->selectFile(second);
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    }, kPatientAttempts);
    window.btPrint->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFile::exists(second));
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), firstBytes) << "the first printout stays";

    // Cancelled: nothing is printed.
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); }, kPatientAttempts);
    window.btPrint->click();
    window.reject();
}

TEST_F(PrintItems, HelpButtonAndF1OpenThePrintTopic)
{
    TdmBookBase book;
    TdmGlobal module(nullptr);
    QStringList opened;
    // Notes the address instead of opening it, and returns true to report success.
    TdmGlobalBase::Dialogs().openDocument = [&opened](const QString& address) {
        opened << address;
        return true;
    };
    TfmPrintItems window(nullptr, 2, "", nullptr);
    window.show();
    window.activateWindow();
    // The F1 key press is meant for the active window, so the test goes no further until this one
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    QTest::mouseClick(window.btHelp, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_F1);
    // The hook refers to a local list, so the defaults are put back before an ASSERT can end the
    // test.
    TdmGlobalBase::Dialogs() = TGlobalDialogs();
    // Exactly two: one from the button and one from F1. Fewer means one way is dead, more that a
    // key or click was handled twice.
    ASSERT_EQ(opened.size(), 2) << opened.join('|').toStdString();
    for (const QString& address : opened)
        EXPECT_TRUE(address.endsWith("/topic/print-screen")) << address.toStdString();
}
