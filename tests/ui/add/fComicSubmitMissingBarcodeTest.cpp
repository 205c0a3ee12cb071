// Barcodes on the comic add screen against the fake: known barcodes as a
// plain row or a series row, and an unknown one through the "Unrecognized
// Barcode" dialog: its series suggestion, the missing-barcode report that
// gives the comic its online id, and a failed report told in the message
// line while the add goes on.
#include "ComicAddScreenFixtures.h"
#include "support/QStringPrinter.h"
#include "ui/add/fComicSubmitMissingBarcode.h"
#include "ui/common/cFormPlacement.h"
#include "services/cVellorPrefs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace ik::test {
namespace {

class ComicAddBarcodes : public ComicAddScreenTest {
protected:
    void SetUp() override
    {
        ComicAddScreenTest::SetUp();
        TfmComicSubmitMissingBarcode::PrefillDialog() = [](QWidget*) { return true; };
    }
    void TearDown() override
    {
        TfmComicSubmitMissingBarcode::OnOpened() = nullptr;
        TfmComicSubmitMissingBarcode::PrefillDialog() = [](QWidget*) { return true; };
        ComicAddScreenTest::TearDown();
    }
    // The dialog, answered with the issue number typed (empty: cancelled)
    // once its suggestion is in.
    void AnswerDialog(const QString& issueNr)
    {
        TfmComicSubmitMissingBarcode::OnOpened() = [this, issueNr](TfmComicSubmitMissingBarcode& shown) {
            Answer(&shown, issueNr);
        };
    }
    void Answer(TfmComicSubmitMissingBarcode* dialog, const QString& issueNr)
    {
        QTimer::singleShot(20, dialog, [this, dialog, issueNr] {
            if (!dialog->isVisible() || !dialog->btSearch->isEnabled()) {
                Answer(dialog, issueNr);
                return;
            }
            seenSeries = dialog->edSeries->text();
            seenSeriesLocked = !dialog->edSeries->isEnabled();
            seenHeader = dialog->laHeader->text();
            if (issueNr.isEmpty()) {
                dialog->reject();
                return;
            }
            if (dialog->edSeries->text().isEmpty())
                dialog->edSeries->setText(QStringLiteral("Typed Series"));
            dialog->edIssueNo->setText(issueNr);
            dialog->btUpdate->click();
        });
    }
    QString seenSeries;
    bool seenSeriesLocked = false;
    QString seenHeader;
};

TEST_F(ComicAddBarcodes, OneIssueIsAPlainRowSeveralSeriesOneSeriesRow)
{
    Open(2);
    ASSERT_TRUE(SearchBarcode(QStringLiteral("761941300001")));
    ASSERT_EQ(Levels(), (std::vector<int>{0}));
    EXPECT_TRUE(dynamic_cast<TIssueMatch*>(screen->RowNode(0)->Match()));
    // The queue keeps the earlier scan; the newest comes first.
    ASSERT_TRUE(SearchBarcode(QStringLiteral("761941300003")));
    ASSERT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Multiple series"));
    EXPECT_TRUE(screen->RowNode(1)->mCaption.startsWith(QStringLiteral("Harbor Lights")));
    EXPECT_TRUE(screen->RowNode(0)->mNotes.contains(QStringLiteral("761941300003")));
    EXPECT_EQ(screen->RowNode(0)->CheckedChilds(), 0);
}

TEST_F(ComicAddBarcodes, AnUnknownBarcodeWithASuggestionIsReportedAndAdded)
{
    Open(2);
    AnswerDialog(QStringLiteral("3"));
    ASSERT_TRUE(SearchBarcode(FakeSuggestedBarcode()));
    EXPECT_EQ(seenSeries, QStringLiteral("Harbor Lights"));
    EXPECT_TRUE(seenSeriesLocked);
    EXPECT_TRUE(seenHeader.contains(FakeSuggestedBarcode()));
    // The report gave the comic its online id; the comic is in the collection.
    ASSERT_EQ(root->ItemList()->Count(), 1);
    auto* comic = dynamic_cast<TComic*>(root->ItemList()->getItem(0));
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->MainComicSection()->QZComicID(), 456);
    EXPECT_EQ(comic->ISBN(), FakeSuggestedBarcode());
    EXPECT_EQ(screen->laMessages->text(), QStringLiteral("1 item(s) added"));
}

TEST_F(ComicAddBarcodes, AFailedReportIsToldAndTheAddGoesOn)
{
    Open(2);
    fake.Fault("/almanex.php", QStringLiteral("missingbarcode"),
               TFaultRule{TFault::ErrorEnvelope, 500, QStringLiteral("Report refused"), 0});
    AnswerDialog(QStringLiteral("7"));
    ASSERT_TRUE(SearchBarcode(QStringLiteral("761941300077")));
    EXPECT_TRUE(seenSeries.isEmpty());
    EXPECT_FALSE(seenSeriesLocked);
    EXPECT_TRUE(screen->laMessages->property("error").toBool());
    EXPECT_TRUE(screen->laMessages->text().contains(QStringLiteral("Report refused")));
    // Without an online id nothing is added; the add-anyway row follows.
    EXPECT_EQ(root->ItemList()->Count(), 0);
    ASSERT_EQ(screen->RowCount(), 1);
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Barcode not found"));
}

TEST_F(ComicAddBarcodes, ACancelledDialogLeavesTheAddAnywayRow)
{
    Open(2);
    AnswerDialog(QString());
    ASSERT_TRUE(SearchBarcode(QStringLiteral("761941300088")));
    EXPECT_EQ(root->ItemList()->Count(), 0);
    ASSERT_EQ(screen->RowCount(), 1);
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Barcode not found"));
    EXPECT_TRUE(screen->RowNode(0)->mNotes.contains(QStringLiteral("Report this barcode as missing")));
}

} // namespace
} // namespace ik::test

namespace ik::test {
namespace {

// The dialog opens big enough for its content whatever size was stored,
// and its report names no cover year the person did not choose.
TEST_F(ComicAddBarcodes, TheDialogShowsItsContentAndSendsNoUnchosenYear)
{
    root->GetYearList()->GetLookupItemByName(QStringLiteral("1950"));
    root->GetYearList()->GetLookupItemByName(QStringLiteral("1951"));
    // A window once saved at the size of one never laid out.
    QWidget tiny;
    tiny.setObjectName(QStringLiteral("fmComicSubmitMissingBarcode"));
    tiny.setGeometry(200, 200, 100, 30);
    TFormPlacement::SavePlacement(&tiny, Prefs->RegistryRoot() + QStringLiteral("/fmComicSubmitMissingBarcode"));
    QSize shownSize;
    QSize wanted;
    QString shownYear = QStringLiteral("unset");
    // Looked at once the suggestion is in, without blocking the dialog.
    std::function<void(TfmComicSubmitMissingBarcode*)> answer = [&](TfmComicSubmitMissingBarcode* dialog) {
        QTimer::singleShot(20, dialog, [&, dialog] {
            if (!dialog->isVisible() || !dialog->btSearch->isEnabled()) {
                answer(dialog);
                return;
            }
            shownSize = dialog->size();
            wanted = dialog->sizeHint();
            shownYear = dialog->cbYear->currentText();
            dialog->edIssueNo->setText(QStringLiteral("3"));
            dialog->btUpdate->click();
        });
    };
    TfmComicSubmitMissingBarcode::OnOpened() = [&](TfmComicSubmitMissingBarcode& shown) { answer(&shown); };
    Open(2);
    ASSERT_TRUE(SearchBarcode(FakeSuggestedBarcode()));
    EXPECT_GE(shownSize.width(), wanted.width());
    EXPECT_GE(shownSize.height(), wanted.height());
    EXPECT_EQ(shownYear, QString());
    bool reported = false;
    for (const TDecodedEnvelope& envelope : fake.Envelopes())
        if (envelope.action == QLatin1String("missingbarcode")) {
            reported = true;
            EXPECT_EQ(FakeElementText(envelope.text, QStringLiteral("coverdateyear")), QString());
        }
    EXPECT_TRUE(reported);
}

} // namespace
} // namespace ik::test

namespace ik::test {
namespace {

// A slow suggestion never holds the dialog: it takes typing and Cancel while
// the service has not answered, and the add goes on without waiting for it.
TEST_F(ComicAddBarcodes, ASlowSuggestionLeavesTheDialogTakingInput)
{
    fake.Fault("/almanex.php", QStringLiteral("seriessuggestion"), TFaultRule{TFault::Slow, 0, QString(), 6000});
    bool askingWhenShown = false;
    bool typed = false;
    TfmComicSubmitMissingBarcode::OnOpened() = [&](TfmComicSubmitMissingBarcode& shown) {
        TfmComicSubmitMissingBarcode* dialog = &shown;
        QTimer::singleShot(50, dialog, [&, dialog] {
            askingWhenShown = dialog->SuggestionRunning();
            dialog->edVariantDescription->setText(QStringLiteral("typed meanwhile"));
            typed = dialog->edVariantDescription->text() == QLatin1String("typed meanwhile");
            dialog->btCancel->click();
        });
    };
    Open(2);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(SearchBarcode(FakeSuggestedBarcode()));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(askingWhenShown);
    EXPECT_TRUE(typed);
    ASSERT_EQ(screen->RowCount(), 1);
    EXPECT_EQ(screen->RowNode(0)->mCaption, QStringLiteral("Barcode not found"));
}

// A slow report keeps the dialog live: Cancel stops it and adds nothing.
TEST_F(ComicAddBarcodes, CancelWhileTheReportIsSlowAddsNothing)
{
    fake.Fault("/almanex.php", QStringLiteral("missingbarcode"), TFaultRule{TFault::Slow, 0, QString(), 6000});
    bool reporting = false;
    // Once the suggestion is in: the report is sent, then cancelled.
    std::function<void(TfmComicSubmitMissingBarcode*)> step = [&](TfmComicSubmitMissingBarcode* dialog) {
        QTimer::singleShot(20, dialog, [&, dialog] {
            if (!dialog->isVisible() || !dialog->btSearch->isEnabled()) {
                step(dialog);
                return;
            }
            dialog->edIssueNo->setText(QStringLiteral("3"));
            dialog->btUpdate->click();
            reporting = !dialog->btUpdate->isEnabled() && dialog->isVisible();
            dialog->btCancel->click();
        });
    };
    TfmComicSubmitMissingBarcode::OnOpened() = [&](TfmComicSubmitMissingBarcode& shown) { step(&shown); };
    Open(2);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(SearchBarcode(FakeSuggestedBarcode()));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(reporting);
    EXPECT_EQ(root->ItemList()->Count(), 0);
}

} // namespace
} // namespace ik::test
