// The export and import dialogs on their own: the text import's preview
// follows the qualifier at once, and the dialogs keep their choices, also
// after Cancel.
#include "ui/output/fExportAsciiBase.h"
#include "ui/output/fExportXML.h"
#include "ui/output/fExportXSL.h"
#include "ui/output/fImportFromXML.h"
#include "ui/output/fTextImport.h"

#include "comic/ComicFixtures.h"
#include "comic/cComicImportSettings.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Makes its root the current one for as long as the fixture lives. The destructor's body runs
// before the members are destroyed, so the current root is reset while the object still exists.
// Declare the fixture before any dialog, so that the dialogs are destroyed first.
struct TDialogFixture {
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    QTemporaryDir folder;
    TDialogFixture() { SetCurrentRoot(&root); }
    ~TDialogFixture() { SetCurrentRoot(nullptr); }
};

void ClickOn(QAbstractButton* button)
{
    // findChild gives null for a name that does not exist, so a renamed button fails here instead
    // of crashing. The assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(button, nullptr);
    // A radio button reacts only on its mark and text, not across its whole width. A point near
    // the left edge at half height hits the mark even when the layout has stretched the button,
    // where the centre could miss.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace

// Follows one choice through three places: the settings object at the click, the stored preference
// after Cancel, and a second dialog opened from that preference.
TEST(TextImportDialog, NoneQualifierReloadsThePreviewAndIsKeptForNextTime)
{
    TDialogFixture fixture;
    const QString path = fixture.folder.filePath(QStringLiteral("many.txt"));
    {
        // The inner block closes the file, so all records are on disk before the dialog reads
        // them. Forty records are more than the preview takes, which makes its limit of 25
        // visible.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 40; ++i)
            file.write("\"Series\";\"" + QByteArray::number(i + 1) + "\";\"\";\"Press\"\r\n");
    }
    // The file name and qualifier are stored before the dialog is built, since it takes its
    // starting state from them.
    Prefs->Ini().WriteString(QStringLiteral("fmTextImport"), QStringLiteral("FileName"), path);
    Prefs->Ini().WriteInteger(QStringLiteral("fmTextImport"), QStringLiteral("TextQualifier"), 0);
    {
        TComicImportSettings settings;
        TfmTextImport dialog(&fixture.root, settings, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.lvPreview->topLevelItemCount(), 25) << "only the first 25 records";
        EXPECT_TRUE(dialog.laImportFormat->text().startsWith(QLatin1Char('"')));
        ClickOn(dialog.findChild<QRadioButton*>(QStringLiteral("rgQualifier2")));
        // Checked before the dialog is closed: the click itself has to change the caller's
        // settings.
        EXPECT_EQ(settings.mQualifier, QString());
        EXPECT_FALSE(dialog.laImportFormat->text().contains(QLatin1Char('"'))) << dialog.laImportFormat->text().toStdString();
        // Read without a qualifier the quotes stay in the values.
        ASSERT_GT(dialog.lvPreview->topLevelItemCount(), 0);
        dialog.reject();
    }
    // The default of -1 matches no button, so a key that was never written cannot pass for a
    // stored choice.
    EXPECT_EQ(Prefs->Ini().ReadInteger(QStringLiteral("fmTextImport"), QStringLiteral("TextQualifier"), -1), 2);
    // A fresh settings object, so the qualifier can only come from the preferences and not from
    // the first dialog.
    TComicImportSettings again;
    TfmTextImport reopened(&fixture.root, again, nullptr);
    reopened.show();
    EXPECT_TRUE(reopened.findChild<QRadioButton*>(QStringLiteral("rgQualifier2"))->isChecked());
    EXPECT_EQ(again.mQualifier, QString());
    reopened.reject();
}

// Checks the encoding in both directions: from the stored number to the button shown, then from a
// clicked button to the number stored.
TEST(TextExportDialog, CancelStoresTheChoicesAndTheCodePagesMapBack)
{
    TDialogFixture fixture;
    TExportSource source;
    source.root = &fixture.root;
    struct Case {
        int stored;
        int shown;
    };
    // The stored number is a code page and the shown one a button id: 65001 selects button 1 and
    // 1252 button 2, while 1200 and 437 both end at button 0. The value is written anew in each
    // turn because a cancelled dialog stores its choices as well.
    for (const Case& c : {Case{65001, 1}, Case{1252, 2}, Case{1200, 0}, Case{437, 0}}) {
        Prefs->Ini().WriteInteger(QStringLiteral("fmExportAscii"), QStringLiteral("Encoding"), c.stored);
        TfmExportAsciiBase dialog(source, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.rgEncoding->checkedId(), c.shown) << c.stored;
        dialog.reject();
    }
    {
        TfmExportAsciiBase dialog(source, nullptr);
        dialog.show();
        ClickOn(dialog.findChild<QRadioButton*>(QStringLiteral("rgEncoding1")));
        ClickOn(dialog.findChild<QRadioButton*>(QStringLiteral("rgDelimiter2")));
        dialog.edFileName->setText(fixture.folder.filePath(QStringLiteral("out.txt")));
        dialog.reject();
    }
    // Button 1 is stored as 65001, not as its index. The delimiter below is kept as the plain
    // index, 2. Both reads default to 0, so a missing key would fail.
    EXPECT_EQ(Prefs->Ini().ReadInteger(QStringLiteral("fmExportAscii"), QStringLiteral("Encoding"), 0), 65001);
    EXPECT_EQ(Prefs->Ini().ReadInteger(QStringLiteral("fmExportAscii"), QStringLiteral("Delimiter"), 0), 2);
    EXPECT_EQ(Prefs->Ini().ReadString(QStringLiteral("fmExportAscii"), QStringLiteral("FileName"), QString()),
              fixture.folder.filePath(QStringLiteral("out.txt")));
}

TEST(ExportDialogs, ASelectionOfSeveralComicsIsChosenAndOneOfStoriesIsNotOffered)
{
    TDialogFixture fixture;
    TDataRefList selection(nullptr, nullptr);
    selection.Add(fixture.root.AddComic());
    selection.Add(fixture.root.AddComic());
    // Gives the three dialogs the same stored choice to begin with, so the result does not depend
    // on what the preferences held before.
    for (const char* section : {"fmExportAscii", "fmExportXML", "fmExportXSL"})
        Prefs->Ini().WriteInteger(QString::fromLatin1(section), QStringLiteral("Selection Type"), 0);
    struct Case {
        int listType;
        bool offered;
    };
    // Both turns pass the same two comics and differ only in the list type. With 2 the selection
    // can be chosen and is already checked; with 4 it is disabled and "all" is checked instead.
    for (const Case& c : {Case{2, true}, Case{4, false}}) {
        TExportSource source;
        source.root = &fixture.root;
        source.selection = &selection;
        source.selListType = c.listType;
        {
            TfmExportAsciiBase text(source, nullptr);
            text.show();
            EXPECT_EQ(text.rbSelection->isEnabled(), c.offered) << c.listType;
            EXPECT_EQ(text.rbSelection->isChecked(), c.offered) << c.listType;
            EXPECT_EQ(text.rbAll->isChecked(), !c.offered) << c.listType;
            text.reject();
        }
        {
            TfmExportXML xml(source, nullptr);
            xml.show();
            EXPECT_EQ(xml.rbSelection->isChecked(), c.offered) << c.listType;
            // The label carries the number of comics that would be exported: "(2)" for list type
            // 2, but "(0)" for 4, although the list still holds two entries.
            EXPECT_TRUE(xml.rbSelection->text().contains(QStringLiteral("(%1)").arg(c.offered ? 2 : 0)))
                << xml.rbSelection->text().toStdString();
            xml.reject();
        }
        {
            TfmExportXSL html(source, 0, nullptr);
            html.show();
            EXPECT_EQ(html.rbSelection->isChecked(), c.offered) << c.listType;
            html.reject();
        }
    }
}

// The labels of the file and folder fields show their text without the "&"
// that marks their key, and Alt with that key puts the cursor in the field,
// as a person uses them.
TEST(OutputDialogs, FileAndFolderLabelsShowTheirTextAndTheirKeyReachesTheField)
{
    TDialogFixture fixture;
    TExportSource source;
    source.root = &fixture.root;
    // All four dialogs are built before the table, which keeps pointers to them and their fields,
    // and they stay alive until the test ends. Only one is shown at a time.
    TfmExportXML xml(source, nullptr);
    TfmExportAsciiBase text(source, nullptr);
    TfmExportXSL html(source, 0, nullptr);
    TfmImportFromXML import(&fixture.root, nullptr);
    struct Case {
        QDialog* dialog;
        QLineEdit* field;
        QString shown;
        Qt::Key key;
    };
    const Case cases[] = {
        {&xml, xml.edFileName, QStringLiteral("File:"), Qt::Key_F},
        {&text, text.edFileName, QStringLiteral("File:"), Qt::Key_F},
        {&html, html.edFolderName, QStringLiteral("Folder"), Qt::Key_F},
        {&import, import.edExportFile, QStringLiteral("XML file:"), Qt::Key_X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        c.dialog->show();
        c.dialog->activateWindow();
        // Keyboard focus belongs to the active window. Without this wait the key could be sent too
        // early, and QApplication::focusWidget() might not name a widget of this dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
        QLabel* label = nullptr;
        // The label is found through its buddy, the widget that gets the focus when the label's
        // key is pressed. A label that merely stands beside the field is not accepted.
        for (QLabel* candidate : c.dialog->findChildren<QLabel*>())
            if (candidate->buddy() == c.field)
                label = candidate;
        ASSERT_NE(label, nullptr) << "the field has a label that marks its key";
        // text() returns a copy, so removing the mark leaves the label itself unchanged. A text of
        // "&File:" would pass both checks; "&&File:" would pass this one but fail the next with
        // two marks.
        EXPECT_EQ(label->text().remove(QLatin1Char('&')), c.shown);
        EXPECT_EQ(label->text().count(QLatin1Char('&')), 1) << "one key mark, no literal \"&\"";
        // The cursor elsewhere first, then the label's key.
        auto* other = c.dialog->findChild<QPushButton*>();
        ASSERT_NE(other, nullptr);
        // If the field had the focus from the start, the last check would pass even with a dead
        // key.
        other->setFocus();
        // The key goes to the dialog and not to the field, so only the label's shortcut can move
        // the cursor there.
        QTest::keyClick(c.dialog, c.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.field);
        c.dialog->reject();
    }
}
