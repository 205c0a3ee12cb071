/*
 * Passes the search box's key, mouse and focus events on to callbacks that the owner may set.
 * QLineEdit handles each event first, so a callback sees the text, cursor and focus as they are
 * afterwards; an unset callback is skipped.
 */
#include "ui/main/cQuickSearchEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>

TQuickSearchEdit::TQuickSearchEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void TQuickSearchEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter runs the search here; it must not reach the window's default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QLineEdit::keyPressEvent(event);
    // Accepted after the base call, because QLineEdit can leave the event ignored and the parent
    // would then get it.
    if (enter)
        event->accept();
    if (OnKeyDown)
        OnKeyDown(event);
}

void TQuickSearchEdit::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    if (OnKeyUp)
        OnKeyUp(event);
}

void TQuickSearchEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (OnMouseDown)
        OnMouseDown(event);
}

void TQuickSearchEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp(event);
}

void TQuickSearchEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (OnFocusChanged)
        OnFocusChanged();
}

void TQuickSearchEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (OnFocusChanged)
        OnFocusChanged();
}
