// The database commands around the collection file: Save As with its
// overwrite question, lock and backup, Restore from the backup list, Open
// switching the automatic sync off, and the repair of added dates that fell
// into an hour a daylight-saving change skipped.
#include "MainFormFixtures.h"

#include "model/cRootItem.h"
#include "storage/cKVXBackup.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ik::test::MainFormTest;

class TDatabaseForm : public ik::test::TTestMainForm {
public:
    int overwriteAsked = 0;
    bool overwriteAnswer = true;
    QString openDialogFileName;
    QString restoreResult = QStringLiteral("<real>");
    using TfmMainBase::SaveDatabaseAs;

protected:
    bool AskOverwriteFile(const QString& /*fileName*/) override
    {
        ++overwriteAsked;
        return overwriteAnswer;
    }
    bool ExecuteOpenDialog(QString& fileName) override
    {
        fileName = openDialogFileName;
        return !fileName.isEmpty();
    }
    QString RestoreBackupCopy(const QString& backupFileName) override
    {
        return restoreResult == QStringLiteral("<real>") ? TfmMainBase::RestoreBackupCopy(backupFileName)
                                                          : restoreResult;
    }
};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's backup list for one test.
struct TBackupListScope {
    TBackupListScope() { CreateGlobalBackupList(); }
    ~TBackupListScope() { FreeGlobalBackupList(); }
};

int BackupsOf(TRootItem& root)
{
    std::vector<TKVXBackup*> list;
    if (TKVXBackupList* backups = KVXBackupList())
        backups->ListBackups(root.DBGuid(), list);
    return int(list.size());
}

TEST_F(MainFormTest, SaveAsOntoItsOwnNameAsksThenSavesAndMakesABackup)
{
    Prefs->SetAutoBackup(true);
    TBackupListScope backups;
    TDatabaseForm form;
    // Only the errors of the commands count here, not those of the start.
    errors.clear();
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.col"));
    ASSERT_TRUE(form.SaveDatabaseAs(own));
    const int before = BackupsOf(*form.Root());
    form.saveDialogFileName = own;

    form.overwriteAnswer = false;
    form.acSaveAsExecute();
    EXPECT_EQ(form.overwriteAsked, 1);
    EXPECT_EQ(BackupsOf(*form.Root()), before) << "No leaves everything as it was";

    // A backup made within the same second as the start's would share its name.
    QThread::msleep(1100);
    form.overwriteAnswer = true;
    form.acSaveAsExecute();
    EXPECT_EQ(form.overwriteAsked, 2);
    EXPECT_EQ(form.Root()->FileName(), own);
    EXPECT_EQ(Prefs->CurrentDatabaseFilename(), own);
    EXPECT_EQ(BackupsOf(*form.Root()), before + 1) << "the file saved onto itself gets its backup";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainFormTest, SaveAsOfAReadOnlyCollectionDoesNothing)
{
    TDatabaseForm form;
    QTemporaryDir dir;
    form.Root()->SetModeReadOnly(true);
    form.saveDialogFileName = dir.filePath(QStringLiteral("other.col"));
    form.acSaveAsExecute();
    EXPECT_EQ(form.saveDialogShown, 0);
    EXPECT_FALSE(QFile::exists(form.saveDialogFileName));
    form.Root()->SetModeReadOnly(false);
}

TEST_F(MainFormTest, RestoreOpensTheRestoredCopyAndLeavesTheOriginal)
{
    Prefs->SetAutoBackup(true);
    TBackupListScope backups;
    TDatabaseForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.col"));
    ASSERT_TRUE(form.SaveDatabaseAs(original));
    errors.clear();
    form.BookRoot().ItemList()->AddNew();
    ASSERT_TRUE(form.SaveDatabase());
    ASSERT_TRUE(KVXBackupList()->CreateBackup());
    const QByteArray originalBytes = Bytes(original);

    form.subRestoreDBClick();
    const QList<QAction*> entries = form.subRestoreDB->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last()->text().contains(QStringLiteral("(1 ")) ||
                entries.last()->text().contains(QStringLiteral("(n/a)")))
        << entries.last()->text().toStdString();

    // A copy that could not be made opens nothing and says so.
    form.restoreResult.clear();
    EXPECT_FALSE(form.miRestoreDBMenuClick(entries.last()->data().toString()));
    EXPECT_EQ(form.Root()->FileName(), original);
    EXPECT_EQ(errors.size(), 1);

    form.restoreResult = QStringLiteral("<real>");
    entries.last()->trigger();
    EXPECT_TRUE(form.Root()->FileName().endsWith(QStringLiteral(" RESTORED.col")))
        << form.Root()->FileName().toStdString();
    EXPECT_EQ(Prefs->CurrentDatabaseFilename(), form.Root()->FileName());
    EXPECT_EQ(Bytes(original), originalBytes) << "the open file is never overwritten";
    QFile::remove(form.Root()->FileName());
}

TEST_F(MainFormTest, OpeningAnotherCollectionSwitchesTheAutomaticSyncOff)
{
    TDatabaseForm form;
    ASSERT_TRUE(form.ShowAndInitialize());
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.col"));
    const QString first = dir.filePath(QStringLiteral("first.col"));
    ASSERT_TRUE(form.SaveDatabaseAs(first));
    ASSERT_TRUE(form.SaveDatabaseAs(other));
    Prefs->SetAutoSync(true);
    form.openDialogFileName.clear();
    form.acOpenExecute();
    EXPECT_TRUE(Prefs->AutoSync()) << "a cancelled dialog changes nothing";
    form.openDialogFileName = first;
    form.acOpenExecute();
    EXPECT_EQ(form.Root()->FileName(), first);
    EXPECT_FALSE(Prefs->AutoSync());
    EXPECT_FALSE(form.tiAutoSync->isActive());
}

// Added dates in the hour a clock change skips move on by that gap; any
// other time, and the hour a change repeats, stay.
TEST(FixAddedDates, ADateInASkippedHourMovesByTheGapsOwnLength)
{
    auto at = [](int y, int mo, int d, int h, int mi) {
        return ToTDateTime(QDate(y, mo, d)) + (h * 60 + mi) / 1440.0;
    };
    const struct {
        const char* zone;
        TDateTime value;
        double movedMinutes;
    } cases[] = {
        {"Europe/Amsterdam", at(2024, 3, 31, 2, 30), 60},  // spring forward
        {"Europe/Amsterdam", at(2024, 3, 31, 1, 59), 0},   // just before the gap
        {"Europe/Amsterdam", at(2024, 3, 31, 3, 0), 0},    // the gap's end is a real time
        {"Europe/Amsterdam", at(2024, 10, 27, 2, 30), 0},  // repeated, not skipped
        {"Australia/Lord_Howe", at(2024, 10, 6, 2, 15), 30}, // a half-hour change
        {"UTC", at(2024, 3, 31, 2, 30), 0},
    };
    for (const auto& c : cases) {
        const QTimeZone zone(QByteArray(c.zone));
        if (!zone.isValid()) {
            ADD_FAILURE() << "no time zone data for " << c.zone;
            continue;
        }
        const TDateTime fixed = TfmMainBase::FixSkippedLocalTime(c.value, zone);
        EXPECT_NEAR((fixed - c.value) * 1440.0, c.movedMinutes, 1e-6) << c.zone << " " << c.value;
    }
    EXPECT_EQ(TfmMainBase::FixSkippedLocalTime(kNoDate, QTimeZone(QByteArray("Europe/Amsterdam"))), kNoDate);
}

} // namespace
