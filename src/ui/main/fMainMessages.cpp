// The main window's deferred work: the user messages posted to it, the
// application-wide event filter that runs before every event, the window's
// timers, the pause of the background sync while another window is in
// front or the computer sleeps, and the layout kept across minimise and
// restore.
#include "ui/main/fMainBase.h"

#include "model/cRootItem.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/UserMessages.h"
#include "ui/common/fProcess.h"
#include "ui/main/cApplicationEvents.h"
#include "ui/main/cQuickInstantSearch.h"
#include "ui/main/cQuickSearchEdit.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

TApplicationEvents::TApplicationEvents(TfmMainBase& form)
    : mForm(form)
{
    qApp->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents()
{
    qApp->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* receiver, QEvent* event)
{
    return mForm.ApplicationEventsMessage(receiver, event);
}

namespace {

bool IsInside(const QWidget* ancestor, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return ancestor && widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

// The keys the details page keeps for itself instead of the window's
// shortcuts: Enter, Escape and the arrows without Alt, and Ctrl with C
// (copy), 0, - and + (the page's zoom).
bool IsPageKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers & Qt::AltModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return !(modifiers & Qt::ControlModifier);
    case Qt::Key_C:
    case Qt::Key_0:
    case Qt::Key_Minus:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return (modifiers & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

QTimer* MakeTimer(QObject* owner, const char* name, int interval, bool singleShot)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

// --- Timers --------------------------------------------------------------------

void TfmMainBase::CreateTimers()
{
    // A pause in typing: the next typed prefix starts afresh.
    tiIncrementalSearch = MakeTimer(this, "tiIncrementalSearch", 1000, true);
    connect(tiIncrementalSearch, &QTimer::timeout, this, [this] { ResetIncrementalSearch(); });
    // Keeps ticking until the list's editor is one that takes the reset.
    tiEditIncSearch = MakeTimer(this, "tiEditIncSearch", 1000, false);
    connect(tiEditIncSearch, &QTimer::timeout, this, [this] {
        if (ResetEditIncrementalSearch())
            tiEditIncSearch->stop();
    });
    // The details page marks its activity with it; no processor state needs
    // restoring on this platform, so its tick only ends the mark.
    tiExceptionMask = MakeTimer(this, "tiExceptionMask", 10000, true);
    tiWebBrowserFocus = MakeTimer(this, "tiWebBrowserFocus", 1000, false);
    connect(tiWebBrowserFocus, &QTimer::timeout, this, [this] { WebBrowserFocusCheck(); });
    tiWebBrowserFocus->start();
    tiApplyFilterPanel = MakeTimer(this, "tiApplyFilterPanel", 500, true);
    connect(tiApplyFilterPanel, &QTimer::timeout, this, [this] { ApplyFilterPanel(); });
    tiAutoSync = MakeTimer(this, "tiAutoSync", 60000, true);
    // Each tick is a fast, silent sync.
    connect(tiAutoSync, &QTimer::timeout, this, [this] { StartAutosync(true, true); });
    tiFolderFilter = MakeTimer(this, "tiFolderFilter", 200, true);
    connect(tiFolderFilter, &QTimer::timeout, this, [this] { RefreshCollectionTree(); });

    cmdExportTessel = new QAction(QStringLiteral("Sync with Cloud"), this);
    cmdExportTessel->setObjectName(QStringLiteral("cmdExportTessel"));
    connect(cmdExportTessel, &QAction::triggered, this, [this] { RunCloudSync(); });
    UpdateOutOfSync(false);

    mApplicationEvents = std::make_unique<TApplicationEvents>(*this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (!mClosing)
            ActiveFormChange(QApplication::activeWindow());
    });
}

// --- User messages ---------------------------------------------------------------

// Each handler finds the window as it is now, not as the poster saw it.
bool TfmMainBase::HandleUserMessage(QEvent* event)
{
    const auto* message = dynamic_cast<TUserMessageEvent*>(event);
    if (!message)
        return false;
    switch (message->message()) {
    case WM_UPDATECLOUDSYNCSTATUS:
        if (!mClosing && mRoot)
            UpdateCloudSyncStatus(message->wParam(), message->lParam());
        return true;
    case WM_QUICKSEARCHVALIDATE:
        QuickSearchValidate();
        return true;
    case WM_MAINLISTDATASOURCECHANGED:
        if (!mClosing && mListValid)
            MainListDataSourceChanged();
        return true;
    case WM_SEARCHBARCODE:
        if (!mClosing && mRoot)
            SearchBarcodeOnline();
        return true;
    case WM_BARCODEDIRECTMODE:
        // A modal window in front (the loan manager) has the phone's scans
        // to itself, even where the box kept the window's focus.
        if (!mClosing)
            BarcodeDirectMode(beQuickSearch && beQuickSearch->hasFocus() &&
                              (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == this));
        return true;
    case WM_QUICKSEARCHCOVERDOWNLOADFINISHED:
        if (mQuickInstantSearch)
            mQuickInstantSearch->RepaintCards();
        return true;
    default:
        return false;
    }
}

// --- Cloud-sync status ----------------------------------------------------------

void TfmMainBase::UpdateCloudSyncStatus(std::intptr_t wParam, std::intptr_t lParam)
{
    if (wParam == 0)
        ++mNrLocalChanges;
    UpdateOutOfSync(wParam != 0);
    if (!mRoot || mRoot->ItemList()->Count() > 0 || mNrLocalChanges != 0 || lParam <= 0)
        return;
    const QString name = (lParam > 1 ? mRoot->GetMainItemPlural() : mRoot->GetMainItemName()).toLower();
    if (wParam != 2 && mShowDownloadFromCloudMsg) {
        const QString text = FormatMessageTemplate(
            LangText(QStringLiteral("strItemsInCloud"), QStringLiteral("Your cloud holds %s %s. Download them now?")),
            {QString::number(lParam), name});
        if (AskDownloadFromCloud(text))
            RunCloudSync();
    }
    // The question comes at most once while the program runs.
    mShowDownloadFromCloudMsg = false;
}

void TfmMainBase::UpdateOutOfSync(bool retrieve)
{
    if (retrieve)
        mNrLocalChanges = DetermineLocalSyncStatus();
    if (!cmdExportTessel)
        return;
    const bool changes = mNrLocalChanges > 0 || mNrCloudChanges > 0;
    cmdExportTessel->setToolTip(changes ? LangText(QStringLiteral("strChangesToSync"),
                                                   QStringLiteral("There are changes to synchronise"))
                                        : LangText(QStringLiteral("strNoChangesToSync"),
                                                   QStringLiteral("Everything is synchronised")));
    cmdExportTessel->setIcon(QIcon::fromTheme(changes ? QStringLiteral("emblem-synchronizing")
                                                      : QStringLiteral("emblem-default")));
    cmdExportTessel->setProperty("changesToSync", changes);
}

bool TfmMainBase::AskDownloadFromCloud(const QString& text)
{
    return AskYesNo(text) == mrYes;
}

// --- The background sync and the windows in front ----------------------------------

void TfmMainBase::SuspendResume(bool suspending)
{
    LogStep(suspending ? QStringLiteral("Suspend: block sync") : QStringLiteral("Resume: unblock sync"));
    BlockSync(suspending, false);
}

bool TfmMainBase::PausesSyncWhenActive(QWidget* window) const
{
    // Message boxes and ordinary progress windows leave the sync running.
    return !qobject_cast<QMessageBox*>(window) && !qobject_cast<TfmProcess*>(window);
}

void TfmMainBase::ActiveFormChange(QWidget* active)
{
    if (!active)
        return;
    if (active == this)
        BlockSync(false, false);
    else if (PausesSyncWhenActive(active))
        BlockSync(true, false);
}

// --- The application filter ----------------------------------------------------------

bool TfmMainBase::ApplicationEventsMessage(QObject* receiver, QEvent* event)
{
    if (mClosing)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && mQuickInstantSearch) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            mQuickInstantSearch->HandleInstantSearchMouseClick(receiver);
    }
    if (type == QEvent::KeyPress && tiIncrementalSearch && IsInside(this, receiver))
        tiIncrementalSearch->start();
    // The list's editor and the quick-search box copy with Ctrl+C themselves.
    if (QWidget* page = DetailsPageWidget(); page && IsInside(page, receiver)) {
        if (type == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F5 && !key->isAutoRepeat()) {
                // The window's own F5 command runs too.
                LogStep(QStringLiteral("ApplicationEventsMessage: wbDetails refresh template"));
                RefreshTemplate();
            } else if (IsPageKey(*key)) {
                LogStep(QStringLiteral("ApplicationEventsMessage: wbDetails Dispatch"));
                event->accept();
            }
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                if (type == QEvent::MouseButtonPress) {
                    page->setFocus(Qt::MouseFocusReason);
                    ShowDetailsMenu(mouse->globalPosition().toPoint());
                }
                return true;
            }
        } else if (type == QEvent::ContextMenu) {
            return true;
        }
    }
    if (mDoBlockSync) {
        mDoBlockSync = false;
        BlockSync(true, false);
    }
    if (mNeedsRefresh && !IsAutoSyncRunning() && !mRefreshQueued) {
        // Any number of requests before the next event make one refresh; it
        // runs from the event loop, never inside another event's delivery.
        mNeedsRefresh = false;
        mRefreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            mRefreshQueued = false;
            if (!mClosing)
                DoRefresh();
        });
    }
    return false;
}

void TfmMainBase::DoRefresh()
{
    ++mRefreshCount;
    SaveState();
    LockState();
    RefreshCollectionTree();
    RefreshListTree();
    UnlockState();
    CalcStats(mGroupFieldPreset, false, true);
    UpdateInterface();
    RestoreState(nullptr, true, true);
}

// --- Minimise and restore ------------------------------------------------------------

void TfmMainBase::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !mLayoutInitialized || mClosing)
        return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const bool wasMinimized = old & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimized) {
        SaveScreenLayout();
    } else if (wasMinimized && !isMinimized()) {
        // The panels get back the sizes of the layout in force.
        LoadScreenLayout();
        const int layout = mScreenLayoutType;
        mScreenLayoutType = kNoScreenLayout;
        SwitchLayout(layout, 0);
    }
}
