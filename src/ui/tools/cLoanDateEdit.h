#pragma once
// A date box of the loan windows: the date with a calendar pop-up, a Today
// button and, where a date may be left open, a Clear button. A cleared box
// reads as 0 ("no date").
#include "services/DateUtils.h"

#include <QWidget>

class QDateEdit;
class QPushButton;

class TLoanDateEdit : public QWidget {
    Q_OBJECT
public:
    TLoanDateEdit(QWidget* parent, bool clearable);

    // The date without time; 0 when cleared.
    TDateTime Date() const;
    // 0 (or a value before the box's range) clears it.
    void SetDate(TDateTime value);
    bool IsCleared() const;
    void Clear();

    QDateEdit* Editor() const { return mEdit; }
    QPushButton* TodayButton() const { return mToday; }
    QPushButton* ClearButton() const { return mClear; }

signals:
    void dateChanged();

private:
    QDateEdit* mEdit = nullptr;
    QPushButton* mToday = nullptr;
    QPushButton* mClear = nullptr;
};
