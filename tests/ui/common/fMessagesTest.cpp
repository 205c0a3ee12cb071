/*
 * Tests the window that lists messages, from the parsing of a line to the size of the window and
 * its answer. A line has the form state#text, and the state picks the icon. The window grows with
 * its rows up to 25 and scrolls beyond that. OpenForm answers true for OK and false when the
 * window is closed, and the Help button needs a topic and passes it to the installed handler.
 */
#include "ui/common/fMessages.h"

#include "support/GlobalPrefsScope.h"
#include "support/ModalDialogs.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using ik::test::WhenModal;

// The part before the first # must match a known state exactly, including its case. An unknown
// state gives icon -1 and is still cut off, while a line without # is kept whole. Later hashes
// belong to the text, as in "Issue #12".
TEST(MessageListTest, LinesSplitAtTheFirstHash)
{
    const struct {
        const char* line;
        int icon;
        const char* text;
    } cases[] = {
        {"error#Cannot read cover.jpg", 0, "Cannot read cover.jpg"},
        {"warning#Issue #12 has no date", 1, "Issue #12 has no date"},
        {"info#Done", 2, "Done"},
        {"note#Unknown state", -1, "Unknown state"},
        {"Plain line", -1, "Plain line"},
        {"#", -1, ""},
        {"Error#Case matters", -1, "Case matters"},
    };
    for (const auto& c : cases) {
        const TMessageLine line = TfmMessages::ParseMessageLine(QString::fromUtf8(c.line));
        EXPECT_EQ(line.icon, c.icon) << c.line;
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.line;
    }
    EXPECT_FALSE(TfmMessages::StateIcon(1).isNull());
    // The known states have the icons 0 to 2, so 3 must give an empty icon.
    EXPECT_TRUE(TfmMessages::StateIcon(3).isNull());
}

TEST(MessageListTest, FortyLinesOpenTwentyFiveRowsTallAndScroll)
{
    ik::test::GlobalPrefsScope prefs;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("warning#Line %1").arg(i);
    WhenModal<TfmMessages>([](TfmMessages* form) {
        EXPECT_EQ(form->VisibleRows(), 25);
        EXPECT_EQ(form->tlMessages->rowCount(), 40);
        EXPECT_EQ(form->tlMessages->item(0, 0)->text(), QStringLiteral("Line 0"));
        EXPECT_FALSE(form->tlMessages->item(0, 0)->icon().isNull());
        EXPECT_GT(form->mRowHeight, 0);
        // Each visible row counts its height plus 2 pixels. With a row height of 20 that makes 25
        // * 22 = 550, to which the button panel and another 20 are added.
        EXPECT_EQ(form->height(), 25 * (2 + form->mRowHeight) + form->paButtons->height() + 20);
        EXPECT_GT(form->tlMessages->verticalScrollBar()->maximum(), 0);
        EXPECT_FALSE(form->btHelp->isVisible());
        EXPECT_EQ(form->btOK->x(), qRound(form->width() / 2.0 - form->btOK->width() / 2.0));
        form->btOK->click();
    });
    EXPECT_TRUE(TfmMessages::OpenForm(lines, QStringLiteral("Import"), nullptr, QString()));

    QString asked;
    // The handler writes to a local variable, so it has to be removed before the test ends.
    TfmMessages::SetHelpHandler([&asked](const QString& topic) { asked = topic; });
    WhenModal<TfmMessages>([](TfmMessages* form) {
        EXPECT_TRUE(form->btHelp->isVisible());
        // Help must leave the window open: the close() that follows is what ends it, with false as
        // the answer.
        form->btHelp->click();
        form->close();
    });
    EXPECT_FALSE(TfmMessages::OpenForm({QStringLiteral("info#One")}, QStringLiteral("Import"), nullptr,
                                       QStringLiteral("import-results")));
    EXPECT_EQ(asked, QStringLiteral("import-results"));
    TfmMessages::SetHelpHandler(nullptr);
}

} // namespace
