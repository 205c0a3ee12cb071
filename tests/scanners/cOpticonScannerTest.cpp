// The serial batch scanner's layer over a stand-in library that talks
// through a serial port to a pseudo-terminal, whose other end the test
// plays: the saved port, the forced search, and the packets it reads.
#include "scanners/cOpticonScanner.h"

#include "services/cVellorPrefs.h"
#include "support/GlobalPrefsScope.h"

#include <QLibrary>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace ik::test;

namespace {

// The scanner at the far end of a pseudo-terminal: it answers the
// library's requests with the packets it holds.
class TPlayedScanner {
public:
    // The thread starts last, because Run() polls mMaster as soon as it runs. ptsname() names the
    // other end, which is handed out as the port to open.
    TPlayedScanner()
    {
        mMaster = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(mMaster);
        unlockpt(mMaster);
        mPath = QString::fromLocal8Bit(ptsname(mMaster));
        mThread = std::thread([this] { Run(); });
    }
    ~TPlayedScanner()
    {
        // An idle Run() looks at mStop again after 20 ms at most, so the join is short. Closing
        // comes after the join, since Run() would otherwise poll a closed or reused descriptor.
        mStop = true;
        mThread.join();
        close(mMaster);
    }
    QString Path() const { return mPath; }
    // A packet as the scanner stores it: the length byte, one byte, the
    // barcode, then whatever the device adds.
    static QByteArray Packet(const QByteArray& barcode)
    {
        // The length byte counts the whole packet: itself, the 0x16 byte, the barcode and three
        // trailing bytes. A 13-digit barcode gives 13 + 5 = 18, and a reader takes 5 off again to
        // get the barcode's length.
        QByteArray packet;
        packet += char(barcode.size() + 5);
        packet += char(0x16);
        packet += barcode;
        packet += "\x01\x02\x03";
        return packet;
    }
    void Hold(QList<QByteArray> packets)
    {
        // Answer() runs on the other thread and takes the same lock, so a request sees either the
        // old packets or the new ones, never a half-replaced list.
        std::lock_guard lock(mLock);
        mPackets = std::move(packets);
    }
    bool answers = true;

private:
    void Run()
    {
        QByteArray pending;
        while (!mStop) {
            pollfd fd{mMaster, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t got = read(mMaster, buffer, sizeof buffer);
            if (got <= 0)
                continue;
            // One read may bring part of a request or several at once. The unfinished tail waits
            // in pending for the next read, and trimmed() drops a carriage return before the line
            // feed.
            pending.append(buffer, int(got));
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray request = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                Answer(request);
            }
        }
    }
    void Answer(const QByteArray& request)
    {
        std::lock_guard lock(mLock);
        QByteArray reply;
        if (request == "?" && answers)
            reply = "OK\n";
        else if (request == "D")
            reply = QByteArray::number(mPackets.size()) + "\n";
        else if (request == "R") {
            // The count goes out as a line, then each packet padded with zeros or cut to exactly
            // 50 bytes, so four packets make "4\n" and 200 bytes. Clearing the list hands each
            // packet out once.
            reply = QByteArray::number(mPackets.size()) + "\n";
            for (const QByteArray& packet : std::as_const(mPackets))
                reply += packet.leftJustified(50, '\0', true);
            mPackets.clear();
        }
        if (!reply.isEmpty())
            (void)write(mMaster, reply.constData(), reply.size());
    }

    int mMaster = -1;
    QString mPath;
    std::atomic<bool> mStop{false};
    std::mutex mLock;
    QList<QByteArray> mPackets;
    std::thread mThread;
};

// Members are destroyed in reverse order, so the layer goes first, while the played scanner, the
// log and the barcode list it was given still exist.
class OpticonLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer.SetLibraryPath(QStringLiteral(IK_FAKE_CSP2));
        layer.AttachLogger([this](const QString& text, TQZLogLevel) { log << text; });
        // COM1 is a port nobody answers on; the scanner is on COM3.
        layer.SetPortSource([this] { return TComPorts{{0, QStringLiteral("/nonexistent/tty")}, {2, scanner.Path()}}; });
        ASSERT_TRUE(layer.init());
    }
    QStringList Checked() const { return log.filter(QStringLiteral("checkScanner")); }

    GlobalPrefsScope prefs;
    TPlayedScanner scanner;
    QStringList barcodes;
    QStringList log;
    TOpticonScanner layer{barcodes};
};

TEST_F(OpticonLayer, TheSavedPortIsTriedFirstAndAloneWhenItAnswers)
{
    // Port numbers count from zero: 2 is logged as COM3 and is the played scanner's entry in the
    // port list.
    Prefs->SetOpticonComPort(2);
    EXPECT_TRUE(layer.activate(false));
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("checkScanner: COM3")});
    EXPECT_TRUE(log.contains(QStringLiteral("Opticon connected to COM3")));
    EXPECT_TRUE(layer.IsConnected());
}

TEST_F(OpticonLayer, ASavedPortThatNoLongerAnswersIsSearchedAgainOnlyWhenForced)
{
    // 0 is COM1, where nothing answers. Without force the attempt ends there and the saved number
    // is kept.
    Prefs->SetOpticonComPort(0);
    EXPECT_FALSE(layer.activate(false));
    EXPECT_EQ(Prefs->OpticonComPort(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("!!!init status NOT OK!!!")));
    log.clear();
    EXPECT_TRUE(layer.activate(true));
    // The saved port once more, then every candidate in turn; the one that
    // answers is saved.
    EXPECT_EQ(Checked(), (QStringList{QStringLiteral("checkScanner: COM1"), QStringLiteral("checkScanner: COM1"),
                                      QStringLiteral("checkScanner: COM3")}));
    EXPECT_EQ(Prefs->OpticonComPort(), 2);
    // A scanner that stops answering is no scanner.
    scanner.answers = false;
    EXPECT_FALSE(layer.connect());
    EXPECT_EQ(Prefs->OpticonComPort(), -1);
    EXPECT_TRUE(log.contains(QStringLiteral("!!!Interrogate status NOT OK!!!")));
}

TEST_F(OpticonLayer, StoredBarcodesAreReadFromTheirPackets)
{
    ASSERT_TRUE(layer.connect());
    EXPECT_TRUE(layer.tick());
    EXPECT_TRUE(barcodes.isEmpty());
    QByteArray empty(1, '\0');
    QByteArray cut = TPlayedScanner::Packet("12345678");
    // Two bytes precede the digits, so index 5 is the fourth digit. The length byte still says 13,
    // so it is the zero that ends the barcode. The empty packet also adds an entry, an empty
    // string.
    cut[5] = '\0'; // cut at its first zero: "123"
    scanner.Hold({TPlayedScanner::Packet("9780306406157"), empty, cut, TPlayedScanner::Packet("76194134189801211")});
    EXPECT_TRUE(layer.tick());
    EXPECT_EQ(barcodes, (QStringList{"9780306406157", "", "123", "76194134189801211"}));
    // Read once: the scanner holds nothing more.
    EXPECT_TRUE(layer.tick());
    EXPECT_EQ(barcodes.size(), 4);
}

TEST(OpticonPackets, TheBarcodeOfAPacket)
{
    struct TCase {
        QByteArray packet;
        QByteArray barcode;
    };
    // The literals are split because an escape would take in the digits after it: \x16 would
    // swallow 12345, and \0 would read 45 as octal. Explicit sizes keep the embedded zeros. Length
    // 0x0a gives 10 - 5 = 5 barcode bytes; length 3 leaves none.
    const TCase cases[] = {
        {QByteArray("\x0a\x16" "12345" "\x01\x02\x03", 10), "12345"},
        {QByteArray("\x0a\x16" "12\0" "45", 7), "12"},
        {QByteArray(1, '\0'), ""},
        {QByteArray("\x03\x16" "123", 5), ""},
        // A length beyond the packet takes what there is.
        {QByteArray("\x40\x16" "123", 5), "123"},
    };
    for (const TCase& c : cases) {
        QByteArray packet = c.packet.leftJustified(50, '\0');
        EXPECT_EQ(TOpticonScanner::BarcodeFromPacket(packet.constData(), 50), c.barcode);
    }
}

TEST(OpticonLibrary, AMissingLibraryLeavesTheLayerOffWithItsLogLine)
{
    GlobalPrefsScope prefs;
    QStringList barcodes;
    for (const QString& path : {QStringLiteral("/nonexistent/libcsp2.so"), QStringLiteral("libcsp2.so"), QString()}) {
        QStringList log;
        TOpticonScanner layer(barcodes);
        layer.SetLibraryPath(path);
        layer.AttachLogger([&log](const QString& text, TQZLogLevel) { log << text; });
        EXPECT_FALSE(layer.init());
        // After the failed init() these calls return false without another log line: it must
        // appear once in all, not once per call.
        EXPECT_FALSE(layer.connect());
        EXPECT_FALSE(layer.activate(true));
        EXPECT_FALSE(layer.tick());
        EXPECT_EQ(log.filter(QStringLiteral("!!!Csp2.dll load failed!!!")).size(), 1);
    }
}

TEST(OpticonLibrary, TheLibraryIsLoadedOncePerRun)
{
    GlobalPrefsScope prefs;
    QStringList barcodes;
    QStringList log;
    {
        // The inner block ends the layer's life before the last check. The second init() succeeds
        // without loading again, so the log line is counted once.
        TOpticonScanner layer(barcodes);
        layer.SetLibraryPath(QStringLiteral(IK_FAKE_CSP2));
        layer.AttachLogger([&log](const QString& text, TQZLogLevel) { log << text; });
        EXPECT_TRUE(layer.init());
        EXPECT_TRUE(layer.init());
        EXPECT_EQ(log.count(QStringLiteral("Csp2.dll loaded...")), 1);
        EXPECT_TRUE(QLibrary(QStringLiteral(IK_FAKE_CSP2)).isLoaded());
    }
    // Freed with the layer.
    EXPECT_FALSE(QLibrary(QStringLiteral(IK_FAKE_CSP2)).isLoaded());
}

} // namespace
