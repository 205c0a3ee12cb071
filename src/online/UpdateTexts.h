#pragma once
// The texts of the online updates (details, values, key information and
// missing issues); an unknown key falls back to the shared online texts.
#include <QString>

QString UpdateText(const char* key);

// The note of a stopped run: how many items were done of how many, and how
// many were updated.
QString StoppedAtText(int done, int total, int updated);
// The run's error with the stopped note after it (the note alone when there
// was no error).
QString WithStoppedAtText(const QString& runError, int done, int total, int updated);
