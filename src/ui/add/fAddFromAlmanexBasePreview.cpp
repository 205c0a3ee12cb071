// The add screen's preview: the selected result drawn from its detail XML
// half a second after the selection settles, its cover links made local,
// and the page's links caught before the browser follows them.
#include "global/dGlobalBase.h"
#include "platform/browser/WebBrowser.h"
#include "services/Logger.h"
#include "ui/add/AddScreenTexts.h"
#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/cVellorPrefs.h"
#include "ui/common/TemplateMenus.h"
#include "ui/common/cAppSkins.h"
#include "ui/add/fAddFromAlmanexBase.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlDocument.h"

#include <QApplication>
#include <algorithm>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QThread>
#include <QWebEnginePage>
#include <atomic>

namespace {
// The preview's page: a link the user follows goes to the screen first.
class TPreviewPage : public QWebEnginePage {
public:
    // Both callbacks are held for the life of the page. The first decides whether the browser may
    // follow a link itself; the second tells whether a person's input stands behind the click.
    TPreviewPage(QObject* parent, std::function<bool(const QUrl&, bool)> beforeNavigate,
                 std::function<bool()> personInput)
        : QWebEnginePage(parent)
        , mBeforeNavigate(std::move(beforeNavigate))
        , mPersonInput(std::move(personInput))
    {
    }

protected:
    // True lets the engine load the address, false drops the request. Only link clicks in the main
    // frame are questioned.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Pages the screen loads itself are always shown.
        if (type != NavigationTypeLinkClicked || !isMainFrame)
            return true;
        // A script's a.click() comes as a link click too: held unless the
        // person's mouse or key started it.
        if (!mPersonInput || !mPersonInput())
            return false;
        // With no handler set the click is refused, so the preview stays as drawn.
        return mBeforeNavigate ? mBeforeNavigate(url, true) : false;
    }

private:
    std::function<bool(const QUrl&, bool)> mBeforeNavigate;
    std::function<bool()> mPersonInput;
};

// The text stops inside an open BODY and the caller appends the rest. The style sheet is a bare
// file name, so it is found only against the folder the page is loaded with.
QString BlankPageHead(const QString& styleSheet)
{
    return QStringLiteral("<html><HEAD>  <LINK REL=\"StyleSheet\" TYPE=\"text/css\" HREF=\"%1\"></LINK>  "
                          "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\"/><META HTTP-EQUIV=\"Expires\" CONTENT=\"-1\"/>"
                          "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/></HEAD>"
                          "<BODY class=\"backdrop-default\">")
        .arg(styleSheet);
}

// Addresses stand in the XML with their ampersands escaped, so a plain address would not be found
// there: "a.jpg?w=1&h=2" has to be looked for as "a.jpg?w=1&amp;h=2".
QString XmlEscapedAmp(QString text)
{
    return text.replace(QLatin1String("&"), QLatin1String("&amp;"));
}
} // namespace

QWidget* TfmAddFromAlmanexBase::CreatePreviewBrowser(QWidget* parent)
{
    auto* browser = new TWebBrowser(parent);
    // The page's callback holds a weak flag besides the screen pointer and tests it first, so a
    // late navigation does not reach a screen that is gone.
    std::weak_ptr<bool> alive = mAlive;
    auto* page = new TPreviewPage(
        browser,
        [this, alive](const QUrl& url, bool user) { return !alive.expired() && wbPreviewBeforeNavigate2(url, user); },
        [browser] { return browser->TakePersonInput(); });
    browser->setPage(page);
    RestrictLocalFileAccess(page);
    browser->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the browser's own coordinates, while a popup menu wants screen
    // coordinates.
    connect(browser, &QWidget::customContextMenuRequested, this,
            [this, browser](const QPoint& pos) { pmPreview->popup(browser->mapToGlobal(pos)); });
    wbPreview = browser;
    return browser;
}

// Starting the timer again restarts the wait, so running through ten rows draws only the last one.
// The row's index is kept, not the match: the match may be freed before the timer fires, and an
// index is simply looked up again. With no match the index is -1.
void TfmAddFromAlmanexBase::SchedulePreview(TTesselMatch* match)
{
    tiPreview.start();
    mPreviewIdx = match ? match->mListIndex : -1;
}

// Takes the match the row currently previews, which for a series row can be one of its issues and
// not the row's own match. A row that no longer exists gives null, which ShowPreview draws as the
// blank page.
TTesselMatch* TfmAddFromAlmanexBase::GetPreviewMatch() const
{
    const TResultListItem* node = RowNode(mPreviewIdx);
    return node ? node->SelectedMatch() : nullptr;
}

void TfmAddFromAlmanexBase::PreviewTimerFired()
{
    tiPreview.stop();
    if (mStatus != acIdle) {
        // Drawn once the current work is done, for the row chosen last.
        tiPreview.start();
        return;
    }
    // Drawing can move the focus into the browser. Someone still typing in the search criteria
    // gets it back; focus elsewhere is left where the drawing put it.
    QWidget* focused = QApplication::focusWidget();
    ShowPreview(GetPreviewMatch());
    if (focused && pnSearchCriteria->isAncestorOf(focused)) {
        focused->setFocus();
        activateWindow();
    }
}

namespace {
QString PreviewAppName()
{
    TRootItem* root = CurrentRoot();
    return root ? root->GetAppStr() : QStringLiteral("Comic");
}

// The program's template list, loaded when the add screen is the first to
// need it. Until the user picks a look, the dark skin gets the dark one.
TTemplateList& PreviewTemplates()
{
    TTemplateList& list = TemplateList();
    // A filled list is returned untouched, so the dark look below is set only by the call that
    // loads the list and cannot undo a later choice from the menu.
    if (!list.Templates().empty())
        return list;
    list.Init(PreviewAppName(), GetTemplatesFolder(), Prefs ? Prefs->UserTemplatesFolder() : QString());
    const TTemplateList::TUseSettings& names = TTemplateList::SettingsOf(TTemplateList::TUse::Preview);
    // A stored style sheet name counts as the user's own choice and wins over the skin.
    const bool chosen = Prefs && Prefs->Ini().ValueExists(QStringLiteral("XSL"), names.cssValue);
    const TTemplate* preview = list.PreviewTemplate();
    if (chosen || TAppSkins::GetSkinType() != 0 || !preview)
        return list;
    // The look is switched by its position in the template's style sheet list, so the file name
    // has to be turned into an index first. If no name fits, the template keeps the look it has.
    for (std::size_t look = 0; look < preview->mStyleSheetList.size(); ++look)
        if (preview->mStyleSheetList[look]->mFilename == QLatin1String("view_item_compact_dark.css"))
            list.SwitchPreviewTemplate(list.IndexOf(preview), int(look));
    return list;
}
} // namespace

const TTemplate* TfmAddFromAlmanexBase::GetPreviewTemplate(TTesselMatch*) const
{
    return PreviewTemplates().PreviewTemplate();
}

// Draws the match at once if its detail is there. Otherwise it starts a fetch and returns, and
// FinishMatchDetails calls back here when the fetch has ended. Null draws the blank page. Without
// a template or style sheet nothing is drawn, and RenderPreview relies on this check.
void TfmAddFromAlmanexBase::ShowPreview(TTesselMatch* match)
{
    if (!GetPreviewTemplate(match) || !PreviewTemplates().PreviewCSS())
        return;
    QString xml;
    // A match whose fetch failed is not fetched again. FinishMatchDetails calls this method after
    // a failure too, so without the failed set the two would start fetches in a circle.
    if (match && !match->mRetrieved && !mPreviewFailed.contains(match->UniqueID())) {
        // The page is drawn when the detail has arrived.
        RetrieveMatchDetails(match);
        if (!match->mRetrieved)
            return;
    }
    // While the status is not idle, PreviewTimerFired puts its drawing off. The former status is
    // put back, not idle, because the preview is also drawn in the middle of other work.
    const TSearchStatus previous = mStatus;
    mStatus = acLoadPreview;
    if (match) {
        // The links are changed in a copy. The match keeps the XML with the service's addresses.
        xml = match->mXML;
        if (!xml.isEmpty())
            LocalizeCoverLinks(match, xml);
    }
    ++mPreviewRenderCount;
    mLastPreviewMatch = match;
    RenderPreview(xml);
    mStatus = previous;
}

void TfmAddFromAlmanexBase::RenderPreview(const QString& xml)
{
    // The browser is made at the first drawing and goes to the top of the panel, where it takes
    // the spare height.
    if (!wbPreview) {
        wbPreviewWidget = CreatePreviewBrowser(pnPreview);
        if (auto* layout = qobject_cast<QVBoxLayout*>(pnPreview->layout()))
            layout->insertWidget(0, wbPreviewWidget, 1);
    }
    if (!wbPreview)
        return;
    const TTemplate* tmpl = GetPreviewTemplate(nullptr);
    const TStyleSheetItem* css = PreviewTemplates().PreviewCSS();
    // Without XML the page below is loaded instead, so the area keeps the background of the chosen
    // style sheet.
    if (!xml.isEmpty() && dmGlobal) {
        dmGlobal->RenderXML(xml, wbPreview, tmpl, css, this, wbPreviewWidget->width(), wbPreviewWidget->height(), false);
        return;
    }
    const QString page = BlankPageHead(css->mFilename) + QStringLiteral("</div>");
    if (dmGlobal)
        dmGlobal->ShowHTML(wbPreview, tmpl, page);
    else
        wbPreview->LoadHtml(page, QUrl::fromLocalFile(tmpl->mFolderName));
}

namespace {
// Shared by all add screens, so it also counts fetches whose screen has closed.
std::atomic<int> gDetailFetches{0};
}

int TfmAddFromAlmanexBase::DetailFetchesRunning()
{
    return gDetailFetches.load();
}

void TfmAddFromAlmanexBase::RetrieveMatchDetails(TTesselMatch* match)
{
    TTesselSearchList* list = GetCurrentSearchList();
    // One fetch for each match id at a time: the preview may be asked for again while the detail
    // is on its way.
    if (!match || !list || mPreviewFetching.contains(match->UniqueID()))
        return;
    // A new search does the fetching, so no search held by the screen's list is used from the
    // worker.
    StartDetailFetch(*match, list->CreateNew());
}

void TfmAddFromAlmanexBase::StartDetailFetch(const TTesselMatch& match, std::unique_ptr<TTesselSearch> search)
{
    // The request runs on a worker with its own client, on copies: the
    // screen's results may change (a queue sync, a search) meanwhile.
    std::unique_ptr<TTesselObject> object = match.Copy(true);
    // The cast is checked while the unique pointer still owns the copy, so the early return frees
    // it. Only then does ownership pass to the shared pointer, which the worker and the finishing
    // step both hold.
    auto* typed = dynamic_cast<TTesselMatch*>(object.get());
    if (!typed || !search)
        return;
    object.release();
    auto copy = std::shared_ptr<TTesselMatch>(typed);
    auto fetcher = std::shared_ptr<TTesselSearch>(std::move(search));
    // Emptied so that the worker cannot call a log callback outside the screen's thread.
    copy->setLogCallBack({});
    fetcher->setLogCallBack({});
    // Noted before the thread starts and taken out by FinishMatchDetails, which lets the same
    // match be fetched again.
    mPreviewFetching.insert(match.UniqueID());
    ++gDetailFetches;
    QThread* thread = QThread::create([copy, fetcher] {
        // The client lives on the worker's stack. The fetcher outlives the run, so its pointer is
        // reset before the client goes out of scope.
        THttpClient client;
        client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
        fetcher->SetHttp(&client);
        fetcher->RetrieveMatch(copy.get(), true, false, true, false);
        // The preview shows the front cover from a local file (the page may
        // not reach the net): one not fetched with the detail is fetched now.
        if (copy->mRetrieved && copy->mFrontCoverFile.isEmpty() && !copy->mFrontCoverUrl.isEmpty())
            fetcher->DownloadToTempFile(copy->mFrontCoverUrl, copy->mFrontCoverFile);
        fetcher->SetHttp(nullptr);
    });
    // The thread is its own context here, so it is deleted and counted down even when the screen
    // has closed meanwhile.
    connect(thread, &QThread::finished, thread, [thread] {
        thread->deleteLater();
        --gDetailFetches;
    });
    std::weak_ptr<bool> alive = mAlive;
    // With the screen as context this runs in the screen's thread, where its rows may be touched,
    // and Qt drops the call once the screen is destroyed.
    connect(thread, &QThread::finished, this, [this, alive, copy, fetcher] {
        if (!alive.expired())
            FinishMatchDetails(*copy, *fetcher);
    });
    thread->start();
}

// Brings the fetched detail back into the result list. The match is looked up by id because the
// rows may have been rebuilt or removed during the fetch. If it is gone or was filled meanwhile,
// the fetched copy is dropped.
void TfmAddFromAlmanexBase::FinishMatchDetails(TTesselMatch& copy, TTesselSearch& fetcher)
{
    const QString id = copy.UniqueID();
    mPreviewFetching.remove(id);
    // The row's own match, or the issue a row previews for its series.
    TTesselMatch* live = nullptr;
    for (int row = 0; row < RowCount() && !live; ++row) {
        const TResultListItem* node = RowNode(row);
        for (TTesselMatch* candidate : {node->Match(), node->SelectedMatch()})
            if (candidate && candidate->UniqueID() == id) {
                live = candidate;
                break;
            }
    }
    if (!live || live->mRetrieved)
        return;
    if (copy.mXML.isEmpty()) {
        // Not fetched: the blank page, and the reason in the message line.
        mPreviewFailed.insert(id);
        if (!fetcher.GetLastError().isEmpty())
            ShowLogMessage(fetcher.GetLastError(), true, fetcher.LastErrorCode());
    } else {
        TXmlDocument document;
        live->mXML = copy.mXML;
        // The same XML is read once more to fill the live match's own fields from it.
        if (document.LoadFromString(copy.mXML) && document.DocumentElement())
            fetcher.LoadDetailIntoMatch(live, document.DocumentElement());
        live->mRetrieved = copy.mRetrieved;
        // A cover file the live match already has, such as one picked by the user during the
        // fetch, is kept.
        if (live->mFrontCoverFile.isEmpty())
            live->mFrontCoverFile = copy.mFrontCoverFile;
        if (live->mBackCoverFile.isEmpty())
            live->mBackCoverFile = copy.mBackCoverFile;
        // XML that still does not count as retrieved is marked as failed, so ShowPreview draws
        // what there is and does not ask again.
        if (!live->mRetrieved)
            mPreviewFailed.insert(id);
    }
    // If the user has moved to another row nothing is drawn, but the detail stays with its match.
    // If other work is running, the timer tries later.
    if (GetPreviewMatch() == live && mStatus == acIdle)
        ShowPreview(live);
    else if (GetPreviewMatch() == live)
        tiPreview.start();
}

void TfmAddFromAlmanexBase::LocalizeCoverLinks(TTesselMatch* match, QString& xml)
{
    if (!match)
        return;
    // Both the file and the address must be known. Replacing an empty text would put the file name
    // between all characters of the XML.
    if (!match->mFrontCoverFile.isEmpty() && !match->mFrontCoverUrl.isEmpty())
        xml.replace(XmlEscapedAmp(match->mFrontCoverUrl), XmlEscapedAmp(match->mFrontCoverFile));
    if (!match->mBackCoverFile.isEmpty() && !match->mBackCoverUrl.isEmpty())
        xml.replace(XmlEscapedAmp(match->mBackCoverUrl), XmlEscapedAmp(match->mBackCoverFile));
}

void TfmAddFromAlmanexBase::FillPreviewMenu()
{
    TTemplateList& list = PreviewTemplates();
    const TTemplateFilter filter{PreviewAppName(), kTemplateTypePreview, 2, {}};
    FillTemplateMenu(pmPreview, list, filter, list.PreviewTemplate(), list.PreviewCSS(),
                     [this](int tag) { PreviewTemplateOnClick(tag); });
}

// The tag packs two indexes, template times 1000 plus look: 3002 means template 3, look 2. The
// menu is filled again at the end so that it is built with the new current choice.
void TfmAddFromAlmanexBase::PreviewTemplateOnClick(int tag)
{
    TTemplateList& list = PreviewTemplates();
    list.SwitchPreviewTemplate(tag / 1000, tag % 1000);
    list.SaveSettings();
    SchedulePreview(GetSelectedMatch());
    FillPreviewMenu();
}

// True lets the browser follow the address. The cover addresses are commands of the page, compared
// exactly with their closing slash; they are carried out here and then refused, so the preview is
// not replaced.
bool TfmAddFromAlmanexBase::wbPreviewBeforeNavigate2(const QUrl& address, bool userInitiated)
{
    const QString text = address.toString();
    if (text.toLower().contains(QLatin1String("kvxdetails.html")))
        return true;
    TTesselMatch* match = GetSelectedMatch();
    if (text == QLatin1String("http://front.html/")) {
        // The local cover file is preferred, and the service's address is passed on only when
        // there is none.
        if (match)
            ShowFullSizeImage(match->mFrontCoverFile.isEmpty() ? match->mFrontCoverUrl : match->mFrontCoverFile, match);
    } else if (text == QLatin1String("http://back.html/")) {
        if (match)
            ShowFullSizeImage(match->mBackCoverFile.isEmpty() ? match->mBackCoverUrl : match->mBackCoverFile, match);
    } else if (text == QLatin1String("http://searchcover.html/")) {
        FindCover();
    } else if (text != QLatin1String("about:blank") && userInitiated) {
        // Only web addresses leave the program; a page must not start other
        // handlers (files, programs, custom schemes) through a click.
        const QString scheme = address.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            OpenExternalLink(address);
        else
            LogMessage(QStringLiteral("Preview link not opened (not a web address): %1").arg(address.scheme()), false,
                       kLogError, CurrentLogLevel());
    }
    return text == QLatin1String("about:blank");
}

void TfmAddFromAlmanexBase::OpenExternalLink(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}

namespace {
// One viewer for the whole program, made at first use and empty until it is set. ShowFullSizeImage
// tests for that.
TfmAddFromAlmanexBase::TFullSizeImageViewer& FullSizeViewer()
{
    static TfmAddFromAlmanexBase::TFullSizeImageViewer viewer;
    return viewer;
}
TfmAddFromAlmanexBase::TCoverSearchDialog& CoverSearchDialog()
{
    static TfmAddFromAlmanexBase::TCoverSearchDialog dialog;
    return dialog;
}
} // namespace

void TfmAddFromAlmanexBase::SetFullSizeImageViewer(TFullSizeImageViewer viewer)
{
    FullSizeViewer() = std::move(viewer);
}

void TfmAddFromAlmanexBase::SetCoverSearchDialog(TCoverSearchDialog dialog)
{
    CoverSearchDialog() = std::move(dialog);
}

void TfmAddFromAlmanexBase::ShowFullSizeImage(const QString& fileOrUrl, TTesselMatch* match)
{
    const QString caption = match ? match->mDescription : QString();
    if (FullSizeViewer()) {
        FullSizeViewer()(this, fileOrUrl, caption);
        return;
    }
    // Without the program's image window: a small window of the local cover.
    QDialog window(this);
    window.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(&window);
    QPixmap pixmap;
    // Anything that is not a loadable local file is shown as text. Pictures are fitted into 600 by
    // 800 with their proportions kept: 1200 by 1800 becomes 533 by 800, and small ones are
    // enlarged.
    if (QFile::exists(fileOrUrl) && pixmap.load(fileOrUrl))
        label->setPixmap(pixmap.scaled(600, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        label->setText(fileOrUrl);
    layout->addWidget(label);
    window.exec();
}

void TfmAddFromAlmanexBase::FindCover()
{
    TTesselMatch* match = GetSelectedMatch();
    if (!match || !CoverSearchDialog())
        return;
    QString file;
    QString url;
    // A cancelled dialog or a file that does not exist leaves the match as it was.
    if (!CoverSearchDialog()(this, *match, file, url) || file.isEmpty() || !QFile::exists(file))
        return;
    // The former cover file is deleted, except when the dialog gave back that same path.
    if (!match->mFrontCoverFile.isEmpty() && match->mFrontCoverFile != file && QFile::exists(match->mFrontCoverFile))
        QFile::remove(match->mFrontCoverFile);
    match->setFrontCover(file, url);
    match->mFrontCoverFile = file;
    match->mFrontCoverUrl = url;
    match->mHasCustomCover = true;
    SchedulePreview(match);
}
