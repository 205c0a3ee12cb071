// The orphaned-images dialog: its first scan, the counters, the check boxes
// and the removal of the chosen files.
#include "model/ModelFixtures.h"
#include "services/MessageDialogs.h"
#include "ui/storage/fOrphanedImages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// A product whose items store one image path in the title field.
struct TImageRoot : TTestRoot {
    std::vector<int> GetOrphanedImagesFields() override { return {kTitleFieldID}; }
};

// Creates missing folders first, so a path under thumbs/ works without setup. A failed open ends
// only this helper, since ASSERT_TRUE returns from the function it stands in; the calling test
// runs on without the file.
void Touch(const QString& path, int bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

class OrphanedImagesDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        images = dir.path() + QStringLiteral("/images/");
        Touch(images + QStringLiteral("cover.jpg"), 10);
        Touch(images + QStringLiteral("a.jpg"), 1024);
        Touch(images + QStringLiteral("b.png"), 2048);
        root.AddItem(images + QStringLiteral("cover.jpg"));
        SetInfoMessageHandler([this](const QString& text) { messages.append(text); });
        SetYesNoHandler([this](const QString& text) {
            questions.append(text);
            return mrYes;
        });
    }
    void TearDown() override
    {
        // Both handlers capture this fixture, so they are cleared before it is destroyed.
        SetInfoMessageHandler({});
        SetYesNoHandler({});
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // names.
    QStringList Rows(const TfmOrphanedImages& form) const
    {
        QStringList names;
        for (int i = 0; i < form.List()->topLevelItemCount(); ++i)
            names.append(QFileInfo(form.List()->topLevelItem(i)->text(0)).fileName());
        return names;
    }

    QTemporaryDir dir;
    QString images;
    TImageRoot root;
    QStringList messages;
    QStringList questions;
};

} // namespace

TEST_F(OrphanedImagesDialog, ShowingScansAndNothingSelectedDeletesNothing)
{
    // The thumbs/ folder does not exist in this test, and images is passed twice, yet each orphan
    // is expected once.
    TfmOrphanedImages form(nullptr, root, {images, images + QStringLiteral("thumbs/"), images});
    form.show();
    EXPECT_EQ(Rows(form), (QStringList{"a.jpg", "b.png"}));
    EXPECT_EQ(form.DeleteCounter()->text(), QStringLiteral("0 out of 2"));
    EXPECT_TRUE(form.SelectAllBox()->isEnabled());

    form.DeleteSelected();
    EXPECT_EQ(messages, (QStringList{"No images were selected."}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(QFile::exists(images + QStringLiteral("a.jpg")));
}

TEST_F(OrphanedImagesDialog, CheckedRowsGoToTheTrash)
{
    TfmOrphanedImages form(nullptr, root, {images, images, images});
    form.show();
    ASSERT_EQ(form.List()->topLevelItemCount(), 2);

    // Checking a row of a two-row selection checks both.
    form.List()->topLevelItem(0)->setSelected(true);
    form.List()->topLevelItem(1)->setSelected(true);
    form.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(form.DeleteCounter()->text(), QStringLiteral("2 out of 2"));
    // 1024 + 2048 = 3072 bytes, which is 3.00 KB; the 10 bytes of cover.jpg are not counted.
    EXPECT_EQ(form.SizeCounter()->text(), QStringLiteral("3.00 KB out of 3.00 KB"));

    form.DeleteSelected();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("2")));
    EXPECT_EQ(form.List()->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(images + QStringLiteral("a.jpg")));
    EXPECT_FALSE(QFile::exists(images + QStringLiteral("b.png")));
    EXPECT_TRUE(QFile::exists(images + QStringLiteral("cover.jpg")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("3.00 KB")));
}

TEST_F(OrphanedImagesDialog, SelectAllAndRescanByType)
{
    // Has to exist before show(), which runs the first scan.
    Touch(images + QStringLiteral("thumbs/t.jpg"), 5);
    TfmOrphanedImages form(nullptr, root, {images, images + QStringLiteral("thumbs/"), images});
    form.show();
    EXPECT_EQ(form.List()->topLevelItemCount(), 3);
    form.SelectAllBox()->click();
    EXPECT_EQ(form.DeleteCounter()->text(), QStringLiteral("3 out of 3"));

    // Scanning again rebuilds the list for covers alone: t.jpg from thumbs/ drops out and the
    // earlier check marks are gone, so 3 out of 3 becomes 0 out of 2.
    form.Scan(TOrphanedImageTypes::oiCovers);
    EXPECT_EQ(Rows(form), (QStringList{"a.jpg", "b.png"}));
    EXPECT_EQ(form.DeleteCounter()->text(), QStringLiteral("0 out of 2"));
}
