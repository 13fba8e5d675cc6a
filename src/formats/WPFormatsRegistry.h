// Hook through which the RTF and HTML readers and writers join the registry.
#pragma once

#include "model/WPRtfIO.h"

namespace lumaro {

// Registers the format readers and writers beyond plain text. Each format adds
// its line in WPFormatsRegistry.cpp.
void RegisterMoreFormats(TWPIOClassRegistry& registry);

}  // namespace lumaro
