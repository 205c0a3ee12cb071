// The owning list of searches, saved to and loaded from a file of its own in
// the local data folder.
#include "online/cTesselSearch.h"

#include "model/cRootItem.h"
#include "online/OnlineTexts.h"
#include "services/Logger.h"
#include "services/cComicPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

TTesselSearchList::TTesselSearchList(TLogCallback logCallback, QObject* ownerForm)
    : TTesselSearchRefList(std::move(logCallback), ownerForm)
{
}

TTesselSearchList::~TTesselSearchList()
{
    // The list owns its searches, so they are deleted here; the base class destructor leaves the
    // pointers alone.
    ClearAndFree();
}

// Frees the search as well as unlisting it, and nulls the caller's pointer so the dead search
// can't be reached through it. A search that isn't listed is left as it is, pointer included. Pass
// a variable of your own rather than an element of mList, because the erase shifts the elements a
// reference would point at.
void TTesselSearchList::Remove(TTesselSearch*& search)
{
    const auto it = std::find(mList.begin(), mList.end(), search);
    if (it == mList.end())
        return;
    mList.erase(it);
    delete search;
    search = nullptr;
}

// Compares by equivalence where the base list compares pointers. The first other entry that
// IsEquivalentToItem accepts comes back in equivalent, which is null when the result is false. The
// item itself is skipped, since it may already stand in the list it is compared with.
bool TTesselSearchList::ExistsInList(TDataItem* item, const TDataRefList& list, TDataItem*& equivalent) const
{
    equivalent = nullptr;
    for (TDataItem* other : list) {
        if (other && other != item && IsEquivalentToItem(item, other)) {
            equivalent = other;
            return true;
        }
    }
    return false;
}

QString TTesselSearchList::GetXmlFilePath() const
{
    return GetLocalDataFolder() + GetXmlFileName();
}

std::unique_ptr<TTesselSearchList> TTesselSearchList::CopyList(bool copyIDs) const
{
    std::unique_ptr<TTesselSearchList> copy = CreateNewList();
    for (const TTesselSearch* search : mList) {
        std::unique_ptr<TTesselObject> object = search->Copy(copyIDs);
        if (auto* searchCopy = dynamic_cast<TTesselSearch*>(object.get())) {
            // The search is handed on as a raw pointer, so object must let go first or it would
            // delete what the copy now holds. An object of another type keeps its owner and is
            // freed at the end of the turn.
            object.release();
            copy->AddDuplicate(searchCopy);
        }
    }
    return copy;
}

std::shared_ptr<const TCollectionSnapshot> TTesselSearchList::TakeCollectionSnapshot() const
{
    // A probe of the list's kind says what its searches need; being a
    // probe, it leaves the shown list alone.
    const TNestedSearchScope nested;
    const std::unique_ptr<TTesselSearch> probe = CreateNew();
    return probe ? probe->TakeCollectionSnapshot() : nullptr;
}

bool TTesselSearchList::SaveToXml(const QString& path, QString& errorText) const
{
    TXmlDocument document;
    TXmlElement root = document.CreateDocumentElement(QStringLiteral("searchlist"));
    for (const TTesselSearch* search : mList) {
        // Searches without matches are not written, so they are gone after the next load.
        if (!search || search->GetMatchCount() <= 0)
            continue;
        TXmlElement element = root.AppendChild(QStringLiteral("search"));
        search->AddToXmlNode(element);
    }
    const QString target = path.isEmpty() ? GetXmlFilePath() : path;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Written beside the old file and then put in its place: a failed save
    // leaves the previous list whole.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.ToBytes(true)) < 0 || !file.commit()) {
        errorText = file.errorString();
        LogMessage(QStringLiteral("Saving %1 failed: %2").arg(target, errorText), false, kLogError, CurrentLogLevel());
        return false;
    }
    return true;
}

bool TTesselSearchList::LoadFromXml(const QString& path, QString& errorText)
{
    const QString source = path.isEmpty() ? GetXmlFilePath() : path;
    // No file yet counts as an empty list, not as a failure.
    if (!QFileInfo(source).isFile())
        return true;
    TXmlDocument document;
    // An unreadable file gives an empty element and so takes the same path below as a file with
    // the wrong root tag.
    const TXmlElement root = document.LoadFromFile(source) ? document.DocumentElement() : TXmlElement();
    if (!root || root.TagName() != QLatin1String("searchlist")) {
        // Kept aside, never overwritten by the next save of a shorter list.
        const QString aside = source + QStringLiteral(".damaged");
        // QFile::rename doesn't overwrite, so an earlier file of that name has to go first.
        QFile::remove(aside);
        QFile::rename(source, aside);
        errorText = OnlineText("strDamagedList");
        errorText.replace(errorText.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(source));
        errorText.replace(errorText.indexOf(QLatin1String("%s")), 2, QDir::toNativeSeparators(aside));
        LogMessage(errorText + QStringLiteral(" ") + document.ErrorText(), false, kLogError, CurrentLogLevel());
        return false;
    }
    // Loaded searches join those already in the list; nothing is cleared beforehand.
    for (const TXmlElement& element : root.ChildElements(QStringLiteral("search"))) {
        TTesselSearch* search = AddNew();
        if (search)
            search->LoadFromXMLNode(element);
    }
    return true;
}

void TTesselSearchList::ClearAndFree()
{
    for (TTesselSearch* search : mList)
        delete search;
    mList.clear();
}

// Deletes temporary images that the list no longer mentions. The names to keep are simply the text
// of the saved list file or, if that can't be opened, the cover paths of the searches in memory.
// An image stays if its name occurs anywhere in that text.
void TTesselSearchList::ClearTempFolder() const
{
    QString keep;
    QFile listFile(GetLocalDataFolder() + GetXmlFileName());
    if (listFile.exists() && listFile.open(QIODevice::ReadOnly)) {
        keep = QString::fromUtf8(listFile.readAll());
    } else {
        for (const TTesselSearch* search : mList)
            for (const TTesselMatch* match : search->Matches()) {
                keep += match->GetFrontCoverFile() + QLatin1Char('\n');
                keep += match->mBackCoverFile + QLatin1Char('\n');
            }
    }
    const QString folder = Prefs ? Prefs->TempImageFolder() : QString();
    if (folder.isEmpty())
        return;
    TRootItem* root = CurrentRoot();
    const QString prefix = root ? root->getFileExtension() : QStringLiteral("ikv");
    // An empty prefix would turn the filter into *.* and take in unrelated files, so nothing is
    // deleted then.
    if (prefix.isEmpty())
        return;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*.*")}, QDir::Files))
        if (!keep.contains(name))
            QFile::remove(dir.filePath(name));
}

void TTesselSearchList::SortByCreated()
{
    // The stable sort keeps searches that compare equal in their present order.
    std::stable_sort(mList.begin(), mList.end(),
                     [](const TTesselSearch* a, const TTesselSearch* b) { return CompareByCreated(a, b) < 0; });
}

TTesselSearch* TTesselSearchList::FindByKVXBarcodeID(int id) const
{
    // An ID of zero or less finds nothing, even if a search carries that same value.
    if (id <= 0)
        return nullptr;
    const auto it = std::find_if(mList.begin(), mList.end(),
                                 [id](const TTesselSearch* s) { return s && s->KVXBarcodeID() == id; });
    return it == mList.end() ? nullptr : *it;
}
