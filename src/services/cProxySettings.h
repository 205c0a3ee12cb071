#pragma once
// The HTTP proxy of the program's web requests: server, port, user and
// password, kept in the section "Proxy" of the settings. The password is
// stored only in protected form ("ProtectedPassword").
#include <QString>

class TRegistryIniFile;
class THttpClient;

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
    // With a server set, gives the client the proxy (a port that is not a
    // number becomes 80); without one the client keeps what it has.
    void InitIpwHttpClient(THttpClient& client) const;
};
