// The language file: what a good file gives, and how bad lines are reported
// without losing the good ones.
#include "services/cLangFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each value() step gives a default-made entry when the key is absent, so an unknown table,
// language or key reads as an empty string. An empty result therefore does not tell a missing text
// from an empty one.
QString Text(const TLangFile& file, const QString& table, int language, TLangSection section, const QString& key)
{
    return file.Texts().value(table).value(language)[static_cast<int>(section)].value(key);
}

TEST(LangFile, ReadsLanguagesTablesAndSections)
{
    // The bytes open with a UTF-8 byte order mark and mix both kinds of line end. If the mark were
    // not skipped, the first line would not start with # and could not pass as a comment. Some
    // literals are cut in two, as in "\xA7" "ais", because a hex escape takes in every hex digit
    // that follows it and the a would be swallowed.
    const QByteArray bytes = "\xEF\xBB\xBF# comment\r\n"
                             "; another comment\r\n"
                             "[Languages]\r\n"
                             "2 = Deutsch\r\n"
                             "3=Fran\xC3\xA7" "ais\r\n"
                             "\r\n"
                             "[Generic:2]\r\n"
                             "IDS_6=L\xC3\xB6schen\r\n"
                             "  IDS_0 =\xC3\x9C" "ber \r\n"
                             "strFormula=a=b\\nc\r\n"
                             "caption:laSupport=Hilfe\r\n"
                             "HINT:btnOK=Best\xC3\xA4tigen\r\n"
                             "items:cbSort=Titel\\nJahr\r\n"
                             "[fmAbout:3]\n"
                             "IDS_0=\xC3\x80 propos de \n";
    const TLangFile file = TLangFile::Parse(bytes);
    EXPECT_TRUE(file.Exists());
    EXPECT_TRUE(file.Errors().isEmpty()) << file.ErrorLines().join('\n').toStdString();
    // The blank after the = in "2 = Deutsch" is not part of the name.
    EXPECT_EQ(file.Languages(), (QMap<int, QString>{{2, "Deutsch"}, {3, QString::fromUtf8("Fran\xC3\xA7" "ais")}}));

    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Strings, "IDS_6"), QString::fromUtf8("L\xC3\xB6schen"));
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Strings, "IDS_0"), QString::fromUtf8("\xC3\x9C" "ber "))
        << "the key is trimmed, the text is kept as written";
    // The \n of the file stays two characters, a backslash and an n. Parsing does not make a line
    // break of it; a table does that on request in GetTextWithBreaks.
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Strings, "strFormula"), "a=b\\nc") << "only the first = splits";
    // A prefix before the colon picks the section and is cut from the key. Its case does not
    // matter: caption, HINT and items are all recognised, and a key without a prefix goes to
    // Strings.
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Captions, "laSupport"), "Hilfe");
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Hints, "btnOK"), QString::fromUtf8("Best\xC3\xA4tigen"));
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Items, "cbSort"), "Titel\\nJahr");
    EXPECT_EQ(Text(file, "fmAbout", 3, TLangSection::Strings, "IDS_0"), QString::fromUtf8("\xC3\x80 propos de "));
}

TEST(LangFile, BadLinesAreReportedAndTheRestIsKept)
{
    // Every bad line sits between good ones; each gives one error naming its
    // line, and every good line still arrives.
    const QByteArray bytes = "orphan=before any section\n"         // 1
                             "[Languages]\n"                       // 2
                             "2=Deutsch\n"                         // 3
                             "x=Klingon\n"                         // 4
                             "1=English again\n"                   // 5
                             "4=\n"                                // 6
                             "2=Duits\n"                           // 7
                             "[Generic:2]\n"                       // 8
                             "good1=eins\n"                        // 9
                             "no equals sign\n"                    // 10
                             "=empty key\n"                        // 11
                             "tooltip:btnOK=wrong section\n"       // 12
                             "bad\xFF" "bytes=kaputt\n"            // 13
                             "good2=zwei\n"                        // 14
                             "good2=zwei neu\n"                    // 15
                             "[Generic:2\n"                        // 16
                             "lost=under a broken header\n"        // 17
                             "[Generic]\n"                         // 18
                             "[Gen eric:2]\n"                      // 19
                             "[Generic:1]\n"                       // 20
                             "english=replaced\n"                  // 21
                             "[Generic:two]\n"                     // 22
                             "[Book:2]\n"                          // 23
                             "good3=drei\n";                       // 24
    const TLangFile file = TLangFile::Parse(bytes);

    QList<int> lines;
    for (const TLangFileError& error : file.Errors()) {
        lines.append(error.line);
        EXPECT_FALSE(error.message.isEmpty());
    }
    EXPECT_EQ(lines, (QList<int>{1, 4, 5, 6, 7, 10, 11, 12, 13, 15, 16, 18, 19, 20, 22}));

    EXPECT_EQ(file.Languages(), (QMap<int, QString>{{2, "Deutsch"}})) << "the first name of a language is kept";
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Strings, "good1"), "eins");
    EXPECT_EQ(Text(file, "Generic", 2, TLangSection::Strings, "good2"), "zwei neu") << "a repeated key: the later text";
    EXPECT_EQ(Text(file, "Book", 2, TLangSection::Strings, "good3"), "drei");
    EXPECT_TRUE(Text(file, "Generic", 2, TLangSection::Strings, "lost").isEmpty());
    EXPECT_FALSE(file.Texts().value("Generic").contains(1)) << "English is never taken from the file";
    // Line numbers in the messages count from 1, and the errors keep the order of the file.
    EXPECT_TRUE(file.ErrorLines().at(0).startsWith("line 1: "));
}

TEST(LangFile, UndeclaredAndMissingLanguagesGetNamesAndKeepTheirTexts)
{
    const QByteArray bytes = "[Languages]\n"
                             "2=Deutsch\n"
                             "[Generic:5]\n"
                             "IDS_6=Wiss\n";
    const TLangFile file = TLangFile::Parse(bytes);
    // Numbers run without gaps from 2 to the highest one used. Only 2 is declared and a header
    // uses 5, so 3 and 4 get made-up names as well, though no text exists for them.
    EXPECT_EQ(file.Languages(), (QMap<int, QString>{{2, "Deutsch"}, {3, "Language 3"}, {4, "Language 4"}, {5, "Language 5"}}));
    EXPECT_EQ(Text(file, "Generic", 5, TLangSection::Strings, "IDS_6"), "Wiss");
    // As many errors as made-up names: 3, 4 and 5. The texts under the undeclared language are
    // still kept.
    ASSERT_EQ(file.Errors().size(), 3);
    EXPECT_EQ(file.Errors().at(0).line, 3) << "named at the header that used it";
}

TEST(LangFile, MissingFileIsNoErrorAndOversizedFileIsNotRead)
{
    QTemporaryDir dir;
    // Nothing was written to the folder, so this path does not exist. That is a normal state, told
    // apart from a bad file by Exists() being false with no errors.
    const TLangFile missing = TLangFile::Load(dir.filePath("Inkvault.sib"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(missing.Errors().isEmpty());

    QFile big(dir.filePath("big.sib"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused. Resizing sets the length
    // without the test having to build the content in memory.
    ASSERT_TRUE(big.resize(TLangFile::kMaxFileSize + 1));
    big.close();
    const TLangFile oversized = TLangFile::Load(big.fileName());
    // Unlike a missing file, an oversized one counts as existing and leaves one error, so the user
    // can be told why no language is offered.
    EXPECT_TRUE(oversized.Exists());
    EXPECT_TRUE(oversized.Languages().isEmpty());
    ASSERT_EQ(oversized.Errors().size(), 1);
    EXPECT_TRUE(oversized.Errors().at(0).message.contains("larger than"));
}

} // namespace
