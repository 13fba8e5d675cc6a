// An editing engine over the fake measurer for the editing tests: every
// character of a 10 pt font is 100 units wide and lines are 200 high, so a
// 1000-unit text width holds 10 characters per line and a 2000-unit page 10 lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"
#include "platform/WPFakeMeasurer.h"
#include "platform/WPStream.h"

namespace lumaro::test {

class EditDoc {
 public:
  explicit EditDoc(std::vector<std::u32string> pars = {U""}, int32_t textWidth = 1000,
                   int32_t pageHeight = 2000) {
    auto& h = doc->Header();
    h.SetPageWidth(textWidth + 2000);
    h.SetLeftMargin(1000);
    h.SetRightMargin(1000);
    h.SetTopMargin(0);
    h.SetBottomMargin(0);
    h.SetPageHeight(pageHeight);
    doc->Settings().ViewOptions = 0;
    Set(pars);
  }

  TWPFakeMeasurer measurer;
  std::unique_ptr<TWPRTFTextInput> doc = std::make_unique<TWPRTFTextInput>(&measurer);

  static TAttr Attr(WrtStyle style = 0) {
    TAttr a;
    a.Size = 10;
    a.Style = style;
    return a;
  }

  // Replaces the text by one paragraph per entry, lays it out, caret at the start.
  void Set(const std::vector<std::u32string>& pars) {
    TWPRTFTextInput& d = *doc;
    TParagraph* last = d.Body().First();
    while (d.Body().Count() > 1) {
      TParagraph* p = d.Body().Last();
      d.DeleteParagraph(p);
    }
    last->Erase(0, last->Length());
    const uint32_t a = InternAttr(Attr());
    for (size_t i = 0; i < pars.size(); ++i) {
      if (i) {
        d.NewParagraph(last);
        last->Flags &= ~(pfPageBreak | pfKeep | pfKeepNext);
      }
      last->Insert(0, pars[i], a);
      last->SetEndAttr(Attr());
      last->ResetLines();
    }
    d.ReformatAll();
    d.FormatPending();
    d.ClearSelection();
    d.SetCaret(d.Body().First(), 0);
    d.UndoLink().ClearUndo();
  }

  TParagraph* P(int32_t i) const { return doc->Body().At(i); }
  // The first table cell of the body, or nullptr.
  TParagraph* FirstCell() const {
    for (TParagraph* p = doc->Body().First(); p; p = p->Next())
      if (p->IsCell()) return p;
    return nullptr;
  }
  // Caret as (paragraph index, offset).
  std::pair<int32_t, int32_t> Pos() const { return {doc->Cursor.Par->SeqNr, doc->Cursor.Offset}; }
  void At(int32_t par, int32_t offset) { doc->SetCaret(P(par), offset); }
  std::u32string Text() const { return doc->PlainText(); }

  std::string Rtf() {
    TWPMemoryStream s;
    doc->SaveRangeToStream(s, {}, {}, "RTF");
    return s.ToString();
  }
};

}  // namespace lumaro::test
