// The cover-image search window against the fake services.
#include "ui/add/fSearchImages.h"
#include "ui/add/fDownloadPrefs.h"
#include "ui/edit/fDataItemImages.h"

#include "global/dGlobal.h"
#include "online/OnlineFixtures.h"
#include "online/cAccountCredentials.h"
#include "services/MessageDialogs.h"
#include "storage/dBookBase.h"
#include "support/EventWait.h"
#include "support/FakeCoverSearch.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QElapsedTimer>
#include <QTimer>
#include "platform/registry/Registry.h"
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Runs the cover search window from its keyword boxes through the search request, the thumbnails
// and the full picture to the cropped file it returns. Keywords, parameters and the account live
// in the fixture and are passed to the window or module by pointer. Most tests use Show, which
// skips the modal loop, and start the search themselves; tests of OpenForm must arrange a timer or
// modal hook beforehand, because that call blocks. Requests are checked in the envelopes the fake
// service recorded.
class SearchImagesTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        InstallCoverSearchRoutes(fake, 3000);
        book = std::make_unique<TdmBookBase>();
        module = std::make_unique<TdmGlobal>(nullptr);
        account.SetUser(QStringLiteral("reader"));
        account.SetPass(QStringLiteral("secret"));
        module->SetAccountStore(&account);
        root = std::make_unique<TOnlineTestRoot>();
        // With automatic search off, showing the window sends nothing, and a test decides when the
        // first search goes out. Tests that need the automatic start turn it on before opening.
        Prefs->SetImageAutoSearch(false);
        // The window stores its ticks in this section, and ticks left by an earlier test would
        // override the defaults below.
        Prefs->Ini().EraseSection(QStringLiteral("fmSearchImages"));
        // The third value is the default tick. The first three are on and the title is off, which
        // gives the starting text "Alpha 12 1989".
        keywords = {{QStringLiteral("series"), QStringLiteral("Alpha"), true},
                    {QStringLiteral("issue"), QStringLiteral("12"), true},
                    {QStringLiteral("publicationyear"), QStringLiteral("1989"), true},
                    {QStringLiteral("title"), QStringLiteral("Beta Story"), false}};
        params = {{QStringLiteral("kvxcomicid"), QStringLiteral("4711")}};
        notificationParams = {{QStringLiteral("kvxcomicid"), QStringLiteral("4711")}};
    }
    // The window goes first because it holds pointers to the lists in this fixture. The handler
    // and the timeout are shared by all windows, so they are reset for the next test.
    void TearDown() override
    {
        form.reset();
        SetYesNoHandler({});
        TfmSearchImages::SetFullImageTimeOut(10000);
        root.reset();
        module.reset();
        book.reset();
        OnlineTest::TearDown();
    }
    // The window shown without its modal loop.
    TfmSearchImages& Show()
    {
        form = std::make_unique<TfmSearchImages>(nullptr);
        form->SetInputs(&keywords, &params, &notificationParams, true, 1.4, true, QString());
        form->show();
        // There is one box per keyword, so equal counts mean the window is ready. A test that
        // wants other keywords must therefore change the list before calling Show.
        EXPECT_TRUE(WaitFor([this] { return form->CheckBoxes().size() == keywords.size(); }));
        return *form;
    }
    void Click(int index) { form->CheckBoxes()[std::size_t(index)]->click(); }
    // Walks all envelopes and keeps the last one sent to the search path, since other requests may
    // follow it. If there was none, the result is an empty envelope, which is why the caller
    // checks decoded first.
    TDecodedEnvelope LastSearch()
    {
        TDecodedEnvelope last;
        for (const TDecodedEnvelope& envelope : fake.Envelopes())
            if (envelope.path == cover::kSearchPath)
                last = envelope;
        return last;
    }
    bool Loaded() const
    {
        return form && !form->Busy() && form->ThumbnailView()->count() == form->ImageSearch().MatchCount()
            && form->ImageSearch().MatchCount() > 0 && form->OkButton()->isEnabled();
    }

    // Declared before the module so that it outlives it, as the module is given its address.
    TOnlineAccountCredentials account;
    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
    std::unique_ptr<TOnlineTestRoot> root;
    TKeywordList keywords;
    TImageParamList params;
    TImageParamList notificationParams;
    std::unique_ptr<TfmSearchImages> form;
};

TEST_F(SearchImagesTest, TickingAndUntickingEditsTheKeywordText)
{
    struct TStep {
        int box;
        QString text;
    };
    // From the start "Alpha 12 1989" (the title is not ticked by default).
    const std::vector<std::vector<TStep>> runs = {
        {{3, QStringLiteral("Alpha 12 1989 Beta Story")}, {3, QStringLiteral("Alpha 12 1989")}},
        {{1, QStringLiteral("Alpha 1989")}, {1, QStringLiteral("Alpha 12 1989")}},
        {{0, QStringLiteral("12 1989")}, {0, QStringLiteral("Alpha 12 1989")}},
        {{2, QStringLiteral("Alpha 12")}, {3, QStringLiteral("Alpha 12 Beta Story")}, {2, QStringLiteral("Alpha 12 1989 Beta Story")}},
    };
    for (const auto& run : runs) {
        // Each run has to begin from the default ticks, whatever the run before it left stored.
        Prefs->Ini().EraseSection(QStringLiteral("fmSearchImages"));
        Show();
        EXPECT_EQ(form->KeywordEdit()->text(), QStringLiteral("Alpha 12 1989"));
        for (const TStep& step : run) {
            Click(step.box);
            EXPECT_EQ(form->KeywordEdit()->text(), step.text);
        }
        form.reset();
    }
}

TEST_F(SearchImagesTest, BoxesStandInRowsOfThreeAndRememberTheirTicks)
{
    keywords.push_back({QStringLiteral("wallpaper"), QStringLiteral("wallpaper"), true});
    keywords.push_back({QStringLiteral("comic"), QString(), true});
    Show();
    // Distinct y positions stand for rows: six boxes in rows of three give two values, with boxes
    // 0 to 2 above boxes 3 to 5.
    QSet<int> rows;
    for (QCheckBox* box : form->CheckBoxes())
        rows.insert(box->y());
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(form->CheckBoxes()[3]->y(), form->CheckBoxes()[5]->y());
    EXPECT_LT(form->CheckBoxes()[2]->y(), form->CheckBoxes()[3]->y());
    // The sixth keyword has no value, so its box is shown for information but cannot be ticked.
    QCheckBox* none = form->CheckBoxes()[5];
    EXPECT_FALSE(none->isEnabled());
    EXPECT_EQ(none->text(), QStringLiteral("(none)"));

    Click(3);
    // Closed through the command before the form is destroyed, so that the window can store its
    // ticks; the second window then starts with the title on.
    form->cmdCloseClick();
    form.reset();
    Show();
    EXPECT_TRUE(form->CheckBoxes()[3]->isChecked());
    // The remembered title is back in its place, and the empty keyword adds neither text nor a
    // trailing blank although its default is ticked.
    EXPECT_EQ(form->KeywordEdit()->text(), QStringLiteral("Alpha 12 1989 Beta Story wallpaper"));
}

// An "&" in a keyword is shown as itself, never as a mnemonic underline.
TEST_F(SearchImagesTest, AnAmpersandInAKeywordIsShown)
{
    keywords.push_back({QStringLiteral("title"), QStringLiteral("Copper & Smoke"), true});
    Show();
    QCheckBox* box = form->CheckBoxes().back();
    // A button shows "&&" as one "&" and takes no mnemonic from it.
    EXPECT_EQ(box->text(), QStringLiteral("Copper && Smoke"));
}

TEST_F(SearchImagesTest, UserEditIsSentOnlyWithTheSearchAfterAnEdit)
{
    // Everything ticked: the text equals all values.
    keywords[3].DefaultChecked = true;
    Show();
    struct TStep {
        std::function<void()> edit;
        bool userEdit;
        QString lastKeyword;
    };
    // The flag marks a change since the last search, not a difference from the defaults. Step 1
    // unticks a box and sends it, step 2 searches again unchanged and sends none, and steps 3 and
    // 4 edit again. Gamma equals no known keyword value, so it goes out with the type "string".
    const std::vector<TStep> steps = {
        {[] {}, false, QStringLiteral("type=\"title\">Beta Story")},
        {[this] { Click(1); }, true, QStringLiteral("type=\"title\">Beta Story")},
        {[] {}, false, QStringLiteral("type=\"title\">Beta Story")},
        {[this] { form->KeywordEdit()->setText(form->KeywordEdit()->text() + QStringLiteral(" Gamma")); }, true,
         QStringLiteral("type=\"string\">Gamma")},
        // A unticked keyword ticked again keeps its type.
        {[this] { Click(1); }, true, QStringLiteral("type=\"string\">Gamma")},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].edit();
        form->btSearchClick();
        const TDecodedEnvelope envelope = LastSearch();
        ASSERT_TRUE(envelope.decoded) << i;
        // Adds the whole envelope and the edit text to the output on a mismatch, as the plain
        // comparison below would show just two booleans.
        if (envelope.text.contains(QLatin1String("<useredit>1</useredit>")) != steps[i].userEdit)
            ADD_FAILURE() << i << qPrintable(envelope.text) << qPrintable(form->KeywordEdit()->text());
        EXPECT_EQ(envelope.text.contains(QLatin1String("<useredit>1</useredit>")), steps[i].userEdit) << i;
        EXPECT_TRUE(envelope.text.contains(steps[i].lastKeyword)) << i;
    }
    // After being unticked and ticked again, "12" is still recognised as the issue and not sent as
    // a plain string.
    EXPECT_TRUE(LastSearch().text.contains(QLatin1String("<keyword type=\"issue\">12</keyword>")));
}

TEST_F(SearchImagesTest, TwoBlanksGiveAnEmptyStringKeyword)
{
    Show();
    // The text is cut at single blanks, so two in a row enclose an empty word: "Alpha", "", "12".
    form->KeywordEdit()->setText(QStringLiteral("Alpha  12"));
    form->ReadKeywordText();
    const TKeywordList& words = form->ImageSearch().KeyWords();
    ASSERT_EQ(words.size(), 3u);
    // Types are recovered by comparing words with the known values. "Alpha" and "12" find theirs,
    // while the empty word finds none and becomes a string.
    EXPECT_EQ(words[0].KeywordType, QStringLiteral("series"));
    EXPECT_EQ(words[1].KeywordType, QStringLiteral("string"));
    EXPECT_TRUE(words[1].KeywordValue.isEmpty());
    EXPECT_EQ(words[2].KeywordType, QStringLiteral("issue"));
    // Text set directly in the field counts as a user edit even though both remaining words are
    // known keywords.
    form->btSearchClick();
    EXPECT_TRUE(LastSearch().text.contains(QLatin1String("<useredit>1</useredit>")));
}

TEST_F(SearchImagesTest, ThumbnailsBoxesFollowTheAspectRatio)
{
    struct TCase {
        double ratio;
        QSize box;
    };
    Show();
    // 120 divided by the ratio gives one side. 120 / 1.4 is about 85.7 and becomes a width of 86
    // beside a height of 120; 120 / 0.5 is 240 and becomes the height over a width of 120. A ratio
    // of 0 gives a square.
    for (const TCase& c : {TCase{1.4, QSize(86, 120)}, TCase{0.5, QSize(120, 240)}, TCase{0, QSize(120, 120)}}) {
        form->SetInputs(&keywords, &params, &notificationParams, true, c.ratio, true, QString());
        // The box size is read after the thumbnails are laid out again with the new ratio.
        form->ShowThumbnails();
        EXPECT_EQ(form->ThumbBoxSize(), c.box) << c.ratio;
    }
}

TEST_F(SearchImagesTest, UseImageGivesACroppedCopyAndTellsTheService)
{
    Prefs->SetImageAutoSearch(true);
    // Answers yes to any question the window asks on the way, which would otherwise stop the test.
    SetYesNoHandler([](const QString&) { return mrYes; });
    QString path;
    QString url;
    bool loaded = false;
    // Polled from timers: a wait inside the window's own event processing
    // would hold the window's search up.
    std::function<void(int)> poll = [&](int attemptsLeft) {
        // OpenForm creates the window itself, so the test can reach it only as the active modal
        // widget, which may still be null on early attempts.
        auto* window = qobject_cast<TfmSearchImages*>(QApplication::activeModalWidget());
        if (window && !window->Busy() && window->ThumbnailView()->count() == 4 && window->OkButton()->isEnabled()) {
            loaded = true;
            EXPECT_EQ(window->Preview()->Picture().size(), QSize(400, 600));
            // Left 10, top 20, width 100, height 150. The notification gives the edges instead, so
            // right is 10 + 100 = 110 and bottom is 20 + 150 = 170.
            window->Preview()->SetSelection(QRect(10, 20, 100, 150));
            EXPECT_TRUE(window->CropButton()->isEnabled());
            window->OkButton()->click();
            return;
        }
        // When the attempts run out the window is closed, because OpenForm would otherwise never
        // return and the test would hang instead of failing.
        if (attemptsLeft == 0) {
            ADD_FAILURE() << "the pictures did not load";
            if (window)
                window->cmdCloseClick();
            return;
        }
        // Each attempt schedules the next one. Capturing poll by reference works because OpenForm
        // blocks this function, and with it the variable, until the window closes.
        QTimer::singleShot(50, [&poll, attemptsLeft] { poll(attemptsLeft - 1); });
    };
    // 160 attempts at 50 ms allow about 8 seconds. It must be scheduled before OpenForm, which
    // does not return until the window is closed.
    QTimer::singleShot(50, [&poll] { poll(160); });
    EXPECT_TRUE(TfmSearchImages::OpenForm(nullptr, &keywords, &params, &notificationParams, true,
                                          QStringLiteral("Find Cover"), 1.4, true, QString(), path, url));
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(Prefs->TempImageFolder()));
    // The file holds the selected part alone, while the URL still names the uncropped original.
    EXPECT_EQ(QImage(path).size(), QSize(100, 150));
    EXPECT_EQ(url, fake.BaseUrl() + QStringLiteral("/covers/a1.jpg"));
    TDecodedEnvelope notification;
    for (const TDecodedEnvelope& envelope : fake.Envelopes())
        if (envelope.path == cover::kNotifyPath)
            notification = envelope;
    ASSERT_TRUE(notification.decoded);
    EXPECT_TRUE(notification.text.contains(QStringLiteral("<imageurl>%1</imageurl>").arg(url)));
    EXPECT_TRUE(notification.text.contains(QLatin1String("<croparea>10, 20, 110, 170</croparea>")));
    EXPECT_TRUE(notification.text.contains(QLatin1String("<kvxcomicid>4711</kvxcomicid>")));
    // The returned file belongs to the caller, so it is removed here before checking that the
    // window left nothing else behind.
    QFile::remove(path);
    // The matches' own downloads went with the window.
    EXPECT_TRUE(QDir(Prefs->TempImageFolder()).entryList(QDir::Files).isEmpty());
}

// "Change Settings" opens the add and update rules with both columns.
TEST_F(SearchImagesTest, ChangeSettingsOpensTheAddAndUpdateRules)
{
    TfmSearchImages& window = Show();
    bool shown = false;
    // Registered before the command is triggered, since the dialog's modal loop holds up the
    // trigger call. The columns are looked at before reject, as they no longer count as visible
    // once the dialog is closed.
    WhenModal<QDialog>([&shown](QDialog* dialog) {
        auto* rules = dynamic_cast<TfmDownloadPrefs*>(dialog);
        ASSERT_NE(rules, nullptr);
        shown = rules->AddColumn()->isVisible() && rules->UpdateColumn()->isVisible();
        rules->reject();
    });
    QAction* command = nullptr;
    for (QAction* action : window.findChild<QToolBar*>()->actions())
        if (action->text() == QLatin1String("Change Settings"))
            command = action;
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(SearchImagesTest, CloseReturnsNoPicture)
{
    // Filled beforehand, so that the checks below prove the window clears both.
    QString path = QStringLiteral("x");
    QString url = QStringLiteral("y");
    WhenModal<TfmSearchImages>([](TfmSearchImages* window) { window->cmdCloseClick(); });
    // The result is true even when the user closes without a picture, so a caller has to look at
    // the path to know whether one was chosen.
    EXPECT_TRUE(TfmSearchImages::OpenForm(nullptr, &keywords, &params, &notificationParams, true, QString(), 1.4,
                                          true, QString(), path, url));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(url.isEmpty());
}

TEST_F(SearchImagesTest, AFullPictureThatComesTooLateLeavesThePreviewInError)
{
    // Must be shortened before the window opens, as the search and the first full picture start by
    // themselves here.
    TfmSearchImages::SetFullImageTimeOut(300);
    keywords.push_back({QStringLiteral("string"), cover::kSlowKeyword, true});
    Prefs->SetImageAutoSearch(true);
    Show();
    // Either state will do, because the short timer may start and run out between two looks at it.
    ASSERT_TRUE(WaitFor([this] { return form->FullImageTimer()->isActive() || form->PreviewError(); }, 5000));
    ASSERT_TRUE(WaitFor([this] { return !form->Busy() && form->PreviewError(); }, 5000));
    EXPECT_FALSE(form->OkButton()->isEnabled());
    EXPECT_TRUE(form->StatusIsError());
    // The other thumbnails still arrive.
    EXPECT_TRUE(WaitFor([this] { return form->ThumbnailView()->count() == form->ImageSearch().MatchCount(); }, 5000));
}

TEST_F(SearchImagesTest, ServerErrorsAndEmptyResultsAreShownInTheStatus)
{
    keywords = {{QStringLiteral("string"), cover::kNothingKeyword, true}};
    Show();
    form->btSearchClick();
    // Read without waiting, because btSearchClick returns when the search is over. Finding nothing
    // is a normal outcome and not an error.
    EXPECT_EQ(form->StatusText(), QStringLiteral("No images found."));
    EXPECT_FALSE(form->StatusIsError());
    // The window is destroyed before the list it points to is replaced.
    form.reset();
    keywords = {{QStringLiteral("string"), cover::kLimitKeyword, true}};
    Show();
    form->btSearchClick();
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_EQ(form->ThumbnailView()->count(), 0);

    // No connection: the failure is said, never "No images found.".
    form.reset();
    keywords = {{QStringLiteral("string"), QStringLiteral("batman"), true}};
    fake.Fault(cover::kSearchPath, QStringLiteral("searchimages"), {TFault::Drop, 0, QString(), 0});
    Show();
    form->btSearchClick();
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_NE(form->StatusText(), QStringLiteral("No images found."));
    // The text must name the lost connection, so a user does not take a network failure for a
    // search without results.
    EXPECT_TRUE(form->StatusText().contains(QStringLiteral("could not be reached"))) << form->StatusText().toStdString();
}

TEST_F(SearchImagesTest, StopEndsARunningSearchAndTheWindowStaysUsable)
{
    fake.Fault(cover::kSearchPath, QStringLiteral("searchimages"), {TFault::Slow, 0, QString(), 2500});
    Show();
    QElapsedTimer elapsed;
    // Scheduled before the search, because btSearchClick does not return until the search ends;
    // the timer fires from the events processed inside it. The search button itself turns into the
    // stop button meanwhile.
    QTimer::singleShot(300, [this] {
        EXPECT_TRUE(form->Busy());
        EXPECT_EQ(form->SearchButton()->text(), QStringLiteral("Stop"));
        form->SearchButton()->click();
    });
    elapsed.start();
    form->btSearchClick();
    // The fake holds its reply back for 2500 ms, so returning in under 2000 shows that the search
    // was abandoned and not waited out.
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_FALSE(form->Busy());
    EXPECT_EQ(form->StatusText(), QStringLiteral("Cancelled"));
    EXPECT_EQ(form->ImageSearch().MatchCount(), 0);
    fake.ClearFaults();
    // A second search on the same window shows that the cancelled state does not stick.
    form->btSearchClick();
    EXPECT_GT(form->ImageSearch().MatchCount(), 0);
}

TEST_F(SearchImagesTest, EditScreensAndTheAddScreenReachTheWindow)
{
    // Puts the window behind the hook that the edit screens call, so they need not know the
    // window's class.
    InstallImageSearchWindow();
    ASSERT_TRUE(EditImageServices().SearchImages);
    TImageSearchRequest request;
    request.caption = QStringLiteral("Find Image");
    request.keywords = &keywords;
    request.searchParams = &params;
    request.notificationParams = &notificationParams;
    request.notify = true;
    QStringList captions;
    // Handles one window per call, so it has to be armed again before each of the two blocking
    // calls.
    auto closeNext = [&captions] {
        WhenModal<TfmSearchImages>([&captions](TfmSearchImages* window) {
            captions << window->windowTitle();
            window->cmdCloseClick();
        });
    };
    closeNext();
    EXPECT_TRUE(EditImageServices().SearchImages(nullptr, request).isEmpty());
    TTestMatch match(LogSink());
    match.mDescription = QStringLiteral("Alpha");
    QString url = QStringLiteral("x");
    closeNext();
    // The add screen's way in takes a match instead of a request and supplies its own caption,
    // "Find Cover".
    EXPECT_TRUE(SearchCoverForMatch(nullptr, match, url).isEmpty());
    EXPECT_TRUE(url.isEmpty());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Find Image"), QStringLiteral("Find Cover")}));
    // The hook is global and would stay installed for later tests.
    EditImageServices().SearchImages = nullptr;
}

} // namespace
} // namespace ik::test
