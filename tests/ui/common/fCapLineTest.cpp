/*
 * Tests the dialog that edits one capitalization exception phrase, and EditCapPhrase, which uses
 * it on the shared phrase list. The dialog takes a text and an exact flag and writes both back on
 * OK alone. Its check box shows the inverse of the flag, and in the list a leading asterisk stands
 * for the flag being true. OpenForm blocks while the dialog is open, so each test hands its clicks
 * to WhenModal first.
 */
#include "ui/common/fCapLine.h"

#include "services/Capitals.h"
#include "services/WordListFile.h"

#include "support/ModalDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using ik::test::WhenModal;

TEST(CapLineTest, OkReplacesBothValuesAndShowsTheInverse)
{
    QString text = QStringLiteral("of the");
    bool exact = false;
    WhenModal<TfmCapLine>([](TfmCapLine* form) {
        // ExactCopyAtStart false shows the box ticked.
        EXPECT_TRUE(form->ckExactCopyAtStart->isChecked());
        EXPECT_EQ(form->edText->text(), QStringLiteral("of the"));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Auto Capitalization Exception Phrase"));
        // The spaces around the phrase must come back untrimmed.
        form->edText->setText(QStringLiteral("  DC "));
        form->ckExactCopyAtStart->setChecked(false);
        form->btOK->click();
    });
    EXPECT_TRUE(TfmCapLine::OpenForm(text, exact, nullptr));
    EXPECT_EQ(text, QStringLiteral("  DC "));
    // The box was unticked in the dialog, so the flag turns from false to true.
    EXPECT_TRUE(exact);

    // An empty phrase confirmed with OK comes back empty.
    WhenModal<TfmCapLine>([](TfmCapLine* form) {
        form->edText->clear();
        form->btOK->click();
    });
    EXPECT_TRUE(TfmCapLine::OpenForm(text, exact, nullptr));
    EXPECT_EQ(text, QString());
}

// The text and the box are both changed before Cancel, so a dialog that wrote back too early would
// be caught. reject() has to give the same answer as the button.
TEST(CapLineTest, CancelLeavesBothValues)
{
    QString text = QStringLiteral("X-Men");
    bool exact = true;
    WhenModal<TfmCapLine>([](TfmCapLine* form) {
        EXPECT_FALSE(form->ckExactCopyAtStart->isChecked());
        form->edText->setText(QStringLiteral("changed"));
        form->ckExactCopyAtStart->setChecked(true);
        form->btCancel->click();
    });
    EXPECT_FALSE(TfmCapLine::OpenForm(text, exact, nullptr));
    EXPECT_EQ(text, QStringLiteral("X-Men"));
    EXPECT_TRUE(exact);

    WhenModal<TfmCapLine>([](TfmCapLine* form) { form->reject(); });
    EXPECT_FALSE(TfmCapLine::OpenForm(text, exact, nullptr));
    EXPECT_EQ(text, QStringLiteral("X-Men"));
}

TEST(CapLineTest, PhraseListLinesAreEditedInPlace)
{
    // A reference to the program-wide list, not a copy. The original lines are kept and put back
    // at the end so that other tests find them unchanged.
    QStringList& lines = TCapitals::Phrases().Lines();
    const QStringList saved = lines;
    lines = {QStringLiteral("of"), QStringLiteral("*iZombie")};

    WhenModal<TfmCapLine>([](TfmCapLine* form) {
        // The asterisk of "*iZombie" is not part of the text shown; it appears as the unticked
        // box. Ticking the box therefore removes it from the line.
        EXPECT_EQ(form->edText->text(), QStringLiteral("iZombie"));
        EXPECT_FALSE(form->ckExactCopyAtStart->isChecked());
        form->ckExactCopyAtStart->setChecked(true);
        form->btOK->click();
    });
    EXPECT_TRUE(EditCapPhrase(1, nullptr));
    EXPECT_EQ(lines.at(1), QStringLiteral("iZombie"));

    WhenModal<TfmCapLine>([](TfmCapLine* form) {
        form->edText->setText(QStringLiteral("DC"));
        form->ckExactCopyAtStart->setChecked(false);
        form->btOK->click();
    });
    // Index -1 appends a new line instead of replacing one. With the box unticked "DC" is stored
    // as "*DC".
    EXPECT_TRUE(EditCapPhrase(-1, nullptr));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("of"), QStringLiteral("iZombie"), QStringLiteral("*DC")}));

    WhenModal<TfmCapLine>([](TfmCapLine* form) { form->btCancel->click(); });
    EXPECT_FALSE(EditCapPhrase(0, nullptr));
    EXPECT_EQ(lines.size(), 3);
    lines = saved;
}

} // namespace
