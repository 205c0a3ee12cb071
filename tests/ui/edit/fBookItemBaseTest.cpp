/*
 * Checks how the edit screen of a book handles its stories and links: the callbacks behind the
 * story and link dialogs, removing rows and moving them. Each test adds a book, works on the modal
 * form inside WithScreen, and then mostly looks at the book, which takes over the form's changes
 * on OK. The callbacks share item, next and previous: gaStart hands out an item to edit, gaNext
 * stores it and hands out another, and gaOK or gaCancel ends the round with item null.
 */
#include "EditFormFixtures.h"

#include <QApplication>
#include <QClipboard>

namespace ik::test {
namespace {

// Runs the checks on the screen shown for the book, then leaves it with OK
// (true) or Cancel.
bool WithScreen(TTestBookItem* book, bool ok, std::function<void(TTestEditForm*)> checks)
{
    // The hook is registered before OpenForm, which is modal and returns only once the form is
    // closed. The cast holds because OpenForm is given the TTestEditForm class.
    WhenModal<TfmDataItemBase>([ok, checks](TfmDataItemBase* form) {
        auto* f = static_cast<TTestEditForm*>(form);
        checks(f);
        (ok ? f->btOK : f->btCancel)->click();
    });
    TIDSet clear;
    return TfmDataItemBase::OpenForm(TfmDataItemBase::FormClass<TTestEditForm>(), nullptr, book, emEdit, nullptr,
                                     clear);
}

// The edits are the same in both rounds and only the button differs, so the final checks show that
// even titles written back to the form reach the book only through OK.
TEST_F(EditFormTest, StoryDialogEditsACopyWrittenBackOnlyOnNextOrOk)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TTestBookItem* book = AddBook(QStringLiteral("s"));
        WithScreen(book, ok, [](TTestEditForm* f) {
            TDataItem* item = nullptr;
            bool next = false;
            bool previous = false;
            // This index picks the row that gaStart copies. The book starts with two stories, so
            // row 0 has a next one but no previous one.
            f->mEditItemIndex = 0;
            f->GetEditSection(gaStart, item, next, previous);
            ASSERT_NE(item, nullptr);
            EXPECT_NE(item, f->SectionAt(0));
            EXPECT_TRUE(next);
            EXPECT_FALSE(previous);
            static_cast<TSection*>(item)->SetTitle(QStringLiteral("cancelled"));
            f->GetEditSection(gaCancel, item, next, previous);
            EXPECT_EQ(item, nullptr);
            EXPECT_EQ(f->SectionAt(0)->Title(), QStringLiteral("s one"));

            f->GetEditSection(gaStart, item, next, previous);
            static_cast<TSection*>(item)->SetTitle(QStringLiteral("first"));
            // gaNext stores the copy in row 0, updates that row's text in the list, and replaces
            // item with a copy of row 1, so a pointer to the earlier item must not be kept.
            f->GetEditSection(gaNext, item, next, previous);
            EXPECT_EQ(f->SectionAt(0)->Title(), QStringLiteral("first"));
            EXPECT_EQ(f->lvSections->topLevelItem(0)->text(0), QStringLiteral("first"));
            ASSERT_NE(item, f->SectionAt(1));
            EXPECT_EQ(static_cast<TSection*>(item)->Title(), QStringLiteral("s two"));
            EXPECT_FALSE(next);
            EXPECT_TRUE(previous);
            static_cast<TSection*>(item)->SetTitle(QStringLiteral("second"));
            f->GetEditSection(gaOK, item, next, previous);
            EXPECT_EQ(item, nullptr);
            EXPECT_EQ(f->SectionAt(1)->Title(), QStringLiteral("second"));
        });
        ASSERT_EQ(book->SectionList()->Count(), 2);
        EXPECT_EQ(book->SectionList()->getItem(0)->Title(), ok ? QStringLiteral("first") : QStringLiteral("s one"));
        EXPECT_EQ(book->SectionList()->getItem(1)->Title(), ok ? QStringLiteral("second") : QStringLiteral("s two"));
    }
}

TEST_F(EditFormTest, AddStoryCallbackAddsOnNextAndOkAndDropsOnCancel)
{
    TTestBookItem* book = AddBook(QStringLiteral("s"));
    WithScreen(book, true, [](TTestEditForm* f) {
        TDataItem* item = nullptr;
        bool next = false;
        bool previous = true;
        f->GetAddSection(gaStart, item, next, previous);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(next);
        EXPECT_FALSE(previous);
        f->GetAddSection(gaCancel, item, next, previous);
        EXPECT_EQ(item, nullptr);
        EXPECT_EQ(f->SectionCount(), 2);
        f->GetAddSection(gaStart, item, next, previous);
        static_cast<TSection*>(item)->SetTitle(QStringLiteral("third"));
        // A new story is added when it is left with gaNext or gaOK: two stories plus third and
        // fourth give 4, while the cancelled one left the count at 2.
        f->GetAddSection(gaNext, item, next, previous);
        ASSERT_NE(item, nullptr);
        static_cast<TSection*>(item)->SetTitle(QStringLiteral("fourth"));
        f->GetAddSection(gaOK, item, next, previous);
        EXPECT_EQ(item, nullptr);
        EXPECT_EQ(f->SectionCount(), 4);
        EXPECT_EQ(f->lvSections->topLevelItem(3)->text(0), QStringLiteral("fourth"));
        EXPECT_TRUE(f->lvSections->topLevelItem(3)->isSelected());
    });
    ASSERT_EQ(book->SectionList()->Count(), 4);
    EXPECT_EQ(book->SectionList()->getItem(2)->Title(), QStringLiteral("third"));
    EXPECT_EQ(book->SectionList()->getItem(2)->Owner(), book);
}

TEST_F(EditFormTest, LinkDialogEditsACopyAndAddTakesAWebAddressFromTheClipboard)
{
    TTestBookItem* book = AddBook(QStringLiteral("l"));
    WithScreen(book, true, [](TTestEditForm* f) {
        TDataItem* item = nullptr;
        bool next = false;
        bool previous = false;
        f->mEditItemIndex = 0;
        f->GetEditURL(gaStart, item, next, previous);
        ASSERT_NE(item, f->LinkAt(0));
        static_cast<TTypedURLItem*>(item)->SetDescription(QStringLiteral("dropped"));
        f->GetEditURL(gaCancel, item, next, previous);
        EXPECT_EQ(f->LinkAt(0)->Description(), QStringLiteral("site"));
        f->mEditItemIndex = 0;
        f->GetEditMediaURL(gaStart, item, next, previous);
        static_cast<TTypedURLItem*>(item)->SetDescription(QStringLiteral("cover scan"));
        f->GetEditMediaURL(gaOK, item, next, previous);
        EXPECT_EQ(f->MediaLinkAt(0)->Description(), QStringLiteral("cover scan"));
        EXPECT_EQ(f->lvMediaLinks->topLevelItem(0)->text(0), QStringLiteral("cover scan"));

        // Spaces around the text are cut and the scheme matches in either case, yet the address
        // keeps its own capitals. The ftp address and the bare host name still give a new link of
        // the URL type, only with an empty address.
        const struct {
            const char* clipboard;
            const char* url;
        } cases[] = {{"  HTTPS://example.org/x ", "HTTPS://example.org/x"},
                     {"http://example.org", "http://example.org"},
                     {"ftp://example.org", ""},
                     {"example.org", ""}};
        for (const auto& c : cases) {
            QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
            f->GetAddURL(gaStart, item, next, previous);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(static_cast<TTypedURLItem*>(item)->URL(), QString::fromLatin1(c.url)) << c.clipboard;
            EXPECT_EQ(static_cast<TTypedURLItem*>(item)->URLType(), kURLTypeURL);
            f->GetAddURL(gaCancel, item, next, previous);
        }
        EXPECT_EQ(f->LinkCount(), 1);
    });
    // The form has separate lists for links and media links, but the book keeps one: after the
    // single link at 0, the media link is at 1.
    EXPECT_EQ(book->Links().getItem(1)->Description(), QStringLiteral("cover scan"));
}

TEST_F(EditFormTest, RemovingRowsSelectsTheRowNowInTheirPlace)
{
    TTestBookItem* book = AddBook(QStringLiteral("r"));
    book->AddStory(QStringLiteral("r three"));
    WithScreen(book, false, [](TTestEditForm* f) {
        // Removing the last of three rows leaves no row 2, so the selection falls back to row 1,
        // now the last, which is why Down is disabled and Up enabled.
        f->lvSections->topLevelItem(2)->setSelected(true);
        f->acRemoveSectionExecute();
        ASSERT_EQ(f->SectionCount(), 2);
        EXPECT_TRUE(f->lvSections->topLevelItem(1)->isSelected());
        EXPECT_FALSE(f->acSectionDown->isEnabled());
        EXPECT_TRUE(f->acSectionUp->isEnabled());
        // Neither call selects anything first: this one removes row 1, and the next one the row
        // that became selected through it, until the list is empty.
        f->acRemoveSectionExecute();
        f->acRemoveSectionExecute();
        EXPECT_EQ(f->SectionCount(), 0);
        EXPECT_TRUE(f->lvSections->selectedItems().isEmpty());
        EXPECT_FALSE(f->acEditSection->isEnabled());
    });
}

TEST_F(EditFormTest, DraggedStoriesMoveBeforeOrAfterTheTarget)
{
    TTestBookItem* book = AddBook(QStringLiteral("d"));
    book->AddStory(QStringLiteral("d three"));
    WithScreen(book, true, [](TTestEditForm* f) {
        f->lvSections->topLevelItem(0)->setSelected(true);
        // The target is row 2 and true means after it: one, two, three becomes two, three, one.
        // Placed before the target, d one would end at index 1.
        f->MoveSectionsTo(2, true);
    });
    ASSERT_EQ(book->SectionList()->Count(), 3);
    EXPECT_EQ(book->SectionList()->getItem(0)->Title(), QStringLiteral("d two"));
    EXPECT_EQ(book->SectionList()->getItem(2)->Title(), QStringLiteral("d one"));
}

} // namespace
} // namespace ik::test
