#pragma once
// The localisation module: one instance for the whole process, holding the
// generic translation table that shared routines read their texts from.
#include "services/cLangTable.h"

class TdmLocalisation {
public:
    TdmLocalisation();
    TLangTable siLangGeneric;
};

// The process-wide localisation module (created on first use, thread-safe).
TdmLocalisation& dmLocalisation();

// The global data module's shared table (siLangShared), registered by that
// module while it lives; null before it exists.
void SetSharedLanguageTable(TLangTable* table);
TLangTable* SharedLanguageTable();
