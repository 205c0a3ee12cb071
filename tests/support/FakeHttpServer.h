#pragma once
// A fake web server on 127.0.0.1 for tests of online code: handlers are
// registered per path, every request is recorded, and the server stops when
// the object goes.
#include <httplib.h>

#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ik::test {

class FakeHttpServer {
public:
    // Method and path of a request (its body is read after this record:
    // handlers that need it keep it themselves).
    struct Request {
        std::string method;
        std::string path;
    };

    FakeHttpServer()
    {
        // Recorded before the handler runs, so a client that has its reply
        // always finds its request here.
        mServer.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> guard(mLock);
            mRequests.push_back({request.method, request.path});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~FakeHttpServer() { Stop(); }

    httplib::Server& server() { return mServer; }

    // Binds a free port and serves in a thread; returns the base address.
    QString Start()
    {
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return BaseUrl();
    }
    void Stop()
    {
        if (mThread.joinable()) {
            mServer.stop();
            mThread.join();
        }
    }
    int Port() const { return mPort; }
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(mPort); }

    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mRequests;
    }

    // A port on which nothing listens (bound once, then released).
    static int UnusedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    std::mutex mLock;
    std::vector<Request> mRequests;
};

} // namespace ik::test
