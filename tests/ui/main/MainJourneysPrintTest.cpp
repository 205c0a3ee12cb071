// Printing as a person does it: File > Print opens the print window over
// the shown comics; a list in pages of 20 with a header and a footer goes
// to a PDF file, whose pages are read back; the choices are kept for the
// next time the window opens.
#include "ui/main/MainJourney.h"

#include "platform/registry/Registry.h"
#include "services/cComicPrefs.h"
#include "support/TestEnvironment.h"
#include "ui/main/fPrintItems.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {
// Replaces a field's text as typed: select all, then the keys.
void Type(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

void ClickOn(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}
} // namespace

TEST(MainPrintJourney, FilePrintPrintsTheShownComicsInPagesWithHeaderAndFooter)
{
    TMainJourney journey(45);
    ASSERT_TRUE(journey.IsOpen());
    Prefs->Ini().EraseSection("fmPrintHTML");
    Prefs->SetUserTemplatesFolder(journey.FileName().section('/', 0, -2) + "/Templates/");
    QTemporaryDir out;
    const QString pdfFile = out.filePath("comics.pdf");
    // The pages reach the PDF as pictures; the page printed is read from
    // its debug copy.
    Prefs->SetWriteDebugFiles(true);
    Prefs->SetDebugFilesFolder(out.path());

    bool printed = false;
    QString seenAll;
    journey.Modals().answer = [&](QWidget* window) {
        auto* print = qobject_cast<TfmPrintItems*>(window);
        if (!print)
            return false;
        QTimer::singleShot(0, print, [&, print] {
            seenAll = print->rbAll->text();
            // A PDF file as the printer, as Printer Setup's "Print to File" chooses it.
            print->Printer().setOutputFormat(QPrinter::PdfFormat);
            print->Printer().setOutputFileName(pdfFile);
            ClickOn(print->rbList);
            ClickOn(print->rbPagedList);
            Type(print->edItemsPerPage, "20");
            Type(print->edHeader, "<center>Comics #PAGE</center>   ");
            Type(print->edFooter, "Printed #date");
            EXPECT_TRUE(print->btPrint->isEnabled());
            ClickOn(print->btPrint);
            printed = true;
            ClickOn(print->btCancel);
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Print..."}));
    for (int i = 0; i < 600 && !printed; ++i)
        RunEvents(100);
    RunEvents(200);
    journey.Modals().answer = nullptr;
    ASSERT_TRUE(printed);
    EXPECT_EQ(seenAll, "All Comics (45)");
    for (const auto& window : journey.Modals().seen)
        EXPECT_FALSE(window.text.contains("not available")) << window.text.toStdString();

    QPdfDocument pdf;
    pdf.load(pdfFile);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready) << "nothing printed to " << pdfFile.toStdString();
    ASSERT_EQ(pdf.pageCount(), 3) << "45 comics at 20 a page";
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int page = 0; page < 3; ++page) {
        const QString text = pdf.getAllText(page).text();
        EXPECT_TRUE(text.contains(QStringLiteral("Comics %1 of 3").arg(page + 1))) << text.toStdString();
        EXPECT_FALSE(text.contains("center"));
        EXPECT_TRUE(text.contains("Printed " + today)) << text.toStdString();
    }
    Prefs->SetWriteDebugFiles(false);
    QFile html(out.filePath("printout.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    EXPECT_EQ(page.count("<tr class=\"row"), 45) << "every shown comic, in the generated list";
    EXPECT_EQ(page.count("class=\"reporttitle\""), 1);
    EXPECT_EQ(page.count("<h6>&nbsp;</h6>"), 2) << "three pages";
    EXPECT_EQ(page.count("class=\"head\""), 3) << "each page repeats the column headers";
    // The generated list links its own generated look, never the saved
    // print template's (which its folder does not hold).
    EXPECT_TRUE(page.contains("href=\"print_item_customlist.css\"")) << page.left(600).toStdString();
    EXPECT_FALSE(page.contains("print_item_details"));

    // The choices are kept: the header without its centring, trailing
    // blanks gone.
    EXPECT_EQ(Prefs->Ini().ReadInteger("fmPrintHTML", "ItemsPerPage", 0), 20);
    EXPECT_EQ(Prefs->Ini().ReadString("fmPrintHTML", "Header", {}), "<center>Comics #PAGE</center>");
    EXPECT_FALSE(Prefs->Ini().ReadBool("fmPrintHTML", "LongList", true));
    QString header;
    journey.Modals().answer = [&](QWidget* window) {
        auto* print = qobject_cast<TfmPrintItems*>(window);
        if (!print)
            return false;
        header = print->edHeader->toPlainText();
        EXPECT_EQ(print->edItemsPerPage->value(), 20);
        print->reject();
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Print..."}));
    RunEvents(300);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(header, "Comics #PAGE");
}

// Print Preview from the window File > Print opens: the preview shows the
// pages, and the window stays open for printing.
TEST(MainPrintJourney, PrintPreviewShowsThePagesOverThePrintWindow)
{
    TMainJourney journey(30);
    ASSERT_TRUE(journey.IsOpen());
    Prefs->Ini().EraseSection("fmPrintHTML");
    Prefs->SetUserTemplatesFolder(journey.FileName().section('/', 0, -2) + "/Templates/");
    Prefs->SetShowPrintPreviewMsg(false);
    bool previewed = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* print = qobject_cast<TfmPrintItems*>(window);
        if (!print)
            return false; // the preview is recorded and closed
        QTimer::singleShot(0, print, [&, print] {
            ClickOn(print->rbThumbs);
            ClickOn(print->btPrintPreview);
            previewed = print->isVisible();
            ClickOn(print->btCancel);
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Print..."}));
    for (int i = 0; i < 600 && !previewed; ++i)
        RunEvents(100);
    RunEvents(200);
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(previewed);
    QStringList kinds;
    for (const auto& window : journey.Modals().seen)
        kinds << window.kind;
    EXPECT_TRUE(kinds.contains("QPrintPreviewDialog")) << kinds.join(", ").toStdString();
    EXPECT_FALSE(Prefs->Ini().ReadBool("fmPrintHTML", "UseListTemplate", true)) << "the thumbnail layout is kept";
}
