/*
 * Scans one picture through SANE into an RGB32 image. A counter shared by the whole process starts
 * the library for its first user and stops it after the last; each open scanner holds one count
 * until it is destroyed. Acquire first collects the raw bytes of one or three frames, then checks
 * their geometry, and only then converts samples to pixels. Progress and cancellation travel
 * through atomics, so another thread can watch or stop a scan while Acquire blocks in a read.
 */
#include "platform/scan/SaneScanner.h"

#include <sane/sane.h>

#include <QByteArray>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// SANE is started once for all living scanner objects.
std::mutex gSaneLock;
int gSaneUsers = 0;

// Each true result must be paired with one StopSane. A failed sane_init leaves the count at zero,
// so the next call tries again.
bool StartSane()
{
    std::lock_guard<std::mutex> guard(gSaneLock);
    if (gSaneUsers == 0) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return false;
    }
    ++gSaneUsers;
    return true;
}

// The count is tested before it is lowered, so it cannot go below zero. The lock covers both
// counting and sane_exit, so no start can slip in between them.
void StopSane()
{
    std::lock_guard<std::mutex> guard(gSaneLock);
    if (gSaneUsers > 0 && --gSaneUsers == 0)
        sane_exit();
}

QString StatusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

// The value of sample x of a line of the given depth, scaled to 0..255.
int Sample(const unsigned char* line, int x, int depth)
{
    switch (depth) {
    case 1: return (line[x / 8] & (0x80 >> (x % 8))) ? 0 : 255; // 1 is black
    // Only the high byte of a 16-bit sample is kept. SANE delivers samples in the machine's byte
    // order, so for x = 3 that is byte 7 on a little-endian machine and byte 6 on a big-endian
    // one.
    case 16: return line[2 * x + 1 - (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 0 : 1)];
    default: return line[x];
    }
}

} // namespace

TSaneScanner::~TSaneScanner()
{
    // The handle must be closed first, since StopSane may end the library it belongs to. A scanner
    // whose open failed has no handle but still gives back its count.
    if (mHandle)
        sane_close(static_cast<SANE_Handle>(mHandle));
    StopSane();
}

std::unique_ptr<TSaneScanner> TSaneScanner::Open(const QString& deviceName)
{
    if (deviceName.isEmpty() || !StartSane())
        return nullptr;
    // From here the object owns the count taken by StartSane, so every return below gives it back
    // through the destructor.
    std::unique_ptr<TSaneScanner> scanner(new TSaneScanner);
    SANE_Handle handle = nullptr;
    if (sane_open(deviceName.toLocal8Bit().constData(), &handle) != SANE_STATUS_GOOD || !handle)
        return nullptr; // the destructor stops SANE again
    scanner->mHandle = handle;
    return scanner;
}

QStringList TSaneScanner::Devices()
{
    QStringList names;
    if (!StartSane())
        return names;
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, SANE_TRUE) == SANE_STATUS_GOOD && devices)
        for (int i = 0; devices[i]; ++i)
            names << QString::fromLocal8Bit(devices[i]->name);
    // The device list belongs to SANE and may vanish with sane_exit, so the names are copied into
    // strings before this call.
    StopSane();
    return names;
}

void TSaneScanner::Cancel()
{
    // Set before sane_cancel, so that a read woken by it finds the flag and Acquire reports
    // "cancelled". Nothing clears the flag again: a later Acquire on this object ends the same
    // way.
    mCancelled.store(true);
    // SANE lets a scan be cancelled at any time, also while a read waits.
    if (mHandle)
        sane_cancel(static_cast<SANE_Handle>(mHandle));
}

bool TSaneScanner::Acquire(QImage& image, QString& errorText)
{
    auto* handle = static_cast<SANE_Handle>(mHandle);
    if (!handle) {
        errorText = QStringLiteral("no device");
        return false;
    }
    mProgress.store(0);
    // Common exit for failures while scanning. The flag is checked as well as the status, because
    // a cancelled read may come back with another status, even a good one. sane_cancel ends the
    // scan so that the device is idle again.
    const auto stopped = [this, handle, &errorText](SANE_Status status) {
        errorText = mCancelled.load() || status == SANE_STATUS_CANCELLED ? QStringLiteral("cancelled") : StatusText(status);
        sane_cancel(handle);
        return false;
    };
    // Frames of one scan: one grey or RGB frame, or a red, green and blue one.
    std::vector<QByteArray> channels(3);
    QByteArray single;
    SANE_Parameters parameters{};
    bool colour = false;
    bool threePass = false;
    int frameIndex = 0;
    for (;;) {
        if (mCancelled.load())
            return stopped(SANE_STATUS_CANCELLED);
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD)
            return stopped(status);
        if ((status = sane_get_parameters(handle, &parameters)) != SANE_STATUS_GOOD)
            return stopped(status);
        // Three-pass colour reads three frames: each is a third of the scan.
        const int frames = parameters.format == SANE_FRAME_RGB || parameters.format == SANE_FRAME_GRAY ? 1 : 3;
        // SANE gives -1 lines when the height is unknown. The product is taken in 64 bits, since a
        // large scan at 16 bits could overflow an int.
        const qint64 expected = parameters.lines > 0 ? qint64(parameters.lines) * parameters.bytes_per_line : -1;
        if (expected < 0)
            mProgress.store(-1);
        QByteArray frame;
        std::vector<SANE_Byte> buffer(32768);
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
            // The end of data closes only this frame; last_frame below tells whether another
            // sane_start must follow.
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD || mCancelled.load())
                return stopped(status);
            frame.append(reinterpret_cast<const char*>(buffer.data()), length);
            // Halfway through the second of three frames this gives (1 * 100 + 50) / 3 = 50. The
            // cap keeps a frame that delivers more than announced from running into the next one's
            // share.
            if (expected > 0)
                mProgress.store(int((frameIndex * 100 + std::min<qint64>(100, frame.size() * 100 / expected)) / frames));
        }
        ++frameIndex;
        switch (parameters.format) {
        case SANE_FRAME_GRAY: single = frame; break;
        case SANE_FRAME_RGB: single = frame; colour = true; break;
        case SANE_FRAME_RED: channels[0] = frame; threePass = colour = true; break;
        case SANE_FRAME_GREEN: channels[1] = frame; threePass = colour = true; break;
        case SANE_FRAME_BLUE: channels[2] = frame; threePass = colour = true; break;
        default:
            sane_cancel(handle);
            errorText = QStringLiteral("unsupported frame format");
            return false;
        }
        if (parameters.last_frame)
            break;
    }
    // SANE wants this after a complete scan too: it returns the device to idle, ready for a new
    // sane_start.
    sane_cancel(handle);
    mProgress.store(100);

    const int width = parameters.pixels_per_line;
    const int bytesPerLine = parameters.bytes_per_line;
    const int depth = parameters.depth;
    // In a three-pass scan the red frame sets the height, and the geometry reported for the last
    // frame is used for all three.
    const QByteArray& first = threePass ? channels[0] : single;
    if (width <= 0 || bytesPerLine <= 0 || (depth != 1 && depth != 8 && depth != 16) || first.isEmpty()) {
        errorText = QStringLiteral("empty or unsupported scan");
        return false;
    }
    // Hand scanners do not know their height in advance: count the lines.
    const int height = int(first.size() / bytesPerLine);
    // Green and blue are read at the same offsets as red, so a shorter one would be read past its
    // end.
    if (threePass)
        for (const QByteArray& channel : channels)
            if (channel.size() < qsizetype(height) * bytesPerLine) {
                errorText = QStringLiteral("incomplete scan");
                return false;
            }
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Lines are found by bytes_per_line and not by width, since a device may pad them.
        const qsizetype offset = qsizetype(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            int red = 0, green = 0, blue = 0;
            if (threePass) {
                red = Sample(reinterpret_cast<const unsigned char*>(channels[0].constData() + offset), x, depth);
                green = Sample(reinterpret_cast<const unsigned char*>(channels[1].constData() + offset), x, depth);
                blue = Sample(reinterpret_cast<const unsigned char*>(channels[2].constData() + offset), x, depth);
            } else if (colour) {
                const auto* line = reinterpret_cast<const unsigned char*>(single.constData() + offset);
                // Samples are interleaved: pixel 2 takes samples 6, 7 and 8 of the line.
                red = Sample(line, 3 * x, depth);
                green = Sample(line, 3 * x + 1, depth);
                blue = Sample(line, 3 * x + 2, depth);
            } else {
                red = green = blue =
                    Sample(reinterpret_cast<const unsigned char*>(single.constData() + offset), x, depth);
            }
            target[x] = qRgb(red, green, blue);
        }
    }
    image = picture;
    return true;
}
