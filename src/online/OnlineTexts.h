#pragma once
// The English texts of the online client, by their language-table keys.
// Read from worker threads too, so the table is fixed after start-up.
#include <QString>

QString OnlineText(const char* key);

// What a failed transfer to the online database says: the failure in words
// with its code after it ("The online database could not be reached (host
// not found). Error: 11001"); an HTTP status of 300 or above is the server's
// answer.
QString OnlineFailureText(int httpErrorCode, int statusCode);
