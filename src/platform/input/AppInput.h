#pragma once
// Keyboard input the whole program sees: the Alt+F10 hot key as an
// application shortcut (a key grabbed from the whole desktop is not
// available on every Linux desktop), and the keyboard hook that
// keyboard-wedge scanners need as an application-wide event filter.
#include <QKeySequence>
#include <QObject>
#include <functional>

class QShortcut;

class TAppHotKey {
public:
    TAppHotKey() = default;
    ~TAppHotKey();
    TAppHotKey(const TAppHotKey&) = delete;
    TAppHotKey& operator=(const TAppHotKey&) = delete;

    // The key combination for the whole application on the window; false
    // (and nothing registered) without a window or a valid key.
    bool Register(QObject* window, int id, const QKeySequence& keys, std::function<void(int id)> onKey);
    void Unregister();
    bool IsRegistered() const { return mShortcut != nullptr; }

private:
    QShortcut* mShortcut = nullptr;
};

// One key of the hook: the key code, its text and whether it went down.
struct THookedKey {
    int key = 0;
    QString text;
    bool pressed = true;
    bool autoRepeat = false;
};

class TAppKeyboardHook : public QObject {
    Q_OBJECT
public:
    // Answers true to swallow the key.
    using THandler = std::function<bool(const THookedKey&)>;

    TAppKeyboardHook() = default;
    ~TAppKeyboardHook() override;

    // Watches every key event of the application's thread.
    bool Install(THandler handler);
    void Remove();
    bool IsInstalled() const { return mInstalled; }
    // The last key the hook saw; reset at install.
    int LastKey() const { return mLastKey; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler mHandler;
    bool mInstalled = false;
    int mLastKey = 0;
};
