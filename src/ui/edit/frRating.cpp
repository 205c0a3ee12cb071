/*
 * Shows a rating as a row of stars above a plain slider and keeps the two at the same value. The
 * stars bar works out a value from the mouse position itself and paints that many stars lit, from
 * pictures held as properties or from a drawn shape. Each bar's change handler copies its value to
 * the other bar and then emits a single OnRatingChanged; mIgnoreEvents is raised during the copy
 * so that the other handler returns at once. SetRating raises the same flag to change both bars
 * without a signal.
 */
#include "ui/edit/frRating.h"

#include "ui/common/cAppSkins.h"

#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

QPainterPath StarPath(const QRectF& box)
{
    // Ten points alternate between the outer and the inner radius, 36 degrees apart. Screen y
    // grows downwards, so starting at -90 degrees puts the first tip at the top; the next point is
    // an inner corner at -54 degrees.
    QPainterPath path;
    const QPointF centre = box.center();
    const double outer = std::min(box.width(), box.height()) / 2.0;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace

// --- TRatingStarsBar ---

TRatingStarsBar::TRatingStarsBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(kRatingMinimum, kRatingMaximum);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setPageStep(1);
    setMinimumHeight(20);
}

void TRatingStarsBar::SetSliderColors(const QColor& track, const QColor& completed)
{
    mTrack = track;
    mCompleted = completed;
    update();
}

int TRatingStarsBar::PositionAt(int x) const
{
    const int stars = maximum() - minimum();
    if (stars <= 0 || width() <= 0)
        return minimum();
    // Rounding up makes a touched part of a star count as the whole star: with 200 pixels and ten
    // stars each is 20 wide, so x = 21 gives 2 and x = 150 gives 8. Only x = 0 or less gives the
    // minimum. The clamp covers drags that leave the bar on either side.
    const double each = double(width()) / stars;
    return std::clamp(minimum() + int(std::ceil(x / each)), minimum(), maximum());
}

void TRatingStarsBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int stars = maximum() - minimum();
    if (stars <= 0)
        return;
    const double each = double(width()) / stars;
    const QImage on = property("starOn").value<QImage>();
    const QImage off = property("starOff").value<QImage>();
    const int lit = value() - minimum();
    for (int i = 0; i < stars; ++i) {
        // A star is centred in its slot and 2 pixels smaller than the slot's shorter side: a slot
        // of 15 by 20 gives a star of 13, the first at x = 1, y = 3.5.
        const double side = std::min(each, double(height())) - 2;
        const QRectF box(i * each + (each - side) / 2, (height() - side) / 2, side, side);
        const bool isLit = i < lit;
        const QImage& picture = isLit ? on : off;
        if (!picture.isNull()) {
            // Pictures are faded while the bar is disabled; the drawn stars show that state
            // through the colours the frame passes to SetSliderColors.
            painter.setOpacity(isEnabled() ? 1.0 : 0.4);
            painter.drawImage(box, picture);
            continue;
        }
        painter.setPen(QPen(mCompleted.darker(130), 1));
        painter.setBrush(isLit ? mCompleted : mTrack);
        painter.drawPath(StarPath(box));
    }
}

void TRatingStarsBar::mousePressEvent(QMouseEvent* event)
{
    // A left press is kept from QSlider, so the base class starts no handle drag of its own;
    // mouseMoveEvent does the dragging with the same position rule.
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // A click lights the stars up to the one under the mouse.
    setValue(PositionAt(event->position().toPoint().x()));
    event->accept();
}

void TRatingStarsBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        setValue(PositionAt(event->position().toPoint().x()));
        event->accept();
        return;
    }
    QSlider::mouseMoveEvent(event);
}

// --- TfrmRating ---

TfrmRating::TfrmRating(QWidget* owner)
    : QWidget(owner), gbMyRating(new QGroupBox(this)), tbRatingStars(new TRatingStarsBar(gbMyRating)),
      tbRatingSlider(new QSlider(Qt::Horizontal, gbMyRating))
{
    setObjectName(QStringLiteral("frmRating"));
    gbMyRating->setObjectName(QStringLiteral("gbMyRating"));
    tbRatingStars->setObjectName(QStringLiteral("tbRatingStars"));
    tbRatingSlider->setObjectName(QStringLiteral("tbRatingSlider"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(gbMyRating);
    auto* bars = new QVBoxLayout(gbMyRating);
    bars->setContentsMargins(4, 4, 4, 4);
    bars->setSpacing(2);
    bars->addWidget(tbRatingStars);
    bars->addWidget(tbRatingSlider);
    tbRatingStars->setMinimumWidth(150);
    tbRatingSlider->setRange(kRatingMinimum, kRatingMaximum);
    tbRatingSlider->setPageStep(1);
    tbRatingSlider->setTickPosition(QSlider::NoTicks);
    TAppSkins::SetRatingSliderSkin(tbRatingSlider, tbRatingStars);
    for (QSlider* bar : {static_cast<QSlider*>(tbRatingStars), tbRatingSlider})
        bar->installEventFilter(this);
    // Connected after the ranges and the skin are set, so the setup above does not reach the
    // handlers.
    connect(tbRatingSlider, &QSlider::valueChanged, this, &TfrmRating::tbRatingSliderChange);
    connect(tbRatingStars, &QSlider::valueChanged, this, &TfrmRating::tbRatingStarsChange);
    setFocusProxy(tbRatingStars);
    mAllowScroll = true;
}

int TfrmRating::Rating() const
{
    return tbRatingStars->value();
}

void TfrmRating::SetRating(int rating)
{
    if (rating < 0)
        return;
    mIgnoreEvents = true;
    tbRatingStars->setValue(rating);
    // The value is read back from the stars because QSlider limits it to its range: a rating of 15
    // leaves both bars at 10.
    tbRatingSlider->setValue(tbRatingStars->value());
    mIgnoreEvents = false;
}

QString TfrmRating::Caption() const
{
    return gbMyRating->title();
}

void TfrmRating::SetCaption(const QString& caption)
{
    gbMyRating->setTitle(caption);
}

void TfrmRating::tbRatingSliderChange()
{
    if (mIgnoreEvents)
        return;
    mIgnoreEvents = true;
    tbRatingStars->setValue(tbRatingSlider->value());
    mIgnoreEvents = false;
    emit OnRatingChanged(this);
}

void TfrmRating::tbRatingStarsChange()
{
    if (mIgnoreEvents)
        return;
    mIgnoreEvents = true;
    tbRatingSlider->setValue(tbRatingStars->value());
    mIgnoreEvents = false;
    emit OnRatingChanged(this);
}

bool TfrmRating::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel moves the bars only where the frame allows it (a scrolling
    // page must not change a rating on its way past).
    if (event->type() == QEvent::Wheel && !mAllowScroll)
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmRating::EnableSliders()
{
    // Only the colours and the enabled state come back; a rating cleared by DisableSliders stays
    // at the minimum until it is set again.
    tbRatingStars->SetSliderColors(QColor(0xFF, 0xFF, 0xFF), QColor(0x96, 0x70, 0x0A));
    tbRatingStars->setEnabled(true);
    tbRatingSlider->setEnabled(true);
}

void TfrmRating::DisableSliders()
{
    // This change is reported: from a rating of 7 the stars' handler takes the slider to 0 as well
    // and emits OnRatingChanged once, and the slider's own setValue below then changes nothing.
    // From 0 there is no signal.
    tbRatingStars->setValue(tbRatingSlider->minimum());
    const QColor clear = TAppSkins::GetClearFieldColor();
    tbRatingStars->SetSliderColors(clear, clear);
    tbRatingStars->setEnabled(false);
    tbRatingSlider->setValue(tbRatingSlider->minimum());
    tbRatingSlider->setEnabled(false);
}

void TfrmRating::ResetSliders()
{
    // Unlike SetRating, this is not silent: a slider that leaves another value runs its handler,
    // which emits OnRatingChanged.
    tbRatingSlider->setValue(tbRatingSlider->minimum());
    // The stars follow through the slider's change, unless it already was there.
    if (tbRatingStars->value() != tbRatingSlider->value()) {
        mIgnoreEvents = true;
        tbRatingStars->setValue(tbRatingSlider->value());
        mIgnoreEvents = false;
    }
}

bool TfrmRating::IsMin() const
{
    return tbRatingStars->value() == tbRatingStars->minimum();
}

void TfrmRating::SetColors(const QColor& fill, const QColor& border)
{
    mBorder = border;
    // The selector uses the object name given in the constructor, so the rule reaches this group
    // box and not the widgets inside it. Changing that name would lose the colours.
    gbMyRating->setStyleSheet(QStringLiteral("QGroupBox#gbMyRating { background: %1; border: 1px solid %2; }")
                                  .arg(fill.name(), border.name()));
}
