#pragma once
// A range of years on one control: a left and a right thumb over the same
// range, the left never past the right.
#include <QWidget>

class QSlider;

class TYearRangeSlider : public QWidget {
    Q_OBJECT
public:
    explicit TYearRangeSlider(QWidget* parent = nullptr);

    int Minimum() const;
    int Maximum() const;
    int LeftPosition() const;
    int RightPosition() const;
    // A thumb at an end of the old range stays at that end of the new one.
    void SetRange(int minimum, int maximum);
    void SetPositions(int left, int right);
    bool AtFullRange() const { return LeftPosition() == Minimum() && RightPosition() == Maximum(); }

signals:
    void Changed();

private:
    QSlider* mLeft;
    QSlider* mRight;
};
