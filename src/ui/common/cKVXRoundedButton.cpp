/*
 * Before each paint the caption colour is chosen from the button's state and put into the palette,
 * from which the base class then draws the text.
 */
#include "ui/common/cKVXRoundedButton.h"

TKVXRoundedButton::TKVXRoundedButton(QWidget* owner)
    : QPushButton(owner)
{
    setFlat(true);
}

QColor TKVXRoundedButton::CaptionColour(bool enabled, bool pressed, bool hot) const
{
    if (!enabled)
        return QColor(0x80, 0x80, 0x80);
    // Tested before hot, because a pressed button usually has the mouse over it too.
    if (pressed)
        return mColourDown;
    return hot ? mColourHot : mColourUp;
}

void TKVXRoundedButton::paintEvent(QPaintEvent* event)
{
    mFontColour = CaptionColour(isEnabled(), isDown(), underMouse());
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::ButtonText, mFontColour);
    setPalette(colours);
    QPushButton::paintEvent(event);
}
