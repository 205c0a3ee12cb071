#include "storage/cRootItemMerge.h"

#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"

#include <QFileInfo>

namespace {

// The other root's registration in the file's lock file goes when the merge
// ends (the open file itself is never merged, so the entry is the other's).
struct TLockRegistration {
    TRootItem& other;
    const QString& fileName;
    ~TLockRegistration() { CloseLockFile(other, fileName); }
};

} // namespace

bool MergeRootFromFile(TRootItem& root, TRootItem* other, const QString& fileName, TCollectionObject* collection)
{
    if (!other || other == &root)
        return false;
    // The open file merged into itself would double every item; and the
    // load's lock-file steps would take the open collection's own entry.
    // Any path to it counts, a hard link included.
    if (IsSameFile(fileName, root.FileName())) {
        ShowErrorDialog(FormatMessageTemplate(
            LangText(QStringLiteral("strkShr_MergeFromFile_Same"),
                     QStringLiteral("The collection %s is the one that is open and cannot be merged into itself. "
                                    "Nothing was changed.")),
            {fileName}));
        return false;
    }
    if (!LoadFromFileForMerge(*other, fileName))
        return false;
    TLockRegistration registration{*other, fileName};
    // Values added to this collection's pick lists take their places once, at the end.
    TRootLookupListsBatch batch(&root);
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
