// Pictures of every window the main window's File, Edit and Tools menus
// open, in the dark and the light look at the default and a larger font,
// for a person to look at: scripts/screenshots.sh runs it under a virtual X
// server. The window is the program's, on a small generated collection in a
// temporary folder; online services point at a closed loopback port.
// Writes <folder>/menu-<command>-<look>-<font>.png and lists, at the end,
// every text that is wider than its widget.
//   menu_screens [folder]
#include "app/ProgramServices.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "support/DialogSurvey.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <memory>

namespace {

QPixmap Shoot(QWidget* window)
{
    window->raise();
    // The screen's picture of the window shows what the server drew.
    if (QScreen* screen = window->screen()) {
        const QPixmap shot = screen->grabWindow(window->winId());
        if (!shot.isNull())
            return shot;
    }
    return window->grab();
}

// "Tools > Maintenance > Find Duplicates" as "tools-maintenance-find-duplicates".
QString FileWord(const QString& text)
{
    QString word = text.toLower();
    word.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    while (word.endsWith(QLatin1Char('-')))
        word.chop(1);
    while (word.startsWith(QLatin1Char('-')))
        word.remove(0, 1);
    return word;
}

} // namespace

int main(int argc, char** argv)
{
    // The details page's web view runs in the virtual X server's session.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    QTextStream out(stdout);

    QTemporaryDir collectionFolder;
    const QString collection = collectionFolder.filePath(QStringLiteral("Screens.ikv"));
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN), {QStringLiteral("20"), collection, QStringLiteral("--seed"), QStringLiteral("1")});
    if (!generator.waitForFinished(120000) || generator.exitCode() != 0) {
        QTextStream(stderr) << "menu_screens: the collection could not be generated: "
                            << QString::fromLocal8Bit(generator.readAllStandardError()) << "\n";
        return 1;
    }
    qputenv(kServiceBaseEnvironment, "http://127.0.0.1:9");

    CreateGlobalPrefs();
    Prefs->SetCurrentDatabaseFilename(collection);
    int rc = 0;
    {
        TProgramServices services;
        // What the window asks at start (a first run's questions) is
        // answered No before the survey begins.
        QTimer startCloser;
        QObject::connect(&startCloser, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        startCloser.start(50);
        QPointer<TfmMain> window = CreateMainWindow();
        window->show();
        QElapsedTimer timer;
        timer.start();
        while (window->LayoutInitializeCount() == 0 && timer.elapsed() < 20000)
            QApplication::processEvents();
        startCloser.stop();

        ik::test::TDialogSurvey survey(*window, [&window](const QList<QAction*>& path) {
            if (!window || !path.back()->isEnabled())
                return false;
            path.back()->trigger();
            return true;
        });
        // One comic selected, as for the commands on one comic.
        survey.prepare = [&window] {
            QTreeView* list = window ? window->Views()->tlMain : nullptr;
            if (list && list->model()->rowCount() > 1 && list->selectionModel()->selectedRows().size() != 1)
                list->setCurrentIndex(list->model()->index(1, 0));
            QCoreApplication::processEvents();
        };
        QStringList cut;
        QSet<QString> shot;
        survey.visit = [&](const ik::test::TSurveyedWindow& seen) {
            QString name = QStringLiteral("menu-%1-%2-%3")
                               .arg(FileWord(seen.command), seen.look.toLower(), FileWord(seen.font));
            // A command that asks a question after its window: each picture kept.
            for (int n = 2; shot.contains(name); ++n)
                name = QStringLiteral("menu-%1-%2-%3-%4")
                           .arg(FileWord(seen.command), seen.look.toLower(), FileWord(seen.font))
                           .arg(n);
            shot << name;
            const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
            Shoot(seen.window).save(file, "PNG");
            out << file << "\n";
            out.flush();
            for (const QString& text : ik::test::CutTexts(seen.window))
                cut << QStringLiteral("%1, %2: %3: %4").arg(seen.look, seen.font, seen.command, text);
        };
        survey.Run({QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Tools")});
        cut.removeDuplicates();
        if (!cut.isEmpty()) {
            out << "Texts wider than their widgets:\n" << cut.join(QLatin1Char('\n')) << "\n";
            rc = 3;
        }
        if (window) {
            window->SetUnattendedClose(true);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete window.data();
        }
    }
    // The window's close freed the settings it saved; the run's home goes.
    AbandonGlobalPrefs();
    return rc;
}
