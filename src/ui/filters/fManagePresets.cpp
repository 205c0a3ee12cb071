/*
 * Shows a model's presets as a column of cards and turns clicks and drags on them into changes of
 * that model. The model holds the order, and FillCards rebuilds the list widget from it, so a
 * handler changes mModel first and refills afterwards. The card buttons carry the index they were
 * built with, which makes the refill necessary after a reorder or a removal. Editing and creating
 * go through mEditPreset, by default the field chooser, after which the model is filled again.
 * mSelectedIdx carries the focus across a rebuild, and btOKClick ends with mModel.Save.
 */
#include "ui/filters/fManagePresets.h"

#include "services/cVellorPrefs.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"
#include "ui/filters/fSelectKVXFields.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Empty without preferences; showEvent and done then leave the window's placement alone.
QString PlacementKey()
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

// Images of the window's icon strip.
constexpr int kGripImage = 0;
constexpr int kRemoveImage = 1;
constexpr int kEditImage = 2;

// A strip image on a card button; the glyph stays without one.
void SetStripImage(QAbstractButton* button, const TImageList& images, int index)
{
    // An index equal to the count is already outside: with a strip of two images the edit image,
    // index 2, is skipped.
    if (index >= images.images.size())
        return;
    button->setIcon(QIcon(images.images.at(index)));
    button->setText(QString());
}

// The default for mEditPreset. It asks for the preset name row and passes no exit message, so the
// chooser saves without a question.
bool OpenChooser(QWidget* owner, TDataFieldRefList* preset, TListType listType, int use)
{
    return TfmSelectKVXFields::OpenForm(preset, listType, use, QString(), owner, true, QString());
}

} // namespace

// The cards are filled here before the icon strip is loaded, so they start with glyphs; the first
// showEvent rebuilds them with images.
TfmManagePresets::TfmManagePresets(TFieldListManager& manager, TListType listType, int use, QWidget* owner)
    : QDialog(owner), mModel(manager, listType, use), mEditPreset(OpenChooser)
{
    setObjectName(QStringLiteral("fmManagePresets"));
    setWindowTitle(QStringLiteral("Select Fields"));
    auto* layout = new QVBoxLayout(this);

    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("pnSelectFieldsTitle"));
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    mCreateButton = new QPushButton(QStringLiteral("Create new preset"), title);
    mCreateButton->setObjectName(QStringLiteral("btCreateNewPreset"));
    titleLayout->addWidget(mCreateButton);
    titleLayout->addStretch();
    layout->addWidget(title);

    mCards = new QListWidget(this);
    mCards->setObjectName(QStringLiteral("cxSelectedFieldsView"));
    mCards->setDragDropMode(QAbstractItemView::InternalMove);
    mCards->setSpacing(2);
    layout->addWidget(mCards, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    mOkButton = new QPushButton(QStringLiteral("Save"), this);
    mOkButton->setObjectName(QStringLiteral("btOK"));
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("btCancel"));
    bottom->addWidget(mOkButton);
    bottom->addWidget(mCancelButton);
    layout->addLayout(bottom);
    resize(360, 420);

    connect(mCreateButton, &QPushButton::clicked, this, &TfmManagePresets::CreateNewPreset);
    connect(mOkButton, &QPushButton::clicked, this, &TfmManagePresets::btOKClick);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(mCards, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditPreset(mCards->row(item)); });
    // The list moves its row itself; the order is then taken from the model
    // after the drop has finished.
    connect(mCards->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                if (mIgnoreEvents)
                    return;
                // Qt gives the destination as the row to insert before, counted while the moved
                // row is still in place. Dragging row 0 behind row 2 reports 3, which becomes 2;
                // dragging row 2 to the top reports 0 and stays 0.
                const int to = destination > start ? destination - 1 : destination;
                QTimer::singleShot(0, this, [this, start, to] { DropCard(start, to); });
            });
    mModel.Fill();
    FillCards();
}

TfmManagePresets::~TfmManagePresets() = default;

std::unique_ptr<TfmManagePresets> TfmManagePresets::CreateInstance(TFieldListManager& manager, TListType listType,
                                                                   int use, QWidget* owner)
{
    return std::make_unique<TfmManagePresets>(manager, listType, use, owner);
}

// False stands for a cancelled window as well as for a missing manager. The form is owned by the
// pointer here and is destroyed on return, even though it has a parent widget.
bool TfmManagePresets::OpenForm(TListType listType, int use, QWidget* owner)
{
    TFieldListManager* manager = FieldListManager();
    if (!manager)
        return false;
    auto form = CreateInstance(*manager, listType, use, owner);
    return form->exec() == QDialog::Accepted;
}

void TfmManagePresets::showEvent(QShowEvent* event)
{
    // A show event can come more than once; without the flag a later one would put the window back
    // to its stored placement.
    if (!mShown) {
        mShown = true;
        if (TAppSkins::SetSkinIcons(TAppSkins::IconsFolder() + QStringLiteral("managepresets-icons-16x16"), mImages,
                                    nullptr))
            FillCards();
        ApplySkin();
        if (!PlacementKey().isEmpty())
            TFormPlacement::RestorePlacement(this, PlacementKey());
        SetTitle();
    }
    QDialog::showEvent(event);
}

// Both accept and reject end here, so the placement is kept after Cancel too. It is read before
// the base class hides the window.
void TfmManagePresets::done(int result)
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
    QDialog::done(result);
}

void TfmManagePresets::ApplySkin()
{
    const bool dark = TAppSkins::GetSkinType() == kSkinDark;
    const QString card = dark ? QStringLiteral("#363636") : QStringLiteral("#e9e9e9");
    const QString text = dark ? QStringLiteral("#e5e5e9") : QStringLiteral("#545454");
    const QString back = dark ? QStringLiteral("#1f1f1f") : QStringLiteral("white");
    // The arguments fill the places by position: background, card, text.
    mCards->setStyleSheet(QStringLiteral("QListWidget { background: %1; } QListWidget::item { background: %2; }"
                                         " QLabel { color: %3; }")
                              .arg(back, card, text));
}

// The kind of preset is read from the first one in the list. With no presets, or one of another
// type, the title set in the constructor stays.
void TfmManagePresets::SetTitle()
{
    TFieldListList* presets = mModel.Presets();
    TDataFieldRefList* first = presets && presets->Count() > 0 ? presets->getFieldList(0) : nullptr;
    if (dynamic_cast<TSortFieldRefList*>(first))
        setWindowTitle(LangText(QStringLiteral("strManageSortFields"), QStringLiteral("Manage Sort Presets")));
    else if (dynamic_cast<TGroupFieldRefList*>(first))
        setWindowTitle(LangText(QStringLiteral("strManageFolderFields"), QStringLiteral("Manage Folder Presets")));
    else if (dynamic_cast<TColumnFieldRefList*>(first))
        setWindowTitle(LangText(QStringLiteral("strManageColumnFields"), QStringLiteral("Manage Column Presets")));
}

// Expects a preset that is not null. The card has no parent yet; setItemWidget in FillCards gives
// it to the list. The index is fixed in the button handlers, so a card is good only while its
// preset keeps that position.
QWidget* TfmManagePresets::MakeCard(int index, TDataFieldRefList* preset)
{
    auto* card = new QWidget();
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(4, 2, 4, 2);
    auto* grip = new QLabel(QStringLiteral("\u2261"), card);
    grip->setObjectName(QStringLiteral("cxSelectedFieldsViewGrip"));
    if (mImages.images.size() > kGripImage)
        grip->setPixmap(mImages.images.at(kGripImage));
    auto* caption = new QLabel(preset->name(), card);
    caption->setObjectName(QStringLiteral("cxSelectedFieldsViewCaption"));
    auto* edit = new QPushButton(QStringLiteral("\u270E"), card);
    edit->setObjectName(QStringLiteral("cxSelectedFieldsViewEdit"));
    edit->setFlat(true);
    auto* remove = new QPushButton(QStringLiteral("\u2715"), card);
    remove->setObjectName(QStringLiteral("cxSelectedFieldsViewItemRemove"));
    remove->setFlat(true);
    SetStripImage(edit, mImages, kEditImage);
    SetStripImage(remove, mImages, kRemoveImage);
    row->addWidget(grip);
    row->addWidget(caption, 1);
    row->addWidget(edit);
    row->addWidget(remove);
    connect(edit, &QPushButton::clicked, this, [this, index] { EditPreset(index); });
    // Removal waits until the click is over: the card is rebuilt by it.
    connect(remove, &QPushButton::clicked, this,
            [this, index] { QTimer::singleShot(0, this, [this, index] { RemoveFieldMsg(index); }); });
    return card;
}

void TfmManagePresets::FillCards()
{
    mIgnoreEvents = true;
    // The current row wins over mSelectedIdx. A caller that wants its own choice focused must
    // first set the current row to -1, as EditPreset and DropCard do.
    if (mCards->currentRow() >= 0)
        mSelectedIdx = mCards->currentRow();
    mCards->clear();
    for (int i = 0; i < mModel.Count(); ++i) {
        auto* item = new QListWidgetItem(mCards);
        QWidget* card = MakeCard(i, mModel.Preset(i));
        // The list does not size a row by its widget, so the card's height has to be handed to the
        // item.
        item->setSizeHint(card->sizeHint());
        mCards->setItemWidget(item, card);
    }
    // std::clamp needs a lower bound not above the upper one, which an empty list would break with
    // 0 and -1. After removing the last of three cards, index 2 is clamped to 1.
    if (mCards->count() > 0)
        mCards->setCurrentRow(std::clamp(mSelectedIdx, 0, mCards->count() - 1));
    mIgnoreEvents = false;
}

// Found by object name, so the names given in MakeCard must stay the same as the ones looked up
// here and in RemoveButtonOf.
QPushButton* TfmManagePresets::EditButtonOf(int index) const
{
    QWidget* card = index >= 0 && index < mCards->count() ? mCards->itemWidget(mCards->item(index)) : nullptr;
    return card ? card->findChild<QPushButton*>(QStringLiteral("cxSelectedFieldsViewEdit")) : nullptr;
}

QPushButton* TfmManagePresets::RemoveButtonOf(int index) const
{
    QWidget* card = index >= 0 && index < mCards->count() ? mCards->itemWidget(mCards->item(index)) : nullptr;
    return card ? card->findChild<QPushButton*>(QStringLiteral("cxSelectedFieldsViewItemRemove")) : nullptr;
}

void TfmManagePresets::EditPreset(int index)
{
    TDataFieldRefList* preset = mModel.Preset(index);
    if (!preset || !mEditPreset)
        return;
    // The edited card need not be the current one. With no current row, FillCards keeps the index
    // stored below instead of overwriting it.
    mCards->setCurrentRow(-1);
    mEditPreset(this, preset, mModel.ListType(), mModel.Use());
    mSelectedIdx = index;
    // The chooser's result is not looked at: model and cards are filled again after a cancelled
    // edit as well.
    mModel.Fill();
    FillCards();
}

void TfmManagePresets::CreateNewPreset()
{
    // A null preset asks the chooser for a new one. Here the refill does depend on the result, and
    // the focus stays on the row that was current.
    if (mEditPreset && mEditPreset(this, nullptr, mModel.ListType(), mModel.Use())) {
        mModel.Fill();
        FillCards();
    }
}

void TfmManagePresets::RemoveFieldMsg(int index)
{
    // When the model removes nothing the cards still match it and are left alone. Otherwise the
    // later cards move up by one and need new indexes in their buttons.
    if (mModel.Remove(index))
        FillCards();
}

void TfmManagePresets::DropCard(int from, int to)
{
    // The list has already moved its row on screen. If the model refuses the move, the rebuild
    // below brings back the model's order and mSelectedIdx stays as it was.
    if (mModel.Move(from, to))
        mSelectedIdx = std::min(to, mModel.Count() - 1);
    mCards->setCurrentRow(-1);
    FillCards();
}

void TfmManagePresets::btOKClick()
{
    // Must come before accept, which ends the dialog and lets OpenForm destroy the form together
    // with its model.
    mModel.Save();
    accept();
}
