/*
 * Runs the HTTP client against a small server on the loopback address and checks what it sends and
 * how it reports the outcome. A test registers its handlers, starts the server for a base address,
 * and then makes requests with its own client. Replies with an error status and failures without
 * any reply both end up in the response's error code, while the status line tells whether a reply
 * came. Handlers run outside the test's own thread, and several pass what they received back
 * through captured variables.
 */
#include "platform/http/HttpClient.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

using ik::test::FakeHttpServer;

namespace {
// Status and body are captured by value, because the handler runs after this function has
// returned.
void Reply(httplib::Server& server, const char* path, int status, const std::string& body)
{
    server.Get(path, [status, body](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "text/plain");
    });
}
} // namespace

TEST(HttpClient, GetReturnsStatusLineAndBody)
{
    FakeHttpServer fake;
    // The last two bytes are the UTF-8 form of U+00E9, so the body check below also proves that
    // the text is decoded as UTF-8.
    Reply(fake.server(), "/hello", 200, "Connection OK \xC3\xA9");
    const QString base = fake.Start();

    THttpClient client;
    const THttpResponse response = client.Get(base + "/hello");
    EXPECT_TRUE(response.Ok());
    EXPECT_EQ(response.mStatusCode, 200);
    EXPECT_TRUE(response.mStatusLine.startsWith("HTTP/1.1 200")) << response.mStatusLine.toStdString();
    EXPECT_EQ(response.BodyText(), QStringLiteral("Connection OK \u00E9"));
    // The client keeps the status line of its last request beside the one in the response.
    EXPECT_EQ(client.StatusLine(), response.mStatusLine);
}

TEST(HttpClient, PostSendsBodyWithContentType)
{
    FakeHttpServer fake;
    // Filled in by the handler before it replies, so both are settled once Post has returned.
    std::string contentType;
    std::string body;
    fake.server().Post("/submit", [&](const httplib::Request& request, httplib::Response& response) {
        contentType = request.get_header_value("Content-Type");
        body = request.body;
        response.set_content("ok", "text/plain");
    });
    const QString base = fake.Start();

    THttpClient client;
    client.SetContentType("application/x-www-form-urlencoded");
    const THttpResponse response = client.Post(base + "/submit", "a=1&b=2");
    EXPECT_TRUE(response.Ok());
    // ASSERT, because the next line indexes the first request.
    ASSERT_EQ(fake.Requests().size(), 1u);
    EXPECT_EQ(fake.Requests()[0].method, "POST");
    EXPECT_EQ(body, "a=1&b=2");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
}

// Extra header lines go with every request; one with a line break would
// smuggle further headers in and is not sent.
TEST(HttpClient, ExtraHeadersAreSentButNeverOneWithALineBreak)
{
    FakeHttpServer fake;
    std::string authorization;
    std::string smuggled;
    fake.server().Post("/queue", [&](const httplib::Request& request, httplib::Response& response) {
        authorization = request.get_header_value("Authorization");
        smuggled = request.get_header_value("X-Smuggled");
        response.set_content("ok", "text/plain");
    });
    const QString base = fake.Start();
    THttpClient client;
    // The first line is well formed and must arrive. The second carries a CRLF that would start a
    // header of its own on the wire. The bad line does not make the request fail.
    client.SetExtraHeaders({QStringLiteral("Authorization: tok"), QStringLiteral("X-Other: a\r\nX-Smuggled: b")});
    EXPECT_TRUE(client.Post(base + "/queue", "{}").Ok());
    EXPECT_EQ(authorization, "tok");
    EXPECT_TRUE(smuggled.empty());
}

// An HTTP status of 300 and above is the request's error code, as the
// connection error texts expect; the body and status line are still there.
TEST(HttpClient, ErrorStatusesBecomeErrorCodes)
{
    FakeHttpServer fake;
    Reply(fake.server(), "/missing", 404, "gone");
    Reply(fake.server(), "/busy", 503, "later");
    Reply(fake.server(), "/moved", 301, "");
    const QString base = fake.Start();

    THttpClient client;
    // 301 is among the errors because redirects are not followed by default. Each status must read
    // the same from the error code, the status code and the status line.
    for (const auto& [path, code] : {std::pair{"/missing", 404}, std::pair{"/busy", 503}, std::pair{"/moved", 301}}) {
        const THttpResponse response = client.Get(base + path);
        EXPECT_EQ(response.mErrorCode, code) << path;
        EXPECT_EQ(response.mStatusCode, code) << path;
        EXPECT_EQ(StatusCodeFromLine(response.mStatusLine), code) << path;
    }
}

TEST(HttpClient, RefusedPortAndTimeOutMapToSocketCodes)
{
    THttpClient client;
    // Nothing listens on this port, so the connection attempt itself is refused.
    const int port = FakeHttpServer::UnusedPort();
    EXPECT_EQ(client.Get(QStringLiteral("http://127.0.0.1:%1/x").arg(port)).mErrorCode, HttpError::kConnectionRefused);

    FakeHttpServer fake;
    fake.server().Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        // Sleeps well past the client's time-out of 1, so the reply cannot arrive first.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        response.set_content("late", "text/plain");
    });
    const QString base = fake.Start();
    client.SetTimeOut(1);
    const THttpResponse response = client.Get(base + "/slow");
    EXPECT_EQ(response.mErrorCode, HttpError::kTimedOut);
    // No reply was read, so there is no status line and the error code alone tells what happened.
    EXPECT_TRUE(response.mStatusLine.isEmpty());
}

TEST(HttpClient, InterruptFromAnotherThreadAbortsTheRequest)
{
    FakeHttpServer fake;
    fake.server().Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        response.set_content("late", "text/plain");
    });
    const QString base = fake.Start();

    THttpClient client;
    QElapsedTimer timer;
    timer.start();
    std::thread stopper([&client] {
        // Gives the request time to get under way, so that the interrupt meets a running request
        // and not one that has yet to begin.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        client.Interrupt();
    });
    const THttpResponse response = client.Get(base + "/slow");
    // A std::thread must be joined before it is destroyed, or the program terminates.
    stopper.join();
    EXPECT_EQ(response.mErrorCode, HttpError::kConnectionAborted);
    // The handler sleeps 3000 ms, so returning within 2500 ms shows that the client did not wait
    // for the reply.
    EXPECT_LT(timer.elapsed(), 2500);
    // The next request starts afresh.
    Reply(fake.server(), "/fast", 200, "ok");
    EXPECT_TRUE(client.Get(base + "/fast").Ok());
}

// Unlike Interrupt, which ends one request, the flag belongs to the caller and holds for as long
// as it is set. It counts both before a request starts and while it runs.
TEST(HttpClient, StopFlagSetEarlyIsNotLostAndStopsARunningRequest)
{
    FakeHttpServer fake;
    fake.server().Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        response.set_content("late", "text/plain");
    });
    Reply(fake.server(), "/fast", 200, "ok");
    const QString base = fake.Start();

    // Declared before the client, which is given a pointer to it, so the flag is destroyed after
    // the client.
    std::atomic<bool> stop{true};
    THttpClient client;
    client.SetStopFlag(&stop);
    // Set before the request starts: nothing is sent at all.
    EXPECT_EQ(client.Get(base + "/fast").mErrorCode, HttpError::kConnectionAborted);
    EXPECT_TRUE(fake.Requests().empty());

    // The client keeps watching the same flag, so it has to be cleared before another request can
    // run.
    stop.store(false);
    QElapsedTimer timer;
    timer.start();
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.store(true);
    });
    const THttpResponse response = client.Get(base + "/slow");
    stopper.join();
    EXPECT_EQ(response.mErrorCode, HttpError::kConnectionAborted);
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST(HttpClient, ProxySettingIsUsed)
{
    FakeHttpServer fake;
    Reply(fake.server(), "/x", 200, "direct");
    const QString base = fake.Start();

    THttpClient client;
    // The proxy is given as host, port as text, user and password. The real server is running and
    // would answer 200, so a refused connection can only come from the proxy's port.
    client.SetProxy({"127.0.0.1", QString::number(FakeHttpServer::UnusedPort()), "user", "secret"});
    // The request goes to the (dead) proxy, not to the server.
    EXPECT_EQ(client.Get(base + "/x").mErrorCode, HttpError::kConnectionRefused);
    EXPECT_TRUE(fake.Requests().empty());
}

TEST(HttpClient, PlainHttpOnlyToLoopback)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://xml.example.com/checkconnection.php", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:80/x", true},
        {"http://xml.example.com/checkconnection.php", false},
        {"http://127.0.0.2/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"not an address", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THttpClient::IsAllowedUrl(c.url), c.allowed) << c.url;

    THttpClient client;
    const THttpResponse refused = client.Get("http://xml.example.com/x");
    // Get applies the same rule itself and reports it with a code of its own, so callers need not
    // check the address first.
    EXPECT_EQ(refused.mErrorCode, HttpError::kAddressRefused);
    // The test runs allow loopback only: a built-in https address is refused
    // before any lookup.
    const THttpResponse outside = client.Get("https://xml.example.com/x");
    EXPECT_EQ(outside.mErrorCode, HttpError::kAddressRefused);
}

// In "HTTP/1.1 503" the digits of the version form runs that are too short, so 503 is the first
// match. A line without a code gives 0.
TEST(HttpClient, StatusCodeIsTheFirstThreeDigitRun)
{
    EXPECT_EQ(StatusCodeFromLine(""), 0);
    EXPECT_EQ(StatusCodeFromLine("HTTP/1.1 503 Service Unavailable"), 503);
    EXPECT_EQ(StatusCodeFromLine("HTTP/2 200"), 200);
    EXPECT_EQ(StatusCodeFromLine("no digits"), 0);
}

TEST(HttpClient, RedirectsAreCheckedHopByHopAndCounted)
{
    FakeHttpServer fake;
    // Each hop redirects to the next lower number and /hop/0 answers, so /hop/3 needs exactly
    // three redirects. Without a status, set_redirect sends 302.
    fake.server().Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int hop = std::stoi(request.matches[1].str());
        if (hop == 0)
            response.set_content("arrived", "text/plain");
        else
            response.set_redirect("/hop/" + std::to_string(hop - 1));
    });
    // Plain http off this machine is refused even as a redirect target.
    fake.server().Get("/away", [](const httplib::Request&, httplib::Response& response) {
        // The .invalid domain is reserved and never resolves, so no outside host can be reached.
        response.set_redirect("http://example.invalid/cover.jpg");
    });
    fake.server().Post("/moved", [](const httplib::Request&, httplib::Response& response) {
        // /moved is registered for POST only and /hop for GET only, so arriving at /hop/0 proves
        // that the method changed.
        response.set_redirect("/hop/0", 303);
    });
    const QString base = fake.Start();

    THttpClient client;
    EXPECT_EQ(client.Get(base + "/hop/1").mStatusCode, 302); // not followed unless asked
    client.SetFollowRedirects(true);
    // /hop/3 just fits: 3 to 2, 2 to 1, 1 to 0. /hop/4 has used up its three redirects at /hop/1,
    // and that reply, a 302, is returned as it stands.
    client.SetMaxRedirects(3);
    const THttpResponse three = client.Get(base + "/hop/3");
    EXPECT_TRUE(three.Ok());
    EXPECT_EQ(three.BodyText(), "arrived");
    const THttpResponse four = client.Get(base + "/hop/4");
    EXPECT_FALSE(four.Ok());
    EXPECT_EQ(four.mStatusCode, 302);

    const THttpResponse away = client.Get(base + "/away");
    EXPECT_EQ(away.mErrorCode, HttpError::kAddressRefused);
    // The server saw the request for /away and none after it.
    EXPECT_EQ(fake.Requests().back().path, "/away");

    // 303 continues as GET.
    const THttpResponse moved = client.Post(base + "/moved", "x=1");
    EXPECT_TRUE(moved.Ok());
    EXPECT_EQ(moved.BodyText(), "arrived");
}

TEST(HttpClient, AcceptHeaderWhenSet)
{
    FakeHttpServer fake;
    // The starting text tells a handler that never ran from a request without the header.
    std::string accept = "unset";
    fake.server().Get("/a", [&](const httplib::Request& request, httplib::Response& response) {
        accept = request.get_header_value("Accept");
        response.set_content("ok", "text/plain");
    });
    const QString base = fake.Start();
    THttpClient client;
    client.SetAccept("image/jpeg");
    client.Get(base + "/a");
    EXPECT_EQ(accept, "image/jpeg");
}
