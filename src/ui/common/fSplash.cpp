/*
 * Paints a frameless start-up window: a logo stretched over the whole area, with the version and
 * architecture texts on top. The base class owns the logo and refits it on each resize; the
 * derived class fixes the size, centres the window and fills in the texts when shown. The logo is
 * created first, so the later labels stack above it.
 */
#include "ui/common/fSplash.h"

#include "services/VersionInfo.h"
#include "ui/common/ProductLogo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {
QLabel* WhiteBoldLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont font(QStringLiteral("Segoe UI"));
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}
} // namespace

TfmSplashBase::TfmSplashBase(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmSplash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::gray);
    setPalette(pal);
    imLogo = new QLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setScaledContents(true);
}

void TfmSplashBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    imLogo->setGeometry(rect());
}

TfmSplash::TfmSplash(QWidget* parent)
    : TfmSplashBase(parent)
{
    resize(700, 280);
    imLogo->setPixmap(ProductLogoPixmap(QSize(700, 280)));
    laVersion = WhiteBoldLabel(this, QStringLiteral(".xx.xx"));
    laVersion->setObjectName(QStringLiteral("laVersion"));
    laVersion->move(560, 230);
    laArch = WhiteBoldLabel(this, QStringLiteral("64-bit"));
    laArch->setObjectName(QStringLiteral("laArch"));
    laArch->move(620, 230);
    laArch->hide();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = rect();
        // With an available area of 1920 x 1040 at 0,0 the centre is 959,519 and the window lands
        // at 610,380.
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
}

void TfmSplash::showEvent(QShowEvent* event)
{
    TfmSplashBase::showEvent(event);
    laVersion->setText(QStringLiteral(".") + GetShortVersion());
    // No layout manages this label, so it must be resized for the new text.
    laVersion->adjustSize();
    laArch->setVisible(true);
}
