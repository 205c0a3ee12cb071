#include "scanners/cImageEnWebCam.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

TIEWebCam::TIEWebCam(QObject* parent) : QObject(parent)
{
    mClock.start();
}

TIEWebCam::~TIEWebCam()
{
    if (mRunning)
        Disconnect();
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
    if (index < 0 || index >= mDevices.size())
        return false;
    if (mRunning)
        Disconnect();
    mFrameCnt = 0;
    m30FrameTick = 0;
    mFPS = 0;
    mCamera = std::make_unique<QCamera>(mDevices.at(index));
    mSession = std::make_unique<QMediaCaptureSession>();
    mSink = std::make_unique<QVideoSink>();
    mSession->setCamera(mCamera.get());
    mSession->setVideoSink(mSink.get());
    connect(mSink.get(), &QVideoSink::videoFrameChanged, this, &TIEWebCam::VideoFrame);
    mCamera->start();
    if (mCamera->error() != QCamera::NoError) {
        Log(mCamera->errorString(), kLogError);
        mSession.reset();
        mSink.reset();
        mCamera.reset();
        return false;
    }
    mCamIndex = index;
    mRunning = true;
    emit CamConnected();
    return true;
}

void TIEWebCam::Disconnect()
{
    Log(QStringLiteral("TIEWebCam.Disconnect"), kLogStep);
    if (mCamera)
        mCamera->stop();
    mSession.reset();
    mSink.reset();
    mCamera.reset();
    mRunning = false;
    mFrame = QImage();
    emit CamDisconnected();
}

void TIEWebCam::VideoFrame(const QVideoFrame& frame)
{
    ShowNewFrame(frame.toImage());
}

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

QStringList TIEWebCam::GetVideoSources() const
{
    Log(QStringLiteral("TIEWebCam.GetVideoSources"), kLogStep);
    QStringList sources;
    if (mCamIndex < 0 || mCamIndex >= mDevices.size())
        return sources;
    for (const QCameraFormat& format : mDevices.at(mCamIndex).videoFormats())
        sources << QStringLiteral("%1 (%2 x %3)")
                       .arg(QVideoFrameFormat::pixelFormatToString(format.pixelFormat()))
                       .arg(format.resolution().width())
                       .arg(format.resolution().height());
    return sources;
}

bool TIEWebCam::SelectSource(int index)
{
    if (!mCamera || mCamIndex < 0 || mCamIndex >= mDevices.size())
        return false;
    const QList<QCameraFormat> formats = mDevices.at(mCamIndex).videoFormats();
    if (index < 0 || index >= formats.size())
        return false;
    mCamera->stop();
    mCamera->setCameraFormat(formats.at(index));
    mCamera->start();
    return mCamera->error() == QCamera::NoError;
}
