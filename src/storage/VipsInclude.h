#pragma once
// The image library's headers, shielded from Qt's "signals" keyword macro,
// which clashes with a field name in GLib's headers.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")
