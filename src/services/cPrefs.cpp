/*
 * Runs the load and save cycle of the settings on top of a registry-like store. Open creates the
 * store and calls the virtual Load; Store and Close call the virtual Save and then write the file.
 * Nothing can be read or saved before Open, because it creates mIni. Damaged values fall back to
 * defaults and are logged, and those met during Open are also kept for LoadProblems.
 */
#include "services/cPrefs.h"

#include "platform/registry/Registry.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/Logger.h"

#include <QDateTime>

TPrefs::TPrefs(TRegistryHive& hive)
    : mHive(hive)
{
    // Settings that cannot be written are told once a run, with the reason;
    // later failures only reach the log.
    mHive.SetWriteFailureHandler([](const QString& error) {
        ShowErrorDialog(QStringLiteral("The settings could not be written: %1").arg(error));
    });
}

// Nothing is saved here, since overrides of Save are out of reach in a base destructor; Close has
// to come before. The hive is only referenced, so the handler is taken off it.
TPrefs::~TPrefs()
{
    mHive.SetWriteFailureHandler(nullptr);
}

void TPrefs::Open()
{
    ResetIni();
    // The flag spans the hive's own problems and those of Load, so LogProblem collects both.
    mLoading = true;
    for (const QString& problem : mHive.LoadProblems())
        LogProblem(problem);
    Load();
    mLoading = false;
}

QStringList TPrefs::LoadProblems() const
{
    std::lock_guard<std::mutex> guard(mTextLock);
    return mLoadProblems;
}

void TPrefs::ResetIni()
{
    // The old store is destroyed before the new one is made, so the two never exist side by side.
    mIni.reset();
    mIni = std::make_unique<TRegistryIniFile>(GetRegistryRoot(), mHive);
    mIni->SetProblemHandler([this](const QString& text) { LogProblem(text); });
}

void TPrefs::Close()
{
    if (mClosed)
        return;
    // Set before writing and not taken back on failure, so a failed last write is not tried again.
    mClosed = true;
    SaveAndWrite();
}

bool TPrefs::Store()
{
    return !mClosed && SaveAndWrite();
}

bool TPrefs::SaveAndWrite()
{
    Save();
    if (mIni->UpdateFile())
        return true;
    LogMessage(QStringLiteral("Settings could not be written: %1").arg(mHive.LastError()), false, kLogError,
               CurrentLogLevel());
    return false;
}

void TPrefs::Abandon()
{
    mClosed = true;
}

void TPrefs::Save()
{
    mIni->WriteString(QStringLiteral("Folders"), QStringLiteral("App"), GetExeFolder());
}

void TPrefs::LogProblem(const QString& text) const
{
    const QString line = QStringLiteral("Settings: %1").arg(text);
    if (mLoading) {
        // The lock covers just the list and is released before LogMessage is called.
        std::lock_guard<std::mutex> guard(mTextLock);
        mLoadProblems << line;
    }
    LogMessage(line, false, kLogError, CurrentLogLevel());
}

QString TPrefs::ReadText(const QString& section, const QString& name, const QString& defaultValue) const
{
    try {
        return mIni->ReadString(section, name, defaultValue);
    } catch (const ERegistryError& error) {
        LogProblem(QStringLiteral("%1 - default used").arg(error.message()));
        return defaultValue;
    }
}

qint32 TPrefs::ReadNumber(const QString& section, const QString& name, qint32 defaultValue) const
{
    return mIni->ReadInteger(section, name, defaultValue);
}

qint32 TPrefs::ReadNumberInRange(const QString& section, const QString& name, qint32 defaultValue, qint32 lowest,
                                 qint32 highest) const
{
    const qint32 value = mIni->ReadInteger(section, name, defaultValue);
    // Both bounds belong to the range: with 1..10, a stored 10 is kept and 11 gives the default.
    if (value >= lowest && value <= highest)
        return value;
    LogProblem(QStringLiteral("'%1' in '%2' is %3, outside %4..%5 - default used")
                   .arg(name, section)
                   .arg(value)
                   .arg(lowest)
                   .arg(highest));
    return defaultValue;
}

bool TPrefs::ReadSwitch(const QString& section, const QString& name, bool defaultValue) const
{
    return mIni->ReadBool(section, name, defaultValue);
}

TDateTime TPrefs::ReadDate(const QString& section, const QString& name, TDateTime defaultValue) const
{
    try {
        // The upper bound is excluded so that times on the last day still pass: 2958465.75 is
        // 18:00 on 31 December 9999. NaN fails both comparisons and gives the default.
        const TDateTime value = mIni->ReadDateTime(section, name, defaultValue);
        // Beyond year 1 to 9999 no date routine can show or compare it.
        if (value >= -693593.0 && value < 2958466.0)
            return value;
        LogProblem(QStringLiteral("'%1' in '%2' is no date - default used").arg(name, section));
    } catch (const ERegistryError& error) {
        LogProblem(QStringLiteral("%1 - default used").arg(error.message()));
    }
    return defaultValue;
}

void TPrefs::SetFolderText(QString& target, const QString& value)
{
    // The path is fixed before the lock is taken, so readers wait only for the assignment.
    const QString fixed = FixDrivePath(value);
    std::lock_guard<std::mutex> guard(mTextLock);
    target = fixed;
}

TDateTime NowAsDateTime()
{
    // The clock is read once, so date and time belong together even around midnight. For example,
    // 06:00 on 1 January 1900 gives 2 days plus 21600000 / 86400000, which is 2.25.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return static_cast<double>(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}
