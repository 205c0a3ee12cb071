// The collection dialogs: naming, removing (with the comics or moving them),
// the card list's order by dragging, and what each answers.
#include "ToolsFixtures.h"
#include "support/ModalDialogs.h"
#include "ui/tools/fCollection.h"

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ik::test;

namespace {

// Checks the collection dialogs against the collection list they change. Tests of modal dialogs
// first register with WhenModal what to do in the dialog, then make the call that opens it and
// look at its answer and at the root. The card list is shown without a modal loop and gets its
// drag events and clicks directly. Helpers add named collections and read the names back in list
// order.
class CollectionsTest : public ToolsTest {
protected:
    TCollectionObject* Collection(const char* name)
    {
        TCollectionObject* collection = root->CollectionList().AddNew();
        collection->SetDisplayName(QString::fromUtf8(name));
        return collection;
    }
    QStringList Names() const { return root->CollectionList().ListAll(); }
};

TEST_F(CollectionsTest, NameDialogCreatesAndRenames)
{
    // Registered before OpenForm, because that call returns only when the dialog has closed.
    WhenModal<TfmCollection>([](TfmCollection* form) {
        EXPECT_FALSE(form->btOK->isEnabled()) << "an empty name cannot be confirmed";
        QTest::keyClicks(form->edName, QStringLiteral(" Long boxes "));
        QTest::mouseClick(form->btOK, Qt::LeftButton);
    });
    ASSERT_TRUE(TfmCollection::OpenForm(nullptr, *root, QStringLiteral("Add Collection"), nullptr));
    TCollectionList& collections = root->CollectionList();
    ASSERT_GE(collections.Count(), 1);
    // A new collection goes to the end of the list, so the last entry is the one just made.
    TCollectionObject* made = collections.getItem(collections.Count() - 1);
    EXPECT_EQ(made->DisplayName(), QStringLiteral(" Long boxes ")) << "taken as typed";

    WhenModal<TfmCollection>([](TfmCollection* form) {
        EXPECT_EQ(form->edName->text(), QStringLiteral(" Long boxes "));
        form->edName->setText(QStringLiteral("Shelf"));
        QTest::mouseClick(form->btCancel, Qt::LeftButton);
    });
    // Cancel answers false and leaves the name alone, although the edit field had already been
    // changed.
    EXPECT_FALSE(TfmCollection::OpenForm(nullptr, *root, QStringLiteral("Edit Collection"), made));
    EXPECT_EQ(made->DisplayName(), QStringLiteral(" Long boxes "));
}

TEST_F(CollectionsTest, RemovingWithoutComicsAsksNothing)
{
    TCollectionObject* main = Collection("Main");
    TCollectionObject* empty = Collection("Empty");
    Add("Batman", 1)->SetCollection(main);
    // No dialog action is registered: a collection without comics is removed with no question to
    // answer.
    EXPECT_TRUE(TfmCollectionRemove::OpenForm(nullptr, *root, empty));
    EXPECT_EQ(root->CollectionList().IndexOf(empty), -1);
    EXPECT_EQ(root->ItemList()->Count(), 1);
}

TEST_F(CollectionsTest, RemovingWithComicsRemovesOrMovesThem)
{
    TCollectionObject* first = Collection("First");
    TCollectionObject* second = Collection("Second");
    TComic* doomed = Add("Batman", 1);
    doomed->SetCollection(first);
    // Gives the comic an online identity, so that its removal has something to enter in the sync
    // delete list.
    doomed->SetStoredTesselHash(QStringLiteral("online-1"));
    Add("Robin", 1)->SetCollection(second);
    // Puts both comics in the shown list, so the later count of 1 shows that the removed one left
    // that list too.
    ShowAll();
    std::vector<TDataItem*> removedThroughWindow;
    // Two collections: the move list offers only the other one.
    WhenModal<TfmCollectionRemove>([second](TfmCollectionRemove* form) {
        EXPECT_TRUE(form->cxSecondaryAction->isEnabled());
        EXPECT_FALSE(form->cbDatabase->isEnabled()) << "the primary choice comes first";
        ASSERT_EQ(form->cbDatabase->count(), 1);
        EXPECT_EQ(form->cbDatabase->itemText(0), second->DisplayName());
        QTest::mouseClick(form->btOK, Qt::LeftButton);
    });
    // The dialog hands the doomed comics to this callback, which does the actual removing; the
    // test keeps the list to see that only First's comic was passed.
    EXPECT_TRUE(TfmCollectionRemove::OpenForm(nullptr, *root, first, [&](const std::vector<TDataItem*>& items) {
        removedThroughWindow = items;
        RemoveItemsFromRoot(*root, items);
    }));
    ASSERT_EQ(removedThroughWindow.size(), 1u);
    EXPECT_EQ(removedThroughWindow.front(), doomed);
    EXPECT_EQ(root->ItemList()->Count(), 1);
    EXPECT_EQ(root->FilteredItemList().Count(), 1);
    EXPECT_TRUE(root->SyncDeleteList().contains(QStringLiteral("online-1")));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Second")});

    // Moving: the comics go to the chosen collection.
    TCollectionObject* third = Collection("Third");
    TComic* moved = Add("Spawn", 1);
    moved->SetCollection(third);
    WhenModal<TfmCollectionRemove>([](TfmCollectionRemove* form) {
        QTest::mouseClick(form->cxSecondaryAction, Qt::LeftButton);
        EXPECT_TRUE(form->cbDatabase->isEnabled());
        QTest::mouseClick(form->btOK, Qt::LeftButton);
    });
    // First is gone by now, so Second is the only target offered and needs no picking. No callback
    // is given, as moving removes no comics.
    EXPECT_TRUE(TfmCollectionRemove::OpenForm(nullptr, *root, third));
    EXPECT_EQ(root->ItemList()->Count(), 2);
    EXPECT_EQ(moved->Collection(), second);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Second")});

    // The only collection that holds comics offers only the primary choice.
    WhenModal<TfmCollectionRemove>([](TfmCollectionRemove* form) {
        EXPECT_FALSE(form->cxSecondaryAction->isEnabled());
        EXPECT_EQ(form->cbDatabase->count(), 0);
        QTest::mouseClick(form->btCancel, Qt::LeftButton);
    });
    // Robin and the moved Spawn are both in Second now, and no other collection is left to move
    // them to.
    EXPECT_FALSE(TfmCollectionRemove::OpenForm(nullptr, *root, second));
    EXPECT_EQ(root->ItemList()->Count(), 2);
}

TEST_F(CollectionsTest, CardsReorderByDraggingAndNewOnesComeLast)
{
    for (const char* name : {"A", "B", "C"})
        Collection(name);
    TfmManageCollections form(nullptr, *root, {});
    // The view needs a size and has to be shown, since the drops and clicks below are aimed at the
    // rectangles it lays out.
    form.resize(400, 400);
    form.show();
    TCollectionCardView* view = form.cvCollections;
    ASSERT_EQ(view->model()->rowCount(), 3);
    // A card's text is the name followed by the number of its comics.
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("A (0)"));

    // Plays a drag without the mouse: enter and move are sent to the viewport, and the move event
    // tells whether the target takes the card. The drop follows only if it was asked for and
    // accepted, as in a real drag. The drag row is set before and cleared with -1 afterwards.
    const auto dropOn = [view](int from, int to, bool drop) {
        view->SetDragRow(from);
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kCollectionCardMime), QByteArray::number(from));
        const QPoint at = view->visualRect(view->model()->index(to, 0)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &move);
        const bool accepted = move.isAccepted();
        if (drop && accepted) {
            QDropEvent dropped(at, Qt::MoveAction, mime, Qt::LeftButton, {});
            QCoreApplication::sendEvent(view->viewport(), &dropped);
        }
        view->SetDragRow(-1);
        // Drag events do not own their data, so it is freed here once the last event has been
        // sent.
        delete mime;
        return accepted;
    };
    EXPECT_FALSE(dropOn(1, 1, false)) << "a card cannot be dropped on itself";
    // Dropping A on C's card puts A in C's place and moves the others up: A, B, C becomes B, C, A.
    EXPECT_TRUE(dropOn(0, 2, true));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    // The new order is also stored: the sort number of the moved collection equals its new index.
    EXPECT_EQ(root->CollectionList().getItem(2)->SortId(), 2);

    WhenModal<TfmCollection>([](TfmCollection* name) {
        QTest::keyClicks(name->edName, QStringLiteral("Newest"));
        QTest::mouseClick(name->btOK, Qt::LeftButton);
    });
    QTest::mouseClick(form.btCreate, Qt::LeftButton);
    ASSERT_EQ(view->model()->rowCount(), 4);
    EXPECT_EQ(view->model()->index(3, 0).data().toString(), QStringLiteral("Newest (0)"));

    // The Remove cell of a card without comics removes it at once.
    const QRect card = view->visualRect(view->model()->index(0, 0));
    // The cell is worked out from the card's rectangle drawn in by 2 pixels on each side. The
    // first card is B by now, so B is the one to disappear.
    const QRect cell = TCollectionCardDelegate::CellRect(card.adjusted(2, 2, -2, -2), TCollectionCardDelegate::clRemove);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("Newest")}));
}

} // namespace
