#pragma once
// Image scanners through SANE: the devices it knows and one picture from
// a named device. The library is started while any scanner object lives
// (graphical thread only: SANE's start and stop are not thread-safe).
#include <QImage>
#include <QString>
#include <QStringList>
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
    bool Acquire(QImage& image, QString& errorText);

private:
    TSaneScanner() = default;
    void* mHandle = nullptr;
};
