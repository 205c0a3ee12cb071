#pragma once
// The main window's user messages, posted through the Qt event loop as events
// of type QEvent::User + n. Logic code posts them to the registered main form
// without knowing the window class.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

inline constexpr int WM_UPDATECLOUDSYNCSTATUS = 2;
inline constexpr int WM_QUICKSEARCHVALIDATE = 3;
inline constexpr int WM_MAINLISTDATASOURCECHANGED = 4;
inline constexpr int WM_LAYOUTINITIALIZE = 5;
inline constexpr int WM_SEARCHBARCODE = 6;
inline constexpr int WM_BARCODEDIRECTMODE = 7;
inline constexpr int WM_QUICKSEARCHCOVERDOWNLOADFINISHED = 300;

// The Qt event type of user message n.
constexpr QEvent::Type UserMessageType(int message)
{
    return static_cast<QEvent::Type>(QEvent::User + message);
}

class TUserMessageEvent : public QEvent {
public:
    TUserMessageEvent(int message, std::intptr_t wParam, std::intptr_t lParam)
        : QEvent(UserMessageType(message)), mMessage(message), mWParam(wParam), mLParam(lParam) {}
    int message() const { return mMessage; }
    std::intptr_t wParam() const { return mWParam; }
    std::intptr_t lParam() const { return mLParam; }

private:
    int mMessage;
    std::intptr_t mWParam;
    std::intptr_t mLParam;
};

// The main form as a message target; null before it exists and after it is gone.
void SetMainFormTarget(QObject* target);
QObject* MainFormTarget();

// Posts a user message to an object (queued; safe from any thread). False
// when there is no target.
bool PostUserMessage(QObject* target, int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
bool PostToMainForm(int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
