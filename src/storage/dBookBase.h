#pragma once
// The book data module: the translation table of the book-level names
// (field, group and default pick-list names) and their process-wide copies.
// The main window creates it before the global data module and frees it when
// it goes.
#include "services/cLangTable.h"

class TdmBookBase {
public:
    // Registers the table with the dispatcher (the localisation module's by
    // default), then DatamoduleCreate.
    TdmBookBase();
    explicit TdmBookBase(TLangDispatcher& dispatcher);
    virtual ~TdmBookBase();
    TdmBookBase(const TdmBookBase&) = delete;
    TdmBookBase& operator=(const TdmBookBase&) = delete;

    TLangTable siLang;

    void DatamoduleCreate();
    void siLangChangeLanguage();
    // Copies the book-level names, then localises the open collection's field
    // registry (nothing more without one).
    virtual void UpdateStrings();
};

// Localises the field registry of the open collection, if there is one.
void LocalizeCurrentFieldRegistry();

// The book data module while the main window lives; null otherwise.
TdmBookBase* dmBookBase();
void SetBookDataModule(TdmBookBase* module);
