#pragma once
// A phone app of our own on loopback that takes one export as the phone
// does: after an optional greeting it reads the line "file <size> <md5>",
// then that many bytes, checks them against the line and optionally replies.
// Plain sockets on a thread of its own, so nothing of the client's code or
// event loop is shared.
#include <QByteArray>
#include <QCryptographicHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ik::test {

class FakePhone {
public:
    enum class TMode { Normal, Silent, CloseAfterLine, Slow };

    explicit FakePhone(TMode mode = TMode::Normal)
        : mMode(mode)
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mListener, 1);
        socklen_t length = sizeof address;
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    ~FakePhone()
    {
        mStop = true;
        ::shutdown(mListener, SHUT_RDWR);
        // A client that never closes must not hold the phone's thread.
        if (const int client = mClient.load(); client >= 0)
            ::shutdown(client, SHUT_RDWR);
        ::close(mListener);
        if (mThread.joinable())
            mThread.join();
    }
    int Port() const { return mPort; }
    // What arrived, once the exchange ended.
    bool Done() const { return mDone.load(); }
    std::string Line() const { return mLine; }
    QByteArray Body() const { return mBody; }
    qint64 AnnouncedSize() const { return mAnnouncedSize; }
    QByteArray AnnouncedDigest() const { return mAnnouncedDigest; }
    bool BodyMatches() const
    {
        return mBody.size() == mAnnouncedSize
               && QCryptographicHash::hash(mBody, QCryptographicHash::Md5).toHex() == mAnnouncedDigest;
    }

private:
    void Serve()
    {
        const int client = ::accept(mListener, nullptr, nullptr);
        mClient = client;
        if (client < 0) {
            mDone = true;
            return;
        }
        if (mMode != TMode::Silent)
            ::send(client, "hello\r\n", 7, MSG_NOSIGNAL);
        std::string line;
        char c = 0;
        while (!mStop && ::recv(client, &c, 1, 0) == 1) {
            line += c;
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
                break;
        }
        mLine = line;
        // "file <size> <digest>\r\n"
        const size_t first = line.find(' ');
        const size_t second = line.find(' ', first + 1);
        if (line.rfind("file ", 0) == 0 && second != std::string::npos) {
            mAnnouncedSize = std::stoll(line.substr(first + 1, second - first - 1));
            mAnnouncedDigest = QByteArray::fromStdString(line.substr(second + 1, line.size() - second - 3));
        }
        if (mMode == TMode::CloseAfterLine) {
            mClient = -1;
            ::close(client);
            mDone = true;
            return;
        }
        char buffer[65536];
        while (!mStop && mBody.size() < mAnnouncedSize) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            mBody.append(buffer, int(got));
            if (mMode == TMode::Slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (mMode != TMode::Silent)
            ::send(client, "ok\r\n", 4, MSG_NOSIGNAL);
        mClient = -1;
        ::close(client);
        mDone = true;
    }

    TMode mMode;
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDone{false};
    std::atomic<int> mClient{-1};
    std::string mLine;
    QByteArray mBody;
    qint64 mAnnouncedSize = -1;
    QByteArray mAnnouncedDigest;
};

} // namespace ik::test
