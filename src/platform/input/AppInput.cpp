/*
 * Catches keys in two ways: a QShortcut that calls back with the caller's id, and an event filter
 * on the application object that offers keys to a handler, which may swallow them. Both drop their
 * previous registration before taking a new one, and again in the destructor.
 */
#include "platform/input/AppInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcut>

TAppHotKey::~TAppHotKey()
{
    Unregister();
}

// The old shortcut goes first, so a call refused for its arguments still leaves nothing
// registered.
bool TAppHotKey::Register(QObject* window, int id, const QKeySequence& keys, std::function<void(int)> onKey)
{
    Unregister();
    if (!window || keys.isEmpty())
        return false;
    mShortcut = new QShortcut(keys, window);
    mShortcut->setContext(Qt::ApplicationShortcut);
    // With the shortcut itself as context, deleting it also ends the connection.
    QObject::connect(mShortcut, &QShortcut::activated, mShortcut, [id, onKey = std::move(onKey)] {
        if (onKey)
            onKey(id);
    });
    return true;
}

void TAppHotKey::Unregister()
{
    delete mShortcut;
    mShortcut = nullptr;
}

TAppKeyboardHook::~TAppKeyboardHook()
{
    Remove();
}

bool TAppKeyboardHook::Install(THandler handler)
{
    Remove();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    mHandler = std::move(handler);
    mLastKey = 0;
    app->installEventFilter(this);
    mInstalled = true;
    return true;
}

void TAppKeyboardHook::Remove()
{
    if (!mInstalled)
        return;
    // The hook may outlive the application object, and then there is no filter to remove.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    mInstalled = false;
    mHandler = nullptr;
}

bool TAppKeyboardHook::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key reaches the filter once per widget it passes; only the first
    // delivery, to a window, is the key itself.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Set before the handler is asked, so a swallowed key counts too.
        mLastKey = key->key();
        if (mHandler && mHandler({key->key(), key->text(), type == QEvent::KeyPress, key->isAutoRepeat()}))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
