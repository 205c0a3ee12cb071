#pragma once
// The webcam's video settings: its format (pixel format, size, frame rate)
// and the controls the running camera supports (focus, zoom, exposure,
// white balance). Shows what the camera offers and returns the choice.
#include "scanners/cImageEnWebCam.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

class TfmWebCamSettings : public QDialog {
    Q_OBJECT
public:
    TfmWebCamSettings(QWidget* owner, const TWebCamControls& controls, const TWebCamVideoSettings& current);

    // Shows the dialog modally; the settings chosen, none when cancelled.
    static std::optional<TWebCamVideoSettings> Execute(QWidget* owner, const TWebCamControls& controls,
                                                       const TWebCamVideoSettings& current);

    // The settings as the controls show them.
    TWebCamVideoSettings Settings() const;

    QComboBox* cbFormat = nullptr;
    QComboBox* cbFocusMode = nullptr;
    QSpinBox* spZoom = nullptr;
    QComboBox* cbExposureMode = nullptr;
    QDoubleSpinBox* spExposureCompensation = nullptr;
    QComboBox* cbWhiteBalance = nullptr;
    QSpinBox* spColorTemperature = nullptr;
    QPushButton* btDefaults = nullptr;

private:
    void Show(const TWebCamVideoSettings& settings);
    void UpdateColorTemperature();

    TWebCamControls mControls;
};
