/*
 * Keeps two views over one collection, comics and stories, and the folder preset, year range and
 * read-it choice that go with them. The values in force sit in mGroupFieldPreset and
 * mSingleFolderPresetID, while each view has its own stored pair; SwitchTreeType puts the old
 * view's pair away, loads the new one's and then rebuilds folders, menus and trees. Loading the
 * settings fills both pairs and starts in the comic view; saving first copies the pair in force
 * back, so the written values are current. The filter controls are built once, hidden, and their
 * state becomes filter conditions when the panel is applied.
 */
#include "ui/main/fMainBook.h"

#include "filters/cFieldListManager.h"
#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "filters/cValueConditions.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cSection.h"
#include "ui/common/DialogUtils.h"
#include "ui/main/cYearRangeSlider.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace {

const QString kMain = QStringLiteral("fmMain");
const QString kFilterPanel = QStringLiteral("FilterPanel");
// Stands for folders by one single field, whose id is held apart in a SingleFolderPresetID field;
// -1 means no folders, and 0 upwards is an index into the list type's presets.
constexpr int kSingleFieldPreset = -4;

// A preset index the list type has (or -4, -1); otherwise the fallback.
int ValidPreset(int preset, int listType, int fallback)
{
    // These two values are not indexes, so they must pass before the range check below, which
    // would replace them with the fallback.
    if (preset == kSingleFieldPreset || preset == -1)
        return preset;
    TFieldListManager* presets = FieldListManager();
    TFieldListList* list = presets ? presets->GetGroupFieldListList(TListType(listType)) : nullptr;
    // With 5 presets a stored 4 is kept and a stored 5 gives the fallback. When no preset list can
    // be had, the upper bound cannot be checked and any index from 0 up is kept.
    return preset >= 0 && (!list || preset < list->Count()) ? preset : fallback;
}

// The index of the list type's active folder preset, -1 when none is active.
int ActivePresetIndex(int listType)
{
    TFieldListManager* presets = FieldListManager();
    if (!presets)
        return -1;
    TFieldListList* list = presets->GetGroupFieldListList(TListType(listType));
    TDataFieldRefList* active = presets->GetActiveGroupFields(TListType(listType));
    // The quick group fields are treated as no active preset, so the caller keeps the index it has
    // stored.
    if (!list || !active || active == presets->QuickGroupFields())
        return -1;
    return list->getFieldListIndex(active);
}

} // namespace

TfmMainBaseBook::TfmMainBaseBook(QWidget* parent)
    : TfmMainBase(parent)
{
    CreateBookControls();
}

TfmMainBaseBook::~TfmMainBaseBook() = default;

// Everything made here has this window or pnBookFilter as its Qt parent, which deletes it; the
// member pointers do not own.
void TfmMainBaseBook::CreateBookControls()
{
    acItemView = new QAction(QStringLiteral("Comic View"), this);
    acItemView->setObjectName(QStringLiteral("acItemView"));
    acSectionView = new QAction(QStringLiteral("Contents View"), this);
    acSectionView->setObjectName(QStringLiteral("acSectionView"));
    // An action group is exclusive by default, so checking one view's action unchecks the other.
    auto* views = new QActionGroup(this);
    for (QAction* action : {acItemView, acSectionView}) {
        action->setCheckable(true);
        views->addAction(action);
    }
    acItemView->setChecked(true);
    // Qt emits triggered for a user's choice but not for setChecked, so the code that brings the
    // check marks up to date does not switch the view again.
    connect(acItemView, &QAction::triggered, this, [this] { acItemViewExecute(); });
    connect(acSectionView, &QAction::triggered, this, [this] { acSectionViewExecute(); });

    // The filter panel places them; until it shows them they stay hidden.
    pnBookFilter = new QWidget(this);
    pnBookFilter->setObjectName(QStringLiteral("pnBookFilter"));
    pnBookFilter->hide();
    auto* grid = new QGridLayout(pnBookFilter);
    laFilterReadIt = new QLabel(QStringLiteral("Read it:"), pnBookFilter);
    // The group is exclusive too: one of the three buttons is down at a time, which lets
    // ReadItChoice test Yes and No and take anything else as All.
    auto* readIt = new QButtonGroup(pnBookFilter);
    auto makeToggle = [&](const char* name, const char* caption) {
        auto* button = new QToolButton(pnBookFilter);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromLatin1(caption));
        button->setCheckable(true);
        readIt->addButton(button);
        return button;
    };
    btFilterPanelReadItAll = makeToggle("btFilterPanelReadItAll", "All");
    btFilterPanelReadItYes = makeToggle("btFilterPanelReadItYes", "Yes");
    btFilterPanelReadItNo = makeToggle("btFilterPanelReadItNo", "No");
    btFilterPanelReadItAll->setChecked(true);
    laYearLabel = new QLabel(QStringLiteral("Publication Year:"), pnBookFilter);
    tbYear = new TYearRangeSlider(pnBookFilter);
    tbYear->setObjectName(QStringLiteral("tbYear"));
    laYearRange = new QLabel(pnBookFilter);
    grid->addWidget(laFilterReadIt, 0, 0);
    grid->addWidget(btFilterPanelReadItAll, 0, 1);
    grid->addWidget(btFilterPanelReadItYes, 0, 2);
    grid->addWidget(btFilterPanelReadItNo, 0, 3);
    grid->addWidget(laYearLabel, 1, 0);
    grid->addWidget(tbYear, 1, 1, 1, 3);
    grid->addWidget(laYearRange, 2, 1, 1, 3);
    connect(tbYear, &TYearRangeSlider::Changed, this, [this] { UpdateBookFilterLabels(); });
    // The connection above reacts to later changes; this call gives the range label its first
    // text.
    UpdateBookFilterLabels();
}

// --- The two views ------------------------------------------------------------

void TfmMainBaseBook::acItemViewExecute()
{
    SwitchTreeType(kListTypeMain);
}

void TfmMainBaseBook::acSectionViewExecute()
{
    SwitchTreeType(kListTypeSection);
}

// Goes by mTreeType, so it has to run while that still names the view whose preset is in force.
void TfmMainBaseBook::StoreCurrentFolderPreset()
{
    if (mTreeType == kListTypeSection) {
        mSectionGroupFieldPreset = mGroupFieldPreset;
        mSectionSingleFolderPresetID = mSingleFolderPresetID;
    } else {
        mBookGroupFieldPreset = mGroupFieldPreset;
        mBookSingleFolderPresetID = mSingleFolderPresetID;
    }
}

// Does nothing for an unknown type as well as for the view in front. The preset has to be in force
// before the menus and trees are rebuilt, since they are built for the new view.
void TfmMainBaseBook::SwitchTreeType(int treeType)
{
    if (treeType == mTreeType || (treeType != kListTypeMain && treeType != kListTypeSection))
        return;
    LogStep(QStringLiteral("SwitchTreeType: %1").arg(treeType));
    // Must come before mTreeType changes; afterwards the old view's preset would be stored as the
    // new view's.
    StoreCurrentFolderPreset();
    mTreeType = treeType;
    mListType = treeType;
    const bool sections = treeType == kListTypeSection;
    mGroupFieldPreset = sections ? mSectionGroupFieldPreset : mBookGroupFieldPreset;
    mSingleFolderPresetID = sections ? mSectionSingleFolderPresetID : mBookSingleFolderPresetID;
    mLastGroupFieldPreset = mGroupFieldPreset;
    RebuildSingleFolderPreset();
    ShowFolder(mGroupFieldPreset);
    ApplyTreeType();
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    if (sections)
        BuildFilterMenu();
    ClearState();
    // Set around the whole rebuild, so that it covers the tree set-up, both refreshes and the
    // restored state.
    mIgnoreEvents = true;
    InitTree();
    RefreshCollectionTree();
    RefreshListTree();
    RestoreState(nullptr, true, true);
    mIgnoreEvents = false;
    // Needed when the switch comes from code and not from a click on one of the actions.
    acItemView->setChecked(!sections);
    acSectionView->setChecked(sections);
    UpdateInterface();
    UpdateQuickSearchGUI();
}

// Resets the stored pairs and the pair in force together: if the latter were left, the next
// StoreCurrentFolderPreset would write the old choice back. It changes fields only; rebuilding the
// views is up to the caller.
void TfmMainBaseBook::ResetFolderPresets()
{
    mBookGroupFieldPreset = kSingleFieldPreset;
    mSectionGroupFieldPreset = -1;
    mBookSingleFolderPresetID = 10;
    mSectionSingleFolderPresetID = -1;
    const bool sections = mTreeType == kListTypeSection;
    mGroupFieldPreset = sections ? -1 : kSingleFieldPreset;
    mSingleFolderPresetID = sections ? -1 : 10;
    mLastGroupFieldPreset = mGroupFieldPreset;
}

namespace {

// A story stands for the comic that holds it.
TDataItem* OwningItem(TDataItem* item)
{
    // A null item passes through as null, and a story whose owner is not a data item gives null,
    // so callers must be ready for no item.
    if (dynamic_cast<TSection*>(item))
        return dynamic_cast<TDataItem*>(item->Owner());
    return item;
}

} // namespace

TDataItem* TfmMainBaseBook::GetCurrentItem() const
{
    return OwningItem(TfmMainBase::GetCurrentItem());
}

TDataItem* TfmMainBaseBook::GetCurrentCollectionItem() const
{
    return OwningItem(TfmMainBase::GetCurrentCollectionItem());
}

void TfmMainBaseBook::UpdateInterface()
{
    TfmMainBase::UpdateInterface();
    acSectionView->setChecked(mTreeType == kListTypeSection);
    acItemView->setChecked(mTreeType != kListTypeSection);
}

// --- Settings -------------------------------------------------------------------

void TfmMainBaseBook::LoadMainSettings()
{
    TfmMainBase::LoadMainSettings();
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // Without an open collection no id counts as a field, and the defaults below apply.
    auto isField = [this](int id) {
        return id >= 0 && Root() && Root()->MetaInfo() && Root()->MetaInfo()->FieldList().getField(id);
    };
    mBookGroupFieldPreset =
        ValidPreset(ini.ReadInteger(kMain, QStringLiteral("BookGroupFieldPreset"), kSingleFieldPreset), kListTypeMain,
                    kSingleFieldPreset);
    mSectionGroupFieldPreset =
        ValidPreset(ini.ReadInteger(kMain, QStringLiteral("SectionGroupFieldPreset"), -1), kListTypeSection, -1);
    mBookSingleFolderPresetID = ini.ReadInteger(kMain, QStringLiteral("BookSingleFolderPresetID"), 10);
    if (!isField(mBookSingleFolderPresetID))
        mBookSingleFolderPresetID = 10;
    mSectionSingleFolderPresetID = ini.ReadInteger(kMain, QStringLiteral("SectionSingleFolderPresetID"), -1);
    // Here -1 is a valid stored value, meaning no single field, so it is exempt from the field
    // check.
    if (mSectionSingleFolderPresetID != -1 && !isField(mSectionSingleFolderPresetID))
        mSectionSingleFolderPresetID = -1;
    // A folder preset the preset manager has in force wins over a stored
    // preset index (the presets may have been reordered); the single-field
    // choice and no folders stay as chosen.
    if (mBookGroupFieldPreset >= 0)
        if (const int active = ActivePresetIndex(kListTypeMain); active >= 0)
            mBookGroupFieldPreset = active;
    if (mSectionGroupFieldPreset >= 0)
        if (const int active = ActivePresetIndex(kListTypeSection); active >= 0)
            mSectionGroupFieldPreset = active;
    // The window starts with the comics whichever view was in front at the last save; the stories'
    // preset waits in its own fields until SwitchTreeType takes it up.
    mTreeType = kListTypeMain;
    mListType = kListTypeMain;
    mGroupFieldPreset = mBookGroupFieldPreset;
    mLastGroupFieldPreset = mGroupFieldPreset;
    mSingleFolderPresetID = mBookSingleFolderPresetID;
    LoadBookFilterPanel();
}

void TfmMainBaseBook::SaveMainSettings()
{
    // The view in front may have changed its preset since the last switch, so its own fields are
    // brought up to date before they are written below.
    StoreCurrentFolderPreset();
    TfmMainBase::SaveMainSettings();
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteInteger(kMain, QStringLiteral("BookGroupFieldPreset"), mBookGroupFieldPreset);
    ini.WriteInteger(kMain, QStringLiteral("SectionGroupFieldPreset"), mSectionGroupFieldPreset);
    ini.WriteInteger(kMain, QStringLiteral("BookSingleFolderPresetID"), mBookSingleFolderPresetID);
    ini.WriteInteger(kMain, QStringLiteral("SectionSingleFolderPresetID"), mSectionSingleFolderPresetID);
    SaveBookFilterPanel();
}

// --- The filter panel's part ------------------------------------------------------

int TfmMainBaseBook::ReadItChoice() const
{
    if (btFilterPanelReadItYes->isChecked())
        return 1;
    if (btFilterPanelReadItNo->isChecked())
        return 2;
    return 0;
}

// Any value other than 1 and 2, such as an odd number in the settings, chooses All.
void TfmMainBaseBook::SetReadItChoice(int choice)
{
    (choice == 1 ? btFilterPanelReadItYes : choice == 2 ? btFilterPanelReadItNo : btFilterPanelReadItAll)
        ->setChecked(true);
}

void TfmMainBaseBook::LoadBookFilterPanel()
{
    if (!Prefs)
        return;
    // The earlier value is put back at the end instead of false, so a caller that is already
    // ignoring events stays that way.
    const bool ignore = mIgnoreEvents;
    mIgnoreEvents = true;
    // Has to come first: the defaults and the upper limit below are taken from the slider's range.
    SetBookFilterRanges();
    TRegistryIniFile& ini = Prefs->Ini();
    SetReadItChoice(ini.ReadInteger(kFilterPanel, QStringLiteral("ReadIt"), 0));
    // If the collection's years now end at 2020, a stored 2024 becomes 2020; with nothing stored
    // the range's end is used.
    const int right = std::min(ini.ReadInteger(kFilterPanel, QStringLiteral("YearMax"), tbYear->Maximum()),
                               tbYear->Maximum());
    const int left = std::max(ini.ReadInteger(kFilterPanel, QStringLiteral("YearMin"), tbYear->Minimum()), 0);
    tbYear->SetPositions(left, right);
    mIgnoreEvents = ignore;
    UpdateBookFilterLabels();
}

void TfmMainBaseBook::SaveBookFilterPanel()
{
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteInteger(kFilterPanel, QStringLiteral("ReadIt"), ReadItChoice());
    ini.WriteInteger(kFilterPanel, QStringLiteral("YearMax"), tbYear->RightPosition());
    ini.WriteInteger(kFilterPanel, QStringLiteral("YearMin"), tbYear->LeftPosition());
}

// Opens the year range fully, the state in which AddBookFilterPanelFilters adds no year filter.
void TfmMainBaseBook::ResetBookFilterPanel()
{
    SetReadItChoice(0);
    tbYear->SetPositions(tbYear->Minimum(), tbYear->Maximum());
    UpdateBookFilterLabels();
}

void TfmMainBaseBook::UpdateBookFilterLabels()
{
    QString text = LangText(QStringLiteral("strFilterYearRangeLabel"), QStringLiteral("Between %d and %d"));
    // Each pass fills the first place still left, so the left year goes in first and the right
    // year second: 1960 and 2020 give "Between 1960 and 2020". A translated text without places is
    // shown as it is.
    for (int value : {tbYear->LeftPosition(), tbYear->RightPosition()}) {
        const int at = text.indexOf(QStringLiteral("%d"));
        if (at >= 0)
            text.replace(at, 2, QString::number(value));
    }
    laYearRange->setText(text);
}

void TfmMainBaseBook::SetBookFilterRanges()
{
    TDataList* years = Root() ? Root()->GetYearList() : nullptr;
    // With fewer than two years there is no span to offer, and the slider keeps the range it had.
    if (!years || years->Count() < 2)
        return;
    std::vector<int> numbers;
    numbers.reserve(static_cast<std::size_t>(years->Count()));
    for (int i = 0; i < years->Count(); ++i) {
        bool ok = false;
        // Names that do not read wholly as a number are skipped, and so is 0: "1987" counts,
        // "1987a" does not.
        const int year = TLookupItem::SafeName(dynamic_cast<TLookupItem*>(years->getItem(i))).toInt(&ok);
        if (ok && year != 0)
            numbers.push_back(year);
    }
    if (numbers.empty())
        return;
    // The list need not be sorted by year: 1995, 1962, 2010 gives the range 1962 to 2010.
    const auto [first, last] = std::minmax_element(numbers.begin(), numbers.end());
    // Equal ends, as when just one usable year remains, leave the slider's range unchanged.
    if (*first < *last)
        tbYear->SetRange(*first, *last);
}

void TfmMainBaseBook::AddBookFilterPanelFilters(TFilterManager& filters, int rating, int ratingMinimum)
{
    auto integerCondition = [this](int fieldID, TIntegerConditionType type, int value) {
        // The field is looked up for its name alone; if it cannot be found, the condition still
        // works on the id and carries an empty name.
        TDataField* field = Root() && Root()->MetaInfo() ? Root()->MetaInfo()->FieldList().getField(fieldID) : nullptr;
        auto condition = std::make_unique<TIntegerCondition>(fieldID, field ? field->name() : QString(), kListTypeMain);
        condition->Init(type, value);
        return condition;
    };
    // A slider at its minimum sets no limit, so comics without a rating are not filtered out by
    // it.
    if (rating > ratingMinimum)
        filters.CreateFilterPanelFilter(integerCondition(BookFieldID::dfMyRating, icGreaterEqual, rating));
    // Both ends belong to the range: 1980 to 1990 becomes at least 1980 and at most 1990, joined
    // by AND in a single filter.
    if (!tbYear->AtFullRange())
        filters.CreateFilterPanelOperatorFilter(
            integerCondition(BookFieldID::dfPublicationYear, icGreaterEqual, tbYear->LeftPosition()),
            integerCondition(BookFieldID::dfPublicationYear, icLessEqual, tbYear->RightPosition()), otAND);
}

void TfmMainBaseBook::acRepairThumbnailsExecute()
{
    if (AskYesNo(LangText(QStringLiteral("IDS_29"), QStringLiteral("Repair thumbnail images now?"))) != mrYes)
        return;
    ShowBusyCursor();
    RegenerateAllThumbnails();
    SaveDatabase();
    // The state is taken before the trees are refreshed, because RestoreState needs something from
    // before the rebuild to go back to.
    SaveState();
    RefreshCollectionTree();
    RefreshListTree();
    RestoreState(nullptr, true, true);
    ShowNormalCursor();
}

void TfmMainBaseBook::LoadThumbCacheAssets()
{
    TfmMainBase::LoadThumbCacheAssets();
    AddThumbCacheImage(GetExeFolder() + QStringLiteral("Assets/section.jpg"));
}
