// The batch check boxes of the item screens, the field labels and the "+"
// buttons of pick-list combos (TfmDataItemBase members).
#include "ui/edit/cBatchEditChecks.h"

#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/DpiUtils.h"
#include "services/FormatSettings.h"
#include "services/Logger.h"
#include "services/TextUtils.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/fUserDefinedFields.h"
#include "ui/edit/frPartialDate.h"
#include "ui/edit/frRating.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// Holds the field id on the tick boxes, the "+" buttons and their combos; a click on a "+" button
// is matched to its combo through it.
constexpr const char* kTagProperty = "Tag";
// On a combo: the pointer to its "+" button, read back by ComboAddButton.
constexpr const char* kAddButtonProperty = "addButton";
// On a "+" button: the field it serves, which lets InitFieldLabel see that the field already has
// one.
constexpr const char* kAddButtonForProperty = "addButtonFor";
// Ids from here up belong to user-defined fields; FillClearIDs marks their controls instead of
// using the clear set.
constexpr int kFirstUserFieldID = 100000;

// The layout (the parent's or one nested in it) that holds the widget.
QLayout* LayoutOf(QWidget* widget, QLayout* layout)
{
    if (!layout)
        return nullptr;
    // indexOf sees direct entries only, so the nested layouts are searched one by one afterwards.
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QLayout* found = LayoutOf(widget, inner))
                return found;
    return nullptr;
}

QLayout* LayoutOf(QWidget* widget)
{
    // Null when the widget is placed by coordinates; callers then move and size the new widgets by
    // hand.
    return widget && widget->parentWidget() ? LayoutOf(widget, widget->parentWidget()->layout()) : nullptr;
}

QString FieldLabelOf(int fieldID)
{
    TRootItem* root = CurrentRoot();
    TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    // A single ampersand in a caption would become a shortcut mark, so it is doubled: "R&D" is
    // stored as "R&&D" and shows as "R&D". Without an open root, its meta info or the field the
    // result is empty, and the caller leaves the label as it is.
    return field ? field->Label_().replace(QStringLiteral("&"), QStringLiteral("&&")) : QString();
}

TDataField* FieldOf(int fieldID)
{
    TRootItem* root = CurrentRoot();
    return root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
}

void SetLabelCaption(QWidget* label, const QString& caption)
{
    if (auto* frame = qobject_cast<TfrmPartialDate*>(label)) {
        frame->SetCaption(caption);
    } else if (auto* rating = qobject_cast<TfrmRating*>(label)) {
        rating->SetCaption(caption);
        QFont font = rating->gbMyRating->font();
        font.setPointSize(8);
        rating->gbMyRating->setFont(font);
    } else if (auto* text = qobject_cast<QLabel*>(label)) {
        text->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(label)) {
        button->setText(caption);
    } else if (auto* group = qobject_cast<QGroupBox*>(label)) {
        group->setTitle(caption);
    }
}

QList<QRadioButton*> RadioButtons(QGroupBox* group)
{
    // Direct children only, so the buttons of a group nested inside this one do not count as its
    // choices.
    return group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// The widget that takes the focus for an editor.
QWidget* FocusTarget(QWidget* editor)
{
    // A compound editor passes its focus on to an inner widget, possibly through several proxies.
    // The tab order has to be set on the last one, which really receives the focus.
    QWidget* target = editor;
    while (target && target->focusProxy())
        target = target->focusProxy();
    return target;
}

void SetFill(QWidget* control, const QColor& fill, const QColor& border)
{
    // The colours are also kept as properties, because UpdateEditCheckColor compares against them
    // to skip needless repaints.
    control->setProperty(kBatchFillProperty, fill);
    control->setProperty(kBatchBorderProperty, border);
    QPalette palette = control->palette();
    // The Disabled group is set too: an unticked editor is disabled and would otherwise be drawn
    // in the style's own grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, fill);
        palette.setColor(group, QPalette::Button, fill);
    }
    control->setPalette(palette);
}

} // namespace

// --- TEditCheck ---

TEditCheck::TEditCheck(QWidget* control, QCheckBox* checkBox, int fieldID, const QColor& borderColor)
    : mControl(control), mCheckBox(checkBox), mFieldID(fieldID), mOrigBorderColor(borderColor)
{
}

TEditCheck::~TEditCheck()
{
    // The editor may outlive the check, so its signals are cut first; otherwise they would go on
    // reaching the form for a check that is gone.
    for (const QMetaObject::Connection& hook : mHooks)
        QObject::disconnect(hook);
    if (mCheckBox) {
        // The box belongs to the check although it sits on the form. It is taken off its parent
        // and deleted here, while the editor is left alone.
        mCheckBox->setParent(nullptr);
        delete mCheckBox.data();
    }
}

QWidget* ComboAddButton(QComboBox* combo)
{
    // A null combo is accepted and gives null, so SetEditorEnabled can pass the result of a failed
    // cast.
    return combo ? qobject_cast<QWidget*>(combo->property(kAddButtonProperty).value<QObject*>()) : nullptr;
}

// --- Field labels ---

void TfmDataItemBase::InitFieldLabel(QWidget* label, QWidget* editor, int fieldID, const QString& caption, int top,
                                     int left)
{
    // A caption given by the caller wins over the field's own label and is used as it stands; only
    // field labels get their ampersands doubled.
    QString text = caption.isEmpty() ? FieldLabelOf(fieldID) : caption;
    if (label && !text.isEmpty())
        SetLabelCaption(label, text);
    // In batch edit each field gets a tick box that says whether the field is to be written. The
    // box takes over the label's text and place, the editor starts disabled, and the pair is
    // stored as a TEditCheck that the other methods look up.
    if (label && IsBatchEdit()) {
        QWidget* parent = label->parentWidget();
        // A negative left or top means that the label's own position is used.
        const QPoint at(left >= 0 ? left : label->x(), top >= 0 ? top : label->y());
        auto* box = new QCheckBox(parent);
        QString boxCaption = text;
        // Where the box goes, by kind of label.
        if (auto* frame = qobject_cast<TfrmPartialDate*>(label)) {
            // The date frame keeps its own caption, so the box goes in front of it without a text.
            boxCaption.clear();
            box->setParent(frame);
            frame->CaptionRow()->insertWidget(0, box);
        } else if (auto* rating = qobject_cast<TfrmRating*>(label)) {
            rating->SetCaption(QStringLiteral(" "));
            box->setParent(rating);
            if (auto* rows = qobject_cast<QBoxLayout*>(rating->layout()))
                rows->insertWidget(0, box);
        } else if (auto* group = qobject_cast<QGroupBox*>(label)) {
            // The box is laid over the title line and shows the caption. The title becomes a blank
            // rather than empty, since a group box with no title keeps no room for it.
            group->setTitle(QStringLiteral(" "));
            box->move(at.x() + 2, at.y());
            box->raise();
        } else if (qobject_cast<QCheckBox*>(label)) {
            // Here the label is itself a check box with its own caption, so the batch box stays
            // without text and stands before it, or above it when there is no row layout.
            boxCaption.clear();
            if (auto* row = qobject_cast<QBoxLayout*>(LayoutOf(label)))
                row->insertWidget(row->indexOf(label), box);
            else
                box->move(at.x() - 2, at.y() - 16);
        } else {
            if (auto* plain = qobject_cast<QLabel*>(label))
                plain->clear();
            if (QLayout* layout = LayoutOf(label)) {
                // replaceWidget hands back the old layout item, which the caller has to delete.
                // The label itself stays alive as a hidden widget.
                delete layout->replaceWidget(label, box);
            } else {
                box->move(at);
                box->resize(label->width() + ScaleByDPI(20), box->sizeHint().height());
            }
            label->hide();
        }
        box->setObjectName(QStringLiteral("emptycheck_%1").arg(fieldID));
        box->setText(boxCaption);
        box->setProperty(kTagProperty, fieldID);
        QFont bold = box->font();
        bold.setBold(true);
        box->setFont(bold);
        box->setChecked(false);
        box->show();
        if (editor) {
            QWidget* target = FocusTarget(editor);
            // Puts the box between the editor and whatever came before it: name, edit becomes
            // name, box, edit.
            if (QWidget* before = target->previousInFocusChain(); before && before != box)
                setTabOrder(before, box);
            setTabOrder(box, target);
        }
        QColor border = TAppSkins::GetBorderColor();
        if (auto* frame = qobject_cast<TfrmPartialDate*>(editor); frame && frame->BorderColor().isValid())
            border = frame->BorderColor();
        auto check = std::make_unique<TEditCheck>(editor, box, fieldID, border);
        // clicked comes from a user's click and not from setChecked, so code that ticks or unticks
        // the box must call OnEditCheckClick itself.
        connect(box, &QCheckBox::clicked, this, [this, box] { OnEditCheckClick(box); });
        // The reference stays valid after the move, because the check lives on the heap and only
        // its owner changes.
        TEditCheck& added = *check;
        mEditCheckList.push_back(std::move(check));
        HookEditCheckEvents(added);
        if (editor)
            SetEditorEnabled(added, false);
        // Runs after the editor was disabled, so the field starts in the colours of an unticked
        // one.
        UpdateEditCheckColor(added);
    }
    // Pick-list combos get their "+" button, enabled outside batch edit.
    auto* combo = qobject_cast<QComboBox*>(editor);
    TDataField* field = FieldOf(fieldID);
    if (combo && combo->isEditable() && field && field->IsLookupKind() && !field->IsDynamic()
        && !dynamic_cast<TEnumeratedDataField*>(field)) {
        // InitFieldLabel may run again for a field, and the combo must not get a second button.
        bool present = false;
        for (const QWidget* button : findChildren<TClickableImage*>())
            present = present || button->property(kAddButtonForProperty).toInt() == fieldID;
        if (!present) {
            QIcon plus = QIcon::fromTheme(QStringLiteral("list-add"));
            // In batch edit the button starts disabled like its combo; ticking the box enables
            // both through SetEditorEnabled.
            SetComboAddButton(combo, fieldID, plus, !IsBatchEdit());
        }
    }
}

void TfmDataItemBase::SetComboAddButton(QComboBox* combo, int fieldID, const QIcon& icon, bool enabled)
{
    if (!combo || !combo->parentWidget())
        return;
    QWidget* parent = combo->parentWidget();
    const int side = ScaleByDPI(19) + 1;
    auto* button = new TClickableImage(parent);
    button->setObjectName(QStringLiteral("addbutton_%1").arg(fieldID));
    button->setFixedSize(side, side);
    button->setAlignment(Qt::AlignCenter);
    if (!icon.isNull())
        button->setPixmap(icon.pixmap(ScaleByDPI(16), ScaleByDPI(16)));
    else
        button->setText(QStringLiteral("+"));
    button->setCursor(Qt::PointingHandCursor);
    // The button takes no focus, so Tab goes from the combo straight on to the next field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setContextMenuPolicy(Qt::NoContextMenu);
    button->setAutoFillBackground(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Window, TAppSkins::GetPanelColor());
    button->setPalette(palette);
    button->setProperty(kTagProperty, fieldID);
    button->setProperty(kAddButtonForProperty, fieldID);
    button->setEnabled(enabled);
    combo->setProperty(kTagProperty, fieldID);
    combo->setProperty(kAddButtonProperty, QVariant::fromValue<QObject*>(button));
    // The form is found at click time by walking up the parents, so it does not matter that the
    // button may have moved into a holder. The nearest TfmDataItemBase handles the click.
    QObject::connect(button, &TClickableImage::clicked, button, [button] {
        for (QWidget* up = button->parentWidget(); up; up = up->parentWidget())
            if (auto* form = qobject_cast<TfmDataItemBase*>(up)) {
                form->OnComboAddButtonClick(button);
                return;
            }
    });
    QLayout* layout = LayoutOf(combo);
    if (auto* row = qobject_cast<QBoxLayout*>(layout)) {
        // Directly after the combo in the same row, whatever else the row holds.
        row->insertWidget(row->indexOf(combo) + 1, button);
    } else if (layout) {
        // A form row holds one widget: the combo and its button share one.
        auto* holder = new QWidget(parent);
        holder->setObjectName(combo->objectName() + QStringLiteral("_holder"));
        // The holder takes over the combo's cell, and the old layout item is deleted here. Combo
        // and button become children of the holder when they are added to its layout.
        delete layout->replaceWidget(combo, holder);
        auto* pair = new QHBoxLayout(holder);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(1);
        pair->addWidget(combo, 1);
        pair->addWidget(button);
    } else {
        // Without a layout the combo gives up room for the button. Unscaled, a combo at x 10, 120
        // wide and 24 high, shrinks to 100; the button, 20 square, goes to x 111 and 2 below the
        // combo's top.
        combo->resize(combo->width() - ScaleByDPI(20), combo->height());
        button->move(combo->x() + combo->width() + 1, combo->y() + qRound((combo->height() - side) / 2.0));
        button->show();
    }
}

void TfmDataItemBase::OnComboAddButtonClick(QWidget* button)
{
    if (!button)
        return;
    const int fieldID = button->property(kTagProperty).toInt();
    QComboBox* combo = nullptr;
    // Both the field id and the stored button must match, so a combo that merely carries the same
    // tag is not taken.
    for (QComboBox* candidate : findChildren<QComboBox*>())
        if (candidate->property(kTagProperty).toInt() == fieldID && ComboAddButton(candidate) == button)
            combo = candidate;
    if (!combo)
        return;
    ComboAddButtonClicked(combo, fieldID);
    combo->setFocus(Qt::OtherFocusReason);
}

void TfmDataItemBase::ComboAddButtonClicked(QComboBox* combo, int fieldID)
{
    // The new value's own dialog; OK selects it in the combo.
    addLookupItemFromTcxCombo(this, combo, fieldID);
}

// --- Finding checks ---

TEditCheck* TfmDataItemBase::FindEditCheckByFieldID(int fieldID) const
{
    // Gives the first match, or null for a field without a tick box. The pointer is good only
    // until FreeEditChecks.
    for (const auto& check : mEditCheckList)
        if (check->mFieldID == fieldID)
            return check.get();
    return nullptr;
}

TEditCheck* TfmDataItemBase::FindEditCheckByControl(const QObject* control) const
{
    // A part of an editor (a radio button, a combo of a date frame, an
    // inner edit) stands for the editor.
    for (const QObject* up = control; up; up = up->parent())
        for (const auto& check : mEditCheckList)
            if (check->mControl && check->mControl == up)
                return check.get();
    return nullptr;
}

void TfmDataItemBase::SetEditCheckEnabled(int fieldID, bool enabled)
{
    TEditCheck* check = FindEditCheckByFieldID(fieldID);
    if (!check || !check->mControl || !check->mCheckBox)
        return;
    // Turning a field off also hides and unticks its box. Turning it on again does not restore the
    // tick, so the editor stays disabled until the user ticks the box.
    check->mCheckBox->setEnabled(enabled);
    check->mCheckBox->setVisible(enabled);
    if (!enabled)
        check->mCheckBox->setChecked(false);
    // setChecked sends no clicked signal, so the editor, colours and interface are brought into
    // line by hand.
    OnEditCheckClick(check->mCheckBox);
}

// --- Events ---

void TfmDataItemBase::HookEditCheckEvents(TEditCheck& check)
{
    QWidget* control = check.mControl;
    if (!control)
        return;
    // Each kind of editor reports changes by another signal, and all of them end in
    // OnEditCheckControlChange. The connections are kept in the check, whose destructor cuts them.
    // A list with check marks must be tested before the general item view, because it is one too.
    const auto changed = [this, control] { OnEditCheckControlChange(control); };
    std::vector<QMetaObject::Connection>& hooks = check.mHooks;
    if (auto* frame = qobject_cast<TfrmPartialDate*>(control))
        hooks.push_back(connect(frame, &TfrmPartialDate::OnDateChanged, this, changed));
    else if (auto* rating = qobject_cast<TfrmRating*>(control))
        hooks.push_back(connect(rating, &TfrmRating::OnRatingChanged, this, changed));
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        hooks.push_back(connect(combo, &QComboBox::currentTextChanged, this, changed));
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        hooks.push_back(connect(edit, &QLineEdit::textChanged, this, changed));
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        hooks.push_back(connect(memo, &QPlainTextEdit::textChanged, this, changed));
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        hooks.push_back(connect(spin, &QSpinBox::valueChanged, this, changed));
    else if (auto* real = qobject_cast<QDoubleSpinBox*>(control))
        hooks.push_back(connect(real, &QDoubleSpinBox::valueChanged, this, changed));
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        hooks.push_back(connect(box, &QCheckBox::stateChanged, this, changed));
    else if (auto* slider = qobject_cast<QSlider*>(control))
        hooks.push_back(connect(slider, &QSlider::valueChanged, this, changed));
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        for (QRadioButton* button : RadioButtons(group))
            hooks.push_back(connect(button, &QRadioButton::toggled, this, changed));
    else if (auto* list = qobject_cast<QListWidget*>(control); list && list->property(kCheckListProperty).toBool())
        hooks.push_back(connect(list, &QListWidget::itemChanged, this, [this, list] { OnEditClickCheckChange(list); }));
    else if (auto* view = qobject_cast<QAbstractItemView*>(control); view && view->model()) {
        // These hooks belong to the model the view has now; a model set later would not be heard.
        hooks.push_back(connect(view->model(), &QAbstractItemModel::rowsInserted, this, changed));
        hooks.push_back(connect(view->model(), &QAbstractItemModel::rowsRemoved, this, changed));
        hooks.push_back(connect(view->model(), &QAbstractItemModel::dataChanged, this, changed));
    } else if (control->metaObject()->indexOfSignal("changed()") >= 0)
        // Editors of the screens with a plain change signal of their own.
        hooks.push_back(connect(control, SIGNAL(changed()), this, SLOT(EditCheckSignal())));
}

void TfmDataItemBase::EditCheckSignal()
{
    // The signal is connected by name and carries no argument, so sender() is what tells the
    // editor.
    OnEditCheckControlChange(sender());
}

void TfmDataItemBase::OnEditCheckControlChange(QObject* sender)
{
    // A sender that belongs to no check is ignored. The colour follows even while mIgnoreEvents is
    // set, and only the interface update is held back.
    TEditCheck* check = FindEditCheckByControl(sender);
    if (!check)
        return;
    UpdateEditCheckColor(*check);
    // Emptying many editors at once updates the screen once, afterwards.
    if (!mIgnoreEvents)
        UpdateInterface();
}

void TfmDataItemBase::OnEditClickCheckChange(QObject* sender)
{
    OnEditCheckControlChange(sender);
}

void TfmDataItemBase::SetEditorEnabled(TEditCheck& check, bool enabled)
{
    QWidget* control = check.mControl;
    if (!control)
        return;
    // Date frames and ratings switch their parts themselves. Their tick box may sit inside them,
    // and disabling the whole widget would disable the box with it, so the user could not tick it
    // again. The box of a group box is a sibling, so a group can be disabled as a whole.
    if (auto* frame = qobject_cast<TfrmPartialDate*>(control)) {
        frame->SetEnabledSub(enabled);
    } else if (auto* rating = qobject_cast<TfrmRating*>(control)) {
        if (enabled)
            rating->EnableSliders();
        else
            rating->DisableSliders();
    } else {
        control->setEnabled(enabled);
    }
    if (QWidget* button = ComboAddButton(qobject_cast<QComboBox*>(control)))
        button->setEnabled(enabled);
}

void TfmDataItemBase::OnEditCheckClick(QCheckBox* box)
{
    if (!box)
        return;
    TEditCheck* check = nullptr;
    for (const auto& candidate : mEditCheckList)
        if (candidate->mCheckBox == box)
            check = candidate.get();
    if (!check)
        return;
    // The old value is put back rather than false, so a click handled during a larger update does
    // not switch events on too early.
    const bool wasIgnoring = mIgnoreEvents;
    // The rating's reset on unticking is no choice of the user.
    mIgnoreEvents = true;
    SetEditorEnabled(*check, box->isChecked());
    mIgnoreEvents = wasIgnoring;
    // Runs once the editor has its new state, and before the colour is chosen, so a change it
    // makes to the content still shows.
    EditCheckClicked(box);
    UpdateEditCheckColor(*check);
    UpdateInterface();
}

// --- Colours ---

void TfmDataItemBase::UpdateEditCheckColors()
{
    for (const auto& check : mEditCheckList)
        UpdateEditCheckColor(*check);
}

void TfmDataItemBase::UpdateEditCheckColor(TEditCheck& check)
{
    QWidget* control = check.mControl;
    if (!control || !check.mCheckBox)
        return;
    // Three states: unticked gives the disabled colours whatever the editor holds, ticked and
    // empty the empty colours, ticked and filled the enabled ones. Emptiness is asked only for a
    // ticked box.
    const bool ticked = check.mCheckBox->isChecked();
    const bool empty = ticked && IsControlEmpty(&check);
    const QColor fill = !ticked ? TAppSkins::GetBatchEditDisabledColor()
                        : empty ? TAppSkins::GetBatchEditEmptyColor()
                                : TAppSkins::GetBatchEditEnabledColor();
    const QColor border = !ticked ? TAppSkins::GetBatchEditDisabledBorderColor()
                          : empty ? TAppSkins::GetBatchEditEmptyBorderColor()
                                  : TAppSkins::GetBatchEditEnabledBorderColor();
    // Repainting a whole editor for the same colours costs more than asking.
    if (control->property(kBatchFillProperty).value<QColor>() == fill
        && control->property(kBatchBorderProperty).value<QColor>() == border)
        return;
    if (auto* frame = qobject_cast<TfrmPartialDate*>(control)) {
        frame->SetColor(fill);
        frame->SetBorderColor(border);
        frame->SetDisabledColor(fill);
        frame->SetDisabledBorderColor(border);
        // SetFill records the colours itself, but frames and ratings have setters of their own.
        // Without these properties the comparison above would not match and each call would
        // repaint.
        frame->setProperty(kBatchFillProperty, fill);
        frame->setProperty(kBatchBorderProperty, border);
    } else if (auto* rating = qobject_cast<TfrmRating*>(control)) {
        rating->SetColors(fill, border);
        rating->setProperty(kBatchFillProperty, fill);
        rating->setProperty(kBatchBorderProperty, border);
    } else {
        SetFill(control, fill, border);
    }
}

// --- Empty editors ---

bool TfmDataItemBase::IsControlEmpty(TEditCheck* check)
{
    QWidget* control = check ? check->mControl : nullptr;
    if (!control)
        return false;
    if (auto* frame = qobject_cast<TfrmPartialDate*>(control))
        return frame->IsEmpty();
    if (auto* rating = qobject_cast<TfrmRating*>(control))
        return rating->IsMin();
    // Judged by the shown text and not by the value: a spin box showing "0" is filled, and one
    // whose minimum is displayed as a blank is empty.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        return spin->text().trimmed().isEmpty();
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        for (QRadioButton* button : RadioButtons(group))
            if (button->isChecked())
                return false;
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText().isEmpty();
    if (auto* list = qobject_cast<QListWidget*>(control); list && list->property(kCheckListProperty).toBool()) {
        // The partial mark stands for an item without a choice. One ticked or unticked item makes
        // the list filled; a list with no items is empty.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() != Qt::PartiallyChecked)
                return false;
        return true;
    }
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->checkState() == Qt::PartiallyChecked;
    // A slider has no blank state, so its minimum counts as no value, matching what EmptyControl
    // sets.
    if (auto* slider = qobject_cast<QSlider*>(control))
        return slider->value() == slider->minimum();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const QString text = edit->text();
        if (text.isEmpty())
            return true;
        if (!edit->property(kAmountEditProperty).toBool())
            return false;
        // An amount editor showing 0 (or 0.00) is empty; text that is no
        // amount reads as -1 and is not.
        double amount = -1;
        if (!TryTextToFloat(text, AppFormatSettings().decimalSeparator, amount))
            amount = -1;
        return amount == 0;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->toPlainText().isEmpty();
    if (auto* list = qobject_cast<QListWidget*>(control))
        return list->count() == 0;
    if (auto* tree = qobject_cast<QTreeWidget*>(control))
        return tree->topLevelItemCount() == 0;
    // Other kinds count as filled: when ticked they show the enabled colours, and FillClearIDs
    // passes them over.
    return false;
}

void TfmDataItemBase::EmptyControl(TEditCheck* check)
{
    QWidget* control = check ? check->mControl : nullptr;
    if (!control)
        return;
    // Emptying fires the editors' change signals. The flag keeps each of them from updating the
    // whole interface, and the saved value lets this run inside another suppressed update.
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    if (auto* frame = qobject_cast<TfrmPartialDate*>(control)) {
        frame->Empty();
    } else if (auto* rating = qobject_cast<TfrmRating*>(control)) {
        rating->ResetSliders();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Index -1 drops the choice; an editable combo may also hold typed text, which is cleared
        // separately.
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->clearEditText();
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else if (auto* list = qobject_cast<QListWidget*>(control); list && list->property(kCheckListProperty).toBool()) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::PartiallyChecked);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // A spin box cannot be without a value, so it goes to its minimum. IsControlEmpty then
        // calls it empty only if that minimum is shown as blank.
        spin->setValue(spin->minimum());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(control)) {
        real->setValue(real->minimum());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->clear();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->clear();
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        slider->setValue(slider->minimum());
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        for (QRadioButton* button : RadioButtons(group)) {
            // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted
            // for the change and put back at once.
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
    mIgnoreEvents = wasIgnoring;
}

// --- Writing in batch edit ---

void TfmDataItemBase::EmptyUncheckedControls()
{
    if (!IsBatchEdit())
        return;
    for (const auto& check : mEditCheckList)
        if (check->mControl && check->mCheckBox && !check->mCheckBox->isChecked())
            EmptyControl(check.get());
    // The single editors did not update the interface while they were emptied, so it is done once
    // for all.
    UpdateInterface();
}

void TfmDataItemBase::FillClearIDs()
{
    if (!IsBatchEdit())
        return;
    // Made afresh from what the editors show now: a field ticked, emptied
    // and filled again is not cleared.
    for (const auto& control : mUserDefinedControls)
        if (control->mControl)
            control->mControl->setProperty(kClearMarkProperty, 0);
    for (const auto& check : mEditCheckList) {
        // A field is to be cleared when its box is ticked and its editor is empty; an unticked
        // field is left out, however empty it is.
        if (!check->mControl || !check->mCheckBox || !check->mCheckBox->isChecked() || !IsControlEmpty(check.get()))
            continue;
        const int fieldID = check->mFieldID;
        // Built-in and user-defined fields take different ways: a ticked blank field 12 goes into
        // mClearIDs, while 100003 sets the clear mark on its own control. Negative ids and 256 to
        // 99999 fit neither and are logged.
        if (fieldID >= kFirstUserFieldID) {
            if (TUserDefinedControl* control = FindUserDefinedControl(fieldID); control && control->mControl)
                control->mControl->setProperty(kClearMarkProperty, 1);
        } else if (fieldID >= 0 && fieldID < 256) {
            mClearIDs.Include(fieldID);
        } else {
            // The clear set holds the built-in ids only.
            LogMessage(QStringLiteral("FillClearIDs: field id %1 is out of range").arg(fieldID), false, kLogError,
                       CurrentLogLevel());
        }
    }
}

void TfmDataItemBase::FreeEditChecks()
{
    // Destroying the checks also cuts their signal hooks and deletes the tick boxes, so pointers
    // from the Find methods must not be used afterwards.
    mEditCheckList.clear();
}

// --- Field frames ---

void TfmDataItemBase::ResetPartialDates()
{
    // findChildren searches all levels, so frames inside tabs or groups are reset as well.
    for (TfrmPartialDate* frame : findChildren<TfrmPartialDate*>())
        frame->Reset();
}
