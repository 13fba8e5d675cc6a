// Fuzz target: the RTF reader on arbitrary bytes, then the writer: what is read
// is a sound document, writes, reads back, and writes again to the same bytes.
// Documents have a style collection attached, as in the converter and the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/WPRtfIO.h"
#include "model/WPStyCol.h"

using namespace lumaro;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Write(TWPRTFTextIo& doc) {
  TWPMemoryStream out;
  doc.TextSaveFormat = "RTF";
  doc.Header().StoreOptions |= soNoNULLChar;
  Check(doc.SaveToStream(out) == wpioOK);
  return out.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TWPStyleCollection styles;
  TWPRTFTextIo doc;
  doc.StyleLink.Attach(&styles);
  doc.TextLoadFormat = "RTF";
  TWPSpanStream in(data, size);
  const int r = doc.LoadFromStream(in);
  Check(r == wpioOK || r == wpioIncomplete);
  Check(doc.CheckInvariants());
  Check(in.Position() <= static_cast<int64_t>(size));

  const std::string first = Write(doc);
  TWPStyleCollection stylesAgain;
  TWPRTFTextIo again;
  again.StyleLink.Attach(&stylesAgain);
  again.TextLoadFormat = "RTF";
  TWPSpanStream back(first);
  Check(again.LoadFromStream(back) == wpioOK);
  Check(again.CheckInvariants());
  Check(Write(again) == first);
  return 0;
}
