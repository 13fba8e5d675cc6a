// Registers the standard readers and writers with the class registry.
#include <mutex>

#include "formats/WPFormatsRegistry.h"
#include "formats/Wpread2.h"
#include "formats/Wpwrite2.h"
#include "model/WPRtfIO.h"

namespace lumaro {

void EnsureStandardFormats() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& r = TWPIOClassRegistry::Instance();
    r.RegisterReader("TWPTextReader", [] { return std::make_unique<TWPTextReader>(); });
    r.RegisterWriter("TWPTextWriter", [] { return std::make_unique<TWPTextWriter>(); });
    RegisterMoreFormats(r);
  });
}

}  // namespace lumaro
