#pragma once
// A small HTTP/1.1 server on raw sockets for the one case a ready-made
// server cannot play: a service that stores a request and then loses the
// connection before it answers. Envelopes whose action is one of the
// storing actions are recorded and their connection closed without a
// reply; every other envelope gets an empty reply envelope on a connection
// kept open, so that the client has a connection to reuse.
#include "FakePacking.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ik::test {

class FakeDroppingServer {
public:
    explicit FakeDroppingServer(std::set<std::string> storingActions) : mStoring(std::move(storingActions)) {}
    ~FakeDroppingServer() { Stop(); }

    // Listens on a free loopback port; returns the base address.
    QString Start()
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(mListen, 8);
        mPort = ntohs(address.sin_port);
        mAccept = std::thread([this] { AcceptLoop(); });
        return QStringLiteral("http://127.0.0.1:%1").arg(mPort);
    }
    void Stop()
    {
        mStop = true;
        if (mAccept.joinable())
            mAccept.join();
        for (std::thread& thread : mConnections)
            if (thread.joinable())
                thread.join();
        mConnections.clear();
        if (mListen >= 0)
            ::close(mListen);
        mListen = -1;
    }

    // The actions of every envelope read, in order, and the storing ones.
    std::vector<std::string> Actions()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mActions;
    }
    int Stored()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mStored;
    }
    int Connections() const { return mConnectionCount.load(); }

private:
    // Waits for data; false when the server stops or nothing comes.
    bool Readable(int fd)
    {
        while (!mStop) {
            pollfd entry{fd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 50);
            if (ready > 0)
                return true;
            if (ready < 0)
                return false;
        }
        return false;
    }

    void AcceptLoop()
    {
        while (Readable(mListen)) {
            const int fd = ::accept(mListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++mConnectionCount;
            mConnections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // One request's body from the connection; false when it closed.
    bool ReadRequest(int fd, std::string& pending, std::string& body)
    {
        size_t headerEnd = std::string::npos;
        while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadMore(fd, pending))
                return false;
        }
        size_t length = 0;
        std::string headers = pending.substr(0, headerEnd);
        for (char& c : headers)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (const size_t at = headers.find("content-length:"); at != std::string::npos)
            length = std::stoul(headers.substr(at + 15));
        while (pending.size() < headerEnd + 4 + length)
            if (!ReadMore(fd, pending))
                return false;
        body = pending.substr(headerEnd + 4, length);
        pending.erase(0, headerEnd + 4 + length);
        return true;
    }
    bool ReadMore(int fd, std::string& pending)
    {
        if (!Readable(fd))
            return false;
        char buffer[8192];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        pending.append(buffer, size_t(got));
        return true;
    }

    static std::string ActionOf(const std::string& body)
    {
        std::string packed;
        std::string document;
        std::string error;
        if (!fakepack::RawQ(body, packed) || !fakepack::UnpackRequest(packed, document, error))
            return std::string();
        const size_t start = document.find("<action>");
        const size_t end = document.find("</action>");
        return start == std::string::npos || end == std::string::npos ? std::string()
                                                                       : document.substr(start + 8, end - start - 8);
    }

    void Serve(int fd)
    {
        std::string pending;
        std::string body;
        while (ReadRequest(fd, pending, body)) {
            const std::string action = ActionOf(body);
            const bool storing = mStoring.count(action) > 0;
            {
                std::lock_guard<std::mutex> guard(mLock);
                mActions.push_back(action);
                if (storing)
                    ++mStored;
            }
            if (storing)
                break; // stored, then the connection is lost before the reply
            const std::string reply = fakepack::PackReply(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<morvane><response><iserror>0</iserror><code>0</code>"
                "<message></message></response></morvane>");
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                + std::to_string(reply.size()) + "\r\n\r\n" + reply;
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0)
                break;
        }
        ::close(fd);
    }

    std::set<std::string> mStoring;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnectionCount{0};
    std::thread mAccept;
    std::vector<std::thread> mConnections; // touched by the accept thread, then by Stop after it ended
    std::mutex mLock;
    std::vector<std::string> mActions;
    int mStored = 0;
};

} // namespace ik::test
