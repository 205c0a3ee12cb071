#pragma once
// The English texts of the online client, by their language-table keys.
// Read from worker threads too, so the table is fixed after start-up.
#include <QString>

QString OnlineText(const char* key);
