/*
 * Builds a modal dialog from what a camera offers and turns the state of its controls back into a
 * settings value. Execute creates the dialog, the constructor builds the controls and ends by
 * calling Show with the current settings, and Settings reads the controls once the dialog is
 * accepted. The mode lists carry the mode's number as item data and use -1 for the camera's own
 * choice, so the visible texts never matter to the result. The format list carries an index into
 * mControls.formats instead, which ties its items to the list of formats the dialog was opened
 * with.
 */
#include "ui/scanners/fWebCamSettings.h"

#include <QCamera>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A mode outside the named ones is shown as its number, so a camera that reports one still gets a
// distinct entry in the list.
QString FocusText(int mode)
{
    switch (QCamera::FocusMode(mode)) {
    case QCamera::FocusModeAuto: return QStringLiteral("Automatic");
    case QCamera::FocusModeAutoNear: return QStringLiteral("Automatic, near");
    case QCamera::FocusModeAutoFar: return QStringLiteral("Automatic, far");
    case QCamera::FocusModeHyperfocal: return QStringLiteral("Hyperfocal");
    case QCamera::FocusModeInfinity: return QStringLiteral("Infinity");
    case QCamera::FocusModeManual: return QStringLiteral("Manual");
    }
    return QString::number(mode);
}

// The mode is used directly as an index, so the names must stay in the numeric order of QCamera's
// exposure modes: 3 gives "Night" and 16 "Barcode". A value below 0 or past the last name is shown
// as its number.
QString ExposureText(int mode)
{
    static const char* const names[] = {"Automatic", "Manual", "Portrait", "Night", "Sports", "Snow", "Beach",
                                        "Action", "Landscape", "Night portrait", "Theatre", "Sunset",
                                        "Steady photo", "Fireworks", "Party", "Candlelight", "Barcode"};
    return mode >= 0 && mode < int(std::size(names)) ? QString::fromLatin1(names[mode]) : QString::number(mode);
}

// As with ExposureText, the position of a name is its mode number, here that of QCamera's white
// balance modes: 1 gives "Manual". Inserting a name in the middle would mislabel every mode after
// it.
QString WhiteBalanceText(int mode)
{
    static const char* const names[] = {"Automatic", "Manual", "Sunlight", "Cloudy", "Shade",
                                        "Tungsten", "Fluorescent", "Flash", "Sunset"};
    return mode >= 0 && mode < int(std::size(names)) ? QString::fromLatin1(names[mode]) : QString::number(mode);
}

// A list of the camera's own choice first (data -1), then the modes offered.
QComboBox* ModeList(QWidget* parent, const char* name, const QList<int>& modes, QString (*text)(int))
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItem(QStringLiteral("Camera default"), -1);
    for (const int mode : modes)
        list->addItem(text(mode), mode);
    // Without modes to offer, the list keeps its single default entry and is greyed out, so
    // Settings reads -1 from it.
    list->setEnabled(!modes.isEmpty());
    return list;
}

void SelectData(QComboBox* list, int value)
{
    // A saved value this camera does not offer is not found (-1) and falls back to entry 0, the
    // camera's own choice. Settings then returns -1 for it rather than the saved value.
    const int index = list->findData(value);
    list->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

TfmWebCamSettings::TfmWebCamSettings(QWidget* owner, const TWebCamControls& controls,
                                     const TWebCamVideoSettings& current)
    : QDialog(owner), mControls(controls)
{
    setObjectName(QStringLiteral("fmWebCamSettings"));
    setWindowTitle(QStringLiteral("Video Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    cbFormat->addItem(QStringLiteral("Camera default"), -1);
    // The item data is the position in the formats, not the position in the combo box, which is
    // one higher because of the default entry: the first format sits at row 1 with data 0.
    for (int i = 0; i < controls.formats.size(); ++i) {
        const TWebCamFormat& format = controls.formats.at(i);
        cbFormat->addItem(format.maxFrameRate > 0
                              ? QStringLiteral("%1, %2 fps").arg(format.Text()).arg(format.maxFrameRate)
                              : format.Text(),
                          i);
    }
    form->addRow(QStringLiteral("Video format:"), cbFormat);
    cbFocusMode = ModeList(this, "cbFocusMode", controls.focusModes, FocusText);
    form->addRow(QStringLiteral("Focus:"), cbFocusMode);
    spZoom = new QSpinBox(this);
    spZoom->setObjectName(QStringLiteral("spZoom"));
    // The upper limit never drops below 100, so a camera without zoom gets the range 100 to 100
    // and the box can only yield 100. With a maximum of 400 the range is 100 to 400 and the box is
    // enabled.
    spZoom->setRange(100, std::max(100, controls.maxZoomPercent));
    spZoom->setSuffix(QStringLiteral(" %"));
    spZoom->setEnabled(controls.maxZoomPercent > 100);
    form->addRow(QStringLiteral("Zoom:"), spZoom);
    cbExposureMode = ModeList(this, "cbExposureMode", controls.exposureModes, ExposureText);
    form->addRow(QStringLiteral("Exposure:"), cbExposureMode);
    spExposureCompensation = new QDoubleSpinBox(this);
    spExposureCompensation->setObjectName(QStringLiteral("spExposureCompensation"));
    // The box works in whole EV with one decimal, while the settings hold tenths of an EV; Show
    // divides by 10 and Settings multiplies by 10.
    spExposureCompensation->setRange(-2.0, 2.0);
    spExposureCompensation->setSingleStep(0.1);
    spExposureCompensation->setDecimals(1);
    spExposureCompensation->setSuffix(QStringLiteral(" EV"));
    spExposureCompensation->setEnabled(controls.exposureCompensation);
    form->addRow(QStringLiteral("Exposure compensation:"), spExposureCompensation);
    cbWhiteBalance = ModeList(this, "cbWhiteBalance", controls.whiteBalanceModes, WhiteBalanceText);
    form->addRow(QStringLiteral("White balance:"), cbWhiteBalance);
    spColorTemperature = new QSpinBox(this);
    spColorTemperature->setObjectName(QStringLiteral("spColorTemperature"));
    spColorTemperature->setRange(0, 10000);
    spColorTemperature->setSingleStep(100);
    spColorTemperature->setSuffix(QStringLiteral(" K"));
    // Qt shows this text in place of the number when the value is the range's minimum, so 0 stands
    // for no chosen temperature.
    spColorTemperature->setSpecialValueText(QStringLiteral("Camera default"));
    form->addRow(QStringLiteral("Colour temperature:"), spColorTemperature);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btDefaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    btDefaults->setObjectName(QStringLiteral("btDefaults"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the controls are reset to a default-constructed settings value; the dialog stays open,
    // and Cancel still drops the change.
    connect(btDefaults, &QPushButton::clicked, this, [this] { Show(TWebCamVideoSettings{}); });
    connect(cbWhiteBalance, &QComboBox::currentIndexChanged, this, &TfmWebCamSettings::UpdateColorTemperature);
    // Comes last because Show writes to every control, and the ranges and list items have to exist
    // by then: a spin box would clamp a value to its old range.
    Show(current);
}

std::optional<TWebCamVideoSettings> TfmWebCamSettings::Execute(QWidget* owner, const TWebCamControls& controls,
                                                               const TWebCamVideoSettings& current)
{
    TfmWebCamSettings dialog(owner, controls, current);
    // Any way of closing other than OK gives an empty result, which a caller can tell apart from
    // settings that are all at their defaults.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Settings();
}

void TfmWebCamSettings::Show(const TWebCamVideoSettings& settings)
{
    // Stays -1, the data of the default entry, when no format is saved or neither search below
    // finds a match.
    int format = -1;
    if (settings.HasFormat()) {
        // The format it was started with, or the nearest the camera still offers.
        for (int i = 0; i < mControls.formats.size() && format < 0; ++i) {
            const TWebCamFormat& offered = mControls.formats.at(i);
            // A saved frame rate of 0 accepts any rate. Otherwise it is compared with the format's
            // maximum, because that is the value Settings stores. The first match ends the search.
            if (offered.resolution == settings.resolution && offered.pixelFormat == settings.pixelFormat &&
                (settings.frameRate == 0 || offered.maxFrameRate == settings.frameRate))
                format = i;
        }
        // Runs only if the exact search failed, and needs just the same picture size. A saved
        // 1280x720 at 60 fps can thus land on the first 1280x720 format even if that one has
        // another pixel format or tops out at 30 fps.
        for (int i = 0; i < mControls.formats.size() && format < 0; ++i)
            if (mControls.formats.at(i).resolution == settings.resolution)
                format = i;
    }
    SelectData(cbFormat, format);
    SelectData(cbFocusMode, settings.focusMode);
    spZoom->setValue(settings.zoomPercent);
    SelectData(cbExposureMode, settings.exposureMode);
    spExposureCompensation->setValue(settings.exposureCompensation / 10.0);
    SelectData(cbWhiteBalance, settings.whiteBalanceMode);
    spColorTemperature->setValue(settings.colorTemperature);
    // Called directly because the combo box signals only a real change of index; if the white
    // balance entry was already the right one, the slot would not have run.
    UpdateColorTemperature();
}

// Greying the box leaves its number in place, so it is there again when manual is chosen once
// more; Settings ignores the number while the box is disabled.
void TfmWebCamSettings::UpdateColorTemperature()
{
    // A colour temperature only counts with manual white balance.
    spColorTemperature->setEnabled(mControls.colorTemperature &&
                                   cbWhiteBalance->currentData().toInt() == QCamera::WhiteBalanceManual);
}

TWebCamVideoSettings TfmWebCamSettings::Settings() const
{
    TWebCamVideoSettings settings;
    const int format = cbFormat->currentData().toInt();
    // The default entry's -1 fails this test, which leaves the format fields of the result as a
    // fresh settings value has them.
    if (format >= 0 && format < mControls.formats.size()) {
        const TWebCamFormat& chosen = mControls.formats.at(format);
        settings.resolution = chosen.resolution;
        settings.pixelFormat = chosen.pixelFormat;
        settings.frameRate = chosen.maxFrameRate;
    }
    settings.focusMode = cbFocusMode->currentData().toInt();
    settings.zoomPercent = spZoom->value();
    settings.exposureMode = cbExposureMode->currentData().toInt();
    // Rounding instead of truncating keeps a tenth from being lost when the product falls just
    // under a whole number: 1.5 EV becomes 15 and -0.7 EV becomes -7. A camera without this
    // control always gets 0, whatever Show put in the box.
    settings.exposureCompensation = spExposureCompensation->isEnabled()
                                        ? int(std::lround(spExposureCompensation->value() * 10))
                                        : 0;
    settings.whiteBalanceMode = cbWhiteBalance->currentData().toInt();
    settings.colorTemperature = spColorTemperature->isEnabled() ? spColorTemperature->value() : 0;
    return settings;
}
