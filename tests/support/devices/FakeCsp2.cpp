// A stand-in for the serial batch scanner's communication library, with the
// entry points the layer binds. It talks to the "scanner" through a serial
// port (the tests give it a pseudo-terminal whose other end they play):
//   "?\n"  -> "OK\n" when a scanner answers;
//   "D\n"  -> the number of stored barcodes and "\n";
//   "R\n"  -> the number and "\n", then that many packets of 50 bytes.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSerialPort>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

QMap<int, QByteArray> gPortNames;
std::unique_ptr<QSerialPort> gPort;
QList<QByteArray> gPackets;
int gPolling = -1;
constexpr int kWaitMs = 2000;

QByteArray ReadLine()
{
    QByteArray line;
    while (!line.endsWith('\n')) {
        if (gPort->bytesAvailable() == 0 && !gPort->waitForReadyRead(kWaitMs))
            return QByteArray();
        line += gPort->read(1);
    }
    return line.trimmed();
}

QByteArray ReadBytes(int count)
{
    QByteArray bytes;
    while (bytes.size() < count) {
        if (gPort->bytesAvailable() == 0 && !gPort->waitForReadyRead(kWaitMs))
            break;
        bytes += gPort->read(count - bytes.size());
    }
    return bytes;
}

bool Send(const char* request)
{
    if (!gPort || !gPort->isOpen())
        return false;
    gPort->write(request);
    return gPort->waitForBytesWritten(kWaitMs);
}

} // namespace

extern "C" {

std::int32_t csp2SetPortName(std::int32_t port, const char* device)
{
    gPortNames[port] = device;
    return 0;
}

std::int32_t csp2InitEx(std::int32_t port)
{
    gPort.reset();
    if (!gPortNames.contains(port))
        return -1;
    gPort = std::make_unique<QSerialPort>(QString::fromLocal8Bit(gPortNames.value(port)));
    gPort->setBaudRate(QSerialPort::Baud9600);
    if (!gPort->open(QIODevice::ReadWrite)) {
        gPort.reset();
        return -2;
    }
    return 0;
}

std::int32_t csp2Interrogate()
{
    if (!Send("?\n"))
        return -1;
    return ReadLine() == "OK" ? 0 : -1;
}

std::int32_t csp2Restore()
{
    gPort.reset();
    return 0;
}

std::int32_t csp2SetParam(std::int32_t parameter, unsigned char* value, std::int32_t length)
{
    if (parameter == 15 && value && length == 1)
        gPolling = *value;
    return 0;
}

std::int32_t csp2DataAvailable()
{
    if (!Send("D\n"))
        return 0;
    return ReadLine().toInt();
}

std::int32_t csp2ReadData()
{
    gPackets.clear();
    if (!Send("R\n"))
        return 0;
    const int count = ReadLine().toInt();
    for (int i = 0; i < count; ++i)
        gPackets << ReadBytes(50);
    return count;
}

std::int32_t csp2GetPacket(char* buffer, std::int32_t index, std::int32_t length)
{
    if (index < 0 || index >= gPackets.size())
        return -1;
    std::memset(buffer, 0, length);
    std::memcpy(buffer, gPackets.at(index).constData(), std::min<qsizetype>(length, gPackets.at(index).size()));
    return 0;
}

std::int32_t csp2DisablePolling() { return 0; }
std::int32_t csp2StopPolling() { return 0; }

// For the tests: the polling switch the layer set last (-1 never).
std::int32_t fakecsp2_polling() { return gPolling; }
}
