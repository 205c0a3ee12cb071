/*
 * Keeps one global pointer, not owned, which is null until set.
 */
#include "services/cNextIndexSource.h"

namespace {
TNextIndexSource* gSource = nullptr;
} // namespace

void SetCurrentNextIndexSource(TNextIndexSource* source)
{
    gSource = source;
}

TNextIndexSource* CurrentNextIndexSource()
{
    return gSource;
}
