/*
 * Loads one library from a checked absolute path and hands refusals or the loader's own message
 * back as text.
 */
#include "platform/devices/DeviceLibrary.h"

#include <QFileInfo>

bool TDeviceLibrary::Load(const QString& path, QString& error)
{
    // The previous library is released before the checks, so a refused path drops it too.
    Unload();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute()) {
        error = QStringLiteral("no full path to the library: \"%1\"").arg(path);
        return false;
    }
    if (!info.isFile()) {
        error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    mLibrary.setFileName(info.absoluteFilePath());
    if (!mLibrary.load()) {
        error = mLibrary.errorString();
        return false;
    }
    return true;
}

void TDeviceLibrary::Unload()
{
    if (mLibrary.isLoaded())
        mLibrary.unload();
}
