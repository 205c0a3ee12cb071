#pragma once
// The quick-search box: a line edit that hands its key, mouse and focus
// events to the main window, and whose buttons are the window's actions.
#include <QLineEdit>
#include <functional>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

class TQuickSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TQuickSearchEdit(QWidget* parent = nullptr);

    // Each runs after the box's own handling.
    std::function<void(QKeyEvent*)> OnKeyDown;
    std::function<void(QKeyEvent*)> OnKeyUp;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void()> OnFocusChanged;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
