/*
 * Shows a partial date in three combos and writes it back only when a part differs from what was
 * shown. Show fills the combos with their signals blocked and keeps the month and day as a
 * baseline, while the year field tracks its own change; WriteTo asks Changed first. Show has to
 * come before WriteTo, because it creates the year field.
 */
#include "ui/edit/fComicDateEdit.h"

#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "ui/edit/fComicLookupModel.h"

#include <QComboBox>
#include <QLineEdit>

TComicDateEdit::TComicDateEdit(QWidget* parent) : TfrmPartialDate(parent)
{
    cbDay->setObjectName(QStringLiteral("day"));
    cbMonth->setObjectName(QStringLiteral("month"));
    cbYear->setObjectName(QStringLiteral("year"));
    for (QComboBox* combo : {static_cast<QComboBox*>(cbDay), static_cast<QComboBox*>(cbMonth),
                             static_cast<QComboBox*>(cbYear)})
        connect(combo, &QComboBox::currentTextChanged, this, &TComicDateEdit::dateChanged);
}

TComicDateEdit::~TComicDateEdit() = default;

int TComicDateEdit::NumberOf(const QComboBox* combo)
{
    return combo->currentText().trimmed().toInt();
}

void TComicDateEdit::Show(const TPartialDate& date)
{
    const QSignalBlocker blockYear(cbYear);
    const QSignalBlocker blockMonth(cbMonth);
    const QSignalBlocker blockDay(cbDay);
    if (!mYearField) {
        auto* years = dynamic_cast<TLookupList*>(date.YearList());
        TLookupListModel* model = years ? SharedLookupModel(years) : nullptr;
        mYearField = std::make_unique<TLookupComboField>(cbYear, model, true);
        cbYear->setMinimumContentsLength(5);
    }
    mYearField->Show(static_cast<TLookupItem*>(date.Year()));
    const auto show = [](QComboBox* combo, int number, int last) {
        // Entries are taken to run from 1 upward: month 7 selects index 6, while 0 or 13 selects
        // none and leaves the text blank.
        combo->setCurrentIndex(number >= 1 && number <= last ? number - 1 : -1);
        if (combo->currentIndex() < 0)
            combo->clearEditText();
    };
    show(cbMonth, date.Month(), 12);
    show(cbDay, date.Day(), 31);
    // Read back from the combos, not from the date: a day the combo cannot show reads as 0 both
    // here and in Changed, so it does not count as an edit.
    mShownMonth = NumberOf(cbMonth);
    mShownDay = NumberOf(cbDay);
}

bool TComicDateEdit::Changed() const
{
    return (mYearField && mYearField->Changed()) || NumberOf(cbMonth) != mShownMonth || NumberOf(cbDay) != mShownDay;
}

void TComicDateEdit::WriteTo(TPartialDate& date, bool addMissing) const
{
    if (!Changed())
        return;
    date.SetYear(mYearField ? mYearField->Value(addMissing) : nullptr);
    date.SetMonth(NumberOf(cbMonth));
    date.SetDay(NumberOf(cbDay));
}
