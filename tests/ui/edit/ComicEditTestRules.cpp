// The comic screen's rules without a window: caption pieces, the three-state
// flags on two radio buttons, money texts, issue stepping, and which
// addresses the screen hands to the desktop.
#include "model/cData.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "storage/cBookItem.h"
#include "support/FormatSettingsScope.h"
#include "support/QStringPrinter.h"
#include "ui/edit/fComicRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

TEST(ComicEditRulesTest, CaptionIssueTextByIssueDisplay)
{
    struct TCase {
        int issueNr;
        const char* variant;
        int display;
        const char* text;
    };
    // Displays 0 to 3 put nothing, a blank, a hyphen or a slash between number and variant, and
    // values outside that range, such as 4 and -1, join them directly. The separator needs both
    // parts: an empty variant gives "12", a missing number gives "B". Issue 0 is a real number and
    // is shown.
    const TCase cases[] = {
        {12, "A", 0, "12A"},  {12, "A", 1, "12 A"}, {12, "A", 2, "12-A"}, {12, "A", 3, "12/A"},
        {12, "A", 4, "12A"},  {12, "A", -1, "12A"}, {12, "", 2, "12"},    {kNoIssueNr, "B", 1, "B"},
        {kNoIssueNr, "", 1, ""}, {0, "", 0, "0"},   {-3, "x", 2, "-3-x"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ComicCaptionIssueText(c.issueNr, c.variant, c.display), c.text) << c.text;

    // Without a series the issue number 5 is left out, so nothing remains. The last number appears
    // in brackets only above 1: 4 gives "(4)", 1 gives nothing.
    EXPECT_EQ(ComicCaptionBody({"", 5, "", "", 1}, 0), "");
    EXPECT_EQ(ComicCaptionBody({"", 5, "", "Title", 4}, 0), "Title (4)");
    EXPECT_EQ(ComicCaptionBody({"S", kNoIssueNr, "", "", 1}, 0), "S");
    // Mode 2 gives a fixed caption and ignores the series, issue and title passed with it.
    EXPECT_EQ(ComicFormCaption(2, {"S", 1, "", "T", 3}, 0), "Edit Multiple Comics");
    // All the pieces together show the order and the separators: series, "#" and issue, a dash
    // before the title, then the count.
    EXPECT_EQ(ComicFormCaption(0, {"S", 1, "", "T", 3}, 0), "Add Comic S #1 - T (3)");
    EXPECT_EQ(ComicFormCaption(0, {"", kNoIssueNr, "", "", 1}, 0), "Add Comic") << "no trailing space";
}

TEST(ComicEditRulesTest, ThreeStateFlagsOnTwoRadioButtons)
{
    struct TCase {
        int state;
        TRadioOrder order;
        int index;
    };
    // The order of the buttons swaps the indexes of yes and no, while grayed stays -1 in both,
    // meaning that neither button is chosen.
    const TCase cases[] = {
        {cbChecked, TRadioOrder::YesFirst, 0}, {cbUnchecked, TRadioOrder::YesFirst, 1},
        {cbGrayed, TRadioOrder::YesFirst, -1}, {cbChecked, TRadioOrder::NoFirst, 1},
        {cbUnchecked, TRadioOrder::NoFirst, 0}, {cbGrayed, TRadioOrder::NoFirst, -1},
        // A damaged value is never shown as a choice.
        {7, TRadioOrder::YesFirst, -1},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(RadioIndexOfState(static_cast<TCheckBoxState>(c.state), c.order), c.index) << c.state;
        // Only a real choice is turned back into its state. The index -1 stands for grayed and for
        // damaged values alike, so 7 could not come back as 7.
        if (c.index >= 0) {
            EXPECT_EQ(StateOfRadioIndex(c.index, c.order), c.state);
        }
    }
    // No choice is "not given", never "no".
    EXPECT_EQ(StateOfRadioIndex(-1, TRadioOrder::YesFirst), cbGrayed);
    EXPECT_EQ(StateOfRadioIndex(-1, TRadioOrder::NoFirst), cbGrayed);
}

TEST(ComicEditRulesTest, MoneyTextsOfTheEdits)
{
    FormatSettingsScope scope;
    // The expected texts below are written with a comma, so the separator is set here and does not
    // depend on the machine's locale.
    AppFormatSettings().decimalSeparator = QLatin1Char(',');
    // No price and a price of zero are different values: the first gives an empty edit, the second
    // "0,00".
    EXPECT_EQ(MoneyEditText(kNoPrice), "");
    EXPECT_EQ(MoneyEditText(0), "0,00");
    EXPECT_EQ(MoneyEditText(39900), "3,99");
    // Amounts count ten-thousandths, so 12345 is 1.2345 and is shown as "1,23". The next one,
    // 12350, lies exactly halfway and goes up to "1,24".
    EXPECT_EQ(MoneyEditText(12345), "1,23");
    EXPECT_EQ(MoneyEditText(12350), "1,24");
    EXPECT_EQ(MoneyEditText(-20000), "-2,00");
    // The largest amount ends in ,5807 and still rounds up to ,58. Adding half a cent to the
    // 64-bit value before dividing would overflow here.
    EXPECT_EQ(MoneyEditText(INT64_MAX), "922337203685477,58");
    EXPECT_EQ(MoneyOfEditText(""), kNoPrice);
    EXPECT_EQ(MoneyOfEditText("   "), kNoPrice);
    EXPECT_EQ(MoneyOfEditText("3,99"), 39900);
    EXPECT_EQ(MoneyOfEditText(" 12 "), 120000);
    EXPECT_EQ(MoneyOfEditText("abc"), kNoPrice);
    // This text is a valid number but far too large for a 64-bit amount, so it reads as no price
    // instead of a wrapped value.
    EXPECT_EQ(MoneyOfEditText("1e300"), kNoPrice);
}

TEST(ComicEditRulesTest, IssueSteppingAndReadState)
{
    // One step up from "no issue" lands on 0, so the values around the marker never show as issue
    // numbers. The marker itself and an ordinary negative such as -1 stay as they are.
    EXPECT_EQ(SteppedIssueNr(kNoIssueNr + 1), 0);
    EXPECT_EQ(SteppedIssueNr(INT_MIN), 0);
    EXPECT_EQ(SteppedIssueNr(kNoIssueNr), kNoIssueNr);
    EXPECT_EQ(SteppedIssueNr(-1), -1);
    EXPECT_FALSE(ReadItOfTimesRead(0));
    EXPECT_FALSE(ReadItOfTimesRead(-2));
    EXPECT_TRUE(ReadItOfTimesRead(1));
    EXPECT_EQ(TimesReadOfReadIt(true), 1);
    EXPECT_EQ(TimesReadOfReadIt(false), 0);
    // The date is stamped only when all three conditions hold. Each of the next three lines turns
    // off a different one.
    EXPECT_TRUE(StampReadingDateOnReadIt(true, true, true));
    EXPECT_FALSE(StampReadingDateOnReadIt(true, true, false));
    EXPECT_FALSE(StampReadingDateOnReadIt(true, false, true));
    EXPECT_FALSE(StampReadingDateOnReadIt(false, true, true));
    // A rating marks the comic as read only when it is above 0 and the second argument allows it.
    EXPECT_TRUE(ReadItOfRating(3, true));
    EXPECT_FALSE(ReadItOfRating(3, false));
    EXPECT_FALSE(ReadItOfRating(0, true));
}

TEST(ComicEditRulesTest, OnlyWebAddressesAndExistingDocumentsAreOpened)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString document = folder.filePath("notes.txt");
    const QString program = folder.filePath("run.sh");
    const QString launcher = folder.filePath("start.desktop");
    // All three files get the same script text, so a different answer can only come from the name
    // or the permissions, not from the content.
    for (const QString& path : {document, program, launcher}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // Only this file gets the execute permission. The launcher is refused without having it, so
    // that permission cannot be the only test.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct TCase {
        QString text;
        bool web;
        bool media;
    };
    const TCase cases[] = {
        {"https://example.org/comic?id=1", true, false},
        {"http://example.org", true, false},
        {"  HTTPS://EXAMPLE.ORG/x  ", true, false},
        {"mailto:someone@example.org", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://example.org/file", false, false},
        {"file:///etc/hostname", false, false},
        {"http://", false, false},
        {"", false, false},
        {document, false, true},
        {QUrl::fromLocalFile(document).toString(), false, true},
        {folder.path(), false, true},
        {folder.filePath("missing.txt"), false, false},
        {program, false, false},
        {launcher, false, false},
        {"/bin/sh", false, false},
    };
    int opened = 0;
    // Addresses are counted here instead of being opened on the desktop. The handler refers to the
    // local counter, so it is taken out again at the end of the test.
    SetComicUrlOpener([&opened](const QUrl&) {
        ++opened;
        return true;
    });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(!WebLinkTarget(c.text).isEmpty(), c.web);
        EXPECT_EQ(!MediaLinkTarget(c.text).isEmpty(), c.media);
        const int before = opened;
        EXPECT_EQ(OpenWebLink(c.text), c.web);
        EXPECT_EQ(OpenMediaLink(c.text), c.media);
        // The count proves that a refused address never reaches the opener, which the return
        // values alone would not show.
        EXPECT_EQ(opened - before, int(c.web) + int(c.media));
    }
    SetComicUrlOpener(nullptr);
}
