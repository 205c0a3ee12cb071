// The custom slab-label list of the comic module: downloaded at most about
// once a day, cached in the local data folder and loaded into the open
// collection's list.
#include "global/dGlobal.h"

#include "model/cKVXCustomLabel.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/Errors.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"
#include "services/cAsyncHTTPThread.h"
#include "services/cComicPrefs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTextStream>

namespace {
const QString kListTag = QStringLiteral("customlabellist");
const QString kItemTag = QStringLiteral("customlabel");

QString UnreadableReplyText()
{
    return QStringLiteral("The custom label list could not be downloaded.");
}
} // namespace

QString TdmGlobal::CustomLabelListFileName()
{
    // The local data folder of the online features.
    return GetLocalAppDataProductFolder() + QStringLiteral("customlabellist.xml");
}

QString TdmGlobal::CustomLabelListUrl()
{
    return ServiceBase(TServiceHost::XmlService) + QStringLiteral("/customlabellist.php");
}

TKVXCustomLabelList* TdmGlobal::CustomLabelList() const
{
    TRootItem* root = CurrentRoot();
    return root ? root->GetCustomLabelList() : nullptr;
}

bool TdmGlobal::ReadCustomLabelDocument(const QString& pXML, QString& pLogMessage, bool requireListRoot)
{
    TKVXCustomLabelList* list = CustomLabelList();
    if (!list)
        return false;
    // Parsed before the list is touched: a text that cannot be read leaves
    // the labels the user has.
    TXmlDocument document;
    if (!document.LoadFromString(pXML)) {
        pLogMessage = document.ErrorText();
        return false;
    }
    const TXmlElement root = document.DocumentElement();
    if (requireListRoot && root.TagName() != kListTag) {
        pLogMessage = QStringLiteral("The reply is no custom label list.");
        return false;
    }
    try {
        list->LoadDataListFromXMLNode(root, kItemTag, true);
    } catch (const std::exception& error) {
        pLogMessage = QString::fromUtf8(error.what());
    }
    return true;
}

void TdmGlobal::BuildCustomLabelist(const QString& pXML, QString& pLogMessage)
{
    if (pXML.isEmpty())
        return;
    ReadCustomLabelDocument(pXML, pLogMessage, false);
}

void TdmGlobal::LoadCustomLabelList(QString& pLogMessage)
{
    const QString path = CustomLabelListFileName();
    if (!QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        pLogMessage = file.errorString();
        return;
    }
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    while (!stream.atEnd())
        lines.append(stream.readLine());
    BuildCustomLabelist(lines.join(QLatin1Char('\n')), pLogMessage);
}

void TdmGlobal::SaveCustomLabelList()
{
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(kListTag);
    if (TKVXCustomLabelList* list = CustomLabelList())
        list->AddRefListToXMLNode(root, kItemTag, 0);
    // UTF-8 without byte-order mark and without declaration.
    QByteArray bytes = document.ToBytes(true);
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        bytes.remove(0, end + 2);
        while (bytes.startsWith('\n') || bytes.startsWith('\r'))
            bytes.remove(0, 1);
    }
    const QString path = CustomLabelListFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EAppError(QStringLiteral("Cannot save \"%1\". %2").arg(path, file.errorString()));
}

void TdmGlobal::RefreshCustomLabelList(TCustomLabelCallback pCallBack)
{
    if (mCustomLabelThread)
        return;
    const bool synchronous = !pCallBack;
    mCustomLabelCallback = std::move(pCallBack);
    auto* thread = new TAsyncHTTPThread(
        CustomLabelListUrl(), nullptr, synchronous ? kCustomLabelSyncTimeOut : kCustomLabelTimeOut, false, false, 3,
        this, [this](const QString& reply) { CustomLabelListDownloaded(reply); });
    // The module owns the thread object; it is released when the thread
    // has ended, never from inside the completion.
    thread->setParent(this);
    mCustomLabelThread = thread;
    QPointer<TAsyncHTTPThread> watched(thread);
    connect(thread, &QThread::finished, this, [this, watched] {
        if (watched)
            CustomLabelThreadFinished(watched);
    }, Qt::QueuedConnection);
    // The thread may have ended before the connection was made.
    if (thread->isFinished())
        QMetaObject::invokeMethod(this, [this, watched] {
            if (watched)
                CustomLabelThreadFinished(watched);
        }, Qt::QueuedConnection);

    if (!synchronous)
        return;
    // The collection opens after this: wait for the list, but never long.
    const QDeadlineTimer deadline(mCustomLabelSyncWaitMs);
    while (mCustomLabelThread == thread && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (mCustomLabelThread == thread)
            QThread::msleep(2);
    }
    if (mCustomLabelThread == thread) {
        LoadCachedListWhenEmpty();
        LogMessage(QStringLiteral("Custom label list: download still running, the collection opens without waiting"),
                   false, kLogStep, CurrentLogLevel());
    }
}

void TdmGlobal::LoadCachedListWhenEmpty()
{
    // A collection opened while the list is due gets no labels from the
    // file; when the download brings none, the last copy serves.
    TKVXCustomLabelList* list = CustomLabelList();
    if (!list || list->Count() > 0)
        return;
    QString ignored;
    LoadCustomLabelList(ignored);
}

void TdmGlobal::CustomLabelListDownloaded(const QString& pResponse)
{
    QString logMessage;
    if (ReadCustomLabelDocument(pResponse, logMessage, true)) {
        try {
            SaveCustomLabelList();
        } catch (const EAppError& error) {
            logMessage = error.message();
        }
        if (ComicPrefs)
            ComicPrefs->SetLastCustomLabelRefresh(NowDateTime());
    } else {
        if (logMessage.isEmpty())
            logMessage = UnreadableReplyText();
        LoadCachedListWhenEmpty();
    }
    TCustomLabelCallback callback = std::move(mCustomLabelCallback);
    mCustomLabelCallback = nullptr;
    mCustomLabelThread = nullptr;
    if (callback)
        callback(logMessage);
}

void TdmGlobal::CustomLabelThreadFinished(TAsyncHTTPThread* thread)
{
    // A download that brought no reply still ends the refresh: the list, the
    // file and the refresh time stay, and a later refresh may run.
    if (mCustomLabelThread == thread) {
        LoadCachedListWhenEmpty();
        TCustomLabelCallback callback = std::move(mCustomLabelCallback);
        mCustomLabelCallback = nullptr;
        mCustomLabelThread = nullptr;
        if (callback)
            callback(UnreadableReplyText());
    }
    thread->deleteLater();
}
