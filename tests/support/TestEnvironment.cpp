#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ik::test {
namespace {
QString gHome;

void RemoveHome()
{
    if (!gHome.isEmpty()) {
        std::error_code ec;
        std::filesystem::remove_all(gHome.toStdString(), ec);
    }
}
} // namespace

void IsolateUserFolders()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "inkvault-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    gHome = QString::fromStdString(tmpl);
    const std::string home = tmpl;
    setenv("HOME", home.c_str(), 1);
    // Tests never reach beyond this machine, not even the built-in addresses.
    setenv("INKVAULT_LOOPBACK_ONLY", "1", 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    // The folders a real home has, so that code which finds them missing
    // (Qt's own trash did) shows up as it would for a user.
    for (const char* folder : {"/Documents", "/.config", "/.local/share", "/.cache"})
        std::filesystem::create_directories(home + folder);
    std::atexit(RemoveHome);
}

QString TestHome()
{
    return gHome;
}

QString BuildDir()
{
    const QString fromCTest = QString::fromLocal8Bit(qgetenv("INKVAULT_BUILD_DIR"));
    return fromCTest.isEmpty() ? QStringLiteral(IK_BUILD_DIR) : fromCTest;
}

} // namespace ik::test
