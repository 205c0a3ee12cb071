// A generated collection whose comics, credits and links hold the values an
// item keeps in its part made on demand (pictures, upload flags, scaled
// cover sizes): every value comes back from the file, only
// the items that hold one make that part, the second save writes the same
// bytes, and a text changed after the load stays with its own item.
#include "ComicGenerator.h"
#include "comic/ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cURLItem.h"
#include "support/FileBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class ComicItemExtrasRoundTripTest : public ::testing::Test {
protected:
    void TearDown() override { SetCurrentRoot(nullptr); }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QByteArray Saved(TRootItem& root, const char* name)
    {
        QString error;
        EXPECT_TRUE(WriteCollectionFile(root, Path(name), error)) << error.toStdString();
        return ReadFile(Path(name));
    }

    std::unique_ptr<TComicRoot> Loaded(const char* name)
    {
        std::unique_ptr<TComicRoot> root = NewComicRoot();
        QString error;
        EXPECT_TRUE(ReadCollectionFile(*root, Path(name), error)) << error.toStdString();
        return root;
    }

    static TComic* ComicAt(TRootItem& root, int index) { return static_cast<TComic*>(root.ItemList()->getItem(index)); }

    TGeneratorSession session;
    QTemporaryDir folder;
};

constexpr int kCount = 40;

} // namespace

TEST_F(ComicItemExtrasRoundTripTest, ValuesOfTheOnDemandPartComeBackOnlyWhereTheyWereSet)
{
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(kCount, 7);
    // Every third comic: all the values its record stores in the extras;
    // the first credit of every fifth: a scaled cover size of its own (a
    // credit's record stores no hash).
    for (int i = 0; i < kCount; ++i) {
        TComic* comic = ComicAt(*root, i);
        if (i % 3 == 0) {
            comic->SetThumbFilePath(QStringLiteral("/thumbs/%1.jpg").arg(i));
            comic->SetShouldUploadUserFrontCover(true);
            comic->SetShouldUploadUserBackCover(i % 2 == 0);
            comic->SetScaledFrontCoverSize(100 + i);
            comic->SetScaledBackCoverSize(200 + i);
        }
        TAlmanexCreditList& credits = comic->MainSection()->Credits();
        if (i % 5 == 0 && credits.Count() > 0) {
            credits.getItem(0)->SetScaledFrontCoverSize(i + 1);
        }
    }
    const QByteArray first = Saved(*root, "first.ikv");

    std::unique_ptr<TComicRoot> back = Loaded("first.ikv");
    ASSERT_EQ(back->ItemList()->Count(), kCount);
    int plainCredits = 0;
    for (int i = 0; i < kCount; ++i) {
        TComic* was = ComicAt(*root, i);
        TComic* now = ComicAt(*back, i);
        EXPECT_EQ(now->ThumbFilePath(), was->ThumbFilePath()) << i;
        EXPECT_EQ(now->ShouldUploadUserFrontCover(), was->ShouldUploadUserFrontCover()) << i;
        EXPECT_EQ(now->ShouldUploadUserBackCover(), was->ShouldUploadUserBackCover()) << i;
        EXPECT_EQ(now->ScaledFrontCoverSize(), was->ScaledFrontCoverSize()) << i;
        EXPECT_EQ(now->ScaledBackCoverSize(), was->ScaledBackCoverSize()) << i;
        EXPECT_EQ(now->StoredTesselHash(), was->StoredTesselHash()) << i;
        const TAlmanexCreditList& wasCredits = was->MainSection()->Credits();
        const TAlmanexCreditList& nowCredits = now->MainSection()->Credits();
        ASSERT_EQ(nowCredits.Count(), wasCredits.Count()) << i;
        for (int c = 0; c < nowCredits.Count(); ++c) {
            TCreditItem* credit = nowCredits.getItem(c);
            EXPECT_EQ(credit->ScaledFrontCoverSize(), wasCredits.getItem(c)->ScaledFrontCoverSize()) << i << "/" << c;
            EXPECT_EQ(credit->HasExtras(), i % 5 == 0 && c == 0) << "only a credit with such values makes the part";
            plainCredits += credit->HasExtras() ? 0 : 1;
        }
        for (int l = 0; l < now->Links().Count(); ++l)
            EXPECT_FALSE(now->Links().getItem(l)->HasExtras()) << "links hold none";
    }
    EXPECT_GT(plainCredits, kCount) << "the collection has credits";

    EXPECT_EQ(FirstDifference(Saved(*back, "second.ikv"), first), "");
}

TEST_F(ComicItemExtrasRoundTripTest, ATextChangedAfterTheLoadStaysWithItsOwnItem)
{
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(kCount, 11);
    const QByteArray first = Saved(*root, "first.ikv");
    std::unique_ptr<TComicRoot> back = Loaded("first.ikv");

    // The generated links share their descriptions and types: an edit of
    // one reaches no other link, and the file changes only by that edit.
    TTypedURLItem* edited = ComicAt(*back, 0)->Links().getItem(0);
    ASSERT_NE(edited, nullptr);
    const QString description = edited->Description();
    const QString type = edited->URLType();
    edited->SetDescription(QStringLiteral("Edited"));
    edited->SetURLType(QStringLiteral("Movie"));
    int unchanged = 0;
    for (int i = 1; i < kCount; ++i) {
        TTypedURLItem* link = ComicAt(*back, i)->Links().getItem(0);
        ASSERT_NE(link, nullptr);
        if (link->Description() == description && link->URLType() == type)
            ++unchanged;
    }
    EXPECT_EQ(unchanged, kCount - 1);

    edited->SetDescription(description);
    edited->SetURLType(type);
    EXPECT_EQ(FirstDifference(Saved(*back, "restored.ikv"), first), "");
}
