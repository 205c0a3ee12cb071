#pragma once
// One running instance per user. The first instance holds a lock named after
// the product title for its whole life and listens on a local socket of the
// same name; a second start sees the lock, asks the first to come to the
// front (and to open the file it was started with) and ends.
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
    // its window and, with a file path, to open that file (a relative path
    // is taken from this process's working folder). Nothing happens when
    // none answers.
    static void BringToFront(const QString& caption, const QString& filePath = QString());

    // What a later start asked for: the caption it looked for, and the
    // absolute, cleaned path of the file to open (empty for none).
    struct TRequest {
        QString caption;
        QString filePath;
    };
    // Called on the first instance for every request of a later start.
    using TActivateHandler = std::function<void(const TRequest& request)>;
    // Starts answering requests of later starts; only after RegisterInstance
    // returned true.
    static bool Listen(const QString& name, TActivateHandler handler);
    // Releases the lock and the socket (at the end of the process).
    static void Release();

    // Where the lock and the socket live: the user's runtime folder.
    static QString LockFilePath(const QString& name);
    static QString SocketPath(const QString& name);
};
