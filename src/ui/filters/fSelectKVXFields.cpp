/*
 * Lets the user tick fields in a grouped tree and arrange the ticked ones as cards, with both
 * views drawn from mModel. Prepare or PreparePrefill must open the model before the window runs;
 * they then fill the title, tree, cards and Save button. Later input changes the model first, and
 * the handler rebuilds the views that the change touches. Rebuilds that would destroy the widget
 * being clicked or dragged wait for a zero timer, and mIgnoreEvents silences the signals of a
 * rebuild. mSelectedFieldRefIdx tells BuildCards which card to focus, and btOKClick saves the
 * cards under the name in mPresetName.
 */
#include "ui/filters/fSelectKVXFields.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/DpiUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QIcon>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An empty key means there are no preferences, and the placement is then neither restored nor
// saved.
QString PlacementKey()
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

// A field row carries its field's raw ID under this role; the tick handler and RowOf find the
// field or row by it.
constexpr int kFieldIDRole = Qt::UserRole + 1;
// The width of the available fields is kept under the form's name.
const QString kPanelSection = QStringLiteral("fmSelectKVXFields\\pnAvailableFields");

// The caption of the group of user-defined fields, as the user set it.
QString UserDefinedTitle()
{
    return Prefs ? Prefs->UserDefinedTitle() : QStringLiteral("User Defined");
}

// An image of the window's strip on a card button; the glyph stays when the
// strip has no such image.
void SetStripImage(QAbstractButton* button, const TImageList& images, int index)
{
    if (index < 0 || index >= images.images.size())
        return;
    button->setIcon(QIcon(images.images.at(index)));
    button->setText(QString());
}

} // namespace

// Builds and connects the widgets but leaves them empty: the model is not opened here, so Prepare
// or PreparePrefill has to follow before the window is run.
TfmSelectKVXFields::TfmSelectKVXFields(TFieldListManager& manager, TListType listType, int use, QWidget* owner)
    : QDialog(owner), mModel(manager, listType, use)
{
    setObjectName(QStringLiteral("fmSelectKVXFields"));
    setWindowTitle(QStringLiteral("Select Fields"));
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    mSplitter = splitter;
    layout->addWidget(splitter, 1);

    auto* available = new QWidget(splitter);
    available->setObjectName(QStringLiteral("pnAvailableFields"));
    auto* availableLayout = new QVBoxLayout(available);
    availableLayout->setContentsMargins(0, 0, 0, 0);
    mQuickSearch = new QLineEdit(available);
    mQuickSearch->setObjectName(QStringLiteral("beQuickSearch"));
    mQuickSearch->setClearButtonEnabled(true);
    mTree = new QTreeWidget(available);
    mTree->setObjectName(QStringLiteral("tlAvailableFields"));
    mTree->setHeaderHidden(true);
    // The tree is worked through its check boxes; the focused field is tracked in the cards
    // instead.
    mTree->setSelectionMode(QAbstractItemView::NoSelection);
    availableLayout->addWidget(mQuickSearch);
    availableLayout->addWidget(mTree, 1);

    auto* selected = new QWidget(splitter);
    selected->setObjectName(QStringLiteral("pnSelectedFields"));
    auto* selectedLayout = new QVBoxLayout(selected);
    selectedLayout->setContentsMargins(0, 0, 0, 0);
    mTitlePanel = new QWidget(selected);
    mTitlePanel->setObjectName(QStringLiteral("pnSelectFieldsTitle"));
    auto* titleLayout = new QHBoxLayout(mTitlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    mPresetName = new QLineEdit(mTitlePanel);
    mPresetName->setObjectName(QStringLiteral("edPreset"));
    titleLayout->addWidget(mPresetName);
    mCards = new QListWidget(selected);
    mCards->setObjectName(QStringLiteral("cxSelectedFieldsView"));
    mCards->setDragDropMode(QAbstractItemView::InternalMove);
    selectedLayout->addWidget(mTitlePanel);
    selectedLayout->addWidget(mCards, 1);
    // Neither side is sized below 100 pixels.
    available->setMinimumWidth(ScaleByDPI(100));
    selected->setMinimumWidth(ScaleByDPI(100));
    // Without this a dragged handle could still fold a side to nothing, whatever its minimum
    // width.
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({ScaleByDPI(275), ScaleByDPI(325)});

    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    mOkButton = new QPushButton(QStringLiteral("Save"), this);
    mOkButton->setObjectName(QStringLiteral("btOK"));
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(mOkButton);
    bottom->addWidget(mCancelButton);
    layout->addLayout(bottom);
    resize(600, 480);

    connect(mOkButton, &QPushButton::clicked, this, &TfmSelectKVXFields::btOKClick);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(mPresetName, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
    // textEdited reports the user's typing but not a setText from code, so the length comparison
    // in QuickSearchEdited sees only edits of the box.
    connect(mQuickSearch, &QLineEdit::textEdited, this, &TfmSelectKVXFields::QuickSearchEdited);
    connect(mQuickSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button empties the box: every field again.
        if (text.isEmpty() && !mPreviousSearch.isEmpty()) {
            // The stored text must go as well, or the next typed letter would be taken for a
            // deletion. The test above also spares a second rebuild when QuickSearchEdited has
            // already dealt with the emptied box.
            mPreviousSearch.clear();
            mModel.QuickSearch(QString(), false);
            BuildTree();
        }
    });
    connect(mQuickSearch, &QLineEdit::returnPressed, this, [this] {
        // With the text selected, the next typing replaces the old search.
        mQuickSearch->selectAll();
        mModel.QuickSearch(mQuickSearch->text(), false);
        BuildTree();
    });
    connect(mTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // BuildTree sets the flag while it refills the tree. A row without a parent is a group
        // heading and stands for no field.
        if (mIgnoreEvents || !item->parent())
            return;
        TRootItem* root = CurrentRoot();
        // The row knows just the ID, so the field is looked up in the root that is current now;
        // without a root, or when the field is not found, the tick changes nothing in the model.
        TDataField* field =
            root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(item->data(0, kFieldIDRole).toInt())
                                     : nullptr;
        if (!field)
            return;
        // Unticking keeps the focus at the same position. If row 3 of four cards was current,
        // BuildCards clamps it to row 2 of the remaining three.
        int focused = mCards->currentRow();
        if (item->checkState(0) == Qt::Checked) {
            mModel.Tick(field);
            // The new column is the one shown and focused, wherever it lands.
            const TDataFieldRefList& cards = mModel.Cards();
            for (int i = 0; i < cards.Count(); ++i)
                if (cards.getItem(i)->Field() == field)
                    focused = i;
        } else {
            mModel.Untick(field);
        }
        mSelectedFieldRefIdx = focused;
        // The tree is rebuilt after the check box's own change is over.
        QTimer::singleShot(0, this, [this] { BuildTree(); });
        // The cards need no delay: the signal came from the tree, not from the list that is
        // cleared here.
        BuildCards();
        UpdateSaveButton();
    });
    connect(mCards->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                if (mIgnoreEvents)
                    return;
                // The destination is counted with the moved row still in place. Of four cards,
                // dragging row 1 to the end reports 4 and becomes 3; an upward move needs no
                // correction.
                const int to = destination > start ? destination - 1 : destination;
                QTimer::singleShot(0, this, [this, start, to] { DropCard(start, to); });
            });
}

TfmSelectKVXFields::~TfmSelectKVXFields() = default;

std::unique_ptr<TfmSelectKVXFields> TfmSelectKVXFields::CreateInstance(TFieldListManager& manager,
                                                                       TListType listType, int use, QWidget* owner)
{
    return std::make_unique<TfmSelectKVXFields>(manager, listType, use, owner);
}

// True only when the window ended with Save. A missing manager, Cancel and a declined exit message
// all give false.
bool TfmSelectKVXFields::OpenForm(TDataFieldRefList* fieldList, TListType listType, int use,
                                  const QString& extraTitle, QWidget* owner, bool showTitle,
                                  const QString& exitMessage)
{
    TFieldListManager* manager = FieldListManager();
    if (!manager)
        return false;
    auto form = CreateInstance(*manager, listType, use, owner);
    form->Prepare(fieldList, extraTitle, showTitle, exitMessage);
    return form->exec() == QDialog::Accepted;
}

// The variant for pre-fill fields: it sets no exit message, so Save asks nothing beforehand, and
// the name row is hidden.
bool TfmSelectKVXFields::OpenForm(TDataFieldRefList* fieldList, TListType listType, int use,
                                  const std::vector<int>& fieldIDs, QWidget* owner)
{
    TFieldListManager* manager = FieldListManager();
    if (!manager)
        return false;
    auto form = CreateInstance(*manager, listType, use, owner);
    form->PreparePrefill(fieldList, fieldIDs);
    return form->exec() == QDialog::Accepted;
}

void TfmSelectKVXFields::Prepare(TDataFieldRefList* fieldList, const QString& extraTitle, bool showTitle,
                                 const QString& exitMessage)
{
    mExitMessage = exitMessage;
    // Opened first, since the name, the title's class, the ticks and the cards below are read from
    // the model.
    mModel.Open(fieldList);
    mTitlePanel->setVisible(showTitle);
    // The disabled state doubles as a mark that the name is generated, which UpdateSaveButton
    // tests. It is set before the text, because a changed text already calls UpdateSaveButton.
    mPresetName->setEnabled(!mModel.NameGenerated());
    mPresetName->setText(mModel.WorkingName());
    SetTitle(extraTitle);
    BuildTree();
    BuildCards();
    UpdateSaveButton();
}

void TfmSelectKVXFields::PreparePrefill(TDataFieldRefList* fieldList, const std::vector<int>& fieldIDs)
{
    mModel.OpenPrefill(fieldList, fieldIDs);
    mTitlePanel->setVisible(false);
    mPresetName->setEnabled(false);
    // With the name hidden, UpdateSaveButton leaves its text alone and tells SaveEnabled that no
    // name is shown.
    mPresetName->setVisible(false);
    // Set although it is hidden, because btOKClick passes this text to the model's Save.
    mPresetName->setText(mModel.WorkingName());
    SetTitle(QString());
    BuildTree();
    BuildCards();
    UpdateSaveButton();
}

// Needs an opened model, as the wording depends on its class.
void TfmSelectKVXFields::SetTitle(const QString& extraTitle)
{
    QString title;
    switch (mModel.Class()) {
    case TPresetClass::Column:
        title = LangText(QStringLiteral("strSelectColumnFields"), QStringLiteral("Select Column Fields"));
        break;
    case TPresetClass::Sort:
        title = LangText(QStringLiteral("strSelectSortFields"), QStringLiteral("Select Sort Fields"));
        break;
    case TPresetClass::Group:
        title = LangText(QStringLiteral("strSelectFolderFields"), QStringLiteral("Select Folder Fields"));
        break;
    case TPresetClass::Prefill:
        title = LangText(QStringLiteral("strSelectPreFillFields"), QStringLiteral("Select Pre-fill Fields"));
        break;
    }
    // The extra words may come with their own spaces (the language texts do).
    const QString extra = extraTitle.simplified();
    // simplified also shrinks spaces inside the words: an extra title of "  by   author " after
    // "Select Sort Fields" gives "Select Sort Fields by author".
    setWindowTitle(extra.isEmpty() ? title : title + QLatin1Char(' ') + extra);
}

void TfmSelectKVXFields::showEvent(QShowEvent* event)
{
    if (!mShown) {
        mShown = true;
        // Prepare has already built the cards with glyphs; they are built again once the images
        // are there.
        if (TAppSkins::SetSkinIcons(TAppSkins::IconsFolder() + QStringLiteral("selectfields-icons-16x16"), mImages,
                                    nullptr))
            BuildCards();
        const bool dark = TAppSkins::GetSkinType() == kSkinDark;
        // The cards are light in either look: their texts are dark on them,
        // never the dark look's light grey.
        mCards->setStyleSheet(QStringLiteral("QListWidget { background: %1; } QListWidget::item { background: #eaeaea; } "
                                             "QListWidget QLabel, QListWidget QPushButton { color: #1e1e1e; }")
                                  .arg(dark ? QStringLiteral("#414141") : QStringLiteral("white")));
        if (!PlacementKey().isEmpty())
            TFormPlacement::RestorePlacement(this, PlacementKey());
        // Comes after the placement, because the limits of the panel depend on the room the window
        // has.
        RestorePanelWidth();
        mQuickSearch->setFocus();
    }
    QDialog::showEvent(event);
}

// Save and Cancel both pass through here, so the placement and the panel width are kept either
// way.
void TfmSelectKVXFields::done(int result)
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
    // The width is stored as shown, which is why RestorePanelWidth scales its fallback but not the
    // stored value.
    if (Prefs)
        Prefs->Ini().WriteInteger(kPanelSection, QStringLiteral("Width"), mSplitter->sizes().value(0));
    QDialog::done(result);
}

int TfmSelectKVXFields::AvailableFieldsWidth() const
{
    return mSplitter->sizes().value(0);
}

void TfmSelectKVXFields::RestorePanelWidth()
{
    const int fallback = ScaleByDPI(275);
    const int stored = Prefs ? Prefs->Ini().ReadInteger(kPanelSection, QStringLiteral("Width"), fallback) : fallback;
    // The panel keeps between 100 and the window's width less 100.
    const QList<int> sizes = mSplitter->sizes();
    const int shown = sizes.value(0) + sizes.value(1);
    // Before the splitter has been laid out its sizes can add up to nothing; the window's width
    // then stands in for them.
    const int total = shown > 0 ? shown : width();
    const int low = ScaleByDPI(100);
    // At a scale of one and a total of 600, a stored 700 becomes 500 and a stored 40 becomes 100.
    // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow: a total of 150 would give 50 against 100.
    const int wanted = std::clamp(stored, low, std::max(low, total - low));
    mSplitter->setSizes({wanted, std::max(0, total - wanted)});
}

// Fields filtered out by the search have no row. The pointer is good only until the next
// BuildTree, which deletes the rows.
QTreeWidgetItem* TfmSelectKVXFields::RowOf(int fieldID) const
{
    for (int g = 0; g < mTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = mTree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, kFieldIDRole).toInt() == fieldID)
                return group->child(i);
    }
    return nullptr;
}

// Rebuilds the whole tree from the model's filtered fields. Headings are made first, one for each
// group, so that a field's group number is also its index in rows. Without a current root the tree
// is left empty.
void TfmSelectKVXFields::BuildTree()
{
    mIgnoreEvents = true;
    mTree->clear();
    TRootItem* root = CurrentRoot();
    if (root && root->MetaInfo()) {
        const QStringList& groups = root->MetaInfo()->FieldGroupList();
        const int userGroup = root->MetaInfo()->getUserDefinedFieldGroupListIdx();
        const bool dark = TAppSkins::GetSkinType() == kSkinDark;
        const QColor groupColour = dark ? QColor(0x67, 0x67, 0x67) : QColor(0xC1, 0xC1, 0xC1);
        const QColor groupText = dark ? QColor(0xE1, 0xE1, 0xE1) : QColor(0x46, 0x46, 0x46);
        std::vector<QTreeWidgetItem*> rows;
        for (int g = 0; g < groups.size(); ++g) {
            auto* row = new QTreeWidgetItem();
            row->setText(0, g == userGroup ? UserDefinedTitle() : groups.at(g));
            row->setBackground(0, groupColour);
            row->setForeground(0, groupText);
            // Enabled alone: a heading has no check box and cannot be dragged.
            row->setFlags(Qt::ItemIsEnabled);
            rows.push_back(row);
        }
        for (TDataFieldRef* entry : mModel.FilteredItems()) {
            TDataField* field = entry->Field();
            // A group number outside the list has no heading to hang the field under, so the field
            // is not shown.
            if (field->Group() < 0 || field->Group() >= static_cast<int>(rows.size()))
                continue;
            auto* row = new QTreeWidgetItem(rows[static_cast<std::size_t>(field->Group())]);
            row->setText(0, TSelectFieldsModel::Caption(field));
            row->setData(0, kFieldIDRole, field->RawID());
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The tick is read from the model each time, so a card removed on the right loses its
            // tick here on the next rebuild.
            row->setCheckState(0, mModel.IsChecked(field) ? Qt::Checked : Qt::Unchecked);
        }
        // Empty groups are dropped only now: removing them earlier would shift the indexes used
        // above. The headings are not in the tree yet, so deleting one leaves nothing behind in
        // it.
        for (QTreeWidgetItem* row : rows) {
            if (row->childCount() == 0) {
                delete row;
                continue;
            }
            mTree->addTopLevelItem(row);
        }
        // Expansion belongs to the view and works on rows already in the tree, so it follows the
        // adding.
        mTree->expandAll();
    }
    mIgnoreEvents = false;
}

// The index is fixed in the handlers of the buttons, so the cards have to be rebuilt after a
// change of order or number.
QWidget* TfmSelectKVXFields::MakeCard(int index, const TDataFieldRef* entry)
{
    auto* card = new QWidget();
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(4, 2, 4, 2);
    auto* grip = new QLabel(QStringLiteral("\u2261"), card);
    grip->setObjectName(QStringLiteral("cxSelectedFieldsViewGrip"));
    if (mImages.images.size() > kGripImage)
        grip->setPixmap(mImages.images.at(kGripImage));
    auto* caption = new QLabel(TSelectFieldsModel::Caption(entry->Field()), card);
    caption->setObjectName(QStringLiteral("cxSelectedFieldsViewCaption"));
    row->addWidget(grip);
    row->addWidget(caption, 1);
    if (mModel.IsSortUse()) {
        // An entry that is no TSortField, or whose order is not -1, is shown as ascending.
        const auto* sort = dynamic_cast<const TSortField*>(entry);
        auto* direction = new QPushButton(sort && sort->SortOrder() == -1 ? QStringLiteral("\u25BC")
                                                                          : QStringLiteral("\u25B2"),
                                          card);
        direction->setObjectName(QStringLiteral("cxSelectedFieldsViewItemDirection"));
        direction->setFlat(true);
        SetStripImage(direction, mImages, sort && sort->SortOrder() == -1 ? kDescendingImage : kAscendingImage);
        row->addWidget(direction);
        // Waits until the click is over, because the rebuild that follows destroys the very button
        // that sent it.
        connect(direction, &QPushButton::clicked, this,
                [this, index] { QTimer::singleShot(0, this, [this, index] { UpdateSortOrderList(index); }); });
    }
    auto* remove = new QPushButton(QStringLiteral("\u2715"), card);
    remove->setObjectName(QStringLiteral("cxSelectedFieldsViewItemRemove"));
    remove->setFlat(true);
    SetStripImage(remove, mImages, kRemoveImage);
    row->addWidget(remove);
    connect(remove, &QPushButton::clicked, this,
            [this, index] { QTimer::singleShot(0, this, [this, index] { RemoveFieldMsg(index); }); });
    return card;
}

// The focus comes from mSelectedFieldRefIdx and not from the list's current row, so callers set it
// beforehand. Its starting value of -1 is clamped to the first card.
void TfmSelectKVXFields::BuildCards()
{
    mIgnoreEvents = true;
    mCards->clear();
    const TDataFieldRefList& cards = mModel.Cards();
    for (int i = 0; i < cards.Count(); ++i) {
        auto* item = new QListWidgetItem(mCards);
        QWidget* card = MakeCard(i, cards.getItem(i));
        // The item does not take its height from the widget placed on it.
        item->setSizeHint(card->sizeHint());
        mCards->setItemWidget(item, card);
    }
    if (mCards->count() > 0) {
        mCards->setCurrentRow(std::clamp(mSelectedFieldRefIdx, 0, mCards->count() - 1));
        mCards->scrollToItem(mCards->currentItem());
    }
    mIgnoreEvents = false;
}

// Looks a button up by the object name from MakeCard. The result is null outside the cards and for
// a button the card lacks, such as the direction button when the use is not a sort.
QPushButton* TfmSelectKVXFields::CardButton(int index, const QString& objectName) const
{
    QWidget* card = index >= 0 && index < mCards->count() ? mCards->itemWidget(mCards->item(index)) : nullptr;
    return card ? card->findChild<QPushButton*>(objectName) : nullptr;
}

// Must run after each change of the cards or the name. It uses isVisibleTo because Prepare calls
// it before the window is shown, when isVisible would still be false. Setting the generated name
// calls it again through textChanged, which ends there because setting an equal text sends no
// signal.
void TfmSelectKVXFields::UpdateSaveButton()
{
    // The generated name of sort and folder presets follows the cards.
    if (!mPresetName->isEnabled() && mPresetName->isVisibleTo(this))
        mPresetName->setText(mModel.GeneratedName());
    mOkButton->setEnabled(TSelectFieldsModel::SaveEnabled(mModel.Cards().Count(), mPresetName->text(),
                                                          mPresetName->isVisibleTo(this)));
}

void TfmSelectKVXFields::QuickSearchEdited(const QString& text)
{
    // A shorter text counts as a deletion. Going from "ti" to "tit" passes true to the model;
    // going back to "ti", or typing a lone "t", passes false.
    const bool deleted = text.size() < mPreviousSearch.size();
    mModel.QuickSearch(text, !deleted && text.size() >= 2);
    // Stored after the comparison above, ready for the next edit.
    mPreviousSearch = text;
    BuildTree();
}

void TfmSelectKVXFields::RemoveFieldMsg(int index)
{
    // The call comes from a timer, after the click, so the index is checked against the cards as
    // they are now.
    if (index < 0 || index >= mModel.Cards().Count())
        return;
    // The card after the removed one moves into this index and gets the focus; when the last card
    // goes, BuildCards clamps to the new last one.
    mSelectedFieldRefIdx = index;
    mModel.RemoveCard(index);
    // The tree is rebuilt too, since the removed field must lose its tick.
    BuildTree();
    BuildCards();
    UpdateSaveButton();
}

// The set of chosen fields stays the same, so the tree needs no rebuild; the cards do, to turn the
// arrow.
void TfmSelectKVXFields::UpdateSortOrderList(int index)
{
    mSelectedFieldRefIdx = index;
    mModel.ToggleDirection(index);
    BuildCards();
    UpdateSaveButton();
}

void TfmSelectKVXFields::DropCard(int from, int to)
{
    // The list has already moved its row. The rebuild below runs in either case: it renews the
    // indexes in the buttons and, if the model refused the move, puts the old order back on
    // screen.
    if (mModel.MoveCard(from, to))
        mSelectedFieldRefIdx = std::min(to, mModel.Cards().Count() - 1);
    BuildCards();
    UpdateSaveButton();
}

void TfmSelectKVXFields::btOKClick()
{
    // Brings a generated name up to date before it is read for saving.
    UpdateSaveButton();
    // A question answered with anything but yes closes the window as cancelled, before the model
    // has saved anything.
    if (!mExitMessage.isEmpty() && AskYesNo(mExitMessage) != mrYes) {
        reject();
        return;
    }
    // A name in use keeps the window open with the cards as they are, so the user can choose
    // another; other results go on to accept.
    if (mModel.Save(mPresetName->text()) == TSelectFieldsModel::TSaveResult::NameInUse) {
        ShowInfoMessage(LangText(QStringLiteral("strNameInUse"), QStringLiteral("This name is already in use.")));
        return;
    }
    accept();
}
