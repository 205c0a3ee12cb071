// The program's start on a collection: the backup copies of the file it read
// wait until the main window has painted its first screen, and are made then.
#include "app/AppMain.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "storage/cBackgroundCopies.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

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
    // The program's settings are the process's own hive: the start reads the
    // collection it names.
    TRegistryHive& hive = TRegistryHive::CurrentUser();
    const QString databases = QStringLiteral("\\Software\\KVX\\Comic\\Databases");
    const std::optional<TRegValue> before = hive.Value(databases, QStringLiteral("CurrentDatabase"));
    hive.SetValue(databases, QStringLiteral("CurrentDatabase"), TRegValue::String(collection));
    ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    const QString backups = folder + QStringLiteral("Backup/");
    QDir(backups).removeRecursively();

    TFirstPaintProbe probe;
    app->installEventFilter(&probe);
    // Should the start hang, the run ends with a code that fails the test.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    hang.start(60000);
    EXPECT_EQ(RunProgram(*app), 0);
    hang.stop();
    app->removeEventFilter(&probe);

    ASSERT_TRUE(probe.painted);
    EXPECT_TRUE(probe.heldAtPaint) << "nothing is copied before the first screen";
    EXPECT_EQ(probe.pendingAtPaint, 2) << "the recovery copy and the dated backup wait";
    EXPECT_FALSE(probe.heldAtEnd);
    EXPECT_EQ(probe.pendingAtEnd, 0);
    EXPECT_FALSE(BackgroundCopiesHeld());
    // The copies hold the file as it was read, wherever the settings put them.
    int whole = 0;
    QDirIterator files(QDir::homePath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = files.next();
        QFile copy(name);
        if (name != collection && QFileInfo(name).size() == generated.size() && copy.open(QIODevice::ReadOnly) &&
            copy.readAll() == generated)
            ++whole;
    }
    EXPECT_EQ(whole, 2);
    // The next tests find the collection setting as it was.
    QFile::remove(collection);
    QDir(backups).removeRecursively();
    if (before)
        hive.SetValue(databases, QStringLiteral("CurrentDatabase"), *before);
    else
        hive.DeleteValue(databases, QStringLiteral("CurrentDatabase"));
    hive.Flush();
}
