/*
 * Runs the comic add screen through whole searches and offers hand-made results for tests that
 * need exact lists. Open stores the tab, builds the probe, sets mode and series and waits until
 * the screen is idle; the search helpers then fill a box, click and wait again. Captions, Levels
 * and the picture check read the resulting rows. SeriesResult and AddSearch skip the services and
 * put matches straight into a search list. The pull-list setting is shared between tests, so it is
 * read in SetUp and put back in TearDown.
 */
#pragma once
// The comic add screen against the fake comic searches, with a preview
// that records its pages, and helpers that build results by hand.
#include "AddScreenFixtures.h"
#include "online/ComicSearchFixtures.h"
#include "support/FakeComicAddScreen.h"
#include "support/FakeComicReleases.h"
#include "ui/add/AddScreenPictures.h"
#include "ui/add/fAddFromAlmanexComic.h"
#include "ui/add/fSearchSeriesFromAlmanex.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>

namespace ik::test {

// Opens protected members of the comic screen to the tests through using declarations; apart from
// the preview, its behaviour is the real one.
class TComicScreenProbe : public TfmAddFromAlmanexComic {
public:
    static TComicScreenProbe* Create()
    {
        // Construction and InitComicForm are separate steps so that virtual calls during
        // initialisation reach CreatePreviewBrowser below.
        auto* screen = new TComicScreenProbe(nullptr);
        screen->InitComicForm();
        return screen;
    }
    using TfmAddFromAlmanexComic::AddSearchList;
    using TfmAddFromAlmanexComic::BarcodeList;
    using TfmAddFromAlmanexComic::CanCheckItem;
    using TfmAddFromAlmanexComic::CurrentTab;
    using TfmAddFromAlmanexComic::ExpandResultItem;
    using TfmAddFromAlmanexComic::FinishAddToCollection;
    using TfmAddFromAlmanexComic::GetCheckedCount;
    using TfmAddFromAlmanexComic::GetCurrentSearchList;
    using TfmAddFromAlmanexComic::GetSelectedMatch;
    using TfmAddFromAlmanexComic::RebuildList;
    using TfmAddFromAlmanexComic::SearchList;
    using TfmAddFromAlmanexComic::ShowMatch;
    using TfmAddFromAlmanexComic::mAddAsNewTBP;
    using TfmAddFromAlmanexComic::mCurrentSearch;
    using TfmAddFromAlmanexComic::DecorateItemImage;
    using TfmAddFromAlmanexComic::ItemPictureRect;
    using TfmAddFromAlmanexComic::RetrieveMatchDetails;
    using TfmAddFromAlmanexComic::SetCaptionFont;
    using TfmAddFromAlmanexComic::GetCaptionColor;
    using TfmAddFromAlmanexComic::GetNotesColor;
    using TfmAddFromAlmanexComic::SaveSettings;
    using TfmAddFromAlmanexComic::lbResultsItemCaptionRect;

protected:
    explicit TComicScreenProbe(QWidget* owner) : TfmAddFromAlmanexComic(owner) {}
    QWidget* CreatePreviewBrowser(QWidget* parent) override
    {
        auto* preview = new TRecordingPreview(parent);
        // No member of its own keeps the recorder, so a test reaches the pages through wbPreview.
        wbPreview = preview;
        return preview;
    }
};

class ComicAddScreenTest : public ComicSearchTest {
protected:
    void SetUp() override
    {
        ComicSearchTest::SetUp();
        InstallComicSearchRoutes(fake);
        InstallComicReleaseRoutes(fake);
        InstallMissingBarcodeRoute(fake);
        InstallSeriesSuggestionRoute(fake);
        Prefs->SetShowPrefill(false);
        Prefs->SetPrefillWhenNotShown(false);
        Prefs->SetEditAfterAdd(false);
        Prefs->SetAutoCloseQueryScreen(false);
        // The program's templates, as the built program finds them.
        TemplateList().Init(QStringLiteral("Comic"), BuildDir() + QStringLiteral("/Templates/"), QString());
        // Each of these lists would survive on disk from one test to the next and could put old
        // rows on a new screen.
        for (const char* name : {"results", "issueresults", "barcoderesults", "barcodesyncmeta", "dailyupdates"})
            QFile::remove(TfmAddFromAlmanexBase::StateFilePath(QString::fromLatin1(name)));
        // Remembers the mode before the test changes it; without a stored value, 1 is both assumed
        // here and written back later.
        mPullListIdx = Prefs->Ini().ReadInteger(Section(), QStringLiteral("Pull List Idx"), 1);
    }
    void TearDown() override
    {
        // The screen is deleted before the wait, so it cannot start new work while the running
        // searches and detail fetches drain.
        delete screen;
        screen = nullptr;
        WaitFor([] {
            return TSearchKVXAlmanexThread::LiveCount() == 0 && TfmAddFromAlmanexBase::DetailFetchesRunning() == 0;
        }, 8000);
        // The next test opens the screen in the pull-list mode it found.
        Prefs->Ini().WriteInteger(Section(), QStringLiteral("Pull List Idx"), mPullListIdx);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ComicSearchTest::TearDown();
    }
    static QString Section() { return QStringLiteral("fmAddFromAlmanexComic"); }
    TComicScreenProbe* Open(int tab, TComicAddMode mode = aComics, int seriesID = -1, const QString& title = {})
    {
        // The tab is stored before the screen is created, so it is in place whenever the screen
        // reads its settings.
        Prefs->Ini().WriteInteger(Section(), QStringLiteral("Active Tab"), tab);
        screen = TComicScreenProbe::Create();
        screen->SetComicAddMode(mode);
        // Only a positive number selects a series; the default of -1 opens the screen without one.
        // Mode and series are both set before show.
        if (seriesID > 0)
            screen->SetSelectedSeries(seriesID, title);
        screen->show();
        WaitIdle();
        return screen;
    }
    bool WaitIdle()
    {
        // Idle status alone is not enough: the finished thread must also have been let go before
        // the next search is started.
        return WaitFor([this] { return screen->Status() == acIdle && !screen->SearchThread(); });
    }
    // Does not change tabs, so the test has to be on the barcode tab already. The result only says
    // that the screen came to rest.
    bool SearchBarcode(const QString& text)
    {
        screen->edBarcode->setText(text);
        screen->btSearchClick();
        return WaitIdle();
    }
    bool SearchTitle(const QString& text)
    {
        screen->cbSeriesTitle->setText(text);
        screen->btSearchClick();
        return WaitIdle();
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < screen->RowCount(); ++row)
            captions << screen->RowNode(row)->mCaption;
        return captions;
    }
    // Whether the row wears the picture of the show-all and one-list rows
    // rather than a cover or the cover placeholder.
    bool ShowsPlaceholderRowPicture(int row) const
    {
        QImage shown;
        // A row without picture data, or with data that cannot be decoded, does not count as a
        // placeholder.
        if (!shown.loadFromData(screen->RowNode(row)->mImageDataString))
            return false;
        QImage expected;
        // The expected picture is drawn at the size of the one shown, so the comparison depends on
        // the content and not on the row's dimensions.
        expected.loadFromData(PlaceholderBytes(QStringLiteral("showallissues-placeholder"), shown.size(),
                                               QColor(0x51, 0xA3, 0xC8), QStringLiteral("\u2026")));
        return shown == expected;
    }
    // Gives the depth of each row from top to bottom, which shows the nesting of the list without
    // looking at captions.
    std::vector<int> Levels() const
    {
        std::vector<int> levels;
        for (int row = 0; row < screen->RowCount(); ++row)
            levels.push_back(screen->RowNode(row)->Level());
        return levels;
    }
    // A series result with issues numbered as given.
    static std::unique_ptr<TTesselMatch> SeriesResult(int seriesID, const QString& title, std::vector<int> numbers,
                                                      int firstComicID)
    {
        auto series = std::make_unique<TSeriesMatch>(TLogCallback{});
        series->mQZSeriesID = seriesID;
        series->mTitle = title;
        series->mPublisher = QStringLiteral("Northwind Press");
        for (int n : numbers) {
            auto issue = std::make_unique<TIssueMatch>(TLogCallback{});
            // Comic numbers run on from the first one whatever the issue numbers are: issues 1, 2
            // and 5 with a first ID of 100 get 100, 101 and 102.
            issue->mQZComicID = firstComicID++;
            issue->mIssueNr = n;
            issue->mTitle = title;
            series->AddIssueMatch(std::move(issue));
        }
        return series;
    }
    // A series search in the list holding the results.
    static TTesselSearch* AddSearch(TTesselSearchList& list, std::vector<std::unique_ptr<TTesselMatch>> results,
                                    const QString& barcode = {})
    {
        std::unique_ptr<TTesselSearch> search = list.CreateNew();
        search->SetSearchBarcode(barcode);
        for (auto& result : results)
            search->AddMatch(result);
        // The list takes a raw pointer and becomes the owner, so the search is released first; the
        // returned pointer is for reading and lasts as long as the list keeps it.
        TTesselSearch* raw = search.release();
        list.AddDuplicate(raw);
        return raw;
    }
    // Signals are left on here, so the screen reacts as it does to a click. Choosing the tab that
    // is already current emits nothing.
    void SwitchTab(int tab)
    {
        screen->tcSearches->setCurrentIndex(tab);
        WaitIdle();
    }

    TComicScreenProbe* screen = nullptr;
    int mPullListIdx = 1;
};

} // namespace ik::test
