// The part of an item made on demand (cover, cloud, loan and search state),
// its accessors, and the clock a load stamps its items with.
#include "model/cData.h"

#include "model/cQuickSearchCover.h"

namespace {

// The time a load that is running stamps its new items with (nil outside a
// load); one per thread, so that a load elsewhere stamps its own.
thread_local const TDateTime* gLoadClock = nullptr;

} // namespace

// Keeps the clock of the enclosing scope, if there is one, before putting its own in place. Scopes
// can therefore nest: items made in an inner load get the inner time, and the outer time is back
// in force when the inner scope ends.
TItemClockScope::TItemClockScope()
    : mNow(NowDateTime()),
      mSaved(gLoadClock)
{
    // The pointer leads into this object, so the scope must stay where it is and end on the thread
    // that made it.
    gLoadClock = &mNow;
}

TItemClockScope::~TItemClockScope()
{
    // Scopes must end in the reverse order of their making, or the pointer would be set back to a
    // scope that is already gone.
    gLoadClock = mSaved;
}

// Inside a scope repeated calls give one and the same instant; outside, each call reads the clock
// anew.
TDateTime ItemClockNow()
{
    return gLoadClock ? *gLoadClock : NowDateTime();
}

TDataItemRareExtras::TDataItemRareExtras() = default;
TDataItemRareExtras::~TDataItemRareExtras() = default;
TDataItemExtras::TDataItemExtras() = default;
TDataItemExtras::~TDataItemExtras() = default;

const QString& TDataItem::EmptyText()
{
    static const QString empty;
    return empty;
}

// Makes the extras on the first call, even for a const item. A caller that only wants to know
// whether there are any should test mExtras, since asking here allocates them.
TDataItemExtras& TDataItem::Extras() const
{
    if (!mExtras)
        mExtras = std::make_unique<TDataItemExtras>();
    return *mExtras;
}

TDataItemRareExtras& TDataItem::Rare() const
{
    // The rare part hangs below the extras, so making it makes both levels.
    TDataItemExtras& extras = Extras();
    if (!extras.rare)
        extras.rare = std::make_unique<TDataItemRareExtras>();
    return *extras.rare;
}

void TDataItem::SetOwnedCompanion(std::unique_ptr<TDataItem> object)
{
    // A null object drops the companion held so far, but does not build the rare part just to
    // store nothing.
    if (RareIfAny() || object)
        Rare().ownedCompanion = std::move(object);
}

TDataRefList& TDataItem::LoanList() const
{
    TDataItemRareExtras& extras = Rare();
    if (!extras.loanList) {
        // The method is const but the list needs a changeable item, which it gets for both of its
        // arguments.
        auto* self = const_cast<TDataItem*>(this);
        extras.loanList = std::make_unique<TDataRefList>(self, self);
    }
    return *extras.loanList;
}

// The setters of the extras make them only for a value other than the default.
void TDataItem::SetThumbFilePath(const QString& value)
{
    if (mExtras || !value.isEmpty())
        Extras().thumbFilePath = value;
}

void TDataItem::SetUSN(int value)
{
    // Once the extras exist the default must be written too, or the old value would stay. On a
    // fresh item 0 allocates nothing; after 5 has been set, 0 overwrites the 5.
    if (mExtras || value != 0)
        Extras().usn = value;
}

void TDataItem::SetSyncingWithCloud(bool value)
{
    if (RareIfAny() || value)
        Rare().syncingWithCloud = value;
}

void TDataItem::SetMatchFail(const QString& value)
{
    if (RareIfAny() || !value.isEmpty())
        Rare().matchFail = value;
}

void TDataItem::SetAlmanexXML(const QString& value)
{
    if (RareIfAny() || !value.isEmpty())
        Rare().almanexXML = value;
}

void TDataItem::SetStoredTesselHash(const QString& value)
{
    if (mExtras || !value.isEmpty())
        Extras().tesselHash = value;
}

void TDataItem::SetLoanInfo(TDataItem* loan)
{
    if (RareIfAny() || loan)
        Rare().loanInfo = loan;
}

void TDataItem::SetShouldUploadUserFrontCover(bool value)
{
    if (RareIfAny() || value)
        Rare().shouldUploadUserFrontCover = value;
}

void TDataItem::SetShouldUploadUserBackCover(bool value)
{
    if (RareIfAny() || value)
        Rare().shouldUploadUserBackCover = value;
}

void TDataItem::SetScaledFrontCoverSize(int value)
{
    if (mExtras || value != 0)
        Extras().scaledFrontCoverSize = value;
}

void TDataItem::SetScaledBackCoverSize(int value)
{
    if (mExtras || value != 0)
        Extras().scaledBackCoverSize = value;
}

void TDataItem::SetUserFrontCoverFileSize(int value)
{
    if (RareIfAny() || value != 0)
        Rare().userFrontCoverFileSize = value;
}

void TDataItem::SetUserBackCoverFileSize(int value)
{
    if (RareIfAny() || value != 0)
        Rare().userBackCoverFileSize = value;
}

void TDataItem::SetQuickSearchRecord(int record)
{
    // The default here is -1, so record 0 is a real value and makes the extras.
    if (mExtras || record != -1)
        Extras().quickSearchRecord = record;
}

void TDataItem::SetLoadingQuickSearchCover(bool value)
{
    if (RareIfAny() || value)
        Rare().loadingQuickSearchCover = value;
}

const QByteArray& TDataItem::QuickSearchCoverImageDataString() const
{
    static const QByteArray empty;
    // A rare part exists only inside extras, so mExtras needs no test of its own.
    return RareIfAny() ? mExtras->rare->quickSearchCoverImageDataString : empty;
}

void TDataItem::SetSearchStringText(const QString& text)
{
    if (mExtras || !text.isEmpty())
        Extras().searchString = text;
}
