#pragma once
// Restores the program's number and date format settings when a test that
// changed them ends.
#include "services/FormatSettings.h"

class FormatSettingsScope {
public:
    FormatSettingsScope() : mOld(AppFormatSettings()) {}
    ~FormatSettingsScope() { AppFormatSettings() = mOld; }
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

private:
    TFormatSettings mOld;
};
