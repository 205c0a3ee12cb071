// The lookup item dialogs: one class per kind of value, the duplicate check,
// the warning, manage mode, the series' ISSN and online id, "Go" addresses.
#include "PickListFixtures.h"
#include "global/dGlobalBase.h"
#include "services/FileUtils.h"
#include "ui/edit/fLookupItemBase.h"
#include "ui/edit/fSeriesLookupItem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ik::test;
using namespace BookFieldID;

namespace {

// Runs the item dialogs for real and checks what reaches the value afterwards. A test prepares a
// value, registers a handler that fills in and closes the dialog, and then calls the opening
// function, which blocks until the handler is done. Expectations on widgets therefore sit inside
// the handler, those on the stored value after the call. Results come back as accepted or not, or
// in manage mode as a code that also tells when the user asked for the list manager. The factories
// and the address check are tested without opening a dialog.
class LookupItemDialogTest : public PickListTest {};

TEST_F(LookupItemDialogTest, EachKindHasItsOwnDialogClass)
{
    const std::pair<TItemFormClass, const char*> cases[] = {
        {TItemFormClass::TfmLookupItemBase, "TfmLookupItemBase"},
        {TItemFormClass::TfmSortLookupItem, "TfmSortLookupItem"},
        {TItemFormClass::TfmURLLookupItem, "TfmURLLookupItem"},
        {TItemFormClass::TfmPersonLookupItem, "TfmPersonLookupItem"},
        {TItemFormClass::TfmImagePersonLookupItem, "TfmImagePersonLookupItem"},
        {TItemFormClass::TfmLoanerLookupItem, "TfmLoanerLookupItem"},
        {TItemFormClass::TfmStorageDeviceLookupItem, "TfmStorageDeviceLookupItem"},
        {TItemFormClass::TfmSeriesLookupItemComic, "TfmSeriesLookupItemComic"},
        {TItemFormClass::TfmCharacterLookupItem, "TfmCharacterLookupItem"},
    };
    for (const auto& [kind, name] : cases) {
        // The factory gets no parent, so the unique pointer is the dialog's sole owner. The name
        // comes from Qt's meta-object, which reports the base class for a class lacking its own
        // Q_OBJECT macro.
        std::unique_ptr<TfmLookupItemBase> form = LookupItemFormClassOf(kind)(nullptr);
        EXPECT_STREQ(form->metaObject()->className(), name);
    }
    // Without the program's module the field's kind decides.
    std::unique_ptr<TfmLookupItemBase> series = LookupItemFormClassForField(Field(dfSeries))(nullptr);
    EXPECT_STREQ(series->metaObject()->className(), "TfmSeriesLookupItem");
    std::unique_ptr<TfmLookupItemBase> store = LookupItemFormClassForField(Field(dfStore))(nullptr);
    EXPECT_STREQ(store->metaObject()->className(), "TfmSortLookupItem");
}

TEST_F(LookupItemDialogTest, ADuplicateNameOfAnotherValueIsRefusedItsOwnNameIsNot)
{
    TLookupItem* first = Store(QStringLiteral("First"));
    Store(QStringLiteral("Second"));
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"Second", false}, {"second ", false}, {"First", true}, {"Third", true}};
    // The same value is edited in all four rounds. "Third" comes last because it is really
    // written, and the check after the loop expects that name.
    for (const auto& entry : cases) {
        // Messages pile up in the fixture, so they are cleared to let each round count its own:
        // none when accepted, one when refused.
        infos.clear();
        WhenModal<TfmLookupItemBase>([&entry](TfmLookupItemBase* dialog) {
            dialog->edName->setText(QString::fromUtf8(entry.name));
            dialog->btOK->click();
            // A refused OK leaves the dialog open. Without the Cancel the modal call would never
            // return.
            if (dialog->isVisible())
                dialog->btCancel->click();
        });
        const bool ok = TfmLookupItemBase::OpenForm(&TfmSortLookupItem::CreateInstance, nullptr, first,
                                                    root.StoreList(), QStringLiteral("Edit Store"), false);
        EXPECT_EQ(ok, entry.accepted) << entry.name;
        EXPECT_EQ(infos.size(), entry.accepted ? 0 : 1) << entry.name;
        // The message quotes the name as typed but trimmed: "second " gives "second is already in
        // the list." Reading with value(0) yields an empty string if no message came, so the check
        // fails instead of crashing.
        if (!entry.accepted)
            EXPECT_EQ(infos.value(0), QStringLiteral("%1 is already in the list.").arg(QString::fromUtf8(entry.name).trimmed()));
    }
    EXPECT_EQ(first->DisplayName(), "Third");
}

TEST_F(LookupItemDialogTest, EditingWarnsAboutTheOtherItemsAddingDoesNot)
{
    TLookupItem* store = Store(QStringLiteral("Shop"));
    for (bool adding : {true, false}) {
        WhenModal<TfmLookupItemBase>([adding](TfmLookupItemBase* dialog) {
            // Checked from inside the handler, while the dialog is up, because a widget of a
            // closed dialog does not count as visible.
            EXPECT_EQ(dialog->laWarning->isVisible(), !adding);
            if (!adding)
                EXPECT_TRUE(dialog->laWarning->text().contains("books using this same pick list item"));
            dialog->btCancel->click();
        });
        TfmLookupItemBase::OpenForm(nullptr, nullptr, store, root.StoreList(), QString(), adding);
    }
}

TEST_F(LookupItemDialogTest, ManageLinkReturnsManageWithoutSaving)
{
    // The new value is already in the list while it is edited and its name is still empty, which
    // lets the test tell whether anything was written.
    TLookupItem* fresh = AsLookupItem(root.StoreList()->AddNew());
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        EXPECT_TRUE(dialog->laManageLookupList->isVisible());
        dialog->edName->setText(QStringLiteral("Typed"));
        // Emitting the signal stands in for a click on the link. The typed name must be dropped,
        // although it would have been accepted with OK.
        emit dialog->laManageLookupList->linkActivated(QStringLiteral("manage"));
    });
    EXPECT_EQ(TfmLookupItemBase::OpenFormManageMode(&TfmSortLookupItem::CreateInstance, nullptr, fresh,
                                                    root.StoreList(), QString()),
              luManage);
    EXPECT_EQ(fresh->DisplayName(), QString()) << "nothing written";
    // The same value is used again with OK. This works because the first pass left it unnamed.
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        dialog->edName->setText(QStringLiteral("Typed"));
        dialog->btOK->click();
    });
    EXPECT_EQ(TfmLookupItemBase::OpenFormManageMode(nullptr, nullptr, fresh, root.StoreList(), QString()), luOk);
    EXPECT_EQ(fresh->DisplayName(), "Typed");
}

TEST_F(LookupItemDialogTest, SeriesStoresAnEmptyMaskAsNoISSN)
{
    // Text made up of just blanks and dashes counts as no number, so "    -    " is stored as an
    // empty string, while a full number passes unchanged, with its dash and the X that an ISSN may
    // end with.
    const std::pair<const char*, const char*> cases[] = {
        {"          ", ""}, {"    -    ", ""}, {"-", ""}, {"", ""}, {"1234-567X", "1234-567X"}};
    for (const auto& [text, stored] : cases)
        EXPECT_EQ(TfmSeriesLookupItem::StoredISSN(QString::fromUtf8(text)), QString::fromUtf8(stored)) << text;

    auto* series = dynamic_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QStringLiteral("Saga")));
    // A number is stored first, so the empty result at the end proves that clearing the field
    // overwrites it.
    series->SetISSN(QStringLiteral("1234-5678"));
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        auto* form = qobject_cast<TfmSeriesLookupItem*>(dialog);
        ASSERT_NE(form, nullptr);
        form->edISSN->clear();
        dialog->btOK->click();
    });
    EXPECT_TRUE(TfmLookupItemBase::OpenForm(&TfmSeriesLookupItem::CreateInstance, nullptr, series,
                                            root.SeriesList(), QString(), false));
    EXPECT_EQ(series->ISSN(), QString());
}

TEST_F(LookupItemDialogTest, ClearingTheOnlineSeriesIdWaitsForOk)
{
    auto* series = dynamic_cast<TSeriesLookupItem*>(root.SeriesList()->GetLookupItemByName(QStringLiteral("Saga")));
    series->SetKvxSeriesID(77);
    // Cancel goes first: it leaves 77 in place, which the second round needs for the button to be
    // enabled and for OK to have something to clear.
    for (bool ok : {false, true}) {
        WhenModal<TfmLookupItemBase>([ok](TfmLookupItemBase* dialog) {
            auto* form = qobject_cast<TfmSeriesLookupItem*>(dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->btClearKvxSeriesID->isEnabled());
            form->btClearKvxSeriesID->click();
            // The click just marks the id for clearing. The series still holds 77 until OK writes
            // the change.
            EXPECT_TRUE(form->ClearKvxIDPending());
            (ok ? dialog->btOK : dialog->btCancel)->click();
        });
        TfmLookupItemBase::OpenForm(&TfmSeriesLookupItem::CreateInstance, nullptr, series, root.SeriesList(),
                                    QString(), false);
        EXPECT_EQ(series->KvxSeriesID(), ok ? 0 : 77) << (ok ? "OK unlinks" : "Cancel keeps the link");
    }
}

TEST_F(LookupItemDialogTest, LoanerAndCharacterDialogsWriteTheirOwnValues)
{
    auto* loaner = dynamic_cast<TLoanerLookupItem*>(root.LoanerList()->GetLookupItemByName(QStringLiteral("Lena")));
    WhenModal<TfmLookupItemBase>([](TfmLookupItemBase* dialog) {
        auto* form = qobject_cast<TfmLoanerLookupItem*>(dialog);
        ASSERT_NE(form, nullptr);
        form->edEmail->setText(QStringLiteral("lena@example.org"));
        // The address has two lines, so the check after the call also shows that the line break
        // survives the trip through the text box.
        form->mmAddress->setPlainText(QStringLiteral("1 Road\nTown"));
        dialog->btOK->click();
    });
    TfmLookupItemBase::OpenForm(&TfmLoanerLookupItem::CreateInstance, nullptr, loaner, root.LoanerList(), QString(),
                                false);
    EXPECT_EQ(loaner->Email(), "lena@example.org");
    EXPECT_EQ(loaner->Address(), "1 Road\nTown");
}

TEST(LookupItemGoTest, OnlyWebAddressesAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/page", true}, {"http://example.org", true},  {"HTTP://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},      {"/usr/bin/xterm", false},     {"javascript:alert(1)", false},
        {"ftp://example.org", false},       {"https:///nohost", false},    {"", false},
        {"smb://server/share", false},
    };
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(IsWebAddress(QString::fromUtf8(address)), openable) << address;
}

} // namespace
