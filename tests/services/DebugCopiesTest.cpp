/*
 * Passes XML, JSON and form texts through MaskDebugCopySecrets and compares the whole result.
 * Values are masked in two ways: by the name "password" in each of the three notations, and by the
 * listed secrets wherever they occur.
 */
#include "services/DebugCopies.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugCopiesTest, PasswordsAndDigestsAreMasked)
{
    // Also searched in lower case below: a listed secret is found whatever the case of its
    // letters.
    const QString digest = QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
    // The mask is eight asterisks for an empty value as for a long one, so it does not give away
    // the length. An escaped quote does not end a JSON value, and "passwordhint" shows that the
    // element name must match as a whole.
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"request envelope",
         QStringLiteral("<user>\r\n<name>me</name>\r\n<password>%1</password>\r\n</user>").arg(digest),
         QStringLiteral("<user>\r\n<name>me</name>\r\n<password>********</password>\r\n</user>")},
        {"element with attributes and other case",
         QStringLiteral("<Password type=\"md5\">abc</PASSWORD >"), QStringLiteral("<Password type=\"md5\">********</PASSWORD >")},
        {"several elements", QStringLiteral("<password>a</password><x/><password>b</password>"),
         QStringLiteral("<password>********</password><x/><password>********</password>")},
        {"empty element", QStringLiteral("<password></password>"), QStringLiteral("<password>********</password>")},
        {"json member", QStringLiteral("{\"username\":\"me\",\"password\" : \"p\\\"w\",\"create\":1}"),
         QStringLiteral("{\"username\":\"me\",\"password\" : \"********\",\"create\":1}")},
        {"form field", QStringLiteral("user=me&password=secret&x=1"), QStringLiteral("user=me&password=********&x=1")},
        {"digest elsewhere, lower case", QStringLiteral("<hash>%1</hash>").arg(digest.toLower()),
         QStringLiteral("<hash>********</hash>")},
        {"nothing to mask", QStringLiteral("<passwordhint>x</passwordhint>"), QStringLiteral("<passwordhint>x</passwordhint>")},
    };
    // The empty second entry must match nothing; otherwise the last case could not come back
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(MaskDebugCopySecrets(c.text, {digest, QString()}), c.expected) << c.what;
}

} // namespace
