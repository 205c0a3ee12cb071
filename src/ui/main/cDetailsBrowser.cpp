#include "ui/main/cDetailsBrowser.h"

#include <QDropEvent>
#include <QMimeData>

TDetailsWebPage::TDetailsWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
}

TNavigationOrigin TDetailsWebPage::OriginOf(NavigationType type)
{
    switch (type) {
    case NavigationTypeTyped:
        // Only the program loads pages this way (the page's HTML, about:blank).
        return TNavigationOrigin::OwnLoad;
    case NavigationTypeLinkClicked:
        return TNavigationOrigin::LinkClicked;
    default:
        return TNavigationOrigin::Page;
    }
}

bool TDetailsWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!mHandler)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    TNavigationOrigin origin = OriginOf(type);
    // A script's a.click() or location change comes as a link click too: it
    // is the person's only when their mouse or key started it.
    if (origin == TNavigationOrigin::LinkClicked && isMainFrame && !(mPersonInput && mPersonInput()))
        origin = TNavigationOrigin::Page;
    return mHandler(url, origin, isMainFrame);
}

TDetailsBrowser::TDetailsBrowser(QWidget* parent)
    : TWebBrowser(parent)
    , mPage(new TDetailsWebPage(this))
{
    setPage(mPage);
    RestrictLocalFileAccess(mPage);
    mPage->SetPersonInputCheck([this] { return TakePersonInput(); });
    setAcceptDrops(true);
}

// The page is the view's child: it goes with the view.
TDetailsBrowser::~TDetailsBrowser() = default;

QString TDetailsBrowser::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    return {};
}

bool TDetailsBrowser::HandleDrag(QEvent* event, QWidget* target)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!DroppedFile(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = DroppedFile(drop->mimeData());
        if (file.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (mDropHandler)
            mDropHandler(file, target->mapToGlobal(drop->position().toPoint()));
        return true;
    }
    default:
        return false;
    }
}

bool TDetailsBrowser::event(QEvent* event)
{
    if (HandleDrag(event, this))
        return true;
    return TWebBrowser::event(event);
}

bool TDetailsBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType() && HandleDrag(event, static_cast<QWidget*>(watched)))
        return true;
    return TWebBrowser::eventFilter(watched, event);
}

#if defined(__SANITIZE_ADDRESS__)
// Every program with the details page: the web engine's own page teardown
// deletes an object through a base of another size (allocation and deletion
// both inside libQt6WebEngineCore), which AddressSanitizer reports as a
// new/delete type mismatch. Suppression files cannot silence that report
// kind, so that one check is off; every other check stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
