#pragma once
// The partial-date frame bound to one date of a comic: its year combo runs
// over the shared model of the collection's year list, and an untouched
// frame gives back the date exactly as it was shown.
#include "ui/edit/frPartialDate.h"

#include <memory>

class TLookupItem;
class TPartialDate;
class TLookupComboField;

class TComicDateEdit : public TfrmPartialDate {
    Q_OBJECT
public:
    explicit TComicDateEdit(QWidget* parent = nullptr);
    ~TComicDateEdit() override;

    QComboBox* YearCombo() const { return cbYear; }
    QComboBox* MonthCombo() const { return cbMonth; }
    QComboBox* DayCombo() const { return cbDay; }
    // The three combos in the order of the locale's dates (tab order).
    QWidget* First() const { return TabChain()[0]; }
    QWidget* Second() const { return TabChain()[1]; }
    QWidget* Third() const { return TabChain()[2]; }

    // Binds the year combo to the shared model of the date's year list.
    void Show(const TPartialDate& date);
    bool Changed() const;
    // Writes the parts only when the user changed them; a typed year becomes
    // a value of the year list only when addMissing.
    void WriteTo(TPartialDate& date, bool addMissing) const;
    void Clear() { Empty(); }
    // Today's year, month and day (the year is made a value on saving).
    void SetToday() { SetFromToday(); }

signals:
    // Any change of the parts, by the user or by the screen's rules.
    void dateChanged();

private:
    static int NumberOf(const QComboBox* combo);

    std::unique_ptr<TLookupComboField> mYearField;
    int mShownMonth = 0;
    int mShownDay = 0;
};
