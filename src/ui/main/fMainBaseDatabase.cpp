// The collection the main window works on: chosen and loaded at start,
// saved, replaced by a new one or by another file while the window runs.
#include "ui/main/fMainBase.h"

#include "filters/cFilterManager.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/ErrorDialog.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cKVXBackup.h"
#include "storage/cLockFile.h"
#include "storage/cRootItemFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <utility>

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
    return NumberedCollectionFileName(folder, QStringLiteral("MyCollection"), extension);
}

QString TfmMainBase::NumberedCollectionFileName(const QString& folder, const QString& base, const QString& extension)
{
    QString candidate = QStringLiteral("%1%2.%3").arg(folder, base, extension);
    for (int counter = 1; SafeFileExists(candidate); ++counter)
        candidate = QStringLiteral("%1%2%3.%4").arg(folder, base).arg(counter).arg(extension);
    return candidate;
}

QString TfmMainBase::FileArgument(const QStringList& arguments)
{
    // Options (of Qt, of a test runner) are no collection file; a file
    // handed over by the desktop is a path.
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1Char('-')))
            return argument;
    return {};
}

QString TfmMainBase::StartFileArgument() const
{
    return FileArgument(QCoreApplication::arguments().mid(1));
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
    // The first quick search finds its index made (built after the first screen).
    mRoot->BuildQuickSearchIndexWhenIdle();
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
    const QString oldName = mRoot->FileName();
    if (!SaveToNewFile(*mRoot, fileName))
        return false;
    if (!mRoot->ModeReadOnly() && !oldName.isEmpty() && oldName == fileName) {
        // Saved onto its own name: the lock is registered anew and the file
        // gets its backup as after any save under a chosen name.
        CloseLockFile(*mRoot, fileName);
        OpenLockFile(*mRoot, fileName);
        if (TKVXBackupList* backups = KVXBackupList())
            backups->CreateBackup();
    }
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

bool TfmMainBase::IsOpenableCollectionFile(const QString& fileName)
{
    QString problem;
    if (mRoot && CheckCollectionFile(*mRoot, fileName, problem))
        return true;
    LogMessage(QStringLiteral("Opening %1 refused: %2").arg(fileName, problem), false, kLogError, CurrentLogLevel());
    ShowErrorDialog(problem);
    return false;
}

bool TfmMainBase::OpenCollectionFile(const QString& fileName)
{
    // Refused before the question: a file that cannot be opened costs nothing.
    if (!mRoot || !IsOpenableCollectionFile(fileName))
        return false;
    if (!MayReplaceCollection())
        return false;
    // Automatic sync stays off for another collection until the user
    // switches it on again.
    if (Prefs)
        Prefs->SetAutoSync(false);
    StopAutoSync();
    return OpenDatabase(fileName);
}

bool TfmMainBase::MayReplaceCollection()
{
    if (!mRoot || !mRoot->FileName().isEmpty())
        return true;
    switch (AskSaveNeverSavedCollection()) {
    case mrCancel:
        return false;
    case mrYes:
        // The save dialog; true at once for a read-only collection.
        return SaveDatabaseAs();
    default:
        return true;
    }
}

void TfmMainBase::OpenHandedOverFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    mHandedOverFile = fileName;
    // Not from inside the socket's handler: the question may run a loop.
    QTimer::singleShot(0, this, &TfmMainBase::OpenPendingHandedOverFile);
}

void TfmMainBase::OpenPendingHandedOverFile()
{
    if (mHandedOverFile.isEmpty())
        return;
    // A modal window may be editing items of the open collection, and the
    // start is not finished before the layout: the file waits for both.
    if (!mLayoutInitialized || !isVisible() || QApplication::activeModalWidget()) {
        // One timer, however many files came: it looks again a little later.
        if (!mHandOverRetry) {
            mHandOverRetry = new QTimer(this);
            mHandOverRetry->setSingleShot(true);
            mHandOverRetry->setInterval(200);
            connect(mHandOverRetry, &QTimer::timeout, this, &TfmMainBase::OpenPendingHandedOverFile);
        }
        mHandOverRetry->start();
        return;
    }
    const QString fileName = std::exchange(mHandedOverFile, QString());
    const QFileInfo wanted(fileName);
    if (mRoot && !mRoot->FileName().isEmpty() && wanted.exists() &&
        wanted.canonicalFilePath() == QFileInfo(mRoot->FileName()).canonicalFilePath())
        return; // open already: the window came to the front, nothing to load
    LogStep(QStringLiteral("Open the file a later start handed over: %1").arg(fileName));
    OpenCollectionFile(fileName);
}

QString TfmMainBase::SessionEndFileName()
{
    if (!mRoot || mRoot->ModeReadOnly())
        return {};
    const QString folder = GetDocumentsProductFolder();
    QDir().mkpath(folder);
    const QString fileName = NewCollectionFileName(folder, mRoot->getFileExtension());
    // Written whatever the log level: it is where the user finds the work.
    LogMessage(QStringLiteral("The collection had never been saved and the session ends: it is saved as %1")
                   .arg(fileName),
               false, kLogError, std::max(CurrentLogLevel(), kLogError));
    return fileName;
}

void TfmMainBase::CommitSessionData()
{
    if (!mRoot || mRoot->ModeReadOnly())
        return;
    LogStep(QStringLiteral("The session ends: save the collection"));
    if (mRoot->FileName().isEmpty()) {
        const QString fileName = SessionEndFileName();
        if (!SaveDatabaseAs(fileName))
            LogMessage(QStringLiteral("Saving %1 at the end of the session failed").arg(fileName), false, kLogError,
                       CurrentLogLevel());
        return;
    }
    if (!IsDemoDatabase())
        SaveDatabase();
}

bool TfmMainBase::OpenDatabase(const QString& fileName)
{
    if (!mRoot)
        return false;
    // A file this program cannot open is refused before anything of the open
    // collection is let go: it stays open, locked, and keeps its changes.
    if (!IsOpenableCollectionFile(fileName))
        return false;
    // The file to load again should the new one fail after all: the open
    // collection's own, whatever the settings name by now.
    QString previous = mRoot->FileName();
    if (previous.isEmpty() && Prefs)
        previous = Prefs->CurrentDatabaseFilename();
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
    const bool opened = LoadFromFile(*mRoot, fileName, backup, dbVersionOld, appVersionOld, generateThumbs);
    if (opened) {
        if (!mRoot->FileName().isEmpty())
            RememberCurrentFile(mRoot->FileName());
        ClearState();
    } else {
        // The collection that was open comes back.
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
    mRoot->BuildQuickSearchIndexWhenIdle();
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
    return opened;
}
