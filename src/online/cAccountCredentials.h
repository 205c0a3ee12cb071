#pragma once
// The program's one store of the user's account at the maker's online
// services: user name, password and the phone-app scanner's access token.
// The values change on the graphical thread only; workers read copies.
// Between runs the user name is kept in the settings and the password and
// token only in the per-user protected form.
#include "global/dGlobalBase.h"

#include <QString>
#include <functional>
#include <mutex>

class TCryptReader;
class TCryptWriter;
class TRegistryIniFile;
class TProcess;
class THttpClient;

// The program's string scrambler (self-inverse: scrambling twice gives the
// text back), with its newer key.
QString ScrambleLegacyString(const QString& text);

class TOnlineAccountCredentials final : public TAccountCredentials {
public:
    // The account dialog of the window layer: shown over the form with the
    // store; true when the user signed in.
    using TSignInDialog = std::function<bool(QObject* form, TOnlineAccountCredentials& store)>;
    static void SetSignInDialog(TSignInDialog dialog);

    QString GetUser() const override;
    void SetUser(const QString& value);
    QString GetPass() const override;
    void SetPass(const QString& value);
    QString GetKvxScannerAccessToken() const;
    void SetKvxScannerAccessToken(const QString& value);
    // Both user name and password entered.
    bool HasAccount() const;

    // The token as one scrambled string field of the value stream.
    void LoadScannerAccessTokenFromStream(TCryptReader& reader);
    void SaveScannerAccessTokenToStream(TCryptWriter& writer) const;

    // Section "Account": "User", and "ProtectedPassword" and
    // "ProtectedToken" enciphered for the current user, Base64-encoded.
    void LoadFromRegistry(const TRegistryIniFile& ini);
    void SaveToRegistry(TRegistryIniFile& ini) const;

    // Asks the account service whether the stored user name and password
    // are signed in (proxy applied); then records them as the last ones
    // signed in. True when the service said so and no error occurred.
    bool SignIn() override;
    // The same, cancellable through the process.
    bool SignIn(TProcess* process);
    struct TSignInAnswer {
        bool signedIn = false;
        QString error;
    };
    // The request alone, on the caller's client (its proxy set), touching no
    // store: a worker thread asks the service this way.
    static TSignInAnswer RequestSignIn(THttpClient& client, const QString& user, const QString& pass,
                                       TProcess* process = nullptr);
    // Takes an answer for these credentials as the last sign-in.
    void RecordSignIn(const QString& user, const QString& pass, const TSignInAnswer& answer);
    bool ShowSignInDialog(QObject* form) override;
    // The text of the last failed sign-in; empty after a success.
    QString LastSignInError() const;
    // The user name of the last sign-in that succeeded.
    QString LastSignedInUser() const;

    static QString SignInUrl();

private:
    mutable std::mutex mLock;
    QString mUser;
    QString mPass;
    QString mKvxScannerAccessToken;
    QString mLastSignedInUser;
    QString mLastSignedInDigest;
    QString mLastSignInError;
};

// The program's one account store: made on first use (at start-up, before
// the main window), freed when the program ends.
TOnlineAccountCredentials& ProgramAccount();
