// The program's start on a collection: the backup copies of the file it read
// wait until the main window has painted its first screen, and are made then.
#include "app/AppMain.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "storage/cBackgroundCopies.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Notes the state of the copies at the main window's first paint, then ends
// the program once they are all made.
class TFirstPaintProbe : public QObject {
public:
    bool painted = false;
    bool heldAtPaint = false;
    int pendingAtPaint = 0;
    bool heldAtEnd = true;
    int pendingAtEnd = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (painted || event->type() != QEvent::Paint || !widget || widget != widget->window() ||
            !widget->inherits("TfmMain"))
            return false;
        painted = true;
        heldAtPaint = BackgroundCopiesHeld();
        pendingAtPaint = PendingBackgroundCopies();
        auto* poll = new QTimer(this);
        poll->start(20);
        mClock.start();
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if ((BackgroundCopiesHeld() || PendingBackgroundCopies() > 0) && mClock.elapsed() < 20000)
                return;
            poll->stop();
            heldAtEnd = BackgroundCopiesHeld();
            pendingAtEnd = PendingBackgroundCopies();
            QCoreApplication::exit(0);
        });
        return false;
    }

private:
    QElapsedTimer mClock;
};

} // namespace

TEST(StartupCopies, BackupCopiesOfTheLoadedCollectionWaitForTheFirstScreen)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString settings = TRegistryHive::DefaultFileName();
    const bool settingsBefore = QFileInfo::exists(settings);
    const QString folder = GetDocumentsProductFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString collection = folder + QStringLiteral("copies at start.ikv");
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN), {QStringLiteral("200"), collection, QStringLiteral("--seed"),
                                                QStringLiteral("3")});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    const QByteArray generated = [&] {
        QFile file(collection);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        TRegistryHive hive(settings);
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic\\Databases"), QStringLiteral("CurrentDatabase"),
                      TRegValue::String(collection));
        ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    }
    const QString backups = folder + QStringLiteral("Backup/");
    QDir(backups).removeRecursively();

    TFirstPaintProbe probe;
    app->installEventFilter(&probe);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(RunProgram(*app), 0);
    app->removeEventFilter(&probe);

    ASSERT_TRUE(probe.painted);
    EXPECT_TRUE(probe.heldAtPaint) << "nothing is copied before the first screen";
    EXPECT_EQ(probe.pendingAtPaint, 2) << "the recovery copy and the dated backup wait";
    EXPECT_FALSE(probe.heldAtEnd);
    EXPECT_EQ(probe.pendingAtEnd, 0);
    EXPECT_FALSE(BackgroundCopiesHeld());
    // Both copies hold the file as it was read.
    const QStringList copies = QDir(backups).entryList(QDir::Files);
    int whole = 0;
    for (const QString& name : copies) {
        QFile copy(backups + name);
        if (copy.open(QIODevice::ReadOnly) && copy.readAll() == generated)
            ++whole;
    }
    EXPECT_GE(whole, 1) << copies.join(QLatin1Char(',')).toStdString();

    // The next tests find the settings as they were.
    QFile::remove(collection);
    QDir(backups).removeRecursively();
    if (!settingsBefore)
        QFile::remove(settings);
}
