/*
 * Writes small files into temporary folders and checks how word lists are read, split into lines
 * and saved again. The first tests cover the plain text routines, where the encoding found by a
 * read is handed to the next write. The fixture tests then follow a list as it is loaded from the
 * first usable path and saved to the user's folder, with attention to when a save must be refused.
 * The last test loads the shipped lists into the shared title and capitals objects and checks
 * results that depend on them.
 */
#include "services/Capitals.h"
#include "services/Errors.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/SortTitle.h"
#include "services/WordListFile.h"
#include "services/WordListFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct EncodingCase {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits or
    // underscores.
    const char* name;
    QByteArray bytes;
    TTextEncoding encoding;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodingTable : public testing::TestWithParam<EncodingCase> {};

// Each form is read into the same lines and written back byte for byte.
TEST_P(EncodingTable, ReadsTheLinesAndWritesTheSameBytes)
{
    const EncodingCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    WriteTestFile(path, c.bytes);

    // The read sets this variable and the write below uses it. That is how a mark or byte order
    // survives the round trip, since the lines themselves carry neither.
    TTextEncoding encoding = TTextEncoding::System;
    const QStringList lines = ReadTextLines(path, encoding);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(lines, (QStringList{"The", "Lé"}));

    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    WriteTextLines(copy, lines, encoding);
    EXPECT_EQ(ReadTestFile(copy), c.bytes);
}

// The UTF-16 rows pass their length because their text holds zero bytes, at which a plain C string
// would end: 2 bytes of mark plus 7 characters of 2 bytes make 16. In the last row E9 followed by
// a line break is not valid UTF-8, which tells it apart from the first row.
INSTANTIATE_TEST_SUITE_P(
    WordListFile, EncodingTable,
    testing::Values(EncodingCase{"Utf8WithoutMark", QByteArray("The\nL\xC3\xA9\n"), TTextEncoding::System},
                    EncodingCase{"Utf8WithMark", QByteArray("\xEF\xBB\xBFThe\nL\xC3\xA9\n"), TTextEncoding::Utf8Bom},
                    EncodingCase{"Utf16LE", QByteArray("\xFF\xFET\0h\0e\0\n\0L\0\xE9\0\n\0", 16),
                                 TTextEncoding::Utf16LE},
                    EncodingCase{"Utf16BE", QByteArray("\xFE\xFF\0T\0h\0e\0\n\0L\0\xE9\0\n", 16),
                                 TTextEncoding::Utf16BE},
                    // An 8-bit code page file of an older installation.
                    EncodingCase{"EightBit", QByteArray("The\nL\xE9\n"), TTextEncoding::Latin1}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(WordListFileTest, LinesEndAtEveryLineBreak)
{
    // A carriage return with its line feed is one break, not two, and the last line counts even
    // without a break. A final break adds no empty line after it, yet a break alone is one empty
    // line.
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\n\nb\n")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitTextLines(QStringLiteral("\n")), QStringList{""});
    EXPECT_TRUE(SplitTextLines(QString()).isEmpty());
}

TEST(WordListFileTest, EightBitListWithANewWideEntryIsWrittenAsUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // Latin-1 has no code for this letter. The write therefore changes the caller's encoding as
    // well as the bytes, so that later saves keep to UTF-8.
    TTextEncoding encoding = TTextEncoding::Latin1;
    WriteTextLines(path, {QStringLiteral("Ł")}, encoding);
    EXPECT_EQ(encoding, TTextEncoding::Utf8Bom);
    EXPECT_EQ(ReadTextLines(path, encoding), QStringList{"Ł"});
}

TEST(WordListFileTest, OversizedFileIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit. Resizing gives the file its length without writing a large text.
    ASSERT_TRUE(file.resize(kMaxWordListFileSize + 1));
    file.close();
    TTextEncoding encoding = TTextEncoding::System;
    EXPECT_THROW(ReadTextLines(path, encoding), EAppError);
}

// Gives each test its own user and program folders. Neither exists until the test or a save
// creates it, so a missing user file is the starting state.
class WordListTest : public testing::Test {
protected:
    // The folder names end in a slash because file names are appended to them directly.
    QString User() const { return mDir.filePath(QStringLiteral("user/")); }
    QString Program() const { return mDir.filePath(QStringLiteral("program/")); }
    QString UserFile() const { return User() + QStringLiteral("sorttitle.txt"); }

    QTemporaryDir mDir;
    TWordList mList{QStringLiteral("sorttitle.txt")};
};

TEST_F(WordListTest, MissingUserFileFallsBackToTheProgramsList)
{
    WriteTestFile(Program() + QStringLiteral("sorttitle.txt"), "The\nA\n");
    // The returned path tells which candidate was used.
    EXPECT_EQ(mList.LoadFromFirst({mList.PathIn(User()), mList.PathIn(Program())}),
              Program() + QStringLiteral("sorttitle.txt"));
    EXPECT_EQ(mList.Lines(), (QStringList{"The", "A"}));

    // The first save puts the list into the user's folder.
    ASSERT_TRUE(mList.SaveTo(User()));
    EXPECT_EQ(ReadTestFile(UserFile()), QByteArray("The\nA\n"));
}

TEST_F(WordListTest, UnreadableUserFileFallsBackAndIsNotOverwritten)
{
    // Too large to be a list: read fails, the program's list stands in.
    {
        // The block ends before the load so that the file is closed by then.
        QDir().mkpath(User());
        QFile file(UserFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxWordListFileSize + 1));
    }
    WriteTestFile(Program() + QStringLiteral("sorttitle.txt"), "The\n");
    QDir().mkpath(GetDocumentsProductFolder());
    // The failed read raises nothing to the caller, so the test looks for its message in the log.
    // Errors are logged just around this call.
    SetCurrentLogLevel(kLogError);
    EXPECT_NO_THROW(mList.LoadFromFirst({mList.PathIn(User()), mList.PathIn(Program())}));
    SetCurrentLogLevel(-1);
    EXPECT_EQ(mList.Lines(), QStringList{"The"});
    EXPECT_TRUE(ReadTestFile(LogFilePath()).contains("too large for a word list"));

    // Unchanged, the stand-in list never replaces the user's file...
    EXPECT_FALSE(mList.SaveTo(User()));
    EXPECT_EQ(QFileInfo(UserFile()).size(), kMaxWordListFileSize + 1);

    // ...but a list the user edited is saved.
    mList.Lines() << QStringLiteral("Der");
    EXPECT_TRUE(mList.SaveTo(User()));
    EXPECT_EQ(ReadTestFile(UserFile()), QByteArray("The\nDer\n"));
}

TEST_F(WordListTest, FolderInPlaceOfTheFileIsSkipped)
{
    // Creates a folder that bears the list's file name. Even an edited list cannot be saved over
    // it, unlike the unreadable file in the test above.
    QDir().mkpath(UserFile());
    WriteTestFile(Program() + QStringLiteral("sorttitle.txt"), "An\n");
    EXPECT_NO_THROW(mList.LoadFromFirst({mList.PathIn(User()), mList.PathIn(Program())}));
    EXPECT_EQ(mList.Lines(), QStringList{"An"});
    mList.Lines() << QStringLiteral("A");
    EXPECT_FALSE(mList.SaveTo(User()));
}

TEST_F(WordListTest, NothingReadKeepsTheListAndItsEncoding)
{
    WriteTestFile(Program() + QStringLiteral("sorttitle.txt"), "\xEF\xBB\xBFThe\n");
    mList.LoadFromFirst({mList.PathIn(Program())});
    // Neither a missing file nor an empty path counts as a source. The empty result reports that,
    // and the earlier lines stay in place together with their UTF-8 mark, which the save below
    // writes out.
    EXPECT_TRUE(mList.LoadFromFirst({mList.PathIn(User()), QString()}).isEmpty());
    EXPECT_EQ(mList.Lines(), QStringList{"The"});
    ASSERT_TRUE(mList.SaveTo(User()));
    EXPECT_EQ(ReadTestFile(UserFile()), QByteArray("\xEF\xBB\xBFThe\n"));
}

// The lists that ship with the program lie beside the executable, where the
// program's folder routines find them.
TEST(ShippedWordListsTest, DefaultListsLieBesideTheProgram)
{
    const QString program = ik::test::BuildDir() + QLatin1Char('/');
    // This is the list that Split and ContainsWord consult, so it has to be loaded before they are
    // called.
    TWordList& articles = TSortTitle::Articles();
    ASSERT_FALSE(articles.LoadFromFirst({articles.PathIn(program)}).isEmpty());
    QString title = QStringLiteral("The Amazing Spider-Man");
    QString sortTitle;
    QString article;
    TSortTitle::Split(title, false, sortTitle, article);
    EXPECT_EQ(sortTitle, QStringLiteral("Amazing Spider-Man"));
    EXPECT_TRUE(TSortTitle::ContainsWord(QStringLiteral("L'")));

    // The phrases lie in the Data folder, one level below the articles. The two titles start from
    // all capitals and from all small letters, so the result cannot simply be the input's own
    // case.
    TWordList& phrases = TCapitals::Phrases();
    ASSERT_FALSE(phrases.LoadFromFirst({phrases.PathIn(program + QStringLiteral("Data/"))}).isEmpty());
    EXPECT_EQ(TCapitals::Capitalize(QStringLiteral("THE LORD OF THE RINGS"), cpFLOEWStringList),
              QStringLiteral("The Lord of the Rings"));
    EXPECT_EQ(TCapitals::Capitalize(QStringLiteral("batman vs superman dc tpb"), cpFLOEWStringList),
              QStringLiteral("Batman vs Superman DC TPB"));
}

} // namespace
