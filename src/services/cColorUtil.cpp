/*
 * Turns a colour value into six hexadecimal digits: 0x0000FF gives "FF0000".
 */
#include "services/cColorUtil.h"

QString TColorUtil::TColorToHex(std::uint32_t pColor)
{
    const auto part = [pColor](int shift) { return QStringLiteral("%1").arg((pColor >> shift) & 0xFF, 2, 16, QLatin1Char('0')); };
    return (part(0) + part(8) + part(16)).toUpper();
}
