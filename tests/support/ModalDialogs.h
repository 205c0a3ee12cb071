#pragma once
// Acts on the modal window that a call is about to show: the action runs
// once the window is the active modal one. A window that never appears
// fails the test instead of hanging it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace ik::test {

template <typename Form>
void WhenModal(std::function<void(Form*)> action, int attemptsLeft = 200)
{
    QTimer::singleShot(10, [action, attemptsLeft] {
        if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
            action(form);
            return;
        }
        if (attemptsLeft > 0) {
            WhenModal<Form>(action, attemptsLeft - 1);
            return;
        }
        ADD_FAILURE() << "the window did not appear";
        if (QWidget* other = QApplication::activeModalWidget())
            other->close();
    });
}

} // namespace ik::test
