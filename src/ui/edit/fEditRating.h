#pragma once
// The borderless pop-up in which the rating of the current comic is set from
// the main list: the two rating bars and OK, opened at the mouse and kept on
// the screen.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPushButton;
class QSlider;
class QWidget;
class TRatingStarsBar;

class TfmEditRating : public QDialog {
    Q_OBJECT
public:
    // Shows the pop-up at the screen position with the rating preset; the
    // rating always receives the stars slider's final position. True on OK.
    static bool OpenForm(QWidget* owner, const QPoint& position, int& rating);

    explicit TfmEditRating(QWidget* owner);

    // Where a pop-up of the size opens for the position: left of it when it
    // would leave the screen at the right, above it when at the bottom.
    static QPoint PopupPosition(const QPoint& position, const QSize& size, const QRect& screen);

    void SetStart(int rating, const QPoint& position);
    int Rating() const { return mRating; }
    void btOkClick();

    QWidget* pnRating;
    QSlider* tbRatingStarSlider;
    TRatingStarsBar* tbRating;
    QWidget* pnOk;
    QPushButton* btOk;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tbRatingStarSliderChange();

    int mRating = 0;
    QPoint mFormPos;
    bool mIgnoreEvents = false;
};
