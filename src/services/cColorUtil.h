#pragma once
// Colour texts for generated HTML.
#include <QString>
#include <cstdint>

class TColorUtil {
public:
    TColorUtil() = delete;
    // "RRGGBB" from a colour value that holds red in its lowest byte, green
    // in the second and blue in the third.
    static QString TColorToHex(std::uint32_t pColor);
};
