#pragma once
// The program's browser control: a WebEngine view that shows generated
// pages (details page, print preview) and reports its ready state the way
// the page-showing routines expect.
#include "platform/browser/WebBrowserControl.h"

#include <QElapsedTimer>
#include <QWebEngineView>

#include <deque>

class QWebEnginePage;

// A page of generated HTML reads no local file by script (fetch, XMLHttpRequest,
// a frame or object): its pictures, stylesheets and fonts still load.
void RestrictLocalFileAccess(QWebEnginePage* page);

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

    // True when the person clicked or pressed Enter or Space in the page just
    // before: a navigation then is theirs, not a script's, which the engine
    // reports as a link click all the same. Each click or key counts for one
    // navigation, so two quick clicks still open two links.
    bool TakePersonInput();

protected:
    // The engine draws the page in a child widget made later: its mouse and
    // key events are watched there.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NotePersonInput(const QEvent* event);
    void NotePersonInputNow();

    // When each click or key not yet taken by a navigation came, oldest first.
    std::deque<qint64> mPersonInputs;
    QElapsedTimer mClock;
    bool mHasDocument = false;
    bool mLastLoadOk = false;
    int mReadyState = rsUninitialized;
};
