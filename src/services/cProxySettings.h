#pragma once
// The HTTP proxy of the program's web requests: server, port, user and
// password, kept in the section "Proxy" of the settings. The password is
// stored only in protected form ("ProtectedPassword").
#include <QString>

class TRegistryIniFile;

class TProxySettings {
public:
    QString mServer;
    QString mPort;
    QString mUserID;
    QString mPassword;

    // Reads "Server"; only when one is set also the port (default "8080"), the
    // user and the password (protected form first, else an older plain value).
    void LoadFromRegistry(const TRegistryIniFile& ini);
    // Writes all four, the password protected, and removes an older plain one.
    void SaveToRegistry(TRegistryIniFile& ini) const;
};
