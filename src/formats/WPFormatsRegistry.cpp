// The list of format readers and writers beyond plain text.
#include "formats/WPFormatsRegistry.h"

namespace lumaro {

void RegisterMoreFormats(TWPIOClassRegistry& registry) { (void)registry; }

}  // namespace lumaro
