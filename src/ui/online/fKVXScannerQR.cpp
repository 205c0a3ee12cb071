/*
 * Shows two QR pictures side by side and closes itself once the scanner service reports that the
 * phone has signed in. The first show sets the covers and starts the requests on the thread pool;
 * each answer comes back to the graphical thread as a queued call. The token answer opens the web
 * socket, the "closelogin" message sets mActivated and closes the window, and done() then stores
 * the token in the program account. mClosed in the window and cancelled in the shared task block
 * both stop late answers from changing a window that has ended.
 */
#include "ui/online/fKVXScannerQR.h"

#include "model/cData.h"
#include "online/cAccountCredentials.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXScanner.h"
#include "platform/http/HttpClient.h"
#include "platform/registry/Registry.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebSocket>
#include <atomic>
#include <mutex>
#include <vector>

namespace {
// Returned by reference so that SetShowHook can assign to it. The static lives inside the
// function, so it is built on first use, and all windows share the one hook.
std::function<void(TfmKVXScannerQR&)>& ShowHook()
{
    static std::function<void(TfmKVXScannerQR&)> hook;
    return hook;
}

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}
} // namespace

// The picture and, over it, the grey cover with its text; a click says so.
class TfmKVXScannerQR::TQRView : public QWidget {
public:
    explicit TQRView(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(200, 200);
        mPicture = new QLabel(this);
        mPicture->setAlignment(Qt::AlignCenter);
        mCover = new QLabel(this);
        mCover->setAlignment(Qt::AlignCenter);
        mCover->setWordWrap(true);
        QFont font = mCover->font();
        font.setPointSize(18);
        mCover->setFont(font);
        // Grey at an opacity of 0.96, the text in a light grey.
        mCover->setStyleSheet(QStringLiteral("background-color: rgba(128, 128, 128, 245); color: rgb(233, 233, 233);"));
        mCover->hide();
    }
    void SetPicture(const QImage& image)
    {
        mImage = image;
        UpdatePicture();
    }
    bool HasPicture() const { return !mImage.isNull(); }
    QLabel* Cover() const { return mCover; }
    // May be empty; the window's constructor sets it for both views.
    std::function<void()> onClick;

protected:
    // The two labels are in no layout, so they are fitted to the view by hand here. The picture is
    // scaled again from mImage, not from the pixmap on show, so repeated resizing does not blur
    // it.
    void resizeEvent(QResizeEvent*) override
    {
        mPicture->setGeometry(rect());
        mCover->setGeometry(rect());
        UpdatePicture();
    }
    // Plain labels ignore mouse events, so a click on the picture or on its cover arrives here.
    // The position test lets the user drag off the view before releasing and so take the click
    // back.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

private:
    void UpdatePicture()
    {
        if (mImage.isNull()) {
            mPicture->clear();
            return;
        }
        // Shrunk to fit, never enlarged.
        QImage shown = mImage;
        // One side being too large is enough to scale: a 400x400 code in a 300x250 view becomes
        // 250x250, while a 150x150 code stays as it is.
        if (shown.width() > width() || shown.height() > height())
            shown = shown.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        mPicture->setPixmap(QPixmap::fromImage(shown));
    }
    QLabel* mPicture = nullptr;
    QLabel* mCover = nullptr;
    QImage mImage;
};

// What the pool's tasks share with the window: the clients to interrupt
// when it closes and whether it still wants their results.
struct TfmKVXScannerQR::TTasks {
    // Goes from false to true once and is not set back, so the tasks may test it without the lock.
    std::atomic<bool> cancelled{false};
    // Raised when a task is queued and lowered at the end of its pool run. It can therefore reach
    // 0 while the last result still waits in the window's event queue.
    std::atomic<int> pending{0};
    std::mutex lock;
    // Points at clients that live on the stacks of the pool threads. Each task adds its own and
    // takes it out again before the client is destroyed, both under the lock.
    std::vector<THttpClient*> clients;

    // The flag is set before the list is walked. A task that adds its client after the walk then
    // finds the flag set at its next test and skips the request; with the order reversed it could
    // miss both.
    void Cancel()
    {
        cancelled = true;
        std::lock_guard<std::mutex> guard(lock);
        for (THttpClient* client : clients)
            client->Interrupt();
    }
    // Runs the request on the pool with a client of its own; the result is
    // handed to the window on the graphical thread unless it has closed.
    void Run(QObject* window, std::function<QString(THttpClient&)> request, std::function<void(const QString&)> done,
             const std::shared_ptr<TTasks>& self)
    {
        ++pending;
        QPointer<QObject> target(window);
        // The task holds self, so the flag, the lock and the list outlive the window while a
        // request is still running. The request runs on the pool thread and so must not touch
        // widgets; done runs on the graphical thread and may.
        QThreadPool::globalInstance()->start([self, target, request = std::move(request), done = std::move(done)] {
            QString result;
            if (!self->cancelled) {
                THttpClient client;
                client.SetTimeOut(30);
                {
                    std::lock_guard<std::mutex> guard(self->lock);
                    self->clients.push_back(&client);
                }
                if (!self->cancelled)
                    result = request(client);
                std::lock_guard<std::mutex> guard(self->lock);
                // Has to happen before the client leaves its scope, or Cancel() would call
                // Interrupt() on a destroyed object.
                std::erase(self->clients, &client);
            }
            if (!self->cancelled && target)
                QMetaObject::invokeMethod(
                    target.data(),
                    [self, done, result] {
                        // Tested again because the window may have closed while this call was
                        // queued. The flag is set on the graphical thread, where this runs too, so
                        // it cannot change between the test and done().
                        if (!self->cancelled)
                            done(result);
                    },
                    Qt::QueuedConnection);
            --self->pending;
        });
    }
};

void TfmKVXScannerQR::SetShowHook(std::function<void(TfmKVXScannerQR&)> hook)
{
    ShowHook() = std::move(hook);
}

bool TfmKVXScannerQR::OpenForm(QWidget* owner, const QString& queue)
{
    TfmKVXScannerQR window(owner, queue);
    return window.exec() == QDialog::Accepted;
}

TfmKVXScannerQR::TfmKVXScannerQR(QWidget* owner, const QString& queue)
    : QDialog(owner)
    , mQueue(queue)
    , mTasks(std::make_shared<TTasks>())
{
    setObjectName(QStringLiteral("fmKVXScannerQR"));
    setWindowTitle(QStringLiteral("KVX Scanner"));
    resize(694, 421);
    TAppFonts::SetFonts(this);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QWidget(this);
    header->setFixedHeight(69);
    auto* headerLayout = new QVBoxLayout(header);
    laTitle = new QLabel(QStringLiteral("KVX Scanner"), header);
    laTitle->setObjectName(QStringLiteral("laTItle"));
    QFont titleFont = laTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    laTitle->setFont(titleFont);
    auto* subTitle = new QLabel(QStringLiteral("Barcode scanner app for iOS & Android"), header);
    subTitle->setObjectName(QStringLiteral("laSubTitle"));
    headerLayout->addWidget(laTitle);
    headerLayout->addWidget(subTitle);
    layout->addWidget(header);

    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("pnGrid"));
    // Without this the palette colour that FormShow() gives the panel would not be painted.
    grid->setAutoFillBackground(true);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->addWidget(new QLabel(QStringLiteral("1. Download KVX Scanner app:"), grid), 0, 0);
    gridLayout->addWidget(new QLabel(QStringLiteral("2. Log in with KVX Scanner app:"), grid), 0, 1);
    imQRDownload = new TQRView(grid);
    imQRDownload->setObjectName(QStringLiteral("imQRDownload"));
    imQRLogIn = new TQRView(grid);
    imQRLogIn->setObjectName(QStringLiteral("imQRLogIn"));
    gridLayout->addWidget(imQRDownload, 1, 0);
    gridLayout->addWidget(imQRLogIn, 1, 1);
    auto* downloadHint = new QLabel(QStringLiteral("(or search for \"KVX Scanner\" in the App/Play Store) "), grid);
    auto* loginHint = new QLabel(QStringLiteral("(or log in by typing your username/password in the app!)"), grid);
    downloadHint->setWordWrap(true);
    loginHint->setWordWrap(true);
    gridLayout->addWidget(downloadHint, 2, 0);
    gridLayout->addWidget(loginHint, 2, 1);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    gridLayout->setRowStretch(1, 1);
    layout->addWidget(grid, 1);
    imQRDownload->onClick = [this] { imQRDownloadClick(); };
    imQRLogIn->onClick = [this] { imQRLogInClick(); };
}

// Repeats the cleanup of done() for a window that is destroyed without having gone through it.
TfmKVXScannerQR::~TfmKVXScannerQR()
{
    // The tasks' results are dropped and their requests cut: nothing waits.
    mTasks->Cancel();
    if (mIpwWebSocket)
        mIpwWebSocket->abort();
}

QWebSocket* TfmKVXScannerQR::Socket() const
{
    return mIpwWebSocket.data();
}

int TfmKVXScannerQR::PendingTasks() const
{
    return mTasks->pending.load();
}

bool TfmKVXScannerQR::SignedIn() const
{
    return ProgramAccount().HasAccount();
}

// A window can receive several show events. mShown limits the setup to the first one; otherwise
// each later show would reset the covers and send the requests again. The hook is put off with a
// zero timer so that it runs from the event loop, after the show has been handled, and it is
// tested again there because it may have been replaced meanwhile.
void TfmKVXScannerQR::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    FormShow();
    if (ShowHook())
        QTimer::singleShot(0, this, [this] {
            if (ShowHook())
                ShowHook()(*this);
        });
}

void TfmKVXScannerQR::FormShow()
{
    // done() saves under the same key, the registry root followed by "/fmKVXScannerQR", or the
    // object name alone without Prefs. Change both together or the saved placement is not found
    // again.
    TFormPlacement::RestorePlacement(this, Prefs ? Prefs->RegistryRoot() + QLatin1Char('/') + objectName() : objectName());
    if (auto* grid = findChild<QWidget*>(QStringLiteral("pnGrid"))) {
        QPalette palette = grid->palette();
        // The whole "Prefs && ..." test is the condition, so without Prefs the panel takes the
        // button colour, as it does for a skin type other than 0.
        palette.setColor(QPalette::Window, Prefs && Prefs->SkinType() == 0 ? QColor(0x2C, 0x2C, 0x2C)
                                                                           : palette.color(QPalette::Button));
        grid->setPalette(palette);
    }
    // The placeholder until the login code comes.
    const QString placeholder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Assets/loginplaceholder.png"));
    // Set directly and not through ShowPicture(), so mLogInLoaded stays false and the placeholder
    // does not count as the login code. If the file cannot be read the image is null and the view
    // stays empty.
    imQRLogIn->SetPicture(QImage(placeholder));
    imQRDownload->Cover()->setText(Text("strReveal", "Click to reveal"));
    imQRLogIn->Cover()->setText(SignedIn() ? Text("strReveal", "Click to reveal")
                                           : Text("strLogin", "Sign in to your account first"));
    SetCovered(imQRDownload, false);
    SetCovered(imQRLogIn, true);
    StartTasks();
}

// Queues three requests with an account and two without, as the login picture needs one. They run
// independently and may answer in any order, so no callback may rely on another having run.
void TfmKVXScannerQR::StartTasks()
{
    // The failure of the download picture's request, read once it is done.
    auto failure = std::make_shared<std::atomic<int>>(HttpError::kNone);
    mTasks->Run(
        this,
        [failure](THttpClient& client) {
            client.SetContentType(QString());
            const THttpResponse response = client.Get(KVXScanner::DownloadQRUrl());
            // Written on the pool thread before the result is posted, so the callback below reads
            // the final value. An error code other than 0 wins; otherwise the status line supplies
            // the number.
            if (!response.Ok())
                *failure = response.mErrorCode ? response.mErrorCode : StatusCodeFromLine(response.mStatusLine);
            return response.Ok() ? response.BodyText().trimmed() : QString();
        },
        [this, failure](const QString& text) {
            ShowPicture(imQRDownload, text.toLatin1(), mDownloadLoaded);
            // mDownloadLoaded is still false after an empty answer as well as after one that did
            // not decode to an image, so both end in the message on the cover.
            if (!mClosed && !mDownloadLoaded)
                ShowPictureMissing(imQRDownload, *failure);
        },
        mTasks);
    if (SignedIn()) {
        // Copied so that the pool thread does not read a member of the window.
        const QString queue = mQueue;
        mTasks->Run(
            this, [queue](THttpClient& client) { return TKVXScannerAccess::AccessLoginQRRequest(client, queue); },
            [this](const QString& text) { ShowPicture(imQRLogIn, text.toLatin1(), mLogInLoaded); }, mTasks);
    }
    mTasks->Run(
        this, [](THttpClient& client) { return TKVXScannerAccess::DoAccessTokenRequest(client, true); },
        [this](const QString& token) { TokenReceived(token); }, mTasks);
}

// Decodes base64 text into an image whose format is recognised from its bytes. Base64 decoding
// skips characters it does not know, so damaged text shows up only as a null image. On such
// failures the view and the loaded flag stay as they were; the flag turns true only after a
// picture has been set.
void TfmKVXScannerQR::ShowPicture(TQRView* view, const QByteArray& base64, bool& loaded)
{
    if (mClosed || base64.isEmpty())
        return;
    const QImage image = QImage::fromData(QByteArray::fromBase64(base64));
    if (image.isNull())
        return;
    view->SetPicture(image);
    loaded = true;
}

// With no error code recorded, as when a successful answer had an empty body, the cover gives the
// "sent no picture" text as the reason.
void TfmKVXScannerQR::ShowPictureMissing(TQRView* view, int errorCode)
{
    // A blank pane says nothing: the cover says why the picture is missing.
    const QString reason = errorCode != HttpError::kNone ? HttpFailureReason(errorCode)
                                                         : Text("strNoPicture", "the service sent no picture");
    view->Cover()->setText(Text("strPictureMissing", "The picture could not be loaded (%s).").replace(QStringLiteral("%s"), reason));
    SetCovered(view, true);
}

void TfmKVXScannerQR::TokenReceived(const QString& token)
{
    // Only held for now: done() passes it to the account if the app has reported the sign-in.
    mTempAccessToken = token;
    // A socket that is connecting, open or closing blocks a second one, so at most one is in use
    // at a time.
    if (mClosed || token.isEmpty() || (mIpwWebSocket && mIpwWebSocket->state() != QAbstractSocket::UnconnectedState))
        return;
    const QString address = KVXScanner::SocketAddress(token);
    // After a refusal the window stays open without a socket, so no "closelogin" can arrive. The
    // address contains the token, which is why it is masked before it is logged.
    if (!IsAllowedSocketUrl(address)) {
        LogMessage(QStringLiteral("Scanner sign-in socket refused: %1").arg(MaskAccessToken(address)), false, kLogTrace,
                   CurrentLogLevel());
        return;
    }
    mIpwWebSocket = KVXScanner::CreateSocket(this);
    // Connected before open() so that no message can arrive without a receiver.
    connect(mIpwWebSocket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { ipwWebSocketDataIn(text); });
    mIpwWebSocket->open(QUrl(address));
}

// {"command":"closelogin"} closes the window. Text that is not JSON, an array, {"command":1} and
// {"command":"CloseLogin"} are all ignored, since the value must be a string and match in case.
void TfmKVXScannerQR::ipwWebSocketDataIn(const QString& text)
{
    // Anything but an object naming "closelogin" is none of this window's business.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonValue command = document.object().value(QStringLiteral("command"));
    if (!command.isString() || command.toString() != QLatin1String("closelogin"))
        return;
    // Must come before close(): closing a visible dialog leads through reject() into done(), which
    // reads this flag to decide whether to keep the token.
    mActivated = true;
    close();
}

void TfmKVXScannerQR::SetCovered(TQRView* view, bool covered)
{
    view->Cover()->setVisible(covered);
    view->Cover()->raise();
}

// isHidden() reads the cover's own state. isVisible() would also be false for a shown cover whose
// window is not on screen yet.
bool TfmKVXScannerQR::Covered(const TQRView* view) const
{
    return view && !view->Cover()->isHidden();
}

QString TfmKVXScannerQR::CoverText(const TQRView* view) const
{
    return view ? view->Cover()->text() : QString();
}

// Does nothing until both codes are loaded. From then on, uncovering one view covers the other, so
// only one code can be read at a time; imQRLogInClick() does the reverse.
void TfmKVXScannerQR::imQRDownloadClick()
{
    if (!mDownloadLoaded || !mLogInLoaded)
        return;
    SetCovered(imQRDownload, false);
    SetCovered(imQRLogIn, true);
}

void TfmKVXScannerQR::imQRLogInClick()
{
    if (!mDownloadLoaded || !mLogInLoaded || !SignedIn())
        return;
    SetCovered(imQRLogIn, false);
    SetCovered(imQRDownload, true);
}

// Every way of ending the dialog comes through here. mClosed is set first, so the work is done
// once even if done() is called again, and callbacks that test it stop changing the window.
void TfmKVXScannerQR::done(int result)
{
    if (!mClosed) {
        mClosed = true;
        mTasks->Cancel();
        TFormPlacement::SavePlacement(this, Prefs ? Prefs->RegistryRoot() + QLatin1Char('/') + objectName() : objectName());
        // Only the app's own word makes the new token the account's.
        if (mActivated && !mTempAccessToken.isEmpty()) {
            // The token has to be set before SaveToRegistry() so that it is part of what is saved;
            // UpdateFile() comes last for the same reason.
            ProgramAccount().SetKvxScannerAccessToken(mTempAccessToken);
            // Kept for the next run at once: the phone is linked once.
            if (Prefs) {
                ProgramAccount().SaveToRegistry(Prefs->Ini());
                Prefs->Ini().UpdateFile();
            }
        }
        if (mIpwWebSocket)
            mIpwWebSocket->abort();
    }
    QDialog::done(result);
}
