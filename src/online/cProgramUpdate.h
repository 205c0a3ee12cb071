#pragma once
// What the program-update check needs besides its window: the version file
// on the maker's site (latest version, build, status and the installer's
// address), the installer's detached signature checked against the maker's
// public key, and starting a verified installer as a process of its own.
//
// The version file is plain text, one "key=value" per line, "#" starts a
// comment:
//   version=1.2.0
//   build=17
//   status=available          (anything else: no update is offered)
//   installer=https://.../inkvault-setup.run
// The installer's signature is the file at the installer's address with
// ".sig" appended: the raw Ed25519 signature (64 bytes) of this statement,
// which binds the installer's bytes to the version and build it is offered
// as, so an older signed installer cannot pass as a newer release:
//   inkvault installer\n
//   version=<version>\n
//   build=<build>\n
//   sha256=<lower-case hex SHA-256 of the installer>\n
#include "services/VersionInfo.h"

#include <QByteArray>
#include <QString>

class THttpClient;
class TProcess;

enum TVersionStatus { viNotAvailable, viAlreadyUptodate, viVersionOutdated, viBuildOutdated };

struct TLatestVersion {
    QString version;      // dotted, as the file gives it
    QString build;
    TVersionStatus status = viNotAvailable;
    QString installerUrl; // empty when none is offered
};

// The version file's address on the maker's site host.
QString VersionFileUrl();
// Reads the file's text against the running program's numbers. A file
// without a version, or whose status is not "available", offers nothing.
TLatestVersion ParseVersionFile(const QString& text, const TVersionNumbers& running);
// Fetches and reads the version file; viNotAvailable when it cannot be had.
// On the graphical thread the windows keep painting meanwhile.
TLatestVersion FetchLatestVersion(THttpClient& client, TProcess* process = nullptr);

// The running program's version for the update window: "major.minor" and
// the build, as the version file writes them.
QString RunningVersionText();
QString RunningBuildText();

// The maker's public key (PEM) that installers are signed for. Tests put a
// key of their own in its place; an empty key restores the built-in one.
QByteArray UpdatePublicKey();
void SetUpdatePublicKey(const QByteArray& pem);
// True when the signature is the maker's Ed25519 signature of the statement
// for these installer bytes, version and build.
bool VerifyInstallerSignature(const QByteArray& installer, const QString& version, const QString& build,
                              const QByteArray& signature);

// A new folder under the temporary folder that only the user can enter or
// write (a fixed name there could be planted by another local user); empty
// when none could be made.
QString NewPrivateUpdateFolder();
// The installer's name in that folder: the collection's application text
// and "setup.run".
QString InstallerFileName(const QString& folder, const QString& appText);
// Writes the verified bytes as a new file, runnable by the user only; false
// with a reason when the file exists already or cannot be written whole.
bool WriteInstaller(const QString& fileName, const QByteArray& bytes, QString& errorText);
// Starts the installer with "-update" in its own folder as a separate,
// unelevated process; false with a reason when it could not be started.
bool StartInstaller(const QString& fileName, QString& errorText);
