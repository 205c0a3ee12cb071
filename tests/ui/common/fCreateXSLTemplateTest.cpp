// The save-list-template dialog: names as they are stored, an existing file
// refused unless overwriting is allowed, and the values kept after Cancel.
#include "ui/common/fCreateXSLTemplate.h"

#include "model/cTemplate.h"
#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Gives each test fresh preferences, a temporary folder for user templates and a list that
// collects the messages which would otherwise open a box.
class CreateXSLTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        // The folder is passed with its closing slash, which QTemporaryDir::path() does not
        // supply.
        Prefs->SetUserTemplatesFolder(dir.path() + "/");
        // The dialog remembers its values in a section named after the kind and number it was
        // opened with, such as "print2". Erasing the sections makes each test start from the
        // default name and description.
        Prefs->Ini().EraseSection("TemplateGeneration\\print2");
        Prefs->Ini().EraseSection("TemplateGeneration\\print");
        SetInfoMessageHandler([this](const QString& text) { messages << text; });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        SetInfoMessageHandler(nullptr);
        FreeGlobalPrefs();
    }
    QTemporaryDir dir;
    QStringList messages;
};
} // namespace

// One name takes three forms: "mylist.txt" is typed, "mylist.xsl" is stored in the preferences and
// in TemplateList().mGenerate, and "mylist.cti" is what NewTemplateName answers. The extension
// typed by the user is replaced, not extended.
TEST_F(CreateXSLTemplate, SaveStoresTheNameAsAnXslAndAnswersItsDescription)
{
    TfmCreateXSLTemplate dialog(2, "print", nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Save List Template for printing");
    EXPECT_EQ(dialog.edFilename->text(), "print_item_mylist.xsl");
    EXPECT_EQ(dialog.edDescription->text(), "My Template");
    dialog.edFilename->setText("mylist.txt");
    dialog.edDescription->setText("Mine");
    dialog.btSave->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.NewTemplateName(), "mylist.cti");
    EXPECT_EQ(TemplateList().mGenerate.filename, "mylist.xsl");
    EXPECT_EQ(TemplateList().mGenerate.description, "Mine");
    EXPECT_EQ(Prefs->Ini().ReadString("TemplateGeneration\\print2", "Template Filename", {}), "mylist.xsl");
}

TEST_F(CreateXSLTemplate, AnExistingFileIsKeptUnlessOverwritingIsAllowed)
{
    QFile file(dir.path() + "/mylist.xsl");
    // An empty file is enough, as the dialog objects to its existence and not to its content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TfmCreateXSLTemplate dialog(2, "print", nullptr);
    dialog.show();
    // Typed without an extension. The message below names mylist.xsl, so the extension is added
    // before the dialog looks for the file.
    dialog.edFilename->setText("mylist");
    dialog.btSave->click();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Template mylist.xsl already exists, please change the filename.");
    // A refused save leaves the answer empty, so a caller cannot mistake it for a new template.
    EXPECT_EQ(dialog.NewTemplateName(), "");

    dialog.ckOverwrite->setChecked(true);
    dialog.btSave->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.NewTemplateName(), "mylist.cti");
    EXPECT_TRUE(TemplateList().mGenerate.overwrite);
}

// Cancelling gives no template name but still stores the fields. Each dialog here is followed by a
// new one that shows what the previous one left behind.
TEST_F(CreateXSLTemplate, CancelStillKeepsWhatWasEntered)
{
    {
        TfmCreateXSLTemplate dialog(2, "print", nullptr);
        dialog.show();
        // Both fields are left empty at Cancel, and the next dialog must open with the defaults
        // and not with blanks.
        dialog.edFilename->setText("");
        dialog.edDescription->setText("");
        dialog.btCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.NewTemplateName(), "");
    }
    TfmCreateXSLTemplate dialog(2, "print", nullptr);
    dialog.show();
    EXPECT_EQ(dialog.edFilename->text(), "print_item_mylist.xsl") << "an empty name becomes the default";
    EXPECT_EQ(dialog.edDescription->text(), "My Template");
    dialog.edFilename->setText("kept.xsl");
    dialog.edDescription->setText("Kept");
    dialog.reject();
    // Opening the dialog for another kind in between must not disturb the values kept for "print".
    // The kind also decides the title.
    TfmCreateXSLTemplate again(2, "exportindex", nullptr);
    again.show();
    EXPECT_EQ(again.windowTitle(), "Save List Template for exporting");
    TfmCreateXSLTemplate print(2, "print", nullptr);
    print.show();
    EXPECT_EQ(print.edFilename->text(), "kept.xsl");
    EXPECT_EQ(print.edDescription->text(), "Kept");
}
