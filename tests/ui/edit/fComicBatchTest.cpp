// Add Multiple Comics: the ticked and unticked issue numbers from the range,
// Cancel, and the stored choice for unticked issues.
#include "ComicEditTestFixtures.h"

#include "ui/edit/fComicBatch.h"

#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

using namespace ik::test;

namespace {

// The 99 and 98 are marks that no test range contains, so a list still holding them was not
// written by the dialog.
struct TBatchResult {
    bool ok = false;
    std::vector<int> checked{99};
    std::vector<int> unchecked{98};
    bool createUnticked = false;
};

class ComicBatchTest : public ComicEditTest {
protected:
    // Runs the dialog once. The action is registered first because OpenForm blocks, and it must
    // close the form itself or the call would not return. The comic lives on the stack for the
    // whole call.
    TBatchResult Run(std::function<void(TfmComicBatch&)> action)
    {
        TBatchResult result;
        TComic template_(root.get(), root->ItemList());
        WhenModal<TfmComicBatch>([action](TfmComicBatch* form) { action(*form); });
        result.ok = TfmComicBatch::OpenForm(nullptr, &template_, result.checked, result.unchecked,
                                            result.createUnticked);
        return result;
    }
    // With refresh false the rows are not rebuilt, so they still belong to the earlier range while
    // the two boxes show the new one.
    static void Range(TfmComicBatch& form, int first, int last, bool refresh = true)
    {
        form.edFirstIssue->setValue(first);
        form.edLastIssue->setValue(last);
        if (refresh)
            form.RefreshIssueList();
    }
    // Rows count from 0, so in a list starting at issue 1, row 2 is issue 3.
    static void Untick(TfmComicBatch& form, std::initializer_list<int> rows)
    {
        for (int row : rows)
            form.cklIssues->item(row)->setCheckState(Qt::Unchecked);
    }
};

// Both ends are included; a first above last gives an empty list.
std::vector<int> Numbers(int first, int last, std::initializer_list<int> without = {})
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        if (std::find(without.begin(), without.end(), n) == without.end())
            numbers.push_back(n);
    return numbers;
}

} // namespace

TEST_F(ComicBatchTest, TheListsFollowTheRangeAndTheTicks)
{
    // The start-above-end case is still accepted with OK and must empty both lists, replacing 99
    // and 98.
    struct TCase {
        const char* name;
        std::function<void(TfmComicBatch&)> setUp;
        std::vector<int> checked;
        std::vector<int> unchecked;
    } cases[] = {
        {"1 to 20 with 3 and 7 unticked", [](TfmComicBatch& f) { Range(f, 1, 20); Untick(f, {2, 6}); },
         Numbers(1, 20, {3, 7}), {3, 7}},
        {"start above end", [](TfmComicBatch& f) { Range(f, 5, 3); }, {}, {}},
        {"a negative range", [](TfmComicBatch& f) { Range(f, -2, 2); }, {-2, -1, 0, 1, 2}, {}},
        {"all unticked", [](TfmComicBatch& f) { Range(f, 4, 6); f.CheckAll(false); }, {}, {4, 5, 6}},
        // Changing Start without refreshing keeps each tick with its own number.
        {"start moved without refresh",
         [](TfmComicBatch& f) { Range(f, 1, 5); Untick(f, {1}); Range(f, 10, 14, false); }, {1, 3, 4, 5}, {2}},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.name);
        const TBatchResult result = Run([&each](TfmComicBatch& form) {
            // The list is already filled with 20 rows before a case sets its range.
            EXPECT_EQ(form.cklIssues->count(), 20);
            each.setUp(form);
            form.btOkClick();
        });
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.checked, each.checked);
        EXPECT_EQ(result.unchecked, each.unchecked);
    }
}

TEST_F(ComicBatchTest, CancelGivesTheListsBackUnchanged)
{
    const TBatchResult result = Run([](TfmComicBatch& form) {
        Range(form, 1, 3);
        form.btCancelClick();
    });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.checked, std::vector<int>{99});
    EXPECT_EQ(result.unchecked, std::vector<int>{98});
}

TEST_F(ComicBatchTest, TheUncheckedChoiceIsKeptBetweenRuns)
{
    TBatchResult first = Run([](TfmComicBatch& form) {
        // Expects no stored choice for all issues at the start; one left by an earlier test would
        // make this fail.
        EXPECT_TRUE(form.rbOwnedOnly->isChecked());
        form.rbAllIssues->setChecked(true);
        form.btOkClick();
    });
    EXPECT_TRUE(first.createUnticked);
    TBatchResult second = Run([](TfmComicBatch& form) {
        EXPECT_TRUE(form.rbAllIssues->isChecked());
        EXPECT_TRUE(form.mMainPage->seIssueNr->isHidden());
        form.btCancelClick();
    });
    // This run was cancelled and the field starts as false, so the true can come only from the
    // choice stored by the first run.
    EXPECT_TRUE(second.createUnticked);
}
