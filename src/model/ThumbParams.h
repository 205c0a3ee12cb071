#pragma once
// The thumbnail parameters that every item answers; copied by value.
#include <QString>
#include <cstdint>

// The resampling filter of a thumbnail (stored as one byte).
enum class TThumbMethod : std::uint8_t {
    tmFastNoFilter = 0,       // nearest pixel
    tmSlowTriangleFilter = 1, // triangle (bilinear)
    tmHighQualityFilter = 2,  // Lanczos-3
};

struct TThumbParams {
    TThumbMethod Method = TThumbMethod::tmFastNoFilter;
    QString Watermark;          // empty: none
    std::int32_t Size = 150;    // target width; -1: no resampling when keeping the aspect
    std::int32_t Height = -1;   // target height; -1: the same as Size
    std::int32_t JpegQuality = 80;
    bool keepAspectRatio = true; // false: stretch to exactly Size by Height
    bool dropShadow = true;      // for the item views only
};
