#pragma once
// The settings object's base: owns the store (the registry view on the
// settings root) and the load/save frame. Loaded once when the most-derived
// object is made, saved once when it is freed.
//
// Properties are plain values that worker threads may read: numbers and
// switches are atomic, texts are guarded by one lock.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

class TRegistryHive;
class TRegistryIniFile;

using TDateTime = double;

// A numeric or switch property: Name() and SetName(value).
#define IK_PREF_VALUE(Type, Name)                                                       \
public:                                                                                 \
    Type Name() const { return m##Name.load(std::memory_order_relaxed); }               \
    void Set##Name(Type value) { m##Name.store(value, std::memory_order_relaxed); }     \
                                                                                        \
private:                                                                                \
    std::atomic<Type> m##Name{};

// A text property.
#define IK_PREF_TEXT(Name)                                                              \
public:                                                                                 \
    QString Name() const { std::lock_guard<std::mutex> guard(mTextLock); return m##Name; } \
    void Set##Name(const QString& value) { std::lock_guard<std::mutex> guard(mTextLock); m##Name = value; } \
                                                                                        \
private:                                                                                \
    QString m##Name;

// A folder property: written values pass through FixDrivePath.
#define IK_PREF_FOLDER(Name)                                                            \
public:                                                                                 \
    QString Name() const { std::lock_guard<std::mutex> guard(mTextLock); return m##Name; } \
    void Set##Name(const QString& value) { SetFolderText(m##Name, value); }             \
                                                                                        \
private:                                                                                \
    QString m##Name;

class TPrefs : public QObject {
    Q_OBJECT
public:
    ~TPrefs() override;

    // The store, on the settings root.
    TRegistryIniFile& Ini() const { return *mIni; }
    QString RegistryRoot() const { return GetRegistryRoot(); }

    // Reopens the store on the settings root (which creates it again after
    // the reset-to-defaults command erased it).
    void ResetIni();
    // Reads every value again: the default for each that the store lacks.
    void Reload() { Load(); }

    // Saves and writes the settings file; nothing after the first call.
    void Close();
    // Saves and writes the settings file now, the program running on (the
    // store replaces the file in one step), so that a crash or a kill keeps
    // what was changed; false when it could not be written or after Close.
    bool Store();
    // Closes without saving (a second start that hands over to the first).
    void Abandon();

    // What the load found damaged; already logged once, kept for the log
    // that the main window starts afresh.
    QStringList LoadProblems() const;

protected:
    explicit TPrefs(TRegistryHive& hive);

    // Opens the store and loads; the most-derived constructor calls it, so
    // the overrides of Load run.
    void Open();

    virtual QString GetRegistryRoot() const = 0;
    virtual void Load() {}
    virtual void Save();

    // Reads that never fail: a value that is damaged, of another type or
    // outside its range gives the default and one log line.
    QString ReadText(const QString& section, const QString& name, const QString& defaultValue) const;
    qint32 ReadNumber(const QString& section, const QString& name, qint32 defaultValue) const;
    qint32 ReadNumberInRange(const QString& section, const QString& name, qint32 defaultValue, qint32 lowest,
                             qint32 highest) const;
    bool ReadSwitch(const QString& section, const QString& name, bool defaultValue) const;
    TDateTime ReadDate(const QString& section, const QString& name, TDateTime defaultValue) const;
    void LogProblem(const QString& text) const;

    void SetFolderText(QString& target, const QString& value);

    mutable std::mutex mTextLock;

private:
    bool SaveAndWrite();

    TRegistryHive& mHive;
    std::unique_ptr<TRegistryIniFile> mIni;
    bool mClosed = false;
    bool mLoading = false;
    mutable QStringList mLoadProblems; // filled while loading, by the const readers
};

// The current local time as days since 30 December 1899.
TDateTime NowAsDateTime();
