#pragma once
// Live video of a webcam for the webcam reader: lists the cameras, runs one
// of them and keeps its latest frame, counting the frame rate. Built on Qt
// Multimedia; a test camera overrides the listing and hands in frames.
#include "scanners/cScannerBaseLayer.h"

#include <QCameraDevice>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

class TIEWebCam : public QObject {
    Q_OBJECT
public:
    explicit TIEWebCam(QObject* parent = nullptr);
    ~TIEWebCam() override;

    void AttachLogger(TLogger logger) { mLogger = std::move(logger); }
    virtual void RefreshWebCamList();
    int getWebCamCount() const;
    QString getWebCamName(int index) const;
    // Starts the camera; false when it cannot run.
    virtual bool Connect(int index);
    virtual void Disconnect();
    // The current frame, also saved as a JPEG file when a name is given;
    // a null image without a running camera.
    QImage SnapShot(const QString& fileName = QString()) const;
    // The running camera's video formats, "%s (%d x %d)" each: the pixel
    // format, the largest width and height.
    QStringList GetVideoSources() const;
    // Restarts the running camera with one of its formats.
    bool SelectSource(int index);
    int GetVideoWidth() const { return mFrame.width(); }
    int GetVideoHeight() const { return mFrame.height(); }
    double GetFPS() const { return mFPS; }
    int CamIndex() const { return mCamIndex; }
    bool IsRunning() const { return mRunning; }

signals:
    void FrameDrawn();
    void CamConnected();
    void CamDisconnected();

protected:
    // One new frame: counted, kept, announced.
    void ShowNewFrame(const QImage& frame);
    void Log(const QString& text, TQZLogLevel level) const
    {
        if (mLogger)
            mLogger(text, level);
    }

    QStringList mWebCamNames;
    int mCamIndex = -1;
    bool mRunning = false;

private:
    void VideoFrame(const QVideoFrame& frame);

    TLogger mLogger;
    QList<QCameraDevice> mDevices;
    std::unique_ptr<QCamera> mCamera;
    std::unique_ptr<QMediaCaptureSession> mSession;
    std::unique_ptr<QVideoSink> mSink;
    QImage mFrame;
    int mFrameCnt = 0;
    qint64 m30FrameTick = 0;
    double mFPS = 0;
    QElapsedTimer mClock;
};
