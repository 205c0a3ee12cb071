// The letters items file under in the first-letter list: the quick rule for
// plain ASCII texts against the general one, and the letter values kept
// while a count runs.
#include "model/LookupFixtures.h"
#include "model/cFirstLetters.h"
#include "model/cLookupLists.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

using namespace ik::test;
using namespace MetaFieldID;

namespace {

// The reference answer in two steps: pick the character that counts, then map it to its group. The
// quick rule must agree with this for any text tried below.
QString GeneralRule(const QString& text)
{
    return GroupedFirstLetter(FirstLetterCharacter(text));
}

TEST(FirstLettersTest, QuickRuleGivesWhatTheGeneralRuleGives)
{
    // The texts gather where the two rules could part: null and empty strings, blanks inside and
    // outside ASCII, letters with accents, ligatures, foreign digits and a character made of two
    // UTF-16 units.
    QStringList texts = {QString(),
                         QStringLiteral(""),
                         QStringLiteral("   "),
                         QStringLiteral("\t\n\r\v\f x-men"),
                         QStringLiteral("batman"),
                         QStringLiteral("Zot!"),
                         QStringLiteral("1602"),
                         QStringLiteral("  9 lives"),
                         QStringLiteral("#1 Fan"),
                         QStringLiteral("'Mazing Man"),
                         QStringLiteral("_under"),
                         QStringLiteral("~tilde"),
                         QStringLiteral("The Spirit"),
                         QStringLiteral("Spirit, The"),
                         QString::fromUtf8("éclair"),
                         QString::fromUtf8("Élan"),
                         QString::fromUtf8("ñandu"),
                         QString::fromUtf8("Ωmega"),
                         QString::fromUtf8("ßeta"),
                         QString::fromUtf8("ﬁnal"),
                         QString::fromUtf8("\u00A0bare"),
                         QString::fromUtf8("\u2003 em"),
                         QString::fromUtf8("\u00A0 "),
                         QString::fromUtf8("\u0661\u0662 digits"),
                         QString::fromUtf8("½ half"),
                         QString::fromUtf8("😀 face"),
                         QString::fromUtf8(" \u00A0"),
                         QStringLiteral("a\u00A0")};
    // Every ASCII character first, alone, after blanks and before more text.
    for (char16_t c = 0; c < 128; ++c) {
        // Built from the code unit and not from a C string, so that the character 0 also gives a
        // text of length one.
        const QString one(QChar{c});
        // Four forms for each of the 128 characters, 512 texts in all. The last form ends in a
        // non-ASCII letter, so the text as a whole is not plain ASCII although its beginning is.
        texts << one << QStringLiteral("  ") + one << one + QStringLiteral("bc") << QStringLiteral("\t") + one + QString::fromUtf8("é");
    }
    for (const QString& text : texts)
        EXPECT_EQ(FirstLetterOfText(text), GeneralRule(text)) << text.toStdString();

    // What the rules give, for a few.
    EXPECT_EQ(FirstLetterOfText(QStringLiteral("  x-men")), QStringLiteral("X"));
    // Fixed answers are needed beside the comparison, which would also hold if both rules were
    // wrong in the same way.
    EXPECT_EQ(FirstLetterOfText(QStringLiteral("1602")), QStringLiteral("0-9"));
    EXPECT_EQ(FirstLetterOfText(QStringLiteral("#1 Fan")), QStringLiteral("-..-"));
    EXPECT_EQ(FirstLetterOfText(QString::fromUtf8("\u00A0bare")), QStringLiteral("B"));
    EXPECT_EQ(FirstLetterOfText(QString::fromUtf8("éclair")), QString::fromUtf8("É"));
    EXPECT_TRUE(FirstLetterOfText(QStringLiteral(" \t ")).isEmpty());
}

class FirstLetterScopeTest : public ::testing::Test {
protected:
    // The letters of a few titles counted, in a scope or not; the counts
    // by letter name.
    std::map<QString, int> CountLetters(bool inScope)
    {
        TDataField* letterField = mRoot.Field(dfDynGenericFirstLetter);
        // The list is shared by all counts of a test, so the numbers of an earlier run have to be
        // reset before a new one.
        mRoot.DynLetterList()->InitRefCount();
        // The optional lets the scope be opened on request and still last to the end of the
        // function, so the counts are also read while it is open.
        std::optional<TFirstLetterLookupScope> scope;
        if (inScope)
            scope.emplace(mRoot.DynLetterList());
        // Raised by the items that file under no letter; it enters the result under the empty
        // name.
        int none = 0;
        for (TLookupTestItem* item : mItems)
            item->AddLookupRefCount(letterField, false, true, false, none);
        std::map<QString, int> counts;
        counts[QString()] = none;
        for (TDataItem* entry : *mRoot.DynLetterList())
            counts[static_cast<TLookupItem*>(entry)->DisplayName()] = static_cast<TLookupItem*>(entry)->RefCount();
        return counts;
    }

    TLookupTestRoot mRoot;
    std::vector<TLookupTestItem*> mItems;
};

TEST_F(FirstLetterScopeTest, CountInScopeMatchesPlainCount)
{
    mRoot.SetFirstLetterFieldID(kTitleFieldID);
    for (const char* title : {"batman", "Blue", "1602", "#1", "", "éclair", "Élan", "zot", "~"})
        mItems.push_back(mRoot.AddLookupItem(QString::fromUtf8(title)));
    // Both runs use the same items and the same letter list, so the maps can differ only through
    // the scope.
    const auto plain = CountLetters(false);
    EXPECT_EQ(CountLetters(true), plain);
    // The pairs show the grouping: batman and Blue ignore case, #1 and the tilde share the group
    // of signs, and éclair and Élan keep their accent. The empty title is the one without a
    // letter.
    EXPECT_EQ(plain.at(QStringLiteral("B")), 2);
    EXPECT_EQ(plain.at(QStringLiteral("-..-")), 2);
    EXPECT_EQ(plain.at(QString::fromUtf8("É")), 2);
    EXPECT_EQ(plain.at(QString()), 1);
}

TEST_F(FirstLetterScopeTest, KeepsOnlyTheListItWasMadeFor)
{
    TSortLookupList& letters = *mRoot.DynLetterList();
    TSortLookupList other(&mRoot, &mRoot);
    TLookupItem* a = nullptr;
    {
        const TFirstLetterLookupScope scope(&letters);
        // The call names the list but not the scope, so an open scope is found without being
        // passed along.
        a = TFirstLetterLookupScope::LetterItem(letters, QStringLiteral("A"));
        EXPECT_EQ(TFirstLetterLookupScope::LetterItem(letters, QStringLiteral("A")), a);
        // Another list answers for itself.
        TLookupItem* otherA = TFirstLetterLookupScope::LetterItem(other, QStringLiteral("A"));
        // Same letter, different list: handing out the remembered item here would count into the
        // wrong list.
        EXPECT_NE(otherA, a);
        EXPECT_EQ(other.IndexOf(otherA) >= 0, true);
        // Joined letters are looked up each time.
        EXPECT_EQ(TFirstLetterLookupScope::LetterItem(letters, QStringLiteral("AB")),
                  letters.GetLookupItemByName(QStringLiteral("AB")));
    }
    // The end of the scope forgets what it remembered but leaves the letter in the list.
    EXPECT_EQ(letters.IndexOf(a) >= 0, true);
    // Out of the scope the list itself answers again.
    letters.ClearAndFree();
    // The list was emptied, so the pointer in a must not be used any more. The new item is checked
    // by list and name, not against a, because its address may be the same.
    TLookupItem* fresh = TFirstLetterLookupScope::LetterItem(letters, QStringLiteral("A"));
    EXPECT_EQ(letters.IndexOf(fresh) >= 0, true);
    EXPECT_EQ(fresh->DisplayName(), QStringLiteral("A"));
}

} // namespace
