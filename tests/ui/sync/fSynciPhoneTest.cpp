// The phone export dialog's own rules against phones that a DNS-SD library
// of ours announces: what each phone's app type and version allow, a file
// export always replacing, a phone without version getting a whole package,
// and a phone that moved between the listing and the sending.
#include "ui/sync/fSynciPhone.h"

#include "comic/ComicFixtures.h"
#include "platform/dnssd/DnsSd.h"
#include "platform/zip/ZipArchiver.h"
#include "services/DateUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "support/EventWait.h"
#include "support/FakePhone.h"
#include "support/GlobalPrefsScope.h"
#include "sync/cBonjour.h"
#include "sync/cPhoneExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLibrary>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Plays the phones for the export dialog: the library loaded here announces whatever list it is
// given, and the dialog finds the phones through that same library. Configure has to come before
// Discover, which lists them, and a row has to be selected before Export sends the collection.
// Where a transfer is meant to succeed, the announced port belongs to a FakePhone, and its
// received archive is unpacked and searched. An entry reads name, host, port, properties and
// address, separated by bars, with semicolons between the phones.
void Configure(const QByteArray& phones)
{
    // Loading a path that is already loaded gives the same library, so the browser sees what is
    // set here. QLibrary does not unload it when this object ends, so the list stays.
    QLibrary fake(QStringLiteral(IK_FAKE_DNSSD));
    using TConfigure = void (*)(const char*, int);
    auto configure = reinterpret_cast<TConfigure>(fake.resolve("FakeDnsSdConfigure"));
    // The assertion leaves only this function, which has to return void for it.
    ASSERT_NE(configure, nullptr);
    configure(phones.constData(), 1);
}

class SynciPhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dnssd::SetLibraryPath(QStringLiteral(IK_FAKE_DNSSD));
        TBonjourBrowser::sWaitMs = 300;
        SetCurrentRoot(&root);
        // Clears what earlier exports left behind, so each test starts without a record of a
        // previous transfer.
        QDir(TiPhoneProcess::DataFolder() + QStringLiteral("iphone")).removeRecursively();
        // The phone last had this collection: the dialog's own rules decide.
        Prefs->SetCurrentDatabaseFilename(QStringLiteral("/tmp/phone-dialog-test.ikv"));
        Prefs->SetLastiPhoneSyncDB(QStringLiteral("/tmp/phone-dialog-test.ikv"));
        // These four comics are the total count that a whole package has to state.
        for (int issue = 1; issue <= 4; ++issue)
            root.AddComic()->SetIssueNr(issue);
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        // Created last, when the root, the preferences and the library path are in place.
        dialog = std::make_unique<TfmSynciPhone>(nullptr, nullptr, 0, nullptr);
        dialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while the root and the message handler it may use are still set.
        dialog.reset();
        SetInfoMessageHandler(nullptr);
        SetCurrentRoot(nullptr);
    }
    // Lists the announced phones as a person does: device mode, Refresh.
    bool Discover()
    {
        dialog->rbExportToDevice->click();
        dialog->btRefresh->click();
        // The search can outlast the click, so its end is awaited for up to ten seconds; false
        // means that the list did not become usable in that time.
        return WaitFor([this] { return !dialog->Refreshing() && dialog->lvServices->isEnabled(); }, 10000);
    }
    int RowOf(const QString& name) const
    {
        for (int row = 0; row < dialog->lvServices->count(); ++row)
            if (dialog->lvServices->item(row)->text().startsWith(name + QStringLiteral(" on ")))
                return row;
        return -1;
    }
    // Export clicked; link messages (errors) are noted and closed.
    void Export()
    {
        // A modal message would hold up the click below until somebody closed it. The timer keeps
        // firing inside the message's own event loop, notes the title and closes the window; the
        // export dialog itself is left alone.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != dialog.get()) {
                links << modal->windowTitle();
                modal->close();
            }
        });
        closer.start(50);
        dialog->btExport->click();
    }
    static QByteArray CollectionXml(const QByteArray& archive)
    {
        // The archive is opened by path, so the received bytes first go to a temporary file,
        // removed together with its folder. Any failure gives an empty result, in which the
        // callers' searches find nothing.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("received.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(archive);
        // Closing writes out the buffered bytes before the archive is opened for reading.
        file.close();
        TZipArchiver zip;
        QByteArray xml;
        if (!zip.OpenArchive(path) || !zip.ReadEntry(QStringLiteral("synch/collection0001.xml"), xml))
            return {};
        return xml;
    }

    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    std::unique_ptr<TfmSynciPhone> dialog;
    QStringList infos;
    QStringList links;
};

TEST_F(SynciPhoneTest, EachPhoneGetsTheChoicesItsAppAndVersionAllow)
{
    // Nothing is sent in this test, so the ports are merely announced and need nobody listening.
    Configure("Current|current.local.|5200|type=Comic,device=iphone4,version=2|127.0.0.1;"
              "Reader|reader.local.|5201|type=Book,device=iphone4,version=2|127.0.0.1;"
              "Old|old.local.|5202|type=Comic,version=1|127.0.0.1;"
              "Bare|bare.local.|5203|type=Comic|127.0.0.1");
    ASSERT_TRUE(Discover());
    struct Case {
        const char* name;
        bool exportEnabled;
        bool choiceEnabled;
        bool replaceForced;
        const char* hint;
    };
    // Reader fails on its app type, so no export is offered. Old and Bare may be exported to, but
    // only by replacing; Current alone leaves the choice open.
    const Case cases[] = {
        {"Current", true, true, false, "Click Start Export"},
        {"Reader", false, false, false, "does not run"},
        {"Old", true, false, true, "old version"},
        {"Bare", true, false, true, "Click Start Export"}, // no version: no change detection
    };
    for (const Case& c : cases) {
        // Ticked afresh for each phone: after Old has forced Replace, Bare would otherwise pass
        // without its own rule having done anything.
        dialog->rbUpdate->setChecked(true);
        const int row = RowOf(QString::fromLatin1(c.name));
        ASSERT_GE(row, 0) << c.name;
        dialog->lvServices->setCurrentRow(row);
        EXPECT_EQ(dialog->btExport->isEnabled(), c.exportEnabled) << c.name;
        EXPECT_EQ(dialog->rgCollection->isEnabled(), c.choiceEnabled) << c.name;
        if (c.replaceForced)
            EXPECT_TRUE(dialog->rbReplace->isChecked()) << c.name;
        else
            EXPECT_TRUE(dialog->rbUpdate->isChecked()) << c.name;
        EXPECT_TRUE(dialog->mmService->toPlainText().contains(QString::fromLatin1(c.hint)))
            << c.name << ": " << dialog->mmService->toPlainText().toStdString();
    }
    // Saving to a folder always replaces, whatever was ticked for a phone.
    dialog->lvServices->setCurrentRow(RowOf(QStringLiteral("Current")));
    // Current leaves the choice free, so the Replace found after the next click can only come from
    // the change to file export.
    dialog->rbUpdate->setChecked(true);
    dialog->rbExportToFile->click();
    EXPECT_TRUE(dialog->rbReplace->isChecked());
    EXPECT_FALSE(dialog->rgCollection->isEnabled());
    EXPECT_TRUE(dialog->btExport->isEnabled());
}

TEST_F(SynciPhoneTest, APhoneWithoutVersionReceivesAWholePackageThoughUpdateIsTicked)
{
    // Created before the announcement, which needs its port.
    FakePhone phone;
    Configure("Bare|bare.local.|" + QByteArray::number(phone.Port()) + "|type=Comic,device=iphone4|127.0.0.1");
    ASSERT_TRUE(Discover());
    dialog->lvServices->setCurrentRow(0);
    // Selecting the row has already forced Replace; setting Update from code goes past the
    // disabled group. The whole package received below thus shows that the export itself checks
    // the version.
    dialog->rbUpdate->setChecked(true);
    Export();
    ASSERT_TRUE(WaitFor([&phone] { return phone.Done(); }, 10000)) << links.join('|').toStdString();
    EXPECT_TRUE(phone.BodyMatches());
    const QByteArray xml = CollectionXml(phone.Body());
    EXPECT_TRUE(xml.contains("<synctype>Fullexport</synctype>")) << xml.left(400).toStdString();
    EXPECT_TRUE(xml.contains("<totalcount>4</totalcount>"));
    EXPECT_TRUE(links.isEmpty()) << links.join('|').toStdString();
}

TEST_F(SynciPhoneTest, APhoneThatMovedIsReachedAtItsNewAddress)
{
    // Listed at a port where nothing answers; announced anew at the phone's
    // own before the sending.
    FakePhone phone;
    Configure("Kim|kims-phone.local.|1|type=Comic,device=iphone4,version=2|127.0.0.1");
    ASSERT_TRUE(Discover());
    ASSERT_EQ(dialog->lvServices->count(), 1);
    dialog->lvServices->setCurrentRow(0);
    dialog->rbReplace->setChecked(true);
    // There is no new Refresh after this, so the dialog's row still stems from port 1, and the
    // export has to look the phone up again to reach it.
    Configure("Kim|kims-phone.local.|" + QByteArray::number(phone.Port())
              + "|type=Comic,device=iphone4,version=2|127.0.0.1");
    Export();
    ASSERT_TRUE(WaitFor([&phone] { return phone.Done(); }, 10000)) << links.join('|').toStdString();
    EXPECT_TRUE(phone.BodyMatches());
    EXPECT_GT(phone.Body().size(), 0);
    EXPECT_TRUE(links.isEmpty()) << links.join('|').toStdString();
    EXPECT_FALSE(infos.filter(QStringLiteral("finished successfully")).isEmpty()) << infos.join('|').toStdString();
}

// A person's Update whose transfer fails is offered again whole: the phone
// that comes back receives the edit and the addition it never got.
TEST_F(SynciPhoneTest, AnUpdateAfterAFailedTransferBringsWhatThePhoneNeverGot)
{
    const auto announce = [](int port) {
        Configure("Kim|kims-phone.local.|" + QByteArray::number(port) + "|type=Comic,device=iphone4,version=2|127.0.0.1");
    };
    // True means only that one phone was listed and the export was clicked, not that the transfer
    // worked; the callers judge that by links and infos.
    const auto exportTo = [this](bool update) {
        if (!Discover() || dialog->lvServices->count() != 1)
            return false;
        dialog->lvServices->setCurrentRow(0);
        (update ? dialog->rbUpdate : dialog->rbReplace)->setChecked(true);
        // Emptied just before the export, so both lists speak of this run alone.
        links.clear();
        infos.clear();
        Export();
        return true;
    };
    {
        // A complete export that succeeds comes first, as the state against which the later
        // changes are counted.
        FakePhone phone;
        announce(phone.Port());
        ASSERT_TRUE(exportTo(false));
        ASSERT_TRUE(WaitFor([&phone] { return phone.Done(); }, 10000)) << links.join('|').toStdString();
        ASSERT_TRUE(links.isEmpty()) << links.join('|').toStdString();
    }
    // One comic edited, one added.
    QThread::msleep(20);
    // The pauses of 20 ms on either side put the time of the edit clearly between the two exports.
    root.Comic(0)->SetLastModified(NowDateTime());
    root.AddComic()->SetIssueNr(9);
    QThread::msleep(20);

    // The phone is gone: nothing answers where it was announced.
    announce(1);
    // Here true goes together with a failed transfer, which shows in the noted message and the
    // absence of a success text.
    ASSERT_TRUE(exportTo(true));
    EXPECT_FALSE(links.isEmpty()) << "the failed transfer is said";
    EXPECT_TRUE(infos.filter(QStringLiteral("finished successfully")).isEmpty()) << infos.join('|').toStdString();

    FakePhone phone;
    announce(phone.Port());
    // Had the failed run been recorded as delivered, this update would have nothing left to bring.
    ASSERT_TRUE(exportTo(true));
    ASSERT_TRUE(WaitFor([&phone] { return phone.Done(); }, 10000)) << links.join('|').toStdString();
    EXPECT_TRUE(links.isEmpty()) << links.join('|').toStdString();
    const QByteArray xml = CollectionXml(phone.Body());
    EXPECT_TRUE(xml.contains("<synctype>Update</synctype>")) << xml.left(600).toStdString();
    // The new issue 9 is the one insert and the edited first comic the one update; the three
    // untouched comics are not counted.
    EXPECT_TRUE(xml.contains("<insertcount>1</insertcount>")) << xml.left(600).toStdString();
    EXPECT_TRUE(xml.contains("<updatecount>1</updatecount>")) << xml.left(600).toStdString();
}

} // namespace
