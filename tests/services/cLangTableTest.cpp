// Translation tables and the dispatcher: the lookup rule, switching languages
// and back, and tables that come and go.
#include "services/cLangFile.h"
#include "services/cLangTable.h"
#include "services/dLocalisation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two tables' texts in two languages besides English.
TLangFile TwoLanguages()
{
    // The gaps are what the tests use: Alpha has an empty text in 2 and no caption in 3, "bye" is
    // in neither language, and Beta has nothing in 3.
    return TLangFile::Parse("[Languages]\n2=Deutsch\n3=Nederlands\n"
                            "[Alpha:2]\nhello=Hallo\nempty=\ncaption:laName=Name (de)\n"
                            "[Alpha:3]\nhello=Hoi\n"
                            "[Beta:2]\nyes=Ja\n");
}

TEST(LangTable, LookupTakesTheActiveLanguageThenEnglishThenNothing)
{
    TLangDispatcher dispatcher;
    TLangTable table(QStringLiteral("Alpha"), &dispatcher);
    table.AddText("hello", "Hello");
    table.AddText("empty", "Empty in English");
    table.AddText("bye", "Bye\\nfor now");
    table.SetDesignText(TLangSection::Captions, "laName", "Name");
    dispatcher.LoadAll(TwoLanguages(), QStringLiteral("test.sib"));

    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(table.GetText("hello"), "Hallo");
    EXPECT_EQ(table.GetText("empty"), "Empty in English") << "an empty translation falls back to English";
    EXPECT_EQ(table.GetText("bye"), "Bye\\nfor now") << "a key the language lacks falls back to English";
    // The fallback to English comes with the line break made: the backslash and n of the design
    // text turn into one newline, while GetText above leaves them as they are.
    EXPECT_EQ(table.GetTextWithBreaks("bye"), "Bye\nfor now");
    EXPECT_EQ(table.GetText("unknown"), "");
    EXPECT_EQ(table.Text(TLangSection::Captions, "laName"), "Name (de)");
    EXPECT_EQ(table.Text(TLangSection::Hints, "laName"), "") << "sections are apart";
    // GetText looks in the Strings section only, so a key that exists just as a caption is not
    // found.
    EXPECT_EQ(table.GetText("laName"), "");

    dispatcher.SetActiveLanguage(3);
    EXPECT_EQ(table.GetText("hello"), "Hoi");
    // Language 3 has no such caption, so the English design text shows. The fallback never passes
    // through the language that was active before, which would have given "Name (de)".
    EXPECT_EQ(table.Text(TLangSection::Captions, "laName"), "Name");
}

TEST(LangTable, SwitchingReachesEveryTableAndSwitchingBackRestoresEnglish)
{
    TLangDispatcher dispatcher;
    TLangTable alpha(QStringLiteral("Alpha"), &dispatcher);
    TLangTable beta(QStringLiteral("Beta"), &dispatcher);
    alpha.AddText("hello", "Hello");
    beta.AddText("yes", "Yes");
    dispatcher.LoadAll(TwoLanguages(), QStringLiteral("test.sib"));
    // English leads the list although the file does not name it, so a language's position here is
    // its number minus one.
    EXPECT_EQ(dispatcher.LanguageNames(), (QStringList{"English", "Deutsch", "Nederlands"}));
    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);

    // Every table has switched before the first handler runs.
    QStringList seen;
    // Each handler reads the other table, which makes the order visible. If a table ran its
    // handlers right after its own switch, Alpha's would still read "Yes" from Beta instead of
    // "Ja".
    alpha.AddChangeLanguageHandler([&] { seen << "alpha:" + beta.GetText("yes"); });
    beta.AddChangeLanguageHandler([&] { seen << "beta:" + alpha.GetText("hello"); });

    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(alpha.ActiveLanguage(), 2);
    EXPECT_EQ(seen, (QStringList{"alpha:Ja", "beta:Hallo"}));

    dispatcher.SetActiveLanguage(1);
    EXPECT_EQ(alpha.GetText("hello"), "Hello");
    EXPECT_EQ(beta.GetText("yes"), "Yes");
}

TEST(LangTable, UnknownLanguageIsRefusedAndEnglishTakesItsPlace)
{
    TLangDispatcher dispatcher;
    TLangTable table(QStringLiteral("Alpha"), &dispatcher);
    dispatcher.LoadAll(TwoLanguages(), QString());
    dispatcher.SetActiveLanguage(3);
    int fired = 0;
    table.AddChangeLanguageHandler([&] { ++fired; });

    // With English, 2 and 3 loaded, 4 is the first number past the end; 0 and -1 lie below the
    // first.
    for (const int bad : {0, -1, 4}) {
        EXPECT_THROW(dispatcher.SetActiveLanguage(bad), ELanguageError) << bad;
        EXPECT_EQ(dispatcher.ActiveLanguage(), 3) << "a refused number changes nothing";
    }
    EXPECT_EQ(fired, 0);
    // ActivateLanguage does not throw for an unknown number. It falls back to English and returns
    // the number that took effect, so 7 gives 1. This is a real switch from 3 to 1, hence the
    // single handler call counted below.
    EXPECT_EQ(ActivateLanguage(dispatcher, 7), 1);
    EXPECT_EQ(table.ActiveLanguage(), 1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(ActivateLanguage(dispatcher, 2), 2);
}

TEST(LangTable, LateTablesTakeTheLoadedTextsAndTheActiveLanguage)
{
    TLangDispatcher dispatcher;
    dispatcher.LoadAll(TwoLanguages(), QStringLiteral("test.sib"));
    dispatcher.SetActiveLanguage(2);
    // Made without a name or dispatcher. Register supplies both later, and with them the texts
    // already loaded and the language already active.
    TLangTable late;
    late.AddText("hello", "Hello");
    late.Register(QStringLiteral("Alpha"), &dispatcher);
    EXPECT_EQ(late.GetText("hello"), "Hallo");

    // A new file replaces the old texts; a language it lacks leaves English.
    dispatcher.LoadAll(TLangFile::Parse("[Languages]\n2=Svenska\n[Alpha:2]\nbye=Hej da\n"), QStringLiteral("new.sib"));
    // The active language is kept by number, not by name: 2 exists in the new file too, though it
    // is now Svenska. The old "Hallo" is gone, so the lookup below ends in English.
    EXPECT_EQ(dispatcher.ActiveLanguage(), 2);
    EXPECT_EQ(late.GetText("hello"), "Hello");
    EXPECT_EQ(dispatcher.FileName(), "new.sib");
    dispatcher.LoadAll(TLangFile::Parse(""), QString());
    // An empty file leaves English alone, so 2 is no longer valid and the dispatcher goes back to
    // 1.
    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);
    EXPECT_EQ(dispatcher.LanguageCount(), 1);
}

TEST(LangTable, TablesAndDispatcherMayGoInEitherOrder)
{
    auto dispatcher = std::make_unique<TLangDispatcher>();
    TLangTable second(QStringLiteral("Beta"), dispatcher.get());
    auto later = std::make_unique<TLangTable>(QStringLiteral("Alpha"), dispatcher.get());
    dispatcher->LoadAll(TwoLanguages(), QString());

    // A handler that frees a table whose handlers have not run yet.
    bool laterRan = false;
    // Beta was registered before Alpha, so this handler runs while Alpha's is still waiting. The
    // round must notice that the table has gone, or it would call into freed memory.
    second.AddChangeLanguageHandler([&] { later.reset(); });
    later->AddChangeLanguageHandler([&] { laterRan = true; });
    dispatcher->SetActiveLanguage(2);
    EXPECT_EQ(later, nullptr);
    EXPECT_FALSE(laterRan);
    // A table takes itself off the dispatcher's list when it is freed, which leaves Beta alone.
    EXPECT_EQ(dispatcher->Tables().size(), 1);

    // A handler that frees its own table ends that table's handlers.
    auto self = std::make_unique<TLangTable>(QStringLiteral("Gamma"), dispatcher.get());
    int afterFree = 0;
    // Here the table that owns the running handler is destroyed during the call, so the loop over
    // its handlers must not touch the table again once the call returns.
    self->AddChangeLanguageHandler([&] { self.reset(); });
    self->AddChangeLanguageHandler([&] { ++afterFree; });
    dispatcher->SetActiveLanguage(1);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(afterFree, 0);

    dispatcher->SetActiveLanguage(2);
    dispatcher.reset();
    // When the dispatcher goes first, it clears the pointer its tables hold to it, so none is left
    // dangling.
    EXPECT_EQ(second.Dispatcher(), nullptr);
    // The English text is added after the dispatcher has gone and still does not win: the table
    // keeps its loaded texts and language 2.
    second.AddText("yes", "Yes");
    EXPECT_EQ(second.GetText("yes"), "Ja") << "the last language stays when the dispatcher goes";
}

TEST(LangTable, HandlersCanBeRemoved)
{
    TLangDispatcher dispatcher;
    TLangTable table(QStringLiteral("Alpha"), &dispatcher);
    dispatcher.LoadAll(TwoLanguages(), QString());
    int a = 0;
    int b = 0;
    const int idA = table.AddChangeLanguageHandler([&] { ++a; });
    table.AddChangeLanguageHandler([&] { ++b; });
    dispatcher.SetActiveLanguage(2);
    table.RemoveChangeLanguageHandler(idA);
    dispatcher.SetActiveLanguage(1);
    // Both handlers count the switch to 2, but only b counts the switch back to 1.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

} // namespace
