#include "storage/cRootItemMerge.h"

#include "model/cRootItem.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"

#include <QFileInfo>

namespace {

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// The other root's registration in the file's lock file goes when the merge
// ends; the open collection's own registration stays when it merges itself.
struct TLockRegistration {
    TRootItem& root;
    TRootItem& other;
    const QString& fileName;
    ~TLockRegistration()
    {
        if (!IsSameFile(fileName, root.FileName()))
            CloseLockFile(other, fileName);
    }
};

} // namespace

bool MergeRootFromFile(TRootItem& root, TRootItem* other, const QString& fileName, TCollectionObject* collection)
{
    if (!other || other == &root)
        return false;
    if (!LoadFromFileForMerge(*other, fileName))
        return false;
    TLockRegistration registration{root, *other, fileName};
    root.MergeProgress(5);
    root.MergeProgress(-1);
    root.PrepareFileImport(other, collection);
    root.MergeProgress(-1);
    root.MergeLookupLists(other);
    root.MergeProgress(-1);
    root.MergeUserDefinedFields(other, false);
    root.MergeProgress(-1);
    root.MergeUserDefinedLookupLists(other);
    root.MergeProgress(-1);
    root.MergeItems(other);
    root.MergeProgress(-1);
    return true;
}
