/*
 * Tests the hint window, whose check box starts ticked. OK makes OpenForm answer true and hands
 * the box's state back, while closing the window any other way shown here answers false and hands
 * back nothing.
 */
#include "ui/common/fShowHint.h"

#include "support/ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using ik::test::WhenModal;

TEST(ShowHintTest, OnlyOkReportsTheCheckBox)
{
    bool dontShow = false;
    WhenModal<TfmShowHint>([](TfmShowHint* form) {
        EXPECT_TRUE(form->ckDontShowAgain->isChecked());
        EXPECT_TRUE(form->laTip->text().contains(QStringLiteral("automatically to  the lookup list.")));
        form->btOK->click();
    });
    EXPECT_TRUE(TfmShowHint::OpenForm(nullptr, dontShow));
    EXPECT_TRUE(dontShow);

    // Closed with the close box: false, the value untouched.
    bool untouched = false;
    WhenModal<TfmShowHint>([](TfmShowHint* form) { form->close(); });
    EXPECT_FALSE(TfmShowHint::OpenForm(nullptr, untouched));
    // The box was ticked when the window closed, so a false here proves that its state was not
    // copied.
    EXPECT_FALSE(untouched);
}

} // namespace
