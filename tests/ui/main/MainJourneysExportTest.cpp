// A person exports the shown comics as delimited text, XML and a web site
// through the File menu, and imports text and XML, each dialog filled with
// real key and mouse input in the window the program makes.
#include "ui/main/MainJourney.h"

#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "platform/xml/XmlDocument.h"
#include "support/TestEnvironment.h"
#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "ui/main/cMainViews.h"
#include "ui/output/fExportAsciiBase.h"
#include "ui/output/fExportXML.h"
#include "ui/output/fExportXSL.h"
#include "ui/output/fImportFromXML.h"
#include "ui/output/fTextImport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Types the text into the box as a person does: select all, then type.
void TypeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Clicks a radio button or check box on its indicator, where a person
// clicks (the middle of a wide button is outside its click area).
void ClickOn(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Shows a tab of the dialog's tabs by clicking its tab.
void ShowTab(QWidget* dialog, int index)
{
    auto* tabs = dialog->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
}

// Answers the first window of the class with the steps, run from the
// event loop once the window is up; other windows (messages) are closed.
template <typename TDialog>
void AnswerWith(TMainJourney& journey, std::function<void(TDialog*)> steps)
{
    // The dialog is active again after each message it shows: its steps run once.
    auto ran = std::make_shared<bool>(false);
    journey.Modals().answer = [steps, ran](QWidget* window) {
        auto* dialog = qobject_cast<TDialog*>(window);
        if (!dialog)
            return false;
        if (!*ran) {
            *ran = true;
            QTimer::singleShot(0, dialog, [dialog, steps] { steps(dialog); });
        }
        return true;
    };
}

// The windows seen, for the failure messages.
std::string Seen(TMainJourney& journey)
{
    QStringList kinds;
    for (const auto& seen : journey.Modals().seen)
        kinds << seen.kind + QStringLiteral("{") + seen.text.left(120) + QStringLiteral("}");
    return kinds.join(QStringLiteral(" ")).toStdString();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(MainJourneysExport, TextXmlAndHtmlExportAndBothImportsRunFromTheFileMenu)
{
    TMainJourney journey(20);
    ASSERT_TRUE(journey.IsOpen());
    // The program's templates, as the program finds them beside itself.
    TemplateList().Init(journey.Window().Root()->GetAppStr(), BuildDir() + QStringLiteral("/Templates/"), QString());
    ASSERT_NE(TemplateList().getTemplateByName(QStringLiteral("exportindex_item_standard.cti")), nullptr);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    // --- Text export: UTF-8, comma, with the header row ---
    const QString textFile = out.filePath(QStringLiteral("comics.csv"));
    int previewLines = -1;
    AnswerWith<TfmExportAsciiBase>(journey, [&](TfmExportAsciiBase* dialog) {
        TypeInto(dialog->edFileName, textFile);
        ClickOn(dialog->findChild<QRadioButton*>(QStringLiteral("rgDelimiter1")));
        ClickOn(dialog->findChild<QRadioButton*>(QStringLiteral("rgEncoding1")));
        ClickOn(dialog->rbAll);
        if (!dialog->ckIncludeFieldNames->isChecked())
            ClickOn(dialog->ckIncludeFieldNames);
        previewLines = dialog->mePreview->toPlainText().split(QLatin1Char('\n')).size();
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    });
    ASSERT_TRUE(journey.TriggerMenu({"File", "Export to", "Text..."}));
    RunEvents(300);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(previewLines, 21) << "the header and 20 comics";
    const QByteArray text = ReadAll(textFile);
    ASSERT_TRUE(text.startsWith("\xEF\xBB\xBF")) << "UTF-8 with its byte-order mark; seen " << Seen(journey);
    EXPECT_EQ(text.count("\r\n"), 21);
    EXPECT_FALSE(journey.Modals().TextsContaining("20 Items exported").isEmpty());

    // --- XML export of all comics ---
    const QString xmlFile = out.filePath(QStringLiteral("comics.xml"));
    AnswerWith<TfmExportXML>(journey, [&](TfmExportXML* dialog) {
        TypeInto(dialog->edFileName, xmlFile);
        ClickOn(dialog->rbAll);
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    });
    ASSERT_TRUE(journey.TriggerMenu({"File", "Export to", "XML..."}));
    RunEvents(300);
    journey.Modals().answer = nullptr;
    TXmlDocument exported;
    ASSERT_TRUE(exported.LoadFromFile(xmlFile)) << exported.ErrorText().toStdString();
    EXPECT_EQ(exported.DocumentElement().ElementsByTagName(QStringLiteral("comic")).size(), 20u);

    // --- XML import of that file: every comic is equal, nothing changes ---
    AnswerWith<TfmImportFromXML>(journey, [&](TfmImportFromXML* dialog) {
        TypeInto(dialog->edExportFile, xmlFile);
        ClickOn(dialog->rbDoNotCopyImages);
        if (dialog->edCoverFolder->text().isEmpty())
            dialog->edCoverFolder->setText(out.path());
        QTest::mouseClick(dialog->btImport, Qt::LeftButton);
    });
    ASSERT_TRUE(journey.TriggerMenu({"File", "Import From", "XML..."}));
    RunEvents(300);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(journey.ComicCount(), 20);
    EXPECT_FALSE(journey.Modals().TextsContaining("20 items imported").isEmpty());

    // --- HTML export: paged index, details pages, the index page opened ---
    const QString site = out.filePath(QStringLiteral("site"));
    journey.Desktop().opened.clear();
    AnswerWith<TfmExportXSL>(journey, [&](TfmExportXSL* dialog) {
        TypeInto(dialog->edFolderName, site);
        TypeInto(dialog->edIndexFilename, QStringLiteral("index.html"));
        ClickOn(dialog->rbAll);
        ClickOn(dialog->cbPagedList);
        dialog->edItemsPerPage->setFocus();
        QTest::keyClick(dialog->edItemsPerPage, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog->edItemsPerPage, QStringLiteral("8"));
        ClickOn(dialog->rbNavPageNumbers);
        if (!dialog->ckShowIndexpage->isChecked())
            ClickOn(dialog->ckShowIndexpage);
        ShowTab(dialog, 1);
        ClickOn(dialog->rbSelectFromList);
        ShowTab(dialog, 2);
        if (!dialog->ckCreateDetails->isChecked())
            ClickOn(dialog->ckCreateDetails);
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    });
    // The folder does not exist yet: the question is answered Yes.
    journey.Modals().answer = [inner = journey.Modals().answer](QWidget* window) {
        if (inner(window))
            return true;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String("Yes")) {
                QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
                return true;
            }
        return false;
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Export to", "HTML..."}));
    RunEvents(1500);
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/index.html")));
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/index1.html")));
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/index2.html")));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/index3.html")));
    EXPECT_EQ(QDir(site + QStringLiteral("/details")).entryList({QStringLiteral("*.html")}).size(), 20);
    ASSERT_EQ(journey.Desktop().opened.size(), 1);
    EXPECT_TRUE(journey.Desktop().opened.front().toString().endsWith(QStringLiteral("site/index.html")));

    // --- Text import: the preview shows the rows, OK merges them ---
    const QString importFile = out.filePath(QStringLiteral("import.txt"));
    {
        QFile file(importFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"Journey Series\";\"1\";\"\";\"Journey Press\"\r\n\"Journey Series\";\"2\";\"\";\"Journey Press\"\r\n");
    }
    int previewRows = -1;
    AnswerWith<TfmTextImport>(journey, [&](TfmTextImport* dialog) {
        TypeInto(dialog->edFilename, importFile);
        ClickOn(dialog->findChild<QRadioButton*>(QStringLiteral("rgDelimiter0")));
        ClickOn(dialog->findChild<QRadioButton*>(QStringLiteral("rgQualifier0")));
        previewRows = dialog->lvPreview->topLevelItemCount();
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    });
    ASSERT_TRUE(journey.TriggerMenu({"File", "Import From", "Text"}));
    RunEvents(300);
    journey.Modals().answer = nullptr;
    EXPECT_EQ(previewRows, 2);
    EXPECT_EQ(journey.ComicCount(), 22);
    journey.SaveAndReopen();
    EXPECT_EQ(journey.ComicCount(), 22);
}

namespace {

// Drags the right edge of the list's column at the visual position by dx.
void DragColumnEdge(TMainJourney& journey, int visual, int dx)
{
    QHeaderView* header = journey.Views().tlMain->header();
    const int logical = header->logicalIndex(visual);
    const QPoint edge(header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1,
                      header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(dx / 2, 0));
    QTest::mouseMove(header->viewport(), edge + QPoint(dx, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(dx, 0));
}

// Clicks the entry of the pop-up menu that opens next (from the event
// loop); clicked tells whether it was there.
void ClickNextPopupEntry(const QString& caption, bool& clicked)
{
    QTimer::singleShot(50, [caption, &clicked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (PlainCaption(action->text()) == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                clicked = true;
                return;
            }
        menu->close();
    });
}

} // namespace

// The main list's columns as the person left them (a column dragged to
// another place, a width dragged) stay
// as they were through a text export whose own field preset is chosen in
// its Fields menu and which then writes its file.
TEST(MainJourneysExport, ATextExportsFieldPresetLeavesTheListsColumnsAsShown)
{
    TMainJourney journey(12);
    ASSERT_TRUE(journey.IsOpen());
    const QStringList shown = journey.ListColumns(true);
    DragColumnEdge(journey, 1, 140);
    // Where a drag of a caption ends (the mouse drag itself does not reach
    // the header offscreen).
    journey.Views().tlMain->header()->moveSection(3, 1);
    RunEvents(50);
    const QStringList before = journey.ListColumns(true);
    ASSERT_EQ(before.size(), shown.size());
    ASSERT_NE(before.at(1).section(':', 0, 0), shown.at(1).section(':', 0, 0)) << "the drag moved the column";
    ASSERT_NE(before, shown);
    ASSERT_FALSE(before.isEmpty());
    QTemporaryDir out;
    const QString textFile = out.filePath(QStringLiteral("comics.csv"));
    bool chosen = false;
    AnswerWith<TfmExportAsciiBase>(journey, [&](TfmExportAsciiBase* dialog) {
        TypeInto(dialog->edFileName, textFile);
        ClickOn(dialog->rbAll);
        ClickNextPopupEntry(QStringLiteral("-No Name-"), chosen);
        QTest::mouseClick(dialog->btFields, Qt::LeftButton);
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    });
    ASSERT_TRUE(journey.TriggerMenu({"File", "Export to", "Text..."}));
    RunEvents(300);
    journey.Modals().answer = nullptr;
    EXPECT_TRUE(chosen) << "the preset was chosen in the Fields menu";
    EXPECT_TRUE(QFile::exists(textFile)) << Seen(journey);
    EXPECT_EQ(journey.ListColumns(true).join(QLatin1Char('|')).toStdString(), before.join(QLatin1Char('|')).toStdString());
}

// File > New keeps the folder choice of the collection that was open, each
// kind of choice: one pick-list field, a saved folder preset and no
// folders. The folder button and the Folders menu show it, and the folder
// levels the new collection's tree is built with are the chosen ones.
TEST(MainJourneysExport, ANewCollectionKeepsTheFolderChoice)
{
    TMainJourney journey(12);
    ASSERT_TRUE(journey.IsOpen());
    auto* button = journey.Window().findChild<QToolButton*>(QStringLiteral("btFolders"));
    auto* folders = journey.Window().findChild<QMenu*>(QStringLiteral("subFolders"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(folders, nullptr);
    // The checked entries of the Folders menu and its sub-menus.
    const auto checked = [folders] {
        QStringList marked;
        for (QAction* action : folders->actions()) {
            if (action->isChecked() && !action->menu())
                marked << PlainCaption(action->text());
            if (action->menu())
                for (QAction* entry : action->menu()->actions())
                    if (entry->isChecked())
                        marked << PlainCaption(entry->text());
        }
        return marked;
    };
    const auto levels = [] {
        QStringList names;
        if (TDataFieldRefList* active = FieldListManager()->GetActiveGroupFields(kListTypeMain))
            for (int i = 0; i < active->Count(); ++i)
                if (TDataField* field = active->getItem(i)->Field())
                    names << field->ColumnName();
        return names;
    };
    struct Case {
        QStringList choice;
        QString label;
        QStringList marked;
        QStringList levels; // empty: no folders
    };
    const Case cases[] = {
        {{"View", "Folders", "Main", "Publisher"}, QStringLiteral("Publisher Folders"), {"Publisher"}, {"Publisher"}},
        {{"View", "Folders", "Series"}, QStringLiteral("Series Folders"), {"Series"}, {"Series"}},
        {{"View", "Folders", "No Folders"}, QStringLiteral("No Folders"), {"No Folders"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        ASSERT_TRUE(journey.TriggerMenu(c.choice));
        RunEvents(50);
        ASSERT_EQ(button->text(), c.label);
        ASSERT_TRUE(journey.TriggerMenu({"File", "New"}));
        RunEvents(100);
        EXPECT_EQ(journey.ComicCount(), 0);
        EXPECT_EQ(button->text(), c.label);
        EXPECT_EQ(checked(), c.marked);
        if (!c.levels.isEmpty()) {
            EXPECT_EQ(levels(), c.levels);
        }
    }
}
