#pragma once
// A person's journey through the main window: the window the program makes
// (its menus, views, context bars and details page, nothing overridden) on a
// generated collection file, driven by mouse and key events and by the
// menus, with every modal window that opens recorded and closed.
//
//   TMainJourney journey(20);             // 20 generated comics
//   journey.ClickRow(3);
//   QMenu* menu = journey.RightClickRow(3);
//   journey.TriggerMenu({"Edit", "Select All"});
//   journey.Press(Qt::Key_Insert);
//   journey.SaveAndReopen();
#include "ui/main/fMain.h"

#include <QDesktopServices>
#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractItemView;
class QMenu;
class TMainViews;
class TProgramServices;

namespace ik::test {

// Writes a collection of generated comics with the generator program;
// false with its message when it failed.
bool GenerateCollectionFile(const QString& fileName, int comics, std::uint32_t seed, QString& error);

// The text the window's details page shows now.
QString DetailsPageText(TfmMainBase& window);

// Runs the events for a while (never a timing check: only lets queued work run).
void RunEvents(int milliseconds);

// Records every modal window that becomes active and closes it (rejects a
// dialog: a question is answered No or Cancel). A test may answer a window
// itself: the answer returns true when it handled the window, which is then
// left to the test (it may close it later, from a queued call).
class TModalCloser : public QObject {
public:
    struct TSeen {
        QString kind;  // the window's class
        QString title; // its caption
        QString text;  // the texts of its labels, one a line
    };
    TModalCloser();
    ~TModalCloser() override;

    std::function<bool(QWidget*)> answer;
    QList<TSeen> seen;
    // The texts of the windows seen that contain the words.
    QStringList TextsContaining(const QString& words) const;

private:
    void Tick();
    QTimer mTimer;
    QPointer<QWidget> mHandled;
    bool mAnswered = false;
};

// Takes the addresses the window would hand to the desktop (web pages,
// documents), so that no browser or viewer starts.
class TDesktopOpener : public QObject {
    Q_OBJECT
public:
    TDesktopOpener();
    ~TDesktopOpener() override;
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& address) { opened << address; }
};

// A menu command by its entries: each an entry of the sub-menu of the one
// before. Entries of menus built again while a test runs may go.
using TMenuPath = QList<QPointer<QAction>>;

// Collects the warnings Qt logs while it lives (and passes them on).
class TWarningLog {
public:
    TWarningLog();
    ~TWarningLog();
    QStringList Containing(const QString& words) const;

private:
    QtMessageHandler mPrevious;
};

class TMainJourney {
public:
    // A fresh collection file of the comics, opened by the main window as
    // at start; online services point at a closed loopback port.
    explicit TMainJourney(int comics, std::uint32_t seed = 1);
    ~TMainJourney();
    TMainJourney(const TMainJourney&) = delete;
    TMainJourney& operator=(const TMainJourney&) = delete;

    bool IsOpen() const { return mWindow != nullptr; }
    TfmMain& Window() const { return *mWindow; }
    TMainViews& Views() const;
    QString FileName() const { return mFileName; }
    TModalCloser& Modals() { return *mModals; }
    // The warnings Qt logged since the journey began.
    TWarningLog& Warnings() { return *mWarnings; }
    TDesktopOpener& Desktop() { return *mDesktop; }

    // --- What a person sees ---
    // The comics of the collection as the window holds them.
    int ComicCount() const;
    // The rows of the list (all of them fetched).
    int ListRowCount() const;
    // The text of a list cell.
    QString ListCell(int row, int column) const;
    // The captions of the list's shown columns, in the order shown; with
    // widths each as "caption:width".
    QStringList ListColumns(bool withWidths = false) const;

    // --- Mouse ---
    // Shows the view tab through the View menu (0 list, 1 thumbnails,
    // 2 cover flow, 3 cards).
    void ShowView(int tab);
    // The centre of a row of the list, of an item of another view.
    QPoint ListRowPoint(int row) const;
    QPoint ItemPoint(QAbstractItemView* view, int row) const;
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {});
    void Click(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers = {});
    // A right click (press and release); the context menu that opened, if any.
    QMenu* RightClick(QWidget* widget, const QPoint& point);
    QMenu* RightClickRow(int row);
    // The folder tree's row of a folder caption (first match below the root).
    QModelIndex FolderRow(const QString& caption) const;
    // Closes every open pop-up menu.
    void CloseMenus();

    // --- Keys and menus ---
    // A key press on the focused widget of the window (or the target).
    void Press(const QKeySequence& keys, QWidget* target = nullptr);
    // Opens the menus of the path through the menu bar and clicks the last
    // entry, as a person does ("&" marks are ignored). False when an entry is
    // missing or disabled (the menus are then closed).
    bool TriggerMenu(const QStringList& path);
    // Clicks an entry of an open menu; false when missing or disabled.
    bool ClickMenuEntry(QMenu* menu, const QString& caption);
    // The same by the entries themselves: the first is an entry of the open
    // menu (or of the menu bar when the menu is null), each next one an entry
    // of the sub-menu before it; the last is clicked.
    bool ClickMenuPath(QMenu* menu, const TMenuPath& path);
    // Every enabled command of a menu and its sub-menus, each as its path of
    // entries from the menu.
    static QList<TMenuPath> EnabledCommands(QMenu* menu);

    // --- The file ---
    // Saves with Ctrl+S, closes the window as a person does and opens the
    // same file in a new window.
    void SaveAndReopen();
    // Closes the window (its close saves what it opened).
    void Close();
    // A new window on the file.
    void Open();

private:
    QTemporaryDir mFolder;
    QString mFileName;
    QPointer<TfmMain> mWindow;
    std::unique_ptr<TProgramServices> mServices;
    std::unique_ptr<TModalCloser> mModals;
    std::unique_ptr<TDesktopOpener> mDesktop;
    std::unique_ptr<TWarningLog> mWarnings;
};

// The caption of a menu entry without its "&" marks.
QString PlainCaption(const QString& caption);

} // namespace ik::test
