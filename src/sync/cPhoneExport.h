#pragma once
// The export to the phone app: the package of XML files and covers in one
// zip archive, the whole list ("Replace") or what changed since the last
// export to the same device ("Update"), the per-device id file that records
// what each device holds, and the delivery of the archive over the local
// network or into a folder.
#include "model/cData.h"
#include "services/DateUtils.h"
#include "services/fProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QTcpSocket;
class TRootItem;

enum TiPhoneError : std::uint8_t {
    ipNone,
    ipErrorConnect,
    ipErrorSendFile,
    ipErrorCommunication,
    ipErrorFileCreate,
    ipErrorZipFileCreate,
    ipErrorFileNotFound,
    ipErrorReadingIDs,
    ipErrorSendData,
};

enum TiPhoneStatus : std::uint8_t { isIdle, isInitialized, isDeterminingItems, isCreatingXML, isConnected, isSending };

// One row of the device table: how large the covers of a device are.
struct TiPhoneDevice {
    const char* id;
    const char* displayName;
    bool highResolution;
    int largeSize;
    int largeHeight;
    int smallSize;
    int smallHeight;
};

// The row of a device id, matched without regard to case; row 0 when none.
const TiPhoneDevice& iPhoneDeviceOf(const QString& deviceId);

class TiPhoneProcess : public TProcess {
public:
    // The cut of one collection file: 1.5 MiB of UTF-16 text.
    static constexpr qsizetype kMaxFileBytes = 1572864;

    explicit TiPhoneProcess(QObject* ownerForm);
    ~TiPhoneProcess() override;

    virtual bool Init();
    // Determines what to export; a failed change detection turns replace on.
    bool ExportToiPhone(bool& replaceCollection, int selectionType, const QString& device, const QString& host);
    // Builds the package and returns the archive's path.
    QString GenerateZip(const QString& device, const QString& host, int version, bool replaceCollection,
                        int selectionType, bool forceGenerate);
    void SendFile(const QString& host, int port, int version);
    void CopyFile(const QString& destPath);
    void CancelProcess() override;
    // The archiver's progress in percent; false cancels the archive.
    bool ZipProgress(double percent);
    void FileProgress(qint64 bytesWritten);

    void SetList(TDataListBase* list) { mList = list; }
    TDataListBase* List() const { return mList; }
    TDataRefList& InsertList() { return *mInsertList; }
    TDataRefList& UpdateList() { return *mUpdateList; }
    TDataList& DeleteList() { return *mDeleteList; }
    TDateTime LastModifiedDate() const { return mLastModifiedDate; }
    void SetLastModifiedDate(TDateTime value) { mLastModifiedDate = value; }
    TiPhoneError LastError() const { return mLastError; }
    TiPhoneStatus Status() const { return mStatus; }
    int CurSelection() const { return mCurSelection; }
    bool Generated() const { return mGenerated; }
    const QStringList& FailedImages() const { return mFailedImages; }
    bool HasFailedImages() const { return !mFailedImages.isEmpty(); }
    int ChangesCount() const;
    QString LastErrorStr() const;
    QString LastErrorFAQ() const;

    // The files of the export under the local data folder.
    static QString DataFolder();
    static QString ArchivePath();
    static QString LogPath();
    static QString SynchFolder();
    // The id file of a device; the host, network input, only through a
    // filter to safe file-name characters.
    static QString IDFilePath(const QString& device, const QString& host);
    // The FAQ site's address; a setting of ours.
    static QString FaqBase();

    // Connecting and the silent waits of the exchange, in milliseconds.
    int mConnectTimeOut = 10000;
    int mReadTimeOut = 10000;

    void WriteLog(const QString& text);

protected:
    bool ReadIDList(const QString& device, const QString& host);
    bool DetermineChanges(int selectionType, const QString& device, const QString& host);
    void WriteIDList(QIODevice& stream, int selectionType);
    void ExportDelta(const QString& device, const QString& host, const QString& syncType, int selectionType);
    void ExportFull(const QString& device);
    void ExportItemCovers(TDataItem* item, bool force, const QString& destFolder, const TiPhoneDevice& device);

private:
    class TFileWriter;
    // The exported comics sorted by id; the list handed in keeps its order.
    std::vector<TDataItem*> SortedById() const;
    void WriteHeader(QIODevice& stream, const QString& syncType, const TiPhoneDevice& device,
                     const QString& section) const;
    bool WriteItemList(TFileWriter& writer, const QString& section, TDataListBase& list, bool forceCovers,
                       int sectionStart, int total, const TiPhoneDevice& device);
    // The progress bars, the device's cover cache and an empty synch folder.
    void PreparePackage(const TiPhoneDevice& row, bool dropCoversOfOtherFile);
    // After the XML: a cancel or an error ends the process, else the archive
    // is built; true when it was.
    bool FinishPackage(bool completed);
    bool BuildArchive();
    // Called after a transfer or copy: a delivered package records itself.
    void RecordDelivery();
    void ClearDeleteList();
    void ClearSynchFolder();
    void MarkAll(bool marked);
    void FinishPhase();

    TDataListBase* mList = nullptr;
    std::unique_ptr<TDataRefList> mInsertList;
    std::unique_ptr<TDataRefList> mUpdateList;
    std::unique_ptr<TDataList> mDeleteList;
    QStringList mIDList;
    TDateTime mLastModifiedDate = 0;
    TiPhoneError mLastError = ipNone;
    TiPhoneStatus mStatus = isIdle;
    bool mGenerated = false;
    int mCurSelection = 0;
    QTcpSocket* mTCPClient = nullptr;
    QStringList mFailedImages;
    // What the package in place records once it reached the phone or the
    // folder, and only then: a package that never arrived must be offered
    // again by the next Update.
    struct TDeliveryRecord {
        bool built = false;
        QString idFile;     // empty: the package keeps no id file
        QByteArray idLines; // the id file's new content
        QString device;     // empty: the last device stays
        TDateTime exported = 0;
    };
    TDeliveryRecord mDelivery;
};

// The id line's id: the text up to the first ";" as a number, -1 when none.
int iPhoneIDLineId(const QString& line);
