// A termination signal (log-out, shut-down) while a person edits a comic:
// the program ends either way, keeps what was typed, saves the collection
// and leaves no lock behind.
#include "ProgramJourney.h"

#include "app/cInstanceChecker.h"
#include "services/ProductInfo.h"
#include "services/cComicPrefs.h"
#include "ui/common/fURLMessage.h"
#include "ui/edit/fComicPages.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <csignal>

namespace {

using namespace ik::test;

class TerminationSignalsTest : public ProgramJourneyTest {
protected:
    void SetUp() override { StartOn(3, true); }

    // Opens the first comic, types a new title, runs the case's steps and
    // sends the signal when they say.
    int Run(const QString& title, const std::function<void(TfmComic*, std::function<void()> signal)>& steps)
    {
        const auto signal = [this] {
            signalled = true;
            std::raise(SIGTERM); // as at log-out
        };
        return RunEditing(0, [&](TfmComic* screen) {
            QLineEdit* edit = screen->mMainPage->edTitle;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, title);
            steps(screen, signal);
        });
    }

    void ExpectEndedInOrder()
    {
        EXPECT_TRUE(signalled);
        EXPECT_EQ(Prefs, nullptr) << "the settings were freed and saved";
        EXPECT_FALSE(QFileInfo::exists(TInstanceChecker::LockFilePath(ProductInfo::kProductTitle)));
        EXPECT_FALSE(QFileInfo::exists(TLockFile::GetLockFileName(collection))) << "the collection's lock is gone";
    }
    QStringList SavedTitles() const { return ik::test::Titles(ReadCollection(collection)); }

    bool signalled = false;
};

// Nobody is there to answer: the screen's changes are kept, not asked about.
TEST_F(TerminationSignalsTest, ASignalWithChangesOnTheEditScreenKeepsThemAndEnds)
{
    const QString title = QStringLiteral("Kept at log-out");
    EXPECT_EQ(Run(title, [](TfmComic*, const std::function<void()>& signal) { signal(); }), 0);
    ExpectEndedInOrder();
    EXPECT_EQ(SavedTitles().count(title), 1) << SavedTitles().join(QLatin1Char('|')).toStdString();
}

// The person pressed Cancel and the question waits: the signal ends the
// program at once (once is enough) and keeps the changes nobody dropped.
TEST_F(TerminationSignalsTest, ASignalWhileTheCancelQuestionIsUpKeepsTheChangesAndEnds)
{
    const QString title = QStringLiteral("Kept with the question up");
    bool asked = false;
    const int result = Run(title, [&asked](TfmComic* screen, const std::function<void()>& signal) {
        When([] { return ActiveModal<TfmURLMessage>() != nullptr; },
             [&asked, signal] {
                 asked = true;
                 signal();
             });
        QTest::mouseClick(screen->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(asked);
    ExpectEndedInOrder();
    EXPECT_EQ(SavedTitles().count(title), 1) << SavedTitles().join(QLatin1Char('|')).toStdString();
}

// No to "cancel changes?" keeps the screen and what it shows; a signal then
// keeps the changes too.
TEST_F(TerminationSignalsTest, NoToTheCancelQuestionThenASignalKeepsTheChanges)
{
    const QString title = QStringLiteral("Kept after No");
    bool stillOpen = false;
    const int result = Run(title, [&stillOpen](TfmComic* screen, const std::function<void()>& signal) {
        When([] { return ActiveModal<TfmURLMessage>() != nullptr; },
             [&stillOpen, signal] {
                 QTest::mouseClick(ActiveModal<TfmURLMessage>()->btNo, Qt::LeftButton);
                 When([] { return ActiveModal<TfmComic>() != nullptr; },
                      [&stillOpen, signal] {
                          stillOpen = true;
                          signal();
                      });
             });
        QTest::mouseClick(screen->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stillOpen);
    ExpectEndedInOrder();
    EXPECT_EQ(SavedTitles().count(title), 1) << SavedTitles().join(QLatin1Char('|')).toStdString();
}

// An unchanged comic leaves as Cancel would: nothing is written to it.
TEST_F(TerminationSignalsTest, ASignalWithoutChangesLeavesTheComicAsItWas)
{
    const QStringList before = SavedTitles();
    EXPECT_EQ(Run(QString(), [](TfmComic*, const std::function<void()>& signal) { signal(); }), 0);
    ExpectEndedInOrder();
    EXPECT_EQ(SavedTitles(), before);
}

} // namespace
