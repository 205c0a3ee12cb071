#pragma once
// The program run in this process on a generated collection, driven as a
// person drives it: clicks and keys on the windows it really makes, steps
// run once the window they act on is up, and the saved file read back.
#include "app/AppMain.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"
#include "ui/edit/fComic.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ik::test {

inline TfmMain* ShownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TfmMain*>(widget); form && form->isVisible() && form->LayoutInitializeCount() > 0)
            return form;
    return nullptr;
}

template <class Form>
Form* ActiveModal()
{
    return qobject_cast<Form*>(QApplication::activeModalWidget());
}

// Runs the step once the condition holds, polling from whatever event loop
// runs then (a modal window's too).
inline void When(std::function<bool()> condition, std::function<void()> step)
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

// A comic of a saved collection as the tests compare it.
struct TSavedComic {
    QString title;
    int sections = 0;
    bool tpb = false;
};

inline std::vector<TSavedComic> ReadCollection(const QString& fileName)
{
    TComicRoot reread;
    SetCurrentRoot(&reread);
    int oldVersion = 0, newVersion = 0;
    bool thumbs = false;
    std::vector<TSavedComic> comics;
    if (LoadFromFile(reread, fileName, false, oldVersion, newVersion, thumbs)) {
        for (TDataItem* item : *reread.ItemList()) {
            auto* comic = static_cast<TComic*>(item);
            comics.push_back({comic->MainComicSection()->Title(), comic->SectionList()->Count(),
                              comic->TPB() == cbChecked});
        }
        CloseLockFile(reread, fileName);
    }
    SetCurrentRoot(nullptr);
    return comics;
}

inline QStringList Titles(const std::vector<TSavedComic>& comics)
{
    QStringList titles;
    for (const TSavedComic& comic : comics)
        titles << comic.title;
    return titles;
}

// The program's start on a generated collection of its own.
class ProgramJourneyTest : public ::testing::Test {
protected:
    void StartOn(int comics, bool confirmCancel)
    {
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(QDir().mkpath(GetDocumentsProductFolder()));
        collection = GetDocumentsProductFolder() + QStringLiteral("journey.ikv");
        QProcess generator;
        generator.start(QStringLiteral(IK_IKVGEN), {QString::number(comics), collection, QStringLiteral("--seed"),
                                                    QStringLiteral("7")});
        ASSERT_TRUE(generator.waitForFinished(60000));
        ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
        // The program's settings are the process's own hive: the start
        // reads the collection it names.
        TRegistryHive& hive = TRegistryHive::CurrentUser();
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic\\Databases"), QStringLiteral("CurrentDatabase"),
                      TRegValue::String(collection));
        hive.SetValue(QStringLiteral("\\Software\\KVX\\Comic\\Settings"), QStringLiteral("ConfirmItemCancel"),
                      TRegValue::Integer(confirmCancel ? 1 : 0));
        ASSERT_TRUE(hive.Flush()) << hive.LastError().toStdString();
    }

    // Runs the program; once its window shows the collection, clicks the
    // list's row and opens it with Ctrl+Return; the step runs on the comic
    // screen. With closeAfter the window is closed once the screen is gone.
    // Answers the program's exit code.
    int RunEditing(int row, std::function<void(TfmComic*)> step, bool closeAfter = false)
    {
        When([] { return ShownMainWindow() != nullptr; },
             [row, step, closeAfter] {
                 TfmMain* window = ShownMainWindow();
                 QTreeView* list = window->Views()->tlMain;
                 list->setFocus();
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                   list->visualRect(list->model()->index(row, 1)).center());
                 When([] { return ActiveModal<TfmComic>() != nullptr; },
                      [step, closeAfter] {
                          step(ActiveModal<TfmComic>());
                          if (closeAfter)
                              When([] { return !QApplication::activeModalWidget(); },
                                   [] {
                                       TfmMain* shown = ShownMainWindow();
                                       shown->SetUnattendedClose(true);
                                       shown->close();
                                   });
                      });
                 QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
             });
        return Run();
    }

    // The program's run; should it hang, it ends with a code that fails.
    int Run()
    {
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        hang.start(60000);
        const int result = RunProgram(*app);
        hang.stop();
        return result;
    }

    QApplication* app = nullptr;
    QString collection;
};

} // namespace ik::test
