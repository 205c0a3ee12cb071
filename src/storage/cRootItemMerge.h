#pragma once
// Merging another collection file into the open collection: the file is
// loaded into a second, empty root of the same product, and the open root
// takes over its collections, pick lists, user-defined fields and items.
#include <QString>

class TRootItem;
class TCollectionObject;

// Loads the file into other (an empty root of the same product) and merges
// it into root: into the collection when one is given, else keeping the
// file's collections. False without other or when the file did not load
// (the error was shown; root is unchanged). Main steps go to root's
// OnMergeProgress: 5 announced, then one per step. The other root leaves
// the file's lock file again before the caller frees it.
bool MergeRootFromFile(TRootItem& root, TRootItem* other, const QString& fileName, TCollectionObject* collection);
