#pragma once
#include <QString>

namespace ik::test {

// Points HOME and the XDG folders at a fresh temporary folder, so that no test
// ever reads or writes the real user's files. Called by the test mains before
// any Qt application object exists.
void IsolateUserFolders();

// The temporary home folder made by IsolateUserFolders (ends without "/").
QString TestHome();

// Folder of the build tree (for helper programs), from the INKVAULT_BUILD_DIR
// variable that CTest sets, else the folder the tests were built in (the
// discovered tests lose all but the first of their environment variables).
QString BuildDir();

} // namespace ik::test
