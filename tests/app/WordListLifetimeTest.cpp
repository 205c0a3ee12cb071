/*
 * Follows the word lists through one main window's life: a file prepared on disk is loaded by the
 * constructor, changed in memory and written back by the destructor.
 */
#include "services/Capitals.h"
#include "services/FileUtils.h"
#include "services/SortTitle.h"
#include "services/WordListFile.h"
#include "services/cComicPrefs.h"
#include "ui/main/fMain.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window reads both word lists when it starts and writes them to
// the user files folder when it ends.
TEST(WordListLifetime, MainWindowLoadsTheListsAndSavesThemAtTheEnd)
{
    CreateGlobalPrefs();
    ASSERT_NE(Prefs, nullptr);
    // Copied now because Prefs is null once the main window has gone.
    const QString userFiles = Prefs->UserFilesFolder();
    QDir().mkpath(userFiles);
    {
        // The block closes the file, so its text is on disk before the window reads it.
        QFile file(userFiles + QStringLiteral("sorttitle.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("The\nLe\n");
    }
    {
        TfmMain mainForm;
        // The file says "Le", so the lookup ignores case.
        EXPECT_TRUE(TSortTitle::ContainsWord(QStringLiteral("le")));
        TSortTitle::Articles().SetText(QStringLiteral("The\nDer"));
        TCapitals::Phrases().Lines() = QStringList{"*iPhone"};
    }
    EXPECT_EQ(Prefs, nullptr);
    EXPECT_EQ(ReadFile(userFiles + QStringLiteral("sorttitle.txt")), QByteArray("The\nDer\n"));
    EXPECT_EQ(ReadFile(userFiles + QStringLiteral("capphrases.txt")), QByteArray("*iPhone\n"));
}

} // namespace
