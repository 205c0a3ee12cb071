/*
 * Lets the user rename the built-in fields of the current collection in a two-column tree.
 * FillFieldList makes a row for each field that belongs to the wanted list types and keeps the
 * field pointer in the row; edits pass through the validation handler, which compares them with
 * the other rows. The fields themselves change only in ApplyNames, which OK runs before the dialog
 * closes, so Cancel leaves them as they were. mFilling silences the handler while the code itself
 * changes rows.
 */
#include "ui/tools/fFieldNamesBase.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/GlobalModuleUi.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Exclusive upper bound for the rows: a field with raw id 99999 can be listed, one with 100000 is
// left out.
constexpr int kFirstUserDefinedID = 100000;
constexpr int kYourName = 0;
constexpr int kOrigName = 1;
// Holds the last accepted name of a row, which is put back when an edit is refused.
constexpr int kOldNameRole = Qt::UserRole + 1;

} // namespace

// When exec returns Accepted the new names are already in the fields, because OK applies them
// before it accepts.
bool TfmFieldNamesBase::OpenForm(QWidget* owner, const TListTypeSet& listTypes)
{
    std::unique_ptr<TfmFieldNamesBase> dialog = CreateInstance(owner, listTypes);
    return dialog->exec() == QDialog::Accepted;
}

std::unique_ptr<TfmFieldNamesBase> TfmFieldNamesBase::CreateInstance(QWidget* owner, const TListTypeSet& listTypes)
{
    // Plain new, as the constructor is protected and std::make_unique could not call it.
    return std::unique_ptr<TfmFieldNamesBase>(new TfmFieldNamesBase(owner, listTypes));
}

TfmFieldNamesBase::TfmFieldNamesBase(QWidget* owner, const TListTypeSet& listTypes)
    : QDialog(owner), mListTypes(listTypes)
{
    setObjectName(QStringLiteral("fmFieldNames"));
    setWindowTitle(LangText(QStringLiteral("strFieldNamesCaption"), QStringLiteral("Field Names")));
    resize(520, 560);
    lvFields = new QTreeWidget(this);
    lvFields->setObjectName(QStringLiteral("lvFields"));
    lvFields->setColumnCount(2);
    lvFields->setRootIsDecorated(false);
    lvFields->setHeaderLabels({LangText(QStringLiteral("strColYourName"), QStringLiteral("Your Name")),
                               LangText(QStringLiteral("strColOrigName"), QStringLiteral("Original Name"))});
    lvFields->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    lvFields->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Sorted on request only, so a renamed row stays where it is while the
    // user works on it.
    lvFields->header()->setSectionsClickable(true);
    lvFields->header()->setSortIndicatorShown(true);
    connect(lvFields->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A second click on the same column flips the order, another column starts ascending. From
        // column 0 ascending, a click on 0 gives -1 and a click on 1 after that gives 1.
        fSortOrder = column == fSortColumn ? -fSortOrder : 1;
        fSortColumn = column;
        ApplySort();
    });
    connect(lvFields, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { lvFieldsColumnYourNamePropertiesValidate(item, column); });

    laStatus = new QLabel(this);
    laStatus->setTextFormat(Qt::PlainText);
    laStatus->setText(LangText(QStringLiteral("strFieldNamesStatus"),
                               QStringLiteral("Use ampersands (&) in the names to define shortcut keys for the Edit "
                                              "screens")));
    auto* buttons = new QDialogButtonBox(this);
    btRename = buttons->addButton(LangText(QStringLiteral("strRenameF2"), QStringLiteral("Rename (F2)")),
                                  QDialogButtonBox::ActionRole);
    btRename->setObjectName(QStringLiteral("btRename"));
    btOk = buttons->addButton(QDialogButtonBox::Ok);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btHelp = buttons->addButton(QDialogButtonBox::Help);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    ConnectHelp(this, btHelp, QStringLiteral("Field_Names"));
    connect(btRename, &QPushButton::clicked, this, &TfmFieldNamesBase::StartRename);
    connect(btOk, &QPushButton::clicked, this, [this] {
        ApplyNames();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvFields, 1);
    layout->addWidget(laStatus);
    layout->addWidget(buttons);
    TAppFonts::SetFonts(this);
    FillFieldList();
}

TfmFieldNamesBase::~TfmFieldNamesBase() = default;

void TfmFieldNamesBase::done(int result)
{
    // Without the mShown test, a dialog that was created but never shown would overwrite the
    // stored placement with its default size.
    if (Prefs && mShown)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    QDialog::done(result);
}

void TfmFieldNamesBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    // Placement is restored on the first show only, so showing the window again does not move it.
    mShown = true;
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    lvFields->setFocus();
}

void TfmFieldNamesBase::FillFieldList()
{
    mFilling = true;
    lvFields->clear();
    TRootItem* root = CurrentRoot();
    if (root && root->MetaInfo()) {
        const TDataFieldList& fields = root->MetaInfo()->FieldList();
        for (int i = 0; i < fields.Count(); ++i) {
            TDataField* field = fields.getItem(i);
            if (!field || field->Group() == -1 || field->RawID() >= kFirstUserDefinedID)
                continue;
            // One list type in common is enough, and the search stops there: with wanted types {1,
            // 2} and a field of {0, 2} it ends at 2.
            bool shared = false;
            for (int type = 0; type < 256 && !shared; ++type)
                shared = mListTypes.Contains(type) && field->ListTypes().Contains(type);
            if (!shared)
                continue;
            auto* item = new QTreeWidgetItem(QStringList{field->Label_(), field->DefaultName()});
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            // The tree owns the row but not the field: the pointer is borrowed from the
            // collection's field list, so the rows must not be used after that list is gone.
            item->setData(kYourName, Qt::UserRole, QVariant::fromValue(static_cast<void*>(field)));
            item->setData(kYourName, kOldNameRole, field->Label_());
            lvFields->addTopLevelItem(item);
        }
    }
    ApplySort();
    if (lvFields->topLevelItemCount() > 0) {
        lvFields->setCurrentItem(lvFields->topLevelItem(0));
        lvFields->scrollToTop();
    }
    mFilling = false;
}

void TfmFieldNamesBase::ApplySort()
{
    // sortItems sorts once and does not keep the tree sorted. The indicator is set along with it,
    // so the arrow agrees with fSortColumn and fSortOrder.
    const Qt::SortOrder order = fSortOrder == -1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    lvFields->sortItems(fSortColumn, order);
    lvFields->header()->setSortIndicator(fSortColumn, order);
}

TDataField* TfmFieldNamesBase::FieldOf(int row) const
{
    // topLevelItem gives null for a row out of range, and the result is then null too.
    QTreeWidgetItem* item = lvFields->topLevelItem(row);
    return item ? static_cast<TDataField*>(item->data(kYourName, Qt::UserRole).value<void*>()) : nullptr;
}

void TfmFieldNamesBase::StartRename()
{
    QTreeWidgetItem* item = lvFields->currentItem();
    if (!item)
        return;
    lvFields->setFocus();
    lvFields->setCurrentItem(item, kYourName);
    lvFields->editItem(item, kYourName);
}

void TfmFieldNamesBase::lvFieldsColumnYourNamePropertiesValidate(QTreeWidgetItem* item, int column)
{
    if (mFilling || !item || column != kYourName)
        return;
    const QString typed = item->text(kYourName);
    // Only the key is trimmed and lower-cased: " Series " clashes with "series", but an accepted
    // name stays as it was typed.
    const QString key = typed.trimmed().toLower();
    for (int i = 0; i < lvFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = lvFields->topLevelItem(i);
        if (other == item || other->text(kYourName).trimmed().toLower() != key)
            continue;
        ShowInfoMessage(LangText(QStringLiteral("strFieldNameExists"), QStringLiteral("Fieldname \"%s\" already exists"))
                            .replace(QStringLiteral("%s"), typed));
        // Putting the old text back raises itemChanged again; the flag keeps that from being
        // checked as a new edit.
        mFilling = true;
        item->setText(kYourName, item->data(kYourName, kOldNameRole).toString());
        mFilling = false;
        return;
    }
    // This change raises itemChanged once more. The second pass stores the same value, which Qt
    // does not report, so it ends there.
    item->setData(kYourName, kOldNameRole, typed);
}

void TfmFieldNamesBase::ApplyNames()
{
    for (int i = 0; i < lvFields->topLevelItemCount(); ++i)
        if (TDataField* field = FieldOf(i))
            field->SetName(lvFields->topLevelItem(i)->text(kYourName));
}
