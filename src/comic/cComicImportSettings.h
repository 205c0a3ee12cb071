#pragma once
// The comic product's delimited-text import: its example header line names
// the series, issue number, issue extension and publisher fields.
#include "services/ImportSettings.h"

struct TComicImportSettings : TImportSettings {
    using TImportSettings::TImportSettings;
    // "%q" + name + "%q" per field, separated by "%d", with the fields'
    // current names in the open collection.
    QString getImportFormat() override;
};
