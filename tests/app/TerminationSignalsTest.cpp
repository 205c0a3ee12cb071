// A termination signal (log-out, shut-down) while a person edits a comic:
// the program ends either way, keeps what was typed, saves the collection
// and leaves no lock behind.
#include "app/AppMain.h"
#include "app/cInstanceChecker.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/ProductInfo.h"
#include "services/cComicPrefs.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"
#include "ui/common/fURLMessage.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicPages.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

TfmMain* ShownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TfmMain*>(widget); form && form->isVisible() && form->LayoutInitializeCount() > 0)
            return form;
    return nullptr;
}

// Runs the step once the condition holds, polling the event loop of
// whatever window is modal then.
void When(std::function<bool()> condition, std::function<void()> step)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, condition, step] {
        if (!condition())
            return;
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start();
}

template <class Form>
Form* ActiveModal()
{
    return qobject_cast<Form*>(QApplication::activeModalWidget());
}

QStringList Titles(const QString& collection)
{
    TComicRoot reread;
    SetCurrentRoot(&reread);
    int oldVersion = 0, newVersion = 0;
    bool thumbs = false;
    QStringList titles;
    if (LoadFromFile(reread, collection, false, oldVersion, newVersion, thumbs)) {
        for (TDataItem* item : *reread.ItemList())
            titles << static_cast<TComic*>(item)->MainComicSection()->Title();
        CloseLockFile(reread, collection);
    } else {
        titles << QStringLiteral("(unreadable)");
    }
    SetCurrentRoot(nullptr);
    return titles;
}

class TerminationSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(QDir().mkpath(GetDocumentsProductFolder()));
        collection = GetDocumentsProductFolder() + QStringLiteral("signalled.ikv");
        QProcess generator;
        generator.start(QStringLiteral(IK_IKVGEN), {QStringLiteral("3"), collection, QStringLiteral("--seed"),
                                                    QStringLiteral("7")});
        ASSERT_TRUE(generator.waitForFinished(60000));
        ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
        // The program's settings are the process's own hive: the start reads
        // the collection it names, and Cancel asks before dropping changes.
        TRegistryHive& hive = TRegistryHive::CurrentUser();
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic\\Databases"), QStringLiteral("CurrentDatabase"),
                      TRegValue::String(collection));
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic\\Settings"), QStringLiteral("ConfirmItemCancel"),
                      TRegValue::Integer(1));
        ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    }

    // Starts the program, opens the first comic with Ctrl+Return, types a
    // new title, runs the case's steps and sends the signal when it says.
    int Run(const QString& title, const std::function<void(TfmComic*, std::function<void()> signal)>& steps)
    {
        const auto signal = [this] {
            signalled = true;
            std::raise(SIGTERM);
        };
        When([] { return ShownMainWindow() != nullptr; },
             [&] {
                 QTreeView* list = ShownMainWindow()->Views()->tlMain;
                 list->setFocus();
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                   list->visualRect(list->model()->index(0, 1)).center());
                 When([] { return ActiveModal<TfmComic>() != nullptr; },
                      [&] {
                          TfmComic* screen = ActiveModal<TfmComic>();
                          QLineEdit* edit = screen->mMainPage->edTitle;
                          edit->setFocus();
                          edit->selectAll();
                          QTest::keyClicks(edit, title);
                          steps(screen, signal);
                      });
                 QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
             });
        // Should the end hang, the run ends with a code that fails the test.
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        hang.start(60000);
        const int result = RunProgram(*app);
        hang.stop();
        return result;
    }

    void ExpectEndedInOrder()
    {
        EXPECT_TRUE(signalled);
        EXPECT_EQ(Prefs, nullptr) << "the settings were freed and saved";
        EXPECT_FALSE(QFileInfo::exists(TInstanceChecker::LockFilePath(ProductInfo::kProductTitle)));
        EXPECT_FALSE(QFileInfo::exists(TLockFile::GetLockFileName(collection))) << "the collection's lock is gone";
    }

    QApplication* app = nullptr;
    QString collection;
    bool signalled = false;
};

// Nobody is there to answer: the screen's changes are kept, not asked about.
TEST_F(TerminationSignalsTest, ASignalWithChangesOnTheEditScreenKeepsThemAndEnds)
{
    const QString title = QStringLiteral("Kept at log-out");
    EXPECT_EQ(Run(title, [](TfmComic*, const std::function<void()>& signal) { signal(); }), 0);
    ExpectEndedInOrder();
    EXPECT_EQ(Titles(collection).count(title), 1) << Titles(collection).join(QLatin1Char('|')).toStdString();
}

// The person pressed Cancel and the question waits: the signal ends the
// program at once (once is enough) and keeps the changes nobody dropped.
TEST_F(TerminationSignalsTest, ASignalWhileTheCancelQuestionIsUpKeepsTheChangesAndEnds)
{
    const QString title = QStringLiteral("Kept with the question up");
    bool asked = false;
    const int result = Run(title, [&asked](TfmComic* screen, const std::function<void()>& signal) {
        When([] { return ActiveModal<TfmURLMessage>() != nullptr; },
             [&asked, signal] {
                 asked = true;
                 signal();
             });
        QTest::mouseClick(screen->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(asked);
    ExpectEndedInOrder();
    EXPECT_EQ(Titles(collection).count(title), 1) << Titles(collection).join(QLatin1Char('|')).toStdString();
}

// No to "cancel changes?" keeps the screen and what it shows; a signal then
// keeps the changes too.
TEST_F(TerminationSignalsTest, NoToTheCancelQuestionThenASignalKeepsTheChanges)
{
    const QString title = QStringLiteral("Kept after No");
    bool stillOpen = false;
    const int result = Run(title, [&stillOpen](TfmComic* screen, const std::function<void()>& signal) {
        When([] { return ActiveModal<TfmURLMessage>() != nullptr; },
             [&stillOpen, signal] {
                 QTest::mouseClick(ActiveModal<TfmURLMessage>()->btNo, Qt::LeftButton);
                 When([] { return ActiveModal<TfmComic>() != nullptr; },
                      [&stillOpen, signal] {
                          stillOpen = true;
                          signal();
                      });
             });
        QTest::mouseClick(screen->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stillOpen);
    ExpectEndedInOrder();
    EXPECT_EQ(Titles(collection).count(title), 1) << Titles(collection).join(QLatin1Char('|')).toStdString();
}

// An unchanged comic leaves as Cancel would: nothing is written to it.
TEST_F(TerminationSignalsTest, ASignalWithoutChangesLeavesTheComicAsItWas)
{
    const QStringList before = Titles(collection);
    EXPECT_EQ(Run(QString(), [](TfmComic*, const std::function<void()>& signal) { signal(); }), 0);
    ExpectEndedInOrder();
    EXPECT_EQ(Titles(collection), before);
}

} // namespace
