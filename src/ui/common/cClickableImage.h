#pragma once
// A picture or text label that reports clicks: the sliding panel's button
// and background, the link of the link message.
#include <QLabel>

class TClickableImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
