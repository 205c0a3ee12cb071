/*
 * Keeps a tree of keys and typed values in memory, loaded from an INI file when a TRegistryHive is
 * constructed and written back as a whole by Flush. Keys and value names are found by their
 * lower-case form but keep the spelling they were made with. A change only sets mDirty;
 * TRegistryIniFile, which maps sections onto keys under one root and converts values, flushes in
 * UpdateFile and in its destructor. The hive's methods take mLock once on the outside, while
 * EnsureKey, ReportDamagedLines, WriteFile and FlushLocked run under their caller's lock.
 */
#include "platform/registry/Registry.h"

#include "services/ProductInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>

namespace {

// QSettings takes "/" as its group separator and "%" as its own escape, so
// both are escaped in our key and value names. An empty value name (a key's
// default value) is written as a lone "%", which no escaped name can be.
QString EscapePart(const QString& part)
{
    if (part.isEmpty())
        return QStringLiteral("%");
    QString result = part;
    // The percent sign goes first, or the one in a fresh %2F would be escaped again: a/50% becomes
    // a%2F50%25.
    result.replace(QLatin1Char('%'), QLatin1String("%25"));
    result.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return result;
}

// Undoes EscapePart in the opposite order. A name that reads %2F is stored as %252F; taking %25
// first would turn it into %2F and then into a slash.
QString UnescapePart(const QString& part)
{
    if (part == QLatin1String("%"))
        return {};
    QString result = part;
    result.replace(QLatin1String("%2F"), QLatin1String("/"), Qt::CaseInsensitive);
    result.replace(QLatin1String("%25"), QLatin1String("%"));
    return result;
}

QString Lower(const QString& text)
{
    return text.toLower();
}

QString TypeName(TRegDataType type)
{
    switch (type) {
    case TRegDataType::rdString:
        return QStringLiteral("text");
    case TRegDataType::rdInteger:
        return QStringLiteral("number");
    case TRegDataType::rdBinary:
        return QStringLiteral("binary");
    }
    return {};
}

// QSettings reads and writes only files: its working copies lie beside the
// settings file (a folder of this user's, never the shared temporary folder)
// under names of this pattern.
QString TempFilePrefix(const QString& settingsFile)
{
    const QFileInfo info(settingsFile);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".work-");
}

// A working copy lives for a moment; one older than this is left by a run
// that was killed.
constexpr qint64 kStaleTempFileSeconds = 10 * 60;

// Removes the working copies and their lock files that killed runs left.
void RemoveStaleTempFiles(const QString& settingsFile)
{
    // QFileInfo parts the prefix into folder and name: for /x/registry.ini the folder is /x and
    // the pattern .registry.ini.work-*
    const QFileInfo prefix(TempFilePrefix(settingsFile));
    const QDir folder(prefix.absolutePath());
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-kStaleTempFileSeconds);
    // The names begin with a dot, so they are listed only with QDir::Hidden.
    const QFileInfoList leftovers = folder.entryInfoList({prefix.fileName() + QLatin1Char('*')},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    // A younger file may be the working copy of another process that is still running.
    for (const QFileInfo& file : leftovers)
        if (file.lastModified().toUTC() < oldest)
            QFile::remove(file.absoluteFilePath());
}

// A fresh, uniquely named working copy; QSettings caches files by name, so
// a name is never used twice.
QString NewTempFileName(const QString& settingsFile)
{
    // On a first start the folder may not exist yet, and no temporary file could be made in it.
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    QTemporaryFile temp(TempFilePrefix(settingsFile) + QStringLiteral("XXXXXX.ini"));
    // The file has to outlive this object, since only its name is returned; the caller deletes it
    // with RemoveTempFile.
    temp.setAutoRemove(false);
    if (!temp.open())
        return {};
    const QString name = temp.fileName();
    temp.close();
    return name;
}

void RemoveTempFile(const QString& name)
{
    if (name.isEmpty())
        return;
    QFile::remove(name);
    // QSettings locks an INI file through a second file of this name, which goes with the copy.
    QFile::remove(name + QStringLiteral(".lock"));
}

} // namespace

// --- TRegValue ---

TRegValue TRegValue::String(const QString& value)
{
    TRegValue result;
    result.type = TRegDataType::rdString;
    result.text = value;
    return result;
}

TRegValue TRegValue::Integer(qint32 value)
{
    TRegValue result;
    result.type = TRegDataType::rdInteger;
    result.number = value;
    return result;
}

TRegValue TRegValue::Binary(const QByteArray& value)
{
    TRegValue result;
    result.type = TRegDataType::rdBinary;
    result.bytes = value;
    return result;
}

// --- TRegistryHive ---

TRegistryHive::TRegistryHive(const QString& fileName)
    : mFileName(fileName)
{
    Load();
}

TRegistryHive::~TRegistryHive() = default;

// The static is constructed on the first call, so the file is loaded then and each caller gets the
// same hive.
TRegistryHive& TRegistryHive::CurrentUser()
{
    static TRegistryHive hive(DefaultFileName());
    return hive;
}

QString TRegistryHive::DefaultFileName()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QLatin1Char('/') + ProductInfo::kMakerFolder + QStringLiteral("/registry.ini");
}

QString TRegistryHive::NormalizeKey(const QString& key)
{
    // Only "\" separates keys; a "/" is part of a key's name.
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// An empty subKey gives the key itself, because NormalizeKey drops the separator left at the end.
QString TRegistryHive::JoinKey(const QString& key, const QString& subKey)
{
    return NormalizeKey(key + QLatin1Char('\\') + subKey);
}

// Clears old working copies, reads the file, looks for damaged lines and lets QSettings parse a
// copy into mKeys. A missing file gives an empty hive that may be written; an unreadable one sets
// mReadOnly, which makes FlushLocked refuse to replace it.
void TRegistryHive::Load()
{
    QMutexLocker guard(&mLock);
    RemoveStaleTempFiles(mFileName);
    QFile file(mFileName);
    const QFileInfo info(mFileName);
    if (!info.exists())
        return;
    // Only a regular file is opened: a FIFO would block the start for good
    // and a folder cannot be read; neither may be replaced by a new file.
    const bool regular = info.isFile();
    if (!regular || !file.open(QIODevice::ReadOnly)) {
        // Writing would replace settings we could not read: keep the file.
        mReadOnly = true;
        mProblems << QStringLiteral("Registry file %1 cannot be read: %2")
                         .arg(mFileName, regular ? file.errorString() : QStringLiteral("not a regular file"));
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    ReportDamagedLines(content);

    // Parse a private copy, so QSettings' cache never serves an older state
    // of the file and never writes to it.
    const QString copyName = NewTempFileName(mFileName);
    {
        // The block closes the copy, and so flushes it, before QSettings opens it by name.
        QFile copy(copyName);
        if (copyName.isEmpty() || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(content) != content.size()) {
            // The hive stays empty here although the file is not, so writing has to be barred as
            // well.
            mReadOnly = true;
            mProblems << QStringLiteral("Registry file %1 cannot be read: no temporary copy").arg(mFileName);
            RemoveTempFile(copyName);
            return;
        }
    }
    {
        QSettings ini(copyName, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            mKeepDamagedCopy = true;
            mProblems << QStringLiteral("Registry file %1 is damaged; the values that could be read are kept").arg(mFileName);
        }
        const QStringList all = ini.allKeys();
        for (const QString& fullName : all) {
            // Slashes inside names are stored as %2F, so the last slash parts the key from the
            // value name: Software\App/Width gives the key Software\App and the name Width.
            const qsizetype split = fullName.lastIndexOf(QLatin1Char('/'));
            // An entry without a section has no slash (-1), and a slash at 0 would leave an empty
            // key.
            if (split <= 0) {
                mKeepDamagedCopy = true;
                mProblems << QStringLiteral("Registry entry \"%1\" is outside every key and was skipped").arg(fullName);
                continue;
            }
            // The path may hold slashes as well as backslashes between its parts; both end up as
            // key separators.
            QStringList keyParts = fullName.left(split).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (QString& part : keyParts)
                part = UnescapePart(part);
            const QString key = NormalizeKey(keyParts.join(QLatin1Char('\\')));
            const QString name = UnescapePart(fullName.mid(split + 1));
            const QVariant raw = ini.value(fullName);
            TRegValue value;
            switch (raw.typeId()) {
            case QMetaType::QString:
                value = TRegValue::String(raw.toString());
                break;
            case QMetaType::QByteArray:
                value = TRegValue::Binary(raw.toByteArray());
                break;
            case QMetaType::QStringList:
                // An unquoted text with commas, as a hand edit may leave it.
                value = TRegValue::String(raw.toStringList().join(QStringLiteral(", ")));
                break;
            case QMetaType::Int:
                value = TRegValue::Integer(raw.toInt());
                break;
            default:
                // A skipped value will be absent from the next file written, so the flag makes
                // FlushLocked keep the original first.
                mKeepDamagedCopy = true;
                mProblems << QStringLiteral("Registry value \"%1\" in \"%2\" has an unknown form and was skipped").arg(name, key);
                continue;
            }
            TKey& target = EnsureKey(key);
            // Filed under the lower-case name, so of two entries that differ only in case one
            // remains.
            target.values.insert(Lower(name), TStoredValue{name, value});
        }
    }
    RemoveTempFile(copyName);
}

// Only reports and sets mKeepDamagedCopy; the content is parsed unchanged afterwards. Width=3
// passes, while a bare Width, or [Software without its closing bracket, is reported. Lines are
// counted from 1.
void TRegistryHive::ReportDamagedLines(const QByteArray& content)
{
    // QSettings passes over lines it cannot read without a word; such a line
    // is damage, so the original file is kept before it is replaced.
    int lineNumber = 0;
    for (const QByteArray& rawLine : content.split('\n')) {
        ++lineNumber;
        const QByteArray line = rawLine.trimmed();
        const bool readable = line.isEmpty() || line.startsWith(';') || line.startsWith('#')
            || (line.startsWith('[') && line.endsWith(']')) || (!line.startsWith('[') && line.contains('='));
        if (!readable) {
            mKeepDamagedCopy = true;
            mProblems << QStringLiteral("Registry file %1: line %2 is damaged and was skipped").arg(mFileName).arg(lineNumber);
        }
    }
}

// Finds a key, or makes it together with its missing parents by calling itself with the path cut
// at the last separator: Software\App\Ui makes Software, then Software\App, then itself. A key
// that exists keeps its first spelling. The path must come from NormalizeKey, or one key could be
// filed under two ids.
TRegistryHive::TKey& TRegistryHive::EnsureKey(const QString& normalizedKey)
{
    const QString id = Lower(normalizedKey);
    auto it = mKeys.find(id);
    if (it == mKeys.end()) {
        // Parent keys exist whenever a child does, as in the registry.
        const qsizetype split = normalizedKey.lastIndexOf(QLatin1Char('\\'));
        if (split > 0)
            EnsureKey(normalizedKey.left(split));
        // The iterator is taken afresh from this insert, since adding the parents may have
        // invalidated the earlier one.
        it = mKeys.insert(id, TKey{normalizedKey, {}});
    }
    return it.value();
}

bool TRegistryHive::KeyExists(const QString& key) const
{
    QMutexLocker guard(&mLock);
    return mKeys.contains(Lower(NormalizeKey(key)));
}

// Leaves mDirty alone: WriteFile writes values, so a key without any lives only in memory.
void TRegistryHive::CreateKey(const QString& key)
{
    QMutexLocker guard(&mLock);
    const QString normalized = NormalizeKey(key);
    if (!normalized.isEmpty())
        EnsureKey(normalized);
}

// Removes the key with everything below it; an empty path empties the whole hive.
void TRegistryHive::DeleteKey(const QString& key)
{
    QMutexLocker guard(&mLock);
    const QString id = Lower(NormalizeKey(key));
    // The separator at the end keeps neighbours apart: deleting Software\App takes Software\App\Ui
    // with it but not Software\Apple.
    const QString prefix = id + QLatin1Char('\\');
    for (auto it = mKeys.begin(); it != mKeys.end();) {
        if (id.isEmpty() || it.key() == id || it.key().startsWith(prefix)) {
            // A key without values is not in the file, so removing one leaves nothing to write.
            if (!it.value().values.isEmpty())
                mDirty = true;
            it = mKeys.erase(it);
        } else {
            ++it;
        }
    }
}

// Lists direct children only, and the top level for an empty key. For Software, the path
// Software\App leaves App and is listed; Software\App\Ui leaves App\Ui, which still holds a
// separator, and is passed over.
QStringList TRegistryHive::SubKeys(const QString& key) const
{
    QMutexLocker guard(&mLock);
    const QString id = Lower(NormalizeKey(key));
    const QString prefix = id.isEmpty() ? QString() : id + QLatin1Char('\\');
    QStringList result;
    for (auto it = mKeys.cbegin(); it != mKeys.cend(); ++it) {
        if (!it.key().startsWith(prefix) || it.key() == id)
            continue;
        const QString rest = it.value().path.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\')))
            result << rest;
    }
    return result;
}

// An unknown key gives an empty list, just as a key without values does; KeyExists tells them
// apart.
QStringList TRegistryHive::ValueNames(const QString& key) const
{
    QMutexLocker guard(&mLock);
    QStringList result;
    const auto it = mKeys.constFind(Lower(NormalizeKey(key)));
    if (it != mKeys.cend())
        for (const TStoredValue& stored : it.value().values)
            result << stored.name;
    return result;
}

// Hands out a copy, so the result stays valid when another thread changes the hive after the lock
// is released.
std::optional<TRegValue> TRegistryHive::Value(const QString& key, const QString& name) const
{
    QMutexLocker guard(&mLock);
    const auto keyIt = mKeys.constFind(Lower(NormalizeKey(key)));
    if (keyIt == mKeys.cend())
        return std::nullopt;
    const auto valueIt = keyIt.value().values.constFind(Lower(name));
    if (valueIt == keyIt.value().values.cend())
        return std::nullopt;
    return valueIt.value().value;
}

void TRegistryHive::SetValue(const QString& key, const QString& name, const TRegValue& value)
{
    QMutexLocker guard(&mLock);
    const QString normalized = NormalizeKey(key);
    if (normalized.isEmpty())
        return; // values live in keys, never above the first one
    TKey& target = EnsureKey(normalized);
    // An existing value keeps the spelling of its name; only its type and content are replaced.
    auto it = target.values.find(Lower(name));
    if (it == target.values.end())
        target.values.insert(Lower(name), TStoredValue{name, value});
    else
        it.value().value = value;
    // Set even when the new value equals the old one, so the next Flush writes the file.
    mDirty = true;
}

// True only when a value was removed; otherwise mDirty stays as it was and no write follows from
// the call.
bool TRegistryHive::DeleteValue(const QString& key, const QString& name)
{
    QMutexLocker guard(&mLock);
    const auto keyIt = mKeys.find(Lower(NormalizeKey(key)));
    if (keyIt == mKeys.end())
        return false;
    if (keyIt.value().values.remove(Lower(name)) == 0)
        return false;
    mDirty = true;
    return true;
}

// Turns mKeys into INI text and puts it in place of the settings file. A failure before the commit
// fills error and leaves the old file as it was. The flags are not touched here; FlushLocked sets
// them from the result.
bool TRegistryHive::WriteFile(QString& error) const
{
    // QSettings writes the INI text into a private file; the text then
    // replaces the settings file in one step through QSaveFile.
    const QString tempName = NewTempFileName(mFileName);
    if (tempName.isEmpty()) {
        error = QStringLiteral("no temporary file for %1").arg(mFileName);
        return false;
    }
    QByteArray content;
    {
        QSettings ini(tempName, QSettings::IniFormat);
        ini.clear();
        for (const TKey& key : mKeys) {
            // One INI section per key, named by the key's whole path.
            QStringList parts = key.path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            for (QString& part : parts)
                part = EscapePart(part);
            // Joined by backslashes, the path stays one group to QSettings; the one slash added
            // next is where Load splits off the value name.
            const QString group = parts.join(QLatin1Char('\\'));
            for (const TStoredValue& stored : key.values) {
                const QString fullName = group + QLatin1Char('/') + EscapePart(stored.name);
                switch (stored.value.type) {
                case TRegDataType::rdString:
                    ini.setValue(fullName, stored.value.text);
                    break;
                case TRegDataType::rdInteger:
                    // Written as plain digits, which an INI file does not tell from text: after
                    // the next Load the value is an rdString, and ReadInteger parses it.
                    ini.setValue(fullName, stored.value.number);
                    break;
                case TRegDataType::rdBinary:
                    ini.setValue(fullName, stored.value.bytes);
                    break;
                }
            }
        }
        // Cleared so that an error left by an earlier call is not given as the reason.
        errno = 0;
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            // QSettings gives no reason of its own; the system's is left in errno.
            const int reason = errno;
            error = QStringLiteral("the settings text for %1 could not be made").arg(mFileName);
            if (reason != 0)
                error += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(reason));
            RemoveTempFile(tempName);
            return false;
        }
    }
    // Read only after the block above has ended the QSettings object, so it cannot write to the
    // file any more.
    QFile temp(tempName);
    if (!temp.open(QIODevice::ReadOnly)) {
        error = temp.errorString();
        RemoveTempFile(tempName);
        return false;
    }
    content = temp.readAll();
    temp.close();
    RemoveTempFile(tempName);

    QSaveFile target(mFileName);
    // Where no temporary file can be made beside the target, open then fails instead of writing
    // over the settings in place.
    target.setDirectWriteFallback(false);
    // Flushed before the commit, so a full disk is named by its reason; the
    // device names some failures only "Unknown error", the system never.
    const auto failed = [&](int reason) {
        const QString own = target.errorString();
        error = QStringLiteral("%1: %2").arg(
            mFileName, (own.isEmpty() || own == QLatin1String("Unknown error")) && reason != 0
                           ? QString::fromLocal8Bit(std::strerror(reason))
                           : own);
        return false;
    };
    errno = 0;
    // A short write counts as a failure too. The value of errno is handed over at once, before a
    // further call can change it.
    if (!target.open(QIODevice::WriteOnly) || target.write(content) != content.size() || !target.flush())
        return failed(errno);
    errno = 0;
    // Up to here the old file is untouched; returning without a commit discards the new text.
    if (!target.commit())
        return failed(errno);
    return true;
}

// Writes under the lock but calls the handler after releasing it, so the handler may use the hive,
// LastError for example, without blocking on mLock. The handler and the text are copied while the
// lock is still held.
bool TRegistryHive::Flush()
{
    bool firstFailure = false;
    TWriteFailureHandler handler;
    QString error;
    bool written = false;
    {
        QMutexLocker guard(&mLock);
        written = FlushLocked(firstFailure);
        if (firstFailure) {
            handler = mFailureHandler;
            error = mLastError;
        }
    }
    if (firstFailure && handler)
        handler(error);
    return written;
}

void TRegistryHive::SetWriteFailureHandler(TWriteFailureHandler handler)
{
    QMutexLocker guard(&mLock);
    mFailureHandler = std::move(handler);
}

// True means nothing is left to write: nothing had changed, or the write succeeded. On failure
// mDirty stays set, so the next Flush tries again. firstFailure is raised for a failed WriteFile
// while mFailureTold is unset, which keeps repeated failures from calling the handler each time;
// the two refusals before it only fill mLastError.
bool TRegistryHive::FlushLocked(bool& firstFailure)
{
    firstFailure = false;
    if (!mDirty)
        return true;
    if (mReadOnly) {
        mLastError = QStringLiteral("Registry file %1 could not be read and is not overwritten").arg(mFileName);
        return false;
    }
    if (mKeepDamagedCopy && QFile::exists(mFileName)) {
        // Nothing of a damaged file is lost: its original stays beside it.
        const QString keep = mFileName + QStringLiteral(".damaged");
        // QFile::copy does not overwrite, so an older kept copy has to go first.
        QFile::remove(keep);
        if (!QFile::copy(mFileName, keep)) {
            mLastError = QStringLiteral("Registry file %1 is damaged and could not be kept as %2").arg(mFileName, keep);
            return false;
        }
    }
    QString error;
    if (!WriteFile(error)) {
        mLastError = error;
        firstFailure = !mFailureTold;
        mFailureTold = true;
        return false;
    }
    // Cleared only after the write: had it failed, the damaged original would still be in place
    // and would be copied again next time.
    mKeepDamagedCopy = false;
    mDirty = false;
    mLastError.clear();
    return true;
}

QString TRegistryHive::LastError() const
{
    QMutexLocker guard(&mLock);
    return mLastError;
}

QStringList TRegistryHive::LoadProblems() const
{
    QMutexLocker guard(&mLock);
    return mProblems;
}

bool TRegistryHive::IsReadOnly() const
{
    QMutexLocker guard(&mLock);
    return mReadOnly;
}

// --- TRegistryIniFile ---

TRegistryIniFile::TRegistryIniFile(const QString& rootKey, TRegistryHive& hive)
    : mHive(hive), mRoot(TRegistryHive::NormalizeKey(rootKey))
{
    // With an empty root this does nothing, and the sections are then the top-level keys.
    mHive.CreateKey(mRoot);
}

// Writes all pending changes of the hive, also those made through other objects on it. The result
// is dropped here, so a caller that needs it calls UpdateFile before.
TRegistryIniFile::~TRegistryIniFile()
{
    mHive.Flush();
}

// A section may hold backslashes and so reach deeper keys, and an empty one is the root itself.
// Under the root Software\App, the section Ui\Main is the key Software\App\Ui\Main.
QString TRegistryIniFile::SectionKey(const QString& section) const
{
    return TRegistryHive::JoinKey(mRoot, section);
}

void TRegistryIniFile::Problem(const QString& text) const
{
    if (mProblemHandler)
        mProblemHandler(text);
}

// The default stands in for a missing value only. A number is given as decimal digits, while
// binary data throws ERegistryError.
QString TRegistryIniFile::ReadString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const auto value = mHive.Value(SectionKey(section), name);
    if (!value)
        return defaultValue;
    switch (value->type) {
    case TRegDataType::rdString:
        return value->text;
    case TRegDataType::rdInteger:
        return QString::number(value->number);
    case TRegDataType::rdBinary:
        break;
    }
    throw ERegistryError(QStringLiteral("Invalid data type for '%1': text expected, %2 found").arg(name, TypeName(value->type)));
}

void TRegistryIniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    mHive.SetValue(SectionKey(section), name, TRegValue::String(value));
}

// Where ReadString throws, this reports through Problem and returns the default. Text counts when
// it is a decimal number, with or without spaces around it: " 42 " gives 42, while 0x10 and
// 2147483648, one above the largest qint32, give the default.
qint32 TRegistryIniFile::ReadInteger(const QString& section, const QString& name, qint32 defaultValue) const
{
    const auto value = mHive.Value(SectionKey(section), name);
    if (!value)
        return defaultValue;
    switch (value->type) {
    case TRegDataType::rdInteger:
        return value->number;
    case TRegDataType::rdString: {
        bool ok = false;
        const qint32 number = value->text.trimmed().toInt(&ok, 10);
        if (ok)
            return number;
        // Cut to 40 characters to keep the message short however long the text is.
        Problem(QStringLiteral("'%1' in '%2' is no 32-bit number: \"%3\"").arg(name, SectionKey(section), value->text.left(40)));
        return defaultValue;
    }
    case TRegDataType::rdBinary:
        break;
    }
    Problem(QStringLiteral("'%1' in '%2' is binary, a number was expected").arg(name, SectionKey(section)));
    return defaultValue;
}

// A value held as text stays text, so its type does not change for those who read it; a missing,
// numeric or binary one becomes rdInteger.
void TRegistryIniFile::WriteInteger(const QString& section, const QString& name, qint32 value)
{
    const QString key = SectionKey(section);
    const auto existing = mHive.Value(key, name);
    if (existing && existing->type == TRegDataType::rdString)
        mHive.SetValue(key, name, TRegValue::String(QString::number(value)));
    else
        mHive.SetValue(key, name, TRegValue::Integer(value));
}

// Any number but 0 is true. The default travels as 1 or 0, so a text such as yes, which is no
// number, is reported and comes back as the default.
bool TRegistryIniFile::ReadBool(const QString& section, const QString& name, bool defaultValue) const
{
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

// Stored as text, which ReadBool gets back through the text branch of ReadInteger.
void TRegistryIniFile::WriteBool(const QString& section, const QString& name, bool value)
{
    mHive.SetValue(SectionKey(section), name, TRegValue::String(value ? QStringLiteral("1") : QStringLiteral("0")));
}

// Expects exactly 8 binary bytes and throws ERegistryError for any other type or length; the
// default is for a missing value only. The kind is just a word for the error text.
double TRegistryIniFile::ReadDouble(const QString& section, const QString& name, double defaultValue, const char* kind) const
{
    const auto value = mHive.Value(SectionKey(section), name);
    if (!value)
        return defaultValue;
    if (value->type != TRegDataType::rdBinary || value->bytes.size() != 8)
        throw ERegistryError(QStringLiteral("Invalid data type for '%1': %2 expected as 8 bytes, %3 of %4 bytes found")
                                 .arg(name, QLatin1String(kind), TypeName(value->type))
                                 .arg(value->type == TRegDataType::rdBinary ? value->bytes.size() : value->text.size()));
    const quint64 bits = qFromLittleEndian<quint64>(value->bytes.constData());
    double result = 0;
    // Copies the bits unchanged; reading the integer through a double pointer would be undefined
    // behaviour.
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

double TRegistryIniFile::ReadFloat(const QString& section, const QString& name, double defaultValue) const
{
    return ReadDouble(section, name, defaultValue, "float");
}

// The byte order is fixed, so the stored value does not depend on the machine: 1.0 has the bits
// 3FF0000000000000 and is stored as 00 00 00 00 00 00 F0 3F.
void TRegistryIniFile::WriteFloat(const QString& section, const QString& name, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    mHive.SetValue(SectionKey(section), name, TRegValue::Binary(bytes));
}

// A date is held in the same 8 bytes as a float, so either reader accepts what the other's writer
// stored.
double TRegistryIniFile::ReadDateTime(const QString& section, const QString& name, double defaultValue) const
{
    return ReadDouble(section, name, defaultValue, "date");
}

void TRegistryIniFile::WriteDateTime(const QString& section, const QString& name, double value)
{
    WriteFloat(section, name, value);
}

// A missing value and an empty one both give an empty array; ValueExists tells them apart.
QByteArray TRegistryIniFile::ReadBinaryData(const QString& section, const QString& name) const
{
    const auto value = mHive.Value(SectionKey(section), name);
    if (!value)
        return {};
    if (value->type != TRegDataType::rdBinary)
        throw ERegistryError(QStringLiteral("Invalid data type for '%1': binary expected, %2 found").arg(name, TypeName(value->type)));
    return value->bytes;
}

void TRegistryIniFile::WriteBinaryData(const QString& section, const QString& name, const QByteArray& value)
{
    mHive.SetValue(SectionKey(section), name, TRegValue::Binary(value));
}

bool TRegistryIniFile::ValueExists(const QString& section, const QString& name) const
{
    return mHive.Value(SectionKey(section), name).has_value();
}

bool TRegistryIniFile::SectionExists(const QString& section) const
{
    return mHive.KeyExists(SectionKey(section));
}

// The names come in the spelling of their first write, which may differ in case from the one last
// used.
QStringList TRegistryIniFile::ReadSection(const QString& section) const
{
    return mHive.ValueNames(SectionKey(section));
}

// Only keys directly under the root are listed; a deeper one is reached by reading its parent's
// path as a section.
QStringList TRegistryIniFile::ReadSections() const
{
    return mHive.SubKeys(mRoot);
}

// Removes one value, not a key: the section stays, even when this was its last value.
void TRegistryIniFile::DeleteKey(const QString& section, const QString& name)
{
    mHive.DeleteValue(SectionKey(section), name);
}

// Takes the keys below the section as well, and an empty section erases the root with all its
// contents.
void TRegistryIniFile::EraseSection(const QString& section)
{
    mHive.DeleteKey(SectionKey(section));
}

// Tells the caller whether the write succeeded, which the destructor cannot.
bool TRegistryIniFile::UpdateFile()
{
    return mHive.Flush();
}
