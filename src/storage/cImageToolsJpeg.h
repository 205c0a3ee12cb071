#pragma once
// JPEG work done on the file's bytes: finding and rewriting the camera
// (EXIF) orientation without touching the compressed picture, and lossless
// turns and mirrors of the compressed picture itself.
#include <QByteArray>
#include <QString>

bool IsJpegData(const QByteArray& data);

// The EXIF block of a JPEG: whether there is one, and its orientation tag
// (0 when the block holds none). Positions are offsets into the file bytes.
struct TJpegExif {
    bool present = false;
    int orientation = 0;
    bool bigEndian = false;
    qsizetype orientationPos = -1;
    qsizetype pixelXPos = -1; // the value fields of the stored picture size
    qsizetype pixelYPos = -1;
    int pixelXType = 0;
    int pixelYType = 0;
};

// Reads the first EXIF block before the picture data; every offset is
// checked against the data, so a damaged block reads as no orientation.
TJpegExif ReadJpegExif(const QByteArray& jpeg);
// Rewrites the orientation value in place; false when the file has no tag.
bool WriteJpegOrientation(QByteArray& jpeg, int orientation);
// Swaps the stored picture width and height of the EXIF block (after a quarter
// turn), when both are stored with the same type.
void SwapJpegExifDimensions(QByteArray& jpeg);

enum class TJpegTransform { MirrorLeftRight, MirrorTopBottom, TurnRight, TurnLeft, Turn180 };

// Transforms the compressed picture without decoding it, keeping every marker
// (EXIF included). A partial block column or row at the edge that cannot be
// moved losslessly is trimmed away. False with the decoder's message on error.
bool TransformJpeg(const QByteArray& jpeg, TJpegTransform transform, QByteArray& result, QString& error);
