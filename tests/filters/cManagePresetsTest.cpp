/*
 * Tests the model behind the preset manager. Fill turns the presets of one list type and use into
 * cards, and Remove and Move change those cards. Save then writes the order, drops the removed
 * presets and redirects every active choice that pointed at one. Until Save the removed presets
 * stay in their list, so discarding the model keeps them.
 */
#include "filters/cManagePresets.h"

#include "filters/PresetFixtures.h"

using namespace ik::test;

namespace {

using ManagePresetsTest = PresetTest;

TEST_F(ManagePresetsTest, RemovingEveryPresetLeavesOneDefaultThatTakesEveryChoice)
{
    TFieldListList* columns = mManager.GetColumnFieldListList(kListTypeMain);
    AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries, fIssue});
    // Lets another use choose Wide, so that the removals hit the active preset of two different
    // uses.
    mManager.SetActiveFieldList(kListTypeMain, ftPrintColumns, columns->getFieldList(1));
    TManagePresetsModel model(mManager, kListTypeMain, ftColumns);
    model.Fill();
    ASSERT_EQ(model.Count(), 2);
    EXPECT_TRUE(model.Remove(0));
    // The remaining card moved up, so index 0 is now Wide. Removing this last card makes the model
    // add a default.
    EXPECT_TRUE(model.Remove(0));
    // A fresh default is shown at once; the removed ones wait for Save.
    ASSERT_EQ(model.Count(), 1);
    TDataFieldRefList* fresh = model.Preset(0);
    EXPECT_EQ(fresh->name(), QStringLiteral("Preset 1"));
    // The two removed presets and the fresh default are all in the list until Save.
    EXPECT_EQ(columns->Count(), 3);

    model.Save();
    EXPECT_EQ(Names(columns), std::vector<QString>{QStringLiteral("Preset 1")});
    // Each use keeps its own active preset, and none may go on pointing at a removed one.
    for (int use : {ftColumns, ftPrintColumns, ftExportXSLColumns, ftFindDuplicatesColumns})
        EXPECT_EQ(mManager.GetActiveFieldList(kListTypeMain, use), fresh) << use;
}

TEST_F(ManagePresetsTest, CancelKeepsARemovedActivePreset)
{
    TDataFieldRefList* active = mManager.GetActiveColumnFields(kListTypeMain);
    {
        TManagePresetsModel model(mManager, kListTypeMain, ftColumns);
        model.Fill();
        // Removes the only card, which is also the active preset, so Save would have had to
        // replace it.
        model.Remove(0);
        // Leaving without Save.
    }
    TFieldListList* columns = mManager.GetColumnFieldListList(kListTypeMain);
    EXPECT_GE(columns->getFieldListIndex(active), 0);
    EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain), active);
}

TEST_F(ManagePresetsTest, MovedOrderIsSavedAndGivesTheReplacementOfALaterRemoval)
{
    TDataFieldRefList* wide = AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries});
    TDataFieldRefList* narrow = AddPreset(kListTypeMain, ftColumns, QStringLiteral("Narrow"), {fIssue});
    TManagePresetsModel model(mManager, kListTypeMain, ftColumns);
    model.Fill();
    // Default, Wide, Narrow becomes Narrow, default, Wide.
    EXPECT_TRUE(model.Move(2, 0));
    model.Save();
    TFieldListList* columns = mManager.GetColumnFieldListList(kListTypeMain);
    EXPECT_EQ(columns->getFieldList(0), narrow);

    mManager.SetActiveFieldList(kListTypeMain, ftColumns, wide);
    TManagePresetsModel again(mManager, kListTypeMain, ftColumns);
    again.Fill();
    // Index 2 is Wide in the saved order, and it is active. The first preset of that order,
    // Narrow, takes its place.
    again.Remove(2);
    again.Save();
    EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain), narrow);
}

TEST_F(ManagePresetsTest, ARemovedFolderPresetLeavesNoChoiceOrQuickGroupOnIt)
{
    TDataFieldRefList* stores = AddPreset(kListTypeMain, ftGroup, QStringLiteral("Store"), {fStore});
    mManager.SetActiveGroupFields(kListTypeMain, stores);
    mManager.SetQuickGroupFieldList(stores, kListTypeMain);
    TManagePresetsModel model(mManager, kListTypeMain, ftGroup);
    model.Fill();
    // Without moves or removals the cards follow the list, so the list index is also the card
    // index.
    const int index = mManager.GetGroupFieldListList(kListTypeMain)->getFieldListIndex(stores);
    ASSERT_TRUE(model.Remove(index));
    // Read after the removal, so it is the first preset that remains.
    TDataFieldRefList* first = model.Preset(0);
    model.Save();
    // Only the pointer value is compared here, because the preset itself no longer exists.
    EXPECT_LT(mManager.GetGroupFieldListList(kListTypeMain)->getFieldListIndex(stores), 0);
    TDataFieldRefList* active = mManager.GetActiveGroupFields(kListTypeMain);
    EXPECT_TRUE(active == first || active == mManager.QuickGroupFields());
    // The quick group list holds its own copies, still readable after the
    // preset was freed.
    EXPECT_EQ(FieldIDs(mManager.QuickGroupFields()), std::vector<int>{fStore});
}

TEST_F(ManagePresetsTest, MovesAndRemovalsOutsideTheCardsAreIgnored)
{
    AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries});
    AddPreset(kListTypeMain, ftColumns, QStringLiteral("Narrow"), {fIssue});
    TManagePresetsModel model(mManager, kListTypeMain, ftColumns);
    model.Fill();
    // There are three cards, with indexes 0 to 2, so 3 is just past the end, both for a removal
    // and as the target of a move.
    EXPECT_FALSE(model.Remove(3));
    EXPECT_FALSE(model.Remove(-1));
    EXPECT_FALSE(model.Move(0, 3));
    // Dropped on the last card, the preset goes to the end.
    EXPECT_TRUE(model.Move(0, 2));
    // The fixture's own preset was the first card and is now the last.
    EXPECT_EQ(model.Preset(2)->name(), QStringLiteral("-No Name-"));
    EXPECT_EQ(model.Count(), 3);
}

} // namespace
