// The add screen's saved state and its barcode input: the searches of each
// tab in files of the local data folder, scanned barcodes searched one
// after another, and the phone-app add queue with its sync worker and the
// web socket that says when the queue changed elsewhere.
#include "online/OnlineTexts.h"
#include "online/cAccountCredentials.h"
#include "online/cImageDownloadThread.h"
#include "online/cKVXBarcodeMeta.h"
#include "online/cKVXScanner.h"
#include "platform/input/AppInput.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ProductInfo.h"
#include "services/ScannerFacade.h"
#include "services/ServiceAddresses.h"
#include "services/cVellorPrefs.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/add/cBarcodeThread.h"
#include "ui/add/fAddFromAlmanexBase.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <utility>

namespace {
// Trace lines go to the log as non-errors, at trace level unless the caller names another.
void Trace(const QString& text, TQZLogLevel level = kLogTrace)
{
    LogMessage(text, false, level, CurrentLogLevel());
}

// A number of a notice; -1 when missing, not a number or negative.
int ReadCount(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // The range is tested before the cast, because a double outside the range of int has no
    // defined result. Zero is a valid count and 3.7 becomes 3. Since -1 lies below each valid
    // count, a missing number never looks newer than the stored one.
    return number < 0 || number > 2147483647.0 ? -1 : int(number);
}
} // namespace

// --- State files ---

QString TfmAddFromAlmanexBase::StateFilePath(const QString& name)
{
    // The folder and the name are joined without a separator, so the folder has to end with one.
    // One call puts both in, so a percent sign in the folder is not taken for a place marker.
    return QStringLiteral("%1%2.xml").arg(GetLocalDataFolder(), name);
}

// Replaces the list with the content of its state file, which comes in two forms: whole searches,
// or bare matches that LoadMatchListFile puts into searches. A missing file, or a readable one
// with neither form, leaves the list empty.
void TfmAddFromAlmanexBase::LoadSearchList(TTesselSearchList& list, const QString& name, bool splitByBarcode)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list.ClearAndFree();
    // The current search may be one of those just freed.
    mCurrentSearch = nullptr;
    const QString path = StateFilePath(name);
    if (QFileInfo(path).isFile()) {
        TXmlDocument document;
        // A file that cannot be read gives an empty element and so ends in the last branch below.
        const TXmlElement root = document.LoadFromFile(path) ? document.DocumentElement() : TXmlElement();
        if (root && root.FirstChildElement(QStringLiteral("search"))) {
            std::vector<std::unique_ptr<TTesselSearch>> loaded;
            for (const TXmlElement& element : root.ChildElements(QStringLiteral("search"))) {
                std::unique_ptr<TTesselSearch> search = list.CreateNew();
                if (!search)
                    continue;
                search->LoadFromXMLNode(element);
                loaded.push_back(std::move(search));
            }
            list.AddAllUnique(std::move(loaded));
        } else if (root && root.FirstChildElement(QStringLiteral("match"))) {
            LoadMatchListFile(splitByBarcode, list, root);
        } else if (!root) {
            // Kept aside so that the next save does not replace it with less,
            // and the screen opens without it.
            const QString aside = path + QStringLiteral(".damaged");
            // QFile::rename does not overwrite, so a damaged file set aside earlier has to go
            // first.
            QFile::remove(aside);
            QFile::rename(path, aside);
            QString message = OnlineText("strDamagedList");
            // The text has two places, filled in order: first the file's own path, then the path
            // it was moved to.
            message.replace(message.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(path));
            message.replace(message.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(aside));
            LogMessage(message + QLatin1Char(' ') + document.ErrorText(), false, kLogError, CurrentLogLevel());
            ShowLogMessage(message, true, 0);
        }
    }
    QApplication::restoreOverrideCursor();
}

// Reads bare matches into searches. With splitByBarcode each run of neighbouring matches with the
// same barcode gets its own search, otherwise one search holds them all.
void TfmAddFromAlmanexBase::LoadMatchListFile(bool splitByBarcode, TTesselSearchList& list, const TXmlElement& root)
{
    const auto newSearch = [&list]() -> TTesselSearch* {
        std::unique_ptr<TTesselSearch> search = list.CreateNew();
        if (!search)
            return nullptr;
        search->SetSuccess(false);
        // The file's results were found by a search once.
        search->SetSearched(true);
        // Ownership passes to the list, while the raw pointer stays in use for adding matches.
        TTesselSearch* raw = search.release();
        list.AddDuplicate(raw);
        return raw;
    };
    TTesselSearch* search = newSearch();
    if (!search)
        return;
    QString previousBarcode;
    const TLogCallback log = [this](const QString& m, bool e, int c) { ShowLogMessage(m, e, c); };
    for (const TXmlElement& element : root.ChildElements(QStringLiteral("match"))) {
        std::unique_ptr<TTesselMatch> match = search->CreateMatch(log);
        match->LoadFromXMLNode(element);
        match->UpdateFromMatchXML();
        const QString barcode = match->GetMatchBarcode();
        // A match without a barcode never joins the one before it. Barcodes A, A, B, none, none
        // give four searches: both A together, B, and one for each without. The count test keeps
        // the first match in the search made above.
        if (splitByBarcode && search->GetMatchCount() > 0 && (barcode.isEmpty() || barcode != previousBarcode))
            search = newSearch();
        search->AddMatch(match);
        previousBarcode = barcode;
    }
}

void TfmAddFromAlmanexBase::SaveSearchList(const TTesselSearchList& list, const QString& name)
{
    QString error;
    // A list that cannot be kept is said, not lost silently.
    if (!list.SaveToXml(StateFilePath(name), error))
        ShowLogMessage(QStringLiteral("The results could not be saved to %1: %2")
                           .arg(QDir::toNativeSeparators(StateFilePath(name)), error),
                       true, 0);
}

// The barcode tab has its own path because its list comes with sync numbers, an owner and a
// socket. The other tabs only read their file.
void TfmAddFromAlmanexBase::LoadResults()
{
    if (IsBarcodeTab()) {
        LoadBarcodeQueue();
    } else if (TTesselSearchList* list = GetCurrentSearchList()) {
        LoadSearchList(*list, QStringLiteral("results"), false);
    }
}

void TfmAddFromAlmanexBase::SaveResults()
{
    if (IsBarcodeTab()) {
        SaveBarcodeQueue();
    } else if (TTesselSearchList* list = GetCurrentSearchList()) {
        SaveSearchList(*list, QStringLiteral("results"));
    }
}

// --- Scanners ---

void TfmAddFromAlmanexBase::RegisterScannerHotKey()
{
    if (!mHotKey)
        mHotKey = new TAppHotKey;
    // Asked first whether it is registered, so calling this again does not register the key twice.
    mHotKeyRegistered = mHotKey->IsRegistered()
        || mHotKey->Register(this, 123, QKeySequence(Qt::ALT | Qt::Key_F10), [this](int) { HotKeyPressed(); });
    if (!mHotKeyRegistered)
        ShowLogMessage(QStringLiteral("The scanner key Alt+F10 could not be registered."), true, 0);
    if (!mWedgeHook) {
        mWedgeHook = new TAppKeyboardHook;
        // Key releases are never claimed. For a press, the answer of HandleWedgeKey tells the hook
        // whether the key was used up.
        mWedgeHook->Install([this](const THookedKey& key) {
            return key.pressed && HandleWedgeKey(key.key, key.text);
        });
    }
    EnableScannerCallback();
}

void TfmAddFromAlmanexBase::FindScannerClick()
{
    if (AskYesNo(QStringLiteral("Connect your barcode scanner, then click Yes to look for it.")) != mrYes)
        return;
    TScannerFacade* scanner = GlobalScannerFacade();
    if (scanner) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A quick re-activation that configures what it finds.
        scanner->Activate(true);
        QApplication::restoreOverrideCursor();
    }
    if (!scanner || !scanner->Connected()) {
        ShowInfoMessage(QStringLiteral("No barcode scanner was found."));
        // Called in this case as well, because the search may have lost a scanner that was
        // connected before; the timer is then stopped.
        EnableScannerCallback();
        return;
    }
    static const char* const kNames[] = {"None", "Flic", "Opticon OPN", "CueCat", "HID Barcode", "Webcam", "Multiple"};
    const int type = scanner->ScannerType();
    // A type outside the table is named like the first entry, so an unknown number cannot read
    // past the array.
    const QString name = QString::fromLatin1(type >= 0 && type < int(std::size(kNames)) ? kNames[type] : kNames[0]);
    ShowInfoMessage(QStringLiteral("A %1 scanner was found and is active.").arg(name));
    if (Prefs)
        Prefs->SetScannerDetected(true);
    EnableScannerCallback();
}

// Brings the callback and the timer in line with the scanner's present state, so it is called
// after each step that may connect or lose one.
void TfmAddFromAlmanexBase::EnableScannerCallback()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (scanner && scanner->Connected()) {
        // The scanner object is shared by the program and may outlive this screen, so the callback
        // checks the flag before it touches the screen.
        std::weak_ptr<bool> alive = mAlive;
        scanner->SetCallBack([this, alive] {
            if (!alive.expired())
                ProcessBarcodes();
        });
        tiScanner.start();
    } else {
        tiScanner.stop();
    }
}

// Undoes RegisterScannerHotKey and the callback. The pointers are reset after deletion, so a
// second call does no harm and a later registration creates them anew.
void TfmAddFromAlmanexBase::UnregisterScanner()
{
    if (mHotKey) {
        mHotKey->Unregister();
        delete mHotKey;
        mHotKey = nullptr;
    }
    if (mWedgeHook) {
        mWedgeHook->Remove();
        delete mWedgeHook;
        mWedgeHook = nullptr;
    }
    mHotKeyRegistered = false;
    tiScanner.stop();
    if (TScannerFacade* scanner = GlobalScannerFacade()) {
        // The scan being searched is in the barcode tab already: left in the
        // list, the main window would hand it to a new add screen at once.
        if (mProcessingBarcodes && !scanner->Barcodes().isEmpty())
            scanner->Barcodes().removeFirst();
        scanner->SetCallBack({});
        scanner->DisconnectScanner(stWebcam);
        scanner->SetScanning(this, false);
    }
}

void TfmAddFromAlmanexBase::HotKeyPressed()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    // The key is ignored unless this window is the active one.
    if (!scanner || !isActiveWindow())
        return;
    scanner->StartWedgeScan(this);
    EnableScannerCallback();
}

// True means the key belonged to a scan and goes no further; false lets it reach the focused
// control. Keys are taken only while a scan is running for this screen.
bool TfmAddFromAlmanexBase::HandleWedgeKey(int key, const QString& text)
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (!scanner || !scanner->IsScanning(this))
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Scanning ends before the input is evaluated, so the keys that follow are ordinary typing
        // again even if the scan turns out unusable.
        scanner->SetScanning(this, false);
        QString result;
        if (scanner->GoCat(result)) {
            if (!result.isEmpty())
                ShowLogMessage(result, false, 0);
            // With a connected scanner the callback and the timer are there to start the
            // processing. Without one it has to be started here.
            if (!scanner->Connected())
                ProcessBarcodes();
        } else {
            ShowLogMessage(result, true, 0);
        }
        return true;
    }
    // Keys that produce no text, such as Shift or the arrows, are not part of a scan.
    if (text.isEmpty())
        return false;
    const char character = text.at(0).toLatin1();
    scanner->AddCatPoop(character);
    Trace(QStringLiteral("AddCatPoop addItem: %1").arg(text.at(0)));
    return true;
}

// One entry for each search in list order, with repeated and empty barcodes kept, so positions
// match those of the list.
QStringList TfmAddFromAlmanexBase::BarcodeSearchCodes() const
{
    QStringList names;
    if (mBarcodeList)
        for (int i = 0; i < mBarcodeList->Count(); ++i)
            names << mBarcodeList->getSearch(i)->GetSearchBarcode();
    return names;
}

// Starts the chain of barcode searches, but only from idle. The status set here turns away further
// calls, from the timer or the callback, until EndProcessBarcodes sets it back to idle.
void TfmAddFromAlmanexBase::ProcessBarcodes()
{
    Trace(QStringLiteral("TfmAddFromAlmanexBase.ProcessBarcodes"));
    if (mStatus != acIdle || mClosed)
        return;
    TScannerFacade* scanner = GlobalScannerFacade();
    if (!scanner || scanner->Barcodes().isEmpty())
        return;
    SetStatus(acProcessingBarcodes);
    ProcessNextBarcode();
}

void TfmAddFromAlmanexBase::ProcessNextBarcode()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (!scanner || scanner->Barcodes().isEmpty())
        return;
    Trace(QStringLiteral("TfmAddItem.ProcessBarcodes - barcodes found"));
    mProcessingBarcodes = true;
    // The barcode stays first in the scanner's list while it is searched. UnregisterScanner counts
    // on that when the screen closes in the middle of a search.
    SearchBarcode(scanner->Barcodes().first());
}

void TfmAddFromAlmanexBase::SearchBarcode(const QString& barcode)
{
    btSearch->setText(GetSearchButtonCaption());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tab is switched first because the current search list depends on it; asked earlier, it
    // could be the list of another tab.
    SelectBarcodeTab();
    if (GetCurrentSearchList()) {
        QString plain = barcode;
        // Printed barcodes are often grouped: "9 781234 567897" is searched as "9781234567897".
        plain.remove(QLatin1Char(' '));
        StartSearch(plain);
    }
    QApplication::restoreOverrideCursor();
}

// Closes a run of scans. The status turns idle last, so no new run can start while the first
// result is being selected and the queue saved.
void TfmAddFromAlmanexBase::EndProcessBarcodes()
{
    mProcessingBarcodes = false;
    if (TScannerFacade* scanner = GlobalScannerFacade())
        scanner->Barcodes().clear();
    if (Prefs && Prefs->BarcodeSound())
        PlayBarcodeSound();
    SelectFirstResult();
    SchedulePreview(GetSelectedMatch());
    RefreshButtons();
    SaveBarcodeQueue();
    SetStatus(acIdle);
}

void TfmAddFromAlmanexBase::PlayBarcodeSound()
{
    QApplication::beep();
}

void TfmAddFromAlmanexBase::ProcessPhoneBarcode()
{
    TPhoneScannerClient* phone = GlobalPhoneScanner();
    if (!phone || phone->ScannedBarcode().isEmpty())
        return;
    const QString barcode = phone->ScannedBarcode();
    // Cleared before the search starts, so another notice during the search does not find the same
    // barcode again.
    phone->ClearBarcode();
    SearchBarcode(barcode);
}

// A click on a row whose barcode was not recognised lets the user add the item by hand. If that
// succeeds, the search leaves the list and the results are saved.
void TfmAddFromAlmanexBase::lbResultsRowLeftUp(int row, const QPoint& pos)
{
    TResultListItem* node = RowNode(row);
    if (!node || !IsUnknownBarcodeItem(node) || !node->Search() || mStatus != acIdle)
        return;
    // A click on the remove badge is not meant for the row and must not start an entry.
    if (IsBarcodeTab()) {
        if (RemoveBadgeRect(row).contains(pos))
            return;
    }
    SetAddCollectionStatus(csInCollection);
    // Set for HandleUnknownBarcode and reset on each way out, so it cannot go on pointing to a
    // removed search.
    mCurrentSearch = node->Search();
    if (HandleUnknownBarcode()) {
        EditAddedItem();
        if (TTesselSearchList* list = GetCurrentSearchList()) {
            // The rows refer to the search: they go before it does.
            if (mResultListRoot)
                mResultListRoot->SetListInvalid();
            ClearResultList();
            TTesselSearch* handled = mCurrentSearch;
            list->Remove(handled);
        }
        mCurrentSearch = nullptr;
        RebuildAndShow(true);
        SaveResults();
        SelectFirstResult();
    }
    mCurrentSearch = nullptr;
}

// --- The phone queue ---

QString TfmAddFromAlmanexBase::GetQueueName() const
{
    // Outgoing socket messages carry this name, and incoming sync notices with another name are
    // ignored.
    return CollectionItemTag();
}

QString TfmAddFromAlmanexBase::GetQueueSyncUrl() const
{
    return AddQueueSyncUrl();
}

// Only two known and different users count as a mismatch. When nobody is signed in, or the stored
// queue names no user, the queue is taken as one's own.
bool TfmAddFromAlmanexBase::IsQueueOwner() const
{
    const QString user = ProgramAccount().GetUser();
    const QString owner = mKvxBarcodeMeta->User();
    return user.isEmpty() || owner.isEmpty() || user == owner;
}

void TfmAddFromAlmanexBase::LoadBarcodeQueue()
{
    // The sync data is read first because the owner test below takes the stored user from it.
    QString error;
    if (!mKvxBarcodeMeta->LoadSyncMeta(error))
        ShowLogMessage(error, true, 0);
    // A list that already holds searches is kept, so coming back to the tab does not replace it
    // with the older file. The stored queue of another user is not loaded, and its sync data is
    // cleared with it.
    if (mBarcodeList->Count() == 0) {
        if (IsQueueOwner())
            LoadSearchList(*mBarcodeList, GetBarcodeListName(), true);
        else
            mKvxBarcodeMeta->ClearMeta();
    }
    StartBarcodeSync();
    OpenQueueSocket();
    // Has no effect while the socket is still connecting; the connected handler then sends the
    // same message.
    SendSwitchMode(QStringLiteral("queue"));
}

void TfmAddFromAlmanexBase::SaveBarcodeQueue()
{
    if (!mKvxBarcodeMeta || !mBarcodeList)
        return;
    // Saved together, because the sync data describes the state of this very list.
    mKvxBarcodeMeta->SaveSyncMeta();
    SaveSearchList(*mBarcodeList, GetBarcodeListName());
}

void TfmAddFromAlmanexBase::StartBarcodeSync()
{
    // A sync runs only while the barcode tab shows its list and an access token is there.
    if (mClosed || GetCurrentSearchList() != mBarcodeList.get() || ProgramAccount().GetKvxScannerAccessToken().isEmpty())
        return;
    if (mBarcodeThread) {
        // Mended: a running sync is not cut for the next one. Cut, it could
        // lose the number the service gave an insert on the wire, and the
        // next run would send the barcode again. It finishes, its outcome is
        // applied, and the next run starts from there.
        mBarcodeSyncAgain = true;
        return;
    }
    ShowLogMessage(AddText("strSyncingBarcodes"), false, 0);
    // The run may end after the screen has closed, so both callbacks check the flag. The first
    // applies the outcome, the second ends the bookkeeping for the thread.
    std::weak_ptr<bool> alive = mAlive;
    mBarcodeThread = TBarcodeThread::Start(
        *mBarcodeList, *mKvxBarcodeMeta, GetQueueSyncUrl(),
        [this, alive](bool refresh, bool trigger, int noticeUsn) {
            if (!alive.expired())
                BarcodeSyncDone(refresh, trigger, noticeUsn);
        },
        [this, alive](TBarcodeThread* thread) {
            if (!alive.expired())
                BarcodeThreadTerminated(thread);
        });
}

// A soft abort keeps the pointer until the thread reports its end, so a new sync still waits for
// it. A hard abort drops the pointer at once and a new sync may start; the old thread's later
// report no longer matches and changes nothing.
void TfmAddFromAlmanexBase::AbortBarcodeSync(bool hard)
{
    if (!mBarcodeThread)
        return;
    mBarcodeThread->Abort(hard);
    if (hard)
        mBarcodeThread = nullptr;
}

void TfmAddFromAlmanexBase::BarcodeSyncDone(bool refresh, bool triggerSync, int noticeUsn)
{
    // Each finished sync is also a chance to bring back a socket that was closed meanwhile.
    OpenQueueSocket();
    if (triggerSync)
        SendSyncCommand(noticeUsn);
    // Rows are rebuilt only while the barcode tab is shown, since the result list may belong to
    // another tab by now. The queue is saved in either case.
    if (refresh && GetCurrentSearchList() == mBarcodeList.get()) {
        ClearResultList();
        RebuildAndShow(true);
        SelectFirstResult();
        SchedulePreview(GetSelectedMatch());
        RefreshButtons();
    }
    SaveBarcodeQueue();
}

void TfmAddFromAlmanexBase::BarcodeThreadTerminated(TBarcodeThread* thread)
{
    if (!thread->Aborted()) {
        // A run without an error sends an empty text, which takes the syncing message off the
        // line. An aborted run leaves the line alone.
        if (!thread->ErrorMessage().isEmpty())
            ShowLogMessage(thread->ErrorMessage(), true, 0);
        else
            ShowLogMessage(QString(), false, 0);
    }
    // A late report from a hard-aborted thread stops here, so it cannot clear the pointer of the
    // sync that followed it.
    if (mBarcodeThread != thread)
        return;
    // The pointer has to be null before the next start, or StartBarcodeSync would only note the
    // wish again. The wish is cleared in the same step that reads it, so one request leads to one
    // further run.
    mBarcodeThread = nullptr;
    if (std::exchange(mBarcodeSyncAgain, false))
        StartBarcodeSync();
}

QString TfmAddFromAlmanexBase::QueueSocketAddress() const
{
    // The phone client's address form: the token as a query value and the
    // client identification the service expects.
    return KVXScanner::SocketAddress(ProgramAccount().GetKvxScannerAccessToken());
}

void TfmAddFromAlmanexBase::OpenQueueSocket()
{
    if (mClosed || ProgramAccount().GetKvxScannerAccessToken().isEmpty())
        return;
    // The socket and its handlers are made once and used again. Making them at each call would
    // connect the handlers several times and handle each message as often.
    if (!ipwWebSocket) {
        ipwWebSocket = KVXScanner::CreateSocket(this);
        // The mode message sent before the socket was up is sent now.
        connect(ipwWebSocket, &QWebSocket::connected, this, [this] {
            if (GetCurrentSearchList() == mBarcodeList.get())
                SendSwitchMode(QStringLiteral("queue"));
        });
        connect(ipwWebSocket, &QWebSocket::textMessageReceived, this,
                [this](const QString& text) { ipwWebSocketDataIn(text); });
        // A failed connect leaves the queue working without notices.
        connect(ipwWebSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
            Trace(QStringLiteral("Queue socket: %1").arg(ipwWebSocket->errorString()));
        });
    }
    // A socket that is connected, connecting or closing is left alone, so this method may be
    // called freely after each sync.
    if (ipwWebSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    const QString address = QueueSocketAddress();
    // Re-checked here: a plain socket carries the token in the clear, so
    // it goes to the loopback host only.
    if (!IsAllowedSocketUrl(address)) {
        // The address contains the access token, so it goes to the log only in masked form.
        Trace(QStringLiteral("Queue socket refused: %1").arg(MaskAccessToken(address)));
        return;
    }
    const QUrl url(address);
    Trace(QStringLiteral("Queue socket open: %1").arg(MaskAccessToken(address)), kLogStep);
    ipwWebSocket->open(url);
}

// Tells the service which state the queue has now reached. Without a connection the message is
// dropped, not kept for later.
void TfmAddFromAlmanexBase::SendSyncCommand(int usn)
{
    if (!ipwWebSocket || ipwWebSocket->state() != QAbstractSocket::ConnectedState)
        return;
    KVXScanner::TJsonMembers message;
    message.Add(QStringLiteral("command"), QStringLiteral("sync"))
        .Add(QStringLiteral("queue"), GetQueueName())
        .Add(QStringLiteral("usn"), usn)
        .Add(QStringLiteral("clearcount"), mKvxBarcodeMeta->ClearCount());
    ipwWebSocket->sendTextMessage(message.ToText());
}

void TfmAddFromAlmanexBase::SendSwitchMode(const QString& mode)
{
    if (!ipwWebSocket || ipwWebSocket->state() != QAbstractSocket::ConnectedState)
        return;
    KVXScanner::TJsonMembers message;
    message.Add(QStringLiteral("command"), QStringLiteral("switchmode"))
        .Add(QStringLiteral("mode"), mode)
        .Add(QStringLiteral("queue"), GetQueueName());
    ipwWebSocket->sendTextMessage(message.ToText());
}

// Handles two kinds of message: a count of connected phone apps, and a notice that this queue
// changed. The notice only starts a sync; no queue data is taken from the message itself.
void TfmAddFromAlmanexBase::ipwWebSocketDataIn(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ShowLogMessage(AddText("strUnexpectedMessage"), true, 0);
        return;
    }
    const QJsonObject object = document.object();
    const int buddies = ReadCount(object, QStringLiteral("buddies"));
    // Zero is a real count and is shown as none connected. Only a message without a usable count
    // goes on to the sync test.
    if (buddies >= 0) {
        ShowBuddyState(buddies);
        return;
    }
    if (object.value(QStringLiteral("queue")).toString() != GetQueueName()
        || object.value(QStringLiteral("command")).toString() != QLatin1String("sync"))
        return;
    const int usn = ReadCount(object, QStringLiteral("usn"));
    const int clearCount = ReadCount(object, QStringLiteral("clearcount"));
    // Either number being behind is enough. With own numbers 12 and 2, a notice of 12 and 3 starts
    // a sync, while 12 and 2 does not, so hearing of a state already reached causes no further
    // run.
    if (mKvxBarcodeMeta->USN() < usn || mKvxBarcodeMeta->ClearCount() < clearCount)
        StartBarcodeSync();
}

void TfmAddFromAlmanexBase::ShowBuddyState(int count)
{
    mScannerImageIndex = count < 1 ? 1 : 2;
    cmdKVXScanner->setToolTip(count < 1 ? QStringLiteral("No phone app connected")
                                        : QStringLiteral("%1 phone app(s) connected").arg(count));
}

// --- Removing queue results ---

void TfmAddFromAlmanexBase::DeleteSelectedResults()
{
    if (!IsBarcodeTab())
        return;
    std::vector<TResultListItem*> items;
    for (int row : lbResults->SelectedRows())
        if (TResultListItem* node = RowNode(row); node && !IsReportItem(node))
            items.push_back(node);
    ConfirmRemoveResults(items);
}

void TfmAddFromAlmanexBase::ConfirmRemoveResults(const std::vector<TResultListItem*>& items)
{
    if (!IsBarcodeTab() || items.empty())
        return;
    if (AskQuestion(AddTextFormat("strRemoveFromQueue", {QString::number(items.size())})) != mrYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The list's state is saved before the rows change and restored after the rebuild, since the
    // rebuild replaces the rows it was taken from.
    SaveListState(true);
    // Empties the preview first, so that it no longer refers to a match that is about to be freed.
    ShowPreview(nullptr);
    RemoveResultItems(items, false);
    RebuildAndShow(false);
    RestoreListState(true, true);
    SchedulePreview(GetSelectedMatch());
    // Saved only after the removal, so the file does not bring the removed results back at the
    // next start.
    SaveResults();
    RefreshButtons();
    QApplication::restoreOverrideCursor();
}

// Works in two passes: the rows are first cut loose from their matches and searches, then these
// are removed from the list. Done in one pass, rows not yet visited could still point to something
// freed.
void TfmAddFromAlmanexBase::RemoveResultItems(const std::vector<TResultListItem*>& items, bool withSiblings)
{
    std::vector<TTesselMatch*> matches;
    const auto collect = [&matches](TResultListItem* node) {
        for (const auto& child : node->Children())
            if (child->Match()) {
                matches.push_back(child->Match());
                // Resetting the pointer also keeps a match from being collected twice when both a
                // parent row and its child are selected.
                child->SetMatch(nullptr);
                child->SetSearch(nullptr);
            }
        if (node->Match()) {
            matches.push_back(node->Match());
            node->SetMatch(nullptr);
        }
        node->SetSearch(nullptr);
    };
    for (TResultListItem* node : items) {
        TResultListItem* parent = node->Parent();
        // With siblings the whole group goes: for one of three rows under a result, all three are
        // collected through their parent. Without, only the row itself and its children are.
        if (withSiblings && parent && parent != mResultListRoot.get() && IsQueueResultItem(parent))
            collect(parent);
        else if (IsQueueResultItem(node))
            collect(node);
    }
    TTesselSearchList* list = GetCurrentSearchList();
    if (!list)
        return;
    // Only the search that held the match goes, and only once it is empty:
    // other empty searches (barcodes not searched yet) stay in the queue.
    for (TTesselMatch* match : matches) {
        const auto& searches = list->Searches();
        const auto holder = std::find_if(searches.begin(), searches.end(),
                                         [match](TTesselSearch* search) { return search->IndexOf(match) >= 0; });
        // A match that no search holds any more is passed over.
        if (holder == searches.end())
            continue;
        TTesselSearch* search = *holder;
        search->RemoveMatch(match);
        if (search->GetMatchCount() > 0)
            continue;
        // Only a search with a number above zero is noted for deletion at the service. The number
        // is read here because the search is removed a few steps later.
        if (search->KVXBarcodeID() > 0)
            mKvxBarcodeMeta->SyncDeleteList().append(QString::number(search->KVXBarcodeID()));
        // Reset before the removal, so the current search does not point to one that has left the
        // list.
        if (search == mCurrentSearch)
            mCurrentSearch = nullptr;
        list->Remove(search);
    }
    // While syncs are held, the wish is only noted, so removing several results in a row does not
    // start a sync for each.
    if (mHoldBarcodeSync) {
        // One sync afterwards; a running one keeps the ids just added to
        // the delete list when it hands its outcome back.
        mBarcodeSyncHeld = true;
    } else {
        StartBarcodeSync();
    }
}
