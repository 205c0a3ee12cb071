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
    qint64 quotient = numerator / dpi;
    if (numerator % dpi != 0 && numerator > 0)
        ++quotient;
    return static_cast<int>(quotient);
}

int UnscaleByDPI(int value)
{
    return UnscaleByDPI(value, GetCurrentDPI());
}

QString FormatMessageTemplate(const QString& messageTemplate, const QVariantList& arguments)
{
    QString text = messageTemplate;
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    const auto mismatch = [&] {
        return EAppError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(messageTemplate));
    };
    QString result;
    result.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            result.append(c);
            continue;
        }
        if (i + 1 >= text.size())
            throw mismatch();
        const QChar kind = text.at(++i);
        if (kind == QLatin1Char('%')) {
            result.append(kind);
            continue;
        }
        if (next >= arguments.size())
            throw mismatch();
        const QVariant& argument = arguments.at(next++);
        if (kind == QLatin1Char('s')) {
            result.append(argument.toString());
        } else if (kind == QLatin1Char('d')) {
            bool ok = false;
            const qlonglong number = argument.toLongLong(&ok);
            if (!ok || argument.typeId() == QMetaType::QString)
                throw mismatch();
            result.append(QString::number(number));
        } else {
            throw mismatch();
        }
    }
    return result;
}

QString FormatMessageText(const QString& messageTemplate)
{
    return FormatMessageTemplate(messageTemplate, {});
}
