/*
 * Builds, places and colours a row of letter labels and turns clicks on them into signals. Each
 * label carries its code as a dynamic property, which ties together lookup, painting and clicking.
 * Presence, selection and skin are only stored by their setters; Paint must run afterwards to
 * bring the labels in line and to decide which of them take clicks. Placement is separate and
 * follows the width of the left panel whenever that changes.
 */
#include "ui/main/cAlphabetBar.h"

#include "services/TextUtils.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace {
constexpr int kLabelTop = 2;
constexpr int kLabelHeight = 18;
// The label's top of 2 and height of 18 leave 2 pixels free below it.
constexpr int kBarHeight = 22;
} // namespace

TAlphabetBar::TAlphabetBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnAlphabetBar"));
    setFixedHeight(kBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mLeft = new QWidget(this);
    mLeft->setObjectName(QStringLiteral("pnAlphabetbarLeft"));
    layout->addWidget(mLeft, 1);
    // The filter tells the bar when the layout gives the left panel its width, which is the width
    // the labels are spread over.
    mLeft->installEventFilter(this);
}

// Later calls return at once, so a different text for "All" has no effect once the labels exist.
void TAlphabetBar::BuildLabels(const QString& allText)
{
    if (!mLabels.empty())
        return;
    auto make = [this](const QString& text, int code, const QString& name) {
        auto* label = new QLabel(text, mLeft);
        label->setObjectName(name);
        label->setProperty("letterCode", code);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
        label->setLineWidth(1);
        label->setAutoFillBackground(true);
        // A provisional place: LayoutLabels at the end of the build sets the real left edge and
        // width.
        label->setGeometry(0, kLabelTop, 25, kLabelHeight);
        label->installEventFilter(this);
        // Made after the bar was shown: shown by hand.
        label->show();
        mLabels.push_back(label);
    };
    make(allText, kAll, QStringLiteral("letter_all"));
    make(QStringLiteral("#"), kOther, QStringLiteral("letter__"));
    // The character's own value serves as the code, 65 to 90, which makes 28 labels with the two
    // above.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        make(QString(QLatin1Char(letter)), letter, QStringLiteral("letter_") + QLatin1Char(letter));
    LayoutLabels();
}

QLabel* TAlphabetBar::Label(int code) const
{
    for (QLabel* label : mLabels)
        if (label->property("letterCode").toInt() == code)
            return label;
    return nullptr;
}

// "batman" and "Batman" both give 66, "300" gives 35 and an empty text gives -1.
int TAlphabetBar::FirstLetterCode(const QString& text)
{
    if (text.isEmpty())
        return -1;
    // A character outside the basic plane takes two QChars; cutting after the first would hand
    // half a character to the conversion.
    const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QByteArray ascii = ConvertToUSASCII(text.left(length));
    const char first = ascii.isEmpty() ? '?' : ascii.at(0);
    const char upper = first >= 'a' && first <= 'z' ? char(first - 'a' + 'A') : first;
    return upper >= 'A' && upper <= 'Z' ? int(upper) : kOther;
}

// For a width of 700 and 28 labels, "All" is 26 wide and the others ideally 22.963. The second
// label starts at 28 and is rounded to 23, so the third starts at 53 while its ideal place is
// 52.963; that difference goes into the third width. Below a width of 50 the first width is
// negative before rounding, which LayoutLabels cuts to 0.
std::vector<TAlphabetBar::TGeometry> TAlphabetBar::LabelGeometry(int width, int count)
{
    std::vector<TGeometry> result;
    if (count <= 0)
        return result;
    result.reserve(std::size_t(count));
    const double all = width / 25.0 - 2;
    const double other = count > 1 ? (width - all) / double(count - 1) - 2 : 0;
    double ideal = 0;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const double own = i == 0 ? all : other;
        const int left = next;
        const int labelWidth = int(std::lround(own + (ideal - next)));
        result.push_back({left, labelWidth});
        ideal += own + 2;
        next = left + labelWidth + 2;
    }
    return result;
}

void TAlphabetBar::LayoutLabels()
{
    // Before the labels are built the count is 0 and the geometry empty, so an early resize does
    // nothing.
    const std::vector<TGeometry> geometry = LabelGeometry(mLeft->width(), int(mLabels.size()));
    for (std::size_t i = 0; i < mLabels.size(); ++i)
        mLabels[i]->setGeometry(geometry[i].left, kLabelTop, std::max(geometry[i].width, 0), kLabelHeight);
}

void TAlphabetBar::SetPresent(const std::array<bool, 128>& present)
{
    mPresent = present;
}

// "All" counts as present whatever the array holds. The range check also turns the -1 of an empty
// text into false.
bool TAlphabetBar::IsPresent(int code) const
{
    return code == kAll || (code >= 0 && code < 128 && mPresent[std::size_t(code)]);
}

// Selection wins over presence and skin: a selected label looks the same in all these cases.
TAlphabetBar::TColors TAlphabetBar::ColorsOf(bool present, bool selected, bool dark)
{
    if (selected)
        return {QColor(0, 0, 0), QColor(255, 255, 255), QColor(10, 112, 150)};
    const QColor light(191, 205, 219);
    const QColor grey(128, 128, 128);
    const QColor dim(99, 99, 99);
    if (dark)
        return present ? TColors{light, light, QColor(0, 0, 0)} : TColors{grey, dim, QColor(0, 0, 0)};
    return present ? TColors{grey, dim, QColor(255, 255, 255)} : TColors{light, light, QColor(255, 255, 255)};
}

void TAlphabetBar::Paint()
{
    for (QLabel* label : mLabels) {
        const int code = label->property("letterCode").toInt();
        const bool present = IsPresent(code);
        const TColors colors = ColorsOf(present, code == mSelected, mDark);
        if (label->font().bold() || label->font().italic()) {
            QFont font = label->font();
            font.setBold(false);
            font.setItalic(false);
            label->setFont(font);
        }
        // A new style sheet restyles the label: only when its colours change.
        const QString sheet = QStringLiteral("QLabel { color: %1; background-color: %2; border: 1px solid %3; }")
                                  .arg(colors.text.name(), colors.background.name(), colors.border.name());
        if (label->styleSheet() != sheet)
            label->setStyleSheet(sheet);
        label->setCursor(present ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The event filter reads this property. A label that was never painted lacks it, which
        // reads as false, so it takes no clicks.
        label->setProperty("clickable", present);
        label->raise();
        label->update();
    }
}

void TAlphabetBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutLabels();
}

bool TAlphabetBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mLeft && event->type() == QEvent::Resize) {
        LayoutLabels();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release that emits the signal is consumed; other buttons and labels that are not
        // clickable fall through to the default handling.
        if (label && mouse->button() == Qt::LeftButton && label->property("clickable").toBool()) {
            emit LetterClicked(label->property("letterCode").toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAlphabetBar::contextMenuEvent(QContextMenuEvent* event)
{
    emit MenuRequested(event->globalPos());
}
