/*
 * Writes the items of a list as XML, either into a document in memory or straight to a file.
 * BuildItemsDocument fills mXmlDocument with the whole tree, while WriteItemsXml streams the same
 * structure to a device and holds only one part as a document at a time. Both take their bounds
 * from TItemRange::Of and let the root and the items fill their own elements. DoCreateXML runs the
 * file export: Init must succeed first, then WriteItemsXmlFile wraps the stream in a file that
 * replaces the old one only on success. Write failures travel as EDataWrite up to DoCreateXML,
 * which shows them.
 */
#include "output/cXmlProcess.h"

#include "model/DataErrors.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "output/OutputTexts.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QSaveFile>
#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <functional>

namespace {
constexpr qsizetype kFlushThreshold = 1024 * 1024;
const QByteArray kLineBreak = QByteArrayLiteral("\r\n");

// An element saved alone with indentation: the working document's text
// without its declaration, so the parts join into one document.
QByteArray ElementText(const TXmlDocument& document)
{
    // Line breaks at both ends are trimmed, since the caller adds its own between parts. The
    // remaining line feeds become CR LF to match the lines WriteItemsXml writes by hand.
    QByteArray text = document.ToBytes(true);
    if (text.startsWith("<?xml")) {
        const qsizetype end = text.indexOf("?>");
        text.remove(0, end + 2);
    }
    while (text.startsWith('\n') || text.startsWith('\r'))
        text.remove(0, 1);
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    text.replace("\n", kLineBreak);
    return text;
}

QByteArray AttributeText(const QString& value)
{
    // The value goes between double quotes in a tag built by hand, so markup characters and double
    // quotes must become entities: A & "B" gives A &amp; &quot;B&quot;.
    return XmlCharactersOnly(value).toHtmlEscaped().toUtf8();
}

// Around the writing of one document: the root keeps what its items share.
struct TItemsScope {
    TRootItem& root;
    explicit TItemsScope(TRootItem& r) : root(r) { root.BeginItemsXMLDocument(); }
    // Being a destructor, this also ends the root's document state when adding an item throws.
    ~TItemsScope() { root.EndItemsXMLDocument(); }
};

void SaveDebugCopy(const TXmlDocument& document, const QString& fileName)
{
    if (!Prefs || !Prefs->WriteDebugFiles())
        return;
    QFile file(QDir(Prefs->DebugFilesFolder()).filePath(fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(document.ToBytes(true));
}
} // namespace

// Both ends are inclusive, and {0, -1} makes the callers' loops run zero times. A -1 at either end
// selects everything, so (10, 4, -1) gives 0 to 9. Other values are clamped and put in order: (10,
// 12, 3) becomes 9 and 3, then 3 to 9.
TItemRange TItemRange::Of(int count, int first, int last)
{
    if (count <= 0)
        return {0, -1};
    if (first == -1 || last == -1)
        return {0, count - 1};
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, 0, count - 1);
    if (last < first)
        std::swap(first, last);
    return {first, last};
}

QString GeneratingXmlText(int done, int total)
{
    return FillNumbers(OutputText(QStringLiteral("IDS_16"), QStringLiteral("Generating XML (%d of %d items completed)")),
                         {done, total});
}

TXmlProcess::TXmlProcess(QObject* ownerForm, TRootItem* root)
    : TProcess(ownerForm), mRoot(root), mXmlDocument(std::make_unique<TXmlDocument>()),
      mXslProcessor(std::make_unique<TXsltProcessor>())
{
}

// Defined here, where TXmlDocument and TXsltProcessor are complete types, as unique_ptr requires
// for deleting them.
TXmlProcess::~TXmlProcess() = default;

bool TXmlProcess::Init()
{
    if (!mList || !mRoot)
        return false;
    SetMaxValue(mList->Count());
    SetCaption(OutputText(QStringLiteral("IDS_8"), QStringLiteral("Export to XML")));
    return true;
}

// Needs a root, but a missing list is allowed and leaves the list element empty. The previous
// content of mXmlDocument is dropped, so elements taken from an earlier build must not be used
// afterwards.
void TXmlProcess::BuildItemsDocument(bool useSubBar, int first, int last)
{
    const TItemRange range = TItemRange::Of(mList ? mList->Count() : 0, first, last);
    if (useSubBar) {
        SetSubShowPercentage(true);
        SetMaxValueSub(range.Count());
        UpdateProgressBarSub(0);
    } else {
        SetShowPercentage(true);
        SetMaxValue(range.Count());
        UpdateProgressBar(0);
    }
    mXmlDocument->Clear();
    TItemsScope scope(*mRoot);
    const QString tag = mRoot->getXMLItemTag();
    TXmlElement info = mXmlDocument->CreateDocumentElement(tag + QStringLiteral("info"));
    info.SetAttribute(QStringLiteral("creationdate"), ItemsXmlCreationDate());
    TXmlElement texts = info.AppendChild(QStringLiteral("localizedtemplatetexts"));
    mRoot->AddTemplateTextsToXMLNode(texts);
    TXmlElement metadata = info.AppendChild(tag + QStringLiteral("metadata"));
    mRoot->AddMetaDataToXMLNode(metadata);
    TXmlElement list = info.AppendChild(tag + QStringLiteral("list"));
    for (int index = range.first; index <= range.last; ++index) {
        TXmlElement element = list.AppendChild(tag);
        mList->getItem(index)->AddToXMLNode(element, 0);
        // Called when the item has filled its element, so the hook sees the finished content.
        ItemElementAdded(element);
        const QString message = GeneratingXmlText(index - range.first + 1, range.Count());
        if (useSubBar) {
            SetMessageSub(message);
            UpdateProgressBarSub(index);
        } else {
            SetMessage(message);
            UpdateProgressBar(index);
        }
    }
    SaveDebugCopy(*mXmlDocument, QStringLiteral("export.xml"));
}

void TXmlProcess::WriteItemsXml(QIODevice& device, int first, int last)
{
    const TItemRange range = TItemRange::Of(mList ? mList->Count() : 0, first, last);
    SetShowPercentage(true);
    QByteArray buffer;
    // Collects up to 1 MiB before writing, so small items do not each cost a device write. A short
    // write counts as a failure, and the throw ends the export.
    const auto flush = [&device, &buffer](bool always) {
        if (!always && buffer.size() <= kFlushThreshold)
            return;
        errno = 0;
        if (device.write(buffer) != buffer.size())
            throw EDataWrite(DeviceErrorReason(device, errno));
        buffer.clear();
    };
    TXmlDocument part;
    // Each part is the root of a small document that is cleared again once its text is in the
    // buffer, so memory use does not grow with the number of items.
    const auto savePart = [&](const std::function<void(TXmlElement&)>& fill, const QString& tag) {
        TXmlElement element = part.CreateDocumentElement(tag);
        fill(element);
        buffer += ElementText(part) + kLineBreak + kLineBreak;
        part.Clear();
        flush(false);
    };

    // No document scope: the root keeps what its items share (the series'
    // issue runs) until the collection changes, so the file walks the
    // collection once and a file written after an edit shows the edit.
    const QString tag = mRoot->getXMLItemTag();
    buffer += QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kLineBreak;
    // The info and list elements enclose all the parts and never exist as a document, so their
    // tags are written by hand. The closing tags at the end must match them in name and order.
    buffer += "<" + tag.toUtf8() + "info creationdate=\"" + AttributeText(ItemsXmlCreationDate()) + "\">" + kLineBreak;
    savePart([this](TXmlElement& e) { mRoot->AddTemplateTextsToXMLNode(e); }, QStringLiteral("localizedtemplatetexts"));
    savePart([this](TXmlElement& e) { mRoot->AddMetaDataToXMLNode(e); }, tag + QStringLiteral("metadata"));
    buffer += "<" + tag.toUtf8() + "list>" + kLineBreak;
    for (int index = range.first; index <= range.last; ++index) {
        TDataItem* item = mList->getItem(index);
        savePart([item](TXmlElement& e) { item->AddToXMLNode(e, 0); }, tag);
        // Counted within the range: for items 5 to 9, index 7 reads 3 of 5.
        SetMessage(GeneratingXmlText(index - range.first + 1, range.Count()));
        StepProgress();
    }
    buffer += "</" + tag.toUtf8() + "list>" + kLineBreak;
    buffer += "</" + tag.toUtf8() + "info>" + kLineBreak;
    // Writes the remainder, which is usually below the threshold and would otherwise be missing
    // from the file.
    flush(true);
}

void TXmlProcess::WriteItemsXmlFile(const QString& path, int first, int last)
{
    // Written beside the old file and put in its place only when whole: a
    // failed export leaves the old file as it was.
    QSaveFile file(path);
    // Cleared before each file step because successful calls need not reset errno; an old value
    // could otherwise be reported as the reason.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw EDataWrite(DeviceErrorReason(file, errno));
    // A busy cursor while writing, reset however the writing ends.
    struct TBusyCursor {
        // False without a GUI application, where there is no cursor to set. Override cursors
        // stack, so the destructor must undo exactly what the constructor did.
        const bool shown = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        TBusyCursor()
        {
            if (shown)
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
        ~TBusyCursor()
        {
            if (shown)
                QGuiApplication::restoreOverrideCursor();
        }
    } busyCursor;
    errno = 0;
    if (file.write("\xEF\xBB\xBF") != 3)
        throw EDataWrite(DeviceErrorReason(file, errno));
    // A throw from here skips the commit, and QSaveFile then discards its temporary file. The
    // cursor is restored before DoCreateXML's handler shows the message.
    WriteItemsXml(file, first, last);
    // Flushed first: the reason of a full disk is lost once the commit gives up.
    errno = 0;
    if (!file.flush())
        throw EDataWrite(DeviceErrorReason(file, errno));
    errno = 0;
    if (!file.commit())
        throw EDataWrite(DeviceErrorReason(file, errno));
}

bool TXmlProcess::DoCreateXML(const QString& path)
{
    if (!Init()) {
        AbortProcess();
        return false;
    }
    InitProcess();
    bool written = false;
    try {
        WriteItemsXmlFile(path, -1, -1);
        // Reached only after the commit, so true means the new file is in place. An empty list
        // also counts as success and gives a file without items.
        written = true;
    } catch (const EDataWrite& error) {
        QString text = FormatMessageTemplate(
            OutputText(QStringLiteral("IDS_42"),
                       QStringLiteral("The file %s could not be written.\\n\\nThe disk may be full. Choose File | Save "
                                      "As from the menu to save your data elsewhere.")),
            {QDir::toNativeSeparators(path)});
        // The system's reason, so a full disk is told from a missing folder.
        if (!error.message().isEmpty())
            text += QStringLiteral("\r\n") + error.message();
        ShowInfoMessage(text);
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromLocal8Bit(e.what()));
    }
    ExitProcess();
    return written;
}
