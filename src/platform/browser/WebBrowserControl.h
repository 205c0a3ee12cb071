#pragma once
// What the program's logic needs of a browser control that shows generated
// HTML: whether it holds a document, navigation, its ready state and loading
// a page from memory. The window layer's WebEngine view implements it, so
// code below the windows never includes a widget header.
#include <QString>
#include <QUrl>

class TWebBrowserControl {
public:
    // The ready states of a browser document.
    enum TReadyState { rsUninitialized = 0, rsLoading = 1, rsLoaded = 2, rsInteractive = 3, rsComplete = 4 };

    virtual ~TWebBrowserControl() = default;

    // True once the control has shown any page (also "about:blank").
    virtual bool HasDocument() const = 0;
    virtual int ReadyState() const = 0;
    virtual void Navigate(const QUrl& address) = 0;
    // Replaces the page by the HTML without navigating; relative addresses
    // resolve against baseAddress.
    virtual void LoadHtml(const QString& html, const QUrl& baseAddress) = 0;
    virtual void SetControlVisible(bool visible) = 0;
};
