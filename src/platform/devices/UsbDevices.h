#pragma once
// The USB devices the kernel lists under sysfs, in place of the HID
// driver's registry list: one entry per device, named after its sysfs
// folder, with "vid_xxxx&pid_yyyy" (lower case) as its value.
#include <QList>
#include <QString>

struct TUsbDeviceEntry {
    QString name; // the sysfs folder of the device ("1-1.2")
    QString id;   // "vid_0458&pid_0101"
};

// The sysfs root is "/sys" in the program; tests hand a fake tree.
QList<TUsbDeviceEntry> UsbDevices(const QString& sysfsRoot = QStringLiteral("/sys"));
