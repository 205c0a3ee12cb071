#include "platform/devices/UsbDevices.h"

#include <QDir>
#include <QFile>

namespace {

// sysfs attribute files hold one short line; anything longer is not an id.
QString ReadAttribute(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(64)).trimmed().toLower();
}

} // namespace

QList<TUsbDeviceEntry> UsbDevices(const QString& sysfsRoot)
{
    QList<TUsbDeviceEntry> devices;
    const QDir folder(sysfsRoot + QStringLiteral("/bus/usb/devices"));
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString vendor = ReadAttribute(folder.filePath(name + QStringLiteral("/idVendor")));
        const QString product = ReadAttribute(folder.filePath(name + QStringLiteral("/idProduct")));
        // Interfaces ("1-1:1.0") carry no ids of their own.
        if (vendor.isEmpty() || product.isEmpty())
            continue;
        devices.append({name, QStringLiteral("vid_%1&pid_%2").arg(vendor, product)});
    }
    return devices;
}
