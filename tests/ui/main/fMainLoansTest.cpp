// Lending and returning several comics at once, and the cover dropped on
// the details area.
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"
#include "support/ImageBytes.h"
#include "ui/edit/fDataItemImages.h"
#include "ui/main/RestWindowFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace ik::test {
namespace {

// Runs the window's lend and return commands on selections of several comics, then its cover drop,
// chart lock and affiliate address commands. A hook stands in for the loan dialog: it receives the
// loan to edit, changes it and answers true for OK or false for Cancel. The tests then compare the
// comic's current loan, the comic's own loan list and the collection's loan list, which have to
// agree after each command. The drop tests work on picture files written to a temporary folder.
constexpr TDateTime kLoanDate = 45000;
constexpr TDateTime kReturnDate = 45010;

// Gives each test a window with four comics, reached by index 0 to 3 in collection order. Several
// tests leave comic 3 unlent as the control.
class LoanCommandsTest : public ::testing::Test {
protected:
    TRestComicWindow window{{{QStringLiteral("Alpha"), 1, QStringLiteral("One")},
                             {QStringLiteral("Alpha"), 2, QStringLiteral("Two")},
                             {QStringLiteral("Alpha"), 3, QStringLiteral("Three")},
                             {QStringLiteral("Beta"), 1, QStringLiteral("Four")}}};
    TMessageCapture capture;
    TDataItem* Comic(int index) const { return window->Root()->ItemList()->getItem(index); }
    // The cast of a null loan is null too, so a null result means that the comic is not lent now.
    TLoanInfo* LoanOf(int index) const { return dynamic_cast<TLoanInfo*>(Comic(index)->LoanInfo()); }
    int LoanCount() const { return window->Root()->LoanList().Count(); }

    // Lends the comics; the dialog fills in the loan and the loan it edited is kept.
    TLoanInfo* Lend(const std::vector<TDataItem*>& comics)
    {
        // Stays null when the command never opens the dialog. The hook refers to this function's
        // locals, so a test that goes on to a command that may open the dialog must install its
        // own hook first.
        TLoanInfo* edited = nullptr;
        window->loanForm = [&](TLoanInfo* loan, int mode, bool returning) {
            // Lending comes with mode 0 and returning false; the return command passes 1 and true.
            EXPECT_EQ(mode, 0);
            EXPECT_FALSE(returning);
            loan->SetLoanDate(kLoanDate);
            loan->SetDuration(14);
            loan->SetNotes(QStringLiteral("for the holidays"));
            // The loan has its hash before the copies are made.
            EXPECT_FALSE(loan->TesselHash().isEmpty());
            edited = loan;
            return true;
        };
        SelectComics(window, comics);
        window->acLoanItemExecute();
        return edited;
    }
};

TEST_F(LoanCommandsTest, LendingThreeComicsGivesThreeLoansAlikeButEachWithItsOwnHash)
{
    TLoanInfo* edited = Lend({Comic(0), Comic(1), Comic(2)});
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(LoanCount(), 3);
    EXPECT_EQ(LoanOf(0), edited) << "the first comic gets the loan the dialog edited";
    // A set drops duplicates, so three entries at the end prove three different hashes.
    std::set<QString> hashes;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(LoanOf(i), nullptr);
        EXPECT_EQ(LoanOf(i)->Item(), Comic(i));
        EXPECT_EQ(LoanOf(i)->LoanDate(), kLoanDate);
        EXPECT_EQ(LoanOf(i)->Duration(), 14);
        EXPECT_EQ(LoanOf(i)->Notes(), QStringLiteral("for the holidays"));
        EXPECT_EQ(LoanOf(i)->Loaner(), edited->Loaner());
        hashes.insert(LoanOf(i)->TesselHash());
    }
    // The sync finds loans by their hash: three loans, three hashes.
    EXPECT_EQ(hashes.size(), 3u);
    EXPECT_EQ(LoanOf(3), nullptr);
}

TEST_F(LoanCommandsTest, LentComicsAreLeftOutAndACancelledLoanSavesNothing)
{
    Lend({Comic(0)});
    ASSERT_EQ(LoanCount(), 1);
    // Only lent comics selected: no dialog at all.
    int dialogs = 0;
    // The hook counts the call and then answers OK, so a dialog opened by mistake would show in
    // the counter and could also add a loan.
    window->loanForm = [&](TLoanInfo*, int, bool) { return ++dialogs, true; };
    SelectComics(window, {Comic(0)});
    window->acLoanItemExecute();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(LoanCount(), 1);

    // Comic 0 is already lent and comic 1 is free, so the dialog has one comic to lend. The cancel
    // must leave the count at 1 and comic 1 without a loan.
    window->loanForm = [](TLoanInfo*, int, bool) { return false; };
    SelectComics(window, {Comic(0), Comic(1)});
    window->acLoanItemExecute();
    EXPECT_EQ(LoanCount(), 1);
    EXPECT_EQ(LoanOf(1), nullptr);

    // Returning with nothing lent in the selection: no dialog either.
    window->loanForm = [&](TLoanInfo*, int, bool) { return ++dialogs, true; };
    SelectComics(window, {Comic(3)});
    window->acReturnItemExecute();
    EXPECT_EQ(dialogs, 0);
}

TEST_F(LoanCommandsTest, ReturningTwoReturnsBothAndReplacesOnlyTheFirstLoan)
{
    Lend({Comic(0), Comic(1)});
    TLoanInfo* firstLoan = LoanOf(0);
    TLoanInfo* secondLoan = LoanOf(1);
    // Hash and id are taken by value before the command, because the edited copy takes the first
    // loan's place and the old pointer must not be read afterwards.
    const QString firstHash = firstLoan->TesselHash();
    const int firstId = firstLoan->Id();
    TLoanInfo* copy = nullptr;
    window->loanForm = [&](TLoanInfo* loan, int mode, bool returning) {
        EXPECT_EQ(mode, 1);
        EXPECT_TRUE(returning);
        EXPECT_EQ(loan->Item(), nullptr) << "several comics: the copy names none";
        // Only the copy gets its return date here. The second loan must receive the same date from
        // the command, which is checked at the end.
        loan->Return(kReturnDate);
        copy = loan;
        return true;
    };
    SelectComics(window, {Comic(0), Comic(1)});
    window->acReturnItemExecute();
    ASSERT_NE(copy, nullptr);
    // A returned loan is no longer the comic's current loan but stays in the lists. With two loans
    // before the command there are still two after it, since the copy replaces the first instead
    // of being added as a third.
    EXPECT_EQ(Comic(0)->LoanInfo(), nullptr);
    EXPECT_EQ(Comic(1)->LoanInfo(), nullptr);
    EXPECT_EQ(LoanCount(), 2);
    EXPECT_EQ(window->Root()->LoanList().IndexOf(copy) >= 0, true) << "the edited copy replaced the first loan";
    EXPECT_EQ(Comic(0)->LoanList().IndexOf(copy) >= 0, true);
    EXPECT_EQ(Comic(0)->LoanList().Count(), 1);
    EXPECT_EQ(copy->Item(), Comic(0));
    EXPECT_EQ(copy->ReturnDate(), kReturnDate);
    EXPECT_EQ(copy->TesselHash(), firstHash) << "the copy keeps the loan's identity";
    EXPECT_EQ(copy->Id(), firstId);
    EXPECT_EQ(window->Root()->LoanList().IndexOf(secondLoan) >= 0, true) << "the second loan stays itself";
    EXPECT_EQ(secondLoan->ReturnDate(), kReturnDate);
}

TEST_F(LoanCommandsTest, NoCurrentComicShowsTheMessage)
{
    // Both the selection and the current row are cleared, so neither can supply a comic. Each of
    // the two commands then shows one message.
    window->Views()->tlMain->clearSelection();
    window->Views()->tlMain->setCurrentIndex({});
    window->acLoanItemExecute();
    window->acReturnItemExecute();
    ASSERT_EQ(capture.messages.size(), 2);
    EXPECT_TRUE(capture.messages.front().startsWith(QStringLiteral("No items selected")));
}

TEST_F(LoanCommandsTest, ADroppedWebpCoverIsAlwaysCopiedAsJpeg)
{
    QTemporaryDir dir;
    const QString webp = dir.filePath(QStringLiteral("cover.webp"));
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Where Qt has no WebP writer the first save fails, and PNG data is stored under the .webp
    // name instead. The test then still covers a dropped file with that ending.
    ASSERT_TRUE(picture.save(webp, "WEBP") || picture.save(webp, "PNG"));
    Prefs->SetCurrentImageFolder(dir.filePath(QStringLiteral("images/")));
    // Whatever the setting says: a link would keep the WebP file.
    Prefs->SetCoverDropAction(daLink);
    SelectComics(window, {Comic(0)});
    window->FrontCoverDrop(webp, QPoint(), false);
    const QString front = Comic(0)->FrontImageFile();
    EXPECT_TRUE(front.startsWith(dir.filePath(QStringLiteral("images/")))) << front.toStdString();
    EXPECT_TRUE(front.endsWith(QStringLiteral(".jpg"))) << front.toStdString();
    EXPECT_TRUE(QFile::exists(front));
    EXPECT_TRUE(Comic(0)->ShouldUploadUserFrontCover());
    EXPECT_TRUE(window->mDroppedFileRef.isEmpty());
}

// A dropped picture that declares 30,000 x 30,000 pixels, or a JPEG cut
// short, is refused by name before anything decodes it; the cover stays.
TEST_F(LoanCommandsTest, ADroppedPictureBombOrCutPictureIsRefusedAndTheCoverStays)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.png"));
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // The PNG only declares its size: 30,000 x 30,000 is 900 million pixels, about 3.6 GB at four
    // bytes each. The JPEG starts as a real 400 x 300 picture and loses its end.
    for (const auto& [path, bytes] : {std::pair{bomb, DeclaredSizePng(30000, 30000)},
                                      std::pair{cut, Truncated(EncodedImage(picture, "JPG"))}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList errors;
    // The handler writes to a local list, so the default services are put back before that list
    // goes out of scope.
    EditImageServices().ErrorMessage = [&errors](const QString& text) { errors << text; };
    Prefs->SetCurrentImageFolder(dir.filePath(QStringLiteral("images/")));
    SelectComics(window, {Comic(0)});
    const QString before = Comic(0)->FrontImageFile();
    // Two actions with two files each give four messages in the order bomb, cut, bomb, cut. The
    // first two texts checked below thus come from the link action.
    for (const TCoverDropAction action : {daLink, daCopyAndLink}) {
        Prefs->SetCoverDropAction(action);
        window->FrontCoverDrop(bomb, QPoint(), false);
        window->FrontCoverDrop(cut, QPoint(), false);
    }
    EditImageServices() = TEditImageServices();
    EXPECT_EQ(Comic(0)->FrontImageFile(), before);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("bomb.png")) && errors.at(0).contains(QStringLiteral("30000 x 30000")))
        << errors.at(0).toStdString();
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral("cut.jpg")) && errors.at(1).contains(QStringLiteral("damaged")))
        << errors.at(1).toStdString();
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("images"))).exists()) << "nothing was copied";
}

TEST_F(LoanCommandsTest, LockChartViewTogglesTheLockPicture)
{
    QAction* lock = window->findChild<QAction*>(QStringLiteral("acLockChartView"));
    ASSERT_NE(lock, nullptr);
    const bool before = window->mLockChartView;
    window->acLockChartViewExecute();
    EXPECT_EQ(window->mLockChartView, !before);
    // Picture 232 goes with the locked view and 233 with the unlocked one. Starting unlocked, the
    // first call must show 232 and the second 233 again.
    EXPECT_EQ(lock->property("ImageIndex").toInt(), before ? 233 : 232);
    window->acLockChartViewExecute();
    EXPECT_EQ(lock->property("ImageIndex").toInt(), before ? 232 : 233);
}

TEST_F(LoanCommandsTest, TheAffiliateAddressOpensOnlyAsAWebAddress)
{
    const QStringList refused = {QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("/usr/bin/xterm"),
                                 QStringLiteral("javascript:alert(1)"), QStringLiteral("ftp://example.com/")};
    for (const QString& address : refused) {
        // The address is written to the settings before each run, so the command has to judge the
        // value it finds there at that moment.
        Prefs->Ini().WriteString(QStringLiteral("Settings"), QStringLiteral("AffiliateUrl"), address);
        window->acWebAffiliateExecute();
    }
    EXPECT_TRUE(window->opened.isEmpty()) << window->opened.join(QLatin1Char(' ')).toStdString();
    // Both web schemes are accepted, and the capital HTTP shows that the letter case of the scheme
    // does not matter.
    for (const QString& address : {QStringLiteral("https://shop.example.com/a?b=1"), QStringLiteral("HTTP://example.com/")}) {
        Prefs->Ini().WriteString(QStringLiteral("Settings"), QStringLiteral("AffiliateUrl"), address);
        window->acWebAffiliateExecute();
    }
    EXPECT_EQ(window->opened.size(), 2);
    window->acWebMorvaneHomeExecute();
    EXPECT_TRUE(window->opened.last().startsWith(QStringLiteral("https://")));
}

} // namespace
} // namespace ik::test
