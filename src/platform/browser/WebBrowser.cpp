#include "platform/browser/WebBrowser.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace {
// How long after the person's click or key a navigation still counts as
// theirs: the engine asks about it after a round trip to its own process.
constexpr qint64 kPersonInputMs = 2000;
} // namespace

namespace {
// The engine's own switch (LocalContentCanAccessFileUrls) would also keep a
// page from its stylesheets and fonts, so the page's requests are sorted
// here: what a script asks for itself (fetch, XMLHttpRequest, a worker, a
// beacon) and what could show a file to a script (a frame, an object) never
// reaches a local file; the page's pictures, stylesheets, fonts and scripts do.
class TLocalFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.requestUrl().isLocalFile() && !IsPagePart(info.resourceType()))
            info.block(true);
    }

private:
    static bool IsPagePart(QWebEngineUrlRequestInfo::ResourceType type)
    {
        switch (type) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        case QWebEngineUrlRequestInfo::ResourceTypeScript:
        case QWebEngineUrlRequestInfo::ResourceTypeImage:
        case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
            return true;
        default:
            return false;
        }
    }
};
} // namespace

void RestrictLocalFileAccess(QWebEnginePage* page)
{
    if (!page)
        return;
    // One guard per page, going with it.
    if (!page->findChild<TLocalFileGuard*>(QString(), Qt::FindDirectChildrenOnly))
        page->setUrlRequestInterceptor(new TLocalFileGuard(page));
}

TWebBrowser::TWebBrowser(QWidget* parent)
    : QWebEngineView(parent)
{
    RestrictLocalFileAccess(page());
    connect(this, &QWebEngineView::loadStarted, this, [this] { mReadyState = rsLoading; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A failed load still leaves a document (the engine's error page).
        mHasDocument = true;
        mLastLoadOk = ok;
        mReadyState = rsComplete;
    });
}

TWebBrowser::~TWebBrowser() = default;

bool TWebBrowser::TakePersonInput()
{
    if (!mClock.isValid())
        return false;
    const qint64 now = mClock.elapsed();
    while (!mPersonInputs.empty() && now - mPersonInputs.front() > kPersonInputMs)
        mPersonInputs.pop_front();
    if (mPersonInputs.empty())
        return false;
    mPersonInputs.pop_front();
    return true;
}

void TWebBrowser::NotePersonInputNow()
{
    if (!mClock.isValid())
        mClock.start();
    // A bounded memory: a held-down key repeats, and only the last few count.
    if (mPersonInputs.size() >= 16)
        mPersonInputs.pop_front();
    mPersonInputs.push_back(mClock.elapsed());
}

void TWebBrowser::NotePersonInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton)
            NotePersonInputNow();
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            NotePersonInputNow();
        break;
    }
    default:
        break;
    }
}

bool TWebBrowser::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    NotePersonInput(event);
    return QWebEngineView::event(event);
}

bool TWebBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType() && watched->parent() == this)
        NotePersonInput(event);
    return QWebEngineView::eventFilter(watched, event);
}

void TWebBrowser::Navigate(const QUrl& address)
{
    mReadyState = rsLoading;
    load(address);
}

void TWebBrowser::LoadHtml(const QString& html, const QUrl& baseAddress)
{
    mReadyState = rsLoading;
    setHtml(html, baseAddress);
}
