/*
 * Converts pixel sizes between the 96 DPI design and a screen's DPI. Forms without a DPI ask
 * GetCurrentDPI on each call, so results follow the focused window from screen to screen.
 */
#include "services/DpiUtils.h"

#include "services/Errors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <limits>

int GetCurrentDPI()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return kDesignDPI;
    QScreen* screen = nullptr;
    if (QWindow* active = QGuiApplication::focusWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return kDesignDPI;
    const int dpi = qRound(screen->logicalDotsPerInch());
    return dpi > 0 ? dpi : kDesignDPI;
}

int ScaleByDPI(int value, int dpi)
{
    const qint64 product = qint64(value) * dpi;
    const qint64 half = kDesignDPI / 2;
    // Integer division cuts toward zero, so the half is added away from it: 3 at 144 DPI gives
    // (432 + 48) / 96 = 5, and -3 gives -5.
    const qint64 rounded = product >= 0 ? (product + half) / kDesignDPI : (product - half) / kDesignDPI;
    return static_cast<int>(rounded);
}

int ScaleByDPI(int value)
{
    return ScaleByDPI(value, GetCurrentDPI());
}

int DPIExtra(int value, int dpi)
{
    const double extra = std::nearbyint(double(value) * (double(dpi) / kDesignDPI - 1.0));
    if (extra < double(std::numeric_limits<int>::min()) || extra > double(std::numeric_limits<int>::max()))
        throw EAppError(QStringLiteral("Range check error"));
    return static_cast<int>(extra);
}

int DPIExtra(int value)
{
    return DPIExtra(value, GetCurrentDPI());
}

int UnscaleByDPI(int value, int dpi)
{
    if (dpi <= 0)
        return value;
    const qint64 numerator = qint64(value) * kDesignDPI;
    // The cut already rounds negative values up, so only a positive remainder adds one: 10 at 144
    // DPI is 960 / 144 = 6, then 7.
    qint64 quotient = numerator / dpi;
    if (numerator % dpi != 0 && numerator > 0)
        ++quotient;
    return static_cast<int>(quotient);
}

int UnscaleByDPI(int value)
{
    return UnscaleByDPI(value, GetCurrentDPI());
}
