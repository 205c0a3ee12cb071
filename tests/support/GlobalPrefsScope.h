#pragma once
// The program's settings object for the length of one test (in the private
// test home): the skins and fonts read it.
#include "services/cComicPrefs.h"

namespace ik::test {

class GlobalPrefsScope {
public:
    GlobalPrefsScope() { CreateGlobalPrefs(); }
    ~GlobalPrefsScope() { FreeGlobalPrefs(); }
    GlobalPrefsScope(const GlobalPrefsScope&) = delete;
    GlobalPrefsScope& operator=(const GlobalPrefsScope&) = delete;
};

} // namespace ik::test
