#pragma once
// Small operations on image files and decoded images: turning and mirroring
// a file (losslessly for JPEG, or by its camera orientation tag alone), the
// picture size read from the file's header, and bringing a picture that a
// camera stored sideways upright.
#include <QString>
#include <cstdint>

namespace vips {
class VImage;
}

class TImageTools {
public:
    // Each works on the file in place and answers the file's camera
    // orientation after the operation, or 1.
    static std::int32_t FlipHorizontal(const QString& pInputFilename, bool pDoEXIFFlip);
    static std::int32_t FlipVertical(const QString& pInputFilename, bool pDoEXIFFlip);
    static std::int32_t RotateLeft(const QString& pInputFilename, bool pDoEXIFRotate);
    static std::int32_t RotateRight(const QString& pInputFilename, bool pDoEXIFRotate);

    // The size from the file's header, without decoding; 1 when the file is
    // missing or unreadable. With compensation, a picture stored turned by a
    // quarter (orientation 5 to 8) answers its upright size.
    static std::int32_t GetImageHeight(const QString& pInputFilename, bool pCompensateForEXIF);
    static std::int32_t GetImageWidth(const QString& pInputFilename, bool pCompensateForEXIF);
};

class TExifOrientate {
public:
    // The image's camera orientation, 0 when it carries none.
    static int Orientation(const vips::VImage& image);
    // Turns and mirrors the picture upright by its own orientation; the tag
    // itself stays (callers that keep the picture set it to 1).
    static void ExifCorrect(vips::VImage& image);
    static void ExifCorrectOrientation(vips::VImage& image, int pEXIF_Orientation);
    // Makes a JPEG file upright on disk without re-encoding and sets its
    // orientation tag to 1. Other files are left alone.
    static void ExifPutTopUpLossless(const QString& pInputFilename);
};
