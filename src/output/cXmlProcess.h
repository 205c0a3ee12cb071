#pragma once
// The items XML that templates transform and the XML export writes: the
// info element (item tag + "info") with the template texts, the field
// metadata and the list of items. As a document for a range of items, or
// streamed to a file one item at a time for a collection of any size.
#include "services/fProcess.h"

#include <QString>
#include <memory>

class QIODevice;
class TDataRefList;
class TRootItem;
class TXmlDocument;
class TXmlElement;
class TXsltProcessor;

// A range of a list: all items when the list is empty or either index is
// -1; else both clipped to the list and swapped when reversed.
struct TItemRange {
    int first = 0;
    int last = -1;
    int Count() const { return last - first + 1; }
    static TItemRange Of(int count, int first, int last);
};

class TXmlProcess : public TProcess {
public:
    TXmlProcess(QObject* ownerForm, TRootItem* root);
    ~TXmlProcess() override;

    // False without a list; else sets the progress up for its items.
    virtual bool Init();
    // The items XML of a range of mList into the process's document.
    void BuildItemsDocument(bool useSubBar, int first, int last);
    // The same document written as UTF-8 text with a byte-order mark,
    // holding one item's element in memory at a time. Throws EDataWrite
    // when the file cannot be written.
    void WriteItemsXmlFile(const QString& path, int first, int last);
    // The same to an open device (no byte-order mark is added).
    void WriteItemsXml(QIODevice& device, int first, int last);
    // The XML export of all of mList; failures are shown, never thrown.
    // True when the file was written.
    bool DoCreateXML(const QString& path);

    TXmlDocument& XmlDocument() const { return *mXmlDocument; }
    TXsltProcessor& XslProcessor() const { return *mXslProcessor; }
    TRootItem* Root() const { return mRoot; }

    // The items to process, in output order; not owned.
    TDataRefList* mList = nullptr;

protected:
    // Each item's element of BuildItemsDocument, right after it is made.
    virtual void ItemElementAdded(TXmlElement&) {}

    TRootItem* mRoot;
    std::unique_ptr<TXmlDocument> mXmlDocument;
    std::unique_ptr<TXsltProcessor> mXslProcessor;
};

// "Generating XML (%d of %d items completed)".
QString GeneratingXmlText(int done, int total);
