#pragma once
// The program's version in its fixed text forms, and the identity of the
// computer and user.
#include <QString>

struct TVersionNumbers {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

// The numbers compiled into the program.
TVersionNumbers ProgramVersion();

void GetVersionNumbers(int& major, int& minor, int& release, int& build, QString& platformLetter);
QString GetShortVersion();
QString GetAppVersion(bool withRelease, QString& build);
QString GetFullVersionString(bool withRelease);
QString FormatBuildVersion(const QString& dottedVersion);
void GetVersionAndPlatform(QString& version, QString& platform);
int GetWindowsVersionCode();
QString GetComputerNameStr();
QString GetUserNameStr();
QString CreateUniqueID(const QString& seed);

// The same forms for given numbers (the program's own come from ProgramVersion).
QString ShortVersionOf(const TVersionNumbers& v);
QString AppVersionOf(const TVersionNumbers& v, bool withRelease, QString& build);
QString FullVersionStringOf(const TVersionNumbers& v, bool withRelease);
QString VersionForServicesOf(const TVersionNumbers& v);
// Version code from a platform id, major and minor version (the table of the
// Windows versions); kept for the choices that depend on it.
int WindowsVersionCodeOf(int platform, int major, int minor);
