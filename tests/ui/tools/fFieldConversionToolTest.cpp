// Transferring field data: the choices that cannot work, the preview of at
// most 100 comics on copies, the transfer of every comic, existing values
// kept without "Override existing data", and only changed comics marked.
#include "ToolsFixtures.h"
#include "ui/tools/fFieldConversionTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace ik::test;

namespace {

// Drives the field transfer window through its own widgets on comics of the shared tools fixture.
// A test adds comics, calls ShowAll, builds the form, picks source and destination with
// ChooseField and clicks btApply, with the answer to the confirmation set beforehand. Results are
// read from the comics' values and dirty flags, from Converted() and from the error label. The
// certificate number is addressed by its plain field number, the other fields by named ids.
constexpr int kCertNumber = 163;

class FieldConversionTest : public ToolsTest {
protected:
    // An empty cert leaves the destination free to be filled. The dirty flag is cleared after the
    // setters, so a flag seen later comes from the transfer.
    TComic* AddWithIsbn(const QString& isbn, const QString& cert = {})
    {
        TComic* comic = Add("Batman", root->ItemList()->Count() + 1);
        comic->SetISBN(isbn);
        comic->SetCertNumber(cert);
        comic->SetDirty(false);
        return comic;
    }
};

TEST_F(FieldConversionTest, ChoicesScopeAndTheSameField)
{
    TComic* one = AddWithIsbn(QStringLiteral("111"));
    AddWithIsbn(QStringLiteral("222"));
    ShowAll();
    {
        TfmFieldConversionToolComic form(nullptr, *root, {});
        // The empty list is the selection handed to the form, so the whole shown list is the one
        // scope left.
        EXPECT_FALSE(form.rbSelectOnly->isEnabled()) << "nothing selected";
        EXPECT_TRUE(form.rbEntireCol->isChecked());
        EXPECT_FALSE(form.btApply->isEnabled());
        // The choice is asserted because the checks after it mean nothing if the field is not
        // offered in the box.
        ASSERT_TRUE(TfmFieldConversionTool::ChooseField(form.cbSource, BookFieldID::dfISBN));
        ASSERT_TRUE(TfmFieldConversionTool::ChooseField(form.cbDestination, BookFieldID::dfISBN));
        EXPECT_FALSE(form.btApply->isEnabled());
        EXPECT_FALSE(form.laError->text().isEmpty()) << "the same field is refused";

        // Tags take no override; "Destination:" gives it back.
        form.ckOverride->setChecked(true);
        // A real click, so that the form reacts as it does to a person choosing the tags option.
        QTest::mouseClick(form.rbAddToTags, Qt::LeftButton);
        EXPECT_FALSE(form.ckOverride->isEnabled());
        EXPECT_FALSE(form.ckOverride->isChecked());
        EXPECT_FALSE(form.cbDestination->isEnabled());
        QTest::mouseClick(form.rbDestination, Qt::LeftButton);
        EXPECT_TRUE(form.ckOverride->isEnabled());
    }
    // One selected comic keeps the whole shown list as the default scope.
    TfmFieldConversionToolComic single(nullptr, *root, {one});
    EXPECT_TRUE(single.rbSelectOnly->isEnabled());
    EXPECT_TRUE(single.rbEntireCol->isChecked());
    // One comic is selected, yet both shown comics are in the list to be worked on.
    EXPECT_EQ(single.GetItemList().size(), 2u);
    TfmFieldConversionToolComic several(nullptr, *root, All());
    // With both comics selected the default scope turns to the selection.
    EXPECT_TRUE(several.rbSelectOnly->isChecked());
}

TEST_F(FieldConversionTest, PreviewOnCopiesThenEveryComicTransferred)
{
    // Comic 0 starts with a certificate number of its own and the other 249 have none, so one run
    // covers both the kept and the filled case.
    for (int i = 0; i < 250; ++i)
        AddWithIsbn(QStringLiteral("isbn-%1").arg(i), i == 0 ? QStringLiteral("kept") : QString());
    // A comic whose destination already holds its own source text stays unchanged.
    TComic* same = AddWithIsbn(QStringLiteral("same"), QStringLiteral("same"));
    ShowAll();
    TfmFieldConversionToolComic form(nullptr, *root, {});
    ASSERT_TRUE(TfmFieldConversionTool::ChooseField(form.cbSource, BookFieldID::dfISBN));
    ASSERT_TRUE(TfmFieldConversionTool::ChooseField(form.cbDestination, kCertNumber));
    // There are 251 comics in scope, but the preview stops at 100 rows.
    EXPECT_EQ(form.tlPreview->topLevelItemCount(), 100);
    EXPECT_TRUE(form.btApply->isEnabled());
    EXPECT_TRUE(root->Comic(1)->CertNumber().isEmpty()) << "the preview changed copies only";
    // Choosing the fields filled the preview, and no comic of the collection may have become
    // modified by that.
    for (TDataItem* item : *root->ItemList())
        EXPECT_FALSE(item->Dirty());

    // The answer must be in place before the click, since the confirmation is asked while the
    // click is handled.
    answer = mrNo;
    QTest::mouseClick(form.btApply, Qt::LeftButton);
    EXPECT_TRUE(root->Comic(1)->CertNumber().isEmpty()) << "declined";
    EXPECT_FALSE(form.Converted());

    answer = mrYes;
    QTest::mouseClick(form.btApply, Qt::LeftButton);
    ASSERT_FALSE(questions.isEmpty());
    // The question names all 251 comics in scope, not the 249 that will really change: comic 0
    // keeps its value and the last one already holds the same text.
    EXPECT_TRUE(questions.back().contains(QStringLiteral("251"))) << questions.back().toStdString();
    EXPECT_TRUE(form.Converted());
    EXPECT_EQ(root->Comic(0)->CertNumber(), QStringLiteral("kept")) << "no override: the value stays";
    EXPECT_FALSE(root->Comic(0)->Dirty()) << "unchanged, so not marked";
    EXPECT_FALSE(same->Dirty());
    // Counts comics that have both the new value and the dirty mark, so a value written without
    // marking the comic would lower the total.
    int transferred = 0;
    for (int i = 1; i < 250; ++i)
        if (root->Comic(i)->CertNumber() == QStringLiteral("isbn-%1").arg(i) && root->Comic(i)->Dirty())
            ++transferred;
    EXPECT_EQ(transferred, 249);

    // With override the kept value gives way.
    form.ckOverride->setChecked(true);
    QTest::mouseClick(form.btApply, Qt::LeftButton);
    // The same form is applied a second time; the override box is read anew on each transfer.
    EXPECT_EQ(root->Comic(0)->CertNumber(), QStringLiteral("isbn-0"));
    EXPECT_TRUE(root->Comic(0)->Dirty());
}

// A field of fixed choices takes only what it knows: the locations of
// comics never reach "Custom Label" without such labels, and the window says
// so instead of reporting a copy.
TEST_F(FieldConversionTest, ValuesTheDestinationCannotTakeAreReportedNotCopied)
{
    // Three comics share two different places. The 3 expected in the error text is therefore the
    // number of comics, not of distinct values.
    for (const char* place : {"Shelf 1", "Box 7", "Shelf 1"}) {
        TComic* comic = Add("Batman", root->ItemList()->Count() + 1);
        comic->SetLocation(static_cast<TSortLookupItem*>(
            root->LocationList()->GetLookupItemByName(QString::fromLatin1(place))));
        comic->SetDirty(false);
    }
    ShowAll();
    TfmFieldConversionToolComic form(nullptr, *root, {});
    ASSERT_TRUE(TfmFieldConversionTool::ChooseField(form.cbSource, BookFieldID::dfLocation));
    ASSERT_TRUE(TfmFieldConversionTool::ChooseField(form.cbDestination, ComicFieldID::dfCustomLabel));
    answer = mrYes;
    QTest::mouseClick(form.btApply, Qt::LeftButton);
    // The confirmation was answered with yes, so it is the refused values and not a declined
    // question that leave this false.
    EXPECT_FALSE(form.Converted());
    EXPECT_TRUE(form.laError->property("isError").toBool());
    EXPECT_TRUE(form.laError->text().contains(QStringLiteral("3"))) << form.laError->text().toStdString();
    for (TDataItem* item : *root->ItemList())
        EXPECT_FALSE(item->Dirty());
}

TEST_F(FieldConversionTest, UserFieldsComeFirst)
{
    AddWithIsbn(QStringLiteral("1"));
    ShowAll();
    // Created before the form, whose field list is checked right after construction. A name
    // starting with Z would come late in an alphabetical list, so its first place shows that user
    // fields go ahead of the others.
    root->MetaInfo()->CreateUserFieldForValue(QStringLiteral("Zeta box"), QStringLiteral("string"), {kListTypeMain});
    TfmFieldConversionToolComic form(nullptr, *root, {});
    ASSERT_FALSE(form.FieldList().empty());
    EXPECT_TRUE(form.FieldList().front().mIsUdf) << form.FieldList().front().mName.toStdString();
    EXPECT_EQ(form.cbSource->itemText(0), QStringLiteral("Zeta box"));
}

} // namespace
