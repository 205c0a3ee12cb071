/*
 * Copies the values of one field into another for the selected or listed items, with a preview
 * that follows every choice. The constructor builds the widgets, and Initialise then fills the
 * lists and must run from the derived class. Preview and btApplyClick share Transfer: the preview
 * runs it on copies held in a temporary root, Apply on the real items. The chosen fields belong to
 * the real root, so a preview first looks up their counterparts by RawID. Field lists and the tags
 * and notes targets come from the derived class, which here serves comics.
 */
#include "ui/tools/fFieldConversionTool.h"

#include "comic/ComicFieldIDs.h"
#include "model/cData.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/fProcess.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cKVXBackup.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The key is read as Latin-1 and the English text as UTF-8, so only the text may hold characters
// beyond Latin-1.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Both bounds are exclusive: an ID counts as user-defined from 100000 on, and a user field is
// offered only up to 999999.
constexpr int kFirstUserFieldID = 99999;
constexpr int kLastUserFieldID = 1000000;

// Preview rows sort by the clicked column's text, digit runs as numbers.
class TPreviewRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The tree widget calls this while sorting. The column comes from the tree that holds the row,
    // and a row in no tree compares by column 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareTextLocale(text(column), other.text(column)) < 0;
    }
};

} // namespace

// Only widgets and connections are made here. The root is kept by reference and must outlive the
// dialog; the lists stay empty until Initialise runs.
TfmFieldConversionTool::TfmFieldConversionTool(QWidget* owner, TRootItem& root,
                                               const std::vector<TDataItem*>& selection)
    : QDialog(owner), mRoot(root), mSelection(selection)
{
    setObjectName(QStringLiteral("fmFieldConversionTool"));
    setWindowTitle(Text("strTransferFieldData", "Transfer Field Data"));
    laInfo = new QLabel(Text("strTransferInfo", "Transfer field data from one field to another."), this);
    auto* grSource = new QGroupBox(Text("strCopyFromGroup", "Copy From"), this);
    cbSource = new QComboBox(grSource);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    (new QVBoxLayout(grSource))->addWidget(cbSource);
    auto* grDestination = new QGroupBox(Text("strCopyToGroup", "Copy To"), this);
    // Radio buttons exclude each other within one parent, so the three targets in this box and the
    // two scope buttons in the other are independent choices.
    rbDestination = new QRadioButton(Text("strDestination", "Destination:"), grDestination);
    rbDestination->setObjectName(QStringLiteral("rbDestination"));
    cbDestination = new QComboBox(grDestination);
    cbDestination->setObjectName(QStringLiteral("cbDestination"));
    rbAddToTags = new QRadioButton(Text("strAddToTags", "Add to tags"), grDestination);
    rbAddToTags->setObjectName(QStringLiteral("rbAddToTags"));
    rbAddToNotes = new QRadioButton(Text("strAddToNotes", "Add to Notes"), grDestination);
    rbAddToNotes->setObjectName(QStringLiteral("rbAddToNotes"));
    ckOverride = new QCheckBox(Text("strOverride", "Override existing data"), grDestination);
    ckOverride->setObjectName(QStringLiteral("ckOverride"));
    // Checked before the signals are connected further down, so no handler runs while the dialog
    // is half built.
    rbDestination->setChecked(true);
    auto* destinationLayout = new QGridLayout(grDestination);
    destinationLayout->addWidget(rbDestination, 0, 0);
    destinationLayout->addWidget(cbDestination, 0, 1);
    destinationLayout->addWidget(rbAddToTags, 1, 0, 1, 2);
    destinationLayout->addWidget(rbAddToNotes, 2, 0, 1, 2);
    destinationLayout->addWidget(ckOverride, 3, 0, 1, 2);
    auto* grApplyTo = new QGroupBox(Text("strApplyTo", "Apply To"), this);
    rbSelectOnly = new QRadioButton(Text("strSelectedOnly", "Selected items only"), grApplyTo);
    rbSelectOnly->setObjectName(QStringLiteral("rbSelectOnly"));
    rbEntireCol = new QRadioButton(Text("strEntireCollection", "Entire current collection"), grApplyTo);
    rbEntireCol->setObjectName(QStringLiteral("rbEntireCol"));
    rbEntireCol->setChecked(true);
    auto* applyLayout = new QVBoxLayout(grApplyTo);
    applyLayout->addWidget(rbSelectOnly);
    applyLayout->addWidget(rbEntireCol);
    auto* laPreview = new QLabel(Text("strPreview", "Preview"), this);
    tlPreview = new QTreeWidget(this);
    tlPreview->setObjectName(QStringLiteral("tlPreview"));
    tlPreview->setColumnCount(3);
    tlPreview->setRootIsDecorated(false);
    tlPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    laError = new QLabel(this);
    laError->setObjectName(QStringLiteral("laError"));
    laError->setWordWrap(true);
    btApply = new QPushButton(Text("strApply", "Apply"), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    btApply->setEnabled(false);
    auto* btClose = new QPushButton(Text("strClose", "Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));

    auto* left = new QVBoxLayout;
    left->addWidget(laInfo);
    left->addWidget(grSource);
    left->addWidget(grDestination);
    left->addWidget(grApplyTo);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(laPreview);
    right->addWidget(tlPreview, 1);
    right->addWidget(laError);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btApply);
    buttons->addWidget(btClose);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    resize(900, 560);

    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btApply, &QPushButton::clicked, this, [this] { btApplyClick(); });
    connect(cbSource, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { Preview(); });
    connect(cbDestination, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { Preview(); });
    // The casts give the braced list one element type, since radio buttons and a check box have no
    // common type that the compiler would deduce.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(rbDestination), static_cast<QAbstractButton*>(rbAddToTags),
                                    static_cast<QAbstractButton*>(rbAddToNotes), static_cast<QAbstractButton*>(ckOverride)})
        connect(button, &QAbstractButton::toggled, this, [this](bool) {
            UpdateDestinationControls();
            Preview();
        });
    for (QRadioButton* button : {rbSelectOnly, rbEntireCol})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // Changing the scope makes both buttons emit toggled, one off and one on. Only the one
            // switched on acts, so the items are collected once.
            if (!on)
                return;
            CollectItems();
            Preview();
        });
}

TfmFieldConversionTool::~TfmFieldConversionTool() = default;

// The order matters: the temporary root is needed by Preview, the field list by FillCombos, and
// the items by Preview. It relies on functions of the derived class, so it cannot run from the
// base constructor.
void TfmFieldConversionTool::Initialise()
{
    // The preview's copies live in an empty collection of their own, which
    // knows the user-defined fields and pick lists of this one.
    mTmpRoot = mRoot.CreateRootItem();
    if (mTmpRoot) {
        mTmpRoot->MergeUserDefinedFields(&mRoot, true);
        mTmpRoot->MergeUserDefinedLookupLists(&mRoot);
    }
    // The scope as the selection suggests: several selected items are the
    // default scope, none disables the choice.
    const QSignalBlocker blockSelect(rbSelectOnly);
    // With signals on, the setChecked calls below would start Preview before the fields and combos
    // are filled. The items are collected explicitly afterwards instead.
    const QSignalBlocker blockEntire(rbEntireCol);
    rbSelectOnly->setText(FillNumbers(Text("strSelectOnly", "Selected items only (%d)"),
                                      {static_cast<qlonglong>(mSelection.size())}));
    // With 3 items selected the scope becomes "selected only". With 1 the choice is enabled but
    // the entire collection stays checked, and with 0 the choice is disabled.
    if (mSelection.size() > 1)
        rbSelectOnly->setChecked(true);
    rbSelectOnly->setEnabled(!mSelection.empty());
    if (mSelection.empty())
        rbEntireCol->setChecked(true);
    CollectItems();
    FillFieldList();
    FillCombos();
    UpdateDestinationControls();
    Preview();
}

// Takes a snapshot of plain pointers, which own nothing. "Entire collection" means what
// FilteredItemList holds at this moment; a later change there is not seen until the scope is
// switched or Initialise runs.
void TfmFieldConversionTool::CollectItems()
{
    mItemList.clear();
    if (rbSelectOnly->isChecked())
        mItemList = mSelection;
    else
        mItemList.assign(mRoot.FilteredItemList().begin(), mRoot.FilteredItemList().end());
}

QString TfmFieldConversionTool::GetItemDisplayString(TDataItem* item)
{
    return item ? item->DisplayString() : QString();
}

// Merges two sources: the fixed IDs of the derived class and the user fields of the root. Without
// meta information the list stays empty, and so do both combos.
void TfmFieldConversionTool::FillFieldList()
{
    mFieldList.clear();
    TMetaInfo* meta = mRoot.MetaInfo();
    if (!meta)
        return;
    // An ID for which the root has no field is skipped without a message, so the ID list may name
    // more than a given collection offers.
    for (int id : GetConvertibleFieldIDs())
        if (TDataField* field = meta->FieldList().FindFieldByID(id))
            mFieldList.push_back({field, field->Label_(), id > kFirstUserFieldID});
    TDataList& userFields = meta->UserFieldList();
    for (int i = 0; i < userFields.Count(); ++i) {
        auto* definition = dynamic_cast<TUserDefinedField*>(userFields.getItem(i));
        TDataField* field = definition ? definition->DataField() : nullptr;
        // Entries that are no TUserDefinedField or have no data field are passed over, as are
        // fields whose list types lack the main list.
        if (field && field->RawID() < kLastUserFieldID && field->ListTypes().Contains(kListTypeMain))
            mFieldList.push_back({field, field->Label_(), true});
    }
    // User-defined fields come first, then names in locale order: a user field "Zone" stands
    // before a built-in "Artist". Equal names keep the order in which they were added.
    std::stable_sort(mFieldList.begin(), mFieldList.end(), [](const TComboField& a, const TComboField& b) {
        if (a.mIsUdf != b.mIsUdf)
            return a.mIsUdf;
        return CompareTextLocale(a.mName, b.mName) < 0;
    });
}

void TfmFieldConversionTool::FillCombos()
{
    // Clearing and filling a combo moves its current index, which would otherwise run Preview once
    // or more on half-filled lists.
    const QSignalBlocker blockSource(cbSource);
    const QSignalBlocker blockDestination(cbDestination);
    cbSource->clear();
    cbDestination->clear();
    for (const TComboField& entry : mFieldList) {
        if (!entry.mField->Editable())
            continue;
        // The entry carries the bare pointer to a field of the real root. It has to be read back
        // as TDataField*, the type it had before the cast, and is valid only while that field
        // exists.
        const QVariant data = QVariant::fromValue(static_cast<void*>(entry.mField));
        if (entry.mField->AllowConversionSource())
            cbSource->addItem(entry.mName, data);
        if (entry.mField->AllowConversionDestination())
            cbDestination->addItem(entry.mName, data);
    }
    // Adding the first entry to an empty combo selects it. Resetting to -1 makes the user choose
    // both fields, and until then SourceField returns null.
    cbSource->setCurrentIndex(-1);
    cbDestination->setCurrentIndex(-1);
}

// Selects an entry by field ID. A change of index fires the normal signal and so refreshes the
// preview; an ID that is not offered returns false and leaves the selection alone.
bool TfmFieldConversionTool::ChooseField(QComboBox* combo, int fieldID)
{
    for (int i = 0; i < combo->count(); ++i) {
        auto* field = static_cast<TDataField*>(combo->itemData(i).value<void*>());
        if (field && field->RawID() == fieldID) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

TDataField* TfmFieldConversionTool::SourceField() const
{
    return cbSource->currentIndex() < 0 ? nullptr
                                        : static_cast<TDataField*>(cbSource->currentData().value<void*>());
}

// The tags and notes buttons take precedence over the combo, whose selection is kept but ignored
// while it is disabled. Null means no choice yet, or no such field.
TDataField* TfmFieldConversionTool::DestinationField()
{
    if (rbAddToTags->isChecked())
        return GetTagsField();
    if (rbAddToNotes->isChecked())
        return GetNotesField();
    return cbDestination->currentIndex() < 0 ? nullptr
                                             : static_cast<TDataField*>(cbDestination->currentData().value<void*>());
}

// Notes are never overwritten, whatever the check box says. For tags the same result comes from
// UpdateDestinationControls, which clears the box.
TConvertType TfmFieldConversionTool::Mode() const
{
    if (rbAddToNotes->isChecked())
        return cnCopy;
    return ckOverride->isChecked() ? cnCopyOverride : cnCopy;
}

void TfmFieldConversionTool::UpdateDestinationControls()
{
    cbDestination->setEnabled(rbDestination->isChecked());
    if (rbAddToTags->isChecked() || rbAddToNotes->isChecked()) {
        // Unchecking the box would emit toggled, whose handler calls this method and Preview
        // again; the blocker prevents that second round.
        const QSignalBlocker block(ckOverride);
        ckOverride->setChecked(false);
        ckOverride->setEnabled(false);
    } else
        ckOverride->setEnabled(true);
}

void TfmFieldConversionTool::ShowError(const QString& text)
{
    QPalette palette = laError->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    laError->setPalette(palette);
    laError->setText(text);
    // Preview reads this mark to decide whether the text must go: an error is cleared on the next
    // refresh, a success message stays.
    laError->setProperty("isError", true);
}

void TfmFieldConversionTool::ShowSuccess(const QString& text)
{
    QPalette palette = laError->palette();
    palette.setColor(QPalette::WindowText, TAppSkins::GetTextColor());
    laError->setPalette(palette);
    laError->setText(text);
    laError->setProperty("isError", false);
}

// Returns false if there are no items, a field is missing or both fields are the same; only the
// last of these sets the error text. If every item refuses the field it returns true with an
// error, so btApplyClick goes by the text and not by the result.
bool TfmFieldConversionTool::Transfer(const std::vector<TDataItem*>& items, QString& error, TProcess* progress,
                                      bool apply)
{
    error.clear();
    TDataField* source = SourceField();
    TDataField* destination = DestinationField();
    // The preview's copies belong to the temporary root, so the fields must be that root's own.
    // They are matched by RawID, and a field it does not know becomes null and ends the transfer
    // below.
    if (!apply && mTmpRoot && mTmpRoot->MetaInfo()) {
        source = source ? mTmpRoot->MetaInfo()->FieldList().getField(source->RawID()) : nullptr;
        destination = destination ? mTmpRoot->MetaInfo()->FieldList().getField(destination->RawID()) : nullptr;
    }
    if (items.empty() || !source || !destination)
        return false;
    if (source == destination || source->RawID() == destination->RawID()) {
        error = Text("strFieldsSame", "The source and the destination are the same field.");
        return false;
    }
    const TConvertType mode = Mode();
    int counted = 0;
    mNotTaken = 0;
    for (TDataItem* item : items) {
        // Items that cannot edit the destination are skipped and not counted, yet the progress
        // step below still runs for them, so the bar reaches its maximum.
        if (item && item->CanEditValue(destination->RawID())) {
            if (apply) {
                // Only an item whose data changed is marked, so the sync sends no more than that.
                const std::unique_ptr<TDataItem> snapshot = item->Copy(&mRoot, nullptr, true, true);
                // The snapshot, the old text and the source value are all read before
                // ConvertField, as they could not be recovered once the item has changed.
                const QString before = item->getValueAsString(destination, false);
                const QString value = item->getValueAsString(source, false);
                source->ConvertField(item, destination, mode);
                const QString after = item->getValueAsString(destination, false);
                // Either sign of change is enough: a difference from the snapshot, or a different
                // text in the destination field.
                if (!item->IsEqual(snapshot.get()) || after != before)
                    item->MarkDirtyAndModify();
                // A field of fixed choices (a custom label) takes only a
                // value it knows: a value it left unchanged is counted.
                else if (!value.isEmpty() && !after.contains(value) &&
                         (before.isEmpty() || ckOverride->isChecked()))
                    ++mNotTaken;
            } else
                source->ConvertField(item, destination, mode);
            ++counted;
        }
        if (progress)
            progress->StepProgress();
    }
    if (counted == 0)
        error = Text("strNoItems", "None of the items can take a value in that field.");
    return true;
}

// Rebuilds the whole table from scratch on every change of choice. Apply is enabled only if the
// trial transfer succeeds, so it also serves as the check of the chosen fields.
void TfmFieldConversionTool::Preview()
{
    if (!mTmpRoot)
        return;
    // The first vector owns the copies and the second lends them to Transfer as plain pointers.
    // Both end with this method, which is why the rows below store text and not items.
    std::vector<std::unique_ptr<TDataItem>> copies;
    std::vector<TDataItem*> sample;
    const std::size_t count = std::min<std::size_t>(mItemList.size(), kPreviewCount);
    for (std::size_t i = 0; i < count; ++i) {
        copies.push_back(mItemList[i]->Copy(mTmpRoot.get(), mTmpRoot.get(), true, true));
        sample.push_back(copies.back().get());
    }
    // Sorting is off while rows are added, so the tree does not reorder them in between; it is
    // turned on again at the end.
    tlPreview->setSortingEnabled(false);
    tlPreview->clear();
    if (laError->property("isError").toBool())
        ShowSuccess(QString());
    TDataField* source = SourceField();
    TDataField* destination = DestinationField();
    tlPreview->setHeaderLabels(
        {mRoot.GetMainItemName(),
         FormatMessageTemplate(Text("strCopyFrom", "Source: %s"), {source ? source->Label_() : QString()}),
         FormatMessageTemplate(Text("strCopyTo", "Destination: %s"), {destination ? destination->Label_() : QString()})});
    QString error;
    const bool ok = Transfer(sample, error, nullptr, false);
    if (ok) {
        TDataField* tmpSource = mTmpRoot->MetaInfo()->FieldList().getField(source->RawID());
        TDataField* tmpDestination = mTmpRoot->MetaInfo()->FieldList().getField(destination->RawID());
        QList<QTreeWidgetItem*> rows;
        for (std::size_t i = 0; i < sample.size(); ++i) {
            auto* row = new TPreviewRow;
            // Copy i was made from item i and Transfer keeps the order, so one index serves both.
            // The name comes from the original item, the values from the converted copy.
            row->setText(0, GetItemDisplayString(mItemList[i]));
            row->setText(1, sample[i]->getValueAsString(tmpSource, false));
            row->setText(2, sample[i]->getValueAsString(tmpDestination, false));
            rows << row;
        }
        tlPreview->addTopLevelItems(rows);
        btApply->setEnabled(true);
    } else {
        btApply->setEnabled(false);
        if (!error.isEmpty())
            ShowError(error);
    }
    tlPreview->setSortingEnabled(true);
    // Each refresh returns to ascending order by name, even if the user had clicked another
    // column.
    tlPreview->sortByColumn(0, Qt::AscendingOrder);
}

void TfmFieldConversionTool::btApplyClick()
{
    // Here the full list is used, not the limited number of copies that the preview shows.
    const std::vector<TDataItem*> items = GetItemList();
    TDataField* source = SourceField();
    TDataField* destination = DestinationField();
    if (!source || !destination)
        return;
    const QString noun = items.size() > 1 ? mRoot.GetMainItemPlural().toLower() : mRoot.GetMainItemName().toLower();
    const QString question = FormatMessageTemplate(
        Text("strConfirmCopy", "Copy the values of %s into %s for %s %s?"),
        {source->Label_(), destination->Label_(), QString::number(items.size()), noun});
    // Any answer but Yes leaves before the backup and before the first change.
    if (AskYesNo(question) != mrYes)
        return;
    // Placed after the consent and ahead of Transfer, because a later call would meet items that
    // are already changed. If there is no backup list, the transfer goes on without it.
    if (TKVXBackupList* backups = KVXBackupList())
        backups->InitAndBackup();
    TProcess progress(this);
    // Transfer neither tests for a cancel nor can restore earlier values, so the button is hidden.
    progress.HideCancelButton();
    // Transfer steps once per item, skipped ones included, so the maximum is the plain number of
    // items.
    progress.SetMaxValue(static_cast<int>(items.size()));
    progress.SetCaption(Text("strProgress", "Progress"));
    progress.SetMessage(Text("strConverFields", "Transfering field"));
    progress.InitProcess();
    QString error;
    Transfer(items, error, &progress, true);
    // Values that were not taken outrank the success text: if 3 of 10 items kept their old value,
    // the message names the 3 although the others may have changed.
    if (error.isEmpty() && mNotTaken > 0) {
        ShowError(FormatMessageTemplate(
            Text("strCopyNotTaken", "%s could not take %s values of %s: those comics were not changed."),
            {destination->Label_(), QString::number(mNotTaken), source->Label_()}));
        mConverted = mNotTaken < static_cast<int>(items.size());
    } else if (error.isEmpty()) {
        ShowSuccess(FormatMessageTemplate(Text("strCopySuccess", "The values of %s were copied into %s."),
                                          {source->Label_(), destination->Label_()}));
        mConverted = true;
    } else
        ShowError(error);
    progress.ExitProcess();
}

void TfmFieldConversionTool::showEvent(QShowEvent* event)
{
    // The saved placement is applied on the first show only; a dialog hidden and shown again stays
    // where the user left it.
    if (!mShown) {
        mShown = true;
        TFormPlacement::RestorePlacement(this, objectName());
    }
    QDialog::showEvent(event);
}

// Accepting, rejecting and closing the window all pass through here in QDialog, so one call saves
// the placement for each way out.
void TfmFieldConversionTool::done(int result)
{
    TFormPlacement::SavePlacement(this, objectName());
    QDialog::done(result);
}

// --- Comics ---

TfmFieldConversionToolComic::TfmFieldConversionToolComic(QWidget* owner, TRootItem& root,
                                                         const std::vector<TDataItem*>& selection)
    : TfmFieldConversionTool(owner, root, selection)
{
    // Called here and not in the base class, since during base construction the overrides below
    // are not yet in force.
    Initialise();
}

// A null result, without meta information or without the field, makes Transfer return false, and
// the preview then disables Apply.
TDataField* TfmFieldConversionToolComic::GetTagsField()
{
    return mRoot.MetaInfo() ? mRoot.MetaInfo()->FieldList().getField(BookFieldID::dfTag) : nullptr;
}

TDataField* TfmFieldConversionToolComic::GetNotesField()
{
    return mRoot.MetaInfo() ? mRoot.MetaInfo()->FieldList().getField(BookFieldID::dfNotes) : nullptr;
}

// The order has no effect, because FillFieldList sorts by name. An ID listed twice would appear
// twice in the combos. A listed field still has to be editable and allowed as source or
// destination to be offered.
std::vector<int> TfmFieldConversionToolComic::GetConvertibleFieldIDs()
{
    return {2,   3,   4,   6,   10,  11,  13,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  29,  30,  31,
            15,  38,  39,  42,  43,  44,  45,  46,  47,  48,  49,  51,  52,  57,  65,  66,
            106, 107, 108, 109, 110, 111, 113, 114, 116, 117, 118, 119, 124, 125, 126, 127, 128, 129, 130, 131,
            132, 133, 134, 135, 136, 141, 143, 145, 146, 148, 150, 151, 153, 154, 156, 157, 158, 160, 161, 162,
            163, 172, 174, 175};
}

bool TfmFieldConversionToolComic::OpenForm(QWidget* owner, TRootItem& root, const std::vector<TDataItem*>& selection)
{
    TfmFieldConversionToolComic form(owner, root, selection);
    form.exec();
    // The result of exec says nothing here: Apply leaves the dialog open and Close always rejects.
    // The caller learns from Converted whether items were converted.
    return form.Converted();
}
