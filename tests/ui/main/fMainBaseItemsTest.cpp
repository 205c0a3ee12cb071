/*
 * Runs the item commands of the main window (add, edit, batch edit, remove and duplicate) against
 * three books stored in a temporary file. A derived main form supplies the selection and the
 * answers to questions, and counts saves, questions and messages, so no test waits for a user.
 * Commands that open the edit screen block until it closes; a test therefore queues its clicks
 * with OnScreen first, then runs the command and checks the collection, the file and the counters.
 * A commit can replace an item by a copy, so items are looked up again by index afterwards.
 */
#include "MainFormFixtures.h"
#include "ui/edit/EditFormFixtures.h"

#include "model/cLoans.h"
#include "services/UserMessages.h"
#include "services/fProcess.h"
#include "storage/cRootItemFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace ik::test {
namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray FileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A book that an online entry can be linked to.
class TLinkableBook : public TTestBookItem {
public:
    using TTestBookItem::TTestBookItem;
    // Any value above 0 counts as linked; 0 means no link.
    int linkID = 0;
    bool IsLinked() override { return linkID > 0; }
    void Unlink() override { linkID = 0; }
    // Has to make this same class: Copy casts the item it gets from the base class to
    // TLinkableBook.
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TLinkableBook>(owner, parent);
    }
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override
    {
        std::unique_ptr<TDataItem> copy = TTestBookItem::Copy(owner, parent, copyID, copyHash);
        // The copy starts with the original's link. A duplicate without one therefore shows that
        // the command removed it.
        static_cast<TLinkableBook*>(copy.get())->linkID = linkID;
        return copy;
    }
};

// A book the batch edit must leave alone.
class TLockedBook : public TTestBookItem {
public:
    using TTestBookItem::TTestBookItem;
    bool IsEditable() override { return false; }
};

// The main window with the test edit screen, a selection the test sets,
// and its saves, questions and local-change messages counted.
class TItemsMainForm : public TTestMainForm {
public:
    using TTestMainForm::TTestMainForm;
    using TfmMainBase::CurrentList;

    // Borrowed pointers, with the first one serving as the current item. A commit may replace an
    // item, so a test sets this afresh before it runs another command.
    std::vector<TDataItem*> selected;
    int saves = 0;
    QStringList questions;
    bool removalAnswer = true;
    // Answers are used up from the front, one for each loaned item; once the queue is empty the
    // answer is No.
    std::deque<bool> loanAnswers;
    int loanAsked = 0;
    int localChanges = 0;

    // Whether the list was valid when the views were told of a committed copy.
    std::vector<bool> validAfterCommit;

    // Counts and then really saves, so tests can also check the file.
    bool SaveDatabase() override
    {
        ++saves;
        return TTestMainForm::SaveDatabase();
    }

protected:
    TDataItemFormClass GetItemFormClass() override { return TfmDataItemBase::FormClass<TTestEditForm>(); }
    TDataItem* GetCurrentItem() override { return selected.empty() ? nullptr : selected.front(); }
    // Hands the items over in the order the test gave them; the flag makes no difference here.
    void GetSelectedItems(TDataRefList& list, bool) override
    {
        list.Clear();
        for (TDataItem* item : selected)
            list.Add(item);
    }
    int GetSelectedCount() const override { return int(selected.size()); }
    bool ConfirmItemRemoval(const QString& question) override
    {
        questions << question;
        return removalAnswer;
    }
    bool ConfirmLoanedItemRemoval(TDataItem*) override
    {
        ++loanAsked;
        if (loanAnswers.empty())
            return false;
        const bool answer = loanAnswers.front();
        loanAnswers.pop_front();
        return answer;
    }
    // Notes the list's state at the moment of the call and reports success without passing the
    // call on. RefreshItemImages writes to the same record, so one commit may leave several
    // entries.
    bool ReassignDataItem(TDataItem*, TDataItem*) override
    {
        validAfterCommit.push_back(mListValid);
        return true;
    }
    void RefreshItemImages(TDataItem*) override { validAfterCommit.push_back(mListValid); }
    // The local-change message is counted and goes no further; other events take their usual way.
    // Posted messages are counted only once the event loop has run.
    void customEvent(QEvent* event) override
    {
        if (event->type() == UserMessageType(WM_UPDATECLOUDSYNCSTATUS))
            ++localChanges;
        else
            TTestMainForm::customEvent(event);
    }
};

// Must be called before the command that opens the screen, since that command does not return
// while the screen is up. The cast holds because GetItemFormClass names TTestEditForm as the
// screen's class.
void OnScreen(std::function<void(TTestEditForm*)> action)
{
    WhenModal<TfmDataItemBase>([action](TfmDataItemBase* form) { action(static_cast<TTestEditForm*>(form)); });
}

class ItemCommandsTest : public MainFormTest {
protected:
    // The three books are written by a root of their own, which is gone before the window opens
    // the file. The window thus starts from a loaded collection, as it would in use.
    void SetUp() override
    {
        MainFormTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("items.ikv"));
        {
            TWindowBookRoot root;
            for (const char* title : {"alpha", "beta", "gamma"})
                root.AddItem()->MainSection()->SetTitle(QString::fromLatin1(title));
            ASSERT_TRUE(SaveToFile(root, path));
        }
        form = std::make_unique<TItemsMainForm>(path);
        ASSERT_TRUE(form->ShowAndInitialize());
        SetMainFormTarget(form.get());
        // Lets Cancel close a changed screen without a question, which no test here would answer.
        Prefs->SetConfirmItemCancel(false);
        Prefs->SetConfirmItemRemoval(true);
        // The current list is filled by hand. Previous and Next step through this list and not
        // through the collection.
        for (TDataItem* item : *Items())
            form->CurrentList()->Add(item);
        // Saves made while the window started up do not count.
        form->saves = 0;
    }
    // The target is cleared before the window is destroyed, so that it never points to a freed
    // form.
    void TearDown() override
    {
        SetMainFormTarget(nullptr);
        form.reset();
        MainFormTest::TearDown();
    }

    TMainDataList* Items() const { return form->Root()->ItemList(); }
    // The cast needs each item to be a test book. The pointer is good only until the next commit
    // or removal.
    TTestBookItem* Book(int index) const { return static_cast<TTestBookItem*>(Items()->getItem(index)); }
    QString Title(int index) const { return Book(index)->MainSection()->Title(); }
    void Drain() { QCoreApplication::processEvents(); }

    TBookTexts texts;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TItemsMainForm> form;
};

TEST_F(ItemCommandsTest, AddSavesOnOkAndLeavesNoTraceOnCancel)
{
    // Cancel comes first, so both passes start from three books and the new one lands at index 3.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        const int count = Items()->Count();
        // The raw bytes are compared after Cancel, which also catches a save that would leave the
        // item count unchanged.
        const QByteArray before = FileContent(path);
        form->saves = 0;
        OnScreen([ok](TTestEditForm* f) {
            EXPECT_EQ(f->EntryMode(), emAdd);
            f->edTitle->setText(QStringLiteral("new one"));
            (ok ? f->btOK : f->btCancel)->click();
        });
        form->acAddItemExecute();
        EXPECT_EQ(Items()->Count(), count + (ok ? 1 : 0));
        EXPECT_EQ(form->saves, ok ? 1 : 0);
        if (ok)
            EXPECT_EQ(Title(count), QStringLiteral("new one"));
        else
            EXPECT_EQ(FileContent(path), before);
    }
}

// Steps through all three books on one screen: the first is changed, the second left as it is, the
// third changed but cancelled. Next commits the item it leaves, so Cancel drops the title typed
// last and nothing else.
TEST_F(ItemCommandsTest, NextThenCancelKeepsTheFirstChangeOnlyAndSavesOnce)
{
    // Kept only to compare addresses later. The old item may be freed by then, so it must not be
    // used through this pointer.
    TDataItem* second = Book(1);
    form->selected = {Book(0)};
    TItemsMainForm* window = form.get();
    OnScreen([window](TTestEditForm* f) {
        // The screen takes Alt+F10 from the main window while it is shown.
        EXPECT_FALSE(window->HotKeyRegistered());
        EXPECT_TRUE(f->HotkeyRegistered());
        EXPECT_FALSE(f->btPrevious->isEnabled());
        EXPECT_TRUE(f->btNext->isEnabled());
        f->edTitle->setText(QStringLiteral("changed"));
        f->btNext->click();
        EXPECT_EQ(f->edTitle->text(), QStringLiteral("beta"));
        f->btNext->click();
        // The last item: Next is off.
        EXPECT_FALSE(f->btNext->isEnabled());
        EXPECT_TRUE(f->btPrevious->isEnabled());
        f->edTitle->setText(QStringLiteral("dropped"));
        f->btCancel->click();
    });
    form->acEditItemExecute();
    // The hot key is back with the main window once the screen has closed.
    EXPECT_TRUE(form->HotKeyRegistered());
    EXPECT_EQ(Title(0), QStringLiteral("changed"));
    EXPECT_EQ(Title(1), QStringLiteral("beta"));
    EXPECT_EQ(Title(2), QStringLiteral("gamma"));
    // Two steps were committed, but the file is written once, at the end of the edit cycle.
    EXPECT_EQ(form->saves, 1);
    // The committed copies took the items' places.
    EXPECT_NE(Book(1), second);
    // The current list must hold the same copy as the collection, or it would keep a pointer to
    // the replaced item.
    EXPECT_EQ(form->CurrentList()->getItem(1), Book(1));
    // The item shown when Cancel was pressed is the one selected.
    EXPECT_EQ(form->LastEditedItem(), Book(2));
    EXPECT_EQ(Items()->Count(), 3);

    // The file holds the first change.
    TWindowBookRoot reread;
    int a = 0, b = 0;
    bool thumbs = false;
    ASSERT_TRUE(LoadFromFile(reread, path, false, a, b, thumbs));
    EXPECT_EQ(static_cast<TTestBookItem*>(reread.ItemList()->getItem(0))->MainSection()->Title(),
              QStringLiteral("changed"));
}

// A commit in the story view frees the old item's stories, which the list
// still holds: the list stays invalid (drawn from by nobody) from the commit
// until it is rebuilt at the end of the edit cycle. In the item view the
// copy takes the old item's place in the list, which stays valid.
TEST_F(ItemCommandsTest, CommitInTheStoryViewLeavesTheListInvalidUntilItIsRebuilt)
{
    // The item view runs first on the same window; the list is refilled in each pass, as the kind
    // of its entries changes with the view.
    for (bool storyView : {false, true}) {
        SCOPED_TRACE(storyView);
        form->mListType = storyView ? kListTypeSection : kListTypeMain;
        form->CurrentList()->Clear();
        for (TDataItem* item : *Items()) {
            auto* book = static_cast<TTestBookItem*>(item);
            book->AddStory(QStringLiteral("story"));
            if (storyView)
                for (TDataItem* story : *book->SectionList())
                    form->CurrentList()->Add(story);
            else
                form->CurrentList()->Add(item);
        }
        // The book itself is selected in both passes, even where the list holds its stories.
        form->selected = {Book(0)};
        form->validAfterCommit.clear();
        const QString title = storyView ? QStringLiteral("story view") : QStringLiteral("item view");
        OnScreen([title](TTestEditForm* f) {
            f->edTitle->setText(title);
            f->btOK->click();
        });
        form->acEditItemExecute();
        EXPECT_EQ(Title(0), title);
        // Without an entry, the loop over the record below would pass without checking anything.
        ASSERT_FALSE(form->validAfterCommit.empty());
        if (storyView)
            for (bool valid : form->validAfterCommit)
                EXPECT_FALSE(valid);
        else
            EXPECT_TRUE(form->validAfterCommit.back());
        EXPECT_TRUE(form->mListValid);
        // Nothing of a freed item is left in the list.
        for (TDataItem* entry : *form->CurrentList()) {
            // In the story view an entry is a story, and its owner is the book to look for in the
            // collection. IndexOf gives a negative result for an item that is not there.
            TDataItem* item = storyView ? static_cast<TDataItem*>(entry->Owner()) : entry;
            EXPECT_GE(Items()->IndexOf(item), 0);
        }
        if (storyView) {
            EXPECT_EQ(form->CurrentList()->Count(), 0) << "emptied for the rebuild";
        }
    }
}

TEST_F(ItemCommandsTest, OkWithoutAChangeCommitsAndSavesNothing)
{
    TDataItem* first = Book(0);
    form->selected = {first};
    OnScreen([](TTestEditForm* f) { f->btOK->click(); });
    form->acEditItemExecute();
    // The same address shows that no copy took the item's place.
    EXPECT_EQ(Book(0), first);
    EXPECT_EQ(form->saves, 0);
}

// With the current list empty, the edited book has no position in it and so no neighbours. The
// change must still reach the collection and be saved.
TEST_F(ItemCommandsTest, EditingAnItemNotInTheListStepsNowhere)
{
    form->CurrentList()->Clear();
    form->selected = {Book(1)};
    OnScreen([](TTestEditForm* f) {
        EXPECT_FALSE(f->btNext->isEnabled());
        EXPECT_FALSE(f->btPrevious->isEnabled());
        f->edTitle->setText(QStringLiteral("only"));
        f->btOK->click();
    });
    form->acEditItemExecute();
    EXPECT_EQ(Title(1), QStringLiteral("only"));
    EXPECT_EQ(form->saves, 1);
}

TEST_F(ItemCommandsTest, BatchEditSkipsItemsThatCannotBeEdited)
{
    auto locked = std::make_unique<TLockedBook>(form->Root(), Items());
    // The address is taken before ownership moves to the list, which keeps the item alive from
    // then on.
    TDataItem* lockedItem = locked.get();
    Items()->AddOwned(std::move(locked));
    // All marks are cleared first, so a dirty item afterwards was changed by the batch edit.
    for (TDataItem* item : *Items())
        item->SetDirty(false);
    // The locked book stands between two editable ones: skipping it must not end the run, so the
    // third still gets the new ISBN.
    form->selected = {Book(0), lockedItem, Book(2)};
    // The template is applied under a progress window.
    int progressWindows = 0;
    // The factory captures a local counter by reference, so it has to be unset again before the
    // test ends.
    SetProcessWindowFactory([&progressWindows](QObject*, TProcess&) {
        ++progressWindows;
        return std::unique_ptr<TProcessWindow>(std::make_unique<TProcessWindowless>());
    });
    OnScreen([](TTestEditForm* f) {
        EXPECT_TRUE(f->IsBatchEdit());
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Edit Multiple Items"));
        f->edISBN->setText(QStringLiteral("978-1"));
        f->btOK->click();
    });
    // Edit Item with several selected runs the batch edit.
    form->acEditItemExecute();
    SetProcessWindowFactory(nullptr);
    EXPECT_EQ(progressWindows, 1);
    EXPECT_EQ(Book(0)->ISBN(), QStringLiteral("978-1"));
    EXPECT_EQ(Book(2)->ISBN(), QStringLiteral("978-1"));
    EXPECT_TRUE(Book(0)->Dirty());
    EXPECT_EQ(static_cast<TBookItem*>(lockedItem)->ISBN(), QString());
    EXPECT_FALSE(lockedItem->Dirty());
    // The second book was not selected and stays as it was.
    EXPECT_EQ(Book(1)->ISBN(), QString());
    // Three books and the locked one: the template the screen edits must not end up in the
    // collection.
    EXPECT_EQ(Items()->Count(), 4);
    EXPECT_EQ(form->saves, 1);
}

TEST_F(ItemCommandsTest, BatchEditCancelledChangesNothing)
{
    form->selected = {Book(0), Book(1)};
    OnScreen([](TTestEditForm* f) {
        f->edISBN->setText(QStringLiteral("978-1"));
        f->btCancel->click();
    });
    form->acBatchEditExecute();
    EXPECT_EQ(Book(0)->ISBN(), QString());
    EXPECT_EQ(Items()->Count(), 3);
    EXPECT_EQ(form->saves, 0);
}

// No loan answer is queued, so the loaned book is kept while the other two go. The second pass
// turns the general question off, and the question about the loan must come all the same.
TEST_F(ItemCommandsTest, RemovingThreeWithOneLoanedAnsweredNoRemovesTwo)
{
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        Prefs->SetConfirmItemRemoval(confirm);
        // The first pass leaves one book, so two new ones are added to have three again. Index 1
        // is then a fresh book and not the survivor.
        while (Items()->Count() < 3)
            Items()->AddNew();
        TDataItem* loaned = Book(1);
        TDataItem* loan = form->Root()->LoanList().AddNew();
        static_cast<TLoanInfo*>(loan)->SetItem(loaned);
        // Loan and book refer to each other, so both sides have to be set.
        loaned->SetLoanInfo(loan);
        form->selected = {Book(0), loaned, Book(2)};
        form->questions.clear();
        form->loanAsked = 0;
        form->localChanges = 0;
        form->saves = 0;
        form->acRemoveItemExecute();
        // The local-change messages arrive through the event loop: two removed books make two
        // messages, against a single save.
        Drain();
        ASSERT_EQ(Items()->Count(), 1);
        EXPECT_EQ(Book(0), loaned);
        EXPECT_EQ(form->loanAsked, 1);
        EXPECT_EQ(form->localChanges, 2);
        EXPECT_EQ(form->saves, 1);
        if (confirm)
            EXPECT_EQ(form->questions,
                      QStringList{QStringLiteral("Are you sure you want to remove the 3 selected items ?")});
        else
            EXPECT_TRUE(form->questions.isEmpty());
        // The book lets go of the loan before the loan is freed, so it never holds a dangling
        // pointer into the next pass.
        loaned->SetLoanInfo(nullptr);
        form->Root()->LoanList().ClearAndFree();
    }
}

// With nothing selected the command ends without a question or a save. With one item the question
// names its title instead of a count, and No leaves the collection and the file alone.
TEST_F(ItemCommandsTest, RemoveAsksNoEmptyQuestionAndNoForAnswerKeepsAll)
{
    form->selected = {};
    form->acRemoveItemExecute();
    EXPECT_TRUE(form->questions.isEmpty());
    EXPECT_EQ(form->saves, 0);

    form->selected = {Book(1)};
    form->removalAnswer = false;
    form->acRemoveItemExecute();
    EXPECT_EQ(form->questions, QStringList{QStringLiteral("Are you sure you want to remove\n\"beta\" ?")});
    EXPECT_EQ(Items()->Count(), 3);
    EXPECT_EQ(form->saves, 0);
}

// Checks what a duplicate takes over and what it must not: the title is copied, while the ID, the
// link and the index are its own.
TEST_F(ItemCommandsTest, DuplicateHasANewIdNoLinkAndTheNextIndex)
{
    Prefs->SetAutoIncIndex(true);
    auto linked = std::make_unique<TLinkableBook>(form->Root(), Items());
    linked->linkID = 77;
    linked->MainSection()->SetTitle(QStringLiteral("linked"));
    TLinkableBook* original = linked.get();
    Items()->AddOwned(std::move(linked));
    const int originalId = original->Id();
    // The duplicate takes 41 and moves the next index on to 42.
    form->Root()->SetNextIndex(41);
    form->selected = {original};
    form->acDuplicateItemExecute();
    // Three books from the file, the linked one and its duplicate make five, so the duplicate is
    // at index 4.
    ASSERT_EQ(Items()->Count(), 5);
    // The checked cast also proves that the duplicate kept the class of the original.
    auto* copy = dynamic_cast<TLinkableBook*>(Items()->getItem(4));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Id(), originalId);
    EXPECT_FALSE(copy->IsLinked());
    EXPECT_TRUE(original->IsLinked());
    EXPECT_EQ(copy->index(), 41);
    EXPECT_EQ(form->Root()->NextIndex(), 42);
    EXPECT_EQ(copy->MainSection()->Title(), QStringLiteral("linked"));
    EXPECT_EQ(form->saves, 1);
}

} // namespace
} // namespace ik::test
