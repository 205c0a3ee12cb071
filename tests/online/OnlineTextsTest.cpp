// What a failed transfer to the online database tells the person: words
// first, the code after them, never a bare "Error: 11001".
#include "online/OnlineTexts.h"

#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

TEST(OnlineFailureText, SaysWhatWentWrongBeforeTheCode)
{
    const struct {
        int httpError;
        int status;
        const char* text;
    } cases[] = {
        {HttpError::kHostNotFound, 0, "The online database could not be reached (host not found). Error: 11001"},
        {HttpError::kTimedOut, 0, "The online database could not be reached (the connection timed out). Error: 10060"},
        {HttpError::kOtherBase + 56, 0, "The online database could not be reached (the transfer failed). Error: 30056"},
        {0, 503, "The online database answered with an error (status 503). Error: 503"},
        {404, 404, "The online database answered with an error (status 404). Error: 404"},
        {0, 0, "The online database could not be reached."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnlineFailureText(c.httpError, c.status).toStdString(), c.text);
}
