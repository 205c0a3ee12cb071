/*
 * Joins two sliders over the same years into one range. A thumb moved past the other pushes it
 * along, and since the pushed thumb reports its own change, one move can emit Changed twice.
 */
#include "ui/main/cYearRangeSlider.h"

#include <QHBoxLayout>
#include <QSlider>
#include <algorithm>

TYearRangeSlider::TYearRangeSlider(QWidget* parent)
    : QWidget(parent), mLeft(new QSlider(Qt::Horizontal, this)), mRight(new QSlider(Qt::Horizontal, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLeft);
    layout->addWidget(mRight);
    SetRange(1900, 2030);
    // A new QSlider stands at 0 in a range of 0 to 99, so SetRange did not find the right thumb at
    // its end and left it at 1900. This call takes it to 2030.
    SetPositions(1900, 2030);
    connect(mLeft, &QSlider::valueChanged, this, [this](int value) {
        if (value > mRight->value())
            mRight->setValue(value);
        emit Changed();
    });
    connect(mRight, &QSlider::valueChanged, this, [this](int value) {
        if (value < mLeft->value())
            mLeft->setValue(value);
        emit Changed();
    });
}

int TYearRangeSlider::Minimum() const
{
    return mLeft->minimum();
}

int TYearRangeSlider::Maximum() const
{
    return mLeft->maximum();
}

int TYearRangeSlider::LeftPosition() const
{
    return mLeft->value();
}

int TYearRangeSlider::RightPosition() const
{
    return mRight->value();
}

void TYearRangeSlider::SetRange(int minimum, int maximum)
{
    // Read before setRange, which changes the ends and may clamp the values.
    const bool leftAtEnd = mLeft->value() == mLeft->minimum();
    const bool rightAtEnd = mRight->value() == mRight->maximum();
    for (QSlider* slider : {mLeft, mRight})
        slider->setRange(minimum, maximum);
    if (leftAtEnd)
        mLeft->setValue(minimum);
    if (rightAtEnd)
        mRight->setValue(maximum);
}

void TYearRangeSlider::SetPositions(int left, int right)
{
    left = std::clamp(left, Minimum(), Maximum());
    // The left bound wins over a smaller right one: 1980 and 1950 become 1980 and 1980.
    right = std::clamp(right, left, Maximum());
    mRight->setValue(right);
    mLeft->setValue(left);
}
