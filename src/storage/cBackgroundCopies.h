#pragma once
// Copies of a just-loaded collection file made on worker threads, so that the
// window of a large collection shows without first waiting for hundreds of
// megabytes to be copied and put on disk. The source is opened before the
// call returns: a save that replaces the file afterwards (always by a
// rename) does not change what is copied. Each copy's outcome is handed back
// on the thread that runs the application's event loop, or at the latest by
// WaitForBackgroundCopies on the calling thread.
#include <QString>
#include <functional>

// Receives an empty text when the copy stands complete under its name, else
// the system's reason.
using TCopyDone = std::function<void(const QString& error)>;

// Off by default: copies are then made at once, before the call returns.
// The program turns it on; a caller that needs the copy right away leaves it off.
void SetBackgroundCopiesEnabled(bool enabled);
bool BackgroundCopiesEnabled();

// Copies the source to the destination through a temporary file beside it
// (see CopyFileThroughTemporary). Runs on a worker when background copies are
// on, else before returning; done runs either way, at once when the source
// cannot be opened. False when the copy failed before returning; true when it
// was made or is under way.
bool CopyInBackground(const QString& source, const QString& destination, TCopyDone done);

// Waits for every copy under way and runs the outcomes not yet handed back.
// Called before anything reads the copies or the index they enter, and
// before the settings and the collection they report through go away.
void WaitForBackgroundCopies();

// The number of copies whose outcome has not been handed back yet.
int PendingBackgroundCopies();

// While held, copies started in the background wait before they read: the
// program holds them while it builds its first screen, so that they take no
// processor time from it. Their sources are open all the same, so a save
// meanwhile changes nothing they copy. WaitForBackgroundCopies with copies
// under way lets them go first, so nothing ever waits for the release.
void HoldBackgroundCopies();
void ReleaseBackgroundCopies();
bool BackgroundCopiesHeld();
