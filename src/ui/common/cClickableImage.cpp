/*
 * Turns a left-button release inside the label's own rectangle into a click signal.
 */
#include "ui/common/cClickableImage.h"

#include <QMouseEvent>

void TClickableImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
