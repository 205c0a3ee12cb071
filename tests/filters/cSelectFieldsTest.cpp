/*
 * Tests the model behind the field selection window. Open loads a preset, or prepares a new one
 * when given null. Tick, Untick and the card methods then edit a working copy, and the preset
 * changes only when Save returns Saved. Save compares names without regard to letter case, refuses
 * one that another preset holds, and makes the saved column preset the active one. Further tests
 * cover which fields are offered, how they are captioned and sorted, and how the quick search
 * filters them.
 */
#include "filters/cSelectFields.h"

#include "filters/PresetFixtures.h"
#include "model/cRootItem.h"

using namespace ik::test;

namespace {

using SelectFieldsTest = PresetTest;

TEST_F(SelectFieldsTest, AvailableFieldsFollowThePresetClassAndListType)
{
    struct Case {
        TListType listType;
        int use;
        int fieldID;
        // Whether the field must appear in AllFields; false cases matter as much, since they catch
        // a filter that lets too much through.
        bool offered;
    };
    const Case cases[] = {
        {kListTypeMain, ftColumns, fSeries, true},
        {kListTypeMain, ftColumns, fTitle, false},       // a story field
        {kListTypeMain, ftColumns, MetaFieldID::dfLoaner, true},      // loan group
        {kListTypeMain, ftColumns, MetaFieldID::dfReturnDate, false}, // applies to no list
        {kListTypeSection, ftColumns, fTitle, true},
        {kListTypeSection, ftColumns, fPublisher, true}, // comic field on the details list
        {kListTypeMain, ftSort, fIssue, true},
        {kListTypeMain, ftGroup, fStore, true},
        {kListTypeMain, ftGroup, fGenre, true},
        {kListTypeMain, ftGroup, fSeries, false},        // not a pick-list field
        {kListTypeSection, ftGroup, fStore, true},
        {kListTypeMain, ftPrefill, fGrade, true},        // in the given ids
        {kListTypeMain, ftPrefill, fSeries, false},
    };
    for (const Case& c : cases) {
        // A new model for each case, because list type and use are fixed at construction.
        TSelectFieldsModel model(mManager, c.listType, c.use);
        // Prefill presets get their choice of fields from the caller as a list of ids, so they are
        // opened through a call of their own.
        if (c.use == ftPrefill)
            model.OpenPrefill(nullptr, {fGrade, fQuantity, 999});
        else
            model.Open(nullptr);
        bool found = false;
        // Scans the whole list by field id, since its order follows the captions.
        for (int i = 0; i < model.AllFields().Count(); ++i)
            found = found || model.AllFields().getItem(i)->Field()->RawID() == c.fieldID;
        EXPECT_EQ(found, c.offered) << "list " << int(c.listType) << " use " << c.use << " field " << c.fieldID;
    }
}

TEST_F(SelectFieldsTest, AvailableFieldsAreSortedByCaptionAndLoanFieldsNameTheirGroup)
{
    TSelectFieldsModel model(mManager, kListTypeMain, ftColumns);
    model.Open(nullptr);
    QStringList captions;
    for (int i = 0; i < model.AllFields().Count(); ++i)
        captions << TSelectFieldsModel::Caption(model.AllFields().getItem(i)->Field());
    QStringList sorted = captions;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(captions, sorted);
    const QString loaner = TSelectFieldsModel::Caption(Field(MetaFieldID::dfLoaner));
    // A loan field is captioned with the group name, a dot and the column name, so it sorts under
    // the group name and not under its own.
    EXPECT_EQ(loaner, mRoot.GetLoanGroupname() + QLatin1Char('.') + Field(MetaFieldID::dfLoaner)->ColumnName());
}

TEST_F(SelectFieldsTest, NewPresetTakesTheActivePresetAndTheFirstFreeNumber)
{
    // Differs from the default name only in letter case and still occupies number 1, so the new
    // preset must become number 2.
    AddPreset(kListTypeMain, ftColumns, QStringLiteral("preset 1"), {fSeries});
    TSelectFieldsModel model(mManager, kListTypeMain, ftColumns);
    model.Open(nullptr);
    EXPECT_EQ(model.WorkingName(), QStringLiteral("Preset 2"));
    // A new preset does not start empty: it begins with the fields of the active one.
    EXPECT_EQ(FieldIDs(&model.WorkingCopy()), FieldIDs(mManager.GetActiveColumnFields(kListTypeMain)));
}

TEST_F(SelectFieldsTest, SaveByNameAddsRenamesOrRefusesATakenName)
{
    TFieldListList* columns = mManager.GetColumnFieldListList(kListTypeMain);
    TDataFieldRefList* wide = AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries});

    // New: a preset is added under the typed name and chosen.
    TSelectFieldsModel fresh(mManager, kListTypeMain, ftColumns);
    fresh.Open(nullptr);
    TDataFieldRefList* saved = nullptr;
    ASSERT_EQ(fresh.Save(QStringLiteral("Mine"), &saved), TSelectFieldsModel::TSaveResult::Saved);
    // The fixture's preset, Wide and the new one.
    EXPECT_EQ(columns->Count(), 3);
    EXPECT_EQ(saved->name(), QStringLiteral("Mine"));
    EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain), saved);

    // Existing: found by the name it was opened with, renamed in place.
    TSelectFieldsModel edit(mManager, kListTypeMain, ftColumns);
    edit.Open(wide);
    // A ticked field is appended, so Issue comes after Series.
    edit.Tick(Field(fIssue));
    ASSERT_EQ(edit.Save(QStringLiteral("Wider")), TSelectFieldsModel::TSaveResult::Saved);
    EXPECT_EQ(wide->name(), QStringLiteral("Wider"));
    EXPECT_EQ(FieldIDs(wide), (std::vector<int>{fSeries, fIssue}));
    // Renaming must not add a preset, so the count stays at three.
    EXPECT_EQ(columns->Count(), 3);

    // Taken by another preset in other letter case: refused, nothing changes.
    TSelectFieldsModel clash(mManager, kListTypeMain, ftColumns);
    clash.Open(wide);
    // Changes the working copy only. The refused Save below must leave both fields in the preset.
    clash.Untick(Field(fSeries));
    EXPECT_EQ(clash.Save(QStringLiteral("MINE")), TSelectFieldsModel::TSaveResult::NameInUse);
    EXPECT_EQ(wide->name(), QStringLiteral("Wider"));
    EXPECT_EQ(FieldIDs(wide), (std::vector<int>{fSeries, fIssue}));
    // Its own name in other letter case is fine.
    EXPECT_EQ(clash.Save(QStringLiteral("WIDER")), TSelectFieldsModel::TSaveResult::Saved);
    // The refusal did not discard the working copy: Series was still unticked, so the accepted
    // Save writes Issue alone.
    EXPECT_EQ(FieldIDs(wide), std::vector<int>{fIssue});
}

TEST_F(SelectFieldsTest, APresetBesideACaseTwinIsSavedIntoItselfUnderItsOwnName)
{
    // A preset file may hold names that differ only in letter case.
    TDataFieldRefList* twins[] = {AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries}),
                                  AddPreset(kListTypeMain, ftColumns, QStringLiteral("WIDE"), {fIssue})};
    // Both twins are opened in turn, since a search that ignores letter case would find the first
    // one each time and go wrong only for the second.
    for (const int opened : {0, 1}) {
        SCOPED_TRACE(opened);
        TDataFieldRefList* preset = twins[opened];
        TDataFieldRefList* twin = twins[1 - opened];
        const QString name = preset->name();
        // Copied inside the loop, because the second round's twin already holds the publisher
        // field saved in the first round.
        const std::vector<int> twinFields = FieldIDs(twin);
        TSelectFieldsModel model(mManager, kListTypeMain, ftColumns);
        model.Open(preset);
        model.Tick(Field(fPublisher));
        // Neither twin is spelled this way, so it counts as a rename, and the other twin already
        // holds that name in different letter case.
        EXPECT_EQ(model.Save(QStringLiteral("wide")), TSelectFieldsModel::TSaveResult::NameInUse) << "a new name";
        TDataFieldRefList* saved = nullptr;
        // The exact name it was opened with is accepted, although the twin matches it when letter
        // case is ignored.
        ASSERT_EQ(model.Save(name, &saved), TSelectFieldsModel::TSaveResult::Saved);
        EXPECT_EQ(saved, preset);
        EXPECT_EQ(preset->name(), name);
        EXPECT_EQ(FieldIDs(preset).back(), fPublisher);
        EXPECT_EQ(FieldIDs(twin), twinFields);
        EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain), preset);
    }
}

TEST_F(SelectFieldsTest, SaveKeepsEntriesTheWindowMayNotShow)
{
    // A story field in a comic column preset (read from an older file).
    TDataFieldRefList* preset = AddPreset(kListTypeMain, ftColumns, QStringLiteral("Mixed"), {fSeries});
    // The main column list does not offer this field, so the window has no card for it.
    static_cast<TColumnFieldRefList*>(preset)->AddColumn(Field(fTitle), 90);
    TSelectFieldsModel model(mManager, kListTypeMain, ftColumns);
    model.Open(preset);
    EXPECT_EQ(FieldIDs(&model.Cards()), std::vector<int>{fSeries});
    model.Tick(Field(fIssue));
    ASSERT_EQ(model.Save(QString()), TSelectFieldsModel::TSaveResult::Saved);
    // The hidden entry is put back behind the cards, after the newly ticked field.
    EXPECT_EQ(FieldIDs(preset), (std::vector<int>{fSeries, fIssue, fTitle}));
    // The entry keeps its width too, so it is more than the field id that survives.
    EXPECT_EQ(static_cast<TColumnFieldRefList*>(preset)->getItem(2)->ColumnWidth(), 90);
}

TEST_F(SelectFieldsTest, SortCardsNameThePresetAndKeepTheirDirection)
{
    TDataFieldRefList* preset = AddPreset(kListTypeMain, ftSort, QStringLiteral("S"), {});
    TSelectFieldsModel model(mManager, kListTypeMain, ftSort);
    model.Open(preset);
    // A sort preset takes its name from its cards, unlike the typed names of column presets.
    EXPECT_TRUE(model.NameGenerated());
    model.Tick(Field(fSeries));
    model.Tick(Field(fIssue));
    EXPECT_EQ(model.GeneratedName(), QStringLiteral("Series / Issue"));
    // Reverses Issue only. Ticking another field afterwards must not reset the direction.
    model.ToggleDirection(1);
    model.Tick(Field(fPublisher));
    const auto& cards = static_cast<const TSortFieldRefList&>(model.Cards());
    EXPECT_EQ(cards.getItem(1)->SortOrder(), -1);
    EXPECT_EQ(cards.getItem(0)->SortOrder(), 1);

    // Dropped on the last card, a card goes to the end; the working copy follows.
    EXPECT_TRUE(model.MoveCard(0, 2));
    // Series moved from index 0 to index 2 and the other two cards moved up.
    EXPECT_EQ(FieldIDs(&model.Cards()), (std::vector<int>{fIssue, fPublisher, fSeries}));
    ASSERT_EQ(model.Save(model.GeneratedName()), TSelectFieldsModel::TSaveResult::Saved);
    EXPECT_EQ(preset->name(), QStringLiteral("Issue / Publisher / Series"));
    // Issue is first now and still descending, so the direction travels with the card and not with
    // the position.
    EXPECT_EQ(static_cast<TSortFieldRefList*>(preset)->getItem(0)->SortOrder(), -1);

    // The cards move up after each removal, so removing index 0 three times empties the list.
    model.RemoveCard(0);
    model.RemoveCard(0);
    model.RemoveCard(0);
    // No cards blocks saving even with a name. The last argument says whether a name is needed:
    // with one card and an empty name, true blocks saving and false allows it.
    EXPECT_FALSE(TSelectFieldsModel::SaveEnabled(model.Cards().Count(), QStringLiteral("x"), true));
    EXPECT_FALSE(TSelectFieldsModel::SaveEnabled(1, QString(), true));
    EXPECT_TRUE(TSelectFieldsModel::SaveEnabled(1, QString(), false));
}

TEST_F(SelectFieldsTest, QuickSearchNarrowsOrSearchesAll)
{
    TSelectFieldsModel model(mManager, kListTypeMain, ftColumns);
    model.Open(nullptr);
    const std::size_t all = model.FilteredItems().size();
    // With false the search starts from all fields; with true it filters the current result
    // further.
    model.QuickSearch(QStringLiteral("p"), false);
    const std::size_t withP = model.FilteredItems().size();
    EXPECT_LT(withP, all);
    model.QuickSearch(QStringLiteral("PU"), true);
    for (TDataFieldRef* entry : model.FilteredItems())
        EXPECT_TRUE(TSelectFieldsModel::Caption(entry->Field()).toLower().contains(QStringLiteral("pu")));
    EXPECT_LT(model.FilteredItems().size(), withP);
    // Narrowing never brings back what the previous search dropped.
    model.QuickSearch(QStringLiteral("Series"), true);
    // The current items all contain "pu", and none of them matches "Series", although the full
    // list has such a field.
    EXPECT_TRUE(model.FilteredItems().empty());
    // An empty text searched over all fields brings back the full list.
    model.QuickSearch(QString(), false);
    EXPECT_EQ(model.FilteredItems().size(), all);
}

} // namespace
