// Fuzz target: the INI form of paragraph style collections on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "StyleFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = "[NALVET-STYLES]\r\n";
  text.append(reinterpret_cast<const char*>(data), size);
  lumaro::fuzz::CheckStyleText(text);
  return 0;
}
