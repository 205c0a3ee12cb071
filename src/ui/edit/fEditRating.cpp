/*
 * Shows a small frameless modal dialog in which one rating is set through a slider and a row of
 * stars that follow each other. OpenForm stores the start values, runs the dialog and reads the
 * result; the two bars get their values in showEvent, after the skin is applied. The slider holds
 * the value that counts: the stars are copied into it on mouse release, and done() takes the
 * rating from it. The mIgnoreEvents flag keeps a change made by code in one bar from being written
 * back to the other.
 */
#include "ui/edit/fEditRating.h"

#include "services/DpiUtils.h"
#include "ui/common/cAppSkins.h"
#include "ui/edit/frRating.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

bool TfmEditRating::OpenForm(QWidget* owner, const QPoint& position, int& rating)
{
    TfmEditRating form(owner);
    form.SetStart(rating, position);
    const int result = form.exec();
    rating = form.Rating();
    return result == QDialog::Accepted;
}

TfmEditRating::TfmEditRating(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), pnRating(new QWidget(this)),
      tbRatingStarSlider(new QSlider(Qt::Horizontal, pnRating)), tbRating(new TRatingStarsBar(pnRating)),
      pnOk(new QWidget(this)), btOk(new QPushButton(QStringLiteral("OK"), pnOk))
{
    setObjectName(QStringLiteral("fmEditRating"));
    setWindowTitle(QStringLiteral("Rating"));
    pnRating->setObjectName(QStringLiteral("pnRating"));
    tbRatingStarSlider->setObjectName(QStringLiteral("tbRatingStarSlider"));
    tbRating->setObjectName(QStringLiteral("tbRating"));
    pnOk->setObjectName(QStringLiteral("pnOk"));
    btOk->setObjectName(QStringLiteral("btOk"));
    resize(ScaleByDPI(230), ScaleByDPI(57));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(pnRating, 1);
    row->addWidget(pnOk);
    auto* bars = new QVBoxLayout(pnRating);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bars->addWidget(tbRating);
    bars->addWidget(tbRatingStarSlider);
    tbRatingStarSlider->setRange(kRatingMinimum, kRatingMaximum);
    tbRatingStarSlider->setPageStep(1);
    pnOk->setFixedWidth(ScaleByDPI(36));
    auto* okRow = new QVBoxLayout(pnOk);
    okRow->setContentsMargins(0, 0, 0, 0);
    okRow->addWidget(btOk);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &TfmEditRating::btOkClick);
    connect(tbRatingStarSlider, &QSlider::valueChanged, this, &TfmEditRating::tbRatingStarSliderChange);
    // A filter runs before the bar's own handler, so eventFilter reads the value the stars hold at
    // that moment.
    tbRating->installEventFilter(this);
    mIgnoreEvents = false;
}

QPoint TfmEditRating::PopupPosition(const QPoint& position, const QSize& size, const QRect& screen)
{
    QPoint at = position;
    // Touching the edge exactly still fits. On a screen 1920 wide, x 1900 with width 230 reaches
    // 2130, so the pop-up moves to x 1670.
    if (position.x() + size.width() > screen.x() + screen.width())
        at.setX(position.x() - size.width());
    if (position.y() + size.height() > screen.y() + screen.height())
        at.setY(position.y() - size.height());
    return at;
}

void TfmEditRating::SetStart(int rating, const QPoint& position)
{
    mRating = rating;
    mFormPos = position;
}

void TfmEditRating::showEvent(QShowEvent* event)
{
    TAppSkins::SetRatingSliderSkin(tbRatingStarSlider, tbRating);
    // Both bars go to 0 in silence; the slider is then set with the flag off, so its signal brings
    // the stars along. A negative rating means none and leaves both at the start position.
    mIgnoreEvents = true;
    tbRatingStarSlider->setValue(0);
    tbRating->setValue(0);
    mIgnoreEvents = false;
    if (mRating >= 0)
        tbRatingStarSlider->setValue(mRating);
    const QScreen* screen = QGuiApplication::screenAt(mFormPos);
    // A position outside every screen falls back to the primary one, and without any screen the
    // huge rectangle keeps PopupPosition from flipping.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    move(PopupPosition(mFormPos, size(), area));
    QDialog::showEvent(event);
}

void TfmEditRating::tbRatingStarSliderChange()
{
    if (mIgnoreEvents)
        return;
    mIgnoreEvents = true;
    tbRating->setValue(tbRatingStarSlider->value());
    mIgnoreEvents = false;
}

bool TfmEditRating::eventFilter(QObject* watched, QEvent* event)
{
    // Releasing the mouse on the stars moves the slider to them.
    if (watched == tbRating && event->type() == QEvent::MouseButtonRelease) {
        mIgnoreEvents = true;
        tbRatingStarSlider->setValue(tbRating->value());
        mIgnoreEvents = false;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmEditRating::btOkClick()
{
    accept();
}

void TfmEditRating::done(int result)
{
    // Whatever closes the pop-up, the rating is the stars slider's.
    mRating = tbRatingStarSlider->value();
    QDialog::done(result);
}
