#pragma once
// Image scanners through SANE: the devices it knows and one picture from
// a named device. The library is started while any scanner object lives
// (open and free on the graphical thread: SANE's start and stop are not
// thread-safe); a scan itself may run on a worker while the graphical thread
// watches its progress and may cancel it.
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class TSaneScanner {
public:
    ~TSaneScanner();
    TSaneScanner(const TSaneScanner&) = delete;
    TSaneScanner& operator=(const TSaneScanner&) = delete;

    // The scanner of that device name ("backend:device"); nil when SANE
    // cannot open it.
    static std::unique_ptr<TSaneScanner> Open(const QString& deviceName);
    // The names of the devices SANE finds (local ones only).
    static QStringList Devices();

    // One picture with the device's current options; false with an error
    // text on failure. Grey and colour scans of 1, 8 and 16 bits are read,
    // in one pass or three.
    // A cancelled scan answers false with the error text "cancelled".
    bool Acquire(QImage& image, QString& errorText);
    // Stops a running Acquire (sane_cancel); callable from any thread.
    void Cancel();
    bool Cancelled() const { return mCancelled.load(); }
    // Percent of the scan read so far; -1 while the size is unknown (a hand scanner).
    int Progress() const { return mProgress.load(); }

private:
    TSaneScanner() = default;
    void* mHandle = nullptr;
    std::atomic<bool> mCancelled{false};
    std::atomic<int> mProgress{0};
};
