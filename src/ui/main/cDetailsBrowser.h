#pragma once
// The details page's browser: a WebEngine view whose page asks the main
// window about every navigation, and which takes dropped files itself so
// that a drop never makes the page navigate.
#include "platform/browser/WebBrowser.h"
#include "ui/main/cDetailsPage.h"

#include <QWebEnginePage>
#include <functional>

class QMimeData;

class TDetailsWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers whether the browser may go on.
    using TNavigationHandler = std::function<bool(const QUrl& url, TNavigationOrigin origin, bool mainFrame)>;

    explicit TDetailsWebPage(QObject* parent = nullptr);
    void SetNavigationHandler(TNavigationHandler handler) { mHandler = std::move(handler); }
    // Answers (once) whether the person's click or key started what comes now.
    void SetPersonInputCheck(std::function<bool()> check) { mPersonInput = std::move(check); }

    static TNavigationOrigin OriginOf(NavigationType type);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    TNavigationHandler mHandler;
    std::function<bool()> mPersonInput;
};

class TDetailsBrowser : public TWebBrowser {
    Q_OBJECT
public:
    // The dropped local file and the drop point on the screen.
    using TDropHandler = std::function<void(const QString& file, const QPoint& screenPoint)>;

    explicit TDetailsBrowser(QWidget* parent = nullptr);
    ~TDetailsBrowser() override;

    TDetailsWebPage* DetailsPage() const { return mPage; }
    void SetDropHandler(TDropHandler handler) { mDropHandler = std::move(handler); }

    // The first local file of dropped data; empty when it holds none.
    static QString DroppedFile(const QMimeData* data);

protected:
    // Drags reach the view or the engine's child widget that draws the
    // page; both are answered here and never by the engine.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the event was a drag or drop (then handled).
    bool HandleDrag(QEvent* event, QWidget* target);

    TDetailsWebPage* mPage = nullptr;
    TDropHandler mDropHandler;
};
