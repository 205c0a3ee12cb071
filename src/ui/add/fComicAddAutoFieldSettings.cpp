// The comic's pre-fill window: the purchase price with its cover-price
// rule, the dates that can take today's date, the rating, the quantity and
// the custom label get editors of their own.
#include "comic/ComicFieldIDs.h"
#include "comic/cComicPrefill.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/add/AddScreenTexts.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/edit/frPartialDate.h"
#include "ui/edit/frRating.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {
// These dates get a TUseTodayPanel. ShowFieldValue and StoreFieldValue go by the control's type,
// not by this list, so a date added here also needs a TAddAutoDateField as its field data; without
// one only the date text is kept and the tick is lost.
bool IsUseTodayDate(int id)
{
    return id == dfPurchaseDate || id == dfReadingDate || id == dfBaggedDate;
}

// Gives -1 for a null entry or one without a field, so callers can compare ids without checking
// for null first.
int FieldIdOf(TPrefillField* entry)
{
    return entry && entry->Field() ? entry->Field()->RawID() : -1;
}

// A date frame with a "use today" box beside its caption.
class TUseTodayPanel : public QWidget {
public:
    // Ticking the box fills in today's date and locks the date frame. Unticking only unlocks it,
    // so today's date stays as a starting point for editing.
    TUseTodayPanel(const QString& caption, QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(410, 50);
        mDate = new TfrmPartialDate(this);
        mDate->SetCaption(caption);
        mDate->move(0, 2);
        mUseToday = new QCheckBox(AddText("strUseToday"), this);
        mUseToday->setObjectName(QStringLiteral("ckUseToday"));
        // No layout is used, so the box is placed by hand: a date frame 300 wide at x 0 puts it at
        // x 305, y 18.
        mUseToday->move(mDate->x() + mDate->sizeHint().width() + 5, 2 + 16);
        QObject::connect(mUseToday, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                mDate->SetFromToday();
            mDate->setEnabled(!on);
        });
    }
    TfrmPartialDate* mDate;
    QCheckBox* mUseToday;
};
} // namespace

TfmComicAddAutoFieldSettings::TfmComicAddAutoFieldSettings(QWidget* owner) : TfmAddAutoFieldSettings(owner)
{
    setWindowTitle(QStringLiteral("Pre-fill Comic Details"));
    ckAlwaysShow->setText(QStringLiteral("Show Pre-fill screen when adding comics"));
}

// Hands the base class a factory, so that code which knows only the base can create the comic
// window.
void TfmComicAddAutoFieldSettings::Install()
{
    SetInstanceFactory([](QWidget* owner) { return new TfmComicAddAutoFieldSettings(owner); });
}

// The type of control returned here decides which branch of ShowFieldValue and StoreFieldValue
// handles it later, so a new kind of editor needs a branch in both. The price, date and rating
// editors carry their own caption and leave label as it came in.
QWidget* TfmComicAddAutoFieldSettings::CreateFieldControl(TPrefillField* entry, QLabel*& label, int& span, int& cellHeight)
{
    const int id = FieldIdOf(entry);
    const QString name = entry->Field()->Label_();
    if (id == dfPurchasePrice) {
        auto* frame = new TfrmPurchasePricePrefill;
        frame->SetCaption(name);
        frame->SetDiscountCaption(AddText("strDiscount"));
        frame->SetAutoFillCoverPriceCaption(AddText("strFillWithCoverPrice"));
        span = 2;
        return frame;
    }
    if (IsUseTodayDate(id)) {
        span = 2;
        return new TUseTodayPanel(name);
    }
    if (id == dfMyRating) {
        auto* rating = new TfrmRating;
        rating->SetCaption(name);
        rating->SetAllowScroll(false);
        // The rating asks for a taller cell but, unlike the price and date editors, leaves span
        // alone.
        cellHeight = 115;
        return rating;
    }
    return TfmAddAutoFieldSettings::CreateFieldControl(entry, label, span, cellHeight);
}

void TfmComicAddAutoFieldSettings::AddFieldControl(TPrefillField* entry, QWidget* control, QLabel* label, int top, int left)
{
    // The base class places the control first; the lines below only adjust it afterwards.
    TfmAddAutoFieldSettings::AddFieldControl(entry, control, label, top, left);
    const int id = FieldIdOf(entry);
    // The empty first entry lets the user choose to have no custom label.
    if (id == dfCustomLabel)
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->insertItem(0, QString());
    if (id == dfQuantity && mSettingsMode)
        control->setEnabled(false);
}

// Fills the editor from the entry. Each special editor returns early, so the base class sees only
// controls that no branch here has handled.
void TfmComicAddAutoFieldSettings::ShowFieldValue(TPrefillControl& control)
{
    TPrefillField* entry = control.PrefillField();
    const int id = FieldIdOf(entry);
    if (id == dfQuantity) {
        if (auto* spin = qobject_cast<QSpinBox*>(control.Control())) {
            // The quantity is shown as 1 whatever text the entry holds.
            spin->setValue(1);
            return;
        }
    }
    if (auto* frame = dynamic_cast<TfrmPurchasePricePrefill*>(control.Control())) {
        // Without a holder of this type the box is shown unticked and the discount as 0.
        auto* holder = dynamic_cast<TAddPurchasePriceField*>(entry->FieldData());
        frame->SetPurchasePrice(entry->ValueText());
        frame->SetUserCoverPrice(holder && holder->mUserCoverPrice == cbChecked);
        frame->SetDiscount(holder ? holder->mCoverPriceDiscount : 0);
        // A typed price stays visible: ticking the box empties it.
        if (!entry->ValueText().isEmpty() && holder && holder->mUserCoverPrice == cbChecked)
            frame->SetPurchasePrice(QString());
        return;
    }
    if (auto* panel = dynamic_cast<TUseTodayPanel*>(control.Control())) {
        // The stored date goes in before the tick is set, because ticking fires the toggled
        // handler, which replaces it with today's date. In the opposite order the stored date
        // would overwrite today's.
        panel->mDate->SetFromKVXDate(entry->ValueText());
        // A mUseNow of 2 is turned into 1 in the holder itself, so 2 and 1 both show a ticked box,
        // while 0 or a missing holder shows an unticked one.
        auto* holder = dynamic_cast<TAddAutoDateField*>(entry->FieldData());
        if (holder && holder->mUseNow == 2)
            holder->mUseNow = 1;
        panel->mUseToday->setChecked(holder && holder->mUseNow == 1);
        return;
    }
    if (auto* rating = qobject_cast<TfrmRating*>(control.Control())) {
        // Text that is not a whole number counts as no rating: "8" gives 8, an empty text gives 0.
        bool ok = false;
        const int value = entry->ValueText().toInt(&ok);
        rating->SetRating(ok ? value : 0);
        return;
    }
    TfmAddAutoFieldSettings::ShowFieldValue(control);
}

// The counterpart of ShowFieldValue: it tests for the same editor types and writes both the
// entry's text and the extra settings in its field data.
void TfmComicAddAutoFieldSettings::StoreFieldValue(TPrefillControl& control)
{
    TPrefillField* entry = control.PrefillField();
    if (auto* frame = dynamic_cast<TfrmPurchasePricePrefill*>(control.Control())) {
        entry->SetValueText(frame->PurchasePrice());
        if (auto* holder = dynamic_cast<TAddPurchasePriceField*>(entry->FieldData())) {
            holder->mUserCoverPrice = frame->UserCoverPrice() ? cbChecked : cbUnchecked;
            holder->mCoverPriceDiscount = frame->Discount();
        }
        return;
    }
    if (auto* panel = dynamic_cast<TUseTodayPanel*>(control.Control())) {
        // The date text is stored even when the box is ticked; the flag in the holder is what
        // makes ShowFieldValue pick today's date again.
        entry->SetValueText(panel->mDate->GetKVXDate());
        if (auto* holder = dynamic_cast<TAddAutoDateField*>(entry->FieldData()))
            holder->mUseNow = panel->mUseToday->isChecked() ? 1 : 0;
        return;
    }
    if (auto* rating = qobject_cast<TfrmRating*>(control.Control())) {
        // Written as plain decimal text, the form ShowFieldValue parses back.
        entry->SetValueText(QString::number(rating->Rating()));
        return;
    }
    TfmAddAutoFieldSettings::StoreFieldValue(control);
}
