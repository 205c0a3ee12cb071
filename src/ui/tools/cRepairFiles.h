#pragma once
// Broken references to local files (covers, backdrops, preview art, pick-list
// pictures, local links) and the search for their new folders: by the file
// name in a folder tree, the folder whose names agree most with the old one
// winning, or by replacing a part of the old folders.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDataField;
class TDataItem;

// Both "/" and "\" separate folders: references from older files use the latter.
bool IsPathDelimiter(QChar c);

class TFileMatch {
public:
    // The owner is what counts as changed when the link is rewritten: the
    // comic of a story or a link entry; the item itself when none is given.
    TFileMatch(TDataItem* item, TDataField* field, const QString& path, TDataItem* owner = nullptr);

    TDataItem* DataItem() const { return mItem; }
    TDataItem* Owner() const { return mOwner; }
    TDataField* Field() const { return mField; }
    const QString& Filename() const { return mFilename; }
    const QString& OldFolder() const { return mOldFolder; }
    const QString& NewFolder() const { return mNewFolder; }
    void SetNewFolder(const QString& folder) { mNewFolder = folder; }
    // No proposal: equally good folders, or the file went to another link.
    bool Tied() const { return mTied; }
    void SetTied(bool value) { mTied = value; }
    bool Updated() const { return mUpdated; }
    void SetUpdated(bool value) { mUpdated = value; }
    const QString& Description() const { return mDescription; }
    void SetDescription(const QString& text) { mDescription = text; }

    // 0 when the found file has another name (ignoring case); otherwise 1
    // plus one for every folder name compared from the end of both folders,
    // stopping after the first that differs.
    int Match(const QString& newFile) const;

private:
    TDataItem* mItem;
    TDataItem* mOwner;
    TDataField* mField;
    QString mFilename;
    QString mOldFolder;
    QString mNewFolder;
    bool mUpdated = false;
    bool mTied = false;
    QString mDescription;
};

using TFileMatchList = std::vector<std::unique_ptr<TFileMatch>>;

// The folder that every old folder starts with (ignoring case), with a
// trailing delimiter; empty without matches.
QString CommonFolder(const TFileMatchList& matches);
// New folder := old folder with every occurrence of source replaced by
// destination (case-sensitive), ending with a delimiter. Nothing without both texts.
void ReplaceFolders(TFileMatchList& matches, const QString& source, const QString& destination);

// The search of a folder tree, under the progress window with Cancel.
class TRepairFileProcess {
public:
    // Reports of folders that could not be read; the default shows them.
    std::function<void(const QString& message)> onFolderError;

    explicit TRepairFileProcess(QObject* owner);
    // Gathers the files below the folder (into subfolders when asked; hidden
    // entries, shortcuts and links to folders left out), then gives each
    // match the folder of its best-scoring file; a tie between folders, or a
    // file another old file's link scores better on, leaves the match without
    // one and marks it tied. Cancel ends the gathering;
    // the matching then runs over what was gathered.
    void FindFileMatchesInFolder(const QString& baseFolder, TFileMatchList& matches, bool recurse);
    const QStringList& Files() const { return mFiles; }

private:
    static void GiveEachFileToOneLink(TFileMatchList& matches, const std::vector<int>& scores);

    QObject* mOwner;
    QStringList mFiles;
};
