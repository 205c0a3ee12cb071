// The pre-fill window in its two modes: editors for the comic's special
// fields, the values stored only on OK, the two settings written on every
// close, the drop-down's placement and the purchase price it leads to.
#include "comic/ComicFixtures.h"
#include "comic/cComicPrefill.h"
#include "model/cFieldRefs.h"
#include "services/cVellorPrefs.h"
#include "support/FormatSettingsScope.h"
#include "support/GlobalPrefsScope.h"
#include "support/ModalDialogs.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/edit/frPartialDate.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Gives each test a prefill list of its own with three fields, and makes the window use it through
// the override instead of the program's list.
class PrefillWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        TfmComicAddAutoFieldSettings::Install();
        // The order matters: price, date, quantity is the sequence the grid test expects on the
        // window.
        for (int id : {BookFieldID::dfPurchasePrice, BookFieldID::dfPurchaseDate, ComicFieldID::dfQuantity})
            list.AddPrefillField(root.MetaInfo()->FieldList().FindFieldByID(id));
        TfmAddAutoFieldSettings::SetPrefillListOverride(&list);
        // Both settings start as true, so a false found later must have been written by the
        // window.
        Prefs->SetShowPrefill(true);
        Prefs->SetPrefillWhenNotShown(true);
    }
    // The override points at a member of this fixture and is withdrawn before that member is
    // destroyed.
    void TearDown() override { TfmAddAutoFieldSettings::SetPrefillListOverride(nullptr); }
    TPrefillField* Entry(int id) const { return list.FindPrefillFieldByFieldID(id); }
    // Null when the entry holds data of another type; the entry itself must exist, which SetUp
    // takes care of.
    TAddPurchasePriceField* PriceHolder() const
    {
        return dynamic_cast<TAddPurchasePriceField*>(Entry(BookFieldID::dfPurchasePrice)->FieldData());
    }

    GlobalPrefsScope prefs;
    FormatSettingsScope formats;
    TComicTexts texts;
    TTestComicRoot root;
    // Declared after root because it keeps pointers to it; members are destroyed in reverse order,
    // so the list goes first.
    TPrefillFieldRefList list{&root, &root, kListTypeMain};
};

TEST_F(PrefillWindowTest, TheCoverPriceRuleStoredOnOkGivesTheDiscountedPrice)
{
    ASSERT_NE(PriceHolder(), nullptr);
    // The handler is registered before OpenForm, because that call does not return until the
    // window has been closed from within the handler.
    WhenModal<TfmAddAutoFieldSettings>([](TfmAddAutoFieldSettings* window) {
        auto* frame = window->findChild<TfrmPurchasePricePrefill*>();
        ASSERT_NE(frame, nullptr);
        frame->SetUserCoverPrice(true);
        // Ticking the box empties and locks the typed price.
        EXPECT_FALSE(frame->edPurchasePrice->isEnabled());
        EXPECT_TRUE(frame->edDiscount->isEnabled());
        frame->edDiscount->setText(QStringLiteral("25"));
        window->btAdd->click();
    });
    EXPECT_TRUE(TfmAddAutoFieldSettings::OpenForm(nullptr, QPoint(100, 600), csInCollection));
    EXPECT_EQ(PriceHolder()->mUserCoverPrice, cbChecked);
    EXPECT_DOUBLE_EQ(PriceHolder()->mCoverPriceDiscount, 25);

    TPricedItem item(&root, root.ItemList());
    item.mCoverPrice = 3.99;
    ASSERT_TRUE(ApplyPurchasePricePrefill(item, PriceHolder()->Rule()));
    // A cover price of 3.99 less 25 percent is 2.9925, which is stored as 2.99.
    EXPECT_EQ(item.mSet.at(0).second, QStringLiteral("2.99"));

    // A typed price wins over the cover price.
    PriceHolder()->mValue = QStringLiteral("1.50");
    // Emptied so that the first entry checked below comes from the second call. The cover-price
    // box is still ticked at this point, so both rules compete.
    item.mSet.clear();
    ASSERT_TRUE(ApplyPurchasePricePrefill(item, PriceHolder()->Rule()));
    EXPECT_EQ(item.mSet.at(0).second, QStringLiteral("1.50"));
}

TEST_F(PrefillWindowTest, ANewDateHolderShowsUseTodayAndQuantityStartsAtOne)
{
    // A stored 7 makes the check meaningful: the window has to show 1 in spite of it.
    Entry(ComicFieldID::dfQuantity)->SetValueText(QStringLiteral("7"));
    WhenModal<TfmAddAutoFieldSettings>([](TfmAddAutoFieldSettings* window) {
        auto* quantity = qobject_cast<QSpinBox*>(window->ControlFor(ComicFieldID::dfQuantity)->Control());
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(quantity->value(), 1);
        // Settings mode: the quantity is not a setting.
        EXPECT_FALSE(quantity->isEnabled());
        auto* useToday = window->ControlFor(BookFieldID::dfPurchaseDate)->Control()->findChild<QCheckBox*>();
        ASSERT_NE(useToday, nullptr);
        EXPECT_TRUE(useToday->isChecked());
        window->btAdd->click();
    });
    // Called without a position or a collection status, which opens the window in settings mode.
    EXPECT_TRUE(TfmAddAutoFieldSettings::OpenForm(nullptr));
    auto* holder = dynamic_cast<TAddAutoDateField*>(Entry(BookFieldID::dfPurchaseDate)->FieldData());
    ASSERT_NE(holder, nullptr);
    // The test never touches the box, so this shows that OK stores the ticked state the window
    // started with.
    EXPECT_EQ(holder->mUseNow, 1);
}

TEST_F(PrefillWindowTest, ClosingWithoutOkStoresNoValuesButWritesTheTwoBoxes)
{
    PriceHolder()->mValue = QStringLiteral("4.00");
    WhenModal<TfmAddAutoFieldSettings>([](TfmAddAutoFieldSettings* window) {
        // The typed 9.99 differs from the stored 4.00, so the check after closing reveals whether
        // a rejected window leaked its value.
        window->findChild<TfrmPurchasePricePrefill*>()->SetPurchasePrice(QStringLiteral("9.99"));
        window->ckAlwaysShow->setChecked(false);
        window->reject();
    });
    EXPECT_FALSE(TfmAddAutoFieldSettings::OpenForm(nullptr, QPoint(100, 600), csWanted));
    EXPECT_EQ(PriceHolder()->mValue, QStringLiteral("4.00"));
    EXPECT_FALSE(Prefs->ShowPrefill());
}

// One anchor sits close to the top edge and the other close to the right edge, and each case
// checks only the coordinate it is about. On a screen 800 wide, a window 300 wide must start at
// 800 - 300 - 5 = 495.
TEST_F(PrefillWindowTest, TheDropDownStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct TCase {
        QPoint anchor;
        bool atTop;
        bool atRight;
    };
    for (const TCase& c : {TCase{QPoint(50, 10), true, false}, TCase{QPoint(screen.width() - 20, 900), false, true}}) {
        SCOPED_TRACE(c.anchor.x());
        QPoint placed;
        QSize size;
        // Position and size are copied out while the window is open. Capturing locals by reference
        // works because OpenForm returns only after the handler has run.
        WhenModal<TfmAddAutoFieldSettings>([&placed, &size](TfmAddAutoFieldSettings* window) {
            placed = window->pos();
            size = window->size();
            window->reject();
        });
        TfmAddAutoFieldSettings::OpenForm(nullptr, c.anchor, csInCollection);
        if (c.atTop)
            EXPECT_EQ(placed.y(), 0);
        if (c.atRight)
            EXPECT_EQ(placed.x(), screen.width() - size.width() - 5);
    }
}

TEST_F(PrefillWindowTest, TheTwoColumnGridPutsWideEditorsOnARowOfTheirOwn)
{
    // Quantity (narrow) after two wide editors: the narrow one starts a row
    // in the left column.
    WhenModal<TfmAddAutoFieldSettings>([](TfmAddAutoFieldSettings* window) {
        QWidget* price = window->ControlFor(BookFieldID::dfPurchasePrice)->Control();
        QWidget* date = window->ControlFor(BookFieldID::dfPurchaseDate)->Control();
        QWidget* quantity = window->ControlFor(ComicFieldID::dfQuantity)->Control();
        EXPECT_EQ(price->x(), 10);
        EXPECT_EQ(date->x(), 10);
        EXPECT_GT(date->y(), price->y());
        // For the narrow editor the label marks the left column, so its position is checked, not
        // that of the spin box.
        EXPECT_EQ(window->ControlFor(ComicFieldID::dfQuantity)->FieldLabel()->x(), 10);
        EXPECT_GT(quantity->y(), date->y());
        // Closed without OK, as only the layout matters here and no values need to be stored.
        window->reject();
    });
    TfmAddAutoFieldSettings::OpenForm(nullptr);
}

} // namespace
