// The export to the phone app as a person meets it: File > Export to >
// iPhone or iPod Touch opens the dialog; saved to a folder it leaves the
// package there, and sent to a phone found on the network (a fake library
// announcing a fake phone) the phone receives the archive it was announced.
#include "MainJourney.h"

#include "platform/dnssd/DnsSd.h"
#include "platform/zip/ZipArchiver.h"
#include "support/EventWait.h"
#include "support/FakePhone.h"
#include "sync/cBonjour.h"
#include "ui/sync/fExportIPod.h"
#include "ui/sync/fSynciPhone.h"

#include <QLibrary>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Runs the exports from the File menu of a real main window and checks what arrives at the far
// end. Each test installs an answer hook that recognises its dialog by type, queues the clicks on
// it and returns true; for other windows it returns false. The queued clicks pass their findings
// back through locals captured by reference. The test therefore waits until no modal window is
// left, clears the hook, and only then judges the results.
const QStringList kPhoneExport = {"File", "Export to", "iPhone or iPod Touch"};

TEST(PhoneExportJourney, SavingToAFolderLeavesThePackageThere)
{
    TMainJourney journey(12);
    QTemporaryDir folder;
    bool shown = false;
    journey.Modals().answer = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfmSynciPhone*>(window);
        // The hook also sees the export's message windows, which fail the cast. The flag keeps the
        // clicks from being queued twice.
        if (!dialog || shown)
            return false;
        shown = true;
        // Queued: the messages the export shows are closed meanwhile.
        QTimer::singleShot(0, dialog, [&, dialog] {
            dialog->rbExportToFile->click();
            dialog->edExportFolder->setText(folder.path());
            EXPECT_FALSE(dialog->rgCollection->isEnabled()); // a file always replaces
            dialog->btExport->click();
            dialog->btCancel->click();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu(kPhoneExport));
    // Both halves matter: shown turns true before the queued clicks run, and no modal window is
    // active before the dialog opens.
    ASSERT_TRUE(WaitFor([&] { return shown && !QApplication::activeModalWidget(); }, 20000));
    // The hook refers to locals declared after journey, which are destroyed before it, so it must
    // not outlive this point.
    journey.Modals().answer = nullptr;
    EXPECT_FALSE(journey.Modals().TextsContaining(QStringLiteral("finished successfully")).isEmpty());
    TZipArchiver zip;
    ASSERT_TRUE(zip.OpenArchive(folder.filePath(QStringLiteral("kvxcomicsdata.zip"))));
    EXPECT_TRUE(zip.EntryNames().contains(QStringLiteral("synch/collection0001.xml")));
    EXPECT_EQ(journey.ComicCount(), 12);
}

TEST(PhoneExportJourney, APhoneFoundOnTheNetworkReceivesTheArchive)
{
    dnssd::SetLibraryPath(QStringLiteral(IK_FAKE_DNSSD));
    TBonjourBrowser::sWaitMs = 300;
    FakePhone phone;
    // Opens the same library file that the browser was pointed at, so the phones configured here
    // are the ones it finds.
    QLibrary fake(QStringLiteral(IK_FAKE_DNSSD));
    using TConfigure = void (*)(const char*, int);
    auto configure = reinterpret_cast<TConfigure>(fake.resolve("FakeDnsSdConfigure"));
    ASSERT_NE(configure, nullptr);
    // One announced phone, its fields split by bars: name, host, port, key=value pairs and
    // address. The port is the one the fake phone really listens on.
    const QByteArray phones = "Kim's Phone|kims-phone.local.|" + QByteArray::number(phone.Port())
                              + "|type=Comic,device=iphone4,version=2|127.0.0.1";
    configure(phones.constData(), 1);

    TMainJourney journey(8);
    bool shown = false;
    QString listed;
    journey.Modals().answer = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfmSynciPhone*>(window);
        if (!dialog || shown)
            return false;
        shown = true;
        QTimer::singleShot(0, dialog, [&, dialog] {
            dialog->rbExportToDevice->click();
            dialog->btRefresh->click();
            // An ended refresh may have found nothing, so the list must also hold an entry.
            if (!WaitFor([dialog] { return !dialog->Refreshing() && dialog->lvServices->count() > 0; }, 10000)) {
                ADD_FAILURE() << "no phone listed";
                // The return leaves only the lambda, so the dialog is closed first; otherwise the
                // outer wait would run its full 30 seconds.
                dialog->btCancel->click();
                return;
            }
            listed = dialog->lvServices->item(0)->text();
            dialog->lvServices->setCurrentRow(0);
            EXPECT_TRUE(dialog->btExport->isEnabled());
            dialog->btExport->click();
            dialog->btCancel->click();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu(kPhoneExport));
    ASSERT_TRUE(WaitFor([&] { return shown && !QApplication::activeModalWidget(); }, 30000));
    journey.Modals().answer = nullptr;
    // Built from the announcement: device=iphone4 shows as iPhone4, and kims-phone.local. loses
    // its domain before the name is appended.
    EXPECT_EQ(listed, QStringLiteral("Kim's Phone on iPhone4: (kims-phone-Kim's Phone)"));
    // A closed dialog does not prove that the phone has read everything, so its own end is
    // awaited.
    ASSERT_TRUE(WaitFor([&] { return phone.Done(); }, 10000));
    EXPECT_TRUE(phone.BodyMatches());
    EXPECT_GT(phone.Body().size(), 0);
    EXPECT_FALSE(journey.Modals().TextsContaining(QStringLiteral("finished successfully")).isEmpty());
}

// File > Export to > iPod Notes... finds a player among the mounted
// volumes (here a folder of ours) and writes the detail notes into it.
TEST(PhoneExportJourney, IPodNotesGoIntoThePlayersNotesFolder)
{
    QTemporaryDir volume;
    QDir(volume.path()).mkpath(QStringLiteral("iPod_Control"));
    QDir(volume.path()).mkpath(QStringLiteral("Notes"));
    // Copied by value, because the next line overwrites the shared function with one that refers
    // to this test's folder.
    const auto previous = TfmExportIPod::VolumeRoots();
    TfmExportIPod::VolumeRoots() = [&volume] { return QStringList{volume.path()}; };
    TMainJourney journey(10);
    bool shown = false;
    int players = 0;
    journey.Modals().answer = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfmExportIPod*>(window);
        if (!dialog || shown)
            return false;
        shown = true;
        QTimer::singleShot(0, dialog, [&, dialog] {
            players = dialog->cbIPods->count();
            dialog->rbAll->click();
            // A click toggles the box, so it is clicked only when off.
            if (!dialog->cbExportDetails->isChecked())
                dialog->cbExportDetails->click();
            dialog->btOK->click();
        });
        return true;
    };
    ASSERT_TRUE(journey.TriggerMenu({"File", "Export to", "iPod Notes..."}));
    ASSERT_TRUE(WaitFor([&] { return shown && !QApplication::activeModalWidget(); }, 20000));
    journey.Modals().answer = nullptr;
    TfmExportIPod::VolumeRoots() = previous;
    EXPECT_EQ(players, 1);
    int notes = 0;
    // If the folder was not created, the iterator yields nothing and the count stays 0, which
    // fails below.
    QDirIterator it(volume.filePath(QStringLiteral("Notes/Inkvault")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++notes;
    }
    // One detail note per comic with a series.
    EXPECT_GT(notes, 0);
    EXPECT_LE(notes, 10);
}

} // namespace
