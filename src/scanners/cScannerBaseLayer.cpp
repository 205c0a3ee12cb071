/*
 * Gives the device layers their guarded logging, a translated text with an English fallback, and a
 * search of the USB devices by id.
 */
#include "scanners/cScannerBaseLayer.h"

#include "platform/devices/UsbDevices.h"
#include "services/dLocalisation.h"

void TScannerBaseLayer::AttachLogger(TLogger logger)
{
    mLogger = std::move(logger);
    mLoggerSet = static_cast<bool>(mLogger);
}

void TScannerBaseLayer::Log(const QString& text, TQZLogLevel level) const
{
    if (mLoggerSet)
        mLogger(text, level);
}

QString ScannerText(const QString& key, const QString& english)
{
    const QString text = dmLocalisation().siLangGeneric.GetText(key);
    return text.isEmpty() ? english : text;
}

bool TScannerBaseLayer::FindUsbDevice(const QString& banner, const QString& deviceId, const QString& foundText) const
{
    Log(banner, kLogHeader);
    const QList<TUsbDeviceEntry> devices = UsbDevices(mSysfsRoot);
    QStringList names;
    for (const TUsbDeviceEntry& device : devices)
        names << device.name;
    Log(QStringLiteral("Open key: %1").arg(names.join(QLatin1Char('\n'))), kLogStep);
    bool found = false;
    for (const TUsbDeviceEntry& device : devices) {
        Log(QStringLiteral("Read string: %1: %2").arg(device.name, device.id), kLogStep);
        // Only the device's id is lowered, so deviceId must be passed in lower case: "vid_0458"
        // matches "VID_0458&PID_0101", while "VID_0458" would match nothing. The loop goes on
        // after a match so that the log lists each device.
        if (device.id.toLower().contains(deviceId)) {
            Log(foundText, kLogStep);
            found = true;
        }
    }
    return found;
}
