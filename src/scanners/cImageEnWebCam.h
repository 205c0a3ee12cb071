#pragma once
// Live video of a webcam for the webcam reader: lists the cameras, runs one
// of them and keeps its latest frame, counting the frame rate. Built on Qt
// Multimedia; a test camera overrides the listing, the start and the stop
// and hands in frames.
#include "scanners/cScannerBaseLayer.h"

#include <QCameraDevice>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// A camera's video settings as a person chose them. Each value left at its
// default leaves that setting to the camera.
struct TWebCamVideoSettings {
    QSize resolution;             // empty: the camera's own format
    int pixelFormat = -1;         // a QVideoFrameFormat::PixelFormat
    int frameRate = 0;            // frames a second; 0: any
    int focusMode = -1;           // a QCamera::FocusMode
    int zoomPercent = 100;        // 100: no zoom
    int exposureMode = -1;        // a QCamera::ExposureMode
    int exposureCompensation = 0; // tenths of an EV step
    int whiteBalanceMode = -1;    // a QCamera::WhiteBalanceMode
    int colorTemperature = 0;     // kelvin, with manual white balance; 0: the camera's

    bool operator==(const TWebCamVideoSettings&) const = default;
    bool HasFormat() const { return !resolution.isEmpty(); }
};

// One video format a camera offers.
struct TWebCamFormat {
    QSize resolution;
    int pixelFormat = 0;
    int maxFrameRate = 0;

    bool operator==(const TWebCamFormat&) const = default;
    // "%s (%d x %d)": the pixel format, the width and the height.
    QString Text() const;
};

// What a running camera lets a person set.
struct TWebCamControls {
    QList<TWebCamFormat> formats;
    QList<int> focusModes;
    QList<int> exposureModes;
    QList<int> whiteBalanceModes;
    int maxZoomPercent = 100;
    bool exposureCompensation = false;
    bool colorTemperature = false;
};

class TIEWebCam : public QObject {
    Q_OBJECT
public:
    // The settings dialog: given what the camera offers and its settings now,
    // the settings chosen, or none when the person cancelled.
    using TVideoSettingsDialog =
        std::function<std::optional<TWebCamVideoSettings>(const TWebCamControls&, const TWebCamVideoSettings&)>;

    explicit TIEWebCam(QObject* parent = nullptr);
    ~TIEWebCam() override;

    void AttachLogger(TLogger logger) { mLogger = std::move(logger); }
    virtual void RefreshWebCamList();
    int getWebCamCount() const;
    QString getWebCamName(int index) const;
    // Starts the camera with the settings stored for it; false when it
    // cannot run.
    bool Connect(int index);
    void Disconnect();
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

    // The window layer shows the dialog; this layer holds no window.
    void SetVideoSettingsDialog(TVideoSettingsDialog dialog) { mVideoSettingsDialog = std::move(dialog); }
    // Opens the settings dialog for the running camera; a choice restarts
    // the camera with it and is stored for the next start. False when
    // nothing changed.
    bool VideoSettings();
    // What the running camera offers; nothing without one.
    virtual TWebCamControls VideoControls() const;
    // The settings the running camera was started with.
    const TWebCamVideoSettings& CurrentVideoSettings() const { return mVideoSettings; }
    // Restarts the running camera with other settings (not stored).
    bool ChangeVideoSettings(const TWebCamVideoSettings& settings);
    // Stores the running camera's settings in the program's settings, under
    // the camera's name.
    void SaveSettings() const;
    // The settings stored for a camera; the camera's own without any.
    static TWebCamVideoSettings LoadSettings(const QString& cameraName);
    static void StoreSettings(const QString& cameraName, const TWebCamVideoSettings& settings);

signals:
    void FrameDrawn();
    void CamConnected();
    void CamDisconnected();

protected:
    // Runs camera `index` with the settings; false when it does not start.
    virtual bool StartVideo(int index, const TWebCamVideoSettings& settings);
    virtual void StopVideo();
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
    void ApplyControls();

    TLogger mLogger;
    QList<QCameraDevice> mDevices;
    std::unique_ptr<QCamera> mCamera;
    std::unique_ptr<QMediaCaptureSession> mSession;
    std::unique_ptr<QVideoSink> mSink;
    TWebCamVideoSettings mVideoSettings;
    TVideoSettingsDialog mVideoSettingsDialog;
    QImage mFrame;
    int mFrameCnt = 0;
    qint64 m30FrameTick = 0;
    double mFPS = 0;
    QElapsedTimer mClock;
};
