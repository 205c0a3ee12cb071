// The details page of the main window: the item's page built from the
// chosen template, its timed refresh, the details and statistics tabs, the
// template menu and what the page's links do.
#include "ui/main/fMainBase.h"

#include "filters/cFieldListManager.h"
#include "filters/cFilter.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/BrowserUtils.h"
#include "services/Errors.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cSizePanel.h"
#include "ui/main/cDetailsBrowser.h"
#include "model/cTemplate.h"
#include "ui/common/TemplateMenus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>

namespace {
// UpdateInfoPanel lengthens the timer from the first value to the second once requests arrive
// faster than the page is built.
constexpr int kFirstRefreshMs = 200;
constexpr int kLaterRefreshMs = 500;
// Both numbers are positions in tcDetails, so they must match the order of the addTab calls in
// CreateDetailsControls.
constexpr int kDetailsTab = 0;
constexpr int kStatisticsTab = 1;

// Splits at forward slashes only and keeps the last one: "/t/view/a.xsl" gives "/t/view/", a bare
// "a.xsl" gives an empty string. The kept slash matters for a base address, because without it
// relative links would resolve one folder too high.
QString FolderOf(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

// A leading UTF-8 byte order mark is three bytes long and is cut off before decoding, so the page
// text begins with its markup.
QString DecodeOutput(const QByteArray& output)
{
    return QString::fromUtf8(output.startsWith("\xEF\xBB\xBF") ? output.mid(3) : output);
}

// Does nothing unless the setting asks for debug files. Each call overwrites the previous content,
// and a file that cannot be opened is skipped silently, so debugging never disturbs the page.
void WriteDebugFile(const QString& fileName, const QByteArray& bytes)
{
    if (!Prefs || !Prefs->WriteDebugFiles())
        return;
    QFile file(QDir(Prefs->DebugFilesFolder()).filePath(fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The engine's own agent, before any setting replaced it.
QString& EngineDefaultUserAgent()
{
    // Shared by the whole program and empty until SetDetailsUserAgent fills it through the
    // returned reference.
    static QString agent;
    return agent;
}
} // namespace

// Builds the fixed parts of the panel. The document and the processor are owned here, while
// mDetailsTemplates only points to the shared list. The browser is not made yet:
// EnsureDetailsBrowser does that when the first page is shown.
void TfmMainBase::CreateDetailsControls()
{
    mDetailsTemplates = &TemplateList();
    mDetailsDocument = std::make_unique<TXmlDocument>();
    mDetailsProcessor = std::make_unique<TXsltProcessor>();

    auto* infoLayout = new QHBoxLayout(pnInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(0);
    auto* pages = new QWidget(pnInfo);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pnDetailsView = new QWidget(pages);
    pnDetailsView->setObjectName(QStringLiteral("pnDetailsView"));
    auto* viewLayout = new QVBoxLayout(pnDetailsView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    pnChart = new QWidget(pages);
    pnChart->setObjectName(QStringLiteral("pnChart"));
    pnChart->hide();
    pagesLayout->addWidget(pnDetailsView);
    pagesLayout->addWidget(pnChart);
    tcDetails = new QTabBar(pnInfo);
    tcDetails->setObjectName(QStringLiteral("tcDetails"));
    tcDetails->setShape(QTabBar::RoundedEast);
    tcDetails->addTab(QStringLiteral("Details"));
    tcDetails->addTab(QStringLiteral("Statistics"));
    infoLayout->addWidget(pages, 1);
    infoLayout->addWidget(tcDetails, 0, Qt::AlignTop);

    // A click on a tab lifts the flag, so the change that click causes is acted on.
    connect(tcDetails, &QTabBar::tabBarClicked, this, [this](int) { mIgnoreStatsChange = false; });
    // The flag swallows one change and is then cleared. ShowDetailsTab and ShowStatistics block
    // the signal and never come through here.
    connect(tcDetails, &QTabBar::currentChanged, this, [this](int index) {
        if (mIgnoreEvents || mIgnoreStatsChange) {
            mIgnoreStatsChange = false;
            return;
        }
        pnDetailsView->hide();
        pnChart->hide();
        if (index == kDetailsTab) {
            pnDetailsView->show();
        } else if (index == kStatisticsTab) {
            // Choosing the tab by hand counts every time, whereas ShowStatistics counts only when
            // mStatsGroupPreset is -1.
            CalcStats(mGroupFieldPreset, false, true);
            pnChart->show();
        }
    });

    tiUpdateInfoPanel = new QTimer(this);
    tiUpdateInfoPanel->setObjectName(QStringLiteral("tiUpdateInfoPanel"));
    tiUpdateInfoPanel->setInterval(kFirstRefreshMs);
    // The timer repeats by nature, so it is stopped here to give one refresh per request. Stopping
    // comes first: done after the refresh, it would also cancel a request made during it.
    connect(tiUpdateInfoPanel, &QTimer::timeout, this, [this] {
        tiUpdateInfoPanel->stop();
        TimedUpdateInfoPanel();
    });

    pmDetailsView = new QMenu(this);
    pmDetailsView->setObjectName(QStringLiteral("pmDetailsView"));
    subDetailsViewTemplate = pmDetailsView->addMenu(QStringLiteral("Details View Template"));
    subDetailsViewTemplate->setObjectName(QStringLiteral("subDetailsViewTemplate"));
    QAction* refresh = pmDetailsView->addAction(QStringLiteral("Refresh Template"));
    refresh->setObjectName(QStringLiteral("cmdRefreshTemplate"));
    // Reads the stylesheet from disk again, so an edited template shows at once, without waiting
    // for the timer.
    connect(refresh, &QAction::triggered, this, [this] {
        LoadDetailsStylesheet();
        TimedUpdateInfoPanel();
    });
    pmDetailsView->addSeparator();
    QAction* copy = pmDetailsView->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("acCopyText"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] {
        // The browser may not exist yet, as it is made only with the first page.
        if (mDetailsView)
            mDetailsView->page()->triggerAction(QWebEnginePage::Copy);
    });

    // Comes last because it needs the processor and the template submenu made above.
    InitDetailsTemplates(GetTemplatesFolder(), Prefs ? Prefs->UserTemplatesFolder() : QString());
}

// The order counts: the list must be filled before the stylesheet file can be taken from it, and
// the menu is built from the same list.
void TfmMainBase::InitDetailsTemplates(const QString& standardFolder, const QString& userFolder)
{
    const QString appName = Root() ? Root()->GetAppStr() : QString();
    mDetailsTemplates->Init(appName, standardFolder, userFolder);
    LoadDetailsStylesheet();
    FillDetailsTemplateMenu(subDetailsViewTemplate);
}

// The old stylesheet goes first, so with no template chosen or a failed load the processor has
// none. BuildDetailsPage then sees that through HasStylesheet and shows an error page instead of
// using the former template.
void TfmMainBase::LoadDetailsStylesheet()
{
    mDetailsProcessor->ClearStylesheet();
    mDetailsStylesheetFile = mDetailsTemplates->DetailsViewTemplatefilename();
    if (mDetailsStylesheetFile.isEmpty())
        return;
    if (!mDetailsProcessor->LoadStylesheetFromFile(mDetailsStylesheetFile)) {
        LogMessage(QStringLiteral("Details template %1: %2").arg(mDetailsStylesheetFile, mDetailsProcessor->ErrorText()),
                   false, kLogError, CurrentLogLevel());
        mDetailsProcessor->ClearStylesheet();
    }
}

// The filter takes the current mListType, so the menu fits the kind of list shown at the time it
// is filled.
void TfmMainBase::FillDetailsTemplateMenu(QMenu* menu)
{
    const TTemplateFilter filter{Root() ? Root()->GetAppStr() : QString(), kTemplateTypeView, mListType, {}};
    FillTemplateMenu(menu, *mDetailsTemplates, filter, mDetailsTemplates->DetailsViewTemplate(),
                     mDetailsTemplates->DetailsViewCSS(), [this](int tag) { SwitchDetailsTemplate(tag); });
}

void TfmMainBase::SwitchDetailsTemplate(int tag)
{
    // The tag carries two numbers: 3002 is split into 3 and 2. The second one therefore has to
    // stay below 1000.
    mDetailsTemplates->SwitchDetailsTemplate(tag / 1000, tag % 1000);
    mDetailsTemplates->SaveSettings();
    LoadDetailsStylesheet();
    TimedUpdateInfoPanel();
    // Filled again because the menu is built with the template and CSS that are current, and these
    // have just changed.
    FillDetailsTemplateMenu(subDetailsViewTemplate);
}

// Gathers bursts of requests into one refresh. Each request restarts a running timer, so with
// requests at 0 and 100 ms the page is built at about 600 ms, not at 200. The item is not needed,
// since TimedUpdateInfoPanel asks for the current one when the timer fires. Requests made before
// the field lists are initialized are dropped.
void TfmMainBase::UpdateInfoPanel(TDataItem* /*item: see the header*/)
{
    TFieldListManager* presets = FieldListManager();
    if (!presets || !presets->Initialized() || !tiUpdateInfoPanel)
        return;
    if (tiUpdateInfoPanel->isActive()) {
        tiUpdateInfoPanel->stop();
        tiUpdateInfoPanel->setInterval(kLaterRefreshMs);
    }
    tiUpdateInfoPanel->start();
}

// Builds and shows the page for the current item, then decides which tab is in front. With the
// panel closed no page is built, but the tab and mLastSelected are still brought up to date.
void TfmMainBase::TimedUpdateInfoPanel()
{
    LogStep(QStringLiteral("TimedUpdateInfoPanel: START"));
    TDataItem* item = GetCurrentItem();
    if (pnInfo && !pnInfo->HotSpotClosed()) {
        const QString page = BuildDetailsPage(item, false, true, true);
        ++mDetailsPageBuilds;
        WriteDebugFile(QStringLiteral("maindetails.html"), page.toUtf8());
        // Loading the page must not take the keyboard focus.
        QPointer<QWidget> focused = QApplication::focusWidget();
        // The browser must exist before its agent can be set, and the agent is set before the page
        // loads so that the page's own requests already carry it.
        EnsureDetailsBrowser();
        SetDetailsUserAgent();
        ShowPageInBrowser(page);
        // The pointer turns null if the widget was destroyed meanwhile. A widget that was hidden,
        // disabled or takes no focus is left alone.
        if (focused && focused != QApplication::focusWidget() && focused->isVisible() && focused->isEnabled() &&
            focused->focusPolicy() != Qt::NoFocus) {
            LogStep(QStringLiteral("TimedUpdateInfoPanel: SetFocus: ") + focused->objectName());
            focused->setFocus();
        }
    }

    const bool open = pnInfo && !pnInfo->HotSpotClosed();
    const bool autoSwitch = Prefs && Prefs->AutoSwitchStats();
    const bool detailsInFront = tcDetails && tcDetails->currentIndex() == kDetailsTab;
    // With automatic switching, statistics show when nothing is selected, or when the same item is
    // refreshed while Details is not in front. For example, refreshing item A on the statistics
    // tab stays there, but selecting item B brings its details. Without automatic switching the
    // tab in front stays in front.
    if (open && autoSwitch && ListItemCount() > 0 && (!item || (mLastSelected == item && !detailsInFront)))
        ShowStatistics(true);
    else if (autoSwitch || !tcDetails || tcDetails->currentIndex() != kStatisticsTab)
        ShowDetailsTab();
    else
        ShowStatistics(true);
    // Set only after the decision above, which compares the item with the one of the previous
    // refresh.
    mLastSelected = item;
    LogStep(QStringLiteral("TimedUpdateInfoPanel: DONE"));
}

void TfmMainBase::ShowPageInBrowser(const QString& page)
{
    if (!mDetailsView)
        return;
    // Relative links in the page resolve against the template's folder.
    const QString folder = FolderOf(mDetailsTemplates->DetailsViewTemplatefilename());
    const QUrl base = folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
    const QByteArray bytes = page.toUtf8();
    // Percent-encoding makes at most three characters of a byte, so a page up to a third of the
    // limit always fits. With a limit of 3000, 1000 bytes can never exceed it. Only larger pages
    // pay for the exact count.
    if (bytes.size() > kMaxInMemoryPageBytes / 3 && bytes.toPercentEncoding().size() > kMaxInMemoryPageBytes) {
        // The engine takes no larger page from memory.
        QFile file(BrowserPageFileName());
        // Access is narrowed to the owner before any content is written. If a step fails or the
        // write is short, the browser is not sent to the file.
        if (!file.fileName().isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(bytes) == bytes.size()) {
            // Closing flushes the buffer, so the engine reads the complete page.
            file.close();
            mDetailsView->Navigate(QUrl::fromLocalFile(file.fileName()));
        }
    } else {
        mDetailsView->LoadHtml(page, base);
    }
    mDetailsView->SetControlVisible(true);
}

void TfmMainBase::ShowDetailsTab()
{
    if (!tcDetails)
        return;
    {
        // Without the blocker the tab bar's handler would run for this change made by code, as if
        // the user had picked the tab.
        const QSignalBlocker blocker(tcDetails);
        tcDetails->setCurrentIndex(kDetailsTab);
    }
    pnChart->hide();
    pnDetailsView->show();
}

void TfmMainBase::ShowStatistics(bool recount)
{
    if (!tcDetails)
        return;
    pnDetailsView->hide();
    pnChart->show();
    {
        const QSignalBlocker blocker(tcDetails);
        tcDetails->setCurrentIndex(kStatisticsTab);
    }
    TFieldListManager* presets = FieldListManager();
    // OpenDatabase sets mStatsGroupPreset to -1 when another collection comes in, which forces a
    // count here. With another value the existing figures stay.
    if (recount && presets && presets->Initialized() && mStatsGroupPreset == -1)
        CalcStats(mGroupFieldPreset, false, true);
}

// The page comes from one of three sources: the transformed item, an error page, or the empty page
// when there is no item. All three then pass through the same finishing steps. The result is empty
// only at once, without a document or a collection, or if those steps leave nothing.
QString TfmMainBase::BuildDetailsPage(TDataItem* item, bool /*formattedOutput: the XSL's output method decides*/,
                                      bool inlineScripts, bool isTemplate)
{
    if (!mDetailsDocument || !Root())
        return {};
    const TTemplate* details = mDetailsTemplates->DetailsViewTemplate();
    const QString templateFile = mDetailsTemplates->DetailsViewTemplatefilename();
    const QString cssFile = mDetailsTemplates->DetailsViewCSSFileName();
    QString page;
    if (item && mDetailsProcessor->HasStylesheet()) {
        mDetailsDocument->Clear();
        Root()->CreateXMLDocument(*mDetailsDocument, item, templateFile, isTemplate);
        TXsltProcessor& processor = *mDetailsProcessor;
        // The processor is reused for every item, so a parameter set for an earlier template, such
        // as "stylesheet", would otherwise carry over.
        processor.ClearParameters();
        processor.SetNumberParameter(QStringLiteral("pageheight"), pnInfo ? pnInfo->height() : 0);
        processor.SetNumberParameter(QStringLiteral("pagewidth"), pnInfo ? pnInfo->width() : 0);
        processor.SetParameter(QStringLiteral("templatetype"), kTemplateTypeView);
        processor.SetNumberParameter(QStringLiteral("showpro"), 1);
        if (details) {
            if (!details->mStyleSheetList.empty() && !cssFile.isEmpty())
                processor.SetParameter(QStringLiteral("stylesheet"), cssFile);
            processor.SetParameter(QStringLiteral("mybasepath"), FolderOf(templateFile));
        }
        bool numeric = false;
        const int engineVersion = GetIEVersion().toInt(&numeric);
        // Text that is not a plain whole number falls back to 6; "11.0" does so too, because toInt
        // rejects it.
        processor.SetNumberParameter(QStringLiteral("ieversion"), numeric ? engineVersion : 6);
        // WriteDebugFile checks the setting as well, but asking here saves turning the document
        // into bytes for nothing.
        if (Prefs && Prefs->WriteDebugFiles())
            WriteDebugFile(QStringLiteral("maindetailsdoc.xml"), mDetailsDocument->ToBytes());
        QByteArray output;
        if (processor.Transform(*mDetailsDocument, output)) {
            page = DecodeOutput(output);
            // Only a transformed page is highlighted, not the error or empty pages.
            if (TFilter* search = QuickSearchHighlightFilter())
                search->HighlightSearchResults(page);
        } else {
            LogMessage(QStringLiteral("BuildDetailsPage: ") + processor.ErrorText(), false, kLogError,
                       CurrentLogLevel());
            page = DetailsTemplateErrorPage(templateFile, true);
        }
    } else if (item) {
        // Reached when no stylesheet is loaded. The flag is true only if a template is named and
        // its file exists, which separates a file that would not load from a missing one.
        page = DetailsTemplateErrorPage(templateFile, !templateFile.isEmpty() && SafeFileExists(templateFile));
    } else {
        page = EmptyDetailsPage(cssFile);
    }
    TDetailsPageLook look;
    look.templateFolder = FolderOf(templateFile);
    look.fontName = Prefs ? Prefs->UserFontName() : QString();
    look.htmlExtComp = details && details->mHtmlExtComp;
    page = PostProcessDetailsPage(page, look);
    // The document is needed only for the transformation, so the item's XML is not kept until the
    // next refresh.
    mDetailsDocument->Clear();
    if (item)
        page = ReplaceBackdropMarker(page, item->GetBackdrop());
    if (inlineScripts) {
        // If the scripts cannot be inlined, the assignment does not happen and the page is
        // returned as it was before this step.
        try {
            page = InlineScriptFiles(page);
        } catch (const EAppError& error) {
            LogMessage(QStringLiteral("BuildDetailsPage: ") + error.message(), false, kLogError, CurrentLogLevel());
        }
    }
    return page;
}

TDetailsBrowser* TfmMainBase::CreateDetailsBrowser(QWidget* parent)
{
    return new TDetailsBrowser(parent);
}

// Makes the browser once, on first need; later calls return at once. The handlers are attached
// before the caller loads any page, so even the first navigation is asked about.
void TfmMainBase::EnsureDetailsBrowser()
{
    if (mDetailsView)
        return;
    mDetailsView = CreateDetailsBrowser(pnDetailsView);
    if (!mDetailsView)
        return;
    mDetailsView->setObjectName(QStringLiteral("wbDetails"));
    pnDetailsView->layout()->addWidget(mDetailsView);
    mDetailsView->DetailsPage()->SetNavigationHandler(
        [this](const QUrl& url, TNavigationOrigin origin, bool mainFrame) {
            return DetailsNavigationRequested(url, origin, mainFrame);
        });
    mDetailsView->SetDropHandler([this](const QString& file, const QPoint& point) { DetailsFileDropped(file, point); });
    mDetailsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mDetailsView, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        mDetailsView->setFocus();
        // The action is found by its object name among the menu's children, so the name must match
        // the one given in CreateDetailsControls. Copy is offered only while text is selected.
        if (QAction* copy = pmDetailsView->findChild<QAction*>(QStringLiteral("acCopyText")))
            copy->setEnabled(mDetailsView->page()->hasSelection());
        pmDetailsView->popup(mDetailsView->mapToGlobal(point));
    });
}

void TfmMainBase::SetDetailsUserAgent()
{
    if (!mDetailsView)
        return;
    QWebEngineProfile* profile = mDetailsView->page()->profile();
    // The engine's agent has to be read before the first replacement, or a configured agent would
    // be remembered as the default. The setting is read at every refresh, so clearing it later
    // brings the engine's own agent back.
    if (EngineDefaultUserAgent().isEmpty())
        EngineDefaultUserAgent() = profile->httpUserAgent();
    QString agent = Prefs ? Prefs->Ini().ReadString(QStringLiteral("Settings"), QStringLiteral("UserAgent"), QString())
                          : QString();
    // Without a setting the engine keeps its own agent.
    if (agent.trimmed().isEmpty())
        agent = EngineDefaultUserAgent();
    if (profile->httpUserAgent() != agent)
        profile->setHttpUserAgent(agent);
}

// Answers the engine at once whether it may navigate, and leaves any command belonging to the link
// for later. An address without a command gets just the answer.
bool TfmMainBase::DetailsNavigationRequested(const QUrl& url, TNavigationOrigin origin, bool mainFrame)
{
    LogStep(QStringLiteral("wbDetailsBeforeNavigate2"));
    const QString address = url.toString(QUrl::FullyEncoded);
    const TDetailsNavigation navigation = ClassifyDetailsNavigation(address, origin, mainFrame);
    if (navigation.action == TDetailsAction::None) {
        if (!navigation.allow)
            LogStep(QStringLiteral("wbDetailsBeforeNavigate: URL = %1, Flags: %2")
                        .arg(address)
                        .arg(origin == TNavigationOrigin::LinkClicked ? 0x40 : 0));
        return navigation.allow;
    }
    if ((navigation.action == TDetailsAction::ActiveImage || navigation.action == TDetailsAction::PersonImage) &&
        mDetailsView) {
        // The picture under the pointer comes from the page, later.
        QPointer<TfmMainBase> self(this);
        // The script's answer arrives after this method has returned, when the window may be gone;
        // hence the guarded pointer and the copied navigation.
        mDetailsView->page()->runJavaScript(ActiveImageSourceScript(), [self, navigation](const QVariant& source) {
            if (self)
                self->RunDetailsAction(navigation, source.toString());
        });
        return navigation.allow;
    }
    // The command runs after the engine's question is answered: it may open
    // a window of its own.
    QTimer::singleShot(0, this, [this, navigation] { RunDetailsAction(navigation, QString()); });
    return navigation.allow;
}

// Runs after the click, so it works on the item that is current by then, and most cases do nothing
// without one.
void TfmMainBase::RunDetailsAction(const TDetailsNavigation& navigation, const QString& imageSource)
{
    TDataItem* item = GetCurrentItem();
    switch (navigation.action) {
    case TDetailsAction::FrontCover:
        if (item) {
            // An item without a front image shows its preview picture instead.
            const QString front = item->FrontImageFile();
            ShowImagesPopup(item, front.isEmpty() ? item->PreviewArtFile() : front);
        }
        break;
    case TDetailsAction::BackCover:
        if (item)
            ShowImagesPopup(item, item->BackImageFile());
        break;
    case TDetailsAction::ActiveImage:
        if (item && !imageSource.isEmpty())
            ShowImagesPopup(item, ImageSourceFile(imageSource, false));
        break;
    case TDetailsAction::PersonImage: {
        // Override cursors are stacked, so this call needs its matching restore below.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowFullSizeImage(ImageSourceFile(imageSource, true), item ? item->DisplayString() : QString());
        QApplication::restoreOverrideCursor();
        break;
    }
    case TDetailsAction::OpenLocal:
        if (!navigation.target.isEmpty())
            OpenDetailsDocument(navigation.target);
        break;
    case TDetailsAction::OpenWebLink:
        OpenDetailsDocument(navigation.target);
        break;
    case TDetailsAction::EditRating:
        if (item)
            EditRating(item);
        break;
    case TDetailsAction::SearchCover:
        if (item)
            SearchCoverOnline(item);
        break;
    case TDetailsAction::ToggleRead:
    case TDetailsAction::FindMissingIssues:
    case TDetailsAction::None:
        // The product window's commands.
        break;
    }
}

bool TfmMainBase::OpenDetailsDocument(const QString& target)
{
    return OpenDocument(target);
}

void TfmMainBase::DetailsFileDropped(const QString& file, const QPoint& screenPoint)
{
    if (!file.isEmpty())
        DropFrontCover(file, screenPoint, false);
}
