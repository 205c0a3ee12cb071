/*
 * Keeps the book-level names in the current language: construction and each language change
 * reported through siLang both end in UpdateStrings, which refreshes the copied texts before the
 * open collection's field registry localises itself.
 */
#include "storage/dBookBase.h"

#include "services/LocalisedTexts.h"
#include "services/dLocalisation.h"
#include "model/cRootItem.h"

TdmBookBase::TdmBookBase()
    : TdmBookBase(dmLocalisation().siLangDisp)
{
}

TdmBookBase::TdmBookBase(TLangDispatcher& dispatcher)
{
    AddBookDesignTexts(siLang);
    siLang.Register(QStringLiteral("Book"), &dispatcher);
    siLang.AddChangeLanguageHandler([this] { siLangChangeLanguage(); });
    DatamoduleCreate();
}

TdmBookBase::~TdmBookBase()
{
    // Cleared only while the pointer still names this object, so destroying a module that was
    // never set, or has been replaced, leaves the current one in place.
    if (dmBookBase() == this)
        SetBookDataModule(nullptr);
}

void TdmBookBase::DatamoduleCreate()
{
    // During construction this virtual call reaches TdmBookBase's own version, not an override in
    // a derived class.
    UpdateStrings();
}

void TdmBookBase::siLangChangeLanguage()
{
    UpdateStrings();
}

void TdmBookBase::UpdateStrings()
{
    UpdateBookTexts(siLang);
    LocalizeCurrentFieldRegistry();
}

void LocalizeCurrentFieldRegistry()
{
    if (TRootItem* root = CurrentRoot())
        if (TMetaInfo* registry = root->MetaInfo())
            registry->Localize();
}

namespace {
TdmBookBase* gBookModule = nullptr;
} // namespace

TdmBookBase* dmBookBase()
{
    return gBookModule;
}

void SetBookDataModule(TdmBookBase* module)
{
    gBookModule = module;
}
