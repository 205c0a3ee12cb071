// Importing another collection file: as new collections or all into one,
// the choices the open file allows, and files that must not be merged (a
// damaged one, the open file itself by any path) leave the collection as it was.
#include "ToolsFixtures.h"
#include "support/ModalDialogs.h"
#include "ui/tools/fImportFromOtherDb.h"

#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"

#include <QComboBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace ik::test;

namespace {

// Drives the import window from inside its own modal loop and then checks what the merge did to
// root. OtherFile writes a second collection file to a temporary directory, WhenModal queues the
// clicks, and OpenForm blocks until those clicks close the window; so WhenModal has to come before
// OpenForm, and the checks after it. The collection under test, root, and the collected error
// texts, errors, come from the ToolsTest fixture.
class ImportOtherDbTest : public ToolsTest {
protected:
    // A file of three comics in two collections of its own.
    QString OtherFile()
    {
        const QString fileName = mDir.filePath(QStringLiteral("Other.ikv"));
        TComicFileRoot other;
        // The current root is global, so it points at other while that file's objects are made,
        // and goes back to the fixture's root below before other is destroyed at the end of this
        // function.
        SetCurrentRoot(&other);
        TCollectionObject* red = other.CollectionList().AddNew();
        red->SetDisplayName(QStringLiteral("Red"));
        TCollectionObject* blue = other.CollectionList().AddNew();
        blue->SetDisplayName(QStringLiteral("Blue"));
        int issue = 1;
        for (TCollectionObject* collection : {red, blue, blue}) {
            TComic* comic = other.AddComic();
            comic->MainComicSection()->SetSeries(other.SeriesList()->GetLookupItemByName(QStringLiteral("Other")));
            comic->SetIssueNr(issue++);
            comic->SetCollection(collection);
        }
        EXPECT_TRUE(SaveToFile(other, fileName));
        CloseLockFile(other, fileName);
        SetCurrentRoot(root.get());
        return fileName;
    }
    QTemporaryDir mDir;
};

TEST_F(ImportOtherDbTest, WithoutCollectionsOnlyTheFirstChoice)
{
    const QString file = OtherFile();
    // With no collection left in the open file there is nothing to merge into, so the second
    // choice is disabled and OK runs with the first.
    root->CollectionList().ClearAndFree();
    WhenModal<TfmImportFromOtherDb>([](TfmImportFromOtherDb* form) {
        EXPECT_FALSE(form->cxSecondaryAction->isEnabled());
        EXPECT_EQ(form->cbDatabase->count(), 0);
        QTest::mouseClick(form->btOK, Qt::LeftButton);
    });
    EXPECT_TRUE(TfmImportFromOtherDb::OpenForm(nullptr, *root, file));
    EXPECT_EQ(root->ItemList()->Count(), 3);
    // The other file's collections arrive as new ones.
    EXPECT_TRUE(root->CollectionList().ListAll().contains(QStringLiteral("Red")));
    EXPECT_TRUE(root->CollectionList().ListAll().contains(QStringLiteral("Blue")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ImportOtherDbTest, AllComicsIntoTheChosenCollection)
{
    const QString file = OtherFile();
    TCollectionObject* mine = root->CollectionList().AddNew();
    mine->SetDisplayName(QStringLiteral("Mine"));
    TCollectionObject* target = root->CollectionList().AddNew();
    target->SetDisplayName(QStringLiteral("Target"));
    // Counted after Mine and Target exist, so an equal count later means that neither Red nor Blue
    // was added.
    const int before = root->CollectionList().Count();
    int mainSteps = 0;
    WhenModal<TfmImportFromOtherDb>([&mainSteps](TfmImportFromOtherDb* form) {
        // A failed ASSERT here leaves only this lambda, so the test body still runs on.
        ASSERT_TRUE(form->cxSecondaryAction->isEnabled());
        QTest::mouseClick(form->cxSecondaryAction, Qt::LeftButton);
        ASSERT_TRUE(form->cbDatabase->isEnabled());
        form->cbDatabase->setCurrentIndex(form->cbDatabase->findText(QStringLiteral("Target")));
        // Keeps the last value the bar reported; a bar that stopped early or was reset would leave
        // another number than 5.
        QObject::connect(form->pbProcess, &QProgressBar::valueChanged, form,
                         [&mainSteps](int value) { mainSteps = value; });
        QTest::mouseClick(form->btOK, Qt::LeftButton);
    });
    EXPECT_TRUE(TfmImportFromOtherDb::OpenForm(nullptr, *root, file));
    ASSERT_EQ(root->ItemList()->Count(), 3);
    for (TDataItem* item : *root->ItemList())
        EXPECT_EQ(item->Collection(), target);
    EXPECT_EQ(root->CollectionList().Count(), before) << "no collection of the other file arrives";
    EXPECT_EQ(mainSteps, 5) << "the main bar went through the merge's steps";
    EXPECT_FALSE(root->OnMergeProgress()) << "the callbacks go with the window";
}

TEST_F(ImportOtherDbTest, BadFilesChangeNothing)
{
    // One comic of its own makes a lost or a doubled collection visible in the count.
    Add("Mine", 1);
    const QString damaged = mDir.filePath(QStringLiteral("Damaged.ikv"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300, 'x'));
    file.close();
    WhenModal<TfmImportFromOtherDb>([](TfmImportFromOtherDb* form) { QTest::mouseClick(form->btOK, Qt::LeftButton); });
    EXPECT_TRUE(TfmImportFromOtherDb::OpenForm(nullptr, *root, damaged)) << "the window still closes with OK";
    EXPECT_EQ(root->ItemList()->Count(), 1);
    EXPECT_FALSE(errors.isEmpty()) << "the reader's error is shown";

    // The open collection's own file, reached through a hard link.
    const QString own = mDir.filePath(QStringLiteral("Own.ikv"));
    ASSERT_TRUE(SaveToFile(*root, own));
    root->SetFileName(own);
    const QString link = mDir.filePath(QStringLiteral("Link.ikv"));
    // A hard link is a second name for the same file on disk, so comparing paths, even with
    // symbolic links resolved, would not find that it is the open file.
    ASSERT_EQ(::link(QFile::encodeName(own).constData(), QFile::encodeName(link).constData()), 0);
    // The damaged file left its error here; it has to go for the count of exactly one below.
    errors.clear();
    WhenModal<TfmImportFromOtherDb>([](TfmImportFromOtherDb* form) { QTest::mouseClick(form->btOK, Qt::LeftButton); });
    EXPECT_TRUE(TfmImportFromOtherDb::OpenForm(nullptr, *root, link));
    EXPECT_EQ(root->ItemList()->Count(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("cannot be merged into itself")));
}

} // namespace
