// The program-update window against the fake's version file and installer.
#include "ui/add/fVersionCheck.h"

#include "global/dGlobal.h"
#include "online/cFileDownload.h"
#include "storage/dBookBase.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/ServiceAddresses.h"
#include "support/EventWait.h"
#include "support/FakeCoverSearch.h"
#include "support/GlobalPrefsScope.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace ik::test {
namespace {

// Runs the update window against a local server that offers a version file, an installer and its
// signature. The set-up points the services at that server, hands the window a test key and moves
// the temporary folder, while message handlers collect in lists what the user would have been
// told. A test serves its files first, then shows the window, waits for the status and clicks
// Update, which asks, downloads, checks and starts the installer. Handlers, key, addresses and
// TMPDIR are shared by the whole process, so teardown puts them back.
class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTemp = qgetenv("TMPDIR");
        // Qt on Unix takes its temporary folder from TMPDIR, so downloads land in this test's own
        // folder, where LeftInTemp() can list them.
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        // The server has to run first, since Start() supplies the address. A failed assertion in
        // SetUp skips the test body, so no request goes to a real service.
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        SetUpdatePublicKey(key.PublicPem());
        TfmVersionCheck::SetStartDelay(10);
        // The handler reads the answer when it is asked, so a test can switch from No to Yes
        // between two clicks. Like the handlers below it captures the fixture and must not outlive
        // it.
        SetYesNoHandler([this](const QString&) { return answer; });
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        SetErrorDialogHandler([this](const QString& text) { errors << text; });
        TFileDownload::SetErrorBox([this](const QString&, const QString& text) { boxes << text; });
        marker = folder.path() + QStringLiteral("/marker.txt");
        // Where a fixed name in the shared folder would be: another user could plant it.
        planted = folder.path() + QStringLiteral("/Comicsetup.run");
        installerUrl = fake.BaseUrl() + QString::fromLatin1(cover::kInstallerPath);
    }
    void TearDown() override
    {
        // The window goes first, while the handlers and the server it may still use are in place.
        form.reset();
        SetYesNoHandler({});
        SetInfoMessageHandler({});
        SetErrorDialogHandler({});
        TFileDownload::SetErrorBox({});
        SetUpdatePublicKey({});
        fake.Stop();
        ResetServiceBases();
        qputenv("TMPDIR", previousTemp);
    }
    TfmVersionCheck& Show()
    {
        form = std::make_unique<TfmVersionCheck>(nullptr);
        form->show();
        // The version is fetched in the background; the status label appears once there is an
        // answer or a failure to show. An ASSERT cannot be used here because the function returns
        // a value.
        EXPECT_TRUE(WaitFor([this] { return form->StatusLabel()->isVisible(); }));
        return *form;
    }
    void OfferNewVersion() { ServeVersionFile(fake, QStringLiteral("9.0.0"), QStringLiteral("1"), QStringLiteral("available"), installerUrl); }

    QByteArray previousTemp;
    QTemporaryDir folder;
    GlobalPrefsScope prefs;
    FakeOnlineServices fake;
    TestSigningKey key;
    int answer = mrYes;
    QStringList infos;
    QStringList errors;
    QStringList boxes;
    // What the update left in the temporary folder besides the marker.
    QStringList LeftInTemp() const
    {
        // The System filter also lists links whose target is missing, so a dangling link counts as
        // something left behind.
        QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        left.removeAll(QStringLiteral("marker.txt"));
        return left;
    }
    QString marker;
    QString planted;
    QString installerUrl;
    std::unique_ptr<TfmVersionCheck> form;
};

TEST_F(VersionCheckTest, EachStatusShowsItsTextVersionsAndUpdateButton)
{
    // The cases are built from the running version, so they still hold when the program's own
    // number goes up.
    const TVersionNumbers running = ProgramVersion();
    const QString sameVersion = QStringLiteral("%1.%2.%3").arg(running.major).arg(running.minor).arg(running.release);
    struct TCase {
        QString version;
        QString build;
        QString address;
        QString text;
        bool versionsShown;
        bool update;
        QString latestShown; // what the latest version reads as
        QString latestCaption;
    };
    const QString same = QString::number(running.build);
    // Raising the build alone must be enough to make a version newer.
    const QString newer = QString::number(running.build + 1);
    // The latest version reads like the running one: its release when not 0,
    // else its build, as the third number.
    const auto sameShown = [&](const QString& build) {
        // With release 0 and build 57 the text ends in "build 57"; with release 3 it ends in
        // "build 3", whatever the build is.
        return QStringLiteral("%1.%2 build %3")
            .arg(running.major)
            .arg(running.minor)
            .arg(running.release != 0 ? QString::number(running.release) : build);
    };
    const QString latestIs = QStringLiteral("The latest version is:");
    const QString updateTo = QStringLiteral("You can update to version:");
    // The empty version stands for a version file that cannot be fetched. The last case has a
    // newer version but no address, so it is announced while the button stays disabled.
    for (const TCase& c : {
             TCase{QString(), QString(), QString(), QStringLiteral("The version information could not be retrieved."), false, false, {}, {}},
             TCase{sameVersion, same, installerUrl, QStringLiteral("You have the most recent version and build"), true, false, sameShown(same), latestIs},
             TCase{sameVersion, newer, installerUrl, QStringLiteral("A newer version is available"), true, true, sameShown(newer), updateTo},
             TCase{QStringLiteral("9.0.0"), QStringLiteral("1"), installerUrl, QStringLiteral("A newer version is available"), true, true, QStringLiteral("9.0 build 1"), updateTo},
             TCase{QStringLiteral("9.0.0"), QStringLiteral("1"), QString(), QStringLiteral("A newer version is available"), true, false, QStringLiteral("9.0 build 1"), updateTo},
         }) {
        if (c.version.isEmpty())
            fake.ServeBytes(cover::kVersionPath, QByteArray(), "text/plain");
        else
            ServeVersionFile(fake, c.version, c.build, QStringLiteral("available"), c.address);
        // A fault stays set until it is cleared, so the 404 of the first case would otherwise
        // spoil the cases after it.
        if (c.version.isEmpty())
            fake.Fault(cover::kVersionPath, QString(), {TFault::Status, 404, QString(), 0});
        else
            fake.ClearFaults();
        Show();
        EXPECT_EQ(form->StatusLabel()->text(), c.text) << qPrintable(c.version);
        EXPECT_EQ(form->ThisVersionLabel()->isVisible(), c.versionsShown) << qPrintable(c.version);
        EXPECT_EQ(form->UpdateButton()->isEnabled(), c.update) << qPrintable(c.version);
        if (c.versionsShown) {
            // The dotted version with its release (when not 0) and build,
            // read as "x.y build z" of its first three parts.
            const int third = running.release != 0 ? running.release : running.build;
            EXPECT_EQ(form->ThisVersionLabel()->text(),
                      QStringLiteral("%1.%2 build %3").arg(running.major).arg(running.minor).arg(third));
            EXPECT_EQ(form->LatestVersionLabel()->text(), c.latestShown) << "never build 0 beside \"most recent\"";
            EXPECT_EQ(form->LatestCaptionLabel()->text(), c.latestCaption);
        }
        form.reset();
    }
}

TEST_F(VersionCheckTest, F1OpensTheWindowsHelpTopic)
{
    TdmBookBase book;
    TdmGlobal module(nullptr);
    QStringList opened;
    // Takes the place of opening a real document and reports success. It refers to a local list,
    // so it must be gone before the test returns.
    TdmGlobalBase::Dialogs().openDocument = [&opened](const QString& address) {
        opened << address;
        return true;
    };
    Show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &press);
    // Reset before the assertion, because a failing ASSERT leaves the function at once and would
    // skip it.
    TdmGlobalBase::Dialogs() = TGlobalDialogs();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().contains(QStringLiteral("Updating_the_software"))) << qPrintable(opened.front());
}

TEST_F(VersionCheckTest, AVerifiedInstallerStartsWithUpdateAndClosesTheWindowWithThree)
{
    OfferNewVersion();
    ServeInstaller(fake, key, TestInstaller(marker), true);
    // A file planted at a guessable name neither blocks the update nor runs.
    QFile stale(planted);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // This script would write "planted" into the marker, while the served installer writes the
    // argument it was given; the marker's text therefore tells which of the two ran.
    stale.write("#!/bin/sh\necho planted > '" + marker.toUtf8() + "'\n");
    stale.close();
    Show().btUpdateClick();
    EXPECT_EQ(form->result(), TfmVersionCheck::kInstallerStarted);
    ASSERT_TRUE(WaitFor([this] { return QFile::exists(marker); }, 5000));
    auto written = [this] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    // The installer is a separate process, and its marker file can exist a moment before its text
    // is written, so existence alone is not enough to read it.
    ASSERT_TRUE(WaitFor([&written] { return !written().isEmpty(); }, 2000));
    EXPECT_EQ(written(), QByteArray("-update"));
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // The installer ran from a folder of its own that only the user may write.
    QStringList folders = LeftInTemp();
    // The planted file is still there, untouched by the update; without it, one folder must
    // remain.
    folders.removeAll(QStringLiteral("Comicsetup.run"));
    ASSERT_EQ(folders.size(), 1);
    const QFileInfo own(folder.path() + QLatin1Char('/') + folders.front());
    EXPECT_TRUE(own.isDir());
    // The mask picks the rights that must be missing: writing for group and others, and entering
    // the folder for others. An empty result means none of them is set.
    EXPECT_EQ(own.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ExeOther), QFile::Permissions());
    // The update leaves this folder in place because the started installer lives in it, so the
    // test clears it away.
    QDir(own.filePath()).removeRecursively();
}

TEST_F(VersionCheckTest, ALinkPlantedAtTheOldFixedNameReceivesNothing)
{
    OfferNewVersion();
    ServeInstaller(fake, key, TestInstaller(marker), true);
    const QString target = folder.path() + QStringLiteral("/victim");
    // The link's target does not exist yet. Writing through the link would create it, so its
    // absence afterwards shows that nothing was written there.
    ASSERT_TRUE(QFile::link(target, planted));
    Show().btUpdateClick();
    EXPECT_EQ(form->result(), TfmVersionCheck::kInstallerStarted);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(VersionCheckTest, AnInstallerThatFailsTheCheckIsDeletedAndNeverStarted)
{
    OfferNewVersion();
    struct TCase {
        const char* name;
        std::function<void()> serve;
    };
    for (const TCase& c : {TCase{"other bytes signed", [this] { ServeInstaller(fake, key, TestInstaller(marker), false); }},
                           TCase{"signed as an older release", [this] {
                                     // The bytes match their signature, but it names 1.0.0 while
                                     // 9.0.0 is on offer: the signed version has to agree as well.
                                     ServeInstaller(fake, key, TestInstaller(marker), true, QStringLiteral("1.0.0"));
                                 }},
                           TCase{"signed as another build", [this] {
                                     // Right version, wrong build: 7 is signed where the version
                                     // file says 1.
                                     ServeInstaller(fake, key, TestInstaller(marker), true, QStringLiteral("9.0.0"),
                                                    QStringLiteral("7"));
                                 }},
                           TCase{"another key", [this] {
                                     // A sound signature, but from a key other than the one given
                                     // to the window in SetUp.
                                     TestSigningKey stranger;
                                     ServeInstaller(fake, stranger, TestInstaller(marker), true);
                                 }},
                           TCase{"no signature", [this] {
                                     ServeInstaller(fake, key, TestInstaller(marker), true);
                                     // The installer itself still downloads; its signature file
                                     // alone answers 404, and that must count as a failed check.
                                     fake.Fault(std::string(cover::kInstallerPath) + ".sig", QString(),
                                                {TFault::Status, 404, QString(), 0});
                                 }}}) {
        infos.clear();
        // Clearing comes before serve(), since a case may set a fault of its own there.
        fake.ClearFaults();
        c.serve();
        Show().btUpdateClick();
        EXPECT_NE(form->result(), TfmVersionCheck::kInstallerStarted) << c.name;
        EXPECT_TRUE(form->isVisible()) << c.name;
        EXPECT_EQ(infos, QStringList{QStringLiteral("Download failed.")}) << c.name;
        EXPECT_TRUE(LeftInTemp().isEmpty()) << c.name;
        form.reset();
    }
    // The condition is never true, so this just lets time pass: an installer started by mistake
    // would need a moment to write its marker.
    WaitFor([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(VersionCheckTest, AFailedStartIsReportedAndTheWindowStaysOpen)
{
    OfferNewVersion();
    // Signed correctly, so the check passes and the failure comes from the start itself.
    ServeInstaller(fake, key, BrokenInstaller(), true);
    Show().btUpdateClick();
    EXPECT_NE(form->result(), TfmVersionCheck::kInstallerStarted);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("The installer could not be started")));
    // The button is usable again, so the user can try once more in the same window.
    EXPECT_TRUE(form->UpdateButton()->isEnabled());
}

TEST_F(VersionCheckTest, CancellingTheDownloadAbortsItAndKeepsTheWindow)
{
    OfferNewVersion();
    ServeInstaller(fake, key, TestInstaller(marker), true);
    fake.Fault(cover::kInstallerPath, QString(), {TFault::Slow, 0, QString(), 2000});
    Show();
    // Set up before the click, because btUpdateClick() does not return until the download has
    // ended; the timer fires in the event loop that runs meanwhile.
    QTimer::singleShot(300, [this] {
        ASSERT_NE(form->RunningDownload(), nullptr);
        form->RunningDownload()->CancelProcess();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    form->btUpdateClick();
    // The answer is held back for 2000 ms, so returning within 1800 proves that cancelling cut the
    // download short.
    EXPECT_LT(elapsed.elapsed(), 1800);
    EXPECT_EQ(infos, QStringList{QStringLiteral("Download aborted.")});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->UpdateButton()->isEnabled());
    EXPECT_TRUE(LeftInTemp().isEmpty());
    // Cancelling is the user's choice and not an error, so the download's error box stays silent.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(VersionCheckTest, NoAndAFailedDownloadChangeNothingElse)
{
    OfferNewVersion();
    answer = mrNo;
    Show().btUpdateClick();
    // After No the server is never asked for the installer.
    EXPECT_EQ(fake.Hits(cover::kInstallerPath), 0);
    EXPECT_TRUE(infos.isEmpty());

    answer = mrYes;
    fake.Fault(cover::kInstallerPath, QString(), {TFault::Status, 404, QString(), 0});
    // The same window is used again, which shows that declining leaves it ready for another try.
    form->btUpdateClick();
    EXPECT_EQ(infos, QStringList{QStringLiteral("Download failed.")});
    // A failed download speaks twice: the download's own error box, then the window's "Download
    // failed." message.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(LeftInTemp().isEmpty());
    EXPECT_TRUE(form->isVisible());
}

} // namespace
} // namespace ik::test
