#pragma once
// The user's rating of a comic as two bars kept in step: a row of stars and
// a plain slider. The item screens embed the frame; batch edit disables it
// (and so resets it to its minimum) until its field is ticked.
#include <QColor>
#include <QSlider>
#include <QString>
#include <QWidget>

class QGroupBox;

// The rating range of a comic: 0 (none) to 10.
inline constexpr int kRatingMinimum = 0;
inline constexpr int kRatingMaximum = 10;

// A track bar drawn as stars: the position is the number of stars lit. The
// skin gives it its pictures ("starOn", "starOff"); without them it draws
// stars of its own. Its slider colours follow the frame's state.
class TRatingStarsBar : public QSlider {
    Q_OBJECT
public:
    explicit TRatingStarsBar(QWidget* parent = nullptr);

    // Colour of the unlit part and of the lit part.
    void SetSliderColors(const QColor& track, const QColor& completed);
    QColor TrackColor() const { return mTrack; }
    QColor CompletedColor() const { return mCompleted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int PositionAt(int x) const;

    QColor mTrack = QColor(0xFF, 0xFF, 0xFF);
    QColor mCompleted = QColor(0x96, 0x70, 0x0A);
};

class TfrmRating : public QWidget {
    Q_OBJECT
public:
    explicit TfrmRating(QWidget* owner = nullptr);

    int Rating() const;
    // A negative rating is ignored; otherwise both bars take it, silently.
    void SetRating(int rating);
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool AllowScroll() const { return mAllowScroll; }
    void SetAllowScroll(bool allow) { mAllowScroll = allow; }

    void EnableSliders();
    // Both bars to their minimum, greyed and disabled.
    void DisableSliders();
    void ResetSliders();
    bool IsMin() const;
    // Fill and border of the frame (batch edit's colours).
    void SetColors(const QColor& fill, const QColor& border);
    QColor BorderColor() const { return mBorder; }

    QGroupBox* gbMyRating;
    TRatingStarsBar* tbRatingStars;
    QSlider* tbRatingSlider;

signals:
    void OnRatingChanged(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tbRatingSliderChange();
    void tbRatingStarsChange();

    bool mIgnoreEvents = false;
    bool mAllowScroll = true;
    QColor mBorder;
};
