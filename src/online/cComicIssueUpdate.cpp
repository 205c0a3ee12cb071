// Comic issue updates: the detail request of one linked comic, the reply
// adjusted and pruned by the update rules before it is read, the lists and
// images prepared and finished around the read, and the batch list.
#include "online/cComicIssueUpdate.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/XmlValues.h"
#include "model/cCredits.h"
#include "model/cLookupRefLists.h"
#include "model/cURLItem.h"
#include "online/OnlineXml.h"
#include "online/cComicSearch.h"
#include "online/UpdateTexts.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"

namespace {
// Reads one rule through a pointer to its getter. With no preferences object the rule reads as
// kUpdateLeave, so the methods below can ask for rules without testing ComicPrefs themselves.
int Rule(int (TComicPrefs::*getter)() const)
{
    return ComicPrefs ? (ComicPrefs->*getter)() : kUpdateLeave;
}

QString LocalCurrency()
{
    return ComicPrefs ? ComicPrefs->LocalCurrency() : QString();
}

// Front cover, back cover and preview art all pass through here with an update rule, an add rule
// and the current file name. The two getters have the same type, so swapping them would compile
// and silently change the decision.
bool DecideFile(int (TComicPrefs::*update)() const, int (TComicPrefs::*add)() const, const QString& current)
{
    return ShouldUpdateFileValue(false, true, Rule(update), Rule(add), current);
}
} // namespace

// A null item fails both casts and also gives 0. AddComicUpdate accepts an id only above 0, so an
// unlinked item gets no update.
int OnlineComicIdOf(TDataItem* item)
{
    if (auto* comic = dynamic_cast<TComic*>(item))
        return comic->QZComicID();
    if (auto* section = dynamic_cast<TComicSection*>(item))
        return section->QZComicID();
    return 0;
}

// --- TComicIssueUpdate ---

TComicIssueUpdate::TComicIssueUpdate(TLogCallback logCallback) : TTesselUpdate(std::move(logCallback)) {}

// Also null when no update item is set, so callers have to test the result before using it.
TComic* TComicIssueUpdate::Comic() const
{
    return dynamic_cast<TComic*>(mUpdateItem);
}

QString TComicIssueUpdate::GetDownloadText(QChar kind) const
{
    // The letter is the same one DownloadImages passes to DownloadImageForItem for preview art;
    // both places have to change together.
    if (kind == QLatin1Char('p'))
        return UpdateText("strDownloadPoster");
    return TTesselUpdate::GetDownloadText(kind);
}

std::unique_ptr<TTesselObject> TComicIssueUpdate::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TComicIssueUpdate>(std::move(logCallback));
}

std::unique_ptr<TTesselObject> TComicIssueUpdate::Copy(bool copyIDs) const
{
    std::unique_ptr<TTesselObject> copy = TTesselUpdate::Copy(copyIDs);
    // The comic id is carried over whatever copyIDs says: without it the copy could neither write
    // its request nor be matched to a reply.
    if (auto* update = dynamic_cast<TComicIssueUpdate*>(copy.get()))
        update->mQZComicID = mQZComicID;
    return copy;
}

void TComicIssueUpdate::LoadFromXMLNode(const TXmlElement& element)
{
    TTesselUpdate::LoadFromXMLNode(element);
    bool ok = false;
    const int id = element.FirstChildElement(QStringLiteral("comicid")).Text().toInt(&ok);
    // A missing or non-numeric comicid fails toInt and becomes -1. WriteDetailBody refuses an id
    // of 0 or less, so such an update writes no request instead of asking for a wrong comic.
    mQZComicID = ok ? id : -1;
}

bool TComicIssueUpdate::shouldDownloadFrontCover(TDataItem* item) const
{
    if (auto* section = dynamic_cast<TComicSection*>(mUpdateItem))
        return DecideFile(&TComicPrefs::UpdateFrontCoverPref, &TComicPrefs::DownloadFrontCoverPref,
                          section->FrontCover());
    TDataItem* subject = item ? item : mUpdateItem;
    // With no item there is no current file to judge, so only an unconditional replace rule wants
    // the picture.
    if (!subject)
        return Rule(&TComicPrefs::UpdateFrontCoverPref) == kUpdateReplace;
    return DecideFile(&TComicPrefs::UpdateFrontCoverPref, &TComicPrefs::DownloadFrontCoverPref,
                      subject->GetFrontImageFile());
}

bool TComicIssueUpdate::shouldDownloadBackCover(TDataItem* item) const
{
    TDataItem* subject = item ? item : mUpdateItem;
    // Tested before anything else, so that a back cover left alone by rule stays alone even where
    // the wrap-around setting would allow a download.
    if (Rule(&TComicPrefs::UpdateBackCoverPref) == kUpdateLeave)
        return false;
    if (!subject)
        return Rule(&TComicPrefs::UpdateBackCoverPref) == kUpdateReplace;
    auto* comic = dynamic_cast<TComic*>(subject);
    // In the wrap-around mode only a comic whose box is cbChecked goes on to the file decision. An
    // item that is not a comic, such as a story, has no such box and is refused.
    if (Rule(&TComicPrefs::DownloadBackCoverPref) == dbWrapAround && !(comic && comic->WraparoundCover() == cbChecked))
        return false;
    return DecideFile(&TComicPrefs::UpdateBackCoverPref, &TComicPrefs::DownloadBackCoverPref,
                      subject->GetBackImageFile());
}

bool TComicIssueUpdate::shouldDownloadPreviewArt(TDataItem* item) const
{
    TDataItem* subject = item ? item : mUpdateItem;
    if (!subject)
        return Rule(&TComicPrefs::UpdatePreviewArtPref) == kUpdateReplace;
    return DecideFile(&TComicPrefs::UpdatePreviewArtPref, &TComicPrefs::DownloadPreviewArtPref,
                      subject->GetPreviewArtFile());
}

// The backdrop belongs to the series, which is reached through the comic's main section. It is
// only ever filled in, not replaced: a series that has a backdrop gives false even under a replace
// rule, and so does a comic without a main section or series.
bool TComicIssueUpdate::shouldDownloadSeriesBackdrop(TDataItem* item) const
{
    auto* comic = dynamic_cast<TComic*>(item ? item : mUpdateItem);
    TComicSection* main = comic ? comic->MainComicSection() : nullptr;
    TSeriesLookupItem* series = main ? main->Series() : nullptr;
    return series && series->Backdrop().isEmpty() && Rule(&TComicPrefs::UpdateBackdropPref) != kUpdateLeave;
}

void TComicIssueUpdate::ModifyResultXmlDocument(TXmlDocument& document)
{
    TTesselUpdate::ModifyResultXmlDocument(document);
    if (TComic* comic = Comic()) {
        const QString service = ServiceBase(TServiceHost::CloudService) + QStringLiteral("/comics/database");
        const QString reference = ServiceBase(TServiceHost::XmlService) + QStringLiteral("/comics");
        TTypedURLList& links = comic->Links();
        for (int i = 0; i < links.Count(); ++i) {
            TURLItem* link = links.getItem(i);
            // Links that do not contain the old base stay untouched, which also makes a second
            // pass over the same links harmless once the base has been replaced.
            if (!link || !link->URL().contains(service))
                continue;
            QString url = link->URL();
            // Only the first occurrence of the base is exchanged, so the rest of the address, such
            // as the path of the comic after it, survives unchanged.
            url.replace(url.indexOf(service), service.size(), reference);
            link->SetURL(url);
            QString description = link->Description();
            // The 6 is the length of the name searched for and has to follow it if the text
            // changes. A description without that name is kept as it is.
            if (const qsizetype name = description.indexOf(QLatin1String("Tessel")); name >= 0)
                link->SetDescription(description.replace(name, 6, QStringLiteral("Almanex")));
        }
    }
    // Runs for stories as well as comics, so it has to stay outside the block above.
    FilterComicDetail(document, mUpdateItem, true);
}

QString TComicIssueUpdate::GetUpdateUrl() const
{
    return AlmanexUrl();
}

// An update of another type never matches. The id compared here is the one MatchKey returns, and
// the two have to stay in step for a lookup by key to agree with this test.
bool TComicIssueUpdate::MatchesItem(const TTesselUpdate& other) const
{
    const auto* update = dynamic_cast<const TComicIssueUpdate*>(&other);
    return update && update->mQZComicID == mQZComicID;
}

void TComicIssueUpdate::LoadImageUrls()
{
    TTesselUpdate::LoadImageUrls();
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    if (!root)
        return;
    if (const TXmlElement preview = FindOutsideMatch(root, QStringLiteral("previewart")))
        mPreviewArtUrl = preview.Text();
    // The backdrop is looked for inside the series element only, so a backdrop element elsewhere
    // in the reply is not taken for the series' own.
    if (const TXmlElement series = root.FindElement(QStringLiteral("series"), false))
        if (const TXmlElement backdrop = series.FindElement(QStringLiteral("backdrop"), false))
            mSeriesBackdropUrl = backdrop.Text();
}

// Empties the lists that the reply is about to replace. Each list is cleared only when the reply
// carries its element and its rule is kUpdateReplace, so a reply without credits cannot wipe the
// credits. Nothing is cleared unless the item is marked as updating.
void TComicIssueUpdate::PreProcess(const TXmlElement& reply, TDataItem* item)
{
    if (!item || !item->Updating())
        return;
    TSection* section = nullptr;
    TBookItem* book = dynamic_cast<TBookItem*>(item);
    // Credits and characters hang on a section: for a comic that is its main section, for a linked
    // story the story itself. Genres hang on the book, so a story that is no TBookItem skips them.
    if (auto* comic = dynamic_cast<TComic*>(item))
        section = comic->MainComicSection();
    else
        section = dynamic_cast<TSection*>(item);
    // A list marked as custom is the section's own and survives even a replace rule.
    if (section && reply.FindElement(QStringLiteral("credits"), false)
        && Rule(&TComicPrefs::UpdateCreatorsPref) == kUpdateReplace && !section->Credits().IsCustom())
        section->Credits().ClearAndFree();
    if (section && reply.FindElement(QStringLiteral("characters"), false)
        && Rule(&TComicPrefs::UpdateCharactersPref) == kUpdateReplace && !section->Characters().IsCustom())
        section->Characters().ClearAndFree();
    if (book && reply.FindElement(QStringLiteral("genres"), false)
        && Rule(&TComicPrefs::UpdateGenresPref) == kUpdateReplace)
        book->Genre().Clear();
}

void TComicIssueUpdate::LoadItemFromReply()
{
    const TXmlElement root = mXmlDocument ? mXmlDocument->DocumentElement() : TXmlElement();
    if (TComic* comic = Comic()) {
        comic->LoadFromXMLNode(root, false);
    } else if (auto* section = dynamic_cast<TComicSection*>(mUpdateItem)) {
        TRootItem* owner = CurrentRoot();
        // A story cannot read a comic reply itself. The whole reply goes into a temporary comic,
        // marked as updating like a real one, and the story then takes what it needs. The
        // temporary dies at the end of this block, so the story must not keep pointers into it.
        TComic temporary(owner, owner);
        temporary.SetUpdating(true);
        temporary.LoadFromXMLNode(root, false);
        section->UpdateFromComic(temporary);
    }
}

void TComicIssueUpdate::PostProcess(const TXmlElement&, TDataItem* item)
{
    auto* comic = dynamic_cast<TComic*>(item);
    TComicSection* main = comic ? comic->MainComicSection() : nullptr;
    if (!main)
        return;
    // Both lists are sorted before their sequence numbers are updated, so that the numbering works
    // on the sorted order. A story update has no main section here and leaves earlier.
    main->Credits().SortBySequenceNumbers();
    main->Characters().SortBySequenceNumbers();
    main->Credits().UpdateSequenceNumbers();
    main->Characters().UpdateSequenceNumbers();
}

// The snapshot is the item as it was before the reply was read. A picture that arrives is set, a
// failed download puts the snapshot's file back, and where no download is wanted a field that was
// empty before is emptied again, undoing what the read may have put there.
void TComicIssueUpdate::DownloadImages(TDataItem* snapshot)
{
    if (auto* section = dynamic_cast<TComicSection*>(mUpdateItem)) {
        auto* before = dynamic_cast<TComicSection*>(snapshot);
        if (shouldDownloadFrontCover(snapshot)) {
            // Only a picture that arrived replaces the story's own.
            if (DownloadImageForItem(section, mFrontCoverUrl, mFrontCoverFile, QLatin1Char('f')))
                section->SetFrontCover(mFrontCoverFile);
            else if (before)
                section->SetFrontCover(before->FrontCover());
        } else if (before && before->FrontCover().isEmpty()) {
            section->SetFrontCover(QString());
        }
        return;
    }
    TComic* comic = Comic();
    if (!comic)
        return;
    // Decided on the snapshot and not on the comic, whose file name the reply may already have
    // changed.
    if (shouldDownloadPreviewArt(snapshot)) {
        if (DownloadImageForItem(comic, mPreviewArtUrl, mPreviewArtFile, QLatin1Char('p')))
            comic->SetPreviewArtFile(mPreviewArtFile);
        else if (snapshot)
            comic->SetPreviewArtFile(snapshot->GetPreviewArtFile());
    } else if (snapshot && snapshot->GetPreviewArtFile().isEmpty()) {
        comic->SetPreviewArtFile(QString());
    }
    if (shouldDownloadSeriesBackdrop(snapshot) && !mSeriesBackdropUrl.isEmpty()) {
        if (DownloadImageForItem(comic, mSeriesBackdropUrl, mSeriesBackdropFile, QLatin1Char('d')))
            if (TComicSection* main = comic->MainComicSection(); main && main->Series())
                main->Series()->SetBackdrop(mSeriesBackdropFile);
    }
    TTesselUpdate::DownloadImages(snapshot);
}

// Takes no snapshot, so the rules are asked about the update item itself. Addresses that are empty
// are left out, and the base adds its own pictures last, as it does for the downloads.
void TComicIssueUpdate::AddWantedImageUrls(QStringList& urls) const
{
    // The same choices as DownloadImages.
    if (dynamic_cast<TComicSection*>(mUpdateItem)) {
        if (shouldDownloadFrontCover(mUpdateItem) && !mFrontCoverUrl.isEmpty())
            urls << mFrontCoverUrl;
        return;
    }
    if (!Comic())
        return;
    if (shouldDownloadPreviewArt(mUpdateItem) && !mPreviewArtUrl.isEmpty())
        urls << mPreviewArtUrl;
    if (shouldDownloadSeriesBackdrop(mUpdateItem) && !mSeriesBackdropUrl.isEmpty())
        urls << mSeriesBackdropUrl;
    TTesselUpdate::AddWantedImageUrls(urls);
}

// Writes the currency once and then one detail block with the comic id. False means that there is
// no usable id and that nothing has been written to the stream.
bool TComicIssueUpdate::WriteDetailBody(TKvxXmlStream& stream, QString&)
{
    if (mQZComicID <= 0)
        return false;
    stream.WriteElement(QStringLiteral("currency"), LocalCurrency());
    stream.WriteLine(QStringLiteral("<detail>"));
    stream.WriteElement(QStringLiteral("comicid"), QString::number(mQZComicID));
    stream.WriteLine(QStringLiteral("</detail>"));
    return true;
}

void TComicIssueUpdate::UpdateCreatorsCharacterIds()
{
    TComic* comic = Comic();
    if (!comic)
        return;
    // The handler holds a bare pointer to the comic, so the comic has to stay alive until the
    // handler has run.
    UpdateWithHandler([comic](const TXmlElement& root) { comic->LoadCreatorCharacterIDsFromXMLNode(root); });
}

// --- Lists ---

namespace {
TTesselUpdate* AddComicUpdate(ik::online::TTesselUpdateList& list, TDataItem* item)
{
    // The id is tested before AddNew, so an unlinked item leaves no empty update in the list.
    const int id = OnlineComicIdOf(item);
    if (id <= 0)
        return nullptr;
    // The static_cast relies on CreateNew of both lists making a TComicIssueUpdate; a list that
    // creates another type must not use this helper.
    auto* update = static_cast<TComicIssueUpdate*>(list.AddNew());
    update->SetUpdateItem(item);
    update->SetQZComicID(id);
    return update;
}
} // namespace

std::unique_ptr<TTesselUpdate> TComicUpdateList::CreateNew() const
{
    return std::make_unique<TComicIssueUpdate>(mLogCallback);
}

TTesselUpdate* TComicUpdateList::AddNewUpdate(TDataItem* item)
{
    return AddComicUpdate(*this, item);
}

std::unique_ptr<TTesselUpdate> TComicBatchUpdateList::CreateNew() const
{
    return std::make_unique<TComicIssueUpdate>(mLogCallback);
}

TTesselUpdate* TComicBatchUpdateList::AddNewUpdate(TDataItem* item)
{
    return AddComicUpdate(*this, item);
}

std::unique_ptr<ik::online::TTesselUpdateList> TComicBatchUpdateList::CreateItemQueue() const
{
    auto queue = std::make_unique<TComicUpdateList>(mLogCallback, Owner());
    // The queue only refers to updates that the batch list owns. Were it to own them too, each
    // would be freed twice.
    queue->SetOwnsUpdates(false);
    return queue;
}

void TComicBatchUpdateList::AddToItemQueue(TTesselUpdate* update)
{
    // Updates without a comic id are kept out of the queue, just as WriteUpdateRequest leaves them
    // out of the batch request.
    if (auto* comic = dynamic_cast<TComicIssueUpdate*>(update); comic && comic->QZComicID() > 0)
        mItemQueue->AddReference(update);
}

QString TComicBatchUpdateList::GetBatchUrl() const
{
    return AlmanexUrl();
}

std::vector<TXmlElement> TComicBatchUpdateList::GetReplyItems(const TXmlDocument& reply) const
{
    const TXmlElement root = reply.DocumentElement();
    // A reply without a root element gives an empty list instead of a search on a null element.
    return root ? root.ElementsByTagName(QStringLiteral("comicdetail")) : std::vector<TXmlElement>();
}

std::vector<TXmlElement> TComicBatchUpdateList::GetReplyItemDetail(const TXmlElement& item) const
{
    return item.ElementsByTagName(QStringLiteral("comiclist"));
}

// The currency stands once per batch, ahead of the detail blocks that WriteUpdateRequest adds for
// the single comics.
void TComicBatchUpdateList::WriteBatchHeader(TKvxXmlStream& stream)
{
    stream.WriteElement(QStringLiteral("currency"), LocalCurrency());
}

// Writes the same detail block as WriteDetailBody, so a change to the request format has to be
// made in both.
void TComicBatchUpdateList::WriteUpdateRequest(TTesselUpdate* update, TKvxXmlStream& stream)
{
    auto* comic = dynamic_cast<TComicIssueUpdate*>(update);
    if (!comic || comic->QZComicID() <= 0)
        return;
    stream.WriteLine(QStringLiteral("<detail>"));
    stream.WriteElement(QStringLiteral("comicid"), QString::number(comic->QZComicID()));
    stream.WriteLine(QStringLiteral("</detail>"));
}
