// The comic seeds of the collection-file fuzz target: a small generated
// comic file, and the same file with one comic's user-defined values
// declaring nested XML entities. Both must read as comics; the values that
// declare entities are refused and kept as stored, so that the file saves
// back byte for byte. With IK_WRITE_FUZZ_SEEDS set the test writes the seeds
// anew first.
#include "ComicGenerator.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/UserValuesBlob.h"
#include "model/cData.h"
#include "support/EntityXml.h"
#include "comic/ComicFixtures.h"
#include "support/FileBytes.h"
#include "support/RecordBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

const QString kComicSeed = QStringLiteral(IK_FUZZ_SEEDS "/fuzz_collection_file/comics_generated.ikv");
const QString kEntitySeed = QStringLiteral(IK_FUZZ_SEEDS "/fuzz_collection_file/comics_user_values_entities.ikv");

QByteArray StringValue(const QString& text)
{
    return WrittenBytes([&](TCryptWriter& writer) { writer.WriteStringCryptedLeaveGremlins(text); });
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The generated file, and the same with the first comic's packed values
// replaced by values whose XML declares nested entities.
void WriteSeeds()
{
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(3, 5);
    QString error;
    ASSERT_TRUE(WriteCollectionFile(*root, kComicSeed, error)) << error.toStdString();
    const QByteArray file = ReadFile(kComicSeed);
    TDataItem* comic = root->ItemList()->getItem(0);
    const QString xml = comic->UserDefinedValuesXMLText();
    ASSERT_FALSE(xml.isEmpty());
    const QByteArray stored = StringValue(PackUserValuesUtf16(comic->UserDefinedValuesXMLBytes()));
    ASSERT_EQ(file.count(stored), 1);
    // The first value's text is what the entities stand in for.
    const qsizetype valueStart = xml.indexOf(QLatin1String("<value>")) + 7;
    const QString value = xml.mid(valueStart, xml.indexOf(QLatin1Char('<'), valueStart) - valueStart);
    ASSERT_FALSE(value.isEmpty());
    const QByteArray nested = StringValue(PackUserValuesBlob(WithNestedEntities(xml, value)));
    QByteArray withEntities = file;
    withEntities.replace(stored, nested);
    ASSERT_TRUE(WriteBytes(kEntitySeed, withEntities));
    SetCurrentRoot(nullptr);
}

class FuzzSeedsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("IK_WRITE_FUZZ_SEEDS"))
            WriteSeeds();
    }
    void TearDown() override { SetCurrentRoot(nullptr); }

    TGeneratorSession session;
    QTemporaryDir folder;
};

TEST_F(FuzzSeedsTest, TheGeneratedSeedReadsAsComicsWithStories)
{
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    ASSERT_TRUE(ReadCollectionFile(*root, kComicSeed, error)) << error.toStdString();
    ASSERT_EQ(root->ItemList()->Count(), 3);
    int stories = 0;
    int values = 0;
    for (TDataItem* item : *root->ItemList()) {
        stories += static_cast<TComic*>(item)->SectionList()->Count();
        values += item->UserValues().Count();
    }
    EXPECT_GT(stories, 0);
    EXPECT_GT(values, 0);
}

TEST_F(FuzzSeedsTest, TheEntitySeedKeepsTheRefusedValuesAsStoredAndSavesBackTheSame)
{
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    ASSERT_TRUE(ReadCollectionFile(*root, kEntitySeed, error)) << error.toStdString();
    ASSERT_EQ(root->ItemList()->Count(), 3);
    TDataItem* first = root->ItemList()->getItem(0);
    EXPECT_EQ(first->UserValues().Count(), 0);
    EXPECT_FALSE(first->UserDefinedBlob().isEmpty());
    EXPECT_GT(root->ItemList()->getItem(1)->UserValues().Count(), 0) << "the other comics read their values";

    const QString saved = folder.filePath(QStringLiteral("saved.ikv"));
    ASSERT_TRUE(WriteCollectionFile(*root, saved, error)) << error.toStdString();
    EXPECT_EQ(FirstDifference(ReadFile(saved), ReadFile(kEntitySeed)), "");
}

} // namespace
