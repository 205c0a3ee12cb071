#pragma once
// A webcam the test holds: the cameras it names are listed, connecting one
// runs it, and each picture the test shows it is a new frame. Installed for
// every reader window made while it lives.
#include "scanners/cImageEnWebCam.h"
#include "support/EventWait.h"
#include "ui/scanners/fCamBarcodeReader.h"

#include <QPointer>

namespace ik::test {

class TFakeCamera : public TIEWebCam {
public:
    explicit TFakeCamera(QStringList names) : mNames(std::move(names)) {}

    void RefreshWebCamList() override { mWebCamNames = mNames; }
    TWebCamControls VideoControls() const override { return mRunning ? controls : TWebCamControls{}; }
    // Each picture the test shows goes to the reader, and the test waits
    // until the reader has decoded it (its worker is free again).
    void ShowAndRead(const QImage& frame, const TfmCamBarcodeReader& reader, int milliseconds = 5000)
    {
        const qint64 before = reader.ScanCount();
        Show(frame);
        WaitFor([&] { return reader.ScanCount() > before && !reader.Scanning(); }, milliseconds);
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
    // What the camera offers, and the settings of each start.
    TWebCamControls controls;
    QList<TWebCamVideoSettings> started;

protected:
    bool StartVideo(int index, const TWebCamVideoSettings& settings) override
    {
        ++connects;
        if (index < 0 || index >= mNames.size() || refuse)
            return false;
        started << settings;
        return true;
    }
    void StopVideo() override {}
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
