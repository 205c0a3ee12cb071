#include "platform/browser/WebBrowser.h"

TWebBrowser::TWebBrowser(QWidget* parent)
    : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::loadStarted, this, [this] { mReadyState = rsLoading; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A failed load still leaves a document (the engine's error page).
        mHasDocument = true;
        mLastLoadOk = ok;
        mReadyState = rsComplete;
    });
}

TWebBrowser::~TWebBrowser() = default;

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
