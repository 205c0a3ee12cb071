#pragma once
// The editor of a date of which the day, or the day and the month, may be
// missing: a year combo (any text, entries supplied by the frame's user,
// usually the collection's year list), a month and a day combo (their
// numbers only), one-letter labels, a caption and a calendar button that
// drops down a month calendar. The combos follow the date order of the
// user's locale. Besides partial dates the frame reads and writes the short
// text form day-month-year ("12-5-2021", "-5-2021", "--2021").
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <vector>

class QCalendarWidget;
class QHBoxLayout;
class QLabel;
class TClickableImage;
class TLookupList;
class TPartialDate;

// A combo that reports when its drop-down closes (and, for the year, opens).
class TPartialDateCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;

signals:
    void popupOpening();
    void popupClosed();
};

class TfrmPartialDate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPartialDate(QWidget* owner = nullptr);
    ~TfrmPartialDate() override;

    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetFromKVXDate(const QString& text);
    QString GetKVXDate() const;
    void SetFromPartialDate(const TPartialDate& date);
    // The year becomes the year list's entry of the text shown (a typed year
    // the list lacks is added to it).
    void SetToPartialDate(TPartialDate& date);
    void SetFromToday();
    bool IsEmpty() const;
    void Empty();
    // The picker takes the frame's date when day, month and a year are set.
    void Reset();
    void SetEnabledSub(bool enabled);
    void PositionCalendarButton();
    // Makes room left of the caption (a batch check box takes its place).
    void MoveCaptionLeft(int pixels);
    // Fills the year combo from the list, latest year first.
    void FillYears(TLookupList* years);

    QColor Color() const;
    void SetColor(const QColor& color);
    QColor BorderColor() const;
    void SetBorderColor(const QColor& color);
    QColor DisabledColor() const;
    void SetDisabledColor(const QColor& color);
    QColor DisabledBorderColor() const;
    void SetDisabledBorderColor(const QColor& color);

    // The order of the parts in a short date format: 'y', 'm' and 'd' as
    // the combos are laid out (year first or last, day before or after month).
    static QString PartOrder(const QString& shortDateFormat);
    // Lays the combos out in the order of the format (the user's locale's
    // short date format when empty).
    void LayoutByDateFormat(const QString& shortDateFormat = QString());
    // The combos in the order they are laid out (the tab order).
    std::vector<QWidget*> TabChain() const;
    // Whether the picker is shown.
    bool PickerVisible() const;
    // Opens the picker at a point of the frame.
    void ShowPicker(const QPoint& at);
    // A date chosen in the picker: fills the combos and hides the picker.
    void PickerDateChosen(const QDate& date);

    QLabel* laPartialDate;
    QLabel* laYear;
    QLabel* laMonth;
    QLabel* laDay;
    TPartialDateCombo* cbYear;
    TPartialDateCombo* cbMonth;
    TPartialDateCombo* cbDay;
    TClickableImage* imCalendar;
    QCalendarWidget* dtPickerDev;
    // Where a batch check box goes: the start of the caption row.
    QHBoxLayout* CaptionRow() const { return mCaptionRow; }

signals:
    void OnDateChanged(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetYearText(const QString& year);
    void SelectNumber(QComboBox* combo, int number, int maximum);
    void ApplyColors();
    void DeleteInCombo(QComboBox* combo);
    void cbYearPropertiesPopup();
    void RaiseDateChanged();

    QHBoxLayout* mCaptionRow;
    QHBoxLayout* mComboRow;
    QString mFormat;
    QColor mColor, mBorderColor, mDisabledColor, mDisabledBorderColor;
};
