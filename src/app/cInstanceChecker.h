#pragma once
// One running instance per user. The first instance holds a lock named after
// the product title for its whole life and listens on a local socket of the
// same name; a second start sees the lock, asks the first to come to the
// front and ends.
#include <QString>
#include <functional>

class TInstanceChecker {
public:
    TInstanceChecker() = delete;

    // True when this process may run: no other instance holds the name, or
    // the check itself could not be made (then the program starts anyway).
    static bool RegisterInstance(const QString& name);
    // True when another process holds the name; takes nothing.
    static bool InstanceExists(const QString& name);
    // Asks the instance that holds the caption's name to restore and raise
    // its window. Nothing happens when none answers.
    static void BringToFront(const QString& caption);

    // Called on the first instance for every bring-to-front request, with
    // the caption the second instance asked for.
    using TActivateHandler = std::function<void(const QString& caption)>;
    // Starts answering requests of later starts; only after RegisterInstance
    // returned true.
    static bool Listen(const QString& name, TActivateHandler handler);
    // Releases the lock and the socket (at the end of the process).
    static void Release();

    // Where the lock and the socket live: the user's runtime folder.
    static QString LockFilePath(const QString& name);
    static QString SocketPath(const QString& name);
};
