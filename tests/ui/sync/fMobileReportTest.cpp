// The phone update's change report: the group boxes and counts follow the
// rows' marks, and only a group box reports a change; Help opens the topic.
#include "ui/sync/fMobileReport.h"

#include "comic/ComicFixtures.h"
#include "global/dGlobal.h"
#include "storage/dBookBase.h"
#include "support/GlobalPrefsScope.h"
#include "support/ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Opens the modal change report on two inserted comics, one updated comic and an empty list of
// deletions, all marked at the start. Each test first registers with WhenModal what is to be done
// in the form and then calls OpenForm, which returns once the form is closed. What the form showed
// is therefore copied to locals, and these are compared afterwards together with the marks left on
// the comics.
class MobileReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentRoot(&root);
        // Comics 0 and 1 become additions and comic 2 the update; the tests address the rows by
        // these positions.
        for (int i = 0; i < 3; ++i) {
            TComic* comic = root.AddComic();
            comic->SetIssueNr(i + 1);
            comic->SetMarked(true);
            (i < 2 ? inserts : updates).Add(comic);
        }
    }
    GlobalPrefsScope prefs;
    TComicTexts texts;
    TComicFileRoot root;
    TDataRefList inserts{nullptr, nullptr};
    TDataRefList updates{nullptr, nullptr};
    // Stays empty in these tests, which gives the count "0 out of 0" with its box still ticked.
    TDataRefList deletes{nullptr, nullptr};
};

TEST_F(MobileReportTest, RowsAndGroupBoxesMarkTheChanges)
{
    QString emptyRemovals;
    // This and the other flags start with the opposite of the expected value, so a callback that
    // never ran would fail the test.
    bool removalsTicked = false;
    QString additionsAfterUntick;
    bool additionsTickedAfterUntick = true;
    WhenModal<TfmComiciPhoneReport>([&](TfmComiciPhoneReport* form) {
        ASSERT_EQ(form->lvChanges->topLevelItemCount(), 3);
        emptyRemovals = form->laDeletions->text();
        removalsTicked = form->cbDeletions->isChecked();
        // One of the two additions loses its mark: the label goes to "1 out of 2" and the group
        // box clears, since not all its rows are marked any more.
        form->lvChanges->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        additionsAfterUntick = form->laAdditions->text();
        additionsTickedAfterUntick = form->cbAdditions->isChecked();
        form->cbUpdates->click(); // unticks every update
        form->btOk->click();
    });
    bool changed = false;
    // The deletions come before the updates here; all three are of one type, so a swap would
    // compile.
    EXPECT_TRUE(TfmComiciPhoneReport::OpenForm(&inserts, &deletes, &updates, true, changed, nullptr));
    EXPECT_EQ(emptyRemovals, QStringLiteral("0 out of 0"));
    EXPECT_TRUE(removalsTicked);
    EXPECT_EQ(additionsAfterUntick, QStringLiteral("1 out of 2"));
    EXPECT_FALSE(additionsTickedAfterUntick);
    EXPECT_TRUE(changed);
    // The unticked row has reached the comic itself, so one of the two marks is left.
    EXPECT_EQ(inserts.MarkedCount(), 1);
    EXPECT_EQ(updates.MarkedCount(), 0);
}

TEST_F(MobileReportTest, UntickingARowAloneIsNoGroupChange)
{
    WhenModal<TfmComiciPhoneReport>([](TfmComiciPhoneReport* form) {
        form->lvChanges->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        form->btCancel->click();
    });
    // Starts as true so that the false below shows that OpenForm sets it itself.
    bool changed = true;
    EXPECT_FALSE(TfmComiciPhoneReport::OpenForm(&inserts, &deletes, &updates, true, changed, nullptr));
    EXPECT_FALSE(changed);
    // Cancel does not bring the mark back: unticking the row has already changed the comic.
    EXPECT_EQ(updates.MarkedCount(), 0);
}

TEST_F(MobileReportTest, HelpButtonAndF1OpenTheSyncTopic)
{
    TdmBookBase book;
    TdmGlobal module(nullptr);
    QStringList opened;
    // Records the address in place of opening it, and reports success to the caller.
    TdmGlobalBase::Dialogs().openDocument = [&opened](const QString& address) {
        opened << address;
        return true;
    };
    WhenModal<TfmComiciPhoneReport>([](TfmComiciPhoneReport* form) {
        QTest::mouseClick(form->btHelp, Qt::LeftButton);
        // Qt matches a window's shortcuts only while that window is active, so F1 has to wait for
        // it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form, 2000));
        QTest::keyClick(form, Qt::Key_F1);
        form->btCancel->click();
    });
    bool changed = false;
    EXPECT_FALSE(TfmComiciPhoneReport::OpenForm(&inserts, &deletes, &updates, true, changed, nullptr));
    // Drops the lambda above, which refers to a list local to this test.
    TdmGlobalBase::Dialogs() = TGlobalDialogs();
    // One address comes from the button and one from the key.
    ASSERT_EQ(opened.size(), 2) << opened.join('|').toStdString();
    for (const QString& address : opened)
        EXPECT_TRUE(address.endsWith(QStringLiteral("/topic/tesselsync"))) << address.toStdString();
}

} // namespace
