#include "app/cInstanceChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <optional>

namespace {
std::unique_ptr<QLockFile> gLock;
std::unique_ptr<QLocalServer> gServer;

constexpr QByteArrayView kRequestPrefix = "raise:";
// The file path travels as Base64 of its bytes on disk: any name, newlines
// included, fits one line.
constexpr QByteArrayView kOpenPrefix = "open:";
// Room for the longest path the system allows, Base64-encoded.
constexpr int kMaxRequestBytes = 16 * 1024;

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString SafeName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return safe;
}

std::unique_ptr<QLockFile> TryLock(const QString& name, bool& heldByOther)
{
    auto lock = std::make_unique<QLockFile>(TInstanceChecker::LockFilePath(name));
    // A lock left by a crashed instance is taken over: QLockFile checks
    // whether its owner still runs.
    lock->setStaleLockTime(0);
    heldByOther = false;
    if (lock->tryLock(0))
        return lock;
    heldByOther = lock->error() == QLockFile::LockFailedError;
    return nullptr;
}
// The path of an open request: another local process sent it, so it is only
// ever a file name to open. A relative, empty or undecodable one is refused.
QString HandedOverPath(QByteArrayView encoded)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.contains('\0'))
        return {};
    const QString path = QFile::decodeName(decoded.decoded);
    if (!QDir::isAbsolutePath(path))
        return {};
    return QDir::cleanPath(path);
}

std::optional<TInstanceChecker::TRequest> ParseRequest(const QByteArray& line, const QString& name)
{
    if (line.startsWith(kRequestPrefix))
        return TInstanceChecker::TRequest{QString::fromUtf8(line.mid(kRequestPrefix.size())), {}};
    // A path that is refused still raises the window.
    if (line.startsWith(kOpenPrefix))
        return TInstanceChecker::TRequest{name, HandedOverPath(QByteArrayView(line).sliced(kOpenPrefix.size()))};
    return std::nullopt;
}
} // namespace

QString TInstanceChecker::LockFilePath(const QString& name)
{
    return RuntimeFolder() + QLatin1Char('/') + SafeName(name) + QStringLiteral(".lock");
}

QString TInstanceChecker::SocketPath(const QString& name)
{
    return RuntimeFolder() + QLatin1Char('/') + SafeName(name) + QStringLiteral(".sock");
}

bool TInstanceChecker::RegisterInstance(const QString& name)
{
    bool heldByOther = false;
    std::unique_ptr<QLockFile> lock = TryLock(name, heldByOther);
    if (lock) {
        gLock = std::move(lock);
        return true;
    }
    return !heldByOther;
}

bool TInstanceChecker::InstanceExists(const QString& name)
{
    bool heldByOther = false;
    std::unique_ptr<QLockFile> lock = TryLock(name, heldByOther);
    return heldByOther;
}

void TInstanceChecker::BringToFront(const QString& caption, const QString& filePath)
{
    // The running instance has its own working folder: it gets the whole path.
    const QByteArray request =
        filePath.isEmpty()
            ? kRequestPrefix.toByteArray() + caption.toUtf8() + '\n'
            : kOpenPrefix.toByteArray() + QFile::encodeName(QFileInfo(filePath).absoluteFilePath()).toBase64() + '\n';
    // The first instance may still be starting; give it a moment to listen.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath(caption));
        if (socket.waitForConnected(500)) {
            socket.write(request);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return;
        }
        if (!QFileInfo::exists(LockFilePath(caption)))
            return; // nobody holds the name any more
        QThread::msleep(100);
    }
}

bool TInstanceChecker::Listen(const QString& name, TActivateHandler handler)
{
    if (!gLock)
        return false;
    gServer = std::make_unique<QLocalServer>();
    gServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind belongs to a dead instance.
    QLocalServer::removeServer(SocketPath(name));
    if (!gServer->listen(SocketPath(name))) {
        gServer.reset();
        return false;
    }
    QObject::connect(gServer.get(), &QLocalServer::newConnection, gServer.get(), [handler, name] {
        while (QLocalSocket* socket = gServer->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, handler, name] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxRequestBytes)
                        socket->abort();
                    return;
                }
                const std::optional<TRequest> request =
                    ParseRequest(socket->readLine(kMaxRequestBytes).trimmed(), name);
                socket->disconnectFromServer();
                // A line that is neither kind of request is ignored.
                if (request && handler)
                    handler(*request);
            });
        }
    });
    return true;
}

void TInstanceChecker::Release()
{
    gServer.reset();
    gLock.reset();
}
