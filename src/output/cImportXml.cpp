#include "output/cImportXml.h"

#include "model/cData.h"
#include "model/cLoans.h"
#include "model/cModifyBatch.h"
#include "model/cRootItem.h"
#include "output/OutputTexts.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <algorithm>
#include <stdexcept>

namespace {
// A comic the import brought: changed at the run's time stamp, its search
// text left to its first use (not built and kept for every comic at once).
void MarkImported(TDataItem& item, const TModifyBatch& run)
{
    TModifyBatch searchTextLater(TModifyBatch::TSearchText::Unchanged, run);
    item.MarkDirtyAndModify();
}

// Publishes the images folder to the data model while items load, and
// clears it however the load ends.
struct TImagesFolderScope {
    explicit TImagesFolderScope(const QString& folder) { SetXMLImportImagesFolder(folder); }
    ~TImagesFolderScope() { SetXMLImportImagesFolder(QString()); }
};
} // namespace

TImportXML::TImportXML(QObject* ownerForm, TRootItem* root) : TProcess(ownerForm), mRoot(root) {}

TImportXML::~TImportXML() = default;

bool TImportXML::Init()
{
    if (mDataFileName.isEmpty() || !QFileInfo(mDataFileName).isFile() || !mRoot)
        return false;
    SetMaxValue(2000);
    mNrAdded = 0;
    SetCaption(OutputText(QStringLiteral("strImportXML"), QStringLiteral("Import From XML")));
    SetMessage(QString());
    return true;
}

namespace {

// Walks an items XML file with libxml2's reader: one item element in memory
// at a time, so a file of any size is read in little memory. A document
// type declaration is refused (entities are never expanded).
class TItemsReader {
    // No network; the layout between elements is left out (a text of blanks
    // alone inside an element stays) and small texts are kept in their nodes.
    static constexpr int kReadOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

public:
    TItemsReader(const QString& fileName, const QString& itemTag)
        : mListTag((itemTag + QStringLiteral("list")).toUtf8()), mItemTag(itemTag.toUtf8())
    {
        // Read through a file of our own in large pieces: the library's own
        // file input goes through its decompressing layer in small ones.
        mFile.setFileName(fileName);
        if (mFile.open(QIODevice::ReadOnly))
            mReader = xmlReaderForIO(&TItemsReader::ReadFile, &TItemsReader::CloseFile, this,
                                     QFile::encodeName(fileName).constData(), nullptr, kReadOptions);
        if (!mReader) {
            mError = QStringLiteral("the file cannot be read");
            return;
        }
        xmlTextReaderSetStructuredErrorHandler(mReader, &TItemsReader::OnError, this);
    }
    ~TItemsReader()
    {
        if (mReader)
            xmlFreeTextReader(mReader);
    }
    TItemsReader(const TItemsReader&) = delete;
    TItemsReader& operator=(const TItemsReader&) = delete;

    // The next item element of the first list element (null at the end or
    // on an error); valid until the next call.
    TXmlElement NextItem()
    {
        if (!mReader || !mError.isEmpty())
            return {};
        if (mItemOpen) {
            // Past the item just read, subtree and all.
            mItemOpen = false;
            if (!Step(xmlTextReaderNext(mReader)))
                return {};
            return Scan(false);
        }
        if (!Step(xmlTextReaderRead(mReader)))
            return {};
        return Scan(false);
    }
    // Reads to the end, so that a damaged end of the file is found.
    void ReadToEnd()
    {
        while (mReader && mError.isEmpty() && Step(xmlTextReaderRead(mReader))) {
            CheckNode();
        }
    }
    const QString& Error() const { return mError; }
    bool FoundList() const { return mListDepth >= 0 || mListDone; }
    // How far into the file the parser has read, for the progress.
    qint64 BytesRead() const { return mFile.pos(); }

private:
    static int ReadFile(void* self, char* buffer, int size)
    {
        return int(static_cast<TItemsReader*>(self)->mFile.read(buffer, size));
    }
    static int CloseFile(void*) { return 0; }
    static void OnError(void* self, xmlError* error)
    {
        auto* reader = static_cast<TItemsReader*>(self);
        if (reader->mError.isEmpty() && error)
            reader->mError = QStringLiteral("line %1: %2")
                                 .arg(error->line)
                                 .arg(QString::fromUtf8(error->message ? error->message : "").trimmed());
    }
    bool Step(int result)
    {
        if (result < 0 && mError.isEmpty())
            mError = QStringLiteral("the file is damaged");
        return result == 1 && mError.isEmpty();
    }
    bool CheckNode()
    {
        if (xmlTextReaderNodeType(mReader) == XML_READER_TYPE_DOCUMENT_TYPE) {
            mError = XmlEntitiesRefusedText();
            return false;
        }
        return true;
    }
    bool IsElement(const QByteArray& name) const
    {
        return xmlTextReaderNodeType(mReader) == XML_READER_TYPE_ELEMENT &&
               name == reinterpret_cast<const char*>(xmlTextReaderConstName(mReader));
    }
    // From the current node on: the next item element inside the first list.
    TXmlElement Scan(bool)
    {
        do {
            if (!CheckNode())
                return {};
            const int depth = xmlTextReaderDepth(mReader);
            if (mListDepth < 0) {
                if (!mListDone && IsElement(mListTag) && !xmlTextReaderIsEmptyElement(mReader))
                    mListDepth = depth;
                else if (!mListDone && IsElement(mListTag))
                    mListDone = true;
                continue;
            }
            if (depth <= mListDepth) {
                // The list's end: only the first list is read.
                mListDepth = -1;
                mListDone = true;
                continue;
            }
            if (IsElement(mItemTag)) {
                xmlNode* node = xmlTextReaderExpand(mReader);
                if (!node) {
                    if (mError.isEmpty())
                        mError = QStringLiteral("the file is damaged");
                    return {};
                }
                mItemOpen = true;
                return TXmlElement(node);
            }
        } while (Step(xmlTextReaderRead(mReader)));
        return {};
    }

    QFile mFile;
    xmlTextReaderPtr mReader = nullptr;
    QByteArray mListTag;
    QByteArray mItemTag;
    int mListDepth = -1;
    bool mListDone = false;
    bool mItemOpen = false;
    QString mError;
};

} // namespace

bool TImportXML::CheckFile()
{
    SetMessage(OutputText(QStringLiteral("strLoadXML"), QStringLiteral("Loading XML file...")));
    // Any size: the file is streamed, one item in memory at a time. Opened
    // for reading only: a read-only file or one another program has open
    // imports as well.
    QFile file(mDataFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        mError = file.errorString();
        return false;
    }
    return true;
}

void TImportXML::MergeItems()
{
    TMainDataList* list = mRoot->ItemList();
    SetMessage(OutputText(QStringLiteral("strImportingItems"), QStringLiteral("Importing items...")));
    // The file is read once: the progress follows the bytes read, in steps
    // of a thousandth.
    const qint64 fileBytes = std::max<qint64>(1, QFileInfo(mDataFileName).size());
    SetMaxValue(kProgressSteps);
    // One index of the online hashes for the whole run, not a walk of the
    // collection per element.
    QHash<QString, TDataItem*> byHash;
    byHash.reserve(list->Count());
    for (TDataItem* existing : *list)
        if (existing && !existing->StoredTesselHash().isEmpty())
            byHash.insert(existing->StoredTesselHash(), existing);
    // What this run changed, to undo when an item cannot be read after all.
    struct TChange {
        TDataItem* added;
        TDataItem* replaced;
    };
    std::vector<TChange> changes;
    const int addedBefore = mNrAdded;
    // The pick-list values before the run: an undo removes the ones it made.
    const std::vector<const TDataItem*> valuesBefore = mRoot->LookupValues();
    TItemsReader reader(mDataFileName, mRoot->getXMLItemTag());
    // One time stamp and one sync notice for the run; the pick-list values
    // the items change mark the collection's other items once, at the end.
    TModifyBatch batch;
    try {
        // Inside the try: it hands its values over before an undo can free
        // the ones this run made.
        TRootItem::TLookupChangeHold lookupChanges(*mRoot);
        TImagesFolderScope folder(mImagesFolder);
        for (TXmlElement element = reader.NextItem(); element && !Stopped(); element = reader.NextItem()) {
            // The item is only read: its names are looked up in a table.
            const TXmlNamesIndexScope names(element);
            std::unique_ptr<TDataItem> owned = mRoot->CreateDataItem(mRoot, mRoot);
            TDataItem* item = owned.get();
            item->SetDefaults();
            item->LoadFromXMLNode(element, true);
            const QString hash = item->TesselHash();
            TDataItem* existing = hash.isEmpty() ? nullptr : byHash.value(hash, nullptr);
            if (!existing) {
                if (item->index() <= 0) {
                    list->SetItemIndex(item);
                    mRoot->AllocateIndex();
                }
                list->AddOwned(std::move(owned));
                // Only now: the root owns the loan, and an item that does
                // not enter the collection must leave none behind.
                item->LoadCurrentLoanFromXMLNode(element);
                if (!hash.isEmpty())
                    byHash.insert(hash, item);
                changes.push_back({item, nullptr});
                MarkImported(*item, batch);
                lookupChanges.Exclude(item);
            } else if (!item->IsEqual(existing)) {
                item->SetRawID(existing->GetID());
                list->InsertOwned(owned, existing);
                mRoot->CheckItem(existing, false);
                mReplaced.push_back(list->Extract(existing));
                byHash.insert(hash, item);
                changes.push_back({item, existing});
                MarkImported(*item, batch);
                lookupChanges.Exclude(item);
            }
            ++mNrAdded;
            UpdateProgressBar(int(std::min<qint64>(kProgressSteps, reader.BytesRead() * kProgressSteps / fileBytes)));
        }
        // A damaged end of the file undoes the run as well (unless cancelled:
        // then the items read so far stay).
        if (!Stopped())
            reader.ReadToEnd();
        if (!reader.Error().isEmpty())
            throw std::runtime_error(reader.Error().toStdString());
    } catch (const std::exception& e) {
        mError = QString::fromUtf8(e.what());
        // Back to the collection as it was: the new comics go, the replaced return.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if (change->replaced) {
                auto back = std::find_if(mReplaced.begin(), mReplaced.end(),
                                         [&](const auto& kept) { return kept.get() == change->replaced; });
                if (back != mReplaced.end()) {
                    list->InsertOwned(*back, change->added);
                    mReplaced.erase(back);
                }
            }
            if (auto* loans = dynamic_cast<TLoanList*>(&mRoot->LoanList()))
                loans->RemoveHistory(change->added);
            list->Extract(change->added);
        }
        mRoot->RemoveUnusedLookupItems(list, &valuesBefore);
        mNrAdded = addedBefore;
    }
}

bool TImportXML::DoImport()
{
    if (!Init())
        return false;
    LogMessage(QStringLiteral("<XML Import>"), false, 99, CurrentLogLevel());
    mError.clear();
    {
        TProcessRun run(*this);
        if (CheckFile())
            MergeItems();
    }
    if (!mError.isEmpty()) {
        LogMessage(QStringLiteral("error opening import file"), false, 1, CurrentLogLevel());
        mError = FormatMessageTemplate(OutputText(QStringLiteral("strErrorOpeningImportFile"),
                                                  QStringLiteral("Error opening import file %s: nothing was imported.")),
                                       {QDir::toNativeSeparators(mDataFileName)}) +
                 QStringLiteral("\n") + mError;
        if (!mQuiet)
            ShowInfoMessage(mError);
    }
    if (!mQuiet)
        ShowInfoMessage(FillNumbers(OutputText(QStringLiteral("strImportedNrItems"), QStringLiteral("%d items imported.")),
                                    {mNrAdded}));
    return mNrAdded > 0;
}
