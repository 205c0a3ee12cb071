// The collection generator: a generated collection through the collection
// file (every comic back, the second save byte-identical, the same seed the
// same file), its records through the plain stream the benchmarks compare
// with, and the command-line program on files it cannot read.
#include "ComicGenerator.h"
#include "comic/ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cLoans.h"
#include "support/FileBytes.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Checks the collection generator by comparing what it makes with what comes back from a file, a
// stream or another process. Generated roots go through Saved into the temporary folder, are read
// into a fresh root and compared as field texts, then saved again and compared as bytes. The last
// test runs the built program on files in the same folder and uses the in-process reader as the
// measure for its error messages.
class ComicGeneratorTest : public ::testing::Test {
protected:
    // The roots are locals of the test bodies and are destroyed before this runs, while ValuesOf
    // leaves one of them set as the current root.
    void TearDown() override { SetCurrentRoot(nullptr); }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Saves the root and gives the file's bytes.
    QByteArray Saved(TRootItem& root, const char* name)
    {
        QString error;
        // EXPECT, since ASSERT returns void and cannot stand in a function with a result; after a
        // failed write the test goes on with whatever ReadFile gives.
        EXPECT_TRUE(WriteCollectionFile(root, Path(name), error)) << error.toStdString();
        return ReadFile(Path(name));
    }

    TGeneratorSession session;
    QTemporaryDir folder;
};

TEST_F(ComicGeneratorTest, AGeneratedCollectionComesBackWholeAndSavesToTheSameBytes)
{
    constexpr int kCount = 200;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(kCount, 42);
    const QByteArray first = Saved(*root, "first.ikv");

    std::unique_ptr<TComicRoot> back = NewComicRoot();
    QString error;
    ASSERT_TRUE(ReadCollectionFile(*back, Path("first.ikv"), error)) << error.toStdString();
    // Must stop the test on failure, because the loop below indexes both lists up to kCount.
    ASSERT_EQ(back->ItemList()->Count(), kCount);
    int stories = 0;
    for (int i = 0; i < kCount; ++i) {
        auto* was = static_cast<TComic*>(root->ItemList()->getItem(i));
        auto* now = static_cast<TComic*>(back->ItemList()->getItem(i));
        // Differences lists only the fields that differ, so an empty string means equal. ValuesOf
        // makes its own root current before reading, as derived values live in that root's lists.
        ASSERT_EQ(Differences(ValuesOf(*root, *was), ValuesOf(*back, *now)), "") << "comic " << i;
        EXPECT_EQ(now->CovrPrice().Value(), was->CovrPrice().Value()) << "comic " << i;
        EXPECT_EQ(now->CustomLabel(), was->CustomLabel()) << "comic " << i;
        ASSERT_EQ(now->SectionList()->Count(), was->SectionList()->Count()) << "comic " << i;
        for (int s = 0; s < was->SectionList()->Count(); ++s, ++stories)
            EXPECT_EQ(Differences(StoryValuesOf(*root, *was->SectionList()->getItem(s)),
                                  StoryValuesOf(*back, *now->SectionList()->getItem(s))),
                      "")
                << "comic " << i << " story " << s;
    }
    // With 200 comics this asks for more than 100 stories; without any, the inner loop would
    // compare nothing and still pass.
    EXPECT_GT(stories, kCount / 2) << "the comics have stories";
    ASSERT_GT(root->LoanList().Count(), 0) << "the collection has loans";
    ASSERT_EQ(back->LoanList().Count(), root->LoanList().Count());
    for (int i = 0; i < back->LoanList().Count(); ++i) {
        auto* was = static_cast<TLoanInfo*>(root->LoanList().getItem(i));
        auto* now = static_cast<TLoanInfo*>(back->LoanList().getItem(i));
        ASSERT_NE(now->Item(), nullptr) << "loan " << i;
        // The two loans point at items of different collections, so they are matched by id and not
        // by pointer.
        EXPECT_EQ(now->Item()->RawID(), was->Item()->RawID()) << "loan " << i;
        EXPECT_EQ(now->ReturnDate(), was->ReturnDate()) << "loan " << i;
    }

    EXPECT_EQ(FirstDifference(Saved(*back, "second.ikv"), first), "");
    std::unique_ptr<TComicRoot> again = GenerateComicCollection(kCount, 42);
    EXPECT_EQ(FirstDifference(Saved(*again, "again.ikv"), first), "") << "the same seed writes the same file";
    std::unique_ptr<TComicRoot> other = GenerateComicCollection(kCount, 43);
    // Without this, a generator that ignored its seed would pass the check above.
    EXPECT_NE(Saved(*other, "other.ikv"), first);
}

TEST_F(ComicGeneratorTest, RecordsComeBackFromThePlainStream)
{
    const std::vector<TGeneratedComic> records = GenerateComicRecords(300, 5);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream out(&buffer);
    for (const TGeneratedComic& record : records)
        out << record;
    // Writer and reader share one buffer and its position, so it must be rewound before reading.
    buffer.seek(0);
    QDataStream in(&buffer);
    for (std::size_t i = 0; i < records.size(); ++i) {
        TGeneratedComic read;
        in >> read;
        ASSERT_EQ(in.status(), QDataStream::Ok) << "record " << i;
        ASSERT_TRUE(read == records[i]) << "record " << i;
    }
    // Nothing may be left over: the reader takes exactly the bytes the writer put in.
    EXPECT_TRUE(buffer.atEnd());
}

// ikvgen at the path the build gives it.
struct TRun {
    // Stays -1 when the program does not start, crashes or runs past the 60 seconds, so it matches
    // none of the expected codes 0, 1 and 2.
    int exitCode = -1;
    QString out;
    QString err;
};

TRun Ikvgen(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(IK_IKVGEN), arguments);
    TRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST_F(ComicGeneratorTest, TheProgramWritesLoadsAndResavesAndReportsTheReadersMessageForADamagedFile)
{
    const TRun generated = Ikvgen({QStringLiteral("30"), Path("gen.ikv"), QStringLiteral("--seed"), QStringLiteral("9")});
    ASSERT_EQ(generated.exitCode, 0) << generated.err.toStdString();
    const TRun loaded = Ikvgen({QStringLiteral("--load"), Path("gen.ikv")});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("loaded 30 comics"))) << loaded.out.toStdString();
    const TRun resaved = Ikvgen({QStringLiteral("--resave"), Path("gen.ikv"), Path("resaved.ikv")});
    EXPECT_EQ(resaved.exitCode, 0) << resaved.err.toStdString();
    EXPECT_EQ(ReadFile(Path("resaved.ikv")), ReadFile(Path("gen.ikv")));

    const QByteArray whole = ReadFile(Path("gen.ikv"));
    QByteArray otherProduct = whole;
    // The literal is split because C is a hex digit and would otherwise be taken into the \x05
    // escape. Both names have five letters, so the file keeps its size.
    otherProduct.replace(QByteArrayLiteral("\x05" "Comic"), QByteArrayLiteral("\x05" "Movie"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut off mid-way", whole.left(whole.size() / 2)},
        {"another product's file", otherProduct},
        {"not a collection file", QByteArrayLiteral("just some text, no collection")},
    };
    for (const auto& c : cases) {
        WriteFile(Path("damaged.ikv"), c.bytes);
        // The message the reader gives for these bytes.
        std::unique_ptr<TComicRoot> root = NewComicRoot();
        QString message;
        ASSERT_FALSE(ReadCollectionFile(*root, Path("damaged.ikv"), message)) << c.name;
        // Every text contains the empty string, so an empty message would make the check of the
        // program's error output pass for nothing.
        ASSERT_FALSE(message.isEmpty()) << c.name;

        const TRun run = Ikvgen({QStringLiteral("--load"), Path("damaged.ikv")});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.err.contains(message)) << c.name << ": " << run.err.toStdString() << " lacks "
                                               << message.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("loaded"))) << c.name;
    }
    const TRun missing = Ikvgen({QStringLiteral("--load"), Path("none.ikv")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    // The output path is left out; code 2 tells wrong arguments from a file that cannot be read,
    // which gives 1.
    const TRun wrongUse = Ikvgen({QStringLiteral("--resave"), Path("gen.ikv")});
    EXPECT_EQ(wrongUse.exitCode, 2);
}

} // namespace
