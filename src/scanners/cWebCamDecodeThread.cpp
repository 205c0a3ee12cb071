/*
 * Decodes one webcam frame at a time on a worker thread. Decode() stores a job under mLock and
 * wakes run(), which takes it, scans it without the lock and emits Decoded with the frame's
 * generation.
 */
#include "scanners/cWebCamDecodeThread.h"

#include <QElapsedTimer>

TWebCamDecodeThread::TWebCamDecodeThread(std::unique_ptr<TMWBarcodeScanner> decoder, QObject* parent)
    : QThread(parent), mDecoder(decoder ? std::move(decoder) : std::make_unique<TMWBarcodeScanner>())
{
    qRegisterMetaType<TWebCamDecodeResult>();
    setObjectName(QStringLiteral("TWebCamDecodeThread"));
    start();
}

TWebCamDecodeThread::~TWebCamDecodeThread()
{
    {
        const std::lock_guard guard(mLock);
        mStop = true;
        mJob.reset();
    }
    mWake.notify_all();
    // The worker uses the decoder, the lock and the job, so it must have ended before these
    // members are destroyed.
    wait();
}

bool TWebCamDecodeThread::Decode(const QImage& frame, bool makeStrip, quint64 generation)
{
    {
        const std::lock_guard guard(mLock);
        if (mBusy || mStop)
            return false;
        // Set here and not in run(), so a second frame is refused even before the worker wakes.
        mBusy = true;
        mJob = TJob{frame, makeStrip, generation};
    }
    mWake.notify_all();
    return true;
}

bool TWebCamDecodeThread::Busy() const
{
    const std::lock_guard guard(mLock);
    return mBusy;
}

void TWebCamDecodeThread::run()
{
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(mLock);
            mWake.wait(lock, [this] { return mStop || mJob.has_value(); });
            if (mStop)
                return;
            job = std::move(*mJob);
            mJob.reset();
        }
        TWebCamDecodeResult result;
        result.generation = job.generation;
        QElapsedTimer clock;
        clock.start();
        result.ran = mDecoder->Scan(job.frame, result.barcode, result.scannedLine,
                                    job.makeStrip ? &result.strip : nullptr);
        result.milliseconds = clock.elapsed();
        // Lets go of the shared pixels before Busy() can read false.
        job.frame = QImage();
        bool stopped = false;
        {
            const std::lock_guard guard(mLock);
            // Cleared before the signal, so a receiver can offer the next frame at once.
            mBusy = false;
            stopped = mStop;
        }
        if (!stopped)
            emit Decoded(result);
    }
}
