// The item commands over the comic window's real views.
#include "ui/edit/EditFormFixtures.h"

#include "comic/cComic.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "services/ErrorDialog.h"
#include "storage/cSection.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QElapsedTimer>
#include <QTreeView>

namespace ik::test {
namespace {

// Runs the comic window's edit command on a list of two comics and checks what the views hold once
// the edits are committed. The fixture builds the window over its own managers and waits for its
// first layout, and the window subclass supplies the test edit screen. A callback armed before the
// command types titles and presses the screen's buttons, while a walk over the list's model
// fetches row values the way drawing would.
class TEditingMainWindow : public TfmMain {
public:
    using TfmMain::GetCurrentItem;

protected:
    TDataItemFormClass GetItemFormClass() override { return TfmDataItemBase::FormClass<TTestEditForm>(); }
};

// Every row value the list would draw now.
int ReadAllRows(QAbstractItemModel* model, const QModelIndex& parent = {})
{
    // A row counts only when its first column gives valid data, and its children are added by
    // recursion. An exact total therefore also shows that there are no extra group rows.
    int read = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (model->data(index).isValid())
            ++read;
        read += ReadAllRows(model, index);
    }
    return read;
}

class StoryViewEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        // A start file a test before left in the settings is not this test's.
        Prefs->SetCurrentDatabaseFilename(QString());
        SetErrorDialogHandler([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
        Prefs->SetConfirmItemCancel(false);
        // Both managers are registered before the window is built, and TearDown clears them only
        // after the window is destroyed, so the window never outlives them.
        SetFilterManager(&filters);
        SetFieldListManager(&fieldLists);
        form = std::make_unique<TEditingMainWindow>();
        form->show();
        QElapsedTimer timer;
        timer.start();
        while (form->LayoutInitializeCount() == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        ASSERT_EQ(form->LayoutInitializeCount(), 1);
    }
    void TearDown() override
    {
        form->SetUnattendedClose(true);
        form->close();
        form.reset();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
        SetErrorDialogHandler(nullptr);
    }

    TFilterManager filters;
    TFieldListManager fieldLists;
    std::unique_ptr<TEditingMainWindow> form;
};

// Editing in the list: Next and OK commit copies in the items' places; the
// views never draw a freed item and end with the committed copies.
TEST_F(StoryViewEditTest, ListShowsTheCommittedCopiesAfterNextAndOk)
{
    TRootItem* root = form->Root();
    std::vector<TBookItem*> comics;
    for (const char* title : {"first", "second"}) {
        auto* comic = static_cast<TBookItem*>(root->ItemList()->AddNew());
        comic->MainSection()->SetTitle(QString::fromLatin1(title));
        static_cast<TSection*>(comic->SectionList()->AddNew())->SetTitle(QStringLiteral("story"));
        comics.push_back(comic);
    }
    TMainViews* views = form->Views();
    views->RefreshListAndTree();
    ASSERT_EQ(views->mCurrentList->Count(), 2);

    // Armed before EditItem because the lambda has to act while the edit screen is open.
    WhenModal<TfmDataItemBase>([views](TfmDataItemBase* screen) {
        auto* f = static_cast<TTestEditForm*>(screen);
        f->edTitle->setText(QStringLiteral("changed"));
        // Next commits the first comic and moves the same screen to the second, so the next text
        // typed belongs to the second comic.
        f->btNext->click();
        EXPECT_TRUE(views->mListValid);
        EXPECT_GT(ReadAllRows(views->tlMain->model()), 0);
        f->edTitle->setText(QStringLiteral("changed too"));
        f->btOK->click();
    });
    form->EditItem(views->mCurrentList->getItem(0));

    EXPECT_TRUE(views->mListValid);
    ASSERT_EQ(views->mCurrentList->Count(), 2);
    // The count alone would also pass with two stale pointers, so each listed item must be found
    // in the collection itself.
    for (TDataItem* item : *views->mCurrentList)
        EXPECT_GE(root->ItemList()->IndexOf(item), 0);
    QStringList titles;
    for (TDataItem* item : *root->ItemList())
        titles << static_cast<TBookItem*>(item)->MainSection()->Title();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("changed"), QStringLiteral("changed too")}));
    EXPECT_EQ(ReadAllRows(views->tlMain->model()), 2);
}

} // namespace
} // namespace ik::test
