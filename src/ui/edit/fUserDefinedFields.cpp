// The "User Defined" page of the item screens (TfmDataItemBase members).
#include "ui/edit/fUserDefinedFields.h"

#include "model/cCheckField.h"
#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPartialDate.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "services/DpiUtils.h"
#include "services/FormatSettings.h"
#include "services/Logger.h"
#include "services/TextUtils.h"
#include "ui/edit/cBatchEditChecks.h"
#include "ui/edit/fDataItemBase.h"
#include "ui/edit/frPartialDate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Unscaled pixel positions for new controls. LayoutUserDefinedControls later replaces the two
// column positions with ones taken from the panel's width, but the vertical positions stay.
constexpr int kLeftColumn = 3;
constexpr int kRightColumn = 300;
constexpr int kFirstRowTop = 3;
constexpr int kRowGap = 10;
// The integer editor's lowest value shows as a blank: no value.
constexpr int kIntegerBlank = -999999999;
// The lowest value is taken by the blank, so the smallest number a user can enter is -999999998.
constexpr int kIntegerMaximum = 999999999;
// One space and not an empty string, because QSpinBox turns its special text off when given an
// empty one.
const QString kBlankText = QStringLiteral(" ");
// Role under which a row keeps the address of its lookup item as an integer; PersonOf turns it
// back into a pointer.
constexpr int kPersonRole = Qt::UserRole;

void Trace(const QString& text)
{
    LogMessage(text, false, kLogTrace, CurrentLogLevel());
}

// The row does not own the item and cannot tell when it is gone, so the rows must be refilled
// after the lookup list has been managed.
TLookupItem* PersonOf(const QListWidgetItem* row)
{
    return reinterpret_cast<TLookupItem*>(row->data(kPersonRole).value<quintptr>());
}

// The pick list that serves the user field's values; nil when none does.
TLookupList* ListOfField(TUserDefinedField* field)
{
    // Callers must expect null: it comes back when there is no open root, no meta information, no
    // data field or no list registered for the field.
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo() || !field || !field->DataField())
        return nullptr;
    TLookupListInfo* info = root->MetaInfo()->LookupListInfoList().getListInfoFromField(field->DataField());
    return info ? info->List() : nullptr;
}

TLookupList* YearList()
{
    TRootItem* root = CurrentRoot();
    return root ? dynamic_cast<TLookupList*>(root->GetYearList()) : nullptr;
}

// Rebuilds the rows with nothing ticked, so a caller that needs the ticks must show the value
// again. A null list leaves the widget empty.
void FillCheckList(QListWidget* list, TLookupList* lookups)
{
    list->clear();
    TLookupListEntries entries;
    if (lookups)
        lookups->ListAllTcx(entries, true, 0);
    for (const TLookupListEntry& entry : entries) {
        auto* row = new QListWidgetItem(entry.text, list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setData(kPersonRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry.object)));
        row->setCheckState(Qt::Unchecked);
    }
}

void UntickAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

// Ticks the persons of the list and moves them to the top in its order.
void TickPersons(QListWidget* list, TDataRefList& persons)
{
    UntickAll(list);
    int place = 0;
    // The rows above "place" are already settled, so the search starts there. With rows A, B, C, D
    // and persons C, A, C goes to 0 and A is then found at 1, giving C, A, B, D. A person without
    // a row is skipped, and one listed twice is not moved again.
    for (int p = 0; p < persons.Count(); ++p)
        for (int i = place; i < list->count(); ++i)
            if (PersonOf(list->item(i)) == persons.getItem(p)) {
                // takeItem hands the row over without deleting it, and insertItem gives it back to
                // the list; between the two the row belongs to nobody else.
                QListWidgetItem* row = list->takeItem(i);
                list->insertItem(place++, row);
                row->setCheckState(Qt::Checked);
                break;
            }
}

// Gray stands for "leave as it is" in batch edit, and UpdateUserDefinedValues passes over gray
// rows. The tristate flag lets the user click a row back to gray.
void GrayAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setFlags(list->item(i)->flags() | Qt::ItemIsUserTristate);
        list->item(i)->setCheckState(Qt::PartiallyChecked);
    }
}

// Depends on the order in which CreateUserDefinedControl adds the buttons: 0 is Yes, 1 is No.
// Changing that order would swap the stored answers.
QRadioButton* RadioAt(QGroupBox* group, int index)
{
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    return index < buttons.size() ? buttons.at(index) : nullptr;
}

// The page's events: shown, resized, wheel, F2 in a person combo, the long
// item tool tip of a check list.
class TUserFieldEvents : public QObject {
public:
    // The form is the parent and deletes this object, so the reference to it stays valid for the
    // filter's life.
    TUserFieldEvents(TfmDataItemBase& form) : QObject(&form), mForm(form)
    {
        setObjectName(QStringLiteral("userFieldEvents"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == mForm.tsUserDefined)
                mForm.tsUserDefinedShow();
            break;
        case QEvent::Resize:
            // The panel follows the scroll box's width after the box's own
            // resize: lay out on the panel's.
            if (watched == mForm.pnUserDefined)
                mForm.FormResize();
            break;
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // The event is consumed only if the page took the wheel; otherwise it goes on to the
            // widget under the pointer.
            if (mForm.FormMouseWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y()))
                return true;
            break;
        }
        case QEvent::KeyPress:
            if (auto* combo = qobject_cast<QComboBox*>(watched)) {
                // The key is passed by reference, and a handler that sets it to 0 has used it up,
                // so the combo does not see the press.
                int key = static_cast<QKeyEvent*>(event)->key();
                mForm.UserDefinedComboKeyDown(combo, key);
                if (key == 0)
                    return true;
            }
            break;
        case QEvent::MouseMove:
            // The filter sits on the list's viewport, which receives the mouse moves; the list
            // itself is the viewport's parent.
            if (auto* viewport = qobject_cast<QWidget*>(watched))
                mForm.UserDefinedCheckBoxListMouseMove(viewport->parentWidget(),
                                                       static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfmDataItemBase& mForm;
};

// Gives one filter per form: the first call creates it and hooks up the page, panel and scroll
// box, later calls return the same one. Page and panel must exist by then, which
// ShowUserDefinedFields checks before calling.
TUserFieldEvents* EventsOf(TfmDataItemBase& form)
{
    // The class has no Q_OBJECT, so the type alone would match any QObject child; the object name
    // is what finds the filter.
    if (auto* events = form.findChild<TUserFieldEvents*>(QStringLiteral("userFieldEvents"),
                                                          Qt::FindDirectChildrenOnly))
        return events;
    auto* events = new TUserFieldEvents(form);
    form.tsUserDefined->installEventFilter(events);
    form.pnUserDefined->installEventFilter(events);
    if (form.sbUserFields) {
        form.sbUserFields->installEventFilter(events);
        form.sbUserFields->viewport()->installEventFilter(events);
    }
    return events;
}

} // namespace

// --- TUserDefinedControl ---

TUserDefinedControl::TUserDefinedControl(TUserDefinedField* field) : mField(field) {}

// Deleting a null pointer does nothing, so a record without a caption or list manager needs no
// test.
TUserDefinedControl::~TUserDefinedControl()
{
    delete mControl.data();
    delete mFieldLabel.data();
    delete mListManager.data();
}

// -1 means no usable field; UpdateUserDefinedValues skips such records.
int TUserDefinedControl::FieldID() const
{
    return mField && mField->DataField() ? mField->DataField()->RawID() : -1;
}

// --- TUserFieldListManager ---

TUserFieldListManager::TUserFieldListManager(QWidget* form, QWidget* checkList, int fieldID, QWidget* parent)
    : QWidget(parent), mForm(form), mCheckList(checkList), mFieldID(fieldID)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* manage = new QPushButton(LangText(QStringLiteral("strLookupListManage"), QStringLiteral("Manage")), this);
    manage->setObjectName(QStringLiteral("btManage"));
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
    // Manage instead of OK.
    manage->setAutoDefault(false);
    row->addWidget(manage);
    connect(manage, &QPushButton::clicked, this, [this] {
        // Without a registered service the click does nothing. The signal is sent after the call
        // returns, and the form answers it by refilling the check list.
        if (const auto& manageList = DataItemFormServices().ManageList) {
            manageList(mForm, mFieldID);
            emit listChanged();
        }
    });
    // The size is needed at once, because the form aligns this widget to the list's right edge by
    // its width.
    adjustSize();
}

// --- Showing ---

int TfmDataItemBase::FieldIDFromControlName(const QString& name)
{
    // "control_12" gives 12, while "label_12" and "control_x" give -1. The prefix must stay the
    // same as in CreateUserDefinedControl.
    if (!name.contains(QStringLiteral("control_")))
        return -1;
    QString rest = name;
    rest.remove(QStringLiteral("control_"));
    bool ok = false;
    const int id = rest.toInt(&ok);
    return ok ? id : -1;
}

TUserDefinedControl* TfmDataItemBase::FindUserDefinedControl(int fieldID) const
{
    // The loop runs to the end, so if two records had the same id the later one would be returned;
    // null means no control has been built yet.
    TUserDefinedControl* found = nullptr;
    for (const auto& control : mUserDefinedControls)
        if (control->FieldID() == fieldID)
            found = control.get();
    return found;
}

void TfmDataItemBase::ShowUserDefinedFields()
{
    // Can be called again for each item shown: controls are built the first time a field turns up
    // and reused afterwards, while the values are loaded on each call.
    Trace(QStringLiteral("ShowUserDefinedFields - start"));
    TRootItem* root = CurrentRoot();
    TMetaInfo* meta = root ? root->MetaInfo() : nullptr;
    // A screen that took the page away shows no user fields.
    if (!meta || !pnUserDefined || !pcMain || pcMain->indexOf(tsUserDefined) < 0) {
        Trace(QStringLiteral("ShowUserDefinedFields - end"));
        return;
    }
    EventsOf(*this);
    if (sbUserFields && pnUserDefined->height() - 5 < sbUserFields->height())
        pnUserDefined->resize(pnUserDefined->width(), sbUserFields->height() - 5);
    // Sorted before the loop because the order of the fields decides which column and row a new
    // control gets.
    meta->SortUserFieldList();
    TDataList& fields = meta->UserFieldList();
    int shown = 0;
    int rowTop = kFirstRowTop;
    int leftBottom = kFirstRowTop;
    int lowest = 0;
    for (int i = 0; i < fields.Count(); ++i) {
        auto* field = dynamic_cast<TUserDefinedField*>(fields.getItem(i));
        if (!field || !field->DataField() || !field->DataField()->ListTypes().Contains(GetListType()))
            continue;
        // Counts only the fields that belong to this kind of list, so skipped fields leave no
        // hole: the 1st, 3rd and 5th shown go left, the others right.
        const bool left = shown % 2 == 0;
        ++shown;
        TUserDefinedControl* record = FindUserDefinedControl(field->DataField()->RawID());
        int bottom = rowTop;
        if (!record) {
            Trace(QStringLiteral("ShowUserDefinedFields - Create UDF control - %1").arg(field->DataField()->RawID()));
            auto created = std::make_unique<TUserDefinedControl>(field);
            record = created.get();
            mUserDefinedControls.push_back(std::move(created));
            CreateUserDefinedControl(*record, rowTop, left ? kLeftColumn : kRightColumn, bottom);
        } else if (record->mControl) {
            // A control kept from an earlier call still takes part in the row arithmetic, with its
            // real position and height.
            bottom = record->mControl->y() + record->mControl->height();
        }
        lowest = std::max(lowest, bottom);
        if (left) {
            leftBottom = bottom;
        } else {
            // The next row starts below the taller of the two neighbours. If the left one ends at
            // 45 and the right one at 150, it starts at max(55, 160) = 160. After a left field the
            // top stays, so that its neighbour lines up with it.
            rowTop = std::max(leftBottom + kRowGap, bottom + kRowGap);
        }
        ShowUserDefinedValue(*record);
    }
    pnUserDefined->setMinimumHeight(std::max(pnUserDefined->minimumHeight(), lowest + kRowGap));
    // Labels come before the layout, because this step can change a date frame's size and the
    // layout measures how far down the controls reach.
    InitUserDefinedFieldLabels();
    LayoutUserDefinedControls();
    if (pcMain) {
        const int tab = pcMain->indexOf(tsUserDefined);
        // The page hides when there are no fields. Its present state is part of the test, so a
        // page hidden elsewhere, as the link dialogs do, is not brought back.
        pcMain->setTabVisible(tab, pcMain->isTabVisible(tab) && !mUserDefinedControls.empty());
    }
    Trace(QStringLiteral("ShowUserDefinedFields - end"));
}

// Builds the caption, an optional Manage button and the editor from top to bottom. "top" is a
// local copy that moves down as parts are placed; "bottom" returns the editor's lower edge for the
// caller's row arithmetic.
void TfmDataItemBase::CreateUserDefinedControl(TUserDefinedControl& control, int top, int left, int& bottom)
{
    TUserDefinedField* field = control.mField;
    const int fieldID = control.FieldID();
    const QString label = field->FieldLabel();
    Trace(QStringLiteral("CreateUserDefinedControl - start [%1] [\"%2\"]").arg(fieldID).arg(label));
    bottom = top;
    QWidget* editor = nullptr;
    QListWidget* checkList = nullptr;
    switch (field->FieldType()) {
    // Two radios give three states: Yes, No and, with neither checked, no value. Yes has to be
    // added first because RadioAt goes by position.
    case ftBool: {
        auto* group = new QGroupBox(pnUserDefined);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(6, 2, 6, 2);
        for (const QString& text : {UserYesText(), UserNoText()})
            row->addWidget(new QRadioButton(text, group));
        QFont bold = group->font();
        bold.setBold(true);
        group->setFont(bold);
        // The buttons would inherit the group's bold font, so they get the panel's font back and
        // only the title stays bold.
        for (QRadioButton* button : group->findChildren<QRadioButton*>())
            button->setFont(pnUserDefined->font());
        group->resize(ScaleByDPI(250), ScaleByDPI(40));
        editor = group;
        break;
    }
    case ftNumber: {
        auto* spin = new QSpinBox(pnUserDefined);
        spin->setRange(kIntegerBlank, kIntegerMaximum);
        spin->setSpecialValueText(kBlankText);
        spin->setValue(kIntegerBlank);
        spin->resize(ScaleByDPI(150), spin->sizeHint().height());
        editor = spin;
        break;
    }
    case ftFloat: {
        auto* edit = new QLineEdit(pnUserDefined);
        // Takes an optional minus, digits and up to two decimals after a dot or comma: "-12,50"
        // passes, "12.345" does not.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?\\d+[.,]?(\\d{1,2})?")), edit));
        // Tells this editor apart from a plain text field, which is also a QLineEdit, when
        // ShowUserDefinedValue formats the value.
        edit->setProperty(kAmountEditProperty, true);
        edit->resize(ScaleByDPI(150), edit->sizeHint().height());
        editor = edit;
        break;
    }
    case ftLookup: {
        auto* combo = new QComboBox(pnUserDefined);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        TLookupListEntries entries;
        if (TLookupList* list = ListOfField(field))
            list->ListAll(entries, false, 0);
        FillTcxCombo(combo, entries);
        // The combo and its inner line edit receive their events separately, so the filter goes on
        // both.
        combo->installEventFilter(EventsOf(*this));
        combo->lineEdit()->installEventFilter(EventsOf(*this));
        combo->resize(ScaleByDPI(250), combo->sizeHint().height());
        editor = combo;
        break;
    }
    case ftMultiLookup: {
        checkList = new QListWidget(pnUserDefined);
        checkList->setProperty(kCheckListProperty, true);
        checkList->setUniformItemSizes(true);
        checkList->resize(ScaleByDPI(250), ScaleByDPI(100));
        FillCheckList(checkList, ListOfField(field));
        // Without tracking, moves arrive only while a button is held down, and the tool tip for
        // long names would not follow the pointer.
        checkList->setMouseTracking(true);
        checkList->viewport()->setMouseTracking(true);
        checkList->viewport()->installEventFilter(EventsOf(*this));
        editor = checkList;
        break;
    }
    case ftDate: {
        auto* frame = new TfrmPartialDate(pnUserDefined);
        frame->FillYears(YearList());
        frame->setFont(pnUserDefined->font());
        // Room for the caption it shows once its label is set.
        frame->SetCaption(label);
        frame->resize(std::max(ScaleByDPI(250), frame->sizeHint().width()), frame->sizeHint().height());
        editor = frame;
        break;
    }
    default: {
        auto* edit = new QLineEdit(pnUserDefined);
        edit->resize(ScaleByDPI(250), edit->sizeHint().height());
        editor = edit;
        break;
    }
    }
    control.mControl = editor;
    // A Yes/No group carries its caption as the group title, so it gets no separate label.
    if (field->FieldType() != ftBool) {
        auto* caption = new QLabel(pnUserDefined);
        caption->setObjectName(QStringLiteral("label_%1").arg(fieldID));
        caption->setText(QString(label).replace(QStringLiteral("&"), QStringLiteral("&&")));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        caption->move(left, top);
        caption->resize(editor->width(), caption->sizeHint().height());
        Trace(QStringLiteral("CreateUserDefinedControl - label name [%1] [\"%2\"]").arg(fieldID).arg(caption->objectName()));
        // A date frame shows its own caption.
        caption->setVisible(!qobject_cast<TfrmPartialDate*>(editor));
        // isVisible() would be false as long as the page itself is not shown; isVisibleTo asks
        // only whether the caption is hidden within the panel. A hidden caption takes up no
        // height.
        if (caption->isVisibleTo(pnUserDefined))
            top += caption->height();
        control.mFieldLabel = caption;
    }
    // The id travels in this name: the refill after Manage and the key handling of the combos both
    // read it back with FieldIDFromControlName.
    editor->setObjectName(QStringLiteral("control_%1").arg(fieldID));
    if (checkList) {
        auto* manager = new TUserFieldListManager(this, checkList, fieldID, pnUserDefined);
        manager->setObjectName(QStringLiteral("listmanager_%1").arg(fieldID));
        // The button shares the caption's row at the list's right edge, and the list starts 3
        // pixels below it: a caption at 13 and a button 25 high put the list at 41.
        manager->move(left + editor->width() - manager->width(), control.mFieldLabel ? control.mFieldLabel->y() : top);
        top = manager->y() + manager->height() + 3;
        // Refilling removes all ticks, so the item's value is shown again. The record is looked up
        // afresh by the list's name instead of being captured.
        connect(manager, &TUserFieldListManager::listChanged, this, [this, checkList, field] {
            // The manager may have added, renamed or merged persons.
            FillCheckList(checkList, ListOfField(field));
            if (TUserDefinedControl* record = FindUserDefinedControl(FieldIDFromControlName(checkList->objectName())))
                ShowUserDefinedValue(*record);
        });
        manager->show();
        control.mListManager = manager;
    }
    editor->move(left, top);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        setTcxComboFromLookupItem(combo, nullptr);
    // A widget added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    editor->show();
    bottom = editor->y() + editor->height();
    Trace(QStringLiteral("CreateUserDefinedControl - end"));
}

void TfmDataItemBase::InitUserDefinedFieldLabels()
{
    for (const auto& control : mUserDefinedControls) {
        if (control->mLabelDone || !control->mControl)
            continue;
        // Each control's label is set up once, although this method runs every time an item is
        // shown.
        control->mLabelDone = true;
        const int fieldID = control->FieldID();
        const QString caption = control->mField->FieldLabel().replace(QStringLiteral("&"), QStringLiteral("&&"));
        switch (control->mField->FieldType()) {
        case ftDate:
        case ftBool:
            // These two editors show their own caption, so the editor is passed both as the label
            // and as the control.
            InitFieldLabel(control->mControl, control->mControl, fieldID, caption, -1, -1);
            // A date frame grows by the caption (and box) it now shows.
            if (qobject_cast<TfrmPartialDate*>(control->mControl.data()))
                control->mControl->resize(std::max(ScaleByDPI(250), control->mControl->sizeHint().width()),
                                          control->mControl->sizeHint().height());
            break;
        default:
            // A multi-value field's box acts on its check list (the list
            // manager is only its button).
            InitFieldLabel(control->mFieldLabel, control->mControl, fieldID, caption, -1, -1);
            break;
        }
    }
}

int TfmDataItemBase::GetUserDefinedControlsBottom() const
{
    // Only editors are measured: a caption or Manage button lies above its editor and cannot reach
    // lower. Without controls the result is 0.
    int bottom = 0;
    for (const auto& control : mUserDefinedControls)
        if (control->mControl)
            bottom = std::max(bottom, control->mControl->y() + control->mControl->height());
    return bottom;
}

// Changes only horizontal positions and widths; the vertical ones remain as set at creation. It
// can therefore run on each resize without the rows drifting.
void TfmDataItemBase::LayoutUserDefinedControls()
{
    if (!pnUserDefined)
        return;
    const int bottom = GetUserDefinedControlsBottom();
    const int page = tsUserDefined ? tsUserDefined->height() : 0;
    const int bar = page < bottom ? 3 : 0;
    const int half = pnUserDefined->width() / 2;
    // With a panel 600 wide and a page tall enough, half is 300, a column 294, and the columns
    // start at 3 and 303. If the controls reach below the page, bar is 3 and the column shrinks by
    // 3 / 2 = 1 to 293. A narrow panel stops at the scaled minimum of 60.
    const int column = std::max(ScaleByDPI(60), half - 2 * 3 - bar / 2);
    int index = 0;
    for (const auto& control : mUserDefinedControls) {
        QWidget* editor = control->mControl;
        if (!editor)
            continue;
        // Alternates in creation order, as ShowUserDefinedFields did when it chose the rows; a
        // different count here would put two controls of one row in the same column.
        const int left = index % 2 == 0 ? 3 : 3 + half;
        ++index;
        editor->move(left, editor->y());
        // Text, amount and list editors fill the column; number boxes, Yes/No groups and date
        // frames keep the width they were created with.
        if (qobject_cast<QLineEdit*>(editor) || qobject_cast<QListWidget*>(editor))
            editor->resize(column, editor->height());
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Leaves room at the right for the add button and a gap of 2: a column of 294 with a
            // scaled button width of 20 gives a combo of 272.
            combo->resize(column - ScaleByDPI(20) - 2, combo->height());
            if (QWidget* button = ComboAddButton(combo))
                button->move(combo->x() + combo->width() + 2, button->y());
            // The text is not left selected after resizing.
            if (combo->lineEdit())
                combo->lineEdit()->deselect();
        }
        if (control->mFieldLabel)
            control->mFieldLabel->move(left, control->mFieldLabel->y());
        // Only a check box placed directly on the panel is moved; one inside another widget moves
        // along with it. At left 3 it goes to 5 for a Yes/No group and to 3 for the others.
        if (TEditCheck* check = FindEditCheckByFieldID(control->FieldID()); check && check->mCheckBox
            && check->mCheckBox->parentWidget() == pnUserDefined)
            check->mCheckBox->move(left - 2 + (qobject_cast<QGroupBox*>(editor) ? 4 : 2), check->mCheckBox->y());
        // Has to follow the resizing above, since the button is aligned to the list's new right
        // edge.
        if (control->mListManager)
            control->mListManager->move(editor->x() + editor->width() - control->mListManager->width(),
                                        control->mListManager->y());
    }
}

// Resets the editor to blank first and then fills in what the item holds, so nothing of the item
// shown before remains. Events are muted meanwhile, and the earlier setting is restored at the
// end.
void TfmDataItemBase::ShowUserDefinedValue(TUserDefinedControl& control)
{
    QWidget* editor = control.mControl;
    if (!editor || !mItem)
        return;
    TUserDefinedValue* value = mItem->FindUserValueByID(control.FieldID());
    // A missing value and an empty one are treated alike: the editor stays blank.
    const bool has = value && !value->IsEmpty();
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    if (auto* group = qobject_cast<QGroupBox*>(editor)) {
        for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
            // An auto-exclusive radio that is checked cannot simply be unchecked, so the rule is
            // lifted for a moment; otherwise the last answer would stay visible for an item
            // without a value.
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        // In batch edit a field with an edit check keeps the title it has. An ampersand is doubled
        // because a group box would read a single one as a shortcut mark: "R&D" must be set as
        // "R&&D".
        if (!IsBatchEdit() || !FindEditCheckByFieldID(control.FieldID()))
            group->setTitle(control.mField->FieldLabel().replace(QStringLiteral("&"), QStringLiteral("&&")));
        if (has) {
            // No is checked first; if the stored value is true, checking Yes then unchecks No
            // through the group's exclusive rule.
            RadioAt(group, 1)->setChecked(true);
            if (const bool* yes = std::get_if<bool>(&value->Value()); yes && *yes)
                RadioAt(group, 0)->setChecked(true);
        }
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setSpecialValueText(kBlankText);
        spin->setMaximum(kIntegerMaximum);
        // The minimum is the blank, so a field without a value shows as empty and not as 0.
        spin->setValue(spin->minimum());
        if (has)
            spin->setValue(value->IntegerValue());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        setTcxComboFromLookupItem(combo, has ? dynamic_cast<TLookupItem*>(value->LookupValue()) : nullptr);
    } else if (auto* list = qobject_cast<QListWidget*>(editor)) {
        UntickAll(list);
        if (!IsBatchEdit() && value)
            TickPersons(list, value->getMultiValueAsRefList());
        // Batch edit shows no item's own ticks: every row starts gray, and only rows the user
        // changes are handed on.
        if (IsBatchEdit())
            GrayAll(list);
    } else if (auto* frame = qobject_cast<TfrmPartialDate*>(editor)) {
        // The date begins empty, so an item without a value clears the frame.
        TPartialDate date(YearList());
        if (has)
            date.SetFromKVXString(value->getStoredText());
        frame->SetFromPartialDate(date);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->clear();
        if (has && edit->property(kAmountEditProperty).toBool()) {
            const double amount = value->FloatValue();
            // Shown with two decimals and the user's own separator: 12.5 becomes "12,50" where the
            // separator is a comma.
            if (amount != -1)
                edit->setText(QString::number(amount, 'f', 2).replace(QLatin1Char('.'),
                                                                      AppFormatSettings().decimalSeparator));
        } else if (has) {
            edit->setText(value->getStringValue());
        }
    }
    mIgnoreEvents = wasIgnoring;
}

// --- Writing ---

void TfmDataItemBase::UpdateUserDefinedValues(TDataItem* item)
{
    if (!item)
        return;
    // Works in three steps: give each control's field a value object, empty it and refill it from
    // the editor, then drop the values that are still empty.
    TUserDefinedValuesList& values = item->UserValues();
    for (const auto& control : mUserDefinedControls) {
        QWidget* editor = control->mControl;
        const int fieldID = control->FieldID();
        if (!editor || fieldID < 0)
            continue;
        TUserDefinedValue* value = item->FindUserValueByID(fieldID);
        if (!value) {
            auto created = std::make_unique<TUserDefinedValue>(&values, &values, control->mField);
            // The raw pointer is taken before the move, as the list owns the object afterwards.
            value = created.get();
            values.AddOwned(std::move(created));
        }
        // Emptied first, so each case below sets a value only when the editor holds one. A blank
        // editor thus removes the value that was there before.
        value->SetValue(std::monostate{});
        // The mark on the editor asks for the field to be cleared; it also keeps the empty value
        // from being dropped in the last loop.
        value->SetClear(editor->property(kClearMarkProperty).toInt() == 1);
        switch (control->mField->FieldType()) {
        case ftBool:
            if (auto* group = qobject_cast<QGroupBox*>(editor)) {
                // With neither radio checked nothing is set and the value stays empty, which is
                // not the same as No.
                if (RadioAt(group, 0)->isChecked())
                    value->SetValue(true);
                else if (RadioAt(group, 1)->isChecked())
                    value->SetValue(false);
            }
            break;
        case ftNumber:
            if (auto* spin = qobject_cast<QSpinBox*>(editor);
                spin && !spin->text().isEmpty() && spin->text() != kBlankText)
                value->SetValue(std::int32_t(spin->value()));
            break;
        case ftFloat:
            if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && !edit->text().isEmpty()) {
                // A comma is turned into a dot before parsing, so "12,5" and "12.5" both give 12.5
                // whatever the user's separator is. Text that cannot be parsed counts as 0.
                double amount = 0;
                if (!TryTextToFloat(QString(edit->text()).replace(QLatin1Char(','), QLatin1Char('.')),
                                    QLatin1Char('.'), amount))
                    amount = 0;
                value->SetValue(AmountToMoney(amount).value_or(0));
            }
            break;
        case ftDate:
            if (auto* frame = qobject_cast<TfrmPartialDate*>(editor)) {
                TPartialDate date(YearList());
                frame->SetToPartialDate(date);
                // Dates are kept as their KVX string, the same form ShowUserDefinedValue reads
                // back.
                if (!date.IsEmpty())
                    value->SetValue(date.GetKVXString());
            }
            break;
        case ftMultiLookup:
            if (auto* list = qobject_cast<QListWidget*>(editor)) {
                if (!IsBatchEdit()) {
                    std::vector<TLookupItem*> ticked;
                    for (int i = 0; i < list->count(); ++i)
                        if (list->item(i)->checkState() == Qt::Checked)
                            if (TLookupItem* person = PersonOf(list->item(i)))
                                ticked.push_back(person);
                    // TickPersons moves ticked rows to the top, so row order is not name order;
                    // the persons are sorted by sort name before they are stored. Persons with
                    // equal names keep their row order.
                    std::stable_sort(ticked.begin(), ticked.end(), [](TLookupItem* a, TLookupItem* b) {
                        return CompareTextLocale(a->SortName(), b->SortName()) < 0;
                    });
                    // The persons themselves go into the value's reference list. The
                    // TUserValueInList set below only marks the value as filled; with nobody
                    // ticked it is left out and the value counts as empty.
                    TDataRefList& persons = value->getMultiValueAsRefList();
                    persons.Clear();
                    for (TLookupItem* person : ticked)
                        persons.Add(person);
                    if (!ticked.empty())
                        value->SetValue(TUserValueInList{});
                } else if (mCheckFieldList && item == mItem) {
                    // Only the real write tells the caller what to change.
                    if (value->Clear())
                        UntickAll(list);
                    // In batch edit the ticks go to the caller through this check field, one entry
                    // per changed row, and not into the value.
                    TCheckField* checkField = mCheckFieldList->AddCheckField(fieldID);
                    for (int i = 0; checkField && i < list->count(); ++i) {
                        const Qt::CheckState state = list->item(i)->checkState();
                        // A gray row was left alone, so no entry is made and the caller hears
                        // nothing about that person.
                        if (state == Qt::PartiallyChecked)
                            continue;
                        checkField->DataCheckList().Add(std::make_unique<TDataCheckItem>(
                            &checkField->DataCheckList(), &checkField->DataCheckList(), PersonOf(list->item(i)),
                            state == Qt::Checked ? cbChecked : cbUnchecked));
                    }
                }
            }
            break;
        // Without a matching person in the field's list nothing is set, and the value stays empty.
        case ftLookup:
            if (auto* combo = qobject_cast<QComboBox*>(editor))
                if (TLookupItem* person = getLookupItemFromTcxCombo(combo, ListOfField(control->mField)))
                    value->SetValue(static_cast<TDataItem*>(person));
            break;
        default:
            if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && !edit->text().isEmpty())
                value->SetValue(edit->text());
            break;
        }
    }
    // Values left without anything to hold go, unless batch edit clears them.
    for (int i = values.Count() - 1; i >= 0; --i) {
        // Counting down keeps the open indexes right: taking out number 2 of 0 to 4 shifts only 3
        // and 4, which are already done. All values of the item are tested, also those that have
        // no control here.
        TUserDefinedValue* value = values.getItem(i);
        if (value && std::holds_alternative<std::monostate>(value->Value()) && !value->Clear())
            values.ExtractByIndex(i);
    }
}

// --- Page events ---

void TfmDataItemBase::tsUserDefinedShow()
{
    // Captions are measured only once the page is visible.
    for (const auto& control : mUserDefinedControls)
        if (auto* frame = qobject_cast<TfrmPartialDate*>(control->mControl.data()))
            frame->PositionCalendarButton();
}

void TfmDataItemBase::FormResize()
{
    if (!pnUserDefined || !tsUserDefined)
        return;
    // Sets the minimum to exactly where the controls end, so it can shrink again, while
    // ShowUserDefinedFields only raises it. The height must be set before the columns are laid
    // out.
    pnUserDefined->setMinimumHeight(std::max(GetUserDefinedControlsBottom(), 0));
    LayoutUserDefinedControls();
}

bool TfmDataItemBase::FormMouseWheel(const QPoint& globalPos, int delta)
{
    if (!sbUserFields || !pcMain || pcMain->currentWidget() != tsUserDefined)
        return false;
    // While a list or combo has the focus, the wheel is left to it. The parents are searched too,
    // because the focus may be on a part inside such a widget.
    for (QWidget* focused = QApplication::focusWidget(); focused; focused = focused->parentWidget())
        if (qobject_cast<QListWidget*>(focused) || qobject_cast<QComboBox*>(focused))
            return false;
    const QRect area(sbUserFields->mapToGlobal(QPoint(0, 0)), sbUserFields->size());
    if (!area.contains(globalPos))
        return false;
    QScrollBar* bar = sbUserFields->verticalScrollBar();
    // One usual wheel notch is 120, so turning it away from the user moves the page up by 120; the
    // scroll bar keeps the value within its range.
    bar->setValue(bar->value() - delta);
    return true;
}

void TfmDataItemBase::UserDefinedComboKeyDown(QComboBox* combo, int& key)
{
    // A missing combo, or one whose name holds no field id, gives -1 and the key is left
    // unchanged.
    const int fieldID = combo ? FieldIDFromControlName(combo->objectName()) : -1;
    if (fieldID >= 0)
        KeyDownInTcxComboWithCommand(this, key, combo, fieldID);
}

void TfmDataItemBase::UserDefinedComboCloseUp(QComboBox* /*combo*/)
{
    // Nothing: the person combos have no command entry.
}

void TfmDataItemBase::UserDefinedCheckBoxListMouseMove(QWidget* list, const QPoint& pos)
{
    auto* checkList = qobject_cast<QListWidget*>(list);
    if (!checkList)
        return;
    // A name too long for the list shows whole in a tool tip.
    const QListWidgetItem* row = checkList->itemAt(pos);
    // A name 190 wide plus an allowance of 24 makes 214, which counts as cut in a viewport of 200.
    // Any other row, or no row, takes the tip away.
    const bool cut = row && checkList->fontMetrics().horizontalAdvance(row->text()) + ScaleByDPI(24)
                                > checkList->viewport()->width();
    checkList->setToolTip(cut ? row->text() : QString());
}

void TfmDataItemBase::FreeUserDefinedControls()
{
    for (auto& control : mUserDefinedControls) {
        delete control->mControl.data();
        delete control->mFieldLabel.data();
        delete control->mListManager.data();
    }
    // Runs each record's destructor, which deletes the same three pointers once more; that works
    // only as long as they reset themselves when their widget is deleted. The next
    // ShowUserDefinedFields builds all controls again.
    mUserDefinedControls.clear();
}
