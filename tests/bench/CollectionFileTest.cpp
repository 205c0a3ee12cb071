// A generated collection through the collection file as the user-defined
// values see it: loaded and saved unchanged it gives the same bytes, damaged
// and odd-length value blocks included, whether its values were read or
// not; an edit compresses only the edited comic; a save killed at any moment
// leaves the old or the new file whole.
#include "ComicGenerator.h"
#include "comic/cComicRoot.h"
#include "model/UserValuesBlob.h"
#include "model/cUserDefined.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace ik::test;

namespace {

class CollectionFileTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        TDataItem::SetUserValuesReadOnLoad(false);
        SetCurrentRoot(nullptr);
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    std::unique_ptr<TComicRoot> Load(const QString& path)
    {
        std::unique_ptr<TComicRoot> root = NewComicRoot();
        QString error;
        EXPECT_TRUE(ReadCollectionFile(*root, path, error)) << error.toStdString();
        return root;
    }

    QByteArray Saved(TRootItem& root, const char* name)
    {
        QString error;
        EXPECT_TRUE(WriteCollectionFile(root, Path(name), error)) << error.toStdString();
        return ReadFile(Path(name));
    }

    TGeneratorSession session;
    QTemporaryDir folder;
};

// The bytes a blob takes in the file: its characters, two bytes each.
QByteArray BlobBytes(const QString& blob)
{
    return QByteArray(reinterpret_cast<const char*>(blob.utf16()), blob.size() * 2);
}

bool CompressesToAnOddCount(const QByteArray& utf16)
{
    uLongf size = compressBound(static_cast<uLong>(utf16.size()));
    QByteArray compressed(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(utf16.constData()),
              static_cast<uLong>(utf16.size()), Z_DEFAULT_COMPRESSION);
    return size % 2 == 1;
}

} // namespace

TEST_F(CollectionFileTest, ALoadedCollectionSavesToTheSameBytesWhateverOfItsValuesWasRead)
{
    constexpr int kCount = 300;
    QByteArray file;
    std::vector<int> damagedComics;
    {
        std::unique_ptr<TComicRoot> root = GenerateComicCollection(kCount, 7);
        file = Saved(*root, "first.ikv");
        // Blocks of an odd byte count (stored without their last byte) and
        // of an even one are both in the file.
        int odd = 0;
        for (TDataItem* item : *root->ItemList())
            odd += CompressesToAnOddCount(item->UserDefinedValuesXMLBytes()) ? 1 : 0;
        EXPECT_GT(odd, 0);
        EXPECT_LT(odd, kCount);
        // Damaged blocks of the same length keep the file readable: a
        // changed byte in the compressed data, and characters that are no
        // compressed data at all.
        for (int index : {5, 77, 201}) {
            const QByteArray stored = BlobBytes(PackUserValuesUtf16(root->ItemList()->getItem(index)->UserDefinedValuesXMLBytes()));
            const qsizetype at = file.indexOf(stored);
            ASSERT_GE(at, 0) << index;
            ASSERT_EQ(file.indexOf(stored, at + 1), -1) << index;
            if (index == 77)
                file.replace(at, stored.size(), QByteArray(stored.size(), '\x7f'));
            else
                file[at + stored.size() / 2] = static_cast<char>(file[at + stored.size() / 2] ^ 0x5A);
            damagedComics.push_back(index);
        }
        WriteFile(Path("damaged.ikv"), file);
    }

    enum class TRead { Nothing, EveryValue, WithTheRecords };
    for (TRead read : {TRead::Nothing, TRead::EveryValue, TRead::WithTheRecords}) {
        SCOPED_TRACE(static_cast<int>(read));
        TDataItem::SetUserValuesReadOnLoad(read == TRead::WithTheRecords);
        std::unique_ptr<TComicRoot> root = Load(Path("damaged.ikv"));
        TDataItem::SetUserValuesReadOnLoad(false);
        ASSERT_EQ(root->ItemList()->Count(), kCount);
        if (read != TRead::Nothing)
            for (TDataItem* item : *root->ItemList())
                item->UserValues().Count();
        for (int index : damagedComics)
            EXPECT_FALSE(root->ItemList()->getItem(index)->UserDefinedBlob().isEmpty()) << index;
        const quint64 before = UserValuesCompressionCount();
        EXPECT_EQ(Saved(*root, "again.ikv"), file);
        EXPECT_EQ(UserValuesCompressionCount(), before) << "nothing changed, nothing compressed";
    }
}

TEST_F(CollectionFileTest, AnEditOfOneComicsValuesCompressesOnlyThatComic)
{
    constexpr int kCount = 200;
    {
        std::unique_ptr<TComicRoot> root = GenerateComicCollection(kCount, 11);
        Saved(*root, "first.ikv");
    }
    std::unique_ptr<TComicRoot> root = Load(Path("first.ikv"));
    // Every comic's values read, as a filter over all of them does.
    for (TDataItem* item : *root->ItemList())
        ASSERT_GT(item->UserValues().Count(), 0);
    TUserDefinedValue* edited = root->ItemList()->getItem(42)->UserValues().getItem(0);
    const int fieldID = edited->DataField()->RawID();
    const QString wasText = edited->getStringValue();
    edited->SetValueFromString(edited->Field()->FieldType() == ftBool ? QStringLiteral("no") : QStringLiteral("7"));
    const QString nowText = edited->getStringValue();
    ASSERT_NE(nowText, wasText);

    const quint64 before = UserValuesCompressionCount();
    Saved(*root, "second.ikv");
    EXPECT_EQ(UserValuesCompressionCount(), before + 1);
    Saved(*root, "third.ikv");
    EXPECT_EQ(UserValuesCompressionCount(), before + 1) << "the new blob is kept for the next save";
    EXPECT_EQ(ReadFile(Path("third.ikv")), ReadFile(Path("second.ikv")));

    std::unique_ptr<TComicRoot> back = Load(Path("second.ikv"));
    ASSERT_EQ(back->ItemList()->Count(), kCount);
    EXPECT_EQ(back->ItemList()->getItem(42)->FindUserValueByID(fieldID)->getStringValue(), nowText);
    for (int i : {0, 41, 43, kCount - 1})
        EXPECT_EQ(back->ItemList()->getItem(i)->UserDefinedValuesXMLText(),
                  root->ItemList()->getItem(i)->UserDefinedValuesXMLText())
            << i;
}

TEST_F(CollectionFileTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewCollectionWhole)
{
    // A collection large enough that a save takes a while, every comic's
    // values compressed again in each save.
    constexpr int kCount = 3000;
    constexpr int kKills = 8;
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    QByteArray states[2];
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess probe;
        probe.start(QStringLiteral(IK_SAVE_PROBE), {folder.path(), QString::number(kCount), QStringLiteral("5")});
        ASSERT_TRUE(probe.waitForStarted(10000));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("ready\n") && waited.elapsed() < 120000 && probe.state() == QProcess::Running) {
            probe.waitForReadyRead(1000);
            out += probe.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready\n")) << probe.readAllStandardError().toStdString();
        if (kill == 0) {
            states[0] = ReadFile(Path("a.ikv"));
            states[1] = ReadFile(Path("b.ikv"));
            ASSERT_NE(states[0], states[1]);
        }
        // Somewhere in the first few saves, most often in the middle of one.
        QThread::msleep(random.bounded(1500));
        probe.kill();
        probe.waitForFinished(10000);
        out += probe.readAllStandardOutput();

        const QByteArray left = ReadFile(Path("target.ikv"));
        EXPECT_TRUE(left == states[0] || left == states[1])
            << "after " << out.count("saved") << " saves the file is neither collection";
        std::unique_ptr<TComicRoot> root = Load(Path("target.ikv"));
        ASSERT_EQ(root->ItemList()->Count(), kCount);
        const QString marker = root->ItemList()
                                   ->getItem(kCount - 1)
                                   ->AddUserDefinedValue(QStringLiteral("Save round"), QStringLiteral("string"),
                                                         {kListTypeMain})
                                   ->getStringValue();
        EXPECT_EQ(marker, left == states[0] ? QStringLiteral("A") : QStringLiteral("B"));
        root.reset();
        // The next round starts from a.ikv again; a killed save's temporary
        // file goes too.
        QFile::remove(Path("target.ikv"));
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            if (!name.startsWith(QLatin1String("a.ikv")) && !name.startsWith(QLatin1String("b.ikv")))
                QFile::remove(folder.filePath(name));
    }
}

// The quick search's texts of a loaded file's comics come from their blobs
// without making the values, and are the texts the values give once read.
TEST_F(CollectionFileTest, ALoadedComicsSearchTextIsTheSameWhetherItsValuesWereReadOrNot)
{
    {
        std::unique_ptr<TComicRoot> root = GenerateComicCollection(200, 11);
        Saved(*root, "search.ikv");
    }
    std::unique_ptr<TComicRoot> root = Load(Path("search.ikv"));
    int packed = 0;
    for (TDataItem* comic : *root->ItemList()) {
        const bool waiting = comic->UserValuesWaitingToBeRead();
        const QString unread = comic->getSearchString();
        packed += waiting && comic->UserValuesWaitingToBeRead() ? 1 : 0;
        comic->UserValues();
        comic->GenerateSearchString();
        EXPECT_EQ(unread, comic->getSearchString()) << comic->Id();
    }
    EXPECT_GT(packed, 100) << "the generated values are of the kinds read from the blob";
}
