#pragma once
// The picture area of the image viewers: one picture drawn fitted into the
// widget (stretched, or shrunk only), the wheel zooming it, and the sizing
// rules that fit a viewer window to its picture within the screen.
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    void Clear() { SetImage(QImage()); }
    const QImage& Image() const { return mImage; }
    // True: the picture also grows to fill the view; false: it only shrinks.
    void SetStretch(bool stretch);
    bool Stretch() const { return mStretch; }
    double Zoom() const { return mZoom; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage mImage;
    bool mStretch = true;
    double mZoom = 1.0;
};

// A picture file read upright by its EXIF orientation; null when unreadable.
QImage ReadImageUpright(const QString& fileName, QString* errorText = nullptr);
// The same from bytes (a downloaded picture).
QImage ReadImageUpright(const QByteArray& data);

// The client size that shows a w x h picture above a status bar of the
// height: a picture taller than the screen gets the screen's height and a
// proportional width, one wider than the screen the screen's width and a
// proportional height; otherwise the picture's size. `extraWidth` is what
// the window shows beside the picture (a thumbnail strip and its margin).
QSize FitWindowToPicture(QSize picture, int statusHeight, QSize screen, int extraWidth = 0);

// "path (wxh)" shortened in the middle of the path to fit the width.
QString ImageStatusText(const QString& path, QSize size, const QFontMetrics& metrics, int width);
