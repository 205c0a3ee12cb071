#pragma once
// Small images made in the tests: a picture whose top-left quarter is red
// on blue (so every turn and mirror shows), saved as JPEG (optionally with a
// camera orientation tag) or PNG, and read back pixel by pixel.
#include "storage/VipsInclude.h"
#include "services/ImageUtils.h"
#include "storage/cImageTools.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <vector>

namespace ik::test {

inline vips::VImage MarkedImage(int width, int height)
{
    StartImageLibrary();
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                             .new_from_image(std::vector<double>{0, 0, 255})
                             .copy_memory();
    image.draw_rect({255, 0, 0}, 0, 0, width / 2, height / 2, vips::VImage::option()->set("fill", true));
    return image.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// A flat picture of one colour.
inline vips::VImage FlatImage(int width, int height, std::vector<double> colour)
{
    StartImageLibrary();
    return vips::VImage::black(width, height, vips::VImage::option()->set("bands", int(colour.size())))
        .new_from_image(colour)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

inline void SaveJpeg(const vips::VImage& image, const QString& path, int orientation = 0)
{
    vips::VImage tagged = image.copy();
    if (orientation > 0)
        tagged.set(VIPS_META_ORIENTATION, orientation);
    tagged.jpegsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("Q", 95));
}

inline void SavePng(const vips::VImage& image, const QString& path)
{
    image.pngsave(QFile::encodeName(path).constData());
}

// Decodes the whole file (no cache, so a rewritten file is read afresh).
inline vips::VImage Load(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray data = file.readAll();
    return vips::VImage::new_from_buffer(data.constData(), size_t(data.size()), "").copy_memory();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// The colour at a point, rounded, first three bands.
inline std::vector<int> Pixel(const vips::VImage& image, int x, int y)
{
    std::vector<double> p = const_cast<vips::VImage&>(image).getpoint(x, y);
    std::vector<int> result;
    for (double v : p)
        result.push_back(int(v + 0.5));
    return result;
}

inline bool IsReddish(const std::vector<int>& p)
{
    return p.size() >= 3 && p[0] > 200 && p[2] < 60;
}

// Largest difference of any band of any pixel; the images must have one size.
inline double MaxDifference(const vips::VImage& a, const vips::VImage& b)
{
    return (a.cast(VIPS_FORMAT_FLOAT) - b.cast(VIPS_FORMAT_FLOAT)).abs().max();
}

} // namespace ik::test
