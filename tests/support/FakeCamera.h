#pragma once
// A webcam the test holds: the cameras it names are listed, connecting one
// runs it, and each picture the test shows it is a new frame. Installed for
// every reader window made while it lives.
#include "scanners/cImageEnWebCam.h"
#include "ui/scanners/fCamBarcodeReader.h"

#include <QPointer>

namespace ik::test {

class TFakeCamera : public TIEWebCam {
public:
    explicit TFakeCamera(QStringList names) : mNames(std::move(names)) {}

    void RefreshWebCamList() override { mWebCamNames = mNames; }
    bool Connect(int index) override
    {
        ++connects;
        if (index < 0 || index >= mNames.size() || refuse)
            return false;
        mCamIndex = index;
        mRunning = true;
        emit CamConnected();
        return true;
    }
    void Disconnect() override
    {
        mRunning = false;
        mCamIndex = -1;
        emit CamDisconnected();
    }
    // The camera sees the picture (only while running, as a real one).
    void Show(const QImage& frame)
    {
        if (mRunning)
            ShowNewFrame(frame);
    }

    QStringList mNames;
    bool refuse = false;
    int connects = 0;
};

// Every reader made while it lives gets a fake camera with these names;
// Last() is the latest.
class TFakeCameras {
public:
    explicit TFakeCameras(QStringList names)
    {
        TfmCamBarcodeReader::SetCaptureFactory([this, names] {
            auto camera = std::make_unique<TFakeCamera>(names);
            mLast = camera.get();
            return camera;
        });
    }
    ~TFakeCameras() { TfmCamBarcodeReader::SetCaptureFactory({}); }
    TFakeCamera* Last() const { return mLast; }

private:
    QPointer<TFakeCamera> mLast;
};

} // namespace ik::test
