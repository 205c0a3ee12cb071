#pragma once
// A device maker's library loaded at run time. Only a full path is
// accepted: a bare name would let the loader pick a file from the working
// folder or the search path.
#include <QLibrary>
#include <QString>

class TDeviceLibrary {
public:
    TDeviceLibrary() = default;
    ~TDeviceLibrary() { Unload(); }
    TDeviceLibrary(const TDeviceLibrary&) = delete;
    TDeviceLibrary& operator=(const TDeviceLibrary&) = delete;

    // False with the reason when the path is not absolute or the file does
    // not load.
    bool Load(const QString& path, QString& error);
    void Unload();
    bool IsLoaded() const { return mLibrary.isLoaded(); }
    QString FileName() const { return mLibrary.fileName(); }

    // The export by its name; nullptr when missing.
    template <class TFunction>
    TFunction Resolve(const char* name)
    {
        return reinterpret_cast<TFunction>(mLibrary.resolve(name));
    }

private:
    QLibrary mLibrary;
};
