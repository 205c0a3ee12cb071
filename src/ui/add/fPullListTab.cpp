// The pull list tab: modes, periods with their counts, favourites in step
// with the collection's series, and the favourite badges.
#include "ui/add/fPullListTab.h"

#include "comic/cComic.h"
#include "comic/cComicLookups.h"
#include "model/cRootItem.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemRoot.h"
#include "storage/cBookLookups.h"
#include "ui/common/cAppSkins.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kBadgeSize = 16;

double ScreenScale(const QWidget* widget)
{
    return widget && widget->logicalDpiX() > 0 ? widget->logicalDpiX() / 96.0 : 1.0;
}

QPixmap LoadBadge(bool favourite, int size)
{
    const QString file = TAppSkins::AssetsFolder() + QStringLiteral("AddFromAlmanex/")
        + (favourite ? QStringLiteral("pullist-yes") : QStringLiteral("pullist-no"));
    for (const QString& ext : {QStringLiteral(".svg"), QStringLiteral(".png")}) {
        QImageReader reader(file + ext);
        if (!reader.canRead())
            continue;
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    // Drawn when the picture is missing, so the badge still tells the state.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(favourite ? Qt::white : QColor(0x70, 0x70, 0x70));
    painter.setBrush(favourite ? QColor(0x2E, 0x7D, 0x32) : QColor(255, 255, 255, 220));
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, favourite ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    return pixmap;
}

const TSeriesMatch* SeriesRow(const TTesselMatch* match)
{
    const auto* series = dynamic_cast<const TSeriesMatch*>(match);
    return series && series->mQZSeriesID != kOneListSeriesID ? series : nullptr;
}
} // namespace

QString PullListText(const char* key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strEarlier"), QStringLiteral("Earlier")},
        {QStringLiteral("strLastWeek"), QStringLiteral("Last Week")},
        {QStringLiteral("strThisWeek"), QStringLiteral("This Week")},
        {QStringLiteral("strNextWeek"), QStringLiteral("Next Week")},
        {QStringLiteral("strLater"), QStringLiteral("Later")},
        {QStringLiteral("strAllWeeks"), QStringLiteral("All Weeks")},
        {QStringLiteral("strPullList"), QStringLiteral("Pull List")},
        {QStringLiteral("strMySeries"), QStringLiteral("My Series")},
        {QStringLiteral("strDiscover"), QStringLiteral("Discover")},
        {QStringLiteral("strAddFavourite"), QStringLiteral("Add Favourite")},
        {QStringLiteral("strRemoveFavourite"), QStringLiteral("Remove Favourite")},
        {QStringLiteral("strErrorLoadFavourites"), QStringLiteral("Your pull list could not be loaded: ")},
        {QStringLiteral("strPullListAlreadyExists"), QStringLiteral("%s is already on your pull list")},
        {QStringLiteral("strPullListAdded"), QStringLiteral("%s added to your pull list")},
        {QStringLiteral("strPullListRemoved"), QStringLiteral("%s removed from your pull list")},
    };
    return texts.value(QString::fromLatin1(key), QString::fromLatin1(key));
}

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
        auto* button = new QPushButton(PullListText(text), this);
        button->setObjectName(QString::fromLatin1(name));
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
    connect(cbSelectPeriod, &QComboBox::activated, this, [this](int index) { ChoosePeriod(index); });

    pmFavourites = new QMenu(this);
    pmFavourites->setObjectName(QStringLiteral("pmFavourites"));
    cmdAddFavourite = pmFavourites->addAction(PullListText("strAddFavourite"));
    cmdAddFavourite->setObjectName(QStringLiteral("cmdAddFavourite"));
    cmdRemoveFavourite = pmFavourites->addAction(PullListText("strRemoveFavourite"));
    cmdRemoveFavourite->setObjectName(QStringLiteral("cmdRemoveFavourite"));
    connect(cmdAddFavourite, &QAction::triggered, this, [this] { AddFavourite(mSelectedMatch); });
    connect(cmdRemoveFavourite, &QAction::triggered, this, [this] { RemoveFavourite(mSelectedMatch); });
    UpdateModeButtons();
}

TPullListTab::~TPullListTab() = default;

// --- Mode and period ---

void TPullListTab::UpdateModeButtons()
{
    btShowPullList->setChecked(!mShowMySeriesOnly && mShowPullListOnly);
    btShowMySeries->setChecked(mShowMySeriesOnly && !mShowPullListOnly);
    btShowAllSeries->setChecked(false);
}

void TPullListTab::SetModeIndex(int index)
{
    mShowMySeriesOnly = index == int(TMode::MySeries);
    mShowPullListOnly = index == int(TMode::PullList);
    UpdateModeButtons();
    // Only a valid Discover index presses its button; any other value
    // presses none and asks as Discover does.
    btShowAllSeries->setChecked(index == int(TMode::Discover));
}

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
    mOneListMode = false;
    UpdatePullListPeriods();
    mHost.ReloadPullListResults();
}

void TPullListTab::ChoosePeriod(int index)
{
    if (index < 0 || index >= kPullListPeriodCount || index == int(mPullListPeriod))
        return;
    mPullListPeriod = TPullListPeriod(index);
    RefreshPullList();
}

void TPullListTab::RefreshPullList()
{
    mOneListMode = false;
    mHost.StartPullListSearch();
}

QString TPullListTab::PeriodName(TPullListPeriod period)
{
    static const char* const names[] = {"strEarlier", "strLastWeek", "strThisWeek", "strNextWeek", "strLater", "strAllWeeks"};
    return PullListText(names[period]);
}

std::vector<int> TPullListTab::FavouriteIDs() const
{
    std::vector<int> ids;
    if (const TComicFavourite* search = GetFavouritesSearch())
        for (const TTesselMatch* match : search->Matches())
            if (const auto* series = dynamic_cast<const TSeriesMatch*>(match); series && series->mQZSeriesID > 0
                && std::find(ids.begin(), ids.end(), series->mQZSeriesID) == ids.end())
                ids.push_back(series->mQZSeriesID);
    return ids;
}

void TPullListTab::UpdatePullListPeriods(const QDate& today)
{
    mPullListCounters->ClearCounters();
    mPullListCounters->ClearIds();
    bool fetch = true;
    if (mShowPullListOnly) {
        mPullListCounters->mShowManga = true;
        mPullListCounters->mSeriesIDList = FavouriteIDs();
        fetch = !mPullListCounters->mSeriesIDList.empty();
    } else if (mShowMySeriesOnly) {
        mPullListCounters->mShowManga = true;
        mPullListCounters->mSeriesIDList = ShownSeriesIDs(CurrentRoot());
        fetch = !mPullListCounters->mSeriesIDList.empty();
    } else {
        mPullListCounters->mShowManga = ComicPrefs && ComicPrefs->ShowMangaInPullListDiscoverMode();
    }
    if (fetch)
        mPullListCounters->Retrieve();
    cbSelectPeriod->clear();
    for (int period = 0; period < kPullListPeriodCount; ++period) {
        const auto p = TPullListPeriod(period);
        const QString first = FormatDateTimeWith(QStringLiteral("mmm d"),
                                                 ToTDateTime(TPullListCounters::getStartDate(p, today)), AppFormatSettings());
        const QString last = FormatDateTimeWith(QStringLiteral("mmm d"),
                                                ToTDateTime(TPullListCounters::getEndDate(p, today)), AppFormatSettings());
        cbSelectPeriod->addItem(QStringLiteral("%1 (%2 - %3) - %4")
                                    .arg(PeriodName(p), first, last)
                                    .arg(mPullListCounters->Counter(p)));
    }
    cbSelectPeriod->setCurrentIndex(int(mPullListPeriod));
}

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

void TPullListTab::LoadFavourites(TRootItem* root)
{
    QString error;
    bool loaded = false;
    try {
        loaded = mFavouritesList->LoadFromXml(QString(), error);
    } catch (const std::exception& exception) {
        error = QString::fromUtf8(exception.what());
    }
    if (!loaded)
        mHost.ShowPullListMessage(PullListText("strErrorLoadFavourites") + error, true);
    if (mFavouritesList->Count() == 0)
        mFavouritesList->AddNew();
    TComicFavourite* favourites = GetFavouritesSearch();
    auto* bookRoot = dynamic_cast<TBookItemRoot*>(root);
    TSeriesLookupList* seriesList = bookRoot ? bookRoot->SeriesList() : nullptr;
    if (favourites && seriesList) {
        for (int i = 0; i < seriesList->Count(); ++i) {
            auto* series = dynamic_cast<TComicSeriesLookupItem*>(seriesList->getItem(i));
            if (!series || series->KvxSeriesID() <= 0)
                continue;
            const bool favourite = IsFavourite(series->KvxSeriesID());
            if (series->OnPullList() && !favourite) {
                std::unique_ptr<TTesselMatch> owned = favourites->CreateMatch(TLogCallback());
                auto* match = static_cast<TSeriesMatch*>(owned.get());
                match->mQZSeriesID = series->KvxSeriesID();
                match->mTitle = series->DisplayName();
                match->SetID(QString::number(match->mQZSeriesID));
                favourites->AddMatch(owned);
            } else if (!series->OnPullList() && favourite) {
                RemoveFavouriteByID(series->KvxSeriesID());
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
        match->mRetrieved = false;
        if (auto* series = dynamic_cast<TSeriesMatch*>(match))
            for (TTesselMatch* issue : series->IssueSearch()->Matches())
                issue->mRetrieved = false;
    }
    QString error;
    if (!mFavouritesList->SaveToXml(QString(), error))
        mHost.ShowPullListMessage(error, true);
}

void TPullListTab::AddFavourite(TTesselMatch* match)
{
    TComicFavourite* favourites = GetFavouritesSearch();
    const auto* series = dynamic_cast<const TSeriesMatch*>(match);
    if (!mHost.PullListIdle() || !favourites || !series || !mHandlingEvents)
        return;
    mHandlingEvents = false;
    if (const TSeriesMatch* existing = mFavouritesList->GetFavourite(series->mQZSeriesID)) {
        mHost.ShowPullListMessage(PullListText("strPullListAlreadyExists").replace(QLatin1String("%s"), existing->mTitle), true);
        mHandlingEvents = true;
        return;
    }
    SetSeriesOnPullList(series, true);
    std::unique_ptr<TTesselObject> object = series->Copy(true);
    std::unique_ptr<TTesselMatch> copy(static_cast<TTesselMatch*>(object.release()));
    auto* favourite = static_cast<TSeriesMatch*>(copy.get());
    favourite->SetExpanded(false);
    favourite->mAllIssuesShowing = false;
    if (!mHost.PullListKeepsIssues()) {
        favourite->mRetrieved = false;
        favourite->IssueSearch()->ClearAndFree();
        favourite->mIssueCount = -1;
    }
    const QString title = series->mTitle;
    favourites->AddMatch(copy);
    mHost.ShowPullListMessage(PullListText("strPullListAdded").replace(QLatin1String("%s"), title), false);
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
    SetSeriesIDOnPullList(id, false);
    mHandlingEvents = true;
    mHost.RefreshPullListResults();
}

void TPullListTab::RemoveFavouriteByID(int seriesID)
{
    TComicFavourite* favourites = GetFavouritesSearch();
    if (!favourites)
        return;
    while (TSeriesMatch* favourite = mFavouritesList->GetFavourite(seriesID)) {
        const QString title = favourite->mTitle;
        favourites->RemoveMatch(favourite);
        mHost.ShowPullListMessage(PullListText("strPullListRemoved").replace(QLatin1String("%s"), title), false);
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
        item->SetOnPullList(on);
        root->LookupItemModifiedSingle(seriesList, item);
    }
}

void TPullListTab::RefreshFavouriteCommands(const TTesselMatch* selected)
{
    mSelectedMatch = const_cast<TTesselMatch*>(selected);
    const auto* series = SeriesRow(selected);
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
    const TSeriesMatch* series = SeriesRow(match);
    if (!series || picture.isNull())
        return picture;
    const double scale = ScreenScale(this);
    const int size = qRound(kBadgeSize * scale);
    const int inset = qRound(scale);
    QPixmap composed = picture;
    QPainter painter(&composed);
    painter.drawPixmap(inset, inset, LoadBadge(IsFavourite(series->mQZSeriesID), size));
    painter.end();
    return composed;
}

QByteArray TPullListTab::WriteImageData(const QByteArray& bytes, const TTesselMatch* match) const
{
    // At rest only a favourite wears its badge; hovering shows either.
    const TSeriesMatch* series = SeriesRow(match);
    if (!series || !IsFavourite(series->mQZSeriesID))
        return bytes;
    QPixmap picture;
    if (!picture.loadFromData(bytes))
        return bytes;
    QByteArray composed;
    QBuffer buffer(&composed);
    buffer.open(QIODevice::WriteOnly);
    AddPullListBadge(picture, match).save(&buffer, "PNG");
    return composed;
}

bool TPullListTab::IsOnPullListBadge(const QPoint& position, const QRect& pictureRect) const
{
    const double scale = ScreenScale(this);
    const int inset = qRound(scale);
    const QRect badge(pictureRect.left() + inset, pictureRect.top() + inset, qRound(kBadgeSize * scale),
                      qRound(kBadgeSize * scale));
    return badge.contains(position);
}

bool TPullListTab::PopupFavourites(const QPoint& globalPosition)
{
    if (!cmdAddFavourite->isEnabled() && !cmdRemoveFavourite->isEnabled())
        return false;
    pmFavourites->popup(globalPosition);
    return true;
}
