// Fuzz target: the plain text reader and writer on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/WPRtfIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumaro;
  TWPRTFTextIo doc;
  doc.TextLoadFormat = "ANSI";
  if (size > 0 && (data[0] & 1)) doc.Header().LoadOptions |= loANSIFormfeedCode;
  TWPSpanStream in(data, size);
  int r = doc.LoadFromStream(in);
  if (!doc.CheckInvariants()) std::abort();
  if (r != wpioOK && r != wpioIncomplete) std::abort();
  doc.TextSaveFormat = "ANSI";
  TWPMemoryStream out;
  if (doc.SaveToStream(out) != wpioOK) std::abort();
  // What was written reads back to the same text.
  TWPRTFTextIo again;
  again.TextLoadFormat = "ANSI";
  TWPSpanStream back(out.Data().data(), out.Data().size());
  again.LoadFromStream(back);
  if (r == wpioOK && again.PlainText() != doc.PlainText()) std::abort();
  return 0;
}
