#pragma once
// A page of the browser engine as a test reads and clicks it: a script's
// answer, and the person's own left click on an element of the page.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ik::test {

// The script's answer as text, the events running while the engine works;
// empty when none came in time.
inline QString RunPageScript(QWebEnginePage* page, const QString& script, int timeOutMs = 30000)
{
    bool finished = false;
    QString result;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        finished = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!finished && timer.elapsed() < timeOutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return result;
}

// The middle of the element with the id, where the engine's drawing widget
// shows it; a null point when there is no such element.
inline QPoint PageElementCenter(QWebEnginePage* page, const QString& id)
{
    const QStringList box =
        RunPageScript(page, QStringLiteral("(function(){var e=document.getElementById('%1');if(!e)return '';"
                                           "var r=e.getBoundingClientRect();"
                                           "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()")
                                .arg(id))
            .split(QLatin1Char(','));
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
}

// A press and a release of the left button on the engine's drawing widget,
// at the element: the person's click, as the window system gives it. False
// when there is no widget or no element to click.
inline bool ClickPageElement(QWebEngineView& view, const QString& id)
{
    QWidget* drawing = view.focusProxy();
    const QPoint point = PageElementCenter(view.page(), id);
    if (!drawing || point.isNull())
        return false;
    const QPointF local(point);
    const QPointF global = drawing->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drawing, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(drawing, &release);
    return true;
}

} // namespace ik::test
