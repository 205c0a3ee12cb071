#pragma once
// The bookkeeping of the phone-app add queue's sync for one user: local
// deletions still to be sent, the service's clear counter and the highest
// update sequence number seen. Kept in a small XML file in the local data
// folder; the queue itself is a saved search list.
#include <QString>
#include <QStringList>
#include <memory>

class TKVXBarcodeMeta {
public:
    explicit TKVXBarcodeMeta(QString fileBaseName);

    // A new object with the same file name, delete list, clear count and
    // sequence number; the user stays empty.
    std::unique_ptr<TKVXBarcodeMeta> Copy() const;
    void CopyTo(TKVXBarcodeMeta& target) const;
    void ClearMeta();

    // Reads the file when it exists. A file that cannot be read is moved
    // aside (".damaged"), the values are left as they were and false comes
    // back with the message to show.
    bool LoadSyncMeta(QString& errorText);
    // Writes the file; the values only while the account has a phone-scanner
    // token, an empty element otherwise (the next sync starts from scratch).
    bool SaveSyncMeta() const;
    QString FilePath() const;

    int USN() const { return mUSN; }
    void SetUSN(int value) { mUSN = value; }
    int ClearCount() const { return mClearCount; }
    void SetClearCount(int value) { mClearCount = value; }
    QStringList& SyncDeleteList() { return mSyncDeleteList; }
    const QStringList& SyncDeleteList() const { return mSyncDeleteList; }
    QString User() const { return mUser; }
    QString FileBaseName() const { return mFilePath; }

private:
    QString mFilePath;
    QStringList mSyncDeleteList;
    int mClearCount = -1;
    int mUSN = 0;
    QString mUser;
};

// Comma text as the settings files write lists: an entry holding a comma,
// a space or a double quote is quoted with inner quotes doubled.
QString ToCommaText(const QStringList& list);
// The reverse: unquoted commas and spaces separate entries.
QStringList FromCommaText(const QString& text);

// An address with the value of every "accesstoken" (or "token") parameter
// masked, for log lines and debug files.
QString MaskAccessToken(const QString& address);

// The add-queue services. The sync service is reached over https (plain
// http only to loopback, like every service base); the socket service over
// wss, or ws only to the loopback host.
QString AddQueueSyncUrl();
QString AddQueueSocketBase();
// False, and the base unchanged, for anything but wss or loopback ws.
bool SetAddQueueSocketBase(const QString& base);
void ResetAddQueueSocketBase();
