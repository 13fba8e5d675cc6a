// Helpers of the HTML reader and writer tests: loading HTML text into a document,
// saving a document as HTML, looking at paragraphs and their attributes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/WPReadHT.h"
#include "formats/WPWrtHT.h"
#include "model/WPRtfIO.h"
#include "platform/WPCodePage.h"

namespace lumaro::htmltest {

// Loads `html` through the HTML reader; `setup` may set reader options first.
inline int LoadHtml(TWPRTFTextIo& doc, std::string_view html,
                    const std::function<void(TWPHTMLReader&)>& setup = {}) {
  doc.AttachedReader = [setup] {
    auto r = std::make_unique<TWPHTMLReader>();
    if (setup) setup(*r);
    return r;
  };
  TWPSpanStream in(html);
  const int result = doc.LoadFromStream(in);
  std::string why;
  EXPECT_TRUE(doc.CheckInvariants(&why)) << why;
  return result;
}

// Saves the document (or From..To) through the HTML writer.
inline std::string SaveHtml(TWPRTFTextIo& doc,
                            const std::function<void(TWPHTMLWriter&)>& setup = {}) {
  doc.AttachedWriter = [setup] {
    auto w = std::make_unique<TWPHTMLWriter>();
    if (setup) setup(*w);
    return w;
  };
  TWPMemoryStream out;
  EXPECT_EQ(doc.SaveToStream(out), wpioOK);
  doc.AttachedWriter = nullptr;
  return out.ToString();
}

inline std::string Utf8(std::u32string_view s) {
  return U32ToUtf8(s);
}

// The visible text of paragraph `i`: an object as '#', without span markers and
// hidden text.
inline std::string ParText(const TWPRTFText& doc, int32_t i) {
  const TParagraph* p = doc.Active().At(i);
  if (!p) return "<no paragraph>";
  std::u32string out;
  for (int32_t k = 0; k < p->Length(); ++k) {
    const TAttr& a = p->Attr(k);
    const char32_t c = p->Char(k);
    if (a.Style & afsHidden) continue;
    if ((a.Style & afsIsObject) && c <= kObjEnd) {
      if (c == kObjSingle) out += U'#';
      continue;
    }
    out += c;
  }
  return Utf8(out);
}

// The paragraphs' visible texts joined by '|'.
inline std::string Texts(const TWPRTFText& doc) {
  std::string out;
  for (int32_t i = 0; i < doc.Active().Count(); ++i) {
    if (i) out += '|';
    out += ParText(doc, i);
  }
  return out;
}

// The text of the characters of paragraph `i` whose style has all of `bits` and
// none of `without`.
inline std::string StyledText(const TWPRTFText& doc, int32_t i, WrtStyle bits,
                              WrtStyle without = 0) {
  std::u32string out;
  const TParagraph* p = doc.Active().At(i);
  for (int32_t k = 0; p && k < p->Length(); ++k)
    if ((p->Attr(k).Style & bits) == bits && !(p->Attr(k).Style & without)) out += p->Char(k);
  return Utf8(out);
}

// The table cells of the document: texts, widths and flags.
struct CellView {
  std::string Text;
  int Width, Left;
  bool Prev, Next, Covered;
};
inline std::vector<CellView> Cells(const TWPRTFText& doc) {
  std::vector<CellView> out;
  for (int32_t i = 0; i < doc.Active().Count(); ++i) {
    const TParagraph* p = doc.Active().At(i);
    if (!p->IsCell()) continue;
    out.push_back({ParText(doc, i), p->Cell->Width, p->Cell->Left, (p->Flags & pfCellPrev) != 0,
                   (p->Flags & pfCellNext) != 0, p->Cell->Covered});
  }
  return out;
}

// Counts occurrences of `what` in `s`.
inline int Count(std::string_view s, std::string_view what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace lumaro::htmltest
