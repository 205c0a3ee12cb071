/*
 * Shows a dialog with one editor per pre-fill field, filled from the text stored in the field's
 * entry and written back when the dialog closes with result 1. OpenForm gets a form from the
 * installed factory, calls Prepare and runs it; the first show event then loads the preferences
 * and builds the editors. The same form serves two modes: a settings screen, and a prompt placed
 * at a given point whose button names the collection status. Editors live in a list that
 * BuildControls empties and refills, so pointers to them do not survive a rebuild. A small frame
 * for purchase price, cover price and discount is defined here as well.
 */
#include "ui/add/fAddAutoFieldSettings.h"

#include "filters/cFieldListManager.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupLists.h"
#include "model/cPrefill.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"
#include "ui/edit/frMultiLookupField.h"
#include "ui/edit/frPartialDate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

namespace {
// A function-local static is constructed on first use, so the factory can be installed at any
// point of start-up.
TfmAddAutoFieldSettings::TFactory& Factory()
{
    static TfmAddAutoFieldSettings::TFactory factory;
    return factory;
}
// Takes precedence over the field manager's list while set; it is only pointed to, so its owner
// must keep it alive.
TPrefillFieldRefList* gListOverride = nullptr;

TfmAddAutoFieldSettings::TFieldsDialog& FieldsDialog()
{
    static TfmAddAutoFieldSettings::TFieldsDialog dialog;
    return dialog;
}

// A Yes/No choice in two columns; neither chosen at first.
class TPrefillRadioGroup : public QGroupBox {
public:
    TPrefillRadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
    {
        auto* layout = new QHBoxLayout(this);
        mYes = new QRadioButton(QStringLiteral("Yes"), this);
        mNo = new QRadioButton(QStringLiteral("No"), this);
        layout->addWidget(mYes);
        layout->addWidget(mNo);
    }
    // 0 stands for Yes, 1 for No and -1 for neither; StoreFieldValue relies on these numbers.
    int ItemIndex() const { return mYes->isChecked() ? 0 : mNo->isChecked() ? 1 : -1; }
    void SetItemIndex(int index)
    {
        mYes->setChecked(index == 0);
        mNo->setChecked(index == 1);
    }

private:
    QRadioButton* mYes;
    QRadioButton* mNo;
};

QString FieldName(TPrefillField* field)
{
    return field && field->Field() ? field->Field()->Label_() : QString();
}

// The id ends up in the object names of the editor and label and is what ControlFor searches by;
// -1 means there is no field.
int FieldID(TPrefillField* field)
{
    return field && field->Field() ? field->Field()->RawID() : -1;
}

QComboBox* LookupCombo(TDataField* field, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // A dynamic field accepts listed entries only, so its combo gets no text edit. ShowFieldValue
    // and StoreFieldValue must allow for that when they ask whether a combo is editable.
    combo->setEditable(!field->IsDynamic());
    TRootItem* root = CurrentRoot();
    // Without a root item or a list for the field the combo simply stays empty.
    if (TLookupList* list = root ? root->LookupListFromField(field) : nullptr) {
        TLookupListEntries entries;
        list->ListAll(entries, true, 0);
        for (const TLookupListEntry& entry : entries)
            combo->addItem(entry.text);
    }
    // Qt selects the first item added to an empty combo; this undoes it, so no entry looks chosen
    // before a value is set.
    combo->setCurrentIndex(-1);
    return combo;
}
} // namespace

// --- TPrefillControl ---

TPrefillControl::TPrefillControl(TPrefillField* field, QWidget* control, QLabel* label)
    : mField(field)
    , mControl(control)
    , mFieldLabel(label)
{
}

// The entry owns its two widgets although they are also children of the control area. Deleting a
// child detaches it from its parent, so they are not deleted twice; a null label is fine for
// delete.
TPrefillControl::~TPrefillControl()
{
    delete mControl;
    delete mFieldLabel;
}

// --- TfrmPurchasePricePrefill ---

TfrmPurchasePricePrefill::TfrmPurchasePricePrefill(QWidget* parent) : QWidget(parent)
{
    laPurchasePrice = new QLabel(QStringLiteral("Price Purchased"), this);
    edPurchasePrice = new QLineEdit(this);
    edPurchasePrice->setObjectName(QStringLiteral("edPurchasePrice"));
    // Digits with an optional separator and at most two decimals: "12", "12," and "12.50" pass,
    // while a third decimal cannot be typed.
    edPurchasePrice->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+[.,]?(\\d{1,2})?")), edPurchasePrice));
    ckAutoFillWithCoverPrice = new QCheckBox(QStringLiteral("Auto-fill with Cover Price"), this);
    auto* dash = new QLabel(QStringLiteral("-"), this);
    laDiscount = new QLabel(QStringLiteral("Discount %"), this);
    edDiscount = new QLineEdit(this);
    edDiscount->setObjectName(QStringLiteral("edDiscount"));
    // Accepts 0 to 99 with or without decimals, or exactly 100: "12,5" and "100" pass, "100.5"
    // does not.
    edDiscount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{1,2}[.,]\\d+|\\d{1,2}|100")), edDiscount));
    // The check box takes the width its text needs in the font of the
    // moment; the price edit gives way.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(laPurchasePrice, 0, 0, 1, 2);
    grid->addWidget(laDiscount, 0, 3);
    grid->addWidget(edPurchasePrice, 1, 0);
    grid->addWidget(ckAutoFillWithCoverPrice, 1, 1);
    grid->addWidget(dash, 1, 2);
    grid->addWidget(edDiscount, 1, 3);
    grid->setColumnStretch(0, 1);
    edDiscount->setMinimumWidth(69);
    edPurchasePrice->setMinimumWidth(60);
    FitToTexts();
    connect(ckAutoFillWithCoverPrice, &QCheckBox::toggled, this, [this] { ckAutoFillWithCoverPricePropertiesChange(); });
    // The toggled signal fires only on a change, so the starting state of the two edits has to be
    // set by hand.
    ckAutoFillWithCoverPricePropertiesChange();
}

// A fixed price and the cover price exclude each other. Ticking the box clears and locks the price
// and frees the discount; unticking swaps the locks but leaves the discount text in place.
void TfrmPurchasePricePrefill::ckAutoFillWithCoverPricePropertiesChange()
{
    const bool cover = ckAutoFillWithCoverPrice->isChecked();
    if (cover)
        edPurchasePrice->clear();
    edPurchasePrice->setEnabled(!cover);
    edDiscount->setEnabled(cover);
}

void TfrmPurchasePricePrefill::FitToTexts()
{
    // The form lays its fields out in cells of a fixed width: the frame
    // keeps that width unless its texts need more.
    const QSize needed = layout()->sizeHint();
    // The hint can only enlarge the frame: a hint of 430 by 40 gives 430 by 48. The caption
    // setters call this again because a longer text changes the hint.
    setFixedSize(std::max(400, needed.width()), std::max(48, needed.height()));
}

void TfrmPurchasePricePrefill::SetCaption(const QString& text)
{
    laPurchasePrice->setText(text);
    FitToTexts();
}

void TfrmPurchasePricePrefill::SetDiscountCaption(const QString& text)
{
    laDiscount->setText(text);
    FitToTexts();
}

void TfrmPurchasePricePrefill::SetAutoFillCoverPriceCaption(const QString& text)
{
    ckAutoFillWithCoverPrice->setText(text);
    FitToTexts();
}
QString TfrmPurchasePricePrefill::PurchasePrice() const { return edPurchasePrice->text(); }
void TfrmPurchasePricePrefill::SetPurchasePrice(const QString& value) { edPurchasePrice->setText(value); }
bool TfrmPurchasePricePrefill::UserCoverPrice() const { return ckAutoFillWithCoverPrice->isChecked(); }
// Switching this on runs the toggled handler, which clears any price set before.
void TfrmPurchasePricePrefill::SetUserCoverPrice(bool value) { ckAutoFillWithCoverPrice->setChecked(value); }

double TfrmPurchasePricePrefill::Discount() const
{
    QString text = edDiscount->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// Zero and negative values are shown as an empty edit, which Discount reads back as 0.
void TfrmPurchasePricePrefill::SetDiscount(double value)
{
    edDiscount->setText(value > 0 ? QString::number(value) : QString());
}

// --- TfmAddAutoFieldSettings ---

void TfmAddAutoFieldSettings::SetInstanceFactory(TFactory factory)
{
    Factory() = std::move(factory);
}

void TfmAddAutoFieldSettings::SetFieldsDialog(TFieldsDialog dialog)
{
    FieldsDialog() = std::move(dialog);
}

// Passing null goes back to the field manager's list.
void TfmAddAutoFieldSettings::SetPrefillListOverride(TPrefillFieldRefList* list)
{
    gListOverride = list;
}

TPrefillFieldRefList* TfmAddAutoFieldSettings::PrefillList()
{
    if (gListOverride)
        return gListOverride;
    TFieldListManager* manager = FieldListManager();
    // The cast yields null when the manager holds another kind of list; callers treat that like
    // having no list, and BuildControls then shows no editors.
    return manager ? dynamic_cast<TPrefillFieldRefList*>(manager->GetPreffilFields()) : nullptr;
}

bool TfmAddAutoFieldSettings::OpenForm(QWidget* owner, const QPoint& bottomLeft, TCollectionStatus status)
{
    // Without a factory the caller gets the same answer as for a cancelled dialog.
    if (!Factory())
        return false;
    // The form is deleted here on return, before its owner could do it, and that detaches it from
    // the owner.
    std::unique_ptr<TfmAddAutoFieldSettings> form(Factory()(owner));
    form->Prepare(false, bottomLeft, status);
    return form->exec() == 1;
}

bool TfmAddAutoFieldSettings::OpenForm(QWidget* owner)
{
    if (!Factory())
        return false;
    std::unique_ptr<TfmAddAutoFieldSettings> form(Factory()(owner));
    // The point and the status are fillers: settings mode reads neither of them.
    form->Prepare(true, QPoint(), csInCollection);
    return form->exec() == 1;
}

TfmAddAutoFieldSettings::TfmAddAutoFieldSettings(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmAddAutoFieldSettings"));
    setWindowTitle(QStringLiteral("Pre-fill"));
    setFixedWidth(kFormWidth);
    setMinimumHeight(465);
    auto* layout = new QVBoxLayout(this);
    sbControls = new QScrollArea(this);
    // The area keeps the size BuildControls gives it and its children are placed by coordinates,
    // so the scroll area must not resize it.
    sbControls->setWidgetResizable(false);
    mControlArea = new QWidget;
    sbControls->setWidget(mControlArea);
    // Wheel events go to the viewport, not to the scroll area, so this is where eventFilter has to
    // listen.
    sbControls->viewport()->installEventFilter(this);
    layout->addWidget(sbControls, 1);
    pnSettings = new QWidget(this);
    auto* settings = new QVBoxLayout(pnSettings);
    ckAlwaysShow = new QCheckBox(QStringLiteral("Show Pre-fill screen when adding items"), pnSettings);
    ckPrefillWhenNotShown = new QCheckBox(QStringLiteral("Pre-fill fields even when screen not shown"), pnSettings);
    btFields = new QPushButton(QStringLiteral("Fields"), pnSettings);
    settings->addWidget(ckAlwaysShow);
    settings->addWidget(ckPrefillWhenNotShown);
    settings->addWidget(btFields, 0, Qt::AlignLeft);
    layout->addWidget(pnSettings);
    btAdd = new QPushButton(this);
    layout->addWidget(btAdd);
    connect(btAdd, &QPushButton::clicked, this, [this] { done(1); });
    connect(btFields, &QPushButton::clicked, this, [this] { btFieldsClick(); });
    // Showing the screen each time implies pre-filling, so the second box is ticked and locked.
    // Unticking the first box only unlocks the second, which stays ticked.
    connect(ckAlwaysShow, &QCheckBox::toggled, this, [this](bool on) {
        ckPrefillWhenNotShown->setEnabled(!on);
        if (on)
            ckPrefillWhenNotShown->setChecked(true);
    });
}

TfmAddAutoFieldSettings::~TfmAddAutoFieldSettings() = default;

// Has to run before the form is first shown, since showEvent reads all three values and builds the
// form only once.
void TfmAddAutoFieldSettings::Prepare(bool settingsMode, const QPoint& bottomLeft, TCollectionStatus status)
{
    mSettingsMode = settingsMode;
    mBottomLeft = bottomLeft;
    mCollectionStatus = status;
}

void TfmAddAutoFieldSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later show keeps the editors and what was typed into them.
    if (mBuilt)
        return;
    mBuilt = true;
    LoadDialogSettings();
    if (mSettingsMode) {
        setWindowTitle(AddText("strPrefilSetting"));
        btAdd->setText(AddText("strOK"));
        ckPrefillWhenNotShown->show();
    } else {
        ckPrefillWhenNotShown->hide();
        btFields->hide();
        pnSettings->setFixedHeight(37);
        // The text for any status the switch does not name.
        const char* key = "strAddToNotInCollection";
        switch (mCollectionStatus) {
        case csWanted: key = "strAddToWishList"; break;
        case csInCollection: key = "strAddToCollection"; break;
        case csForSale: key = "strAddToForSale"; break;
        case csOnOrder: key = "strAddToOnOrder"; break;
        case csSold: key = "strAddToSold"; break;
        default: break;
        }
        // A status without a valid colour of its own falls back to the not-in-collection colour
        // below.
        const QColor colour = CollectionStatusColor(mCollectionStatus);
        btAdd->setText(AddText(key));
        QPalette palette = btAdd->palette();
        palette.setColor(QPalette::Button, colour.isValid() ? colour : TAppSkins::GetNotInCollectionColor());
        palette.setColor(QPalette::ButtonText, Qt::white);
        btAdd->setPalette(palette);
    }
    BuildControls();
}

void TfmAddAutoFieldSettings::LoadDialogSettings()
{
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    // Taken after the placement is restored and before the prompt is moved, so these hold the
    // remembered position that SaveDialogSettings puts back.
    mInitialTop = y();
    mInitialLeft = x();
    if (!mSettingsMode) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int screenWidth = screen ? screen->geometry().width() : 1920;
        // The given point becomes the form's lower left corner. With a height of 465 a point at y
        // 900 gives top 435, while y 300 would give -165 and is held at 0.
        const int top = std::max(mBottomLeft.y() - height(), 0);
        // Keeps 5 pixels free at the right: on a screen 1920 wide, a form 460 wide starts at 1455
        // at the latest.
        const int left = std::min(screenWidth - width() - 5, mBottomLeft.x());
        move(left, top);
    }
    // Without preferences this box starts unticked.
    ckAlwaysShow->setChecked(Prefs && Prefs->ShowPrefill());
    ckPrefillWhenNotShown->setChecked(Prefs && Prefs->PrefillWhenNotShown());
    // Set directly because the toggled handler does not run when the first box keeps its unticked
    // state.
    ckPrefillWhenNotShown->setEnabled(!ckAlwaysShow->isChecked());
}

void TfmAddAutoFieldSettings::SaveDialogSettings()
{
    // The prompt was moved to the caller's point; returning it to the remembered position first
    // keeps that temporary place out of the saved placement.
    if (!mSettingsMode)
        move(mInitialLeft, mInitialTop);
    if (!Prefs)
        return;
    TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    Prefs->SetShowPrefill(ckAlwaysShow->isChecked());
    Prefs->SetPrefillWhenNotShown(ckPrefillWhenNotShown->isChecked());
}

// Lays the editors out in two columns, at x 10 and 225. A narrow editor takes the left cell, the
// next one the right cell, which ends the row; a wide one always has a row to itself. For narrow,
// wide, narrow that makes three rows, with the right cell of the first left empty. rowTop is the
// top of the open row, rowHeight its tallest cell so far.
void TfmAddAutoFieldSettings::BuildControls()
{
    btAdd->setEnabled(false);
    // While the area is hidden, show() on a child only marks it, so the editors appear together at
    // the end.
    mControlArea->hide();
    // Deletes the old editors and labels, so a rebuild does not stack new widgets on old ones.
    mControlList.clear();
    int rowTop = 0;
    int rowHeight = 0;
    bool leftTaken = false;
    if (TPrefillFieldRefList* list = PrefillList()) {
        for (int i = 0; i < list->Count(); ++i) {
            TPrefillField* entry = list->getItem(i);
            if (!entry || !entry->Field())
                continue;
            QLabel* label = nullptr;
            int span = 1;
            int cellHeight = 50;
            QWidget* control = CreateFieldControl(entry, label, span, cellHeight);
            // A field type without an editor takes up no cell.
            if (!control)
                continue;
            int left = 10;
            if (span >= 2) {
                // A wide editor cannot share a row, so a half-filled one is closed first.
                if (leftTaken) {
                    rowTop += rowHeight;
                    rowHeight = 0;
                    leftTaken = false;
                }
            } else if (leftTaken) {
                left = 225;
            }
            rowHeight = std::max(rowHeight, cellHeight + 3);
            // Must come before the measurement below, which reads the final position. With rowTop
            // 53, a label of 25 and a control of 35, the bottom is 112, so the row needs 112 + 1 -
            // 53 + 3 = 63.
            AddFieldControl(entry, control, label, rowTop, left);
            // A label taller than the design's pushes the control down.
            rowHeight = std::max(rowHeight, control->geometry().bottom() + 1 - rowTop + 3);
            if (left == 225 || span >= 2) {
                rowTop += rowHeight;
                rowHeight = 0;
                leftTaken = false;
            } else {
                leftTaken = true;
            }
        }
    }
    // rowHeight is still above zero when the last row has only its left cell filled, so that row
    // is counted too.
    mControlArea->resize(kFormWidth - 30, rowTop + rowHeight + 4);
    for (const auto& control : mControlList)
        ShowFieldValue(*control);
    btAdd->setEnabled(true);
    mControlArea->show();
}

// Picks the editor by the field's class; the first match wins, so a class derived from another has
// to be tested before its base. Editors that carry their own caption leave the label null. Widths
// are fixed here because AddFieldControl cuts the label to the control's width. A new editor class
// also needs a branch in ShowFieldValue and StoreFieldValue, which throw on one they do not know.
QWidget* TfmAddAutoFieldSettings::CreateFieldControl(TPrefillField* entry, QLabel*& label, int& span, int& cellHeight)
{
    TDataField* field = entry->Field();
    const auto makeLabel = [&] { label = new QLabel; };
    if (auto* enumerated = dynamic_cast<TEnumeratedDataField*>(field)) {
        makeLabel();
        auto* combo = new QComboBox;
        // Items are added in the order of the descriptions, because the stored value is the item's
        // index.
        for (int i = 0; i < enumerated->DescriptionCount(); ++i)
            combo->addItem(enumerated->getDescription(i));
        combo->setFixedWidth(205);
        return combo;
    }
    if (dynamic_cast<TIntegerDataField*>(field)) {
        makeLabel();
        auto* spin = new QSpinBox;
        // setValue clamps to this range, so a stored number beyond it is shown as the nearest
        // limit.
        spin->setRange(-999999998, 999999999);
        spin->setFixedWidth(205);
        return spin;
    }
    if (dynamic_cast<TFloatDataField*>(field)) {
        makeLabel();
        auto* edit = new QLineEdit;
        // Like the price edit but with an optional minus: "-3,75" passes.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d+[.,]?(\\d{1,2})?")), edit));
        edit->setFixedWidth(205);
        return edit;
    }
    if (dynamic_cast<TDateDataField*>(field)) {
        auto* frame = new TfrmPartialDate;
        frame->SetCaption(FieldName(entry));
        return frame;
    }
    if (auto* lookup = dynamic_cast<TLookupDataField*>(field)) {
        // A field that can hold several values gets the wide editor and reports a span of 2, which
        // makes BuildControls give it a full row.
        if (lookup->MaxSize() > 1) {
            auto* frame = new TfrmPrefillMultiLookup(this, field);
            frame->SetCaption(FieldName(entry));
            frame->setFixedWidth(410);
            span = 2;
            return frame;
        }
        makeLabel();
        QComboBox* combo = LookupCombo(field, nullptr);
        combo->setFixedWidth(205);
        return combo;
    }
    if (dynamic_cast<TBooleanDataField*>(field)) {
        auto* group = new TPrefillRadioGroup(FieldName(entry), nullptr);
        // As tall as its title and buttons need in the font of the moment.
        const int height = std::max(50, group->sizeHint().height());
        group->setFixedSize(205, height);
        // Overrides the default cell of 50: a group 50 high reports 60, and BuildControls adds 3
        // more as the gap between rows.
        cellHeight = height + 10;
        return group;
    }
    if (dynamic_cast<TStringDataField*>(field)) {
        makeLabel();
        auto* edit = new QLineEdit;
        edit->setFixedWidth(205);
        return edit;
    }
    return nullptr;
}

void TfmAddAutoFieldSettings::AddFieldControl(TPrefillField* entry, QWidget* control, QLabel* label, int top, int left)
{
    const int id = FieldID(entry);
    control->setObjectName(QStringLiteral("control_%1").arg(id));
    control->setParent(mControlArea);
    int controlTop = top;
    if (label) {
        label->setObjectName(QStringLiteral("label_%1").arg(id));
        label->setParent(mControlArea);
        QString name = FieldName(entry);
        label->setText(name.replace(QLatin1String("&"), QLatin1String("&&")));
        QFont font = label->font();
        // Bold is set before measuring, since bold text is usually wider and the cut below must
        // match what is drawn.
        font.setBold(true);
        label->setFont(font);
        // As tall as its font needs; a name wider than its control is cut
        // with an ellipsis and shown whole in the tooltip.
        const QFontMetrics metrics(font);
        // A font 13 high still gets a label of 17, one 20 high gets 22; the control starts right
        // below, so a larger font moves it down.
        const int height = std::max(17, metrics.height() + 2);
        const QString full = FieldName(entry);
        if (metrics.horizontalAdvance(full) > control->width()) {
            label->setText(metrics.elidedText(full, Qt::ElideRight, control->width())
                               .replace(QLatin1String("&"), QLatin1String("&&")));
            label->setToolTip(full);
        }
        label->setGeometry(left, top, control->width(), height);
        label->show();
        controlTop = top + height;
    }
    control->move(left, controlTop);
    control->show();
    // From here the list entry owns both widgets, and dropping it from mControlList removes them
    // from the screen.
    mControlList.push_back(std::make_unique<TPrefillControl>(entry, control, label));
}

// Mirrors StoreFieldValue: both choose by the editor's class and must agree on how a value is
// written as text.
void TfmAddAutoFieldSettings::ShowFieldValue(TPrefillControl& control)
{
    const QString value = control.PrefillField()->ValueText();
    QWidget* editor = control.Control();
    // The group class has no Q_OBJECT macro, so qobject_cast cannot be used on it.
    if (auto* group = dynamic_cast<TPrefillRadioGroup*>(editor)) {
        // Only "1" selects Yes; any other text selects No.
        group->SetItemIndex(value == QLatin1String("1") ? 0 : 1);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Lookup combos work with the text itself, and the class test catches those that are not
        // editable. The remaining combos belong to enumerated fields and hold an index, so "2"
        // selects the third description.
        if (combo->isEditable() || dynamic_cast<TLookupDataField*>(control.PrefillField()->Field()))
            combo->setCurrentText(value);
        else
            combo->setCurrentIndex(value.toInt());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Text that is not a whole number becomes 0.
        spin->setValue(value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(value);
    } else if (auto* date = qobject_cast<TfrmPartialDate*>(editor)) {
        date->SetFromKVXDate(value);
    } else if (auto* multi = qobject_cast<TfrmPrefillMultiLookup*>(editor)) {
        multi->SetValue(value);
    } else {
        throw std::runtime_error(QStringLiteral("control for: %1 could not be found").arg(FieldName(control.PrefillField())).toStdString());
    }
}

void TfmAddAutoFieldSettings::StoreFieldValue(TPrefillControl& control)
{
    TPrefillField* entry = control.PrefillField();
    QWidget* editor = control.Control();
    if (auto* group = dynamic_cast<TPrefillRadioGroup*>(editor)) {
        const int index = group->ItemIndex();
        // Yes is stored as "1", No as "0" and no choice as empty text.
        entry->SetValueText(index == 0 ? QStringLiteral("1") : index == 1 ? QStringLiteral("0") : QString());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The same test as in ShowFieldValue; if the two differed, an index could be stored where
        // a text is expected.
        if (combo->isEditable() || dynamic_cast<TLookupDataField*>(entry->Field()))
            entry->SetValueText(combo->currentText());
        else
            entry->SetValueText(QString::number(combo->currentIndex()));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        entry->SetValueText(spin->text());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        entry->SetValueText(edit->text());
    } else if (auto* date = qobject_cast<TfrmPartialDate*>(editor)) {
        entry->SetValueText(date->GetKVXDate());
    } else if (auto* multi = qobject_cast<TfrmPrefillMultiLookup*>(editor)) {
        entry->SetValueText(multi->Value());
    } else {
        throw std::runtime_error(QStringLiteral("field: %1 could not be set").arg(FieldName(entry)).toStdString());
    }
}

// Gives the first editor whose field has the id, or null. The pointer is good only until the next
// BuildControls.
TPrefillControl* TfmAddAutoFieldSettings::ControlFor(int fieldID) const
{
    for (const auto& control : mControlList)
        if (FieldID(control->PrefillField()) == fieldID)
            return control.get();
    return nullptr;
}

void TfmAddAutoFieldSettings::btFieldsClick()
{
    TPrefillFieldRefList* list = PrefillList();
    // The dialog is handed the list itself, so the rebuild below picks up the fields it leaves
    // there.
    if (list && FieldsDialog())
        FieldsDialog()(this, list);
    BuildControls();
}

// QDialog routes accept and reject through here too, and its accept code is also 1. Any other
// result leaves the entries as they were, but the check boxes and the placement are saved either
// way.
void TfmAddAutoFieldSettings::done(int result)
{
    if (result == 1)
        for (const auto& control : mControlList)
            StoreFieldValue(*control);
    SaveDialogSettings();
    QDialog::done(result);
}

bool TfmAddAutoFieldSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sbControls->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = sbControls->verticalScrollBar();
        // Turning the wheel up gives a positive delta and must lower the bar's value. A usual
        // notch is 120, so it scrolls 120 pixels, and the bar clamps at its ends.
        bar->setValue(bar->value() - wheel->angleDelta().y());
        // Marks the event as handled, so the scroll area does not scroll a second time for the
        // same notch.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
