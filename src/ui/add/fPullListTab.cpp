// The pull list tab: modes, periods with their counts, favourites in step
// with the collection's series, and the favourite badges.
#include "ui/add/fPullListTab.h"

#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "model/cRootItem.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/DpiUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"
#include "ui/add/AddScreenPictures.h"
#include "ui/add/ComicAddTexts.h"

#include "platform/http/HttpClient.h"

#include <QSet>
#include <QThread>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {
// Unscaled side of the badge in pixels. Drawing and hit testing both pass it through ScaleByDPI,
// so a change here moves the picture and its clickable area together.
constexpr int kBadgeSize = 16;

// Drawn when the badge's picture is missing, so the badge still tells the state.
QPixmap DrawnBadge(bool favourite, int size)
{
    // The transparent fill has to come first: a new pixmap's contents are undefined, and the
    // corners outside the circle must let the cover show through.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(favourite ? Qt::white : QColor(0x70, 0x70, 0x70));
    painter.setBrush(favourite ? QColor(0x2E, 0x7D, 0x32) : QColor(255, 255, 255, 220));
    // The half-pixel offset keeps the one-pixel outline inside the pixmap. For size 16 the ellipse
    // runs from 0.5 to 15.5, so the pen covers 0 to 16 and nothing is cut off at the edge.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, favourite ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    return pixmap;
}
} // namespace

// Builds the widgets and the favourites menu but leaves the period list empty until
// UpdatePullListPeriods fills it. The host is kept by reference, so it must outlive the tab.
TPullListTab::TPullListTab(TPullListHost& host, QWidget* parent)
    : QWidget(parent)
    , mHost(host)
    , mFavouritesList(std::make_unique<TFavouritesList>(TLogCallback(), this, QStringLiteral("favourites")))
    , mPullListCounters(std::make_unique<TPullListCounters>(TLogCallback()))
{
    setObjectName(QStringLiteral("PullListTab"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto makeButton = [this, layout](const char* name, const char* text) {
        auto* button = new QPushButton(ComicAddText(text), this);
        button->setObjectName(QString::fromLatin1(name));
        // A click on a checkable button toggles it before the handler runs, so clicking the
        // pressed one would release it. SetPullListMode sets all three states again afterwards,
        // and as setChecked does not emit clicked, that cannot loop.
        button->setCheckable(true);
        layout->addWidget(button);
        return button;
    };
    btShowPullList = makeButton("btShowPullList", "strPullList");
    btShowMySeries = makeButton("btShowMySeries", "strMySeries");
    btShowAllSeries = makeButton("btShowAllSeries", "strDiscover");
    cbSelectPeriod = new QComboBox(this);
    cbSelectPeriod->setObjectName(QStringLiteral("cbSelectPeriod"));
    layout->addWidget(cbSelectPeriod, 1);
    connect(btShowPullList, &QPushButton::clicked, this, [this] { SetPullListMode(false, true); });
    connect(btShowMySeries, &QPushButton::clicked, this, [this] { SetPullListMode(true, false); });
    connect(btShowAllSeries, &QPushButton::clicked, this, [this] { SetPullListMode(false, false); });
    // The activated signal comes from user choices, not from setCurrentIndex or clear, so
    // refilling the list in FillPeriods does not start a search.
    connect(cbSelectPeriod, &QComboBox::activated, this, [this](int index) { ChoosePeriod(index); });

    pmFavourites = new QMenu(this);
    pmFavourites->setObjectName(QStringLiteral("pmFavourites"));
    cmdAddFavourite = pmFavourites->addAction(ComicAddText("strAddFavourite"));
    cmdAddFavourite->setObjectName(QStringLiteral("cmdAddFavourite"));
    cmdRemoveFavourite = pmFavourites->addAction(ComicAddText("strRemoveFavourite"));
    cmdRemoveFavourite->setObjectName(QStringLiteral("cmdRemoveFavourite"));
    // The menu actions work on the match stored by the last RefreshFavouriteCommands call. With
    // none stored, both handlers return without doing anything.
    connect(cmdAddFavourite, &QAction::triggered, this, [this] { AddFavourite(mSelectedMatch); });
    connect(cmdRemoveFavourite, &QAction::triggered, this, [this] { RemoveFavourite(mSelectedMatch); });
    UpdateModeButtons();
}

TPullListTab::~TPullListTab() = default;

// --- Mode and period ---

void TPullListTab::UpdateModeButtons()
{
    // Derives the first two buttons from the mode flags and releases the Discover button. Callers
    // that want Discover pressed must set it after this call, as SetModeIndex and SetPullListMode
    // do.
    btShowPullList->setChecked(!mShowMySeriesOnly && mShowPullListOnly);
    btShowMySeries->setChecked(mShowMySeriesOnly && !mShowPullListOnly);
    btShowAllSeries->setChecked(false);
}

// Sets the flags and buttons without reloading results or counts; SetPullListMode is the variant
// that does both. The two comparisons cannot both hold, so at most one flag ends up set.
void TPullListTab::SetModeIndex(int index)
{
    mShowMySeriesOnly = index == int(TMode::MySeries);
    mShowPullListOnly = index == int(TMode::PullList);
    UpdateModeButtons();
    // Only a valid Discover index presses its button; any other value
    // presses none and asks as Discover does.
    btShowAllSeries->setChecked(index == int(TMode::Discover));
}

// Discover is the state with neither flag set, so an index that SetModeIndex did not recognise
// reads back as Discover here.
int TPullListTab::ModeIndex() const
{
    if (mShowPullListOnly)
        return int(TMode::PullList);
    return mShowMySeriesOnly ? int(TMode::MySeries) : int(TMode::Discover);
}

void TPullListTab::SetPullListMode(bool mySeries, bool pullListOnly)
{
    mShowMySeriesOnly = mySeries;
    mShowPullListOnly = pullListOnly;
    UpdateModeButtons();
    btShowAllSeries->setChecked(!mySeries && !pullListOnly);
    // The flags and the one-list switch must be settled before the next two calls: the period
    // counts choose their series ids by mode, and SetSearchCriteria reads the same fields for the
    // results.
    mOneListMode = false;
    UpdatePullListPeriods();
    mHost.ReloadPullListResults();
}

void TPullListTab::ChoosePeriod(int index)
{
    // The combo box also reports a choice of the item already selected; dropping it here avoids
    // repeating the same search. The range check keeps the cast below within the known periods.
    if (index < 0 || index >= kPullListPeriodCount || index == int(mPullListPeriod))
        return;
    mPullListPeriod = TPullListPeriod(index);
    RefreshPullList();
}

// Searches again for the current mode and period. The period counts are not fetched again, since
// one fetch serves all the periods in the list.
void TPullListTab::RefreshPullList()
{
    mOneListMode = false;
    mHost.StartPullListSearch();
}

QString TPullListTab::PeriodName(TPullListPeriod period)
{
    // Indexed by the enum value, so the order must match TPullListPeriod and a new period needs
    // its text key here too.
    static const char* const names[] = {"strEarlier", "strLastWeek", "strThisWeek", "strNextWeek", "strLater", "strAllWeeks"};
    return ComicAddText(names[period]);
}

// Collects the ids in favourites order, skipping ids of zero or below and repeats. Favourites with
// ids 5, 0, 5, 9 give 5, 9. Without a favourites list the result is empty, which
// UpdatePullListPeriods takes as nothing to fetch.
std::vector<int> TPullListTab::FavouriteIDs() const
{
    std::vector<int> ids;
    QSet<int> seen;
    if (const TComicFavourite* search = GetFavouritesSearch())
        for (const TTesselMatch* match : search->Matches())
            if (const auto* series = dynamic_cast<const TSeriesMatch*>(match); series && series->mQZSeriesID > 0
                && !seen.contains(series->mQZSeriesID)) {
                seen.insert(series->mQZSeriesID);
                ids.push_back(series->mQZSeriesID);
            }
    return ids;
}

// Starts a new round of counts for the current mode and shows the periods at once with the cleared
// counters; the real numbers are filled in when the worker's reply arrives.
void TPullListTab::UpdatePullListPeriods(const QDate& today)
{
    mPullListCounters->ClearCounters();
    mPullListCounters->ClearIds();
    bool fetch = true;
    if (mShowPullListOnly) {
        mPullListCounters->mShowManga = true;
        mPullListCounters->mSeriesIDList = FavouriteIDs();
        // An empty id list means there is nothing to count in this mode, so no request is sent.
        // Discover sets no ids and is fetched regardless.
        fetch = !mPullListCounters->mSeriesIDList.empty();
    } else if (mShowMySeriesOnly) {
        mPullListCounters->mShowManga = true;
        mPullListCounters->mSeriesIDList = ShownSeriesIDs(CurrentRoot());
        fetch = !mPullListCounters->mSeriesIDList.empty();
    } else {
        mPullListCounters->mShowManga = ComicPrefs && ComicPrefs->ShowMangaInPullListDiscoverMode();
    }
    // The day is kept so that the labels rebuilt when the reply arrives show the same date ranges
    // as the ones filled now, even if midnight passes in between.
    mCountsDay = today;
    // Raised even when nothing is fetched, so that a reply still on its way is recognised as old.
    // If request 4 is running and the user switches to an empty pull list, the number becomes 5
    // and reply 4 cannot overwrite the cleared counts.
    ++mCountsRequest;
    if (fetch)
        StartCountsFetch();
    FillPeriods(false);
}

void TPullListTab::StartCountsFetch()
{
    // The request runs on a worker with its own client and a copy of the
    // ids, so the screen keeps taking input while the service answers.
    auto counters = std::make_shared<TPullListCounters>(TLogCallback());
    counters->mSeriesIDList = mPullListCounters->mSeriesIDList;
    counters->mShowManga = mPullListCounters->mShowManga;
    QThread* thread = QThread::create([counters] {
        THttpClient client;
        client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
        counters->SetHttp(&client);
        counters->Retrieve();
        // The client lives on the worker's stack while the counters live on in the finished
        // handler, so the pointer is taken back before the client is destroyed.
        counters->SetHttp(nullptr);
    });
    // Counts the workers under way, outdated ones included. The finished handler lowers it before
    // testing for a stale reply, so each replaced request is still taken off.
    ++mCountsRunning;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    std::weak_ptr<bool> alive = mAlive;
    const int request = mCountsRequest;
    // With the tab as context object the handler runs on the tab's thread, so it may touch the
    // widgets. The captured shared pointer keeps the counters alive after the worker's own lambda
    // is gone.
    connect(thread, &QThread::finished, this, [this, alive, counters, request] {
        if (alive.expired())
            return;
        --mCountsRunning;
        // A newer request's counts replace these; a stale reply is dropped.
        if (request != mCountsRequest)
            return;
        // Takes over the counts alone; the id list and manga setting in the tab's own object stay
        // as UpdatePullListPeriods set them.
        mPullListCounters->mCounters = counters->mCounters;
        FillPeriods(true);
    });
    thread->start();
}

void TPullListTab::FillPeriods(bool countsArrived)
{
    const QDate today = mCountsDay;
    // Arriving counts rename the items in place: the choice and an open
    // list stay as they are.
    const bool rename = countsArrived && cbSelectPeriod->count() == kPullListPeriodCount;
    if (!rename)
        cbSelectPeriod->clear();
    for (int period = 0; period < kPullListPeriodCount; ++period) {
        const auto p = TPullListPeriod(period);
        const QString first = FormatDateTimeWith(QStringLiteral("mmm d"),
                                                 ToTDateTime(TPullListCounters::getStartDate(p, today)), AppFormatSettings());
        const QString last = FormatDateTimeWith(QStringLiteral("mmm d"),
                                                ToTDateTime(TPullListCounters::getEndDate(p, today)), AppFormatSettings());
        // Gives the period's name, its first and last day in brackets, then its count, for example
        // a range of "Mar 3 - Mar 9" followed by 12.
        const QString text =
            QStringLiteral("%1 (%2 - %3) - %4").arg(PeriodName(p), first, last).arg(mPullListCounters->Counter(p));
        if (rename)
            cbSelectPeriod->setItemText(period, text);
        else
            cbSelectPeriod->addItem(text);
    }
    if (!rename)
        cbSelectPeriod->setCurrentIndex(int(mPullListPeriod));
}

// Writes the tab's mode, period and sort order into a search before it runs. The id list is
// cleared first, so ids from an earlier mode do not limit a Discover search.
void TPullListTab::SetSearchCriteria(TComicNewReleasesSearch& search) const
{
    search.mPeriod = mPullListPeriod;
    search.ClearIds();
    search.mGetAsOneList = mOneListMode;
    if (mShowPullListOnly) {
        search.mSeriesIDList = FavouriteIDs();
        search.mDiscoverMode = false;
        search.mShowManga = true;
        search.mReturnAllSeries = true;
        // The pull list uses this fixed order instead of the user's. The sort variables lie
        // outside the search object and keep their values, so the other two modes set them again
        // at the end of this method.
        SeriesMatchSortField = 3;
        SeriesMatchSortDirection = 1;
        return;
    }
    if (mShowMySeriesOnly) {
        search.mSeriesIDList = ShownSeriesIDs(CurrentRoot());
        search.mDiscoverMode = false;
        search.mShowManga = true;
    } else {
        search.mDiscoverMode = true;
        search.mShowManga = ComicPrefs && ComicPrefs->ShowMangaInPullListDiscoverMode();
    }
    search.mReturnAllSeries = false;
    SeriesMatchSortField = std::uint8_t(mSortField);
    SeriesMatchSortDirection = mSortDirection;
}

// --- Favourites ---

TComicFavourite* TPullListTab::GetFavouritesSearch() const
{
    return mFavouritesList->FavouriteSearch();
}

bool TPullListTab::IsFavourite(int seriesID) const
{
    return mFavouritesList->GetFavourite(seriesID) != nullptr;
}

// Loads the favourites and then brings them in line with the collection, whose pull list flag
// decides. A flagged series missing from the favourites is added, an unflagged one found there is
// removed, and favourites whose series is not in the collection are left alone.
void TPullListTab::LoadFavourites(TRootItem* root)
{
    QString error;
    bool loaded = false;
    try {
        loaded = mFavouritesList->LoadFromXml(QString(), error);
    } catch (const std::exception& exception) {
        error = QString::fromUtf8(exception.what());
    }
    // A failed load is reported but does not stop the method: flagged series of the collection are
    // still added to whatever list is there.
    if (!loaded)
        mHost.ShowPullListMessage(ComicAddText("strErrorLoadFavourites") + error, true);
    // GetFavouritesSearch needs an entry to return, so an empty list gets a new one before the
    // comparison below.
    if (mFavouritesList->Count() == 0)
        mFavouritesList->AddNew();
    TComicFavourite* favourites = GetFavouritesSearch();
    auto* bookRoot = dynamic_cast<TBookItemRoot*>(root);
    TSeriesLookupList* seriesList = bookRoot ? bookRoot->SeriesList() : nullptr;
    if (favourites && seriesList) {
        // Looked up once: thousands of series against thousands of favourites.
        QSet<int> favouriteIDs;
        for (const TTesselMatch* match : favourites->Matches())
            if (const auto* series = dynamic_cast<const TSeriesMatch*>(match))
                favouriteIDs.insert(series->mQZSeriesID);
        for (int i = 0; i < seriesList->Count(); ++i) {
            auto* series = dynamic_cast<TComicSeriesLookupItem*>(seriesList->getItem(i));
            if (!series || series->KvxSeriesID() <= 0)
                continue;
            const bool favourite = favouriteIDs.contains(series->KvxSeriesID());
            if (series->OnPullList() && !favourite) {
                std::unique_ptr<TTesselMatch> owned = favourites->CreateMatch(TLogCallback());
                auto* match = static_cast<TSeriesMatch*>(owned.get());
                match->mQZSeriesID = series->KvxSeriesID();
                match->mTitle = series->DisplayName();
                match->SetID(QString::number(match->mQZSeriesID));
                favourites->AddMatch(owned);
                // The set follows the changes made in this loop, so a second collection entry with
                // the same id does not add the favourite twice.
                favouriteIDs.insert(series->KvxSeriesID());
            } else if (!series->OnPullList() && favourite) {
                RemoveFavouriteByID(series->KvxSeriesID());
                favouriteIDs.remove(series->KvxSeriesID());
            }
        }
    }
    if (favourites)
        for (TTesselMatch* match : favourites->Matches())
            if (auto* series = dynamic_cast<TSeriesMatch*>(match))
                series->mAllIssuesShowing = false;
}

void TPullListTab::SaveFavourites()
{
    TComicFavourite* favourites = GetFavouritesSearch();
    if (!favourites)
        return;
    for (TTesselMatch* match : favourites->Matches()) {
        // The flags are cleared on the live matches and their issues before saving, not on a copy,
        // so they also count as not retrieved for the rest of the session.
        match->mRetrieved = false;
        if (auto* series = dynamic_cast<TSeriesMatch*>(match))
            for (TTesselMatch* issue : series->IssueSearch()->Matches())
                issue->mRetrieved = false;
    }
    QString error;
    if (!mFavouritesList->SaveToXml(QString(), error))
        mHost.ShowPullListMessage(error, true);
}

// Adds a copy of the match, so the favourite can be collapsed and stripped of its issues without
// changing the row the user sees. Nothing happens while the host is busy, for a match that is not
// a series, or while another add or remove is running.
void TPullListTab::AddFavourite(TTesselMatch* match)
{
    TComicFavourite* favourites = GetFavouritesSearch();
    const auto* series = dynamic_cast<const TSeriesMatch*>(match);
    if (!mHost.PullListIdle() || !favourites || !series || !mHandlingEvents)
        return;
    // Blocks a second add or remove started from within this one, for instance while the host
    // shows a message. Every return after this point must set it back, or both commands stay dead.
    mHandlingEvents = false;
    if (const TSeriesMatch* existing = mFavouritesList->GetFavourite(series->mQZSeriesID)) {
        mHost.ShowPullListMessage(ComicAddTextFormat("strPullListAlreadyExists", {existing->mTitle}), true);
        mHandlingEvents = true;
        return;
    }
    // The collection's flag must change with the favourites: if the series stayed unflagged there,
    // the next LoadFavourites would remove the new favourite again.
    SetSeriesOnPullList(series, true);
    std::unique_ptr<TTesselObject> object = series->Copy(true);
    // Copy returns the base type, so ownership is moved by hand into a pointer of the type
    // AddMatch takes. The casts rely on a series copying itself as a series.
    std::unique_ptr<TTesselMatch> copy(static_cast<TTesselMatch*>(object.release()));
    auto* favourite = static_cast<TSeriesMatch*>(copy.get());
    favourite->SetExpanded(false);
    favourite->mAllIssuesShowing = false;
    // When the host does not keep issues, the copied ones are dropped, and the retrieved flag and
    // the count are reset with them so neither describes issues that are gone.
    if (!mHost.PullListKeepsIssues()) {
        favourite->mRetrieved = false;
        favourite->IssueSearch()->ClearAndFree();
        favourite->mIssueCount = -1;
    }
    const QString title = series->mTitle;
    favourites->AddMatch(copy);
    mHost.ShowPullListMessage(ComicAddTextFormat("strPullListAdded", {title}), false);
    mHandlingEvents = true;
    mHost.RefreshPullListResults();
}

void TPullListTab::RemoveFavourite(TTesselMatch* match)
{
    const auto* series = dynamic_cast<const TSeriesMatch*>(match);
    if (!series || !mHandlingEvents)
        return;
    mHandlingEvents = false;
    // The row's match may be the favourite itself, freed by the removal.
    const int id = series->mQZSeriesID;
    RemoveFavouriteByID(id);
    // Clears the flag in the collection too; otherwise the next LoadFavourites would find the
    // series flagged and add it back.
    SetSeriesIDOnPullList(id, false);
    mHandlingEvents = true;
    mHost.RefreshPullListResults();
}

void TPullListTab::RemoveFavouriteByID(int seriesID)
{
    TComicFavourite* favourites = GetFavouritesSearch();
    if (!favourites)
        return;
    // Looks the id up afresh each time because the removal frees the match, and goes on until no
    // duplicate is left. The title is copied beforehand for the message, which also appears for
    // removals made by LoadFavourites.
    while (TSeriesMatch* favourite = mFavouritesList->GetFavourite(seriesID)) {
        const QString title = favourite->mTitle;
        favourites->RemoveMatch(favourite);
        mHost.ShowPullListMessage(ComicAddTextFormat("strPullListRemoved", {title}), false);
    }
}

void TPullListTab::SetSeriesOnPullList(const TTesselMatch* match, bool on)
{
    if (const auto* series = dynamic_cast<const TSeriesMatch*>(match))
        SetSeriesIDOnPullList(series->mQZSeriesID, on);
}

void TPullListTab::SetSeriesIDOnPullList(int seriesID, bool on)
{
    TRootItem* root = CurrentRoot();
    auto* bookRoot = dynamic_cast<TBookItemRoot*>(root);
    TSeriesLookupList* seriesList = bookRoot ? bookRoot->SeriesList() : nullptr;
    if (!seriesList)
        return;
    for (int i = 0; i < seriesList->Count(); ++i) {
        auto* item = dynamic_cast<TComicSeriesLookupItem*>(seriesList->getItem(i));
        if (!item || item->KvxSeriesID() != seriesID)
            continue;
        // The loop does not stop at the first hit, so several entries sharing the id all get the
        // same flag, and the root is told of each one changed.
        item->SetOnPullList(on);
        root->LookupItemModifiedSingle(seriesList, item);
    }
}

void TPullListTab::RefreshFavouriteCommands(const TTesselMatch* selected)
{
    // Remembers the match the menu actions will work on, without owning it. The const is cast away
    // because the add and remove methods take a plain pointer.
    mSelectedMatch = const_cast<TTesselMatch*>(selected);
    const auto* series = PullListSeries(selected);
    if (!series) {
        cmdAddFavourite->setVisible(false);
        cmdRemoveFavourite->setVisible(false);
        return;
    }
    const bool canAdd = mHost.PullListIdle() && !IsFavourite(series->mQZSeriesID);
    cmdAddFavourite->setEnabled(canAdd);
    cmdRemoveFavourite->setEnabled(!canAdd);
    cmdAddFavourite->setVisible(canAdd);
    cmdRemoveFavourite->setVisible(!canAdd);
}

// --- Badges ---

QPixmap TPullListTab::AddPullListBadge(const QPixmap& picture, const TTesselMatch* match) const
{
    const TSeriesMatch* series = PullListSeries(match);
    if (!series || picture.isNull())
        return picture;
    const int size = ScaleByDPI(kBadgeSize);
    // Pixmaps share their data until one is changed, so painting on this copy leaves the caller's
    // picture as it was.
    QPixmap composed = picture;
    QPainter painter(&composed);
    painter.drawPixmap(ScaleByDPI(1), ScaleByDPI(1), Badge(IsFavourite(series->mQZSeriesID), size));
    // Painting must end before the pixmap is returned, since it should not be copied or used while
    // a painter is still active on it.
    painter.end();
    return composed;
}

const QPixmap& TPullListTab::Badge(bool favourite, int size) const
{
    // Every favourite row asks on each rebuild and hover: read the picture once per size.
    QPixmap& badge = mBadges[favourite ? 1 : 0];
    if (badge.isNull() || badge.width() != size) {
        badge = LoadAsset(favourite ? QStringLiteral("pullist-yes") : QStringLiteral("pullist-no"), QSize(size, size));
        if (badge.isNull())
            badge = DrawnBadge(favourite, size);
    }
    return badge;
}

QByteArray TPullListTab::WriteImageData(const QByteArray& bytes, const TTesselMatch* match) const
{
    // At rest only a favourite wears its badge; hovering shows either.
    const TSeriesMatch* series = PullListSeries(match);
    if (!series || !IsFavourite(series->mQZSeriesID))
        return bytes;
    QPixmap picture;
    // Bytes that cannot be read as a picture are passed on unchanged. A badged picture comes back
    // as PNG, whatever format it arrived in.
    if (!picture.loadFromData(bytes))
        return bytes;
    return PngBytes(AddPullListBadge(picture, match));
}

bool TPullListTab::IsOnPullListBadge(const QPoint& position, const QRect& pictureRect) const
{
    const int inset = ScaleByDPI(1);
    const int size = ScaleByDPI(kBadgeSize);
    // Must match the offset and size used by AddPullListBadge. Unscaled, a picture at 10, 20 has
    // its badge from 11, 21 to 26, 36, both edges included.
    const QRect badge(pictureRect.left() + inset, pictureRect.top() + inset, size, size);
    return badge.contains(position);
}

// Relies on the enabled states set by RefreshFavouriteCommands, so that has to run first for the
// row under the pointer. The menu opens without waiting for a choice; true means it was shown.
bool TPullListTab::PopupFavourites(const QPoint& globalPosition)
{
    if (!cmdAddFavourite->isEnabled() && !cmdRemoveFavourite->isEnabled())
        return false;
    pmFavourites->popup(globalPosition);
    return true;
}
