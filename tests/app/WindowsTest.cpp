/*
 * Builds the about windows, the splash and the main window inside the test process and checks what
 * they show, log and receive. An about window is modal, so its checks are queued first and run
 * while the call that opens it is still waiting. The splash and the main window are constructed
 * directly and looked at between steps. The log case also needs its old line and log level in
 * place before the window exists, because the constructor's own output is what it reads.
 */
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/UserMessages.h"
#include "services/VersionInfo.h"
#include "ui/common/ProductLogo.h"
#include "ui/common/fAbout.h"
#include "ui/common/fSplash.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs check on the modal window once it shows, then closes it.
template <typename Check>
void WhenModalShows(Check check)
{
    // The zero timer fires only once an event loop runs, so this must be called before the window
    // is opened. The check is captured by copy because this function has returned by then. A
    // failed ASSERT inside the check leaves only the check, so the window is still closed and the
    // opening call can return.
    QTimer::singleShot(0, [check] {
        QWidget* modal = QApplication::activeModalWidget();
        check(modal);
        if (modal)
            modal->close();
    });
}

TEST(AboutWindow, OpenedThroughTheProductClassIsTheProductWindow)
{
    TfmMain owner;
    // Shows that the queued check really ran; otherwise a window that never came up would pass
    // with nothing tested.
    bool seen = false;
    WhenModalShows([&](QWidget* modal) {
        seen = true;
        ASSERT_NE(modal, nullptr);
        EXPECT_NE(qobject_cast<TfmAbout*>(modal), nullptr) << "a TfmAbout, not only the base window";
        EXPECT_EQ(modal->parentWidget(), &owner);
        EXPECT_TRUE(modal->windowTitle().startsWith(QStringLiteral("About KVX Inkvault ")));
        auto* arch = modal->findChild<QLabel*>(QStringLiteral("laArch"));
        ASSERT_NE(arch, nullptr);
        EXPECT_TRUE(arch->isVisible());
        auto* version = modal->findChild<QLabel*>(QStringLiteral("laVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QStringLiteral("Version ") + GetFullVersionString(true)) << "the whole version";
        // No text over the picture's mark or name, and each text whole in its label and the window.
        const QRect mark = ProductLogoMarkRect(modal->size());
        const QRect name = ProductLogoNameRect(modal->size());
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->objectName() == QStringLiteral("imClosePanel"))
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_FALSE(label->geometry().intersects(mark));
            EXPECT_FALSE(label->geometry().intersects(name));
            EXPECT_TRUE(modal->rect().contains(label->geometry()));
            // A label narrower than its size hint would cut its text off.
            EXPECT_LE(label->sizeHint().width(), label->width());
        }
    });
    TfmAbout::OpenForm(&owner);
    EXPECT_TRUE(seen);

    // Reset, or the first window's result would hide a second check that never ran.
    seen = false;
    WhenModalShows([&](QWidget* modal) {
        seen = true;
        ASSERT_NE(modal, nullptr);
        EXPECT_EQ(qobject_cast<TfmAbout*>(modal), nullptr);
        EXPECT_NE(qobject_cast<TfmAboutBase*>(modal), nullptr);
    });
    TfmAboutBase::OpenForm(&owner);
    EXPECT_TRUE(seen);
}

TEST(SplashWindow, ShowsVersionAndArchitecture)
{
    TfmSplash splash;
    EXPECT_EQ(splash.size(), QSize(700, 280));
    // Asked relative to the splash, since isVisible() is false for every child of a window not yet
    // shown.
    EXPECT_FALSE(splash.laArch->isVisibleTo(&splash));
    splash.show();
    EXPECT_TRUE(splash.laArch->isVisible());
    EXPECT_NE(splash.laVersion->text(), QStringLiteral(".xx.xx"));
}

TEST(MainWindow, CreationStartsAFreshLogWithTheSessionHeader)
{
    QDir().mkpath(GetDocumentsProductFolder());
    LogMessage(QStringLiteral("left from the last run"), false, kLogError, 99);
    SetCurrentLogLevel(99);
    {
        TfmMain form;
        // The product title once, then the open collection's name.
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("KVX Inkvault - "))) << form.windowTitle().toStdString();
        // The prefix checked above already holds the one allowed match, so a title repeated after
        // the dash would count 2.
        EXPECT_EQ(form.windowTitle().count(QStringLiteral("Inkvault")), 1);
    }
    SetCurrentLogLevel(-1);
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("left from the last run")));
    // Skipping empty parts drops the piece after the last line end. The lines are compared by
    // their ends because other text comes before the colon.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": ============= NEW LOG SESSION Inkvault ===================")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": MAIN formcreate")));
}

TEST(MainWindow, ItemModifiedMessageArrivesThroughTheEventLoop)
{
    TfmMain form;
    EXPECT_EQ(MainFormTarget(), &form);
    EXPECT_TRUE(PostToMainForm(WM_UPDATECLOUDSYNCSTATUS));
    // The count stays 0 until processEvents() delivers the message; a direct call would make it 1
    // already.
    EXPECT_EQ(form.LocalChangeCount(), 0) << "posted, not sent";
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LocalChangeCount(), 1);
}

} // namespace
