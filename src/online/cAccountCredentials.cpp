/*
 * Keeps the account values behind one mutex, moves them to and from the settings and the value
 * stream, and asks the account service whether they are signed in. A sign-in copies the user name
 * and password, sends them without holding the lock, and then records the outcome under it. The
 * mutex is not recursive, so a method that holds it must use the fields directly and not call the
 * locking getters.
 */
#include "online/cAccountCredentials.h"

#include "model/cCryptStream.h"
#include "online/OnlineTexts.h"
#include "online/cKVXXML.h"
#include "platform/http/HttpClient.h"
#include "platform/protect/DataProtection.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/BackgroundTransfer.h"
#include "services/Logger.h"
#include "services/ServiceAddresses.h"
#include "services/cComicPrefs.h"

namespace {
const QString kSection = QStringLiteral("Account");
// Fixed key of the string scrambler; the scrambled form is part of the
// collection file, so the key never changes.
constexpr char kScrambleKey[] = "kvx-2019-morvane-scanner";

TOnlineAccountCredentials::TSignInDialog& SignInDialog()
{
    // A local static exists from the first call on, so the dialog can be set during start-up
    // whatever the order in which other static objects are made.
    static TOnlineAccountCredentials::TSignInDialog dialog;
    return dialog;
}

QString ProtectText(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. UnprotectText undoes these
    // steps in reverse order, and the two must change together.
    return QString::fromLatin1(ProtectData(plain.toUtf8()).toBase64());
}

// Empty, with a log line, when the stored form is not this user's.
QString UnprotectText(const QString& stored, const char* what)
{
    if (stored.isEmpty())
        return QString();
    const auto plain = UnprotectData(QByteArray::fromBase64(stored.toLatin1()));
    if (!plain) {
        LogMessage(QStringLiteral("Account: the stored %1 cannot be read for this user; it is left empty")
                       .arg(QLatin1String(what)),
                   false, kLogError, CurrentLogLevel());
        return QString();
    }
    return QString::fromUtf8(*plain);
}
} // namespace

// Each character is XORed with the low five bits of the key character at its position, with the
// key repeating. With a mask of 3, "A" (0x41) becomes "B" (0x42), and a second pass turns it back
// into "A". Skipped characters still use up a key position, which keeps both passes aligned.
QString ScrambleLegacyString(const QString& text)
{
    // XOR of the low five bits keeps every character in its block of 32,
    // so no surrogate or control character comes out of a printable one.
    QString result = text;
    // The minus one drops the closing null, which would otherwise count as a key character and
    // shift the mask from the second round on.
    const int keyLength = int(sizeof(kScrambleKey)) - 1;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const char16_t c = result.at(i).unicode();
        // Both passes must skip the same characters. The limits 0x20, 0xD800 and 0xE000 are
        // multiples of 32, so scrambling never moves a character into or out of a skipped range.
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        const char16_t mask = char16_t(kScrambleKey[i % keyLength] & 0x1F);
        const char16_t scrambled = char16_t(c ^ mask);
        if (scrambled >= 0x20)
            result[i] = QChar(scrambled);
    }
    return result;
}

void TOnlineAccountCredentials::SetSignInDialog(TSignInDialog dialog)
{
    SignInDialog() = std::move(dialog);
}

QString TOnlineAccountCredentials::GetUser() const
{
    // The returned copy is made before the guard releases the lock, so a worker never reads the
    // field while it is being set.
    std::lock_guard<std::mutex> guard(mLock);
    return mUser;
}

void TOnlineAccountCredentials::SetUser(const QString& value)
{
    std::lock_guard<std::mutex> guard(mLock);
    mUser = value;
}

QString TOnlineAccountCredentials::GetPass() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPass;
}

void TOnlineAccountCredentials::SetPass(const QString& value)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPass = value;
}

QString TOnlineAccountCredentials::GetKvxScannerAccessToken() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mKvxScannerAccessToken;
}

void TOnlineAccountCredentials::SetKvxScannerAccessToken(const QString& value)
{
    std::lock_guard<std::mutex> guard(mLock);
    mKvxScannerAccessToken = value;
}

bool TOnlineAccountCredentials::HasAccount() const
{
    // Both fields are checked under one lock, so LoadFromRegistry cannot replace them between the
    // two tests.
    std::lock_guard<std::mutex> guard(mLock);
    return !mUser.isEmpty() && !mPass.isEmpty();
}

void TOnlineAccountCredentials::LoadScannerAccessTokenFromStream(TCryptReader& reader)
{
    // The scrambler is its own inverse, so loading and saving call the same function; the stream's
    // own encryption lies outside it in both directions.
    SetKvxScannerAccessToken(ScrambleLegacyString(reader.ReadStringCryptedLeaveGremlins()));
}

void TOnlineAccountCredentials::SaveScannerAccessTokenToStream(TCryptWriter& writer) const
{
    writer.WriteStringCryptedLeaveGremlins(ScrambleLegacyString(GetKvxScannerAccessToken()));
}

void TOnlineAccountCredentials::LoadFromRegistry(const TRegistryIniFile& ini)
{
    const QString user = ini.ReadString(kSection, QStringLiteral("User"), QString());
    const QString pass = UnprotectText(ini.ReadString(kSection, QStringLiteral("ProtectedPassword"), QString()),
                                       "password");
    const QString token =
        UnprotectText(ini.ReadString(kSection, QStringLiteral("ProtectedToken"), QString()), "access token");
    // Reading and unprotecting are finished before the lock is taken. The three values then change
    // together, so no locked reader meets a new password beside an old token. A secret that could
    // not be read replaces the held one with empty text.
    std::lock_guard<std::mutex> guard(mLock);
    mUser = user;
    mPass = pass;
    mKvxScannerAccessToken = token;
}

void TOnlineAccountCredentials::SaveToRegistry(TRegistryIniFile& ini) const
{
    QString user;
    QString pass;
    QString token;
    {
        // The lock covers only the copying, so other threads do not wait for the protection or the
        // settings to be written.
        std::lock_guard<std::mutex> guard(mLock);
        user = mUser;
        pass = mPass;
        token = mKvxScannerAccessToken;
    }
    ini.WriteString(kSection, QStringLiteral("User"), user);
    // A secret that cannot be protected is not stored at all.
    ini.WriteString(kSection, QStringLiteral("ProtectedPassword"), ProtectText(pass));
    ini.WriteString(kSection, QStringLiteral("ProtectedToken"), ProtectText(token));
}

QString TOnlineAccountCredentials::SignInUrl()
{
    return ServiceBase(TServiceHost::AccountService) + QStringLiteral("/signin.php");
}

bool TOnlineAccountCredentials::SignIn()
{
    return SignIn(nullptr);
}

bool TOnlineAccountCredentials::SignIn(TProcess* process)
{
    // The same two copies go into the request and into RecordSignIn. If the stored values change
    // during the transfer, the outcome is still recorded for the credentials that were really
    // sent.
    const QString user = GetUser();
    const QString pass = GetPass();
    THttpClient client;
    if (Prefs)
        Prefs->ProxySettings().InitIpwHttpClient(client);
    const TSignInAnswer answer = RequestSignIn(client, user, pass, process);
    RecordSignIn(user, pass, answer);
    return answer.signedIn;
}

// Signed in means that the transfer succeeded, the reply parsed without an error and its
// "signedin" element reads 1. Every other path returns signedIn as false, with the error taken
// from the stage that failed: transfer, reply or refusal.
TOnlineAccountCredentials::TSignInAnswer TOnlineAccountCredentials::RequestSignIn(THttpClient& client,
                                                                                  const QString& user,
                                                                                  const QString& pass,
                                                                                  TProcess* process)
{
    // This store may not be the installed one (the dialog's trial values).
    TKvxXmlStream stream;
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caSignIn, user, pass);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("platform"), QStringLiteral("linux"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);

    client.SetTimeOut(30);
    client.SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = PackEnvelopeBody(stream.Text());
    const QString url = SignInUrl();
    // The lambda holds url and body by reference, so both must stay alive until the worker has
    // finished with them.
    const THttpResponse reply =
        RunTransferInBackground(client, [&url, &body](THttpClient& worker) { return worker.Post(url, body); }, process);

    TSignInAnswer answer;
    if (!reply.Ok()) {
        // A failure without a message still gets a text from its code: 503 gives "HTTP 503".
        answer.error =
            reply.mErrorMessage.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.mErrorCode) : reply.mErrorMessage;
        return answer;
    }
    TXmlDocument document;
    int code = 0;
    QString error;
    if (TKVXAlmanexXML::ParseXmlV2(TKVXXML::DecodeReply(reply.mBody), document, error, code)) {
        const TXmlElement root = document.DocumentElement();
        answer.signedIn = root && root.FirstChildElement(QStringLiteral("signedin")).Text().trimmed() == QLatin1String("1");
        if (!answer.signedIn)
            answer.error = TKVXXML::GetTesselErrorMessage(QStringLiteral("Not signed in"), 104);
    } else {
        answer.error = TKVXXML::GetTesselErrorMessage(error, code);
    }
    return answer;
}

void TOnlineAccountCredentials::RecordSignIn(const QString& user, const QString& pass, const TSignInAnswer& answer)
{
    // A failed attempt replaces only the error text; the last successful user name and digest
    // stay. The log text is built from answer, because LastSignInError would try to take this same
    // lock again.
    std::lock_guard<std::mutex> guard(mLock);
    mLastSignInError = answer.signedIn ? QString() : answer.error;
    if (answer.signedIn) {
        mLastSignedInUser = user;
        mLastSignedInDigest = PasswordDigest(pass);
    } else {
        LogMessage(OnlineText("strSignInFailed").replace(QLatin1String("%s"), answer.error), false, kLogError,
                   CurrentLogLevel());
    }
}

bool TOnlineAccountCredentials::ShowSignInDialog(QObject* form)
{
    // Calling an empty std::function throws, so without an installed dialog the answer is simply
    // that nobody signed in.
    if (!SignInDialog())
        return false;
    return SignInDialog()(form, *this);
}

QString TOnlineAccountCredentials::LastSignInError() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLastSignInError;
}

QString TOnlineAccountCredentials::LastSignedInUser() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLastSignedInUser;
}

TOnlineAccountCredentials& ProgramAccount()
{
    // The language makes this object exactly once, even when several threads make the first call
    // together.
    static TOnlineAccountCredentials account;
    return account;
}
