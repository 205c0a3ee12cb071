// Key information updates: up to 100 online ids per request, every comic
// linked to an answered id receives the element.
#include "online/cKeyUpdate.h"

#include "comic/ComicXml.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cLookupRefLists.h"
#include "model/cRootItem.h"
#include "online/ChunkedUpdateRun.h"
#include "online/UpdateTexts.h"
#include "platform/http/HttpClient.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"

#include <algorithm>

namespace {
// Accepts either a comic, whose main section supplies the series, or a section directly. A null
// item, another type, or a missing section or series gives an empty string, so Sort can call it
// for an update that has no item.
QString SeriesSortName(TDataItem* item)
{
    TSeriesLookupItem* series = nullptr;
    if (auto* comic = dynamic_cast<TComic*>(item))
        series = comic->MainComicSection() ? comic->MainComicSection()->Series() : nullptr;
    else if (auto* section = dynamic_cast<TSection*>(item))
        series = section->Series();
    return series ? series->SortName() : QString();
}

QString IssueText(TDataItem* item)
{
    auto* comic = dynamic_cast<TComic*>(item);
    return comic ? comic->Issue() : QString();
}

// The place of a change in the report; pairs not listed come last.
int ChangeRank(int oldLevel, int newLevel)
{
    // The position in the array is the rank: a change from 0 to 2 gets rank 0, from 2 to 0 rank 3,
    // and an unchanged 0 rank 8. The nine pairs cover every combination of the levels 0 to 2, so
    // rank 9 is left for other values, such as the -1 of an update that was never filled.
    static const std::pair<int, int> kOrder[] = {{0, 2}, {1, 2}, {0, 1}, {2, 0}, {2, 1}, {1, 0}, {2, 2}, {1, 1}, {0, 0}};
    for (int i = 0; i < int(std::size(kOrder)); ++i)
        if (kOrder[i] == std::pair(oldLevel, newLevel))
            return i;
    return int(std::size(kOrder));
}
} // namespace

// --- TKeyUpdate ---

std::unique_ptr<TTesselObject> TKeyUpdate::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TKeyUpdate>(std::move(logCallback));
}

void TKeyUpdate::AddToXmlNode(TXmlElement& element) const
{
    TComicIssueUpdate::AddToXmlNode(element);
    element.AppendChild(QStringLiteral("oldkeycomic")).AppendText(QString::number(mOldKeyComic));
    element.AppendChild(QStringLiteral("keycomic")).AppendText(QString::number(mKeyComic));
    // Empty texts get no element, while the two levels above are written even when they are still
    // -1.
    const auto text = [&element](const char* tag, const QString& value) {
        if (!value.isEmpty())
            element.AppendChild(QString::fromLatin1(tag)).AppendText(value);
    };
    text("oldkeycategory", mOldKeyCategory);
    text("keycategory", mKeyCategory);
    text("oldkeycomicreason", mOldKeyComicReason);
    text("keycomicreason", mKeyComicReason);
}

void TKeyUpdate::LoadFromXMLNode(const TXmlElement& element)
{
    TComicIssueUpdate::LoadFromXMLNode(element);
    const auto text = [&element](const char* tag) { return element.FirstChildElement(QString::fromLatin1(tag)).Text(); };
    // The fallback -1 equals the members' initial value, so a level that cannot be read ranks last
    // in Sort, like one that was never set.
    mOldKeyComic = XmlIntegerOr(text("oldkeycomic"), -1);
    mKeyComic = XmlIntegerOr(text("keycomic"), -1);
    mOldKeyCategory = text("oldkeycategory");
    mKeyCategory = text("keycategory");
    mOldKeyComicReason = text("oldkeycomicreason");
    mKeyComicReason = text("keycomicreason");
}

// Level, categories and reason each go through the same steps: keep the old value, apply the reply
// as the settings allow, read the new value back. Override 0 fills only what is empty, 1 also
// replaces existing values with what was taken, and 2 also clears a field for which nothing was
// taken.
bool TKeyUpdate::UpdateItemFromKeyNodeList(const TXmlElement& element, int download, int override)
{
    mUpdatedItemID = -1;
    TComic* comic = Comic();
    if (!comic)
        return false;
    TRootItem* root = CurrentRoot();
    // The copy is the baseline for IsEqual at the end, so it has to be made before the first
    // setter runs.
    std::unique_ptr<TDataItem> before = comic->Copy(root, root ? root->ItemList() : nullptr, true, true);

    int level = XmlIntegerOr(element.FirstChildElement(QStringLiteral("iskeycomic")).Attribute(QStringLiteral("listid")), 0);
    // Download 2 takes any level, 1 takes only level 2, and 0 takes nothing. Example: a reply with
    // level 1 under download 1 is not taken and level becomes 0, so a stored level 2 stays with
    // override 1 but is reset to 0 with override 2.
    const bool taken = download == 2 || (download == 1 && level == 2);
    if (!taken)
        level = 0;

    mOldKeyComic = comic->KeyComic();
    if (level != 0 && (override != 0 || comic->KeyComic() == 0))
        comic->SetKeyComic(level);
    else if (level == 0 && override == 2)
        comic->SetKeyComic(0);
    // Read back from the comic instead of using level, because the override setting may have kept
    // the old value.
    mKeyComic = comic->KeyComic();

    TSortLookupItemRefList& categories = comic->KeyCategory();
    mOldKeyCategory = categories.DisplayAll();
    const TXmlElement online = element.FindElement(QStringLiteral("keycategories"), false);
    // A reply without any category entry must not count as a replacement; it falls through to the
    // branch that clears the list only under override 2.
    if (taken && online && online.FirstChildElement() && (override != 0 || categories.Count() == 0))
        categories.LoadLookupItemRefListFromXMLNode(online, QStringLiteral("keycategory"), true);
    else if (override == 2)
        categories.Clear();
    mKeyCategory = categories.DisplayAll();

    mOldKeyComicReason = comic->KeyComicReason();
    const QString reason = taken ? element.FirstChildElement(QStringLiteral("keycomicreason")).Text() : QString();
    if (!reason.isEmpty() && (override != 0 || comic->KeyComicReason().isEmpty()))
        comic->SetKeyComicReason(reason);
    else if (reason.isEmpty() && override == 2)
        comic->SetKeyComicReason(QString());
    mKeyComicReason = comic->KeyComicReason();

    // The comparison covers the result and not the setters called: writing back the values the
    // comic already had leaves it unmarked, with mUpdatedItemID at -1.
    if (before && !before->IsEqual(comic)) {
        comic->MarkDirtyAndModify();
        mUpdatedItemID = comic->GetID();
        return true;
    }
    return false;
}

// --- TKeyUpdateList ---

TKeyUpdateList::TKeyUpdateList(TLogCallback logCallback, QObject* ownerForm)
    : TComicUpdateList(std::move(logCallback), ownerForm)
{
}

void TKeyUpdateList::CancelProcess()
{
    // Interrupts the HTTP client before the base class does its own cancelling, so a request in
    // progress is not waited for.
    SharedHttpClient().Interrupt();
    TComicUpdateList::CancelProcess();
}

std::unique_ptr<TTesselUpdate> TKeyUpdateList::CreateNew() const
{
    return std::make_unique<TKeyUpdate>(mLogCallback);
}

void TKeyUpdateList::GenerateIdList()
{
    mIdList.clear();
    for (TTesselUpdate* entry : mList) {
        auto* update = static_cast<TKeyUpdate*>(entry);
        // Updates without a comic have nothing to receive a reply, so their ids are not requested.
        if (update->Comic())
            mIdList << QString::number(update->QZComicID());
    }
    // The ids are sorted as text, so 10 comes before 9; the order only has to be stable for the
    // request, not numeric.
    mIdList.sort();
    mIdList.removeDuplicates();
}

void TKeyUpdateList::BuildRequest(TKvxXmlStream& stream)
{
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caKeyInformation);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteLine(QStringLiteral("<comiclist>"));
    // Taking the ids out of mIdList is what moves the run forward, since the remaining count is
    // read from that list. With 250 ids, three calls write 100, 100 and 50, starting from the end
    // of the list.
    for (int i = 0; i < kChunkSize && !mIdList.isEmpty(); ++i)
        stream.WriteElement(QStringLiteral("comicid"), mIdList.takeLast());
    stream.WriteLine(QStringLiteral("</comiclist>"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
}

TDataItem* TKeyUpdateList::ProcessReply(const TXmlDocument* document)
{
    if (!document || Stopped())
        return nullptr;
    const int download = ComicPrefs ? ComicPrefs->DownloadKeyInfo() : 1;
    const int override = ComicPrefs ? ComicPrefs->OverrideKeyInfo() : 0;
    TDataItem* result = nullptr;
    for (const TXmlElement& element : document->DocumentElement().ElementsByTagName(QStringLiteral("comic"))) {
        const int id = XmlIntegerOr(element.FirstChildElement(QStringLiteral("comicid")).Text(), -1);
        if (id < 0)
            continue;
        const auto found = mById.find(id);
        if (found == mById.end())
            continue;
        // One online id can belong to several comics of the collection, and each of them gets the
        // same element.
        for (TKeyUpdate* update : found->second) {
            if (update->UpdateItemFromKeyNodeList(element, download, override))
                ++mUpdatedItems;
            // Set even when the comic did not change, so the return value is the item of the last
            // update matched, not of the last one modified.
            result = update->UpdateItem();
        }
    }
    return result;
}

TDataItem* TKeyUpdateList::UpdateCollection(bool /*linkOnly*/)
{
    mUpdatedItems = 0;
    SetMaxValue(GetCount());
    InitProcess();
    GenerateIdList();
    // Taken before the run because BuildRequest empties the list; the text for a stopped run needs
    // the original number.
    const int total = int(mIdList.size());
    mById.clear();
    // The map holds plain pointers to entries of mList, so that list must keep its entries until
    // the map is cleared after the run.
    for (TTesselUpdate* update : mList)
        mById[static_cast<TKeyUpdate*>(update)->QZComicID()].push_back(static_cast<TKeyUpdate*>(update));
    TDataItem* result = nullptr;
    const TChunkedRunOutcome outcome = RunChunkedRequests(
        *this, [this] { return int(mIdList.size()); }, [this](TKvxXmlStream& stream) { BuildRequest(stream); },
        [this, &result](const TXmlDocument& document) {
            result = ProcessReply(&document);
            UpdateProgressBar(GetCount() - int(mIdList.size()));
        });
    mRunError = outcome.errorText;
    if (Stopped())
        mRunError = WithStoppedAtText(mRunError, outcome.answered, total, mUpdatedItems);
    // Called after a successful run too, with an empty text and false as the error flag.
    if (mLogCallback)
        mLogCallback(mRunError, !mRunError.isEmpty(), outcome.errorCode);
    mIdList.clear();
    mById.clear();
    ExitProcess();
    return result;
}

void TKeyUpdateList::SetUpdatedItems()
{
    mUpdatedItems = LinkUpdatedItems();
}

void TKeyUpdateList::Sort()
{
    // Order is by kind of change, then series name, then issue text, both without regard to case.
    // The sort is stable, so entries equal in all three keep their previous order.
    std::stable_sort(mList.begin(), mList.end(), [](TTesselUpdate* a, TTesselUpdate* b) {
        auto* ka = static_cast<TKeyUpdate*>(a);
        auto* kb = static_cast<TKeyUpdate*>(b);
        const int ra = ChangeRank(ka->OldKeyComic(), ka->KeyComic());
        const int rb = ChangeRank(kb->OldKeyComic(), kb->KeyComic());
        if (ra != rb)
            return ra < rb;
        if (const int c = QString::localeAwareCompare(SeriesSortName(a->UpdateItem()).toLower(),
                                                      SeriesSortName(b->UpdateItem()).toLower());
            c != 0)
            return c < 0;
        return QString::localeAwareCompare(IssueText(a->UpdateItem()).toLower(), IssueText(b->UpdateItem()).toLower()) < 0;
    });
}
