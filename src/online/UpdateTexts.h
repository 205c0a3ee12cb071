#pragma once
// The texts of the online updates (details, values, key information and
// missing issues); an unknown key falls back to the shared online texts.
#include <QString>

QString UpdateText(const char* key);
