#pragma once
// The current user's registry: a tree of keys holding typed values, kept in
// one INI file under the XDG config folder. TRegistryIniFile is the INI-like
// view (sections and value names) below one root key.
//
// Key paths use "\" between key names; names compare without regard to case,
// as in the registry, and keep the case they were first written with.
#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

// Raised by typed reads of a value stored in another form (a date that is
// no 8-byte value and the like).
class ERegistryError : public std::runtime_error {
public:
    explicit ERegistryError(const QString& message)
        : std::runtime_error(message.toStdString()), mMessage(message) {}
    const QString& message() const { return mMessage; }

private:
    QString mMessage;
};

enum class TRegDataType { rdString, rdInteger, rdBinary };

struct TRegValue {
    TRegDataType type = TRegDataType::rdString;
    QString text;          // rdString
    qint32 number = 0;     // rdInteger
    QByteArray bytes;      // rdBinary

    static TRegValue String(const QString& value);
    static TRegValue Integer(qint32 value);
    static TRegValue Binary(const QByteArray& value);
};

// The whole registry of the current user in memory, written back to its file
// as a whole and atomically (a crash while writing leaves the previous file).
// Safe to use from several threads.
class TRegistryHive {
public:
    // Loads the file when it exists. A damaged file gives what could be read;
    // the original is kept beside it (".damaged") before it is first replaced.
    // A file that exists but cannot be read is never overwritten.
    explicit TRegistryHive(const QString& fileName);
    ~TRegistryHive();
    TRegistryHive(const TRegistryHive&) = delete;
    TRegistryHive& operator=(const TRegistryHive&) = delete;

    // The process-wide hive of the user, in DefaultFileName().
    static TRegistryHive& CurrentUser();
    static QString DefaultFileName();

    QString FileName() const { return mFileName; }

    bool KeyExists(const QString& key) const;
    void CreateKey(const QString& key);
    // Removes the key with its values and all keys below it.
    void DeleteKey(const QString& key);
    // Direct subkeys of a key, by their names.
    QStringList SubKeys(const QString& key) const;
    QStringList ValueNames(const QString& key) const;

    std::optional<TRegValue> Value(const QString& key, const QString& name) const;
    void SetValue(const QString& key, const QString& name, const TRegValue& value);
    bool DeleteValue(const QString& key, const QString& name);

    // Writes the file when something changed since the last write; false
    // (with LastError) when it could not be written or may not be.
    bool Flush();
    QString LastError() const;
    // Called, outside the hive's lock, with the reason of the first write of
    // this hive that fails in a run: settings that cannot be written are told
    // once, not at every flush.
    using TWriteFailureHandler = std::function<void(const QString& error)>;
    void SetWriteFailureHandler(TWriteFailureHandler handler);
    // What could not be read from the file (one text per damaged entry).
    QStringList LoadProblems() const;
    bool IsReadOnly() const;

    // Joins key paths: "A\B" + "C\D" -> "A\B\C\D"; empty parts are dropped.
    static QString JoinKey(const QString& key, const QString& subKey);
    static QString NormalizeKey(const QString& key);

private:
    struct TStoredValue {
        QString name;
        TRegValue value;
    };
    struct TKey {
        QString path;
        QMap<QString, TStoredValue> values; // by lower-case name
    };

    void Load();
    void ReportDamagedLines(const QByteArray& content);
    bool WriteFile(QString& error) const;
    bool FlushLocked(bool& firstFailure);
    TKey& EnsureKey(const QString& normalizedKey);

    mutable QMutex mLock;
    QString mFileName;
    QMap<QString, TKey> mKeys; // by lower-case path
    QStringList mProblems;
    QString mLastError;
    bool mDirty = false;
    bool mReadOnly = false;
    bool mKeepDamagedCopy = false;
    bool mFailureTold = false;
    TWriteFailureHandler mFailureHandler;
};

// The INI-like view below one root key: a section is a subkey of the root
// (nested with "\"), the empty section the root key itself.
class TRegistryIniFile {
public:
    using TProblemHandler = std::function<void(const QString&)>;

    // Creates the root key when it is missing.
    explicit TRegistryIniFile(const QString& rootKey, TRegistryHive& hive = TRegistryHive::CurrentUser());
    // Writes pending changes.
    ~TRegistryIniFile();
    TRegistryIniFile(const TRegistryIniFile&) = delete;
    TRegistryIniFile& operator=(const TRegistryIniFile&) = delete;

    QString RootKey() const { return mRoot; }
    TRegistryHive& Hive() const { return mHive; }

    // Told about values that exist but cannot be read as asked (a number
    // text that is no 32-bit number and the like); such reads give the default.
    void SetProblemHandler(TProblemHandler handler) { mProblemHandler = std::move(handler); }

    // Text values; an integer value reads as its decimal text. A binary value
    // raises ERegistryError.
    QString ReadString(const QString& section, const QString& name, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& name, const QString& value);

    // 32-bit numbers; a text value is read as decimal, text that is no number
    // gives the default. Written as a number unless a text value of that
    // name exists, which then gets the decimal text.
    qint32 ReadInteger(const QString& section, const QString& name, qint32 defaultValue) const;
    void WriteInteger(const QString& section, const QString& name, qint32 value);

    // Stored as the text "1" or "0"; read as an integer, non-zero is true.
    bool ReadBool(const QString& section, const QString& name, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& name, bool value);

    // Doubles as 8 raw bytes (little-endian); for dates, days since
    // 30 December 1899 with the time of day as fraction. Another type or
    // size raises ERegistryError.
    double ReadFloat(const QString& section, const QString& name, double defaultValue) const;
    void WriteFloat(const QString& section, const QString& name, double value);
    double ReadDateTime(const QString& section, const QString& name, double defaultValue) const;
    void WriteDateTime(const QString& section, const QString& name, double value);

    // Raw bytes; empty when missing. A value of another type raises ERegistryError.
    QByteArray ReadBinaryData(const QString& section, const QString& name) const;
    void WriteBinaryData(const QString& section, const QString& name, const QByteArray& value);

    bool ValueExists(const QString& section, const QString& name) const;
    bool SectionExists(const QString& section) const;
    // Value names of a section.
    QStringList ReadSection(const QString& section) const;
    // Direct subsections of the root.
    QStringList ReadSections() const;
    void DeleteKey(const QString& section, const QString& name);
    // Removes the section with everything below it; the empty section erases
    // the whole root key.
    void EraseSection(const QString& section);

    // Writes pending changes to the file; false when that failed.
    bool UpdateFile();

private:
    QString SectionKey(const QString& section) const;
    double ReadDouble(const QString& section, const QString& name, double defaultValue, const char* kind) const;
    void Problem(const QString& text) const;

    TRegistryHive& mHive;
    QString mRoot;
    TProblemHandler mProblemHandler;
};
