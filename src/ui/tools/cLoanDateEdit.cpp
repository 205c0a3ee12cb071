/*
 * Wraps a date editor and its buttons so that one reserved date, the box's minimum, stands for
 * having no date: buttons and setters all end in the editor's setDate, and reading turns the
 * reserved date back into 0.
 */
#include "ui/tools/cLoanDateEdit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
// The box's lowest date stands for "no date" and shows as empty.
const QDate kClearedDate(1752, 9, 14);
} // namespace

TLoanDateEdit::TLoanDateEdit(QWidget* parent, bool clearable) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mEdit = new QDateEdit(this);
    mEdit->setCalendarPopup(true);
    mEdit->setMinimumDate(kClearedDate);
    // A single space, because Qt takes an empty special text to mean that the feature is off and
    // would show the minimum date itself.
    mEdit->setSpecialValueText(QStringLiteral(" "));
    mEdit->setDate(kClearedDate);
    layout->addWidget(mEdit, 1);
    mToday = new QPushButton(QStringLiteral("Today"), this);
    layout->addWidget(mToday);
    connect(mToday, &QPushButton::clicked, this, [this] { mEdit->setDate(QDate::currentDate()); });
    if (clearable) {
        mClear = new QPushButton(QStringLiteral("Clear"), this);
        layout->addWidget(mClear);
        connect(mClear, &QPushButton::clicked, this, [this] { Clear(); });
    }
    connect(mEdit, &QDateEdit::dateChanged, this, [this] { emit dateChanged(); });
    setFocusProxy(mEdit);
}

TDateTime TLoanDateEdit::Date() const
{
    return IsCleared() ? 0 : ToTDateTime(mEdit->date());
}

void TLoanDateEdit::SetDate(TDateTime value)
{
    // An impossible value becomes an invalid QDate, which the next line turns into the cleared
    // date, like any date on or before it.
    const QDate date = value == 0 || !IsPossibleDate(value) ? QDate() : DateOf(value);
    mEdit->setDate(date.isValid() && date > kClearedDate ? date : kClearedDate);
}

bool TLoanDateEdit::IsCleared() const
{
    return mEdit->date() <= kClearedDate;
}

void TLoanDateEdit::Clear()
{
    mEdit->setDate(kClearedDate);
}
