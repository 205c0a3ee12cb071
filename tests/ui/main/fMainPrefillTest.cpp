// The main window's pre-fill command opens the pre-fill window in settings
// mode on the collection's pre-fill fields.
#include "services/cVellorPrefs.h"
#include "support/ModalDialogs.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/main/RestWindowFixtures.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

TEST(MainPrefillCommand, OpensThePrefillWindowInSettingsMode)
{
    TRestComicWindow window{{{QStringLiteral("Alpha"), 1, QStringLiteral("One")}}};
    Prefs->SetShowPrefill(true);
    bool seen = false;
    WhenModal<TfmAddAutoFieldSettings>([&seen](TfmAddAutoFieldSettings* form) {
        seen = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Pre-fill Settings"));
        EXPECT_EQ(form->btAdd->text(), QStringLiteral("OK"));
        EXPECT_TRUE(form->ckPrefillWhenNotShown->isVisibleTo(form));
        form->ckAlwaysShow->setChecked(false);
        form->btAdd->click();
    });
    window->acPrefillSettingsExecute();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(Prefs->ShowPrefill());
}

} // namespace
} // namespace ik::test
