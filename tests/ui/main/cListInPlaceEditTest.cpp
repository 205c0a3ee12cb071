// In-place editing of the main list: the editors' rules, what a confirmed
// or abandoned edit does to the item, and when it counts as modified.
#include "MainViewsFixtures.h"

#include "model/cUserDefined.h"
#include "storage/cBookItem.h"
#include "ui/main/cListInPlaceEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRegularExpression>

namespace ik::test {
namespace {

// These settings fix the symbol, separators and date order, so the expected texts below don't
// depend on the machine's locale. The fixture installs the same settings for the whole application
// before it opens an editor.
TFormatSettings Dollars()
{
    TFormatSettings settings;
    settings.currencyString = QStringLiteral("$");
    settings.decimalSeparator = QLatin1Char('.');
    settings.thousandSeparator = QLatin1Char(',');
    settings.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    return settings;
}

TEST(InPlaceEditRules, DecimalEntries)
{
    const TFormatSettings settings = Dollars();
    // The optional keeps two outcomes apart that both look like "no amount": an empty QString
    // means the value is to be cleared, while nullopt means the entry was not a number and the old
    // value must stay.
    const struct {
        const char* typed;
        std::optional<QString> stored;
    } cases[] = {
        {"$12.5", QStringLiteral("12.50")},
        {"12.5", QStringLiteral("12.50")},
        {"$ 1,234.5", QStringLiteral("1234.50")},
        {"-3.25", QStringLiteral("-3.25")},      // a leading minus is kept
        {"-$3.25", QStringLiteral("-3.25")},
        {"0", QString()},                         // 0 clears
        {"$0.00", QString()},
        {"", QString()},
        {"abc", std::nullopt},                    // no number: nothing stored
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDecimalEntry(QString::fromLatin1(c.typed), settings), c.stored) << c.typed;

    // Here the point groups thousands and the comma starts the decimals. The result keeps the
    // user's own decimal separator, "12,50" and not "12.50", so whoever stores the text has to
    // read it with the same settings.
    TFormatSettings comma = settings;
    comma.decimalSeparator = QLatin1Char(',');
    comma.thousandSeparator = QLatin1Char('.');
    comma.currencyString = QStringLiteral("€");
    EXPECT_EQ(NormalizeDecimalEntry(QStringLiteral("€12,5"), comma), QStringLiteral("12,50"));
}

TEST(InPlaceEditRules, DecimalPatternTakesSymbolsAsWritten)
{
    // The pattern has to be anchored: unanchored, "12a5" would match through its leading "12". The
    // arguments are the symbol, the thousand separator and the decimal separator, in that order;
    // both separators are QLatin1Char, so the compiler won't notice a swap.
    const QRegularExpression dollars(
        QRegularExpression::anchoredPattern(DecimalMaskPattern(QStringLiteral("$"), QLatin1Char(','), QLatin1Char('.'))));
    for (const char* good : {"$12.5", "12.50", "$ 1,234.56", "-3.5", "7"})
        EXPECT_TRUE(dollars.match(QString::fromLatin1(good)).hasMatch()) << good;
    // One case per limit: a letter between digits, a third decimal, the symbol given twice, and no
    // digit at all.
    for (const char* bad : {"12a5", "12.555", "$$1", "x"})
        EXPECT_FALSE(dollars.match(QString::fromLatin1(bad)).hasMatch()) << bad;
    // A symbol that is special in patterns is matched as itself.
    const QRegularExpression pipes(
        QRegularExpression::anchoredPattern(DecimalMaskPattern(QStringLiteral("|"), QLatin1Char('.'), QLatin1Char('^'))));
    // Each of the three signs has a meaning in a regular expression. Unescaped, "|" would split
    // the pattern into alternatives, "^" would ask for the start of the text, and "." would accept
    // any character, such as the x in the next case.
    EXPECT_TRUE(pipes.match(QStringLiteral("|1.000^5")).hasMatch());
    EXPECT_FALSE(pipes.match(QStringLiteral("1x5")).hasMatch());
}

TEST(InPlaceEditRules, StartDates)
{
    const TFormatSettings settings = Dollars();
    // The current day is handed in rather than read from the clock, so the fallback cases compare
    // against a fixed date.
    const QDate today(2026, 12, 17);
    // Both leading numbers are valid months, so this also checks the order: mm/dd gives 4 March,
    // and a day-first reading would give 3 April.
    EXPECT_EQ(InitialEditDate(QStringLiteral("03/04/2001"), settings, today), QDate(2001, 3, 4));
    EXPECT_EQ(InitialEditDate(QStringLiteral("1987"), settings, today), QDate(1987, 1, 1)) << "a year alone";
    EXPECT_EQ(InitialEditDate(QStringLiteral("soon"), settings, today), today);
    EXPECT_EQ(InitialEditDate(QString(), settings, today), today);
}

TEST(InPlaceEditRules, YesStoresYesAndNoStoresNo)
{
    // The editor's entries carry 0 for Yes and 1 for No.
    EXPECT_EQ(YesNoStoreText(0), UserYesText());
    // The numbers run against the usual 0 for false, so passing a bool straight in would store the
    // opposite answer.
    EXPECT_EQ(YesNoStoreText(1), UserNoText());
}

TEST(InPlaceEditRules, EqualSortNamesShowTheirDisplayNames)
{
    // Each pair is sort name, then display name. Two people share "Lee, Stan" and could not be
    // told apart in a list of sort names, so only those two get the display name in brackets;
    // "Lee, Jim" is unique and stays as it is.
    const std::vector<std::pair<QString, QString>> people{{QStringLiteral("Lee, Jim"), QStringLiteral("Jim Lee")},
                                                         {QStringLiteral("Lee, Stan"), QStringLiteral("Stan Lee")},
                                                         {QStringLiteral("Lee, Stan"), QStringLiteral("Stanley Lee")}};
    EXPECT_EQ(PickListEntryTexts(people, true),
              (QStringList{QStringLiteral("Lee, Jim"), QStringLiteral("Lee, Stan (Stan Lee)"),
                           QStringLiteral("Lee, Stan (Stanley Lee)")}));
    EXPECT_EQ(PickListEntryTexts(people, false),
              (QStringList{QStringLiteral("Jim Lee"), QStringLiteral("Stan Lee"), QStringLiteral("Stanley Lee")}));
}

// Runs edits against a real list showing two books, of which only mBook is changed. Tests check
// the item itself through Text and the number of notifications through mEdited.
class InPlaceEditTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        mBook = AddBook({"Watchmen", "DC", "TPB"});
        AddBook({"Maus", "", "TPB"});
        // Cell finds a field through its column, so a test that edits a further field must add it
        // here or it gets an invalid index.
        UsePreset(ftColumns, QStringLiteral("Edit"),
                  {BookFieldID::dfTitle, BookFieldID::dfCurrentPrice, BookFieldID::dfPurchaseDate});
        UsePreset(ftSort, QStringLiteral("By title"), {BookFieldID::dfTitle});
        mViews->mTreeShowing = false;
        mViews->SetRoot(&mRoot);
        mViews->show();
        mViews->RefreshListAndTree();
        mViews->InPlaceEdit()->SetEditMode(true);
        // Hooked up after the books are made and the list is filled, so mEdited counts edits made
        // by the test alone.
        mViews->Hooks().ItemEdited = [this](TDataItem*) { ++mEdited; };
        AppFormatSettings() = Dollars();
    }
    QModelIndex Cell(TDataItem* item, int fieldId)
    {
        TcxProviderRecordHandle* root = List().RootHandle();
        // Records are made lazily: getCount gives the full number of rows, Count only those
        // already made. Without this call the loop below could end before it reaches the item. An
        // item or field that isn't found gives an invalid index.
        List().EnsureRow(root, root->getCount() - 1);
        const auto& columns = List().Columns();
        for (int row = 0; row < root->Count(); ++row)
            if (root->Items(row)->Item() == item)
                for (int column = 0; column < static_cast<int>(columns.size()); ++column)
                    if (columns[static_cast<std::size_t>(column)].tag == fieldId)
                        return List().index(row, column);
        return {};
    }
    // The steps the list takes for one edit: the editor is made and filled,
    // the user's change, then confirmed (or abandoned) and closed.
    template <class TEditor>
    void Edit(const QModelIndex& cell, const std::function<void(TEditor*)>& change, bool confirm)
    {
        auto* delegate = mViews->tlMain->itemDelegate();
        QStyleOptionViewItem option;
        QWidget* editor = delegate->createEditor(mViews->tlMain->viewport(), option, cell);
        // The ASSERT macros return from the function they stand in, which is why Edit must return
        // void. They leave Edit only, not the test that called it.
        ASSERT_NE(editor, nullptr);
        // The cast makes the template argument a check as well: an edit fails if the cell opens a
        // different kind of widget.
        auto* typed = qobject_cast<TEditor*>(editor);
        ASSERT_NE(typed, nullptr);
        delegate->setEditorData(editor, cell);
        // An empty change stands for a user who opens the editor and confirms what it was filled
        // with.
        if (change)
            change(typed);
        // This is the only step an abandoned edit leaves out; the editor is filled, changed and
        // destroyed either way.
        if (confirm)
            delegate->setModelData(editor, &List(), cell);
        delegate->destroyEditor(editor, cell);
    }
    QString Text(int fieldId) { return mBook->getValueAsStringByID(fieldId, false); }

    TTestBookItem* mBook = nullptr;
    int mEdited = 0;
};

TEST_F(InPlaceEditTest, OnlyItemCellsOfEditableFieldsInEditMode)
{
    EXPECT_TRUE(mViews->InPlaceEdit()->tlMainEditing(Cell(mBook, BookFieldID::dfTitle)));
    // The view asks the model's flags before it opens an editor, so they must agree with
    // tlMainEditing, both in edit mode and after it is switched off.
    EXPECT_TRUE(List().flags(Cell(mBook, BookFieldID::dfTitle)) & Qt::ItemIsEditable);
    mViews->InPlaceEdit()->SetEditMode(false);
    EXPECT_FALSE(mViews->InPlaceEdit()->tlMainEditing(Cell(mBook, BookFieldID::dfTitle)));
    EXPECT_FALSE(List().flags(Cell(mBook, BookFieldID::dfTitle)) & Qt::ItemIsEditable);
}

TEST_F(InPlaceEditTest, TheSameTextLeavesTheItemUnmodifiedANewOneModifiesItOnce)
{
    const QModelIndex title = Cell(mBook, BookFieldID::dfTitle);
    Edit<QLineEdit>(title, {}, true);
    EXPECT_EQ(mEdited, 0);
    Edit<QLineEdit>(title, [](QLineEdit* line) { line->setText(QStringLiteral("Watchmen Absolute")); }, true);
    EXPECT_EQ(Text(BookFieldID::dfTitle), QStringLiteral("Watchmen Absolute"));
    EXPECT_EQ(mEdited, 1);
}

TEST_F(InPlaceEditTest, EscLeavesTheItemAsItWas)
{
    Edit<QLineEdit>(Cell(mBook, BookFieldID::dfTitle), [](QLineEdit* line) { line->setText(QStringLiteral("Typed")); },
                    false);
    EXPECT_EQ(Text(BookFieldID::dfTitle), QStringLiteral("Watchmen"));
    EXPECT_EQ(mEdited, 0);
}

TEST_F(InPlaceEditTest, ACurrencySymbolBeforeTheAmountAndAZeroThatClears)
{
    const QModelIndex price = Cell(mBook, BookFieldID::dfCurrentPrice);
    // Checked by kind because the widget doesn't tell: the title is edited in a QLineEdit too, so
    // Edit's cast would also accept a plain text editor.
    ASSERT_EQ(mViews->InPlaceEdit()->EditorKindOf(Field(BookFieldID::dfCurrentPrice), mBook), TEditorKind::Decimal);
    Edit<QLineEdit>(price, [](QLineEdit* line) { line->setText(QStringLiteral("$12.5")); }, true);
    // The price is held in ten-thousandths: 12.50 * 10000 = 125000.
    EXPECT_EQ(mBook->CurrentPrice(), 125000);
    EXPECT_EQ(mEdited, 1);
    Edit<QLineEdit>(price, [](QLineEdit* line) { line->setText(QStringLiteral("0")); }, true);
    EXPECT_LE(mBook->CurrentPrice(), 0) << "0 clears the value";
    EXPECT_EQ(Text(BookFieldID::dfCurrentPrice), QString());
    // Clearing a value is a change like any other, so it is reported too.
    EXPECT_EQ(mEdited, 2);
}

TEST_F(InPlaceEditTest, ADateCellLeftWithoutChangeKeepsItsValue)
{
    const QModelIndex date = Cell(mBook, BookFieldID::dfPurchaseDate);
    ASSERT_EQ(mViews->InPlaceEdit()->EditorKindOf(Field(BookFieldID::dfPurchaseDate), mBook), TEditorKind::Date);
    // The test needs an empty date to start from. A QDateEdit always holds some date, so the
    // editor shows one the item doesn't have, and confirming it untouched must not store it.
    ASSERT_TRUE(Text(BookFieldID::dfPurchaseDate).isEmpty());
    Edit<QDateEdit>(date, {}, true);
    EXPECT_TRUE(Text(BookFieldID::dfPurchaseDate).isEmpty()) << "the stand-in start date is not written back";
    EXPECT_EQ(mEdited, 0);
    Edit<QDateEdit>(date, [](QDateEdit* edit) { edit->setDate(QDate(2001, 3, 4)); }, true);
    EXPECT_FALSE(Text(BookFieldID::dfPurchaseDate).isEmpty());
    EXPECT_EQ(mEdited, 1);
}

TEST_F(InPlaceEditTest, LeavingEditModeKeepsWhatAnOpenEditorHolds)
{
    const QModelIndex title = Cell(mBook, BookFieldID::dfTitle);
    // Opened through the view and not through Edit, because leaving edit mode has to find an
    // editor that the view itself holds open.
    mViews->tlMain->setCurrentIndex(title);
    mViews->tlMain->edit(title);
    auto* editor = qobject_cast<QLineEdit*>(mViews->tlMain->indexWidget(title));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Watchmen Deluxe"));
    mViews->InPlaceEdit()->SetEditMode(false);
    // Lets events posted while the editor closes run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(Text(BookFieldID::dfTitle), QStringLiteral("Watchmen Deluxe"));
    EXPECT_EQ(mViews->tlMain->indexWidget(title), nullptr) << "the editor is closed";
    EXPECT_EQ(mEdited, 1);
}

TEST_F(InPlaceEditTest, FoldersAndTheRootAreNeverEdited)
{
    // An invalid index is how Qt names the root of a model, so it reaches these methods in normal
    // use and must give "no item" and "not editable".
    EXPECT_EQ(mViews->InPlaceEdit()->ItemAt(QModelIndex()), nullptr);
    EXPECT_FALSE(mViews->InPlaceEdit()->tlMainEditing(QModelIndex()));
}

} // namespace
} // namespace ik::test
