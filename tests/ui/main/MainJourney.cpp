/*
 * Drives the program's real main window for tests: a generator process writes a collection file,
 * the window opens on it, and synthetic mouse and key events then work its views and menus. After
 * most inputs the code runs the event loop for a short while or waits for a condition, because the
 * effects arrive through queued events. A command that opens a modal window blocks the test inside
 * that window's own event loop, so a timer that still fires there records the window and answers
 * or closes it. Warnings and desktop addresses are captured before the window opens, and the
 * window is closed before its services go and before the shared settings are cleared.
 */
#include "ui/main/MainJourney.h"

#include "app/ProgramServices.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "ui/main/cDetailsBrowser.h"
#include "ui/main/cMainViews.h"
#include "support/DialogSurvey.h"
#include "support/EventWait.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ik::test {

namespace {

// The cast gives null both when no pop-up is open and when the open one is not a menu, such as a
// combo box list.
QMenu* ActiveMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The first match wins. Separators and hidden entries are skipped, but a disabled entry is
// returned, so a caller that wants to click it must check isEnabled itself.
QAction* EntryOf(const QList<QAction*>& actions, const QString& caption)
{
    const QString wanted = PlainCaption(caption);
    for (QAction* action : actions)
        if (!action->isSeparator() && action->isVisible() && PlainCaption(action->text()) == wanted)
            return action;
    return nullptr;
}

// A closed loopback port: an online command fails at once, and nothing
// leaves the machine.
constexpr const char* kDeadServices = "http://127.0.0.1:9";

} // namespace

QString PlainCaption(const QString& caption)
{
    return SurveyCaption(caption);
}

// Blocks until the generator ends. The same count and seed are passed on the command line, so a
// test picks its collection by these two numbers.
bool GenerateCollectionFile(const QString& fileName, int comics, std::uint32_t seed, QString& error)
{
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN),
                    {QString::number(comics), fileName, QStringLiteral("--seed"), QString::number(seed)});
    // The wait also fails when the program could not start or runs longer than 120 seconds; the
    // error text is then whatever it had written by that time, possibly nothing.
    if (!generator.waitForFinished(120000) || generator.exitCode() != 0) {
        error = QString::fromLocal8Bit(generator.readAllStandardError());
        return false;
    }
    return true;
}

// The page hands out its text asynchronously, so the request is followed by a wait that runs
// events. An empty result can mean no browser, an empty page or no answer in time.
QString DetailsPageText(TfmMainBase& window)
{
    TDetailsBrowser* browser = window.DetailsBrowser();
    if (!browser)
        return {};
    // Shared with the callback because the answer may come after the wait has given up and this
    // function has returned. The optional tells an empty page from one that has not answered yet.
    auto text = std::make_shared<std::optional<QString>>();
    browser->page()->toPlainText([text](const QString& shown) { *text = shown; });
    // Generous bounds: a busy machine starts the page's renderer slowly.
    WaitFor([text] { return text->has_value(); }, 15000);
    return text->value_or(QString());
}

// With 0 or less the loop body is not entered and no event is processed.
void RunEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        // Gives the processor away between rounds instead of spinning.
        QThread::msleep(1);
    }
}

// --- Modal windows ---

TModalCloser::TModalCloser()
{
    // Polling works while a test is blocked in a dialog's exec, since that nested loop still
    // delivers timer events.
    mTimer.setInterval(20);
    connect(&mTimer, &QTimer::timeout, this, &TModalCloser::Tick);
    mTimer.start();
}

TModalCloser::~TModalCloser() = default;

QStringList TModalCloser::TextsContaining(const QString& words) const
{
    QStringList texts;
    for (const TSeen& window : seen)
        if (window.text.contains(words, Qt::CaseInsensitive))
            texts << window.text;
    return texts;
}

// Handles one modal window per tick, the active one. When a second window opens over an answered
// one and closes again, the first counts as new: it is recorded twice and the answer is asked
// again, so an answer must cope with repeated calls for one window.
void TModalCloser::Tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // The guarded pointer turns null when its window is destroyed, so a later window at the same
    // address is not mistaken for it.
    if (modal == mHandled) {
        // A window the test answered stays as long as the test wants; one
        // that did not go on the first request is hidden.
        if (!mAnswered)
            modal->hide();
        return;
    }
    // The texts are copied now because the window may be gone once it is answered or closed.
    TSeen window{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), {}};
    QStringList texts;
    for (QLabel* label : modal->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    window.text = texts.join(QLatin1Char('\n'));
    seen << window;
    // Remembered before the close request, so the next tick recognises a window that ignored it
    // and hides it.
    mHandled = modal;
    mAnswered = answer && answer(modal);
    if (mAnswered)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

TDesktopOpener::TDesktopOpener()
{
    // Qt calls the handler by the slot's name, so "Open" must stay a slot of this class with that
    // spelling.
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

TDesktopOpener::~TDesktopOpener()
{
    // Qt would otherwise keep pointing these schemes at a destroyed object.
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// --- Warnings ---

namespace {
// A Qt message handler is a plain function without an object to carry state, so the list and the
// previous handler are kept in globals.
QStringList* gWarnings = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

void RecordWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Warnings, critical and fatal messages are kept; debug and info messages are only passed on.
    if (gWarnings && type != QtDebugMsg && type != QtInfoMsg)
        *gWarnings << message;
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}
} // namespace

// All logs share one static list and one previous handler, so only one log may live at a time; a
// new one starts by emptying the list.
TWarningLog::TWarningLog()
{
    static QStringList warnings;
    warnings.clear();
    gWarnings = &warnings;
    mPrevious = qInstallMessageHandler(RecordWarning);
    gPreviousHandler = mPrevious;
}

TWarningLog::~TWarningLog()
{
    // The handler is taken out first, then the globals it reads are cleared.
    qInstallMessageHandler(mPrevious);
    gWarnings = nullptr;
    gPreviousHandler = nullptr;
}

QStringList TWarningLog::Containing(const QString& words) const
{
    QStringList found;
    if (gWarnings)
        for (const QString& warning : *gWarnings)
            if (warning.contains(words, Qt::CaseInsensitive))
                found << warning;
    return found;
}

// --- The journey ---

TMainJourney::TMainJourney(int comics, std::uint32_t seed)
{
    // The file lies in the journey's temporary folder and is removed with it.
    mFileName = mFolder.filePath(QStringLiteral("Journey.ikv"));
    QString error;
    if (!GenerateCollectionFile(mFileName, comics, seed, error)) {
        // This marks the test as failed but does not stop it. The window and the helper objects
        // stay null, so a test must check IsOpen before using them.
        ADD_FAILURE() << "the generator failed: " << error.toStdString();
        return;
    }
    // Set before the window and its services are created, so that they start with the dead
    // address.
    qputenv(kServiceBaseEnvironment, kDeadServices);
    // These exist before Open so that warnings, modal windows and addresses from the start itself
    // are caught too.
    mWarnings = std::make_unique<TWarningLog>();
    mModals = std::make_unique<TModalCloser>();
    mDesktop = std::make_unique<TDesktopOpener>();
    Open();
}

// The modal closer is a member and still alive during this body, so a question raised by closing
// the window gets its answer.
TMainJourney::~TMainJourney()
{
    Close();
    CloseMenus();
    // The window's settings are not carried into the next journey.
    CreateGlobalPrefs();
    Prefs->Ini().EraseSection(QStringLiteral("fmMain"));
    Prefs->Ini().EraseSection(QStringLiteral("FilterPanel"));
    // The stored name would otherwise lead the next program start to a file in a deleted folder.
    Prefs->SetCurrentDatabaseFilename(QString());
    FreeGlobalPrefs();
    qunsetenv(kServiceBaseEnvironment);
    ResetServiceBases();
}

// Does nothing while a window is open. The waits have no failure of their own: after their time
// limit the journey goes on with the window as it is.
void TMainJourney::Open()
{
    if (mWindow)
        return;
    CreateGlobalPrefs();
    // A program left read-only by an earlier test would open the collection so.
    if (Prefs->AppReadOnly())
        Prefs->Ini().WriteBool(QStringLiteral("Settings"), QStringLiteral("ReadOnly"), false);
    // The window is created without a file name, so the setting has to hold the file beforehand.
    Prefs->SetCurrentDatabaseFilename(mFileName);
    mServices = std::make_unique<TProgramServices>();
    mWindow = CreateMainWindow();
    mWindow->show();
    mWindow->activateWindow();
    // The guarded pointer is tested each round, as events run here and could destroy the window.
    WaitFor([this] { return mWindow && mWindow->LayoutInitializeCount() > 0; }, 20000);
    WaitFor([this] { return QApplication::activeWindow() == mWindow.data(); }, 2000);
    RunEvents(50);
}

void TMainJourney::Close()
{
    CloseMenus();
    if (mWindow) {
        mWindow->SetUnattendedClose(true);
        mWindow->close();
        // Closing may only schedule the deletion, and processEvents does not carry out deferred
        // deletes, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Freed on close as in the program; whatever remains goes now.
        delete mWindow.data();
    }
    // The services were created before the window and go after it, so the window can still use
    // them while closing.
    mServices.reset();
}

// The new window is another object: roots, comics, views and actions taken from the old one are
// invalid afterwards and must be fetched again.
void TMainJourney::SaveAndReopen()
{
    Press(QKeySequence(Qt::CTRL | Qt::Key_S));
    Close();
    Open();
}

TMainViews& TMainJourney::Views() const
{
    return *mWindow->Views();
}

// Gives -1 when there is no window, root or item list, which keeps that apart from an empty
// collection's 0.
int TMainJourney::ComicCount() const
{
    TRootItem* root = mWindow ? mWindow->Root() : nullptr;
    return root && root->ItemList() ? root->ItemList()->Count() : -1;
}

int TMainJourney::ListRowCount() const
{
    QAbstractItemModel* model = Views().tlMain->model();
    // The model may deliver its rows in batches, and rowCount would count just those already
    // fetched.
    while (model->canFetchMore({}))
        model->fetchMore({});
    return model->rowCount();
}

// The column is the model's number, not the position on screen, which differs once columns have
// been moved.
QString TMainJourney::ListCell(int row, int column) const
{
    QAbstractItemModel* model = Views().tlMain->model();
    return model->index(row, column).data().toString();
}

// Walks the screen positions and translates each to the model's column, so moved columns come out
// in the order seen. A column "Title" 120 pixels wide gives "Title:120" with widths.
QStringList TMainJourney::ListColumns(bool withWidths) const
{
    QTreeView* list = Views().tlMain;
    QHeaderView* header = list->header();
    QStringList columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QString caption = list->model()->headerData(logical, Qt::Horizontal).toString();
        columns << (withWidths ? QStringLiteral("%1:%2").arg(caption).arg(header->sectionSize(logical)) : caption);
    }
    return columns;
}

// --- Mouse ---

void TMainJourney::ShowView(int tab)
{
    // The tab number indexes this array and is also the value compared with mCurrentView, so
    // ShowView(2) clicks View, List View, Cover Flow and waits for 2. Other numbers than 0 to 3
    // are not allowed.
    static const char* const captions[] = {"List", "Thumbnails", "Cover Flow", "Cards"};
    EXPECT_TRUE(TriggerMenu({QStringLiteral("View"), QStringLiteral("List View"), QString::fromLatin1(captions[tab])}))
        << captions[tab];
    WaitFor([this, tab] { return Views().mCurrentView == tab; }, 2000);
    RunEvents(50);
}

QPoint TMainJourney::ListRowPoint(int row) const
{
    QTreeView* list = Views().tlMain;
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolling comes first, because the rectangles below are in viewport coordinates and change
    // with it.
    list->scrollTo(index);
    // The last visible column: never under the frozen band.
    int column = 0;
    // Searches from the right: with six columns of which 4 and 5 are hidden, it stops at 3.
    for (int c = list->model()->columnCount() - 1; c >= 0; --c)
        if (!list->isColumnHidden(c)) {
            column = c;
            break;
        }
    const QRect cell = list->visualRect(index.siblingAtColumn(column));
    const QRect first = list->visualRect(index);
    // The height comes from column 0 and the horizontal position from the chosen column, falling
    // back to column 0 when that cell has no valid rectangle.
    return QPoint(cell.isValid() ? cell.center().x() : first.center().x(), first.center().y());
}

QPoint TMainJourney::ItemPoint(QAbstractItemView* view, int row) const
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

void TMainJourney::Click(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, point);
    RunEvents(30);
}

void TMainJourney::ClickRow(int row, Qt::KeyboardModifiers modifiers)
{
    // A view receives its mouse events on the viewport, and the point is in the viewport's
    // coordinates.
    Click(Views().tlMain->viewport(), ListRowPoint(row), modifiers);
}

// Tries the press, the release and a context-menu event in turn, going on only while no menu is
// open, so one click does not open two menus. Returns null when none opened within a second.
QMenu* TMainJourney::RightClick(QWidget* widget, const QPoint& point)
{
    CloseMenus();
    QTest::mousePress(widget, Qt::RightButton, {}, point);
    // A menu that opened on the press takes the release itself.
    if (!ActiveMenu())
        QTest::mouseRelease(widget, Qt::RightButton, {}, point);
    // The desktop follows a right click with a context-menu event; the
    // test's mouse events reach the widget directly, so it is sent here.
    if (!ActiveMenu()) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
        QApplication::sendEvent(widget, &event);
    }
    WaitFor([] { return ActiveMenu() != nullptr; }, 1000);
    return ActiveMenu();
}

QMenu* TMainJourney::RightClickRow(int row)
{
    return RightClick(Views().tlMain->viewport(), ListRowPoint(row));
}

QModelIndex TMainJourney::FolderRow(const QString& caption) const
{
    QTreeView* tree = Views().tvMain;
    QAbstractItemModel* model = tree->model();
    // The match starts at the first top-level row, goes into sub-folders, ignores case and
    // compares beginnings: "Read" also finds "Reading list". One hit is enough.
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, caption, 1,
                                               Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
}

void TMainJourney::CloseMenus()
{
    // Closes the topmost pop-up each round. The limit of 16 keeps a pop-up that refuses to close
    // from hanging the test.
    for (int guard = 0; guard < 16 && QApplication::activePopupWidget(); ++guard) {
        QApplication::activePopupWidget()->close();
        QCoreApplication::processEvents();
    }
}

// --- Keys and menus ---

void TMainJourney::Press(const QKeySequence& keys, QWidget* target)
{
    if (keys.isEmpty())
        return;
    // A closed modal window gives the activation back to the main window,
    // as the desktop does.
    if (mWindow && !QApplication::activeModalWidget() && QApplication::activeWindow() != mWindow) {
        mWindow->activateWindow();
        WaitFor([this] { return QApplication::activeWindow() == mWindow.data(); }, 2000);
    }
    // The order is the given target, then the focused widget, then the main window itself.
    QWidget* receiver = target ? target : QApplication::focusWidget();
    if (!receiver)
        receiver = mWindow;
    // Only the first key combination is sent; of a sequence like Ctrl+K, Ctrl+C just Ctrl+K would
    // arrive.
    const QKeyCombination combination = keys[0];
    QTest::keyClick(receiver, combination.key(), combination.keyboardModifiers());
    RunEvents(30);
}

// The menu must be open, as the click goes to the entry's place inside it. On failure all menus
// are closed, so the next step starts from a clear window.
bool TMainJourney::ClickMenuEntry(QMenu* menu, const QString& caption)
{
    QAction* entry = menu ? EntryOf(menu->actions(), caption) : nullptr;
    if (!entry || !entry->isEnabled()) {
        CloseMenus();
        return false;
    }
    const QPoint point = menu->actionGeometry(entry).center();
    // Moving there first makes the entry the menu's current one, as it is under a real pointer.
    QTest::mouseMove(menu, point);
    QTest::mouseClick(menu, Qt::LeftButton, {}, point);
    RunEvents(30);
    return true;
}

// Reads the menus without opening them. An entry with a sub-menu is not listed itself but becomes
// the front of its commands' paths: a Sort entry holding Up and Down gives Sort, Up and Sort,
// Down.
QList<TMenuPath> TMainJourney::EnabledCommands(QMenu* menu)
{
    QList<TMenuPath> commands;
    if (!menu)
        return commands;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        if (QMenu* sub = action->menu()) {
            for (TMenuPath path : EnabledCommands(sub)) {
                path.prepend(action);
                commands << path;
            }
        } else {
            commands << TMenuPath{action};
        }
    }
    return commands;
}

bool TMainJourney::ClickMenuPath(QMenu* menu, const TMenuPath& path)
{
    // An entry destroyed since the path was collected reads as null, and the whole path is then
    // refused.
    if (path.isEmpty() || path.contains(nullptr))
        return false;
    int level = 0;
    if (!menu) {
        CloseMenus();
        QMenuBar* bar = mWindow->menuBar();
        QAction* top = path.front();
        if (!bar->actions().contains(top) || !top->menu())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        menu = top->menu();
        if (!WaitFor([menu] { return menu->isVisible(); }, 2000))
            return false;
        // The menu bar click has used up the first entry; with a given open menu the walk begins
        // at 0.
        level = 1;
    }
    for (; level < path.size(); ++level) {
        QAction* entry = path[level];
        // Checked again at each level because a menu may have been rebuilt or an entry disabled
        // since the path was collected.
        if (!menu->actions().contains(entry) || !entry->isVisible() || !entry->isEnabled()) {
            CloseMenus();
            return false;
        }
        const QPoint point = menu->actionGeometry(entry).center();
        QTest::mouseMove(menu, point);
        QTest::mouseClick(menu, Qt::LeftButton, {}, point);
        // The last click runs the command, so there is no sub-menu to wait for.
        if (level == path.size() - 1)
            break;
        QMenu* sub = entry->menu();
        if (!sub || !WaitFor([sub] { return sub->isVisible(); }, 2000)) {
            CloseMenus();
            return false;
        }
        menu = sub;
    }
    RunEvents(30);
    return true;
}

// For View, List View, Cards the bar click opens View, level 1 opens List View, and level 2 goes
// to ClickMenuEntry, whose result is returned. Clicks that open a modal window come back once it
// has closed.
bool TMainJourney::TriggerMenu(const QStringList& path)
{
    CloseMenus();
    if (path.isEmpty() || !mWindow)
        return false;
    QMenuBar* bar = mWindow->menuBar();
    QAction* top = EntryOf(bar->actions(), path.front());
    if (!top || !top->menu())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    if (!WaitFor([menu] { return menu->isVisible(); }, 2000))
        return false;
    for (int level = 1; level < path.size(); ++level) {
        if (level == path.size() - 1)
            return ClickMenuEntry(menu, path[level]);
        QAction* entry = EntryOf(menu->actions(), path[level]);
        if (!entry || !entry->menu() || !entry->isEnabled()) {
            CloseMenus();
            return false;
        }
        const QPoint point = menu->actionGeometry(entry).center();
        QTest::mouseMove(menu, point);
        QTest::mouseClick(menu, Qt::LeftButton, {}, point);
        QMenu* sub = entry->menu();
        if (!WaitFor([sub] { return sub->isVisible(); }, 2000)) {
            CloseMenus();
            return false;
        }
        menu = sub;
    }
    // Reached only by a path of a single entry, whose menu is left open for the caller.
    return true;
}

} // namespace ik::test
