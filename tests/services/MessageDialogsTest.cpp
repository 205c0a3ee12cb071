// Message templates and the message hooks the logic libraries call.
#include "services/MessageDialogs.h"

#include <gtest/gtest.h>

// Filling in one pass means that inserted text is not scanned again: "/x/%s" put into the first
// place keeps its own %s, and the second argument goes to the pattern's second place. Places
// without an argument stay as they are, and %d is not a place.
TEST(MessageDialogsTest, TemplatesBreakLinesAndFillPlacesInOnePass)
{
    struct TCase {
        QString pattern;
        std::vector<QString> arguments;
        QString expected;
    };
    const TCase cases[] = {
        {"Backup folder %s not found.\\nUsed %s instead.", {"/a/", "/b/"}, "Backup folder /a/ not found.\nUsed /b/ instead."},
        // An argument that holds a place or a backslash-n stays as it is.
        {"%s and %s", {"/x/%s", "y\\n"}, "/x/%s and y\\n"},
        {"%s %s %s", {"one"}, "one %s %s"},
        {"100% sure %d", {"x"}, "100% sure %d"},
    };
    for (const TCase& c : cases) {
        QString result;
        // A braced list has its length fixed when compiled, so each argument count needs its own
        // call. Cases must hold one or two arguments.
        if (c.arguments.size() == 1)
            result = FormatMessageTemplate(c.pattern, {c.arguments[0]});
        else
            result = FormatMessageTemplate(c.pattern, {c.arguments[0], c.arguments[1]});
        EXPECT_EQ(result, c.expected) << c.pattern.toStdString();
    }
}

TEST(MessageDialogsTest, QuestionsAnswerNoUntilAWindowAnswers)
{
    EXPECT_EQ(AskYesNo("Remove?"), mrNo);
    QString asked;
    SetYesNoHandler([&asked](const QString& text) {
        asked = text;
        return mrYes;
    });
    EXPECT_EQ(AskYesNo("Remove?"), mrYes);
    EXPECT_EQ(asked, QStringLiteral("Remove?"));
    // The handler refers to a local variable, so it must be removed before the test returns.
    SetYesNoHandler(nullptr);

    QString shown;
    ShowInfoMessage("not shown");
    SetInfoMessageHandler([&shown](const QString& text) { shown = text; });
    ShowInfoMessage("shown");
    SetInfoMessageHandler(nullptr);
    EXPECT_EQ(shown, QStringLiteral("shown"));
}

TEST(MessageButtonsTest, FlagsChooseTheButtons)
{
    // The value 5 contains both 1 and 4 and gives OkCancel, so 1 wins over 4. A value with
    // neither, such as 2, falls back to OK alone.
    const struct {
        int flags;
        TMessageButtons buttons;
    } cases[] = {
        {0, TMessageButtons::OkAlone},
        {1, TMessageButtons::OkCancel},
        {4, TMessageButtons::YesNo},
        {5, TMessageButtons::OkCancel},
        {2, TMessageButtons::OkAlone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageButtonsForFlags(c.flags), c.buttons) << c.flags;
}
