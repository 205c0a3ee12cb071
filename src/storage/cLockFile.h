#pragma once
// The lock file beside a collection file: a small XML file that lists who has
// the collection open, as writer or as reader. The collection file itself is
// never locked; the lock file is held exclusively only for the moment of a
// read-modify-write, and other instances wait for it a little and then give up.
#include <QString>
#include <memory>

class TRootItem;
class TXmlDocument;
class TXmlElement;

// A client of the lock file: a computer and a user on it. Both are compared
// exactly, case included.
struct TLockClient {
    QString pcName;
    QString userName;

    // This computer's host name and the current user's login name.
    static TLockClient Current();
};

class TLockFile {
public:
    explicit TLockFile(TLockClient client = TLockClient::Current());
    ~TLockFile();
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

    // Registers this client as writer (when writable and no other user
    // writes) or as reader. True when the collection may be opened; message
    // is empty or a text for the user; isOpenError tells that the lock file
    // stayed locked by others.
    bool RegisterWithLockFile(const QString& databaseFilePath, bool writable, QString& message, bool& isOpenError);
    // Removes this client's registrations and deletes the lock file when none
    // is left. True when the lock file could be opened.
    bool UnregisterWithLockFile(const QString& databaseFilePath);
    // Deletes the lock file (nothing without a path).
    void Remove(const QString& databaseFilePath) const;

    bool ReadOnlyMode() const { return mModeReadOnly; }
    bool ForcedReadOnly() const { return mForcedReadOnly; }
    // The lock file at the path is not one to write (a link, a special file,
    // a file with a second name, or a file others made that holds no lock
    // document): it was left untouched and the collection is read-only.
    bool Untrusted() const { return mUntrusted; }

    // "<name without extension>.<collection extension>lck" beside the file.
    static QString GetLockFileName(const QString& databaseFilePath);

private:
    class TLockStream;

    bool OpenLockStream(const QString& databaseFilePath, bool& openError, bool& untrusted);
    void CloseLockStream();
    // Reads the open lock file into the document; false when its content
    // could not be read (the document is then empty).
    bool ReadDocument(TXmlDocument& document);
    bool WriteDocument(const TXmlDocument& document);
    void AddClient(TXmlElement& parent) const;
    void CheckWritableClient(TXmlElement& writable, bool& readOnlyWanted, bool& addAsWriter, QString& message);
    void CheckReadOnlyClients(TXmlElement& readOnly, bool readOnlyWanted, bool& addAsReader) const;
    QString UserNameOf(const TXmlElement& client) const;
    bool IsOwnEntry(const TXmlElement& client) const;

    bool mModeReadOnly = false;
    bool mForcedReadOnly = false;
    bool mUntrusted = false;
    std::unique_ptr<TLockStream> mFileStream;
    TLockClient mClient;
};

// The root's side of the lock file: register when a collection is opened,
// talk to the user about what came back, and copy the outcome into the
// root's ModeReadOnly and ForcedReadOnly.
bool OpenLockFile(TRootItem& root, const QString& fileName);
void CloseLockFile(TRootItem& root, const QString& fileName);
// Deletes the lock file, then opens it afresh.
void ResetLockFile(TRootItem& root, const QString& fileName);
