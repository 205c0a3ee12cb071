// A comic's reference counts and uses of a value for many pick-list fields at
// once: the creator fields are read in one pass over each credit list (the
// main one and each story's) rather than in two or three passes per field.
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cSection.h"

namespace {

// A field the base item counts through the credit list of its role: the
// list's persons with that role count, an empty role counts as no value. The
// creators and the book's own roles (kept in the same lists) are such fields.
bool IsCountedByRole(const TDataField* field)
{
    if (!field || !field->IsCreditKind() || !field->IsLookupKind() || field->IsDateKind())
        return false;
    const int id = field->RawID();
    return TComicSection::IsCreatorField(id) || id == BookFieldID::dfTranslator || id == BookFieldID::dfEditor
           || id == BookFieldID::dfCoverDesigner;
}

// One pass over the credits for all the fields; what a field-by-field count
// answers with inherit off (a role without a person is a use of no value).
void CountRoles(TCreditList& credits, const std::vector<TDataField*>& fields, std::vector<char>& counted,
                int& counter)
{
    counted.assign(fields.size(), 0);
    for (TDataItem* item : credits) {
        auto* credit = static_cast<TCreditItem*>(item);
        if (!credit || !credit->Person())
            continue;
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->RawID() == credit->RoleID()) {
                credit->Person()->IncRefCount();
                counted[i] = 1;
            }
    }
    for (char done : counted)
        if (!done)
            ++counter;
}

// Whether a credit of one of the fields' roles names the person.
bool CreditsName(TCreditList& credits, const std::vector<TDataField*>& fields, const TLookupItem* person)
{
    for (TDataItem* item : credits) {
        auto* credit = static_cast<TCreditItem*>(item);
        if (credit && static_cast<const TLookupItem*>(credit->Person()) == person)
            for (TDataField* field : fields)
                if (field->RawID() == credit->RoleID())
                    return true;
    }
    return false;
}

bool AllComicSections(TSectionList* sections)
{
    if (sections)
        for (TDataItem* section : *sections)
            if (!dynamic_cast<TComicSection*>(section))
                return false;
    return true;
}

} // namespace

void TComic::AddLookupRefCounts(const std::vector<TDataField*>& fields, bool recurse, bool inherit, bool exclude,
                                int& counter)
{
    TComicSection* main = MainComicSection();
    TSectionList* sections = SectionList();
    // Inherited values and other kinds of stories go field by field.
    if (inherit || !main || !AllComicSections(sections)) {
        TDataItem::AddLookupRefCounts(fields, recurse, inherit, exclude, counter);
        return;
    }
    std::vector<TDataField*> byRole;
    for (TDataField* field : fields) {
        if (IsCountedByRole(field))
            byRole.push_back(field);
        else
            AddLookupRefCount(field, recurse, inherit, exclude, counter);
    }
    if (byRole.empty())
        return;
    std::vector<char> counted;
    CountRoles(main->Credits(), byRole, counted, counter);
    if (recurse && sections)
        for (TDataItem* section : *sections)
            CountRoles(static_cast<TComicSection*>(section)->Credits(), byRole, counted, counter);
}

bool TComic::LookupItemUsedInAny(const std::vector<TDataField*>& fields, TLookupItem* item, bool recurse,
                                 bool inherit)
{
    TComicSection* main = MainComicSection();
    TSectionList* sections = SectionList();
    // The comic's own credits never inherit; a story's would only from the
    // comic again, so inheriting through stories goes field by field, as do
    // the uses of no value and other kinds of stories.
    if (!item || (inherit && recurse) || !main || !AllComicSections(sections))
        return TDataItem::LookupItemUsedInAny(fields, item, recurse, inherit);
    std::vector<TDataField*> byRole;
    for (TDataField* field : fields) {
        if (IsCountedByRole(field))
            byRole.push_back(field);
        else if (LookupItemUsed(field, item, recurse, inherit))
            return true;
    }
    if (byRole.empty())
        return false;
    if (CreditsName(main->Credits(), byRole, item))
        return true;
    if (recurse && sections)
        for (TDataItem* section : *sections)
            if (CreditsName(static_cast<TComicSection*>(section)->Credits(), byRole, item))
                return true;
    return false;
}
