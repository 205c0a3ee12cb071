#pragma once
// Steps on user-defined fields for the filter tests.
#include "model/cData.h"

class TRootItem;

namespace ik::test {

// A new user-defined field of the collection; answers its data field.
TDataField* AddUserField(TRootItem& root, const QString& label, const QString& typeString,
                         const TListTypeSet& listTypes);
// The field's definition changes its list types / removes its data field.
void ChangeUserFieldListTypes(TRootItem& root, int fieldID, const TListTypeSet& listTypes);
void RemoveUserFieldDataField(TRootItem& root, int fieldID);

} // namespace ik::test
