#pragma once
// A date of which the day, or the day and the month, may be missing: year
// (a value of the collection's year list, typed or chosen), month and day.
// It stands in for the screens' partial-date editor and gives back an
// untouched date exactly as it was shown.
#include <QWidget>
#include <memory>

#include <QComboBox>
#include <QSpinBox>
class TLookupItem;
class TPartialDate;
class TLookupComboField;

class TComicDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TComicDateEdit(QWidget* parent = nullptr);
    ~TComicDateEdit() override;

    QComboBox* YearCombo() const { return mYear; }
    QComboBox* MonthCombo() const { return mMonth; }
    QSpinBox* DaySpin() const { return mDay; }

    // Binds the year combo to the shared model of the date's year list.
    void Show(const TPartialDate& date);
    bool Changed() const;
    // Writes the parts only when the user changed them; a typed year becomes
    // a value of the year list only when addMissing.
    void WriteTo(TPartialDate& date, bool addMissing) const;
    bool IsEmpty() const;
    void Clear();
    // Today's year, month and day (the year is made a value on saving).
    void SetToday();

signals:
    void dateChanged();

private:
    QComboBox* mYear;
    QComboBox* mMonth;
    QSpinBox* mDay;
    std::unique_ptr<TLookupComboField> mYearField;
    int mShownMonth = 0;
    int mShownDay = 0;
};
