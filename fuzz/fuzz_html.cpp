// Fuzz target: the HTML reader on arbitrary bytes, then the writer, and the
// writer's output read back to the same visible text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/WPReadHT.h"
#include "model/WPRtfIO.h"

namespace {

// The text a reader of the page sees: no white space, controls, objects,
// footnote marks or hidden text.
std::u32string Visible(const lumaro::TWPRTFText& doc) {
  using namespace lumaro;
  std::u32string out;
  for (int32_t i = 0; i < doc.Active().Count(); ++i) {
    const TParagraph& p = *doc.Active().At(i);
    for (int32_t k = 0; k < p.Length(); ++k) {
      const char32_t c = p.Char(k);
      const TAttr& a = p.Attr(k);
      if (c <= 0x20 || c == 0xA0 || (a.Style & (afsHidden | afsIsObject | afsIsFootnote))) continue;
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumaro;
  const auto mode = static_cast<TWPHTMLStoreComment>(size > 0 ? data[0] % 4 : shcOFF);
  TWPRTFTextIo doc;
  doc.AttachedReader = [mode] {
    auto r = std::make_unique<TWPHTMLReader>();
    r->StoreComment = mode;
    r->PictureBudget = 1 << 20;
    return r;
  };
  TWPSpanStream in(data, size);
  const int r = doc.LoadFromStream(in);
  if (!doc.CheckInvariants()) std::abort();
  if (r != wpioOK && r != wpioIncomplete) std::abort();

  doc.TextSaveFormat = "HTML";
  TWPMemoryStream out;
  if (doc.SaveToStream(out) != wpioOK) std::abort();
  for (uint8_t b : out.Data())
    if (b >= 0x80) std::abort();  // the writer writes ASCII only

  TWPRTFTextIo again;
  again.AttachedReader = [] { return std::make_unique<TWPHTMLReader>(); };
  TWPSpanStream back(out.Data().data(), out.Data().size());
  if (again.LoadFromStream(back) != wpioOK) std::abort();
  if (mode == shcOFF && Visible(again) != Visible(doc)) std::abort();
  return 0;
}
