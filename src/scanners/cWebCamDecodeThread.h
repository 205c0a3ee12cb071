#pragma once
// The webcam reader's decoding worker: it takes the newest frame when it is
// free, decodes its strip off the graphical thread and hands the result
// back through a queued signal. Frames offered while it decodes are dropped,
// so a slow decode costs frames, never the window's responsiveness.
#include "scanners/cManateeBarcodeScanner.h"

#include <QImage>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

struct TWebCamDecodeResult {
    // The frame's generation (the reader's camera session it came from).
    quint64 generation = 0;
    bool ran = false;
    QString barcode;
    QRect scannedLine;
    QImage strip;
    qint64 milliseconds = 0;
};
Q_DECLARE_METATYPE(TWebCamDecodeResult)

class TWebCamDecodeThread : public QThread {
    Q_OBJECT
public:
    // Starts the worker; it owns the decoder.
    explicit TWebCamDecodeThread(std::unique_ptr<TMWBarcodeScanner> decoder, QObject* parent = nullptr);
    // Drops a frame not yet taken and waits for the one being decoded.
    ~TWebCamDecodeThread() override;

    const TMWBarcodeScanner& Decoder() const { return *mDecoder; }
    // Hands a frame to the worker (it shares the pixels: a frame is never
    // written to once taken); false, and the frame dropped, while the worker
    // is busy with another.
    bool Decode(const QImage& frame, bool makeStrip, quint64 generation);
    bool Busy() const;

signals:
    // Emitted on the worker; queued to receivers on the graphical thread.
    void Decoded(const TWebCamDecodeResult& result);

protected:
    void run() override;

private:
    struct TJob {
        QImage frame;
        bool makeStrip = false;
        quint64 generation = 0;
    };

    const std::unique_ptr<TMWBarcodeScanner> mDecoder;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::optional<TJob> mJob;
    bool mBusy = false;
    bool mStop = false;
};
