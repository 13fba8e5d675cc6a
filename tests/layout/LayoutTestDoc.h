// A document laid out with the fake measurer for layout tests: every character
// of a 10 pt font is 100 units wide, the cell 160 up and 40 down (200 high), at
// 1440 units per inch. The text width is set through the margins.
#pragma once

#include <memory>
#include <string>

#include "layout/WPRtfPA.h"
#include "platform/WPFakeMeasurer.h"

namespace lumaro::test {

class LayoutDoc {
 public:
  // A page `textWidth` wide between its margins, `pageHeight` high with 0 margins
  // above and below.
  explicit LayoutDoc(int32_t textWidth = 1000, int32_t pageHeight = 2000) {
    auto& h = doc->Header();
    h.SetPageWidth(textWidth + 2000);
    h.SetLeftMargin(1000);
    h.SetRightMargin(1000);
    h.SetTopMargin(0);
    h.SetBottomMargin(0);
    h.SetPageHeight(pageHeight);
    doc->Settings().ViewOptions = 0;
  }

  TWPFakeMeasurer measurer;
  std::unique_ptr<TWPRTFTextPaint> doc = std::make_unique<TWPRTFTextPaint>(&measurer);

  TAttr Attr(uint8_t size = 10, WrtStyle style = 0) const {
    TAttr a;
    a.Size = size;
    a.Style = style;
    return a;
  }
  // The first paragraph gets `text`; later calls append paragraphs.
  TParagraph* Add(std::u32string_view text, const TAttr* attr = nullptr) {
    TAttr a = attr ? *attr : Attr();
    TParagraph* par = first_ ? doc->Body().First() : nullptr;
    if (!par) {
      TParagraph* last = doc->Body().Last();
      doc->NewParagraph(last);
      par = last;
      par->Flags &= ~(pfPageBreak | pfKeep | pfKeepNext);
    }
    first_ = false;
    par->Erase(0, par->Length());
    par->Insert(0, text, InternAttr(a));
    par->SetEndAttr(a);
    par->ResetLines();
    return par;
  }
  // Formats everything.
  void Layout() {
    doc->ReformatAll();
    doc->FormatPending();
  }
  // The lines of a paragraph as "text|text|..." (line feeds as \n).
  static std::u32string Lines(const TParagraph* p) {
    std::u32string s;
    for (int32_t i = 0; i < p->LineCount(); ++i) {
      if (i) s += U"|";
      s += p->Text(p->Line(i).Start, p->Line(i).Len);
    }
    return s;
  }

 private:
  bool first_ = true;
};

}  // namespace lumaro::test
