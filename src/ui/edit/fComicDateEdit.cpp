#include "ui/edit/fComicDateEdit.h"

#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "services/FormatSettings.h"
#include "ui/edit/fComicLookupModel.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

TComicDateEdit::TComicDateEdit(QWidget* parent)
    : QWidget(parent), mYear(new QComboBox(this)), mMonth(new QComboBox(this)), mDay(new QSpinBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mDay->setObjectName(QStringLiteral("day"));
    mMonth->setObjectName(QStringLiteral("month"));
    mYear->setObjectName(QStringLiteral("year"));
    mDay->setRange(0, 31);
    mDay->setSpecialValueText(QStringLiteral(" "));
    mMonth->addItem(QString());
    const QStringList& names = AppFormatSettings().longMonthNames;
    for (int month = 1; month <= 12; ++month)
        mMonth->addItem(names.value(month - 1, QString::number(month)));
    layout->addWidget(mDay);
    layout->addWidget(mMonth, 2);
    layout->addWidget(mYear, 1);
    setFocusProxy(mDay);
    connect(mDay, &QSpinBox::valueChanged, this, &TComicDateEdit::dateChanged);
    connect(mMonth, &QComboBox::currentIndexChanged, this, &TComicDateEdit::dateChanged);
    connect(mYear, &QComboBox::currentTextChanged, this, &TComicDateEdit::dateChanged);
}

TComicDateEdit::~TComicDateEdit() = default;

void TComicDateEdit::Show(const TPartialDate& date)
{
    const QSignalBlocker blockYear(mYear);
    const QSignalBlocker blockMonth(mMonth);
    const QSignalBlocker blockDay(mDay);
    if (!mYearField) {
        auto* years = dynamic_cast<TLookupList*>(date.YearList());
        TLookupListModel* model = years ? SharedLookupModel(years) : nullptr;
        mYearField = std::make_unique<TLookupComboField>(mYear, model, true);
        mYear->setMinimumContentsLength(5);
    }
    mYearField->Show(static_cast<TLookupItem*>(date.Year()));
    mShownMonth = date.Month();
    mShownDay = date.Day();
    mMonth->setCurrentIndex(mShownMonth >= 1 && mShownMonth <= 12 ? mShownMonth : 0);
    mDay->setValue(mShownDay >= 1 && mShownDay <= 31 ? mShownDay : 0);
}

bool TComicDateEdit::Changed() const
{
    const bool monthSame = mMonth->currentIndex() == (mShownMonth >= 1 && mShownMonth <= 12 ? mShownMonth : 0);
    const bool daySame = mDay->value() == (mShownDay >= 1 && mShownDay <= 31 ? mShownDay : 0);
    return (mYearField && mYearField->Changed()) || !monthSame || !daySame;
}

void TComicDateEdit::WriteTo(TPartialDate& date, bool addMissing) const
{
    if (!Changed())
        return;
    date.SetYear(mYearField ? mYearField->Value(addMissing) : nullptr);
    date.SetMonth(mMonth->currentIndex());
    date.SetDay(mDay->value());
}

bool TComicDateEdit::IsEmpty() const
{
    return mYear->currentText().trimmed().isEmpty() && mMonth->currentIndex() <= 0 && mDay->value() == 0;
}

void TComicDateEdit::Clear()
{
    mYear->setCurrentIndex(-1);
    mYear->setEditText(QString());
    mMonth->setCurrentIndex(0);
    mDay->setValue(0);
}

void TComicDateEdit::SetToday()
{
    const QDate today = QDate::currentDate();
    mYear->setCurrentIndex(-1);
    mYear->setEditText(QString::number(today.year()));
    mMonth->setCurrentIndex(today.month());
    mDay->setValue(today.day());
}
