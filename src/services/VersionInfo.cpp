/*
 * Turns the version numbers fixed at build time into the program's text forms, and reads the names
 * of the computer and user. The functions ending in "Of" do the formatting on numbers they are
 * given; their counterparts without it pass in ProgramVersion, so a format changes in one place.
 * Separate from these, CreateUniqueID makes identifiers. Nothing here keeps state between calls.
 */
#include "services/VersionInfo.h"

#include "services/DateUtils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#ifndef IK_VERSION_MAJOR
// Only the major number is tested, so a build that defines it must define the other three as well.
#define IK_VERSION_MAJOR 0
#define IK_VERSION_MINOR 0
#define IK_VERSION_RELEASE 0
#define IK_VERSION_BUILD 0
#endif

namespace {
const QString kPlatformLetter = QStringLiteral("W");
const QString kPlatformName = QStringLiteral("windows");
} // namespace

TVersionNumbers ProgramVersion()
{
    return {IK_VERSION_MAJOR, IK_VERSION_MINOR, IK_VERSION_RELEASE, IK_VERSION_BUILD};
}

void GetVersionNumbers(int& major, int& minor, int& release, int& build, QString& platformLetter)
{
    const TVersionNumbers v = ProgramVersion();
    major = v.major;
    minor = v.minor;
    release = v.release;
    build = v.build;
    platformLetter = kPlatformLetter;
}

QString ShortVersionOf(const TVersionNumbers& v)
{
    return QStringLiteral("%1.%2").arg(v.minor).arg(v.build);
}

QString AppVersionOf(const TVersionNumbers& v, bool withRelease, QString& build)
{
    build = QString::number(v.build);
    if (withRelease && v.release != 0)
        return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release);
    return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
}

QString FullVersionStringOf(const TVersionNumbers& v, bool withRelease)
{
    QString build;
    const QString app = AppVersionOf(v, withRelease, build);
    return app + QLatin1Char('.') + build;
}

QString VersionForServicesOf(const TVersionNumbers& v)
{
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
}

QString GetShortVersion()
{
    return ShortVersionOf(ProgramVersion());
}

QString GetAppVersion(bool withRelease, QString& build)
{
    return AppVersionOf(ProgramVersion(), withRelease, build);
}

QString GetFullVersionString(bool withRelease)
{
    return FullVersionStringOf(ProgramVersion(), withRelease);
}

// Missing parts count as 0 and parts after the third are ignored: "5.2" gives "5.2 build 0",
// "5.2.17" gives "5.2 build 17".
QString FormatBuildVersion(const QString& dottedVersion)
{
    const QStringList parts = dottedVersion.split(QLatin1Char('.'));
    auto part = [&](int i) { return i < parts.size() ? parts.at(i) : QStringLiteral("0"); };
    return QStringLiteral("%1.%2 build %3").arg(part(0), part(1), part(2));
}

void GetVersionAndPlatform(QString& version, QString& platform)
{
    version = VersionForServicesOf(ProgramVersion());
    platform = kPlatformName;
}

// Gives -1 for a combination the table lacks. Platform 2 with 6.1 gives 7, and 6.2 or 6.3 both
// give 8.
int WindowsVersionCodeOf(int platform, int major, int minor)
{
    if (platform == 1)
        return minor != 0 ? 1 : 0;
    if (platform != 2)
        return -1;
    switch (major) {
    case 3: return minor > 50 ? 2 : -1;
    case 4: return 3;
    case 5: return minor == 0 ? 4 : 5;
    case 6: return minor == 0 ? 6 : (minor == 1 ? 7 : 8);
    case 10: return 10;
    default: return -1;
    }
}

int GetWindowsVersionCode()
{
    // This platform has every capability the newest code selects.
    return WindowsVersionCodeOf(2, 10, 0);
}

QString GetComputerNameStr()
{
    return QSysInfo::machineHostName().left(260);
}

QString GetUserNameStr()
{
    // getpwuid returns storage that a later call may overwrite, so the name is copied at once.
    // USER serves only when the user id has no entry.
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name).left(260);
    return QString::fromLocal8Bit(qgetenv("USER")).left(260);
}

QString CreateUniqueID(const QString& seed)
{
    const QUuid uuid = QUuid::createUuid();
    if (!uuid.isNull())
        return uuid.toString(QUuid::WithBraces).toUpper();
    // Reached only for a null UUID. The seed counts only here, and the result is 32 hexadecimal
    // digits without braces or dashes.
    QString letters;
    for (int i = 0; i < 4; ++i)
        letters += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    // Date and time as the program writes them (its format settings).
    const QString now = FormatDateTimeWith(QStringLiteral("c"), NowDateTime(), AppFormatSettings());
    const QString text = seed + now + letters;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}
