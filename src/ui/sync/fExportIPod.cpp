/*
 * Lets the person choose items, a player and a layout, then fills in a TIPodProcess and runs its
 * export. The first show searches the mounted volumes for players, loads the saved settings and
 * sets the controls, in that order. The player box and mDrivenameList run in parallel: a row in
 * the box is the index of that player's Notes folder. UpdateControls follows each change of a
 * choice, and btOKClick copies the choices into the process before DoExport. Settings are saved
 * however the dialog ends.
 */
#include "ui/sync/fExportIPod.h"

#include "filters/cFieldListManager.h"
#include "global/dGlobal.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "sync/cIPodExport.h"
#include "ui/common/DialogUtils.h"
#include "ui/common/cFormPlacement.h"
#include "ui/filters/fManagePresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("fmExportIPod");
// The export goes into this folder inside the player's Notes folder, apart from other notes.
const QString kProductFolder = QStringLiteral("Inkvault");

} // namespace

// Returns a reference to a function-local static, so assigning to it changes the search for every
// later FindIPods. By default, volumes that are not ready, such as a drive without a disc, are
// left out.
std::function<QStringList()>& TfmExportIPod::VolumeRoots()
{
    static std::function<QStringList()> roots = [] {
        QStringList paths;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
            if (volume.isValid() && volume.isReady())
                paths << volume.rootPath();
        return paths;
    };
    return roots;
}

// Only builds and wires the widgets; the search for players and the saved settings wait for the
// first show. The selection and the process are kept as plain pointers and not freed here, so both
// must outlive the dialog.
TfmExportIPod::TfmExportIPod(QWidget* owner, TDataRefList* selection, TIPodProcess* process, int groupFieldID,
                             int sortFieldID, int sortDirection, int collectionStatusFilter)
    : QDialog(owner)
    , mItemList(selection)
    , mIPodProcess(process)
    , mGroupFieldID(groupFieldID)
    , mSortFieldID(sortFieldID)
    , mSortDirection(sortDirection)
    , mCollectionStatusFilter(collectionStatusFilter)
{
    setObjectName(QStringLiteral("fmExportIPod"));
    setWindowTitle(QStringLiteral("Export to iPod Notes"));
    auto* layout = new QVBoxLayout(this);

    auto* items = new QGroupBox(QStringLiteral("Items to export: "), this);
    auto* itemsLayout = new QHBoxLayout(items);
    // Radio buttons exclude each other within one parent. The two pairs sit in separate group
    // boxes, so choosing items does not disturb the choice of layout.
    rbAll = new QRadioButton(QStringLiteral("All Items"), items);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbSelection = new QRadioButton(QStringLiteral("Selected Items"), items);
    rbSelection->setObjectName(QStringLiteral("rbSelection"));
    itemsLayout->addWidget(rbAll);
    itemsLayout->addWidget(rbSelection);
    layout->addWidget(items);

    auto* player = new QGroupBox(QStringLiteral("Destination iPod"), this);
    auto* playerLayout = new QHBoxLayout(player);
    cbIPods = new QComboBox(player);
    cbIPods->setObjectName(QStringLiteral("cbIPods"));
    btRescanIPods = new QPushButton(QStringLiteral("Find my iPod"), player);
    btRescanIPods->setObjectName(QStringLiteral("btRescanIPods"));
    playerLayout->addWidget(cbIPods, 1);
    playerLayout->addWidget(btRescanIPods);
    layout->addWidget(player);

    cbShowCS = new QCheckBox(QStringLiteral("Include \"In Collection Status\" indicators"), this);
    cbShowCS->setObjectName(QStringLiteral("cbShowCS"));
    cbExportDetails = new QCheckBox(QStringLiteral("Export Item Detail Pages"), this);
    cbExportDetails->setObjectName(QStringLiteral("cbExportDetails"));
    laDetailsHint = new QLabel(QStringLiteral("Note: Exporting Item Detail Pages only works correctly when exporting less "
                                              "than 1000 items. (the iPod Notes system is limited to 1000 files)"),
                               this);
    laDetailsHint->setWordWrap(true);
    layout->addWidget(cbShowCS);
    layout->addWidget(cbExportDetails);
    layout->addWidget(laDetailsHint);

    auto* layoutGroup = new QGroupBox(QStringLiteral("Detail Page Layout"), this);
    layoutGroup->setObjectName(QStringLiteral("grLayout"));
    auto* layoutRow = new QHBoxLayout(layoutGroup);
    rbDefaulExport = new QRadioButton(QStringLiteral("Default Layout"), layoutGroup);
    rbDefaulExport->setObjectName(QStringLiteral("rbDefaulExport"));
    rbDefaulExport->setChecked(true);
    rbCustomizeFields = new QRadioButton(QStringLiteral("Custom Layout"), layoutGroup);
    rbCustomizeFields->setObjectName(QStringLiteral("rbCustomizeFields"));
    btFields = new QPushButton(QStringLiteral("&Fields..."), layoutGroup);
    btFields->setObjectName(QStringLiteral("btFields"));
    layoutRow->addWidget(rbDefaulExport);
    layoutRow->addWidget(rbCustomizeFields);
    layoutRow->addWidget(btFields);
    layout->addWidget(layoutGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("Export"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btHelp = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    buttons->addWidget(btHelp);
    layout->addLayout(buttons);

    // Wired after all widgets exist, because UpdateControls reads several of them. The setChecked
    // calls above therefore do not reach it yet.
    for (QRadioButton* radio : {rbAll, rbSelection, rbDefaulExport, rbCustomizeFields})
        connect(radio, &QRadioButton::toggled, this, &TfmExportIPod::UpdateControls);
    for (QCheckBox* box : {cbShowCS, cbExportDetails})
        connect(box, &QCheckBox::toggled, this, &TfmExportIPod::UpdateControls);
    // The index also changes when FindIPods empties or refills the box, so the Export button goes
    // off and on with the search result.
    connect(cbIPods, &QComboBox::currentIndexChanged, this, &TfmExportIPod::UpdateControls);
    connect(btRescanIPods, &QPushButton::clicked, this, &TfmExportIPod::FindIPods);
    connect(btFields, &QPushButton::clicked, this, &TfmExportIPod::btFieldsClick);
    connect(btOK, &QPushButton::clicked, this, &TfmExportIPod::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [] {
        if (dmGlobal)
            dmGlobal->ShowHelpTopic(QStringLiteral("Export_to_PDA"), QString());
    });
}

bool TfmExportIPod::OpenForm(TDataRefList* selection, TIPodProcess* process, int groupFieldID, int sortFieldID,
                             int sortDirection, int collectionStatusFilter, QWidget* owner)
{
    TfmExportIPod form(owner, selection, process, groupFieldID, sortFieldID, sortDirection, collectionStatusFilter);
    return form.exec() == QDialog::Accepted;
}

void TfmExportIPod::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    // The search has to come before LoadSettings, which accepts a saved player only if its index
    // lies within the filled box. In the other order the box would still be empty and the saved
    // choice would be dropped.
    FindIPods();
    LoadSettings();
    UpdateControls();
}

void TfmExportIPod::FindIPods()
{
    ShowBusyCursor();
    // Box and folder list are emptied together and get one entry each per player found; a
    // difference between them would send the export to the wrong player.
    cbIPods->clear();
    mDrivenameList.clear();
    // A player mounted as a drive holds both folders at its root.
    for (const QString& root : VolumeRoots()()) {
        const QDir dir(root);
        if (!dir.exists(QStringLiteral("iPod_Control")) || !dir.exists(QStringLiteral("Notes")))
            continue;
        const QString name = QStorageInfo(root).name();
        // A volume without a label is shown by its path: on Windows the root "E:/" appears as
        // "E:\", while the folder list gets "E:/Notes".
        cbIPods->addItem(name.isEmpty() ? QDir::toNativeSeparators(root) : name);
        mDrivenameList << dir.filePath(QStringLiteral("Notes"));
    }
    if (cbIPods->count() > 0)
        cbIPods->setCurrentIndex(0);
    ShowNormalCursor();
}

void TfmExportIPod::LoadSettings()
{
    // Without preferences the states set in the constructor stay in force.
    if (!Prefs)
        return;
    TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    TRegistryIniFile& ini = Prefs->Ini();
    const int selected = ini.ReadInteger(kSection, QStringLiteral("SelectedIPod"), 0);
    // The saved index may no longer fit. With 2 saved and one player found, 2 < 1 fails and the
    // first player stays chosen; -1, saved when no player was there, is refused as well.
    if (selected >= 0 && selected < cbIPods->count())
        cbIPods->setCurrentIndex(selected);
    // Each pair is restored by two calls. If "Selected Items" was saved, the first call cannot
    // switch rbAll off, since Qt keeps the checked button of an exclusive pair on; the second call
    // checks rbSelection, and that clears rbAll.
    rbAll->setChecked(ini.ReadBool(kSection, QStringLiteral("ExportAllItems"), true));
    rbSelection->setChecked(ini.ReadBool(kSection, QStringLiteral("ExportSelectedItems"), false));
    cbShowCS->setChecked(ini.ReadBool(kSection, QStringLiteral("ShowCS"), false));
    cbExportDetails->setChecked(ini.ReadBool(kSection, QStringLiteral("ExportDetails"), true));
    rbDefaulExport->setChecked(ini.ReadBool(kSection, QStringLiteral("ExportDetailsDefault"), true));
    rbCustomizeFields->setChecked(ini.ReadBool(kSection, QStringLiteral("ExportDetailsCustomize"), false));
}

void TfmExportIPod::SaveSettings()
{
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    // Stores the position in the box, not the player's name, so the value has meaning only against
    // the list found at the next show.
    ini.WriteInteger(kSection, QStringLiteral("SelectedIPod"), cbIPods->currentIndex());
    ini.WriteBool(kSection, QStringLiteral("ExportAllItems"), rbAll->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ExportSelectedItems"), rbSelection->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ShowCS"), cbShowCS->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ExportDetails"), cbExportDetails->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ExportDetailsDefault"), rbDefaulExport->isChecked());
    ini.WriteBool(kSection, QStringLiteral("ExportDetailsCustomize"), rbCustomizeFields->isChecked());
    TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
}

// Derives the enabled states from the current choices alone, so it can be called at any time and
// in any order.
void TfmExportIPod::UpdateControls()
{
    const bool details = cbExportDetails->isChecked();
    cbExportDetails->setEnabled(true);
    rbDefaulExport->setEnabled(details);
    rbCustomizeFields->setEnabled(details);
    // The field list matters only to a custom detail page, so both choices must be on.
    btFields->setEnabled(details && rbCustomizeFields->isChecked());
    // The index is -1 while no player is listed, and Export stays off.
    btOK->setEnabled(cbIPods->currentIndex() >= 0);
}

// Offers the field presets in a menu at the mouse pointer. The manager fills the entries and gets
// two callbacks: one makes a picked preset the active one, the other opens the dialog for managing
// presets.
void TfmExportIPod::btFieldsClick()
{
    TFieldListManager* manager = FieldListManager();
    if (!manager)
        return;
    TFieldSetMenu entries;
    manager->InitFieldSetMenu(
        &entries, kListTypeMain, ftExportIpodColumns,
        [manager](int tag) {
            // The presets are fetched when one is picked, not when the menu is built, and the tag
            // is used as an index only after a range check.
            TFieldListList* presets = manager->GetFieldListList(kListTypeMain, ftExportIpodColumns);
            if (presets && tag >= 0 && tag < presets->Count())
                if (TDataFieldRefList* preset = presets->getFieldList(tag))
                    manager->SetActiveFieldList(kListTypeMain, ftExportIpodColumns, preset);
        },
        [this, manager] {
            std::unique_ptr<TfmManagePresets> form =
                TfmManagePresets::CreateInstance(*manager, kListTypeMain, ftExportIpodColumns, this);
            form->exec();
        },
        83);
    QMenu menu(this);
    for (const TFieldSetMenuItem& entry : entries.items) {
        if (entry.beginGroup)
            menu.addSeparator();
        QAction* action = menu.addAction(entry.caption);
        // The entry is captured by value, so the action holds its own copy of the callback.
        connect(action, &QAction::triggered, this, [entry] {
            if (entry.onClick)
                entry.onClick();
        });
    }
    // exec() returns only after a pick or a dismissal, so the menu and its entries can live on the
    // stack.
    menu.exec(QCursor::pos());
}

// Copies the choices into the process, runs it and closes the dialog only if the export went
// through.
void TfmExportIPod::btOKClick()
{
    // The row is checked against the folder list too, since it indexes that list next.
    if (!mIPodProcess || cbIPods->currentIndex() < 0 || cbIPods->currentIndex() >= mDrivenameList.size())
        return;
    // For a player at "E:/" this gives "E:/Notes/Inkvault".
    mIPodProcess->mTargetFolder = QDir(mDrivenameList[cbIPods->currentIndex()]).filePath(kProductFolder);
    mIPodProcess->mGroupFieldID = mGroupFieldID;
    mIPodProcess->mSortFieldID = mSortFieldID;
    mIPodProcess->mSortDirection = mSortDirection;
    mIPodProcess->mCollectionStatusFilter = mCollectionStatusFilter;
    TFieldListManager* manager = FieldListManager();
    // The fields are handed over with either layout; mDoCustomFields tells the process which
    // layout was chosen.
    mIPodProcess->mExportFields = manager ? manager->GetExportIPodColumnFields(kListTypeMain) : nullptr;
    mIPodProcess->mDoCustomFields = rbCustomizeFields->isChecked();
    mIPodProcess->mShowCS = cbShowCS->isChecked();
    TRootItem* root = CurrentRoot();
    // "All Items" means the current collection's FilteredItemList, and null when no collection is
    // open. The cast gives both branches the same pointer type.
    TDataListBase* list = rbSelection->isChecked() ? static_cast<TDataListBase*>(mItemList)
                                                   : (root ? &root->FilteredItemList() : nullptr);
    mIPodProcess->mItemList = list;
    // Detail notes need a list no longer than the process's limit; a list exactly at the limit
    // still gets them. A longer one is exported without them, even with the box checked.
    mIPodProcess->mDoDetails =
        cbExportDetails->isChecked() && list && list->Count() <= TIPodProcess::kMaxDetailNotes;
    mIPodProcess->DoExport();
    // After an abort or a cancel the dialog stays open with its choices, so the person can try
    // again or leave.
    if (mIPodProcess->Aborted() || mIPodProcess->Cancelled()) {
        ShowInfoMessage(LangText(QStringLiteral("IDS_3"), QStringLiteral("Export to iPod Notes aborted.")));
        return;
    }
    accept();
}

// Runs for accept and reject alike, so a cancelled dialog also remembers its choices.
void TfmExportIPod::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}
