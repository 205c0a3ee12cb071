#pragma once
// A picture button whose caption colour follows its state: light while
// pressed, dark while the mouse is over it, grey when disabled.
#include <QColor>
#include <QPushButton>

class TKVXRoundedButton : public QPushButton {
    Q_OBJECT
public:
    explicit TKVXRoundedButton(QWidget* owner = nullptr);

    QColor ColourUp() const { return mColourUp; }
    QColor ColourDown() const { return mColourDown; }
    QColor ColourHot() const { return mColourHot; }

    // The caption colour for a state; disabled wins over every other.
    QColor CaptionColour(bool enabled, bool pressed, bool hot) const;
    // The colour the caption was last painted in.
    QColor FontColour() const { return mFontColour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColourUp{0x61, 0x61, 0x61};
    QColor mColourDown{0xFF, 0xFA, 0xFA};
    QColor mColourHot{0x32, 0x33, 0x32};
    QColor mFontColour{0xFF, 0xFA, 0xFA};
};
