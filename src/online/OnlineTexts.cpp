/*
 * Supplies the English wording for online operations: fixed texts looked up by key, and a sentence
 * composed from the codes of a failed request. The two paths are independent; the failure sentence
 * does not come from the table. Placeholders in the table texts are returned unfilled, so the
 * caller has to put the values in.
 */
#include "online/OnlineTexts.h"

#include "platform/http/HttpClient.h"

#include <QHash>

namespace {
const QHash<QString, QString>& Texts()
{
    // Built on the first call and only read afterwards. The placeholders are in printf style, %s
    // and %d, not the %1 of QString::arg, so a changed text must keep their number, kind and
    // order: "%d of %d matches" needs two whole numbers.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strInvalidAction"), QStringLiteral("Invalid request")},
        {QStringLiteral("strInvalidActionMsg"),
         QStringLiteral("The online service did not understand the request. Please update the program.")},
        {QStringLiteral("strInvalidActionUrl"), QStringLiteral("More information")},
        {QStringLiteral("strLoginFailed"), QStringLiteral("Sign in failed")},
        {QStringLiteral("strLoginFailedMsg"),
         QStringLiteral("Your user name or password was not accepted by the online service.")},
        {QStringLiteral("strLoginFailedUrl"), QStringLiteral("Enter your account details")},
        {QStringLiteral("IDS_146"), QStringLiteral("Error occurred: %s")},
        {QStringLiteral("IDS_139"), QStringLiteral("Verify that your firewall is not blocking this version of the program.")},
        {QStringLiteral("IDS_194"), QStringLiteral("1 result found: %s")},
        {QStringLiteral("IDS_195"), QStringLiteral("1 result found")},
        {QStringLiteral("IDS_196"), QStringLiteral("%d results found.")},
        {QStringLiteral("IDS_197"), QStringLiteral("No results found")},
        {QStringLiteral("IDS_198"), QStringLiteral("Downloading front cover...")},
        {QStringLiteral("IDS_199"), QStringLiteral("Front cover download completed")},
        {QStringLiteral("IDS_200"), QStringLiteral("Front cover download failed")},
        {QStringLiteral("IDS_201"), QStringLiteral("Downloading back cover...")},
        {QStringLiteral("IDS_202"), QStringLiteral("Back cover download completed")},
        {QStringLiteral("IDS_203"), QStringLiteral("Back cover download failed")},
        {QStringLiteral("IDS_206"), QStringLiteral("Searching ...")},
        {QStringLiteral("IDS_207"), QStringLiteral("Retrieving details for %s ...")},
        {QStringLiteral("IDS_208"), QStringLiteral("Details retrieved")},
        {QStringLiteral("IDS_215"), QStringLiteral("Added: %s")},
        {QStringLiteral("IDS_217"), QStringLiteral("Stopped")},
        {QStringLiteral("IDS_36"), QStringLiteral("Not searched yet")},
        {QStringLiteral("strDownloadBackdrop"), QStringLiteral("Downloading backdrop...")},
        {QStringLiteral("strDownloadImage"), QStringLiteral("Downloading image...")},
        {QStringLiteral("strCouldNotConnectToDB"),
         QStringLiteral("The online database could not be reached. Please try again later.")},
        {QStringLiteral("strDownloadImageCompleted"), QStringLiteral("Image download completed%s")},
        {QStringLiteral("strDownloadImageFailed"), QStringLiteral("Image download failed%s")},
        {QStringLiteral("strNrMatches"), QStringLiteral("%d of %d matches")},
        {QStringLiteral("strSearchExists"), QStringLiteral("This search is already in the list.")},
        {QStringLiteral("strNotAddedNoDetails"),
         QStringLiteral("Not added: the details of %s could not be fetched.")},
        {QStringLiteral("strDamagedList"),
         QStringLiteral("The saved list %s could not be read; it was kept aside as %s.")},
        {QStringLiteral("strSignInFailed"), QStringLiteral("Signing in failed: %s")},
    };
    return texts;
}
} // namespace

QString OnlineText(const char* key)
{
    // Keys are read as Latin-1 and matched exactly, case included; a null key becomes an empty
    // name and so gives an empty text.
    const QString name = QString::fromLatin1(key);
    // An unknown key comes back as its own text, so a missing entry shows up as the key name
    // instead of a blank message.
    return Texts().value(name, name);
}

// The transfer's own error code wins over the status, which counts only when that code is 0. For
// example, (0, 404) gives code 404 and (12002, 200) gives 12002.
QString OnlineFailureText(int httpErrorCode, int statusCode)
{
    const int code = httpErrorCode ? httpErrorCode : statusCode;
    // The range decides, not which argument the code came from: 300 to 999 is worded as a server
    // answer, and any other nonzero code as a failure to reach the database.
    const bool answered = code >= 300 && code < 1000;
    QString words;
    if (answered)
        words = QStringLiteral("The online database answered with an error (status %1).").arg(code);
    else if (code != 0)
        words = QStringLiteral("The online database could not be reached (%1).").arg(HttpFailureReason(code));
    else
        words = QStringLiteral("The online database could not be reached.");
    // The number is repeated at the end for both nonzero wordings, so 404 ends in "(status 404).
    // Error: 404"; with code 0 the sentence stands alone.
    return code ? QStringLiteral("%1 Error: %2").arg(words).arg(code) : words;
}
