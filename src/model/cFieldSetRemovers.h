#pragma once
// What the field-set and filter managers do when a user-defined field leaves
// a list type (its list types change, or it is deleted): drop the field from
// their column, sort and group sets, quick lists and filters of that type.
// They live above the model and register here.
#include "model/cData.h"

#include <functional>

using TFieldSetRemover = std::function<void(TDataField& field, TListType listType)>;
// Returns the handle that RemoveFieldSetRemover takes.
int AddFieldSetRemover(TFieldSetRemover remover);
void RemoveFieldSetRemover(int handle);
