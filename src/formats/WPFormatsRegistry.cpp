// The list of format readers and writers beyond plain text.
#include "formats/WPFormatsRegistry.h"

#include "formats/WPwrtRTF.h"
#include "formats/WpReader.h"

namespace lumaro {

void RegisterMoreFormats(TWPIOClassRegistry& registry) {
  registry.RegisterReader("TWPRTFReader", [] { return std::make_unique<TWPRTFReader>(); });
  registry.RegisterWriter("TWPRTFWriter", [] { return std::make_unique<TWPRTFWriter>(); });
}

}  // namespace lumaro
