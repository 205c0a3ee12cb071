/*
 * Edits a date whose year, month and day may each be missing, as three editable combos with a
 * drop-down calendar. The combos' texts are the store of the date: the setters for text, partial
 * date, today and calendar day write them, and GetKVXDate, SetToPartialDate and IsEmpty read them
 * back. mFormat decides the order of the parts, which the layout and TabChain both derive through
 * PartOrder. Setting a text, a partial date or today sends nothing by itself; OnDateChanged comes
 * from RaiseDateChanged, called when a list closes, the calendar hides or a key is released, even
 * if the date is the same.
 */
#include "ui/edit/frPartialDate.h"

#include "model/cData.h"
#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "services/TextUtils.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/edit/fDataItemBase.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

constexpr int kKeyF4 = Qt::Key_F4;

// A whole number of a text piece; 0 for an empty piece or no number.
int PieceNumber(const QStringList& pieces, int index)
{
    // A text with fewer than three pieces is accepted; the parts it lacks count as 0, which the
    // callers treat as empty.
    if (index >= pieces.size())
        return 0;
    bool ok = false;
    const int value = pieces.at(index).trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString ColorCss(const QColor& color)
{
    // HexRgb writes #rrggbb, so a colour's transparency does not reach the style sheet.
    return color.name(QColor::HexRgb);
}

} // namespace

// --- TPartialDateCombo ---

void TPartialDateCombo::showPopup()
{
    // Sent before the list shows, so that cbYearPropertiesPopup can still prepare the view.
    emit popupOpening();
    QComboBox::showPopup();
}

void TPartialDateCombo::hidePopup()
{
    // The list is closed first and the signal follows on every call, whether or not an entry was
    // picked.
    QComboBox::hidePopup();
    emit popupClosed();
}

// --- TfrmPartialDate ---

TfrmPartialDate::TfrmPartialDate(QWidget* owner)
    : QWidget(owner), laPartialDate(new QLabel(this)), laYear(new QLabel(this)), laMonth(new QLabel(this)),
      laDay(new QLabel(this)), cbYear(new TPartialDateCombo(this)), cbMonth(new TPartialDateCombo(this)),
      cbDay(new TPartialDateCombo(this)), imCalendar(new TClickableImage(this)),
      dtPickerDev(new QCalendarWidget(this)), mCaptionRow(new QHBoxLayout), mComboRow(new QHBoxLayout)
{
    setObjectName(QStringLiteral("frmPartialDate"));
    laPartialDate->setObjectName(QStringLiteral("laPartialDate"));
    laYear->setObjectName(QStringLiteral("laYear"));
    laMonth->setObjectName(QStringLiteral("laMonth"));
    laDay->setObjectName(QStringLiteral("laDay"));
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    cbDay->setObjectName(QStringLiteral("cbDay"));
    imCalendar->setObjectName(QStringLiteral("imCalendar"));
    dtPickerDev->setObjectName(QStringLiteral("dtPickerDev"));

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    rows->addLayout(mCaptionRow);
    rows->addLayout(mComboRow);
    mCaptionRow->setContentsMargins(0, 0, 0, 0);
    mCaptionRow->setSpacing(3);
    mComboRow->setContentsMargins(0, 0, 0, 0);
    mComboRow->setSpacing(2);
    mCaptionRow->addWidget(laPartialDate);
    // The stretch keeps the caption, and the calendar button inserted after it, at the left edge.
    mCaptionRow->addStretch(1);
    laPartialDate->setCursor(Qt::PointingHandCursor);
    laPartialDate->setBuddy(cbYear);
    laPartialDate->hide();

    // The calendar picture of the look, when the program has it.
    const bool dark = TAppSkins::GetSkinType() == kSkinDark;
    const QString icon = TAppSkins::IconsFolder()
                         + (dark ? QStringLiteral("datepicker-dark.png") : QStringLiteral("datepicker-light.png"));
    // Without the program's own picture the icon theme's calendar is used.
    if (QFileInfo::exists(icon))
        imCalendar->setPixmap(QPixmap(icon).scaled(14, 14, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imCalendar->setPixmap(QIcon::fromTheme(QStringLiteral("x-office-calendar")).pixmap(14, 14));
    imCalendar->setFixedSize(14, 14);
    imCalendar->setCursor(Qt::PointingHandCursor);

    laYear->setText(LangText(QStringLiteral("strLetterYear"), QStringLiteral("Y")));
    laMonth->setText(LangText(QStringLiteral("strLetterMonth"), QStringLiteral("M")));
    laDay->setText(LangText(QStringLiteral("strLetterDay"), QStringLiteral("D")));
    imCalendar->setToolTip(LangText(QStringLiteral("strPickDate"), QStringLiteral("Pick a date")));

    cbYear->setEditable(true);
    cbYear->setInsertPolicy(QComboBox::NoInsert);
    cbYear->setMaxVisibleItems(15);
    cbYear->setMinimumContentsLength(5);
    // Month and day take only their numbers; typing keeps a caret for Delete.
    for (auto [combo, last, visibleRows] : {std::tuple{cbMonth, 12, 12}, std::tuple{cbDay, 31, 15}}) {
        combo->setEditable(true);
        // NoInsert keeps Enter from adding a row; SelectNumber relies on row n - 1 holding the
        // number n.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(visibleRows);
        combo->setMinimumContentsLength(2);
        combo->lineEdit()->setValidator(new QIntValidator(1, last, combo));
        for (int number = 1; number <= last; ++number)
            combo->addItem(QString::asprintf("%d", number));
        // The first item added to an empty combo becomes the current one, so without this a new
        // frame would show 1 for month and day.
        combo->setCurrentIndex(-1);
    }
    for (QComboBox* combo : {static_cast<QComboBox*>(cbYear), static_cast<QComboBox*>(cbMonth),
                             static_cast<QComboBox*>(cbDay)}) {
        // Both the combo and its inner edit are watched; eventFilter maps the edit back to its
        // combo and tells the two apart where a key must count once.
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
        connect(static_cast<TPartialDateCombo*>(combo), &TPartialDateCombo::popupClosed, this,
                &TfrmPartialDate::RaiseDateChanged);
    }
    connect(cbYear, &TPartialDateCombo::popupOpening, this, &TfrmPartialDate::cbYearPropertiesPopup);

    // The picker: a month calendar dropped down at the mouse.
    dtPickerDev->setWindowFlags(Qt::Popup);
    dtPickerDev->setSelectedDate(QDate::currentDate());
    dtPickerDev->hide();
    dtPickerDev->installEventFilter(this);
    connect(dtPickerDev, &QCalendarWidget::clicked, this, &TfrmPartialDate::PickerDateChosen);
    connect(dtPickerDev, &QCalendarWidget::activated, this, &TfrmPartialDate::PickerDateChosen);
    // ShowPicker expects a point in the frame's coordinates and maps it back to the screen.
    const auto open = [this] { ShowPicker(mapFromGlobal(QCursor::pos())); };
    connect(imCalendar, &TClickableImage::clicked, this, open);
    // The caption is a plain QLabel without a click signal, so eventFilter picks up its mouse
    // release.
    laPartialDate->installEventFilter(this);

    LayoutByDateFormat();
}

// The child widgets are deleted by the QWidget base destructor, after this body has run, so
// filters and connections to this class have to be removed here.
TfrmPartialDate::~TfrmPartialDate()
{
    // The parts hide as the frame goes (a combo closes its list, the picker
    // hides): no date the user chose, and no frame left to tell.
    dtPickerDev->removeEventFilter(this);
    dtPickerDev->disconnect(this);
    laPartialDate->removeEventFilter(this);
    for (QComboBox* combo : {static_cast<QComboBox*>(cbYear), static_cast<QComboBox*>(cbMonth),
                             static_cast<QComboBox*>(cbDay)}) {
        combo->removeEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->removeEventFilter(this);
        combo->disconnect(this);
    }
}

// --- Layout ---

QString TfrmPartialDate::PartOrder(const QString& shortDateFormat)
{
    // Only the order of the first d and m and a leading y matter. "dd.MM.yyyy" has d at 0 and m at
    // 3 and gives "dmy"; "M/d/yyyy" gives "mdy"; "yyyy-MM-dd" starts with y and gives "ymd". A
    // format that lacks a letter still yields all three parts, so no combo drops out of the
    // layout.
    const QString format = shortDateFormat.toLower();
    const qsizetype dayAt = format.indexOf(QLatin1Char('d'));
    const qsizetype monthAt = format.indexOf(QLatin1Char('m'));
    const bool dayFirst = dayAt >= 0 && (monthAt < 0 || dayAt < monthAt);
    const QString group = dayFirst ? QStringLiteral("dm") : QStringLiteral("md");
    return format.startsWith(QLatin1Char('y')) ? QStringLiteral("y") + group : group + QStringLiteral("y");
}

void TfrmPartialDate::LayoutByDateFormat(const QString& shortDateFormat)
{
    // Set before anything else, because TabChain below reads mFormat. An empty format means the
    // short date format of the default locale.
    mFormat = shortDateFormat.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat) : shortDateFormat;
    // Takes out all items, the old stretch included, so repeated calls don't pile up. Deleting a
    // layout item leaves its widget alive, as the frame still owns it.
    while (QLayoutItem* item = mComboRow->takeAt(0))
        delete item;
    QWidget* previous = nullptr;
    for (const QChar part : PartOrder(mFormat)) {
        QLabel* label = part == QLatin1Char('y') ? laYear : part == QLatin1Char('m') ? laMonth : laDay;
        QComboBox* combo = part == QLatin1Char('y') ? static_cast<QComboBox*>(cbYear)
                           : part == QLatin1Char('m') ? static_cast<QComboBox*>(cbMonth)
                                                      : static_cast<QComboBox*>(cbDay);
        mComboRow->addWidget(label);
        mComboRow->addWidget(combo, part == QLatin1Char('y') ? 3 : 2);
        // Tab follows the visible order, each combo being linked to the one before it.
        if (previous)
            setTabOrder(previous, combo);
        previous = combo;
    }
    // Has to stay the last item: PositionCalendarButton inserts just before it.
    mComboRow->addStretch(0);
    // Focus given to the frame goes to the leftmost part, the day for "dmy".
    setFocusProxy(static_cast<QComboBox*>(TabChain().front()));
    PositionCalendarButton();
}

std::vector<QWidget*> TfrmPartialDate::TabChain() const
{
    std::vector<QWidget*> chain;
    for (const QChar part : PartOrder(mFormat))
        chain.push_back(part == QLatin1Char('y') ? static_cast<QWidget*>(cbYear)
                        : part == QLatin1Char('m') ? static_cast<QWidget*>(cbMonth)
                                                   : static_cast<QWidget*>(cbDay));
    return chain;
}

// An empty caption hides the label and sends the calendar button to the end of the combos. The
// label's text must be set before PositionCalendarButton, which decides by it.
void TfrmPartialDate::SetCaption(const QString& caption)
{
    LayoutByDateFormat(mFormat);
    QFont font = parentWidget() ? parentWidget()->font() : laPartialDate->font();
    font.setBold(true);
    laPartialDate->setFont(font);
    QPalette palette = laPartialDate->palette();
    palette.setColor(QPalette::WindowText, TAppSkins::GetTextColor());
    laPartialDate->setPalette(palette);
    laPartialDate->setText(caption);
    laPartialDate->setVisible(!caption.isEmpty());
    PositionCalendarButton();
}

QString TfrmPartialDate::Caption() const
{
    return laPartialDate->text();
}

void TfrmPartialDate::PositionCalendarButton()
{
    // Beside the caption; without one, at the end of the combos.
    mCaptionRow->removeWidget(imCalendar);
    // The button sits in one row at most; removing it from the row that doesn't hold it has no
    // effect.
    mComboRow->removeWidget(imCalendar);
    // The combo row holds three labels, three combos and the stretch, so count() - 1 is 6, the
    // place between the last combo and the stretch.
    if (!laPartialDate->text().isEmpty())
        mCaptionRow->insertWidget(mCaptionRow->indexOf(laPartialDate) + 1, imCalendar);
    else
        mComboRow->insertWidget(mComboRow->count() - 1, imCalendar);
    imCalendar->show();
}

// A positive number widens the left margin and so pushes the caption's text to the right. Calls
// add up: 4 and then 4 again makes 8 more pixels.
void TfrmPartialDate::MoveCaptionLeft(int pixels)
{
    QMargins margins = laPartialDate->contentsMargins();
    margins.setLeft(margins.left() + pixels);
    laPartialDate->setContentsMargins(margins);
}

// Refills the year list while keeping the year on show, even one the new list doesn't have. A null
// list leaves no entries to choose from.
void TfrmPartialDate::FillYears(TLookupList* years)
{
    TLookupListEntries entries;
    if (years)
        years->ListAll(entries, true, 0);
    // Latest year first.
    std::stable_sort(entries.begin(), entries.end(), [](const TLookupListEntry& a, const TLookupListEntry& b) {
        // Texts that are no number count as 0 and so go behind the years: 1999, 2020 and "unknown"
        // come out as 2020, 1999, "unknown".
        return a.text.toInt() > b.text.toInt();
    });
    // Read before the refill and put back after it, as filling the combo may change its text.
    const QString text = cbYear->currentText();
    TfmDataItemBase::FillTcxCombo(cbYear, entries);
    SetYearText(text);
}

// --- The text form ---

void TfrmPartialDate::SetFromKVXDate(const QString& text)
{
    // The text is day, month, year whatever order the combos have: "15-3-2020" selects day 15 and
    // month 3 and sets year 2020. Each part is checked alone, so 31-2 is taken as it stands, while
    // a month of 13 leaves the month empty.
    const QStringList pieces = SplitByChar(text, QLatin1Char('-'));
    const int day = PieceNumber(pieces, 0);
    const int month = PieceNumber(pieces, 1);
    const int year = PieceNumber(pieces, 2);
    SetYearText(year != 0 ? QString::asprintf("%d", year) : QString());
    SelectNumber(cbMonth, month, 12);
    SelectNumber(cbDay, day, 31);
}

QString TfrmPartialDate::GetKVXDate() const
{
    // Without this check an empty frame would give "--". Missing parts stay as empty pieces, so a
    // year alone gives "--2020".
    if (IsEmpty())
        return QString();
    return QStringLiteral("%1-%2-%3").arg(cbDay->currentText(), cbMonth->currentText(), cbYear->currentText());
}

void TfrmPartialDate::SetYearText(const QString& year)
{
    // A year that isn't in the list gets index -1 and is shown as typed text. The text has to
    // follow setCurrentIndex, which rewrites the edit.
    const int index = year.isEmpty() ? -1 : cbYear->findText(year, Qt::MatchFixedString);
    cbYear->setCurrentIndex(index);
    if (index < 0)
        cbYear->setEditText(year);
}

void TfrmPartialDate::SelectNumber(QComboBox* combo, int number, int maximum)
{
    // Cleared first, so a number outside 1 to maximum, 0 included, leaves the combo empty.
    // Otherwise the row is the number less one: 3 is in row 2.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
    if (number >= 1 && number <= maximum)
        combo->setCurrentIndex(number - 1);
}

// --- Partial dates ---

void TfrmPartialDate::SetFromPartialDate(const TPartialDate& date)
{
    // The year travels as a pick-list item, not as a number, while month and day are plain numbers
    // with 0 for a missing one.
    auto* year = static_cast<TLookupItem*>(date.Year());
    TfmDataItemBase::setTcxComboFromLookupItem(cbYear, year);
    SelectNumber(cbMonth, date.Month(), 12);
    SelectNumber(cbDay, date.Day(), 31);
}

void TfrmPartialDate::SetToPartialDate(TPartialDate& date)
{
    auto* years = dynamic_cast<TLookupList*>(date.YearList());
    date.SetYear(TfmDataItemBase::getLookupItemFromTcxCombo(cbYear, years));
    // An empty text converts to 0, which SetFromPartialDate shows as an empty combo again.
    date.SetMonth(cbMonth->currentText().toInt());
    date.SetDay(cbDay->currentText().toInt());
}

void TfrmPartialDate::SetFromToday()
{
    const QDate today = QDate::currentDate();
    const QString year = today.toString(QStringLiteral("yyyy"));
    SetYearText(year.toInt() > 0 ? year : QString());
    SelectNumber(cbMonth, today.month(), 12);
    SelectNumber(cbDay, today.day(), 31);
}

bool TfrmPartialDate::IsEmpty() const
{
    // One filled part is enough to make the date count as not empty; blanks alone don't.
    return cbYear->currentText().trimmed().isEmpty() && cbMonth->currentText().trimmed().isEmpty()
           && cbDay->currentText().trimmed().isEmpty();
}

void TfrmPartialDate::Empty()
{
    cbYear->setCurrentIndex(-1);
    cbYear->clearEditText();
    SelectNumber(cbMonth, 0, 12);
    SelectNumber(cbDay, 0, 31);
}

void TfrmPartialDate::Reset()
{
    // An empty part reads as 0, which makes no valid day, so an incomplete date falls back to
    // today as well.
    const QDate date(cbYear->currentText().toInt(), cbMonth->currentText().toInt(), cbDay->currentText().toInt());
    // Parts that name no calendar day (31 February) leave the picker at today.
    dtPickerDev->setSelectedDate(cbYear->currentText().toInt() > 0 && date.isValid() ? date : QDate::currentDate());
}

void TfrmPartialDate::SetEnabledSub(bool enabled)
{
    // The parts, not the frame: a batch check box in the caption row stays usable.
    for (QWidget* part : std::initializer_list<QWidget*>{cbYear, cbMonth, cbDay, imCalendar, laPartialDate, laYear,
                                                         laMonth, laDay})
        part->setEnabled(enabled);
    // If the calendar is open, its hiding sends OnDateChanged through eventFilter.
    if (!enabled)
        dtPickerDev->hide();
}

// --- Picker ---

bool TfrmPartialDate::PickerVisible() const
{
    return dtPickerDev->isVisible();
}

// Opens the calendar at a point in the frame's coordinates. The day combo's enabled state stands
// for the whole frame, as SetEnabledSub switches the parts together.
void TfrmPartialDate::ShowPicker(const QPoint& at)
{
    if (!cbDay->isEnabled())
        return;
    // Only with all three parts filled does the calendar move to their date; otherwise it keeps
    // the day it last had selected.
    if (!cbDay->currentText().isEmpty() && !cbMonth->currentText().isEmpty() && cbYear->currentText().toInt() > 0)
        Reset();
    cbDay->setFocus(Qt::OtherFocusReason);
    dtPickerDev->move(mapToGlobal(at));
    dtPickerDev->show();
    dtPickerDev->setFocus(Qt::PopupFocusReason);
}

// Connected to both clicked and activated, so one choice may arrive twice. The second run writes
// the same parts, and hiding a hidden calendar sends no further event.
void TfrmPartialDate::PickerDateChosen(const QDate& date)
{
    if (!date.isValid())
        return;
    const QString year = date.toString(QStringLiteral("yyyy"));
    SetYearText(year.toInt() > 0 ? year : QString());
    SelectNumber(cbMonth, date.month(), 12);
    SelectNumber(cbDay, date.day(), 31);
    // Has to come last: the Hide event sends OnDateChanged, and its receivers must find the new
    // date in the combos.
    dtPickerDev->hide();
}

void TfrmPartialDate::cbYearPropertiesPopup()
{
    // An empty year opens its list at the current year.
    if (!cbYear->currentText().isEmpty())
        return;
    // Only the view's current row is moved, not the combo's index, so the year stays empty unless
    // the user picks one. If the list lacks the current year nothing happens.
    const int index = cbYear->findText(QDate::currentDate().toString(QStringLiteral("yyyy")));
    if (index >= 0 && cbYear->view())
        cbYear->view()->setCurrentIndex(cbYear->model()->index(index, 0));
}

void TfrmPartialDate::RaiseDateChanged()
{
    emit OnDateChanged(this);
}

// --- Keys ---

void TfrmPartialDate::DeleteInCombo(QComboBox* combo)
{
    // Does the work of the Delete key for month and day, keeping list row and text in step. It
    // sends no signal; that comes with the key's release.
    QLineEdit* edit = combo->lineEdit();
    if (!edit)
        return;
    // Any selection, even of one digit, empties the whole combo.
    if (edit->hasSelectedText()) {
        combo->setCurrentIndex(-1);
        combo->clearEditText();
        return;
    }
    const int caret = edit->cursorPosition();
    QString text = edit->text();
    if (caret < text.size()) {
        text.remove(caret, 1);
        // The remaining text is looked up again: "12" with the caret at 0 becomes "2", which
        // selects row 1. A text without a row is kept as typed.
        const int index = text.isEmpty() ? -1 : combo->findText(text);
        combo->setCurrentIndex(index);
        if (index < 0)
            combo->setEditText(text);
        // Setting the index or text moves the caret to the end, so it is put back where the digit
        // was removed.
        edit->setCursorPosition(caret);
    }
}

bool TfrmPartialDate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dtPickerDev) {
        // Covers every way the calendar closes: a day chosen, a click outside, or the frame being
        // disabled.
        if (event->type() == QEvent::Hide)
            RaiseDateChanged();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == laPartialDate) {
        // The position is relative to the label and is mapped to the frame, as ShowPicker expects.
        if (event->type() == QEvent::MouseButtonRelease && laPartialDate->isEnabled())
            ShowPicker(laPartialDate->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
        return QWidget::eventFilter(watched, event);
    }
    // From here on combo is the part concerned, whether the event came to the combo itself or to
    // its inner edit; other objects are passed on.
    QComboBox* combo = qobject_cast<QComboBox*>(watched);
    if (!combo)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            combo = qobject_cast<QComboBox*>(edit->parentWidget());
    if (!combo || (combo != cbYear && combo != cbMonth && combo != cbDay))
        return QWidget::eventFilter(watched, event);
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The comparison is true for the year with a release and for month and day with a press, so
    // today is filled in once per keystroke.
    if (key == kKeyF4) {
        // Day and month act on the key going down, the year on its release.
        if ((combo == cbYear) == release)
            SetFromToday();
        // Comes after SetFromToday, so that for the year, too, receivers read today's date.
        if (release && combo == watched)
            RaiseDateChanged();
        // Both press and release are swallowed, since a QComboBox would open its list on F4.
        return true;
    }
    // The press is swallowed so that the combo doesn't delete a second character; the year keeps
    // the normal Delete.
    if (press && key == Qt::Key_Delete && combo != cbYear) {
        DeleteInCombo(combo);
        return true;
    }
    // Every key tells the frame's user once: on its release at the combo.
    if (release && combo == watched)
        RaiseDateChanged();
    return QWidget::eventFilter(watched, event);
}

// --- Colours ---

QColor TfrmPartialDate::Color() const { return mColor; }
QColor TfrmPartialDate::BorderColor() const { return mBorderColor; }
QColor TfrmPartialDate::DisabledColor() const { return mDisabledColor; }
QColor TfrmPartialDate::DisabledBorderColor() const { return mDisabledBorderColor; }

// Like the other three colour setters it rebuilds the whole style sheet, so they may be called in
// any order.
void TfrmPartialDate::SetColor(const QColor& color)
{
    mColor = color;
    ApplyColors();
}

void TfrmPartialDate::SetBorderColor(const QColor& color)
{
    mBorderColor = color;
    ApplyColors();
}

void TfrmPartialDate::SetDisabledColor(const QColor& color)
{
    mDisabledColor = color;
    ApplyColors();
}

void TfrmPartialDate::SetDisabledBorderColor(const QColor& color)
{
    mDisabledBorderColor = color;
    ApplyColors();
}

// Turns the four colours into one style sheet for all three combos. An invalid colour adds
// nothing, so with none set the sheet is empty and the combos keep their normal look.
void TfrmPartialDate::ApplyColors()
{
    QString css;
    // Appends one rule to css. A white fill with no border colour gives "QComboBox { background:
    // #ffffff; }".
    const auto rule = [&css](const QString& selector, const QColor& fill, const QColor& border) {
        if (!fill.isValid() && !border.isValid())
            return;
        css += selector + QStringLiteral(" {");
        if (fill.isValid())
            css += QStringLiteral(" background: %1;").arg(ColorCss(fill));
        if (border.isValid())
            css += QStringLiteral(" border: 1px solid %1;").arg(ColorCss(border));
        css += QStringLiteral(" }\n");
    };
    // The plain rule also matches disabled combos, so a disabled colour that isn't set falls back
    // to the normal one; the more specific :disabled rule wins where both are set.
    rule(QStringLiteral("QComboBox"), mColor, mBorderColor);
    rule(QStringLiteral("QComboBox:disabled"), mDisabledColor, mDisabledBorderColor);
    for (QComboBox* combo : {static_cast<QComboBox*>(cbYear), static_cast<QComboBox*>(cbMonth),
                             static_cast<QComboBox*>(cbDay)})
        combo->setStyleSheet(css);
}
