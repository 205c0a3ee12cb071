/*
 * Checks the windows that shell file operations bring up, working on real files in a temporary
 * folder. SetUp installs the windows, the tests call TShell and then look at the disk, and
 * TearDown leaves the shell with an empty host.
 */
#include "ui/common/ShellOperationWindows.h"

#include "platform/shell/cShell.h"
#include "services/MessageDialogs.h"
#include "ui/common/fURLMessage.h"

#include "support/ModalDialogs.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ik::test::WhenModal;

class ShellOperationWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallShellOperationWindows();
        ASSERT_TRUE(mDir.isValid());
    }
    void TearDown() override { SetShellHost({}); }

    QString MakeFile(const char* name)
    {
        const QString path = mDir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("comic");
        return path;
    }

    // Needs XDG_DATA_HOME in the environment; if it were unset, the path would shrink to "/Trash".
    static QString Trash() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash"); }

    QTemporaryDir mDir;
};

TEST_F(ShellOperationWindowsTest, DeletingToTheTrashAsksThenUsesTheUsersTrash)
{
    const QString file = MakeFile("issue-1.cbz");
    // The handler is registered first because DeleteFiles blocks in the modal question until a
    // button is clicked.
    WhenModal<TfmURLMessage>([](TfmURLMessage* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Deleting"));
        EXPECT_TRUE(form->laMessage->text().contains(QStringLiteral("\"issue-1.cbz\"")));
        form->btNo->click();
    });
    EXPECT_FALSE(TShell::DeleteFiles(nullptr, {file}, true, true));
    EXPECT_TRUE(QFile::exists(file));

    WhenModal<TfmURLMessage>([](TfmURLMessage* form) { form->btYes->click(); });
    EXPECT_TRUE(TShell::DeleteFiles(nullptr, {file}, true, true));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(Trash() + QStringLiteral("/files/issue-1.cbz")));
    // The freedesktop trash keeps a trashed file in "files" and its record in "info", under the
    // same name plus ".trashinfo".
    EXPECT_TRUE(QFile::exists(Trash() + QStringLiteral("/info/issue-1.cbz.trashinfo")));
    // Catches a trash path that was resolved against the current directory.
    EXPECT_FALSE(QDir(QDir::currentPath()).exists(QStringLiteral("files/issue-1.cbz")));
}

TEST_F(ShellOperationWindowsTest, ProgressTitlesComeFromTheGenericTable)
{
    EXPECT_EQ(ShellOperationTitle(TShellFileOperation::Delete), QStringLiteral("Deleting"));
    EXPECT_EQ(ShellOperationTitle(TShellFileOperation::Copy), QStringLiteral("Copying"));
    EXPECT_EQ(ShellOperationTitle(TShellFileOperation::Move), QStringLiteral("Moving"));
    EXPECT_EQ(ShellOperationTitle(TShellFileOperation::Rename), QStringLiteral("Renaming"));

    const QString file = MakeFile("a.txt");
    // The "copies" folder does not exist yet, so the copy has to create it.
    EXPECT_TRUE(TShell::CopyFiles(nullptr, {file}, mDir.filePath(QStringLiteral("copies"))));
    EXPECT_TRUE(QFile::exists(mDir.filePath(QStringLiteral("copies/a.txt"))));
}

} // namespace
