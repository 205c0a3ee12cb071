/*
 * Drives the shared add-screen base class from a test and turns what a user would see or answer
 * into plain fields. Open builds the screen on a chosen tab, and Search types a query and clicks
 * the search button. SetSearchCriteria copies that text into the search, and AddSearchToList later
 * turns its matches into the rows that Captions reads back. Questions, links, edits and beeps end
 * up in public vectors and counters, while the replies come from fields the test sets beforehand.
 * The search and match classes create their own kind, because the screen finds them again by
 * dynamic_cast. The screen must be gone and its workers finished before the base fixture tears
 * down.
 */
#pragma once
// A small concrete add screen for the tests: one criteria box, a search
// kind whose results carry thumbnails and barcodes, a preview that records
// what it was asked to show, and questions and dialogs answered by the test.
#include "model/cTemplate.h"
#include "online/OnlineFixtures.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cSearchKVXAlmanexThread.h"
#include "platform/browser/WebBrowserControl.h"
#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "support/EventWait.h"
#include "support/FakeAddScreen.h"
#include "support/TestEnvironment.h"
#include "ui/add/cBarcodeThread.h"
#include "ui/add/fAddFromAlmanexBase.h"

#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

namespace ik::test {

// A match with a barcode and a flag that marks the "add anyway" row. The barcode is written to
// XML, but the flag lives only in memory, so IsCriteriaMatch is false for a match read back from a
// file.
class TAddTestMatch : public TTestMatch {
public:
    using TTestMatch::TTestMatch;
    // Gives a blank match of this type: neither the barcode nor the flag is carried over here,
    // which is why Copy assigns both itself.
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback log) const override
    {
        return std::make_unique<TAddTestMatch>(std::move(log));
    }
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override
    {
        // The base copy does not know the two members declared here. They are assigned afterwards,
        // and only if the object really is of this type; otherwise it is returned as the base made
        // it.
        std::unique_ptr<TTesselObject> object = TTesselMatch::Copy(copyIDs);
        if (auto* copy = dynamic_cast<TAddTestMatch*>(object.get())) {
            copy->mBarcode = mBarcode;
            copy->mCriteria = mCriteria;
        }
        return object;
    }
    void LoadExtraMatchFields(const TXmlElement& element) override
    {
        mThumbURL = element.FirstChildElement(QStringLiteral("thumb")).Text();
        mBarcode = element.FirstChildElement(QStringLiteral("barcode")).Text();
    }
    void AddToXmlNode(TXmlElement& element) const override
    {
        TTesselMatch::AddToXmlNode(element);
        // An empty barcode leaves no element behind, so saved matches without one stay free of an
        // empty tag.
        if (!mBarcode.isEmpty())
            element.AppendChild(QStringLiteral("barcode")).AppendText(mBarcode);
    }
    void LoadFromXMLNode(const TXmlElement& element) override
    {
        TTesselMatch::LoadFromXMLNode(element);
        mBarcode = element.FirstChildElement(QStringLiteral("barcode")).Text();
    }
    QString GetMatchBarcode() const override { return mBarcode; }
    QString mBarcode;
    bool mCriteria = false;
};

class TAddTestSearch : public TTestSearch {
public:
    using TTestSearch::TTestSearch;
    // The query goes along through the constructor, unlike in the list's CreateNew, which passes
    // only the log callback.
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback log) const override
    {
        return std::make_unique<TAddTestSearch>(std::move(log), mQuery);
    }
    // Results must be of this type, or SetItemFromCriteria could not set the flag and no barcode
    // would be kept for GetMatchBarcode.
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback log) const override
    {
        return std::make_unique<TAddTestMatch>(std::move(log));
    }
    std::unique_ptr<TTesselObject> Copy(bool copyIDs) const override
    {
        std::unique_ptr<TTesselObject> object = TTesselSearch::Copy(copyIDs);
        if (auto* copy = dynamic_cast<TAddTestSearch*>(object.get()))
            copy->mBarcode = mBarcode;
        return object;
    }
    // Every search is a search of its own (scans repeat the criteria).
    bool IsEquivalent(const TTesselSearch&) const override { return false; }
    // The query is saved because IsUnknownBarcodeItem decides by it: a reloaded search for
    // "unknown" still counts as an unrecognised barcode.
    void AddToXmlNode(TXmlElement& element) const override
    {
        TTesselSearch::AddToXmlNode(element);
        element.AppendChild(QStringLiteral("query")).AppendText(mQuery);
    }
    void LoadFromXMLNode(const TXmlElement& element) override
    {
        TTesselSearch::LoadFromXMLNode(element);
        mQuery = element.FirstChildElement(QStringLiteral("query")).Text();
    }
};

class TAddTestSearchList : public TTestSearchList {
public:
    using TTestSearchList::TTestSearchList;
    std::unique_ptr<TTesselSearchList> CreateNewList() const override
    {
        return std::make_unique<TAddTestSearchList>(mLogCallback);
    }
    // The list takes over the raw pointer and the caller only gets it to fill in, so it must not
    // be deleted. CreateNew below instead hands ownership to the caller and leaves the list
    // unchanged.
    TTesselSearch* AddNew() override
    {
        auto* search = new TAddTestSearch(mLogCallback);
        AddDuplicate(search);
        return search;
    }
    std::unique_ptr<TTesselSearch> CreateNew() const override { return std::make_unique<TAddTestSearch>(mLogCallback); }
};

// A preview that keeps the pages it was given.
class TRecordingPreview : public QWidget, public TWebBrowserControl {
public:
    using QWidget::QWidget;
    // Only LoadHtml makes this true; an address passed to Navigate is noted but does not count as
    // a document.
    bool HasDocument() const override { return !pages.empty(); }
    // Always complete, so code that checks the state before writing a page never has to wait for a
    // load.
    int ReadyState() const override { return rsComplete; }
    void Navigate(const QUrl& address) override { navigated.push_back(address); }
    // Pages are appended, so the last entry is the one on show and the size tells how often the
    // preview was filled. The base address is dropped.
    void LoadHtml(const QString& html, const QUrl&) override { pages.push_back(html); }
    void SetControlVisible(bool visible) override { setVisible(visible); }
    std::vector<QString> pages;
    std::vector<QUrl> navigated;
};

class TTestAddScreen : public TfmAddFromAlmanexBase {
public:
    // InitForm runs after construction because virtual calls made inside the base constructor
    // would not reach the overrides of this class. Without an owner the caller has to delete the
    // screen, as TearDown does.
    static TTestAddScreen* Create(QWidget* owner = nullptr)
    {
        auto* screen = new TTestAddScreen(owner);
        screen->InitForm();
        return screen;
    }

    QLineEdit* edCriteria = nullptr;
    TRecordingPreview* preview = nullptr;
    int prefillShown = 0;
    bool prefillAnswer = true;
    // Returned by both question overrides, so one test cannot answer a plain question and a
    // for-all question differently without changing it in between.
    int yesNoAnswer = mrYes;
    std::vector<QString> questions;
    std::vector<std::pair<QString, int>> serverErrors;
    // Collects both external links and full-size pictures, in the order they were requested, so a
    // test that counts entries has to allow for both kinds.
    std::vector<QUrl> opened;
    // Borrowed pointers, noted instead of opening the edit screen. They are good for comparing,
    // but following one is valid only while its item still exists.
    std::vector<TDataItem*> edited;
    using TfmAddFromAlmanexBase::AddMatches;
    using TfmAddFromAlmanexBase::BarcodeList;
    using TfmAddFromAlmanexBase::AddSearchList;
    using TfmAddFromAlmanexBase::GetCheckedCount;
    using TfmAddFromAlmanexBase::GetCurrentSearchList;
    using TfmAddFromAlmanexBase::GetSelectedMatch;
    using TfmAddFromAlmanexBase::mCurrentSelectedResultIdx;
    using TfmAddFromAlmanexBase::RebuildList;
    using TfmAddFromAlmanexBase::SearchList;
    using TfmAddFromAlmanexBase::LoadMatchListFile;
    using TfmAddFromAlmanexBase::LoadResults;
    using TfmAddFromAlmanexBase::SaveResults;
    using TfmAddFromAlmanexBase::mThumbPlaceHolderDataString;
    using TfmAddFromAlmanexBase::LocalizeCoverLinks;
    using TfmAddFromAlmanexBase::HandleAltKey;
    using TfmAddFromAlmanexBase::CurrentTab;
    using TfmAddFromAlmanexBase::SaveListState;
    using TfmAddFromAlmanexBase::RestoreListState;
    using TfmAddFromAlmanexBase::ClearResultList;

protected:
    explicit TTestAddScreen(QWidget* owner) : TfmAddFromAlmanexBase(owner)
    {
        // Open writes the active tab to a settings section of this same name, so the two strings
        // have to change together.
        setObjectName(QStringLiteral("fmAddTestScreen"));
        auto* layout = new QVBoxLayout(pnSearchCriteria);
        edCriteria = new QLineEdit(pnSearchCriteria);
        layout->addWidget(edCriteria);
    }
    void ShowCriteriaPanel() override {}
    // Tab 0 is the title tab and tab 1 the barcode tab, which makes Open(1) start in the barcode
    // queue, where earlier searches stay in the list.
    int GetTitleTabIndex() const override { return 0; }
    int GetBarcodeTabIndex() const override { return 1; }
    bool ShowPrefillSettings(const QPoint&) override
    {
        ++prefillShown;
        return prefillAnswer;
    }
    void AfterSearchFinished() override {}
    void FocusCriteriaAfterSearch() override {}
    // Refuses a search of another type or an empty box and leaves the query untouched then. The
    // text is not trimmed, so a single space counts as a criterion.
    bool SetSearchCriteria(TTesselSearch* search) override
    {
        auto* typed = dynamic_cast<TAddTestSearch*>(search);
        if (!typed || edCriteria->text().isEmpty())
            return false;
        typed->mQuery = edCriteria->text();
        return true;
    }
    void SetItemFromCriteria(TTesselSearch* search, TTesselMatch* match, TDataItem*) override
    {
        if (auto* typed = dynamic_cast<TAddTestMatch*>(match))
            typed->mCriteria = true;
        // The search has to be a TAddTestSearch here, as the cast is not checked. A query of "abc"
        // gives the caption "Add anyway: abc", because GetItemCaption returns the description.
        match->mDescription = QStringLiteral("Add anyway: ") + static_cast<TAddTestSearch*>(search)->mQuery;
    }
    bool IsCriteriaMatch(const TTesselMatch* match) const override
    {
        const auto* typed = dynamic_cast<const TAddTestMatch*>(match);
        return typed && typed->mCriteria;
    }
    void OpenEditScreen(QWidget*, TDataItem* item, int) override { edited.push_back(item); }
    std::unique_ptr<TTesselSearchList> CreateSearchList(const QString&) override
    {
        // The callback holds this screen, so the list must not log after the screen is gone.
        return std::make_unique<TAddTestSearchList>(
            [this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); });
    }
    bool ExcludeFromAdd(const TTesselMatch*, const TTesselMatch*) const override { return false; }
    bool HideExpandButton() const override { return !grouped; }
    // Rows of a search for "unknown" stand for an unrecognised barcode.
    bool IsUnknownBarcodeItem(const TResultListItem* item) const override
    {
        // A missing item or search gives false. The comparison is exact, so "Unknown" with a
        // capital is an ordinary query.
        const auto* search = dynamic_cast<const TAddTestSearch*>(item ? item->Search() : nullptr);
        return search && search->mQuery == QLatin1String("unknown");
    }
    bool HandleUnknownBarcode() override
    {
        ++unknownHandled;
        return true;
    }
    QString GetItemCaption(const TResultListItem* item, int, int) const override
    {
        // Group rows are created without a match and therefore get an empty caption.
        return item->Match() ? item->Match()->mDescription : QString();
    }
    QString GetItemNotes(const TResultListItem*, int, int) const override { return QString(); }
    QString GetItemIcons(const TResultListItem*) const override { return QString(); }
    void ClearCriteria() override {}
    // The queue keeps its searches, as the product screen's barcode tab does.
    bool ClearListBeforeSearch() const override { return !IsBarcodeTab(); }
    void FocusCriteria() override {}
    bool ExpandResultItem(int) override { return false; }
    // Builds rows in one of two shapes. A search with two matches gives three rows when grouped,
    // the group and its children, but at most two when flat. A search without matches still gets
    // its group row, whereas the flat list shows nothing for it.
    void AddSearchToList(TTesselSearch* search) override
    {
        if (grouped) {
            // One group row per search, its results as child rows.
            TResultListItem* group = mResultListRoot->AddChild(nullptr, search);
            // AddRow supplies the row number that SetupListItem needs, so the node has to be in
            // the model first.
            SetupListItem(lbResults->ResultModel()->AddRow(group), group);
            for (TTesselMatch* match : search->Matches()) {
                TResultListItem* node = group->AddChild(match, search);
                const int row = lbResults->ResultModel()->AddRow(node);
                SetupListItem(row, node);
            }
            return;
        }
        for (TTesselMatch* match : search->Matches()) {
            // Only the flat shape filters by ShowMatch; grouped rows take in every match.
            if (!ShowMatch(match))
                continue;
            TResultListItem* node = mResultListRoot->AddChild(match, search);
            const int row = lbResults->ResultModel()->AddRow(node);
            SetupListItem(row, node);
            // The tick comes from the match, so rebuilding the rows from the same searches brings
            // earlier selections back.
            SetItemChecked(row, match->mSelected, false);
        }
    }
    QLineEdit* GetLinkEditor() const override { return edCriteria; }
    QWidget* CreatePreviewBrowser(QWidget* parent) override
    {
        // With the real browser the recording pointer stays null, so such tests must not read
        // preview.
        if (realBrowser)
            return TfmAddFromAlmanexBase::CreatePreviewBrowser(parent);
        preview = new TRecordingPreview(parent);
        // The same widget is handed over twice: as the control the base class writes pages to, and
        // as the widget it places in the form.
        wbPreview = preview;
        return preview;
    }
    void OpenExternalLink(const QUrl& address) override { opened.push_back(address); }
    void ShowFullSizeImage(const QString& fileOrUrl, TTesselMatch*) override { opened.push_back(QUrl(fileOrUrl)); }
    int AskQuestion(const QString& text) override
    {
        questions.push_back(text);
        return yesNoAnswer;
    }
    int AskQuestionForAll(const QString&, const QString& text, const QString&, bool& forAll) override
    {
        questions.push_back(text);
        // Reports the answer as meant for all, so a caller that honours it asks once and the
        // questions list gains a single entry.
        forAll = true;
        return yesNoAnswer;
    }
    void ShowServerError(const QString& message, int code) override { serverErrors.push_back({message, code}); }
    void ShowHttpError(int, const QString&) override {}
    void PlayBarcodeSound() override { ++beeps; }

public:
    int beeps = 0;
    // The program's WebEngine preview in place of the recording one.
    static inline bool realBrowser = false;
    int unknownHandled = 0;
    // Rows grouped under one expandable row per search.
    bool grouped = false;
};

// The settings in a test home, the fake services with the screen's routes,
// a collection, and a screen that the test closes and frees.
class AddScreenTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        InstallAddScreenRoutes(fake);
        // Prompts and follow-up windows are off by default so that a search or an add runs through
        // without waiting; a test that is about them switches them on again.
        Prefs->SetShowPrefill(false);
        Prefs->SetPrefillWhenNotShown(false);
        Prefs->SetEditAfterAdd(false);
        Prefs->SetAutoCloseQueryScreen(false);
        // The program's templates, as the built program finds them.
        TemplateList().Init(QStringLiteral("Comic"), BuildDir() + QStringLiteral("/Templates/"), QString());
        // Result lists left by an earlier test would otherwise still be on disk when the next
        // screen opens, and its rows would mix with the new ones.
        QFile::remove(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("results")));
        QFile::remove(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("barcoderesults")));
        QFile::remove(TfmAddFromAlmanexBase::StateFilePath(QStringLiteral("barcodesyncmeta")));
    }
    void TearDown() override
    {
        // The screen goes first, then its workers are waited for. A test that never opened one
        // leaves null here, which delete ignores.
        delete screen;
        screen = nullptr;
        // No worker may outlive the test.
        WaitFor([] {
            // All three kinds of background work must reach zero. The result of the wait is not
            // checked, so running out of time does not fail the test by itself.
            return TSearchKVXAlmanexThread::LiveCount() == 0 && TBarcodeThread::LiveCount() == 0
                && TfmAddFromAlmanexBase::DetailFetchesRunning() == 0;
        }, 8000);
        // Objects released with deleteLater are destroyed only when their events are delivered, so
        // this is forced before the base fixture goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OnlineTest::TearDown();
    }
    // Call it once per test: a second call overwrites the pointer, and TearDown deletes only the
    // last screen.
    TTestAddScreen* Open(int tab = 0)
    {
        screen = TTestAddScreen::Create();
        // Changing the index would emit the tab-change signal; blocking it selects the tab without
        // running the screen's handlers.
        screen->tcSearches->blockSignals(true);
        screen->tcSearches->setCurrentIndex(tab);
        screen->tcSearches->blockSignals(false);
        // Written before show so that the stored tab agrees with the one just selected.
        Prefs->Ini().WriteInteger(QStringLiteral("fmAddTestScreen"), QStringLiteral("Active Tab"), tab);
        screen->show();
        return screen;
    }
    // Needs an open screen. True means that the screen came to rest, not that anything was found,
    // so the rows have to be checked separately.
    bool Search(const QString& query)
    {
        screen->edCriteria->setText(query);
        screen->btSearchClick();
        return WaitFor([this] { return screen->Status() == acIdle && !screen->SearchThread(); });
    }
    // Reads the captions stored on the nodes, in row order, rather than asking GetItemCaption
    // again.
    QStringList Captions() const
    {
        QStringList captions;
        for (int row = 0; row < screen->RowCount(); ++row)
            captions << screen->RowNode(row)->mCaption;
        return captions;
    }

    TOnlineTestRoot root;
    TTestAddScreen* screen = nullptr;
};

} // namespace ik::test
