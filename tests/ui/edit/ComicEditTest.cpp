// The comic screen shows a comic and gives it back unchanged when nothing
// was touched, whatever its "not set" and "not given" values; the caption,
// the read state and the fields the screen clears itself.
#include "ComicEditTestFixtures.h"
#include "ui/edit/frRating.h"

#include "comic/ComicTables.h"
#include "services/MessageDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// Opens the modal comic screen, acts on its widgets and compares the comic before and after. Most
// tests start from FullComic, change the few values they are about, and call Open with an action
// that ends the form by OK or Cancel. The outcome is then read from three places: the returned ok
// flag, the returned clear set, and the comic itself, which the form edits in place. The table of
// cases below feeds the round-trip test. Settings are global and have to be set before the form is
// opened.
struct TRoundTripCase {
    const char* name;
    std::function<void(TComicFileRoot&, TComic&)> prepare;
};

// Built once on the first call and shared by reference. Each prepare step gets a fresh full comic,
// so a case lists only how it differs from one with every value set.
const std::vector<TRoundTripCase>& RoundTripCases()
{
    static const std::vector<TRoundTripCase> cases = {
        {"every value set", [](TComicFileRoot&, TComic&) {}},
        {"flags not given",
         [](TComicFileRoot&, TComic& c) {
             c.SetRare(cbGrayed);
             c.SetTPB(cbGrayed);
             c.SetSlabbed(cbGrayed);
             c.SetWraparoundCover(cbGrayed);
         }},
        {"no prices",
         [](TComicFileRoot&, TComic& c) {
             c.SetCoverPrice(kNoPrice);
             c.SetPurchasePrice(kNoPrice);
             c.SetCurrentPrice(kNoPrice);
             c.SetSoldPrice(kNoPrice);
         }},
        {"no issue number", [](TComicFileRoot&, TComic& c) { c.SetIssueNr(kNoIssueNr); }},
        {"quantity not set", [](TComicFileRoot&, TComic& c) { c.SetQuantity(-1); }},
        {"never read", [](TComicFileRoot&, TComic& c) { c.SetReadTimes(0); }},
        {"no page count", [](TComicFileRoot&, TComic& c) { c.MainComicSection()->SetPageCount(-1); }},
        {"values the controls cannot show",
         [](TComicFileRoot&, TComic& c) {
             // A screen that simply wrote its controls back would replace these numbers with
             // whatever the controls can hold. The round trip demands that an untouched control
             // leaves the stored value alone, so a quantity of -5 has to come back as -5. The cast
             // makes a flag state from a bare 7 instead of a named state.
             c.SetQuantity(-5);
             c.SetReadTimes(500);
             c.SetCoverPrice(12345);
             c.SetPurchasePrice(-7);
             c.SetIndex(-1);
             c.MainComicSection()->SetPageCount(-9);
             c.MainComicSection()->SetMyRating(99);
             c.SetRare(static_cast<TCheckBoxState>(7));
         }},
        {"negative times read", [](TComicFileRoot&, TComic& c) { c.SetReadTimes(-3); }},
        {"a custom label the list does not know", [](TComicFileRoot&, TComic& c) { c.SetCustomLabel("gone-label"); }},
        {"a sold comic with a grade",
         [](TComicFileRoot&, TComic& c) {
             c.SetGrade(25);
             c.SetCollectionStatus(csSold);
             c.SetSlabbed(cbUnchecked);
             c.SetRare(cbUnchecked);
             c.SetTPB(cbChecked);
         }},
    };
    return cases;
}

} // namespace

TEST_F(ComicEditTest, AnUntouchedComicComesBackEqualFromEditAndAddMode)
{
    for (const TRoundTripCase& testCase : RoundTripCases()) {
        for (TItemEntryMode mode : {emEdit, emAdd}) {
            SCOPED_TRACE(std::string(testCase.name) + (mode == emEdit ? " (edit)" : " (add)"));
            TComic* comic = FullComic();
            testCase.prepare(*root, *comic);
            // The form writes into the comic itself, so the state to compare with has to be copied
            // before Open.
            const std::unique_ptr<TDataItem> before = comic->Copy(comic->Owner(), comic->Paarent(), true, true);
            std::map<int, QString> was = ValuesOf(*root, *comic);

            const TComicFormResult result = Open(comic, mode);

            std::map<int, QString> now = ValuesOf(*root, *comic);
            if (mode == emEdit) {
                // OK without a change leaves as Cancel, and nothing is marked.
                EXPECT_FALSE(result.ok);
            } else {
                EXPECT_TRUE(result.ok);
                // Add mode does save, so the modification time may differ and is left out of both
                // maps. In edit mode it stays in the comparison: an untouched comic must not even
                // get a new time.
                was.erase(dfLastModified);
                now.erase(dfLastModified);
            }
            EXPECT_EQ(Differences(was, now), "");
            EXPECT_TRUE(comic->IsEqual(before.get()));
            // Compared once more as stored values, not as texts, so one "not set" number cannot
            // come back as another.
            EXPECT_EQ(comic->Rare(), static_cast<const TComic*>(before.get())->Rare());
            EXPECT_EQ(comic->Quantity(), static_cast<const TComic*>(before.get())->Quantity());
            EXPECT_EQ(comic->ReadTimes(), static_cast<const TComic*>(before.get())->ReadTimes());
        }
    }
}

TEST_F(ComicEditTest, FlagsNotGivenShowNoChoiceAndAChoiceIsWrittenAsOneOrZero)
{
    TComic* comic = FullComic();
    comic->SetRare(cbGrayed);
    comic->SetTPB(cbGrayed);
    comic->SetSlabbed(cbGrayed);
    const TComicFormResult result = Open(comic, emEdit, [](TfmComic& form) {
        for (TTriStateRadio* radio : {form.mDetailsPage->rgRare, form.mMainPage->rgTPB, form.mValuePage->rgSlabbed}) {
            // Index -1 means that neither button is chosen, which is how cbGrayed has to appear.
            EXPECT_EQ(radio->Index(), -1);
            EXPECT_FALSE(radio->Button(0)->isChecked());
            EXPECT_FALSE(radio->Button(1)->isChecked());
        }
        // The button order is not the same everywhere. Button 1 means No for rgRare and gives
        // cbUnchecked, while on rgSlabbed it is the slabbed choice and gives cbChecked.
        form.mDetailsPage->rgRare->Button(1)->click();  // No
        form.mMainPage->rgTPB->Button(0)->click();      // Yes
        form.mValuePage->rgSlabbed->Button(1)->click(); // Slabbed
        form.btOkClick();
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(comic->Rare(), cbUnchecked);
    EXPECT_EQ(comic->TPB(), cbChecked);
    EXPECT_EQ(comic->Slabbed(), cbChecked);
}

TEST_F(ComicEditTest, EditedValuesReachTheComic)
{
    TComic* comic = FullComic();
    const TComicFormResult result = Open(comic, emEdit, [](TfmComic& form) {
        // A name the series list does not have yet; OK has to add it to the list as well as set it
        // on the comic.
        form.mMainPage->cbSeries->setEditText("A Series Nobody Had");
        form.mMainPage->edTitle->setText("New title");
        form.mValuePage->edCoverPrice->setText("3.99");
        form.mValuePage->edPurchasePrice->setText("");
        // Text that is no number ends as kNoPrice, just like the emptied purchase price above, and
        // not as zero or the old price.
        form.mValuePage->edSoldPrice->setText("not money");
        form.mGeneralPanel->seQuantity->setValue(4);
        // One tag per line; the blank line between them must not become a tag.
        form.mPersonalPage->mmTag->setPlainText("first tag\n\nsecond tag");
        form.mPersonalPage->AddTagsFromMemo();
        form.btOkClick();
    });
    ASSERT_TRUE(result.ok);
    ASSERT_NE(comic->MainComicSection()->Series(), nullptr);
    EXPECT_EQ(comic->MainComicSection()->Series()->DisplayName(), "A Series Nobody Had");
    EXPECT_NE(root->SeriesList()->FindLookupItemByName("A Series Nobody Had"), nullptr);
    EXPECT_EQ(comic->MainComicSection()->Title(), "New title");
    // Prices are held in ten-thousandths: 3.99 becomes 39900.
    EXPECT_EQ(comic->CoverPrice(), 39900);
    EXPECT_EQ(comic->PurchasePrice(), kNoPrice);
    EXPECT_EQ(comic->SoldPrice(), kNoPrice);
    EXPECT_EQ(comic->Quantity(), 4);
    QStringList tags;
    for (TDataItem* tag : comic->Tag())
        tags << static_cast<TLookupItem*>(tag)->DisplayName();
    // The comic's own tag stays first and the typed ones follow in the order of their lines.
    EXPECT_EQ(tags, QStringList({kWide, "first tag", "second tag"}));
}

TEST_F(ComicEditTest, BatchEditWritesNotGivenForFlagsWithoutAChoice)
{
    TComic* comic = FullComic();
    // The flags start with definite states, so finding cbGrayed afterwards proves that the form
    // wrote it.
    comic->SetRare(cbChecked);
    comic->SetTPB(cbUnchecked);
    comic->SetSlabbed(cbChecked);
    const TComicFormResult result = Open(comic, emBatchEdit, [](TfmComic& form) {
        EXPECT_EQ(form.windowTitle(), "Edit Multiple Comics");
        // Both pages are hidden in batch edit, though their tabs still exist and have an index.
        EXPECT_FALSE(form.pcMain->isTabVisible(form.pcMain->indexOf(form.tsLinks)));
        EXPECT_FALSE(form.pcMain->isTabVisible(form.pcMain->indexOf(form.tsSection)));
        form.btOkClick();
    });
    // OK without a change counts as saved here, whereas the same press in emEdit returns false.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(comic->Rare(), cbGrayed);
    EXPECT_EQ(comic->TPB(), cbGrayed);
    EXPECT_EQ(comic->Slabbed(), cbGrayed);
}

TEST_F(ComicEditTest, TheCaptionJoinsSeriesIssueVariantTitleAndQuantity)
{
    struct TCase {
        int issueNr;
        const char* variant;
        int display;
        int quantity;
        const char* title;
        const char* caption;
    };
    // The first four rows differ only in the display setting, which picks what stands between
    // number and variant: nothing, a space, a dash or a slash. A quantity appears only above one,
    // so 3 gives "(3)" and 1 gives nothing. Without a number the variant follows "#" directly, and
    // without either the "#" goes too.
    const TCase cases[] = {
        {12, "A", 0, 1, "Title", "Edit Comic: Spider #12A - Title"},
        {12, "A", 1, 1, "Title", "Edit Comic: Spider #12 A - Title"},
        {12, "A", 2, 1, "Title", "Edit Comic: Spider #12-A - Title"},
        {12, "A", 3, 1, "Title", "Edit Comic: Spider #12/A - Title"},
        {12, "", 1, 3, "", "Edit Comic: Spider #12 (3)"},
        {kNoIssueNr, "B", 1, 1, "", "Edit Comic: Spider #B"},
        {kNoIssueNr, "", 1, 2, "T", "Edit Comic: Spider - T (2)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.caption);
        ComicPrefs->SetIssueDisplayInt(c.display);
        // A bare comic instead of a full one, so the caption is made only from the values set
        // here.
        TComic* comic = root->AddComic();
        comic->MainComicSection()->SetSeries(root->SeriesList()->GetLookupItemByName("Spider"));
        comic->MainComicSection()->SetTitle(c.title);
        comic->SetIssueNr(c.issueNr);
        comic->SetIssueExt(c.variant);
        comic->SetQuantity(c.quantity);
        QString caption;
        // Taken for the failure message: if OK reports a change, the message names the fields that
        // differ.
        const std::map<int, QString> was = ValuesOf(*root, *comic);
        const TComicFormResult result = Open(comic, emEdit, [&caption](TfmComic& form) {
            caption = form.windowTitle();
            form.btOkClick();
        });
        // Opening the form and reading its caption must not count as an edit.
        EXPECT_FALSE(result.ok) << Differences(was, ValuesOf(*root, *comic));
        EXPECT_EQ(caption, c.caption);
    }
    // The caption follows the controls.
    ComicPrefs->SetIssueDisplayInt(0);
    // A new comic has no series, number or title, so the caption is the bare mode text. Each
    // control changed below has to update it at once, before anything is saved. Unlike the edit
    // caption, this one has no colon.
    Open(root->AddComic(), emAdd, [](TfmComic& form) {
        EXPECT_EQ(form.windowTitle(), "Add Comic") << "no trailing space";
        form.mMainPage->cbSeries->setEditText("Bat");
        form.mMainPage->seIssueNr->setValue(5);
        form.mGeneralPanel->seQuantity->setValue(2);
        EXPECT_EQ(form.windowTitle(), "Add Comic Bat #5 (2)");
        form.btCancelClick();
    });
}

TEST_F(ComicEditTest, StepsFromNoIssueNumberLandOnIssueZero)
{
    TComic* comic = FullComic();
    comic->SetIssueNr(kNoIssueNr);
    Open(comic, emEdit, [](TfmComic& form) {
        QSpinBox* issue = form.mMainPage->seIssueNr;
        // The missing number shows as a single space, not as an empty text or a number.
        EXPECT_EQ(issue->text(), " ");
        // One step has to reach 0 directly, whatever number kNoIssueNr is.
        issue->stepUp();
        EXPECT_EQ(issue->value(), 0);
        form.btCancelClick();
    });
}

TEST_F(ComicEditTest, ReadStateFollowsTimesReadRatingAndReadingDate)
{
    // The first setting lets "Read it" fill in today's date, the second lets a rating mark the
    // comic as read. Both are needed for the steps below.
    ComicPrefs->SetSetReadWhenFromReadIt(true);
    ComicPrefs->SetSetReadItFromRating(true);
    TComic* comic = FullComic();
    // Count, date and rating all start empty, so each later value can only come from the step just
    // before it.
    comic->SetReadTimes(0);
    comic->ReadingDate().Clear();
    comic->MainComicSection()->SetMyRating(0);
    const TComicFormResult result = Open(comic, emEdit, [](TfmComic& form) {
        TComicPersonalPage& page = *form.mPersonalPage;
        // Never read: an empty count and "No".
        EXPECT_EQ(page.seTimesRead->text(), " ");
        EXPECT_EQ(page.rgReadIt->Index(), 1);
        // Yes: read once, and today when no reading date was given.
        page.rgReadIt->Button(0)->click();
        EXPECT_EQ(page.seTimesRead->value(), 1);
        EXPECT_EQ(page.frReadingDate->YearCombo()->currentText(), QString::number(QDate::currentDate().year()));
        EXPECT_EQ(page.frReadingDate->MonthCombo()->currentText(), QString::number(QDate::currentDate().month()));
        // A count follows into "Read it" and keeps its number.
        page.seTimesRead->setValue(3);
        EXPECT_EQ(page.rgReadIt->Index(), 0);
        page.seTimesRead->setValue(0);
        EXPECT_EQ(page.rgReadIt->Index(), 1);
        // A rating marks the comic read.
        form.mGeneralPanel->frRating->tbRatingSlider->setValue(4);
        EXPECT_EQ(page.rgReadIt->Index(), 0);
        EXPECT_EQ(page.seTimesRead->value(), 1);
        // No clears the count; a reading date marks it read again.
        page.rgReadIt->Button(1)->click();
        EXPECT_EQ(page.seTimesRead->value(), 0);
        page.frReadingDate->DayCombo()->setCurrentIndex(1);
        EXPECT_EQ(page.rgReadIt->Index(), 0);
        // Ends on No again, so that OK finds a count of zero and has to name dfReadTimes in the
        // clear set.
        page.rgReadIt->Button(1)->click();
        form.btOkClick();
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(comic->ReadTimes(), 0);
    // "Read it" = No clears the times read, also outside batch edit.
    EXPECT_TRUE(result.clearIDs.Contains(dfReadTimes));
}

TEST_F(ComicEditTest, ReadItYesKeepsAGivenReadingDateAndFollowsTheSetting)
{
    for (bool setting : {false, true}) {
        SCOPED_TRACE(setting);
        ComicPrefs->SetSetReadWhenFromReadIt(setting);
        TComic* comic = FullComic();
        comic->SetReadTimes(0);
        comic->ReadingDate().Clear();
        Open(comic, emEdit, [setting](TfmComic& form) {
            form.mPersonalPage->rgReadIt->Button(0)->click();
            // The date is filled only when the setting is on; with it off, Yes leaves the date
            // empty.
            EXPECT_EQ(form.mPersonalPage->frReadingDate->IsEmpty(), !setting);
            form.btCancelClick();
        });
        TComic* dated = FullComic();
        dated->SetReadTimes(0);
        // A date that is already there wins over today's in both rounds, so the year stays 1999
        // even with the setting on.
        SetTestDate(*root, dated->ReadingDate(), "1999", 5, 6);
        Open(dated, emEdit, [](TfmComic& form) {
            form.mPersonalPage->rgReadIt->Button(0)->click();
            EXPECT_EQ(form.mPersonalPage->frReadingDate->YearCombo()->currentText(), "1999");
            form.btCancelClick();
        });
    }
}

TEST_F(ComicEditTest, EmptyGradeAndSlabEntriesGoIntoTheClearSet)
{
    TComic* comic = FullComic();
    // Zero, or an empty text for the label, stands for no entry. The times read are set to 2 as a
    // counterexample that must stay out of the clear set.
    comic->SetGrade(0);
    comic->SetLabelType(0);
    comic->SetCustomLabel(QString());
    comic->SetPageQuality(0);
    comic->SetReadTimes(2);
    const TComicFormResult result = Open(comic, emEdit, [](TfmComic& form) {
        // Row 0 is the entry for no grade.
        EXPECT_EQ(form.mValuePage->cbCondition->currentIndex(), 0);
        // An unrelated edit, needed because OK on an untouched comic leaves like Cancel and ok
        // would be false.
        form.mValuePage->edCertNumber->setText("changed");
        form.btOkClick();
    });
    EXPECT_TRUE(result.ok);
    for (int field : {dfGrade, dfLabelType, dfCustomLabel, dfPageQuality})
        EXPECT_TRUE(result.clearIDs.Contains(field)) << field;
    EXPECT_FALSE(result.clearIDs.Contains(dfReadTimes));

    // A label the list does not know is kept, and not cleared.
    TComic* unknown = FullComic();
    unknown->SetCustomLabel("gone-label");
    const TComicFormResult kept = Open(unknown, emEdit, [](TfmComic& form) {
        form.mValuePage->edCertNumber->setText("changed");
        form.btOkClick();
    });
    EXPECT_EQ(unknown->CustomLabel(), "gone-label");
    EXPECT_FALSE(kept.clearIDs.Contains(dfCustomLabel));
}

TEST_F(ComicEditTest, ChoosingAGradeWritesItsRow)
{
    TComic* comic = FullComic();
    comic->SetGrade(0);
    Open(comic, emEdit, [this](TfmComic& form) {
        QComboBox* grade = form.mValuePage->cbCondition;
        const int row = grade->findText(GradeName(25));
        // Rules out both -1, when the name is not found, and row 0, the empty entry. If it fails,
        // the action returns early and Open cancels the form that is still showing.
        ASSERT_GT(row, 0);
        grade->setCurrentIndex(row);
        // The expected grade is worked out from the row itself: the item role holds the lookup
        // item's pointer as a number, and that item's sort name is looked up in the grade list.
        EXPECT_EQ(form.mValuePage->SelectedGrade(), root->DynGradeList()->GetGradeByName(
                                                        reinterpret_cast<TLookupItem*>(grade->itemData(row, TLookupListModel::kItemRole).value<quintptr>())->SortName()));
        form.btOkClick();
    });
    EXPECT_GT(comic->Grade(), 0);
    // Compared by name: the stored grade has to read the same as grade 25, but need not be that
    // number.
    EXPECT_EQ(GradeName(comic->Grade()), GradeName(25));
}

TEST_F(ComicEditTest, CancelAddsNoTypedNameToThePickLists)
{
    // The fixture turns the question off, so it is switched on here to count how often it is
    // asked.
    Prefs->SetConfirmItemCancel(true);
    int asked = 0;
    SetYesNoHandler([&asked](const QString&) {
        ++asked;
        return int(mrYes);
    });
    TComic* comic = FullComic();
    const std::map<int, QString> was = ValuesOf(*root, *comic);
    // The lists belong to the collection, not the comic, so comparing the comic alone would miss a
    // name left behind in them.
    const int series = root->SeriesList()->Count();
    const int tags = root->TagList()->Count();
    const int years = root->YearList()->Count();
    const TComicFormResult result = Open(comic, emEdit, [](TfmComic& form) {
        form.mMainPage->cbSeries->setEditText("Typed But Cancelled");
        form.mMainPage->frReleaseDate->YearCombo()->setEditText("2999");
        form.mPersonalPage->frmTagsGrid->AddLookupItemByString({"cancelled tag"});
        form.btCancelClick();
    });
    // The handler holds a reference to the local counter and must not outlive this test.
    SetYesNoHandler(nullptr);
    EXPECT_FALSE(result.ok);
    // Three separate edits still lead to a single question.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(root->SeriesList()->Count(), series);
    EXPECT_EQ(root->TagList()->Count(), tags);
    EXPECT_EQ(root->YearList()->Count(), years);
    EXPECT_EQ(Differences(was, ValuesOf(*root, *comic)), "");
}

TEST_F(ComicEditTest, TheMarketValueShowsBesideANumericGradeOnly)
{
    TComic* comic = FullComic();
    comic->SetGrade(0);
    comic->SetSlabbed(cbUnchecked);
    comic->CovrPrice().SetValue(12345000);
    comic->CovrPrice().SetStale(false);
    comic->CovrPrice().SetGrade(GradeShortName(25));
    // No price of the user's own, so the market value starts out without the strike-through.
    comic->SetCurrentPrice(kNoPrice);
    // Escaped because the label shows HTML; the expected text has to match what stands in the
    // markup.
    const QString value = ComicCurrencyText(12345000, 0).toHtmlEscaped();
    Open(comic, emEdit, [&](TfmComic& form) {
        QComboBox* grade = form.mValuePage->cbCondition;
        QLabel* label = form.mValuePage->laCovrPrice;
        // No grade: the value alone after a dash.
        EXPECT_TRUE(label->text().startsWith("- | ")) << label->text().toStdString();
        // The market value was stored for this grade, so choosing it puts the grade's name in
        // place of the dash.
        grade->setCurrentIndex(grade->findText(GradeName(25)));
        EXPECT_TRUE(label->text().startsWith(GradeName(25).toHtmlEscaped() + " | ")) << label->text().toStdString();
        EXPECT_TRUE(label->text().contains(value));
        EXPECT_FALSE(label->text().contains("<s>"));
        // The user's own value strikes the market value through.
        form.mValuePage->edCurrentPrice->setText("5.00");
        EXPECT_TRUE(label->text().contains("<s>"));
        // Emptied again, so that the next check depends on the grade alone.
        form.mValuePage->edCurrentPrice->clear();
        // A kind that is no numeric grade shows no market value.
        grade->setCurrentIndex(grade->findText(GradeName(30)));
        EXPECT_EQ(label->text(), GradeName(30).toHtmlEscaped());
        form.btCancelClick();
    });
    // A value of another grade shows that grade's text before it.
    comic->CovrPrice().SetGrade("other");
    comic->SetGrade(25);
    Open(comic, emEdit, [&](TfmComic& form) {
        EXPECT_TRUE(form.mValuePage->laCovrPrice->text().contains("other " + value))
            << form.mValuePage->laCovrPrice->text().toStdString();
        form.btCancelClick();
    });
}
