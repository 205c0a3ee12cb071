/*
 * Packs the collection, or its changes since the last delivery, as numbered XML files with cover
 * thumbnails, zips them and sends the archive over TCP or copies it to a path. ExportToiPhone runs
 * first and fills the insert, update and delete lists; GenerateZip writes and packs them; SendFile
 * or CopyFile delivers. Changes come from merging the collection, sorted by id, with the id file
 * kept for that device and host. Phases share mLastError and the stop flag. The new id list waits
 * in mDelivery until a delivery succeeds, so a failed transfer leaves the old id file in force.
 */
#include "sync/cPhoneExport.h"

#include "model/ThumbParams.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "platform/zip/ZipArchiver.h"
#include "services/FileUtils.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/Errors.h"
#include "services/VersionInfo.h"
#include "services/XmlUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cThumbNails.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The first row doubles as the fallback of iPhoneDeviceOf, so it must stay first. Rows are looked
// up by id, not by the second text, which is why the two Android rows can share it.
constexpr TiPhoneDevice kDevices[] = {
    {"default", "default", true, 2000, 600, 2000, 200},
    {"iphone", "iPhone", false, 320, 2000, 78, 2000},
    {"iphone4", "iPhone4", true, 2000, 600, 2000, 200},
    {"ipodtouch", "iPod Touch", false, 320, 2000, 78, 2000},
    {"ipodtouch4g", "iPod Touch 4G", true, 2000, 600, 2000, 200},
    {"ipad", "iPad", true, 2000, 600, 2000, 200},
    {"androidlores", "Android", false, 320, 2000, 78, 2000},
    {"androidhires", "Android", true, 2000, 600, 2000, 200},
};

// Ends the lines of the id file, the log and the command line of the transfer. ReadIDList splits
// on this same pair, so writer and reader must change together.
const QString kCrLf = QStringLiteral("\r\n");

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

// The XML is held as UTF-16 lines, as every writer of the model writes it.
void WriteLine(QIODevice& stream, const QString& line)
{
    WriteXMLLine(line, stream);
}

void SaveBuffer(QBuffer& buffer, const QString& fileName)
{
    // Closing a QBuffer keeps its bytes, and reopening it for reading puts the position back at
    // the start. Without this the save would begin at the end of what was just written.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    SaveStreamToUTF8File(buffer, fileName);
}

// Numbers in the package use "." whatever the user's locale; the user's
// separators come back when the XML is written, also after an error.
class TDotDecimalScope {
public:
    // The initialisers take the user's separators before the body overwrites them. These settings
    // are application-wide, so while the scope lives other number formatting sees the dot as well.
    TDotDecimalScope()
        : mDecimal(AppFormatSettings().decimalSeparator)
        , mThousand(AppFormatSettings().thousandSeparator)
    {
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        AppFormatSettings().thousandSeparator = QChar();
    }
    ~TDotDecimalScope()
    {
        AppFormatSettings().decimalSeparator = mDecimal;
        AppFormatSettings().thousandSeparator = mThousand;
    }
    // A copy would put the separators back a second time, at the end of its own life, possibly in
    // the middle of a write.
    TDotDecimalScope(const TDotDecimalScope&) = delete;
    TDotDecimalScope& operator=(const TDotDecimalScope&) = delete;

private:
    QChar mDecimal;
    QChar mThousand;
};

// Compared with LastExportedCollectionFile to decide whether the id file and the cover cache
// belong to the open collection. Without Prefs both are empty and count as equal.
QString CurrentCollectionFile()
{
    return Prefs ? Prefs->CurrentDatabaseFilename() : QString();
}

QString LastExportedCollectionFile()
{
    return Prefs ? Prefs->LastiPhoneSyncDB() : QString();
}

// UTF-16 little-endian text without a byte-order mark, as the id file and
// the log are written.
QByteArray Utf16Le(const QString& text)
{
    // Low byte first, built by hand so that the result doesn't depend on the machine: U+20AC
    // becomes AC 20. Characters outside the basic plane go out as their two surrogates, as QString
    // holds them.
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Gives the first line of the id file: seven numbers split by semicolons, from year to
// milliseconds. ReadIDList rejects a file whose first line has any other number of parts.
QString IdTimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy;MM;dd;HH;mm;ss;zzz"));
}

// Rounds up to whole mebibytes, so a started one counts: 0 gives 0, 1 gives 1, 1048576 gives 1 and
// 1048577 gives 2. The range and the position of the send bar both use it and so end on the same
// number.
int CeilMiB(qint64 bytes)
{
    return int((bytes + 1048575) / 1048576);
}

// A host or device name as a file-name part: letters, digits, "-" and "_"
// only, so network input never reaches outside the folder.
QString SafeNamePart(const QString& text)
{
    // Dropped characters leave no gap: "my.pad/2" becomes "mypad2". The cut at 64 characters keeps
    // the file name built from two such parts within bounds.
    QString safe;
    for (const QChar c : text)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            safe += c;
        else if (c == QLatin1Char('-') || c == QLatin1Char('_'))
            safe += c;
    return safe.left(64);
}

} // namespace

// Ignores case, so "IPAD" finds the "ipad" row. An unknown or empty id gives the default row, so
// callers always get a usable reference into the static table.
const TiPhoneDevice& iPhoneDeviceOf(const QString& deviceId)
{
    const TiPhoneDevice* found = &kDevices[0];
    for (const TiPhoneDevice& device : kDevices)
        if (deviceId.compare(QLatin1String(device.id), Qt::CaseInsensitive) == 0)
            found = &device;
    return *found;
}

// Takes the number before the first semicolon, or the whole line if there is none: "12;abc" and
// "12" both give 12. Text that is no number gives -1, which the merge loops treat as lower than an
// id of 0 or more.
int iPhoneIDLineId(const QString& line)
{
    const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
    bool ok = false;
    const int id = (semicolon < 0 ? line : line.left(semicolon)).trimmed().toInt(&ok);
    return ok ? id : -1;
}

// Writes the numbered collection files of one package, each a whole document.
class TiPhoneProcess::TFileWriter {
public:
    // The header callback is kept and run at the start of each file, including those begun by a
    // cut. What it captures by reference must therefore outlive the writer.
    TFileWriter(TiPhoneProcess& process, std::function<void(QIODevice&, const QString&)> header)
        : mProcess(process)
        , mHeader(std::move(header))
    {
    }
    // The order matters: QBuffer ignores setData while it is open, so it is closed first. The
    // number rises before anything is written, which makes the first file number 1.
    void Start(const QString& section)
    {
        mSection = section;
        mBuffer.close();
        mBuffer.setData(QByteArray());
        mBuffer.open(QIODevice::WriteOnly);
        ++mNumber;
        mHeader(mBuffer, section);
    }
    // Before each entry: a file past the cut is closed and the next begins.
    void CutWhenFull(const QString& section)
    {
        // The size is checked before an entry, not after it, so an entry is never split and a file
        // can pass the limit by its last one. The tags written here close what the header or the
        // caller opened for this section; a wrong section name would leave the XML unbalanced.
        if (mBuffer.size() <= TiPhoneProcess::kMaxFileBytes)
            return;
        WriteLine(mBuffer, QStringLiteral("</itemlist>"));
        WriteLine(mBuffer, QStringLiteral("</%1>").arg(section));
        WriteLine(mBuffer, QStringLiteral("</sync>"));
        Save();
        Start(section);
    }
    void Save()
    {
        // The number is padded to four digits, giving collection0001.xml, collection0002.xml and
        // so on, so the files sort by name in the order they were written.
        SaveBuffer(mBuffer, TiPhoneProcess::SynchFolder()
                                + QStringLiteral("collection%1.xml").arg(mNumber, 4, 10, QLatin1Char('0')));
    }
    QIODevice& Stream() { return mBuffer; }
    int Number() const { return mNumber; }

private:
    TiPhoneProcess& mProcess;
    std::function<void(QIODevice&, const QString&)> mHeader;
    QBuffer mBuffer;
    QString mSection;
    int mNumber = 0;
};

// The insert and update lists refer to items that the collection owns, while the delete list owns
// the placeholders made for vanished items. That is why the two kinds are emptied in different
// ways.
TiPhoneProcess::TiPhoneProcess(QObject* ownerForm)
    : TProcess(ownerForm)
    , mInsertList(std::make_unique<TDataRefList>(nullptr, nullptr))
    , mUpdateList(std::make_unique<TDataRefList>(nullptr, nullptr))
    , mDeleteList(std::make_unique<TDataList>(nullptr, nullptr))
{
    // Only a starting value: ReadIDList replaces it with the time noted in the id file of the
    // device, and RecordDelivery with the time of the package.
    if (Prefs)
        mLastModifiedDate = Prefs->LastiPhoneSync();
    QFile::remove(LogPath());
}

// Leaves no package behind, so a finished archive can be reused only while this object lives. The
// cover caches and id files stay, since later exports build on them.
TiPhoneProcess::~TiPhoneProcess()
{
    if (SafeDirectoryExists(SynchFolder()))
        DeleteFolderContents(SynchFolder());
    QFile::remove(ArchivePath());
    ClearDeleteList();
    // Stored here rather than in RecordDelivery, which sets just the member. Until this object is
    // destroyed the preference keeps its former value.
    if (Prefs)
        Prefs->SetLastiPhoneSync(mLastModifiedDate);
    // The socket is created without a parent, so nothing else would free it.
    delete mTCPClient;
}

// The path methods append names straight to this text, so it has to end with a separator.
QString TiPhoneProcess::DataFolder()
{
    return GetLocalAppDataProductFolder();
}

QString TiPhoneProcess::ArchivePath()
{
    return DataFolder() + QStringLiteral("kvxitems.zip");
}

QString TiPhoneProcess::LogPath()
{
    return DataFolder() + QStringLiteral("mobilesynch.log");
}

QString TiPhoneProcess::SynchFolder()
{
    return DataFolder() + QStringLiteral("iphone/synch/");
}

// Each pairing of device and host has its own id file, because what one device holds says nothing
// about another. Device "ipad" and host "desk" give "ipaddeskitemids.dat" in the iphone folder.
QString TiPhoneProcess::IDFilePath(const QString& device, const QString& host)
{
    return DataFolder() + QStringLiteral("iphone/") + SafeNamePart(device) + SafeNamePart(host)
           + QStringLiteral("itemids.dat");
}

// A missing or empty setting falls back to the built-in base. LastErrorFAQ adds a slash itself, so
// the setting should not end with one.
QString TiPhoneProcess::FaqBase()
{
    const QString setting =
        Prefs ? Prefs->Ini().ReadString(QStringLiteral("Web"), QStringLiteral("FaqSite"), QString()) : QString();
    return setting.isEmpty() ? QStringLiteral("https://www.inkvault.example") : setting;
}

void TiPhoneProcess::ClearSynchFolder()
{
    // A package holds only its own files: an earlier, larger package of this
    // dialog must not leave its files or covers in the archive.
    QDir(SynchFolder()).removeRecursively();
    QDir().mkpath(SynchFolder());
}

void TiPhoneProcess::ClearDeleteList()
{
    mDeleteList->ClearAndFree();
}

// Works through the whole collection, not just the change lists, and does nothing without a list.
void TiPhoneProcess::MarkAll(bool marked)
{
    for (int i = 0; mList && i < mList->Count(); ++i)
        if (TDataItem* item = mList->getItem(i))
            item->SetMarked(marked);
}

// Brings the object back to the state before any export, and fails only when there is no
// collection list. The archive and mGenerated are left alone, so a finished full package stays
// usable.
bool TiPhoneProcess::Init()
{
    if (!mList)
        return false;
    SetMaxValue(5);
    // The loops report their index from 0, so the last position is the count less one.
    SetMaxValueSub(mList->Count() - 1);
    SetCaption(Text("strExportToiPhone", "Export to KVX Comics"));
    mLastError = ipNone;
    mStatus = isInitialized;
    mInsertList->Clear();
    mUpdateList->Clear();
    ClearDeleteList();
    mIDList.clear();
    mFailedImages.clear();
    // Marks decide what WriteItemList exports and what the header counts. One left over from an
    // earlier run must not carry into this one.
    MarkAll(false);
    return true;
}

int TiPhoneProcess::ChangesCount() const
{
    return mInsertList->Count() + mUpdateList->Count() + mDeleteList->Count();
}

void TiPhoneProcess::FinishPhase()
{
    SetMessage(QString());
    if (mLastError != ipNone)
        WriteLog(LastErrorStr());
}

// Decides what the package will hold; GenerateZip writes it later. With replaceCollection set
// every item becomes an insert, otherwise DetermineChanges compares with the last delivery.
bool TiPhoneProcess::ExportToiPhone(bool& replaceCollection, int selectionType, const QString& device,
                                    const QString& host)
{
    // A full package built earlier for the same selection still serves, so the lists are left as
    // they are. Calling Init here would empty them for nothing.
    if (mGenerated && replaceCollection && selectionType == mCurSelection) {
        SetMessage(QString());
        mLastError = ipNone;
        return true;
    }
    if (!Init()) {
        AbortProcess();
        return false;
    }
    InitProcess();
    mStatus = isDeterminingItems;
    UpdateProgressBar(0);
    SetMessage(Text("strDeterminingChanges", "Determining changes..."));
    if (!replaceCollection) {
        if (DetermineChanges(selectionType, device, host)) {
            // The archive on disk no longer matches the lists just filled, so GenerateZip must not
            // reuse it.
            mGenerated = false;
        } else {
            // Without a usable id file there is nothing to compare with. The caller learns through
            // the reference that only a full export is possible; nothing has been prepared at this
            // point, so it has to call again for that.
            replaceCollection = true;
            ExitProcess();
            SetMessage(QString());
            return false;
        }
    }
    bool result = true;
    if (replaceCollection) {
        for (int i = 0; i < mList->Count(); ++i)
            if (TDataItem* item = mList->getItem(i)) {
                item->SetMarked(true);
                mInsertList->Add(item);
            }
    } else {
        result = mLastError == ipNone;
    }
    ExitProcess();
    FinishPhase();
    return result;
}

// Fills mIDList and the time to compare with. A plain false means there is no earlier export to
// build on; mLastError is set as well only when the file is there but can't be opened or is too
// large.
bool TiPhoneProcess::ReadIDList(const QString& device, const QString& host)
{
    // An id file describes one collection. Comparing another with it would match unrelated items
    // that happen to share an id.
    if (CurrentCollectionFile() != LastExportedCollectionFile())
        return false;
    QFile file(IDFilePath(device, host));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        mLastError = ipErrorReadingIDs;
        return false;
    }
    // An id file of a real collection is some megabytes at most.
    constexpr qint64 kMaxIdFile = qint64(512) * 1024 * 1024;
    if (file.size() > kMaxIdFile) {
        mLastError = ipErrorReadingIDs;
        return false;
    }
    auto decode = QStringDecoder(QStringDecoder::Utf16LE);
    const QString text = decode(file.readAll());
    // The file ends with a line break, which would otherwise leave an empty last line; that line
    // would read as id -1.
    QStringList lines = text.split(kCrLf, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    const QStringList parts = lines.first().split(QLatin1Char(';'));
    // Must match the seven fields of IdTimeText. Six or eight parts, or one that is no number,
    // make the whole file unusable.
    if (parts.size() != 7)
        return false;
    int numbers[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    const QDateTime time(QDate(numbers[0], numbers[1], numbers[2]),
                         QTime(numbers[3], numbers[4], numbers[5], numbers[6]));
    if (!time.isValid())
        return false;
    // Members change only after every check has passed, so a rejected file leaves the former time
    // and an empty id list.
    mLastModifiedDate = ToTDateTime(time);
    lines.removeFirst();
    mIDList = lines;
    return true;
}

// Both merges walk this list and the id file side by side and need ascending ids in each. The
// collection keeps its own order, as only a copy is sorted; null entries are left out.
std::vector<TDataItem*> TiPhoneProcess::SortedById() const
{
    std::vector<TDataItem*> items;
    items.reserve(mList ? mList->Count() : 0);
    for (int i = 0; mList && i < mList->Count(); ++i)
        if (TDataItem* item = mList->getItem(i))
            items.push_back(item);
    std::stable_sort(items.begin(), items.end(), [](TDataItem* a, TDataItem* b) { return a->Id() < b->Id(); });
    return items;
}

bool TiPhoneProcess::DetermineChanges(int selectionType, const QString& device, const QString& host)
{
    if (!mList || !ReadIDList(device, host))
        return false;
    TRootItem* root = CurrentRoot();
    const auto addPlaceholder = [&](const QString& line) {
        // With selection type 1 an id missing from the list is not taken as deleted. WriteIDList
        // keeps such lines for the same type, and the two must agree.
        if (selectionType == 1 || !root)
            return;
        std::unique_ptr<TDataItem> placeholder = root->CreateDataItem(nullptr, nullptr);
        placeholder->GetFieldsFromIDString(line);
        placeholder->SetMarked(true);
        mDeleteList->AddOwned(std::move(placeholder));
    };
    qsizetype line = 0;
    for (TDataItem* item : SortedById()) {
        const int id = item->Id();
        // Lines below the current id have no item left. They must be used up before the comparison
        // for equality, or the walk would stall on them.
        while (line < mIDList.size() && iPhoneIDLineId(mIDList[line]) < id)
            addPlaceholder(mIDList[line++]);
        bool known = false;
        while (line < mIDList.size() && iPhoneIDLineId(mIDList[line]) == id) {
            known = true;
            ++line;
            // Strictly later: an item last changed at exactly the noted time counts as delivered.
            if (item->LastModified() > mLastModifiedDate) {
                item->SetMarked(true);
                mUpdateList->Add(item);
            }
        }
        if (!known) {
            item->SetMarked(true);
            mInsertList->Add(item);
        }
    }
    // What is left lies above the highest item id. With an empty collection this takes in all the
    // lines.
    while (line < mIDList.size())
        addPlaceholder(mIDList[line++]);
    return true;
}

void TiPhoneProcess::WriteIDList(QIODevice& stream, int selectionType)
{
    QString text = IdTimeText(QDateTime::currentDateTime()) + kCrLf;
    qsizetype line = 0;
    for (TDataItem* item : SortedById()) {
        const int id = item->Id();
        while (line < mIDList.size() && iPhoneIDLineId(mIDList[line]) < id) {
            if (selectionType == 1)
                text += mIDList[line] + kCrLf;
            ++line;
        }
        bool known = false;
        while (line < mIDList.size() && iPhoneIDLineId(mIDList[line]) == id) {
            known = true;
            ++line;
            // The line is built afresh from the item, not taken from the old file, so that a later
            // delete placeholder gets the current fields.
            text += item->IDString() + kCrLf;
        }
        if (!known)
            text += item->IDString() + kCrLf;
    }
    while (selectionType == 1 && line < mIDList.size())
        text += mIDList[line++] + kCrLf;
    stream.write(Utf16Le(text));
}

// Writes and packs what ExportToiPhone prepared. The path comes back even after an error or a
// cancel, so the caller has to look at mLastError and Stopped(). After a success the progress
// stays open: SendFile or CopyFile ends it.
QString TiPhoneProcess::GenerateZip(const QString& device, const QString& host, int version, bool replaceCollection,
                                    int selectionType, bool forceGenerate)
{
    InitProcess();
    UpdateProgressBar(0);
    SetMessage(Text("strArchive", "Creating archive..."));
    mStatus = isCreatingXML;
    // Only a full package can be reused, as mGenerated is set for no other. In that case mDelivery
    // also stays as that build left it, so the next delivery can still be recorded.
    const bool reuse = mGenerated && QFile::exists(ArchivePath()) && !forceGenerate && replaceCollection;
    if (!reuse) {
        // Cleared before building, so that a build that fails or is cancelled can't be recorded
        // with the data of an earlier one.
        mDelivery = TDeliveryRecord();
        try {
            if (version == 1)
                ExportFull(device);
            else
                ExportDelta(device, host, replaceCollection ? QStringLiteral("Fullexport") : QStringLiteral("Update"),
                            selectionType);
        } catch (const std::exception& error) {
            ShowInfoMessage(QString::fromUtf8(error.what()));
            mLastError = ipErrorFileCreate;
            ExitProcess();
        }
    }
    FinishPhase();
    return ArchivePath();
}

// Writes everything up to the first item and leaves the section and its itemlist open for the
// caller to close. With an empty section it stops inside the meta element, which the caller must
// then close itself.
void TiPhoneProcess::WriteHeader(QIODevice& stream, const QString& syncType, const TiPhoneDevice& device,
                                 const QString& section) const
{
    TRootItem* root = CurrentRoot();
    const auto markedCount = [](const TDataListBase& list) { return list.MarkedCount(); };
    WriteLine(stream, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    WriteLine(stream, QStringLiteral("<sync>"));
    WriteLine(stream, QStringLiteral("<meta>"));
    WriteXMLElement(QStringLiteral("synctype"), syncType, stream);
    WriteXMLElement(QStringLiteral("collectionname"), QStringLiteral("test"), stream);
    WriteXMLElement(QStringLiteral("appversion"), GetFullVersionString(true), stream);
    WriteXMLElement(QStringLiteral("application"), root ? root->GetAppStr() : QStringLiteral("Comic"), stream);
    WriteXMLElement(QStringLiteral("xmlversion"), QStringLiteral("4"), stream);
    WriteXMLElement(QStringLiteral("resolution"), device.highResolution ? QStringLiteral("high") : QStringLiteral("low"),
                    stream);
    if (section.isEmpty())
        return; // the lookup-data file stops after the resolution line
    WriteXMLElement(QStringLiteral("totalcount"), QString::number(root && root->ItemList() ? root->ItemList()->Count() : 0),
                    stream);
    // The three counts cover the whole package, not one file, and are repeated in each file that
    // has a section.
    WriteXMLElement(QStringLiteral("insertcount"), QString::number(markedCount(*mInsertList)), stream);
    WriteXMLElement(QStringLiteral("updatecount"), QString::number(markedCount(*mUpdateList)), stream);
    WriteXMLElement(QStringLiteral("deletecount"), QString::number(markedCount(*mDeleteList)), stream);
    WriteLine(stream, QStringLiteral("<states>"));
    for (int status = 1; status <= 6; ++status) {
        WriteLine(stream, QStringLiteral("<status>"));
        WriteXMLElement(QStringLiteral("id"), QString::number(status), stream);
        WriteXMLElement(QStringLiteral("name"), CollectionStatusName(status), stream);
        WriteLine(stream, QStringLiteral("</status>"));
    }
    WriteLine(stream, QStringLiteral("</states>"));
    WriteLine(stream, QStringLiteral("</meta>"));
    WriteLine(stream, QStringLiteral("<%1>").arg(section));
    WriteLine(stream, QStringLiteral("<itemlist>"));
}

// Returns false only when the user stopped; the section is then left unclosed. Unmarked items are
// passed over but still move the progress on.
bool TiPhoneProcess::WriteItemList(TFileWriter& writer, const QString& section, TDataListBase& list, bool forceCovers,
                                   int sectionStart, int total, const TiPhoneDevice& device)
{
    for (int i = 0; i < list.Count(); ++i) {
        TDataItem* item = list.getItem(i);
        // The cut comes before the opening item tag, so the closing tags it writes always fall
        // between two items.
        if (item && item->Marked())
            writer.CutWhenFull(section);
        if (Stopped())
            return false;
        if (item && item->Marked()) {
            WriteLine(writer.Stream(), QStringLiteral("<item>"));
            item->AddToXMLFile(writer.Stream(), xmliPhone, false);
            WriteLine(writer.Stream(), QStringLiteral("</item>"));
            ExportItemCovers(item, forceCovers, SynchFolder(), device);
        }
        // The position runs on across the lists: with 10 inserts, the update at index 2 reports
        // 12.
        SetMessageSub(FillNumbers(Text("IDS_16", "Generating XML (%d of %d items completed)"),
                                  {sectionStart + i, total}));
        UpdateProgressBarSub(sectionStart + i);
    }
    return true;
}

// Writes lookupdata.xml first, then the inserts, updates and deletes into the collection files,
// and has them packed. It serves full exports too; the lists alone make the difference.
void TiPhoneProcess::ExportDelta(const QString& device, const QString& host, const QString& syncType,
                                 int selectionType)
{
    const TiPhoneDevice& row = iPhoneDeviceOf(device);
    PreparePackage(row, true);

    try {
        QBuffer lookup;
        lookup.open(QIODevice::WriteOnly);
        WriteHeader(lookup, syncType, row, QString());
        WriteLine(lookup, QStringLiteral("</meta>"));
        WriteLine(lookup, QStringLiteral("<lookupdata>"));
        if (TRootItem* root = CurrentRoot())
            root->AddLookupListsToXMLFile(lookup, xmliPhone);
        WriteLine(lookup, QStringLiteral("</lookupdata>"));
        WriteLine(lookup, QStringLiteral("</sync>"));
        SaveBuffer(lookup, SynchFolder() + QStringLiteral("lookupdata.xml"));
    } catch (const std::exception& error) {
        WriteLog(QString::fromUtf8(error.what()));
        mLastError = ipErrorFileCreate;
    }
    // Without the lookup file the package is of no use, so the costly item and cover work isn't
    // started.
    if (mLastError != ipNone) {
        ExitProcess();
        return;
    }

    const int inserts = mInsertList->Count();
    const int updates = mUpdateList->Count();
    const int total = inserts + updates + mDeleteList->Count();
    SetMaxValueSub(total - 1);
    bool completed = false;
    {
        // The block ends the scope before the archive and the id list are made, so the user's
        // separators are back by then.
        const TDotDecimalScope dots;
        TFileWriter writer(*this, [this, &syncType, &row](QIODevice& stream, const QString& section) {
            WriteHeader(stream, syncType, row, section);
        });
        try {
            writer.Start(QStringLiteral("inserts"));
            // A stop leaves the nested steps at once, with completed still false and the file
            // unfinished. FinishPackage then rejects the package, so the open tags do no harm.
            if (WriteItemList(writer, QStringLiteral("inserts"), *mInsertList, false, 0, total, row)) {
                WriteLine(writer.Stream(), QStringLiteral("</itemlist>"));
                WriteLine(writer.Stream(), QStringLiteral("</inserts>"));
                // The next section continues in the same file; just a cut starts a new one. A
                // small package thus has inserts, updates and deletes together in
                // collection0001.xml.
                WriteLine(writer.Stream(), QStringLiteral("<updates>"));
                WriteLine(writer.Stream(), QStringLiteral("<itemlist>"));
                // Covers of updated items are made again whatever the cache holds, unlike those of
                // inserts, which are renewed only when out of date.
                if (WriteItemList(writer, QStringLiteral("updates"), *mUpdateList, true, inserts, total, row)) {
                    WriteLine(writer.Stream(), QStringLiteral("</itemlist>"));
                    WriteLine(writer.Stream(), QStringLiteral("</updates>"));
                    WriteLine(writer.Stream(), QStringLiteral("<deletes>"));
                    WriteLine(writer.Stream(), QStringLiteral("<itemlist>"));
                    // Set before the deletes because that loop doesn't look for a stop. A cancel
                    // during it is caught by BuildArchive.
                    completed = true;
                    for (int i = 0; i < mDeleteList->Count(); ++i) {
                        TDataItem* item = mDeleteList->getItem(i);
                        if (item && item->Marked()) {
                            writer.CutWhenFull(QStringLiteral("deletes"));
                            WriteLine(writer.Stream(), QStringLiteral("<item>"));
                            WriteLine(writer.Stream(), QStringLiteral("<id>%1</id>").arg(item->Id()));
                            WriteLine(writer.Stream(), QStringLiteral("</item>"));
                        }
                        UpdateProgressBarSub(inserts + updates + i);
                    }
                    WriteLine(writer.Stream(), QStringLiteral("</itemlist>"));
                    WriteLine(writer.Stream(), QStringLiteral("</deletes>"));
                    WriteLine(writer.Stream(), QStringLiteral("</sync>"));
                }
            }
        } catch (const std::exception& error) {
            WriteLog(QString::fromUtf8(error.what()));
            mLastError = ipErrorFileCreate;
        }
        try {
            // Has its own handler so that the last file is also saved after a stop or an error
            // above, and so that a failure of the save itself is logged. Neither leads to an
            // archive.
            writer.Save();
        } catch (const std::exception& error) {
            WriteLog(QString::fromUtf8(error.what()));
            mLastError = ipErrorFileCreate;
        }
    }
    if (!FinishPackage(completed))
        return;
    QBuffer ids;
    ids.open(QIODevice::WriteOnly);
    WriteIDList(ids, selectionType);
    // The id list is only held in memory here. Writing it now would mark items as delivered
    // although the transfer may still fail.
    mDelivery = {true, IDFilePath(device, host), ids.data(), device, NowDateTime()};
    UpdateProgressBarSub(105);
    // An update package fits only the state it was compared with, so it is never offered for
    // reuse.
    mGenerated = syncType == QLatin1String("Fullexport");
    mCurSelection = selectionType;
}

// The package for version 1: the lookup lists stand in the header of each file instead of a file
// of their own, and the items go out as one list without sections, ignoring the change lists and
// marks.
void TiPhoneProcess::ExportFull(const QString& device)
{
    const TiPhoneDevice& row = iPhoneDeviceOf(device);
    PreparePackage(row, false);
    TRootItem* root = CurrentRoot();
    bool completed = false;
    {
        const TDotDecimalScope dots;
        TFileWriter writer(*this, [root](QIODevice& stream, const QString&) {
            WriteLine(stream, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
            WriteLine(stream, QStringLiteral("<sync>"));
            WriteLine(stream, QStringLiteral("<meta>"));
            WriteXMLElement(QStringLiteral("synctype"), QStringLiteral("Full"), stream);
            WriteXMLElement(QStringLiteral("collectionname"), QStringLiteral("test"), stream);
            WriteXMLElement(QStringLiteral("appversion"), GetFullVersionString(true), stream);
            WriteXMLElement(QStringLiteral("application"), root ? root->GetAppStr() : QStringLiteral("Comic"), stream);
            if (root)
                root->AddLookupListsToXMLFile(stream, xmliPhone);
            WriteLine(stream, QStringLiteral("</meta>"));
            WriteLine(stream, QStringLiteral("<itemlist>"));
        });
        try {
            writer.Start(QString());
            SetMaxValueSub(mList->Count() - 1);
            // Set before the loop so that an empty collection also counts as complete; a stop
            // takes it back.
            completed = true;
            for (int i = 0; i < mList->Count(); ++i) {
                if (Stopped()) {
                    completed = false;
                    break;
                }
                TDataItem* item = mList->getItem(i);
                if (!item)
                    continue;
                // Never cut before the first comic.
                if (i > 0 && writer.Stream().size() > kMaxFileBytes) {
                    // The header callback opens sync and itemlist anew in the next file, so both
                    // are closed here to make each file a whole document.
                    WriteLine(writer.Stream(), QStringLiteral("</itemlist>"));
                    WriteLine(writer.Stream(), QStringLiteral("</sync>"));
                    writer.Save();
                    writer.Start(QString());
                }
                WriteLine(writer.Stream(), QStringLiteral("<item>"));
                item->AddToXMLFile(writer.Stream(), xmliPhone, false);
                WriteLine(writer.Stream(), QStringLiteral("</item>"));
                ExportItemCovers(item, false, SynchFolder(), row);
                UpdateProgressBarSub(i);
            }
            WriteLine(writer.Stream(), QStringLiteral("</itemlist>"));
            WriteLine(writer.Stream(), QStringLiteral("</sync>"));
            writer.Save();
        } catch (const std::exception& error) {
            WriteLog(QString::fromUtf8(error.what()));
            mLastError = ipErrorFileCreate;
        }
    }
    if (!FinishPackage(completed))
        return;
    mGenerated = true;
    // No id file and no device are recorded: RecordDelivery then notes just the time and the
    // collection file, and leaves the stored device as it was.
    mDelivery = {true, QString(), QByteArray(), QString(), NowDateTime()};
}

// Called at the end of both deliveries and decides for itself whether there is anything to record.
// Nothing changes unless a package was built, no error is set and the user didn't stop.
void TiPhoneProcess::RecordDelivery()
{
    if (!mDelivery.built || mLastError != ipNone || Stopped())
        return;
    if (!mDelivery.idFile.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the old one on commit. If any step
        // fails, the former id file stays whole and the next comparison still has a sound base.
        QSaveFile out(mDelivery.idFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(mDelivery.idLines) != mDelivery.idLines.size() || !out.commit()) {
            // The phone has the package but this side could not note it: said,
            // so that the person knows the next Update offers it again.
            WriteLog(QStringLiteral("%1: %2").arg(mDelivery.idFile, out.errorString()));
            mLastError = ipErrorFileCreate;
            return;
        }
    }
    // Follows the id file on purpose: the early return above must leave the time and the
    // preferences as they were. The time is that of the package, not of the transfer, so edits
    // made while sending count as changes next time.
    mLastModifiedDate = mDelivery.exported;
    if (Prefs) {
        Prefs->SetLastiPhoneSyncDB(CurrentCollectionFile());
        if (!mDelivery.device.isEmpty())
            Prefs->SetLastiPhoneSyncDevice(mDelivery.device);
    }
}

void TiPhoneProcess::PreparePackage(const TiPhoneDevice& row, bool dropCoversOfOtherFile)
{
    SetShowPercentage(true);
    SetSubShowPercentage(true);
    SetSubBarVisible(true);
    UpdateProgressBarSub(0);
    // The two resolutions have separate caches, because the file name holds just the item id and
    // the sizes would overwrite each other.
    const QString cache =
        DataFolder() + (row.highResolution ? QStringLiteral("iphone/hicache/") : QStringLiteral("iphone/cache/"));
    // Covers cached for another collection file are not this one's.
    if (dropCoversOfOtherFile && SafeDirectoryExists(cache) && CurrentCollectionFile() != LastExportedCollectionFile())
        DeleteFolderContents(cache);
    // Comes after the emptying above, which may take these folders away. The thumbnails are
    // written straight into them.
    QDir().mkpath(cache + QStringLiteral("small"));
    QDir().mkpath(cache + QStringLiteral("large"));
    ClearSynchFolder();
}

// Stands between writing and packing: a cancel gets its message, an error stays in mLastError, and
// either ends the progress. On false the caller must neither record nor keep the package for
// reuse.
bool TiPhoneProcess::FinishPackage(bool completed)
{
    if (!completed && Stopped()) {
        ExitProcess();
        ShowInfoMessage(Text("strSynchCancelled", "The export was cancelled."));
        return false;
    }
    if (mLastError != ipNone) {
        ExitProcess();
        return false;
    }
    SetMessage(Text("strArchive", "Creating archive..."));
    UpdateProgressBar(1);
    return BuildArchive();
}

bool TiPhoneProcess::BuildArchive()
{
    SetMessageSub(Text("strAddingArchive", "Adding files to the archive..."));
    SetSubBarVisible(true);
    // The files fill the bar up to 100; ExportDelta moves it to 105 once the id list is ready.
    SetMaxValueSub(105);
    QStringList files;
    QDirIterator it(SynchFolder(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order. Sorting makes the order in the archive the same from run to
    // run.
    files.sort();
    TZipArchiver zip;
    zip.SetCompressionLevel(TZipArchiver::TCompression::Normal);
    const QString base = DataFolder() + QStringLiteral("iphone/");
    bool ok = zip.CreateArchive(ArchivePath());
    for (qsizetype i = 0; ok && i < files.size(); ++i) {
        // Cutting off the base path leaves names relative to the iphone folder, such as
        // "synch/collection0001.xml".
        ok = zip.AddFile(files[i], files[i].mid(base.size()));
        // The break leaves ok true, because a cancel is no archive error; the check after the loop
        // deals with it.
        if (ok && !ZipProgress(100.0 * double(i + 1) / double(files.size())))
            break;
    }
    // Tested before closing, so that a stop during the last file still removes the archive. A
    // partial one left on disk could be sent, as SendFile asks only whether the file exists.
    if (Stopped()) {
        QFile::remove(ArchivePath());
        ExitProcess();
        ShowInfoMessage(Text("strSynchCancelled", "The export was cancelled."));
        return false;
    }
    if (!ok || !zip.CloseArchive()) {
        WriteLog(zip.ErrorText());
        mLastError = ipErrorZipFileCreate;
        ExitProcess();
        return false;
    }
    return true;
}

bool TiPhoneProcess::ZipProgress(double percent)
{
    if (Stopped())
        return false;
    // Rounds up, so the first of three files shows 34 and the last reaches exactly 100.
    UpdateProgressBarSub(int(std::ceil(percent)));
    return true;
}

// Puts the large and the small thumbnail of an item into the package, taking them from the cache
// while they are current. An item without a cover, or whose cover file is missing, is skipped and
// not reported as failed.
void TiPhoneProcess::ExportItemCovers(TDataItem* item, bool force, const QString& destFolder,
                                      const TiPhoneDevice& device)
{
    const QString cover = item->FrontCover();
    if (cover.isEmpty() || !SafeFileExists(cover))
        return;
    const QString cache = DataFolder() + (device.highResolution ? QStringLiteral("iphone/hicache/") : QStringLiteral("iphone/cache/"));
    const QString name = QString::number(item->Id()) + QStringLiteral(".jpg");
    const QDateTime coverCreated = GetFileCreatedDate(cover);
    bool failed = false;
    for (const bool large : {true, false}) {
        const QString sub = large ? QStringLiteral("large/") : QStringLiteral("small/");
        const QString cached = cache + sub + name;
        const QDateTime cacheTime = GetFileModifiedDate(cached);
        // A thumbnail is made again if it is missing, older than the last change to the item,
        // older than the creation of the cover file, or if the caller insists. The validity test
        // stands first, so a missing file is never judged by its time.
        const bool stale = !cacheTime.isValid() || item->LastModified() > ToTDateTime(cacheTime)
                           || (coverCreated.isValid() && coverCreated > cacheTime) || force;
        if (stale) {
            TThumbParams params;
            params.Method = TThumbMethod::tmHighQualityFilter;
            params.Size = large ? device.largeSize : device.smallSize;
            params.Height = large ? device.largeHeight : device.smallHeight;
            params.JpegQuality = 80;
            params.keepAspectRatio = true;
            params.dropShadow = false;
            TThumbNailGenerator generator;
            if (!generator.GenerateThumb(cover, cached, params, true)) {
                failed = true;
                // Goes on to the other size. The old thumbnail isn't copied, so the package gets
                // no outdated picture.
                continue;
            }
        }
        QDir().mkpath(destFolder + sub);
        const QString target = destFolder + sub + name;
        // QFile::copy refuses to overwrite an existing file, so the target has to go first.
        QFile::remove(target);
        if (!QFile::copy(cached, target))
            failed = true;
    }
    // One line per item, even if both sizes failed. mLastError stays untouched: a bad cover
    // doesn't stop the export.
    if (failed) {
        const QString line = QStringLiteral("[%1]=>[%2]").arg(item->DisplayString(), cover);
        mFailedImages << line;
        WriteLog(line);
    }
}

// Opens and closes the file for each entry. If it can't be opened the entry is dropped silently,
// so that logging never breaks an export.
void TiPhoneProcess::WriteLog(const QString& text)
{
    QFile file(LogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")) + QLatin1Char(' ') + text + kCrLf;
    file.write(Utf16Le(line));
}

QString TiPhoneProcess::LastErrorStr() const
{
    switch (mLastError) {
    case ipNone: return QStringLiteral("No error");
    case ipErrorConnect: return Text("stripErrorConnect", "Could not connect to the device.");
    case ipErrorSendFile: return Text("stripErrorSendFile", "Sending the file to the device failed.");
    case ipErrorCommunication: return Text("stripErrorCommunication", "The communication with the device failed.");
    case ipErrorFileCreate: return Text("stripErrorFileCreate", "The export files could not be created.");
    case ipErrorZipFileCreate: return Text("stripErrorZipFileCreate", "The export archive could not be created.");
    case ipErrorFileNotFound: return Text("stripErrorFileNotFound", "The export archive was not found.");
    case ipErrorReadingIDs: return Text("stripErrorReadingIDs", "The list of exported items could not be read.");
    case ipErrorSendData: return Text("stripErrorSendData", "Sending data to the device failed.");
    }
    return Text("stripErrorUnknown", "Unknown error.");
}

// Empty when the error has no help page, including when there is no error. Otherwise the
// lower-case application name goes between the base and the page, with "comic" as fallback.
QString TiPhoneProcess::LastErrorFAQ() const
{
    QString query;
    switch (mLastError) {
    case ipErrorConnect: query = QStringLiteral("/faq.php?qid=455#faq455"); break;
    case ipErrorSendFile:
    case ipErrorSendData: query = QStringLiteral("/faq.php?qid=456#faq456"); break;
    case ipErrorCommunication:
    case ipErrorFileNotFound:
    case ipErrorReadingIDs: query = QStringLiteral("/faq.php?catid=52"); break;
    case ipErrorFileCreate: query = QStringLiteral("/faq.php?qid=454#faq454"); break;
    case ipErrorZipFileCreate: query = QStringLiteral("/faq.php?qid=443#faq443"); break;
    default: return QString();
    }
    TRootItem* root = CurrentRoot();
    return FaqBase() + QLatin1Char('/') + (root ? root->GetAppStr() : QStringLiteral("Comic")).toLower() + query;
}

// --- The transfer ---

namespace {

// Waits while the condition does not hold, for at most the time given,
// keeping the progress window live; false when stopped or timed out.
template <typename TCondition>
bool WaitLive(TProcess& process, int milliseconds, TCondition stillWaiting)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the stop and the time, so something already fulfilled returns
    // true even with a time of 0.
    while (stillWaiting()) {
        if (process.Stopped() || timer.elapsed() >= milliseconds)
            return false;
        // The socket works through the event loop: without this its state and byte counts would
        // never change and each wait would run to its end. It also lets a click on Cancel through,
        // so members can change during a wait.
        if (process.Running() && process.UseProgressForm())
            process.ProgressForm().ProcessMessages();
        else
            QCoreApplication::processEvents();
        // A short sleep keeps the loop from using a whole processor core while it waits.
        QThread::msleep(5);
    }
    return true;
}

// Reads and drops whatever arrives within the time; nothing is required.
void DiscardIncoming(TProcess& process, QTcpSocket& socket, int milliseconds)
{
    // Ends with the first bytes or a lost connection, so the full time passes only when the device
    // stays silent. The result is ignored: a timeout is not an error here.
    WaitLive(process, milliseconds, [&socket] {
        return socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState;
    });
    socket.readAll();
}

} // namespace

// Connects, sends a command line with size and MD5, then the archive in blocks, and records the
// delivery at the end. All waits go through WaitLive, so the window stays usable and a cancel
// takes effect within a step.
void TiPhoneProcess::SendFile(const QString& host, int port, int version)
{
    Q_UNUSED(version);
    const QString archive = ArchivePath();
    if (!QFile::exists(archive)) {
        mLastError = ipErrorFileNotFound;
    } else {
        UpdateProgressBar(2);
        SetMessage(FillPlaces(Text("strConnectingToiPhone", "Connecting to %s:%d..."), {QStringLiteral("--"), QStringLiteral("0")}));
        const qint64 size = QFileInfo(archive).size();
        // A socket of an earlier attempt may still be here; each transfer starts with a new one.
        delete mTCPClient;
        mTCPClient = new QTcpSocket();
        QTcpSocket& socket = *mTCPClient;
        SetMessage(FillPlaces(Text("strConnectingToiPhone", "Connecting to %s:%d..."), {host, QString::number(port)}));
        QFile file(archive);
        if (!file.open(QIODevice::ReadOnly)) {
            mLastError = ipErrorCommunication;
        } else {
            QCryptographicHash md5(QCryptographicHash::Md5);
            md5.addData(&file);
            const QString digest = QString::fromLatin1(md5.result().toHex()).toLower();
            // Returns at once. The wait below ends on success, on refusal, on a stop or after the
            // time-out, which is why the state is asked once more afterwards.
            socket.connectToHost(host, quint16(port));
            // Connecting has a time-out of its own: a phone gone from the
            // network must not hold the export.
            const bool connected = WaitLive(*this, mConnectTimeOut, [&socket] {
                return socket.state() != QAbstractSocket::ConnectedState
                       && socket.state() != QAbstractSocket::UnconnectedState;
            }) && socket.state() == QAbstractSocket::ConnectedState;
            if (!connected) {
                mLastError = ipErrorConnect;
                SetMessage(Text("striPhoneConnectAbort", "Could not connect to the device."));
                socket.abort();
                AbortProcess();
                ExitProcess();
                // Leaves without RecordDelivery, so the next update is compared with the same id
                // file as before.
                return;
            }
            DiscardIncoming(*this, socket, mReadTimeOut);
            mStatus = isConnected;
            SetMessage(Text("striPhoneConnected", "Connected."));
            UpdateProgressBar(3);
            SetMessageSub(Text("striPhoneSendFile", "Sending the file..."));
            SetSubBarVisible(true);
            SetSubShowPercentage(true);
            // At least 1, so that an empty archive doesn't give the bar an empty range.
            SetMaxValueSub(std::max(1, CeilMiB(size)));
            UpdateProgressBarSub(0);
            SetMessage(FillPlaces(Text("striPhoneSendingZip", "Sending %s (%d bytes, %s)..."),
                                  {archive, QString::number(size), digest}));
            mStatus = isSending;
            // Sends one piece completely before returning: write may accept only part of it, and
            // the loop waits until the socket has passed that on before offering the rest. This
            // keeps the unsent data small and the progress honest. A wait of more than 60 seconds
            // counts as a failure.
            const auto sendAll = [&](const QByteArray& bytes) {
                qint64 done = 0;
                while (done < bytes.size()) {
                    const qint64 written = socket.write(bytes.constData() + done, bytes.size() - done);
                    if (written < 0)
                        throw EAppError(socket.errorString());
                    done += written;
                    if (!WaitLive(*this, 60000, [&socket] {
                            return socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState;
                        }))
                        throw EAppError(Stopped() ? Text("strSynchCancelled", "The export was cancelled.")
                                                  : socket.errorString());
                    // The wait also ends when the connection drops, with bytes perhaps still
                    // unsent, so a good result from it alone doesn't prove that they left.
                    if (socket.state() != QAbstractSocket::ConnectedState)
                        throw EAppError(socket.errorString());
                }
            };
            try {
                sendAll(QStringLiteral("file %1 %2\r\n").arg(size).arg(digest).toLatin1());
                // Computing the MD5 read the file to its end; without going back the loop below
                // would send nothing.
                file.seek(0);
                qint64 sent = 0;
                while (!file.atEnd()) {
                    // The last block is shorter: 150000 bytes go out as 65536, 65536 and 18928.
                    const QByteArray block = file.read(64 * 1024);
                    sendAll(block);
                    sent += block.size();
                    FileProgress(sent);
                }
                DiscardIncoming(*this, socket, mReadTimeOut);
            } catch (const std::exception& error) {
                ShowInfoMessage(QString::fromUtf8(error.what()));
                // A cancel ends up here too, through the closed socket or the failed wait, but
                // isn't recorded as an error.
                if (!Stopped())
                    mLastError = ipErrorSendFile;
            }
            mStatus = isConnected;
            if (!Stopped()) {
                SetMessage(Text("striPhoneFileSendFinished", "The file was sent."));
                UpdateProgressBar(4);
            }
            SetSubBarVisible(false);
            if (!Stopped()) {
                SetMessage(Text("striPhoneDisconnecting", "Disconnecting..."));
                UpdateProgressBar(5);
                socket.disconnectFromHost();
            } else {
                // A cancel before the send began found no connection to
                // close: close it now, the phone must not wait on it.
                socket.abort();
            }
        }
    }
    RecordDelivery();
    SetMessage(QString());
    ExitProcess();
    mStatus = isIdle;
    if (mLastError != ipNone)
        WriteLog(LastErrorStr());
}

// Expects the total sent so far, not the size of the last block.
void TiPhoneProcess::FileProgress(qint64 bytesWritten)
{
    UpdateProgressBarSub(CeilMiB(bytesWritten));
}

// Can run in the middle of SendFile, from the event handling inside WaitLive. Aborting the socket
// takes it out of the connected state, so the wait in progress ends at once. While the connection
// is still being made the status is neither of the two, and the stop check in WaitLive ends that
// phase.
void TiPhoneProcess::CancelProcess()
{
    TProcess::CancelProcess();
    if (mStatus == isConnected || mStatus == isSending) {
        SetMessage(Text("striPhoneDisconnecting", "Disconnecting..."));
        if (mTCPClient)
            mTCPClient->abort();
    }
}

// The delivery without a network: copies the archive to the given path and then ends just as
// SendFile does. A finished copy counts as delivered, so the next update is compared with it.
void TiPhoneProcess::CopyFile(const QString& destPath)
{
    if (!QFile::exists(ArchivePath())) {
        mLastError = ipErrorFileNotFound;
    } else {
        UpdateProgressBar(3);
        SetMessage(Text("striPhoneCopyingFile", "Copying the file..."));
        if (CopyFileOrFail(ArchivePath(), destPath)) {
            SetMessage(Text("striPhoneFileCopyFinished", "The file was copied."));
            UpdateProgressBar(4);
        } else {
            mLastError = ipErrorFileCreate;
        }
    }
    RecordDelivery();
    SetMessage(QString());
    ExitProcess();
    mStatus = isIdle;
    if (mLastError != ipNone)
        WriteLog(LastErrorStr());
}
