// Fuzz target: the CSS form of paragraph style collections and the CSS
// declarations of one style, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "StyleFuzzCheck.h"
#include "model/WPCSSint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumaro;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TWPCSSInterface css;
  TWPValueList values;
  css.CSSToValues(text, values);
  TWPExtraStyleDisplayTypes display =
      size > 0 ? static_cast<TWPExtraStyleDisplayTypes>(data[0] & 3) : wpstBlock;
  std::string written = css.ValuesToCSS(values, &display);
  TWPValueList again;
  css.CSSToValues(written, again);
  fuzz::CheckStyleText(text);
  return 0;
}
