#pragma once
// Reads an items XML file (what the XML export writes) into the open
// collection: every item element becomes a new item, replaces the item with
// the same online hash when they differ, or changes nothing when they are
// equal. The file is read once, one item element in memory at a time; a
// damaged file or an item that cannot be read undoes the run, so nothing
// changes.
#include "services/fProcess.h"

#include <QString>
#include <memory>
#include <vector>

class TDataItem;
class TRootItem;

class TImportXML : public TProcess {
public:
    TImportXML(QObject* ownerForm, TRootItem* root);
    ~TImportXML() override;

    // False when the file does not exist; else sets the progress up.
    bool Init();
    void Exit() {}
    // True when at least one item was counted. Shows its messages (the
    // error naming the file, then the count) unless quiet.
    bool DoImport();

    QString mDataFileName;
    // Where cover images named in the file are taken from; empty: not copied.
    QString mImagesFolder;
    int mNrAdded = 0;
    // Set when the file could not be read; nothing changed then.
    QString mError;
    bool mQuiet = false;
    // The items the import replaced: out of the collection, but the main
    // window's lists may still refer to them until it has rebuilt them.
    std::vector<std::unique_ptr<TDataItem>> mReplaced;

private:
    bool CheckFile();
    void MergeItems();

    static constexpr int kProgressSteps = 1000;
    TRootItem* mRoot;
};
