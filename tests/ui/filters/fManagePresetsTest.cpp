/*
 * Runs the preset management window against the fixture's real manager and reads the outcome from
 * both. Tests open it for one preset kind, act through cards, buttons or direct calls, then close
 * it with Save or Cancel and compare the preset names the manager is left with. Removals wait for
 * Save, while edits and creations reach the manager at once.
 */
#include "ui/filters/fManagePresets.h"

#include "filters/PresetFixtures.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

using namespace ik::test;

namespace {

using ManagePresetsWindowTest = PresetTest;

TEST_F(ManagePresetsWindowTest, RemoveAndSaveThroughTheCards)
{
    // The manager starts with one column preset, so Wide becomes the second card and removing card
    // 0 leaves Wide.
    TDataFieldRefList* wide = AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries});
    TfmManagePresets form(mManager, kListTypeMain, ftColumns);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Manage Column Presets"));
    ASSERT_EQ(form.Cards()->count(), 2);
    ASSERT_NE(form.RemoveButtonOf(0), nullptr);
    form.RemoveButtonOf(0)->click();
    QApplication::processEvents();
    ASSERT_EQ(form.Cards()->count(), 1);
    // Held back until Save.
    EXPECT_EQ(mManager.GetColumnFieldListList(kListTypeMain)->Count(), 2);
    form.SaveButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Names(mManager.GetColumnFieldListList(kListTypeMain)), std::vector<QString>{wide->name()});
    EXPECT_EQ(mManager.GetActiveColumnFields(kListTypeMain), wide);
}

TEST_F(ManagePresetsWindowTest, EditAndCreateGoThroughTheChooserAndSurviveCancel)
{
    TfmManagePresets form(mManager, kListTypeMain, ftSort);
    std::vector<TDataFieldRefList*> opened;
    // Replaces the chooser: a null preset asks for a new one, which the handler itself must add to
    // the manager.
    form.SetEditPreset([&](QWidget*, TDataFieldRefList* preset, TListType listType, int use) {
        opened.push_back(preset);
        if (preset) {
            preset->SetName(QStringLiteral("Edited"));
            return true;
        }
        mManager.AddNewFieldList(listType, use)->SetName(QStringLiteral("Created"));
        return true;
    });
    form.show();
    ASSERT_EQ(form.Cards()->count(), 1);
    form.EditButtonOf(0)->click();
    form.CreateButton()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], nullptr);
    EXPECT_EQ(opened[1], nullptr);
    ASSERT_EQ(form.Cards()->count(), 2);
    EXPECT_EQ(form.Model().Preset(1)->name(), QStringLiteral("Created"));
    form.CancelButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Cancel undoes neither change, because the handler worked on the manager's own presets.
    EXPECT_EQ(Names(mManager.GetSortFieldListList(kListTypeMain)),
              (std::vector<QString>{QStringLiteral("Edited"), QStringLiteral("Created")}));
}

TEST_F(ManagePresetsWindowTest, DroppedCardMovesAndRemovingAllShowsADefault)
{
    AddPreset(kListTypeMain, ftColumns, QStringLiteral("Wide"), {fSeries});
    TfmManagePresets form(mManager, kListTypeMain, ftColumns);
    form.show();
    form.DropCard(1, 0);
    EXPECT_EQ(form.Model().Preset(0)->name(), QStringLiteral("Wide"));
    // Removing index 0 twice empties the two-card list, since the second card moves up to 0. Index
    // 5 is past the end and must change nothing, so the one card left is the default.
    form.RemoveFieldMsg(0);
    form.RemoveFieldMsg(0);
    form.RemoveFieldMsg(5);
    ASSERT_EQ(form.Cards()->count(), 1);
    form.SaveButton()->click();
    EXPECT_EQ(Names(mManager.GetColumnFieldListList(kListTypeMain)), std::vector<QString>{QStringLiteral("Preset 1")});
}

} // namespace
