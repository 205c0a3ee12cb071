// The example header line of a text import: qualifiers first, then delimiters.
#include "services/ImportSettings.h"

#include <gtest/gtest.h>

namespace {

struct TFieldNamesImportSettings : TImportSettings {
    QString getImportFormat() override { return QStringLiteral("%qSeries%q%d%qIssue%q%d%qTitle%q"); }
};

} // namespace

TEST(ImportSettingsTest, FormatTakesQualifierThenDelimiter)
{
    struct Case {
        QString qualifier, delimiter, expected;
    };
    const Case cases[] = {
        {"\"", ";", "\"Series\";\"Issue\";\"Title\""},
        {"", ",", "Series,Issue,Title"},
        {"'", "", "'Series''Issue''Title'"},
        // A qualifier holding "%d" has it replaced by the delimiter too.
        {"%d", "|", "|Series|||Issue|||Title|"},
    };
    for (const Case& c : cases) {
        TFieldNamesImportSettings settings;
        settings.mQualifier = c.qualifier;
        settings.mDelimiter = c.delimiter;
        EXPECT_EQ(settings.ImportFormat(), c.expected) << c.qualifier.toStdString();
    }
}
