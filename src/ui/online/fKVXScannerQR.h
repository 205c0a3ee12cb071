#pragma once
// The window that links the phone app to the account: two QR codes side by
// side, one leading to the app's download page and one the app scans to
// sign in with this account's scanner token. While it is open it listens
// on its own socket to the scanner service; when the app reports the
// sign-in ("closelogin") the window closes and the token becomes the
// account's. It shows at once: the pictures and the token are fetched on
// pool threads and handed over queued, dropped once the window has closed;
// closing interrupts them and never waits.
#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QWebSocket;

class TfmKVXScannerQR : public QDialog {
    Q_OBJECT
public:
    // Shows the window modally; the queue name is the product's ("comic").
    // False: none of the window's own actions sets an OK result.
    static bool OpenForm(QWidget* owner, const QString& queue);
    // Called with each window once it shows (tests drive it from here).
    static void SetShowHook(std::function<void(TfmKVXScannerQR&)> hook);

    TfmKVXScannerQR(QWidget* owner, const QString& queue);
    ~TfmKVXScannerQR() override;

    // One picture view with its cover (a grey layer with a text over it).
    class TQRView;
    TQRView* imQRDownload = nullptr;
    TQRView* imQRLogIn = nullptr;
    QLabel* laTitle = nullptr;

    bool DownloadLoaded() const { return mDownloadLoaded; }
    bool LogInLoaded() const { return mLogInLoaded; }
    bool Activated() const { return mActivated; }
    bool Covered(const TQRView* view) const;
    QString CoverText(const TQRView* view) const;
    QWebSocket* Socket() const;
    // Work still under way on the pool (the download and login pictures, the token).
    int PendingTasks() const;

    void imQRDownloadClick();
    void imQRLogInClick();
    void ipwWebSocketDataIn(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct TTasks;
    void FormShow();
    void StartTasks();
    void ShowPicture(TQRView* view, const QByteArray& base64, bool& loaded);
    // The picture did not come: its cover says why.
    void ShowPictureMissing(TQRView* view, int errorCode);
    void TokenReceived(const QString& token);
    void SetCovered(TQRView* view, bool covered);
    bool SignedIn() const;

    QString mQueue;
    QString mTempAccessToken;
    bool mActivated = false;
    bool mDownloadLoaded = false;
    bool mLogInLoaded = false;
    bool mShown = false;
    bool mClosed = false;
    std::shared_ptr<TTasks> mTasks;
    QPointer<QWebSocket> mIpwWebSocket;
};
