#include "services/dLocalisation.h"

TdmLocalisation::TdmLocalisation()
{
    struct Entry { const char* key; const char* english; };
    static const Entry kGenericTexts[] = {
        {"IDS_6", "Deleting"},
        {"IDS_7", "Copying"},
        {"IDS_8", "Moving"},
        {"IDS_9", "Renaming"},
        {"IDS_11", "Cannot write to file %s: file is read-only."},
        {"IDS_12", "Cannot move file %s: file not found."},
        {"strkGen_BoolToStr_Yes", "Yes"},
        {"strkGen_BoolToStr_No", "No"},
        {"strkGen_BoolToStr_DontCare", "Undefined"},
    };
    for (const Entry& e : kGenericTexts)
        siLangGeneric.AddText(QString::fromLatin1(e.key), QString::fromUtf8(e.english));
}

TdmLocalisation& dmLocalisation()
{
    static TdmLocalisation instance;
    return instance;
}

namespace {
TLangTable* gSharedTable = nullptr;
} // namespace

void SetSharedLanguageTable(TLangTable* table)
{
    gSharedTable = table;
}

TLangTable* SharedLanguageTable()
{
    return gSharedTable;
}
