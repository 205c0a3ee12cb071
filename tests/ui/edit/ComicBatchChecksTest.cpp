// The comic screen in batch edit: a check box for every labelled field, the
// clear set and the check-field list of genres.
#include "ComicEditTestFixtures.h"
#include "model/cCheckField.h"
#include "model/cLookupItems.h"
#include "ui/common/cClickableImage.h"
#include "ui/edit/cBatchEditChecks.h"
#include "ui/edit/frRating.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QSlider>
#include <map>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Runs the comic screen modally in emBatchEdit and checks what it hands back. OpenBatch queues the
// given steps, opens the form, and the form fills two members the test reads afterwards: checks
// for list fields such as genres, and clearIDs for fields to be emptied. The comic passed in
// serves as the template that a batch later applies to other comics with Update. The steps work on
// the live widgets and have to end the form themselves, because OpenForm returns only after that.
class ComicBatchChecksTest : public ComicEditTest {
protected:
    bool OpenBatch(TComic* comic, std::function<void(TfmComic&)> steps)
    {
        // Must be queued before OpenForm, which blocks while the form is shown.
        WhenModal<TfmComic>([steps](TfmComic* form) { steps(*form); });
        return TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TfmComic>(), nullptr, comic, emBatchEdit,
                                         &checks, clearIDs);
    }
    static QCheckBox* Box(TfmComic& form, int fieldID)
    {
        // Boxes are found by object name, built from the field ID. A field without a box gives
        // null.
        return form.findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(fieldID));
    }
    TDataCheckFieldList checks{nullptr, nullptr};
    TIDSet clearIDs;
};

} // namespace

TEST_F(ComicBatchChecksTest, EveryFieldStartsUntickedAndNothingTickedChangesNothing)
{
    TComic* comic = FullComic();
    EXPECT_TRUE(OpenBatch(comic, [](TfmComic& form) {
        for (int id : {dfTitle, dfSeries, dfReleaseDate, dfMyRating, dfTPB, dfGenre, dfCoverPrice}) {
            QCheckBox* box = Box(form, id);
            ASSERT_NE(box, nullptr) << id;
            EXPECT_FALSE(box->isChecked());
        }
        // An unticked box keeps its control disabled, also where the control sits inside a frame,
        // as the year combo and the rating slider do.
        EXPECT_FALSE(form.mMainPage->edTitle->isEnabled());
        EXPECT_FALSE(form.mMainPage->frReleaseDate->cbYear->isEnabled());
        EXPECT_FALSE(form.mGeneralPanel->frRating->tbRatingSlider->isEnabled());
        QWidget* add = ComboAddButton(form.mMainPage->cbPublisher);
        ASSERT_NE(add, nullptr);
        EXPECT_FALSE(add->isEnabled());
        // Genres start grayed: left alone on every comic.
        EXPECT_TRUE(form.mDetailsPage->mGenreChecks->AllGrayed());
        form.btOkClick();
    }));
    EXPECT_TRUE(clearIDs.IsEmpty());
    // The template does not keep the title FullComic gave it: an unticked field comes back blank.
    EXPECT_EQ(comic->MainComicSection()->Title(), "");
    ASSERT_NE(checks.CheckFieldByID(dfGenre), nullptr);
    // The check field for genres exists even so, but grayed genres are not recorded in it.
    EXPECT_EQ(checks.CheckFieldByID(dfGenre)->DataCheckList().Count(), 0);
    // Applied to a comic, the untouched template changes none of its values.
    TComic* edited = FullComic();
    // Set on the target only, so the comparison also covers a key state and a quantity the
    // template was never given.
    edited->SetKeyComic(2);
    edited->SetQuantity(3);
    const auto values = [this](TComic& of) {
        std::map<int, QString> texts;
        for (TDataItem* entry : root->MetaInfo()->FieldList())
            if (auto* field = dynamic_cast<TDataField*>(entry); field && field->Id() < 1000)
                texts[field->Id()] = of.getValueAsString(field, false);
        return texts;
    };
    const std::map<int, QString> before = values(*edited);
    // With an empty clear set, the template's blank title must leave the target's title alone.
    edited->Update(comic, clearIDs);
    std::map<int, QString> after = values(*edited);
    // The credits come back grouped by role: the same people, in role order.
    for (const auto& [field, value] : before) {
        if (field != dfAllCredits) {
            EXPECT_EQ(after[field], value) << "field " << field;
        }
    }
}

TEST_F(ComicBatchChecksTest, TickedEmptyFieldsAreClearedAndTickedGenresGoToTheCheckFields)
{
    TComic* comic = FullComic();
    TLookupItem* horror = root->GenreList()->GetLookupItemByName(QStringLiteral("Horror"));
    EXPECT_TRUE(OpenBatch(comic, [horror](TfmComic& form) {
        // Each box is ticked first, as a user would. Series and genre are ticked too, but get a
        // value below instead of being emptied.
        for (int id : {dfTitle, dfReleaseDate, dfMyRating, dfCoverPrice, dfGenre, dfSeries})
            Box(form, id)->click();
        form.mMainPage->edTitle->clear();
        form.mMainPage->frReleaseDate->Empty();
        form.mGeneralPanel->frRating->SetRating(0);
        // A price of zero counts as empty: the text is not blank, yet dfCoverPrice is expected in
        // the clear set.
        form.mValuePage->edCoverPrice->setText(QStringLiteral("0.00"));
        form.mMainPage->cbSeries->setEditText(QStringLiteral("Saga"));
        TLookupCheckModel& genres = *form.mDetailsPage->mGenreChecks;
        // Genres are found by their display text and checked through setData, so the test does not
        // depend on the row order.
        for (int row = 0; row < genres.rowCount(); ++row)
            if (genres.data(genres.index(row, 0), Qt::DisplayRole).toString() == "Horror")
                genres.setData(genres.index(row, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(genres.StateOf(horror), Qt::Checked);
        form.btOkClick();
    }));
    for (int id : {dfTitle, dfReleaseDate, dfMyRating, dfCoverPrice})
        EXPECT_TRUE(clearIDs.Contains(id)) << id;
    EXPECT_FALSE(clearIDs.Contains(dfSeries));
    EXPECT_FALSE(clearIDs.Contains(dfGenre));
    TCheckField* genres = checks.CheckFieldByID(dfGenre);
    ASSERT_NE(genres, nullptr);
    // Only Horror was touched, so it is the single entry; the genres left gray stay out.
    ASSERT_EQ(genres->DataCheckList().Count(), 1);
    EXPECT_EQ(genres->DataCheckList().getItem(0)->DataItem(), horror);
    EXPECT_EQ(genres->DataCheckList().getItem(0)->CheckState(), cbChecked);
}

TEST_F(ComicBatchChecksTest, OutsideBatchEditThereAreNoBoxesAndAddButtonsAreOn)
{
    TComic* comic = FullComic();
    // Goes through Open, which passes no check list and uses emEdit.
    Open(comic, emEdit, [](TfmComic& form) {
        EXPECT_TRUE(form.EditChecks().empty());
        QWidget* add = ComboAddButton(form.mMainPage->cbSeries);
        ASSERT_NE(add, nullptr);
        EXPECT_TRUE(add->isEnabled());
        // Fixed lists have none.
        EXPECT_EQ(ComboAddButton(form.mValuePage->cbCondition), nullptr);
        form.btCancelClick();
    });
}
