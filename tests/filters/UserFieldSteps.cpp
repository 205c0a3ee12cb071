/*
 * Wraps three registry operations on user-defined fields, adding one, changing its list types and
 * removing its data field, so tests can call them as plain functions.
 */
#include "UserFieldSteps.h"

#include "model/cRootItem.h"
#include "model/cUserDefined.h"

namespace ik::test {

TDataField* AddUserField(TRootItem& root, const QString& label, const QString& typeString,
                         const TListTypeSet& listTypes)
{
    return root.MetaInfo()->AddUserField(label, typeString, -1, -1, listTypes)->DataField();
}

void ChangeUserFieldListTypes(TRootItem& root, int fieldID, const TListTypeSet& listTypes)
{
    // The result is dereferenced unchecked, so fieldID must belong to an existing user-defined
    // field.
    root.MetaInfo()->GetUserFieldByID(fieldID)->ChangeListTypes(listTypes);
}

void RemoveUserFieldDataField(TRootItem& root, int fieldID)
{
    root.MetaInfo()->GetUserFieldByID(fieldID)->RemoveDataField(true);
}

} // namespace ik::test
