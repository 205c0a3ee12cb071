#pragma once
// The program's browser control: a WebEngine view that shows generated
// pages (details page, print preview) and reports its ready state the way
// the page-showing routines expect.
#include "platform/browser/WebBrowserControl.h"

#include <QWebEngineView>

class TWebBrowser : public QWebEngineView, public TWebBrowserControl {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    bool HasDocument() const override { return mHasDocument; }
    int ReadyState() const override { return mReadyState; }
    void Navigate(const QUrl& address) override;
    void LoadHtml(const QString& html, const QUrl& baseAddress) override;
    void SetControlVisible(bool visible) override { setVisible(visible); }

    // True once the last load has finished successfully.
    bool LastLoadOk() const { return mLastLoadOk; }

private:
    bool mHasDocument = false;
    bool mLastLoadOk = false;
    int mReadyState = rsUninitialized;
};
