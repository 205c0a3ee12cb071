// A seldom-set text member: it answers as a plain QString member would,
// and a reference it hands out stays valid through later changes.
#include "storage/RareText.h"

#include <gtest/gtest.h>

TEST(RareTextTest, AnswersAsAPlainMemberAndItsReferencesStayValid)
{
    TRareText text;
    const QString& unset = text.Get();
    EXPECT_TRUE(unset.isEmpty());
    EXPECT_TRUE(unset.isNull()) << "an unset text is the null string, as an untouched member";
    text = QString();
    EXPECT_TRUE(text.isEmpty());

    text = QStringLiteral("first ✓");
    const QString& held = text;
    text = QStringLiteral("second");
    EXPECT_EQ(held, "second") << "the text is changed in place, not moved";
    text.clear();
    EXPECT_TRUE(held.isEmpty()) << "an emptied text keeps its place";
    text = QStringLiteral("third");
    EXPECT_EQ(held, "third");

    TRareText copy = text;
    copy = QStringLiteral("changed");
    EXPECT_EQ(text, QStringLiteral("third")) << "a copy is a text of its own";
    copy = text;
    EXPECT_TRUE(copy == text);
    EXPECT_EQ(copy.Get(), "third");
}
