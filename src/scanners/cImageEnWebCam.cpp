/*
 * Runs a camera through Qt Multimedia and keeps its latest picture. RefreshWebCamList() has to
 * come first: it fills mDevices and mWebCamNames, whose shared index Connect() takes. StartVideo()
 * builds a camera, a session and a sink, and the sink delivers frames through VideoFrame() to
 * ShowNewFrame(), which stores the picture in mFrame for SnapShot(). New settings replace these
 * three objects, while mRunning and mCamIndex stay as they are unless the restart fails. Settings
 * are kept in the registry under the camera's name.
 */
#include "scanners/cImageEnWebCam.h"

#include "platform/registry/Registry.h"
#include "services/cVellorPrefs.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <algorithm>
#include <cmath>

namespace {

// Each camera's settings live in a section of their own, named after it;
// "\" would nest the section, so it is replaced.
QString SettingsSection(const QString& cameraName)
{
    QString name = cameraName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("Webcam Video\\") + name;
}

// The camera's format nearest to the choice: the same size, then the same
// pixel format, then the frame rate closest to the one chosen.
std::optional<QCameraFormat> MatchFormat(const QList<QCameraFormat>& formats, const TWebCamVideoSettings& settings)
{
    // A format of another size is never taken; without a match the result is empty and the camera
    // keeps its own format.
    std::optional<QCameraFormat> best;
    int bestScore = -1;
    for (const QCameraFormat& format : formats) {
        if (format.resolution() != settings.resolution)
            continue;
        // The rate costs at most 499 points, less than the 500 a matching pixel format adds, so
        // the pixel format decides first: at worst 1001 with it against at best 1000 without. With
        // 30 chosen, rates of 60 and 25 score 970 and 995 before that bonus.
        int score = 1000;
        if (int(format.pixelFormat()) == settings.pixelFormat)
            score += 500;
        if (settings.frameRate > 0)
            score -= std::min(499, std::abs(int(std::lround(format.maxFrameRate())) - settings.frameRate));
        // Of equal scores the first one listed stays.
        if (score > bestScore) {
            bestScore = score;
            best = format;
        }
    }
    return best;
}

} // namespace

QString TWebCamFormat::Text() const
{
    return QStringLiteral("%1 (%2 x %3)")
        .arg(QVideoFrameFormat::pixelFormatToString(QVideoFrameFormat::PixelFormat(pixelFormat)))
        .arg(resolution.width())
        .arg(resolution.height());
}

TIEWebCam::TIEWebCam(QObject* parent) : QObject(parent)
{
    mClock.start();
}

TIEWebCam::~TIEWebCam()
{
    // Only this class's own camera: a derived camera is gone by now.
    if (mCamera)
        mCamera->stop();
}

void TIEWebCam::RefreshWebCamList()
{
    Log(QStringLiteral("TIEWebCam.RefreshWebCamList"), kLogStep);
    mDevices = QMediaDevices::videoInputs();
    mWebCamNames.clear();
    for (const QCameraDevice& device : std::as_const(mDevices))
        mWebCamNames << device.description();
}

int TIEWebCam::getWebCamCount() const
{
    Log(QStringLiteral("TIEWebCam.getWebCamCount: %1").arg(mWebCamNames.size()), kLogStep);
    return int(mWebCamNames.size());
}

QString TIEWebCam::getWebCamName(int index) const
{
    Log(QStringLiteral("TIEWebCam.getWebCamName: %1").arg(index), kLogStep);
    if (index < 0 || index >= mWebCamNames.size())
        return QString();
    Log(QStringLiteral("TIEWebCam.getWebCamName: %1").arg(mWebCamNames.at(index)), kLogStep);
    return mWebCamNames.at(index);
}

bool TIEWebCam::Connect(int index)
{
    Log(QStringLiteral("TIEWebCam.Connect"), kLogStep);
    if (index < 0 || index >= mWebCamNames.size())
        return false;
    // The old camera goes before the new one is tried, so a failed start leaves none running.
    if (mRunning)
        Disconnect();
    // The counters start anew; otherwise the first rate would span the gap between two cameras.
    mFrameCnt = 0;
    m30FrameTick = 0;
    mFPS = 0;
    const TWebCamVideoSettings settings = LoadSettings(mWebCamNames.at(index));
    if (!StartVideo(index, settings))
        return false;
    mVideoSettings = settings;
    mCamIndex = index;
    // Set before the signal, so a receiver can already call VideoControls() or
    // ChangeVideoSettings().
    mRunning = true;
    emit CamConnected();
    return true;
}

void TIEWebCam::Disconnect()
{
    Log(QStringLiteral("TIEWebCam.Disconnect"), kLogStep);
    StopVideo();
    // The state is cleared before the signal, so a receiver sees a stopped camera and no old
    // picture.
    mRunning = false;
    mCamIndex = -1;
    mFrame = QImage();
    emit CamDisconnected();
}

bool TIEWebCam::StartVideo(int index, const TWebCamVideoSettings& settings)
{
    if (index < 0 || index >= mDevices.size())
        return false;
    StopVideo();
    mCamera = std::make_unique<QCamera>(mDevices.at(index));
    mSession = std::make_unique<QMediaCaptureSession>();
    mSink = std::make_unique<QVideoSink>();
    mSession->setCamera(mCamera.get());
    mSession->setVideoSink(mSink.get());
    connect(mSink.get(), &QVideoSink::videoFrameChanged, this, &TIEWebCam::VideoFrame);
    if (settings.HasFormat())
        if (const std::optional<QCameraFormat> format = MatchFormat(mDevices.at(index).videoFormats(), settings))
            mCamera->setCameraFormat(*format);
    // ApplyControls() reads mVideoSettings once the camera turns active, so the settings are
    // stored before start().
    mVideoSettings = settings;
    // Most controls are known only once the camera runs.
    connect(mCamera.get(), &QCamera::activeChanged, this, [this](bool active) {
        if (active)
            ApplyControls();
    });
    mCamera->start();
    // Catches an error known right after start(); StopVideo() then removes the objects just built.
    if (mCamera->error() != QCamera::NoError) {
        Log(mCamera->errorString(), kLogError);
        StopVideo();
        return false;
    }
    return true;
}

void TIEWebCam::StopVideo()
{
    if (mCamera)
        mCamera->stop();
    // The session points to the sink and the camera, so it goes first.
    mSession.reset();
    mSink.reset();
    mCamera.reset();
}

// Sets a control only where the camera supports it. A mode of -1 or a color temperature of 0
// leaves that control to the camera.
void TIEWebCam::ApplyControls()
{
    if (!mCamera)
        return;
    const TWebCamVideoSettings& s = mVideoSettings;
    if (s.focusMode >= 0 && mCamera->isFocusModeSupported(QCamera::FocusMode(s.focusMode)))
        mCamera->setFocusMode(QCamera::FocusMode(s.focusMode));
    // A factor of 1 is no zoom: 250 percent becomes 2.5, held within the camera's own range.
    if (mCamera->maximumZoomFactor() > 1)
        mCamera->zoomTo(std::clamp(s.zoomPercent / 100.0, double(mCamera->minimumZoomFactor()),
                                   double(mCamera->maximumZoomFactor())),
                        -1);
    if (s.exposureMode >= 0 && mCamera->isExposureModeSupported(QCamera::ExposureMode(s.exposureMode)))
        mCamera->setExposureMode(QCamera::ExposureMode(s.exposureMode));
    // The setting counts in tenths: 15 becomes 1.5.
    if (mCamera->supportedFeatures() & QCamera::Feature::ExposureCompensation)
        mCamera->setExposureCompensation(float(s.exposureCompensation / 10.0));
    if (s.whiteBalanceMode >= 0 && mCamera->isWhiteBalanceModeSupported(QCamera::WhiteBalanceMode(s.whiteBalanceMode)))
        mCamera->setWhiteBalanceMode(QCamera::WhiteBalanceMode(s.whiteBalanceMode));
    if (s.colorTemperature > 0 && (mCamera->supportedFeatures() & QCamera::Feature::ColorTemperature))
        mCamera->setColorTemperature(s.colorTemperature);
}

// Gives empty lists when no camera runs. The formats come from the device and need no QCamera;
// modes and features are asked of the camera object.
TWebCamControls TIEWebCam::VideoControls() const
{
    TWebCamControls controls;
    if (!mRunning || mCamIndex < 0 || mCamIndex >= mDevices.size())
        return controls;
    for (const QCameraFormat& format : mDevices.at(mCamIndex).videoFormats())
        controls.formats << TWebCamFormat{format.resolution(), int(format.pixelFormat()),
                                          int(std::lround(format.maxFrameRate()))};
    if (!mCamera)
        return controls;
    // This loop and the two below rely on the enum values following one another from the first
    // name to the last.
    for (int mode = QCamera::FocusModeAuto; mode <= QCamera::FocusModeManual; ++mode)
        if (mCamera->isFocusModeSupported(QCamera::FocusMode(mode)))
            controls.focusModes << mode;
    for (int mode = QCamera::ExposureAuto; mode <= QCamera::ExposureBarcode; ++mode)
        if (mCamera->isExposureModeSupported(QCamera::ExposureMode(mode)))
            controls.exposureModes << mode;
    for (int mode = QCamera::WhiteBalanceAuto; mode <= QCamera::WhiteBalanceSunset; ++mode)
        if (mCamera->isWhiteBalanceModeSupported(QCamera::WhiteBalanceMode(mode)))
            controls.whiteBalanceModes << mode;
    // At least 100, which stands for no zoom; a factor of 2.5 gives 250.
    controls.maxZoomPercent = std::max(100, int(std::floor(mCamera->maximumZoomFactor() * 100)));
    controls.exposureCompensation = bool(mCamera->supportedFeatures() & QCamera::Feature::ExposureCompensation);
    controls.colorTemperature = bool(mCamera->supportedFeatures() & QCamera::Feature::ColorTemperature);
    return controls;
}

bool TIEWebCam::ChangeVideoSettings(const TWebCamVideoSettings& settings)
{
    if (!mRunning)
        return false;
    const int index = mCamIndex;
    StopVideo();
    // Without this, SnapShot() could return a picture taken with the old settings.
    mFrame = QImage();
    if (!StartVideo(index, settings)) {
        Log(QStringLiteral("Error restarting webcam %1 with its new settings").arg(getWebCamName(index)), kLogError);
        // The old camera objects are gone already, so there is nothing to go back to: the camera
        // counts as disconnected and CamDisconnected is sent.
        Disconnect();
        return false;
    }
    mVideoSettings = settings;
    return true;
}

// True only when different settings were chosen and the camera restarted with them. They are
// stored after the restart, so a choice that fails to start is not kept for the next Connect().
bool TIEWebCam::VideoSettings()
{
    Log(QStringLiteral("TIEWebCam.VideoSettings"), kLogStep);
    if (!mRunning || !mVideoSettingsDialog)
        return false;
    const std::optional<TWebCamVideoSettings> chosen = mVideoSettingsDialog(VideoControls(), mVideoSettings);
    // The dialog may outlast the camera (the window hidden meanwhile).
    if (!chosen || !mRunning || *chosen == mVideoSettings)
        return false;
    if (!ChangeVideoSettings(*chosen))
        return false;
    SaveSettings();
    return true;
}

void TIEWebCam::SaveSettings() const
{
    if (!mRunning)
        return;
    StoreSettings(getWebCamName(mCamIndex), mVideoSettings);
}

void TIEWebCam::StoreSettings(const QString& cameraName, const TWebCamVideoSettings& settings)
{
    if (!Prefs || cameraName.isEmpty())
        return;
    TRegistryIniFile registry(Prefs->RegistryRoot());
    const QString section = SettingsSection(cameraName);
    // Clears the section first, so no value from an earlier save stays beside the new ones.
    registry.EraseSection(section);
    registry.WriteInteger(section, QStringLiteral("Width"), settings.resolution.width());
    registry.WriteInteger(section, QStringLiteral("Height"), settings.resolution.height());
    registry.WriteInteger(section, QStringLiteral("Pixel Format"), settings.pixelFormat);
    registry.WriteInteger(section, QStringLiteral("Frame Rate"), settings.frameRate);
    registry.WriteInteger(section, QStringLiteral("Focus Mode"), settings.focusMode);
    registry.WriteInteger(section, QStringLiteral("Zoom"), settings.zoomPercent);
    registry.WriteInteger(section, QStringLiteral("Exposure Mode"), settings.exposureMode);
    registry.WriteInteger(section, QStringLiteral("Exposure Compensation"), settings.exposureCompensation);
    registry.WriteInteger(section, QStringLiteral("White Balance"), settings.whiteBalanceMode);
    registry.WriteInteger(section, QStringLiteral("Color Temperature"), settings.colorTemperature);
}

TWebCamVideoSettings TIEWebCam::LoadSettings(const QString& cameraName)
{
    // Without preferences, a name or a stored section, these defaults are returned unchanged.
    TWebCamVideoSettings settings;
    if (!Prefs || cameraName.isEmpty())
        return settings;
    TRegistryIniFile registry(Prefs->RegistryRoot());
    const QString section = SettingsSection(cameraName);
    if (!registry.SectionExists(section))
        return settings;
    // Values out of their range (a hand-edited file) leave the setting to the camera.
    const auto read = [&](const char* name, int fallback, int lowest, int highest) {
        // A value out of range is replaced by the fallback, not moved to the nearest limit: a Zoom
        // of 20000 gives 100, not 10000.
        const int value = registry.ReadInteger(section, QString::fromLatin1(name), fallback);
        return value < lowest || value > highest ? fallback : value;
    };
    const int width = read("Width", 0, 0, 16384);
    const int height = read("Height", 0, 0, 16384);
    // Width and height count as a pair; when either is 0 the size is left unset.
    settings.resolution = width > 0 && height > 0 ? QSize(width, height) : QSize();
    settings.pixelFormat = read("Pixel Format", -1, -1, QVideoFrameFormat::NPixelFormats - 1);
    settings.frameRate = read("Frame Rate", 0, 0, 1000);
    settings.focusMode = read("Focus Mode", -1, -1, QCamera::FocusModeManual);
    settings.zoomPercent = read("Zoom", 100, 100, 10000);
    settings.exposureMode = read("Exposure Mode", -1, -1, QCamera::ExposureBarcode);
    settings.exposureCompensation = read("Exposure Compensation", 0, -100, 100);
    settings.whiteBalanceMode = read("White Balance", -1, -1, QCamera::WhiteBalanceSunset);
    settings.colorTemperature = read("Color Temperature", 0, 0, 20000);
    return settings;
}

void TIEWebCam::VideoFrame(const QVideoFrame& frame)
{
    ShowNewFrame(frame.toImage());
}

// The rate is measured over blocks of 30 frames, so after Connect() the first figure comes with
// frame 60. A block that took 1500 ms gives 30000 / 1500 = 20 frames a second; a block of 0 ms is
// skipped to avoid dividing by zero.
void TIEWebCam::ShowNewFrame(const QImage& frame)
{
    ++mFrameCnt;
    if (mFrameCnt % 30 == 0) {
        const qint64 now = mClock.elapsed();
        if (m30FrameTick > 0 && now > m30FrameTick)
            mFPS = 30000.0 / double(now - m30FrameTick);
        m30FrameTick = now;
    }
    mFrame = frame.convertToFormat(QImage::Format_RGB888);
    emit FrameDrawn();
}

// The frame is returned whether or not a file was asked for or written. QImage shares its data on
// copying, so the caller's picture does not change with the next frame.
QImage TIEWebCam::SnapShot(const QString& fileName) const
{
    Log(QStringLiteral("TIEWebCam.SnapShot"), kLogStep);
    if (!mRunning || mFrame.isNull())
        return QImage();
    Log(QStringLiteral("Create webcam snapshot"), kLogStep);
    if (!fileName.isEmpty() && mFrame.save(fileName, "JPG"))
        Log(QStringLiteral("Created snapshot to file: %1").arg(fileName), kLogStep);
    return mFrame;
}

// Lists the formats in the order that SelectSource() counts by.
QStringList TIEWebCam::GetVideoSources() const
{
    Log(QStringLiteral("TIEWebCam.GetVideoSources"), kLogStep);
    QStringList sources;
    for (const TWebCamFormat& format : VideoControls().formats)
        sources << format.Text();
    return sources;
}

bool TIEWebCam::SelectSource(int index)
{
    const QList<TWebCamFormat> formats = VideoControls().formats;
    if (index < 0 || index >= formats.size())
        return false;
    // Starts from the current settings, so focus, zoom and the other controls carry over. The
    // choice is not stored until SaveSettings() is called.
    TWebCamVideoSettings settings = mVideoSettings;
    settings.resolution = formats.at(index).resolution;
    settings.pixelFormat = formats.at(index).pixelFormat;
    settings.frameRate = formats.at(index).maxFrameRate;
    return ChangeVideoSettings(settings);
}
