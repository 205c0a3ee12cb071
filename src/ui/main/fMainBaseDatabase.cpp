// The collection the main window works on: chosen and loaded at start,
// saved, replaced by a new one or by another file while the window runs.
#include "ui/main/fMainBase.h"

#include "filters/cFilterManager.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The folder part of a path with its trailing separator.
QString FolderOf(const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void RememberCurrentFile(const QString& fileName)
{
    if (!Prefs)
        return;
    Prefs->SetCurrentDatabaseFilename(fileName);
    Prefs->SetDataFolder(FolderOf(fileName));
}

} // namespace

QString TfmMainBase::NewCollectionFileName(const QString& folder, const QString& extension)
{
    const QString base = QStringLiteral("MyCollection");
    QString candidate = QStringLiteral("%1%2.%3").arg(folder, base, extension);
    for (int counter = 1; SafeFileExists(candidate); ++counter)
        candidate = QStringLiteral("%1%2%3.%4").arg(folder, base).arg(counter).arg(extension);
    return candidate;
}

QString TfmMainBase::StartFileArgument() const
{
    // Options (of Qt, of a test runner) are no collection file; a file
    // handed over by the desktop is a path.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1Char('-')))
            return argument;
    return {};
}

void TfmMainBase::SetDb()
{
    const QString argument = StartFileArgument();
    QString path = !argument.isNull() ? argument : (Prefs ? Prefs->CurrentDatabaseFilename() : QString());
    if (path.isEmpty()) {
        path = NewCollectionFileName(GetDocumentsProductFolder(), mRoot->getFileExtension());
        // A failure was shown; the load below then finds no file.
        SaveDatabaseAs(path);
    }
    LogStep(QStringLiteral("MAIN formcreate - load db"));
    int dbVersionOld = 0;
    int appVersionOld = 0;
    bool generateThumbs = false;
    if (!LoadFromFile(*mRoot, path, Prefs && Prefs->AutoBackup(), dbVersionOld, appVersionOld, generateThumbs)) {
        // The next start makes a fresh collection instead of failing again.
        if (Prefs)
            Prefs->SetCurrentDatabaseFilename(QString());
        return;
    }
    LogStep(QStringLiteral("MAIN formcreate - load db done"));
    RememberCurrentFile(mRoot->FileName());
    mRoot->LoadKVXFields();
    if (generateThumbs) {
        if (AskGenerateThumbnails())
            RegenerateAllThumbnails();
    } else {
        RepairOldVersionThumbnails(dbVersionOld, appVersionOld);
    }
}

bool TfmMainBase::SaveDatabase()
{
    if (!mRoot || mRoot->ModeReadOnly())
        return true;
    if (mRoot->FileName().isEmpty())
        return SaveDatabaseAs();
    return SaveToFile(*mRoot, mRoot->FileName());
}

bool TfmMainBase::SaveDatabaseAs()
{
    if (!mRoot)
        return false;
    if (mRoot->ModeReadOnly())
        return true;
    QString fileName;
    if (!ExecuteSaveDialog(fileName))
        return false;
    return SaveDatabaseAs(fileName);
}

bool TfmMainBase::SaveDatabaseAs(const QString& fileName)
{
    if (!mRoot || fileName.isEmpty())
        return false;
    if (!SaveToNewFile(*mRoot, fileName))
        return false;
    RememberCurrentFile(mRoot->FileName());
    SetCaption();
    UpdateReadOnlyCommands();
    return true;
}

void TfmMainBase::NewDatabase()
{
    if (!mRoot || (Prefs && Prefs->AppReadOnly()))
        return;
    if (Prefs)
        Prefs->SetAutoSync(false);
    StopAutoSync();
    SaveFiltersAndPresets();
    CloseOwnLockFile();
    // No view may hold an item that is about to be freed.
    mListValid = false;
    ClearTree();
    mRoot->ClearAndFree();
    if (Prefs)
        mRoot->MetaInfo()->LoadFromRegistry(Prefs->Ini());
    mRoot->InitCollectionList();
    mRoot->LoadKVXFields();
    mListValid = true;
    mThumbViewDBFilename.clear();
    mCurrentList->Clear();
    LoadFiltersAndPresets();
    LockState();
    InitTree();
    RefreshCollectionTree();
    UpdateListViewColumns(0);
    RebuildListFromTree();
    RefreshListTree();
    SelectCollection();
    SetCaption();
    UpdateReadOnlyCommands();
    CalcStats(mGroupFieldPreset, true, true);
    UnlockState();
    UpdateInterface();
    UpdateStatusBar();
    RefreshContextBars();
}

void TfmMainBase::OpenDatabase(const QString& fileName)
{
    if (!mRoot)
        return;
    mListValid = false;
    SaveState();
    SaveFiltersAndPresets();
    if (TFilterManager* filters = FilterManager())
        filters->SetActiveMainFilter(nullptr);
    mActiveFilterEnabled = false;
    mStatsGroupPreset = -1;
    CloseOwnLockFile();
    mIgnoreEvents = true;
    InitTree();
    // No view may hold an item the load frees.
    ClearTree();

    int dbVersionOld = 0;
    int appVersionOld = 0;
    bool generateThumbs = false;
    const bool backup = Prefs && Prefs->AutoBackup();
    if (LoadFromFile(*mRoot, fileName, backup, dbVersionOld, appVersionOld, generateThumbs)) {
        if (!mRoot->FileName().isEmpty())
            RememberCurrentFile(mRoot->FileName());
        ClearState();
    } else {
        // The collection that was open comes back.
        const QString previous = Prefs ? Prefs->CurrentDatabaseFilename() : QString();
        LoadFromFile(*mRoot, previous, backup, dbVersionOld, appVersionOld, generateThumbs);
    }

    mIgnoreEvents = false;
    SetCaption();
    mListValid = true;
    mCurrentAlphabetSelection = 0;
    if (TFilterManager* filters = FilterManager())
        filters->ClearAlphabetFilter();
    ClearState();
    LoadFiltersAndPresets();
    InitTree();
    RefreshCollectionTree();
    UpdateListViewColumns(0);
    RebuildListFromTree();
    RefreshListTree();
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    BuildFilterMenu();
    InitQuickSearchFields();
    SelectCollection();
    if (mRoot->FileName() != mThumbViewDBFilename)
        mThumbViewDBFilename = mRoot->FileName();
    if (generateThumbs) {
        if (AskGenerateThumbnails())
            RegenerateAllThumbnails();
    } else {
        RepairOldVersionThumbnails(dbVersionOld, appVersionOld);
    }
    RestoreState(nullptr, true, true);
    UpdateReadOnlyCommands();
    UpdateInterface();
    RefreshCollectionTree();
    RefreshListTree();
    RefreshList();
    SelectItem(nullptr);
    UpdateInfoPanel();
    RefreshContextBars();
    CalcStats(mGroupFieldPreset, false, true);
    StartAutosync();
}
