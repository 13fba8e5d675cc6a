// An editing engine over the fake measurer for the editing tests: every
// character of a 10 pt font is 100 units wide and lines are 200 high, so a
// 1000-unit text width holds 10 characters per line and a 2000-unit page 10 lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editing/WPClipboard.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"
#include "model/WPNumbering.h"
#include "platform/WPFakeMeasurer.h"
#include "platform/WPPicture.h"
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

// Clipboard RTF whose font, colour, paragraph style and numbering style are
// new to the document (k makes them differ from paste to paste); with `table`
// it brings a table too.
inline std::string FragmentWithNewTables(int k, bool table) {
  EditDoc src({U"new look", U"second"});
  TAttr a = EditDoc::Attr();
  a.Font = static_cast<uint8_t>(src.doc->Header().FindFont("Font " + std::to_string(k), 0));
  a.Color = static_cast<uint8_t>(src.doc->Header().ColorIndex(
      WPRGB(static_cast<uint8_t>(10 + k * 53 % 240), static_cast<uint8_t>(255 - k * 29 % 200),
            static_cast<uint8_t>(k * 97 % 256))));
  const int32_t number = src.doc->NumberStyles.FindOrAddNumberStyle(wp_i, "<" + std::to_string(k),
                                                                    0, 0, false, 0, 0, "", "]");
  const int32_t style = src.doc->StyleNumber("style " + std::to_string(k));
  for (int i = 0; i < 2; ++i) {
    src.P(i)->SetAttrRange(0, 3, InternAttr(a));
    src.P(i)->NumberStyle = number;
    src.P(i)->StyleNr = style;
  }
  if (table) {
    src.At(1, 6);
    src.doc->InsertTable(2, 1);
  }
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  src.doc->SelectAll();
  src.doc->CopyToClipboard();
  return clip.Get(kMimeRtf).value_or("");
}

// A PNG of width x height pixels of one colour at 96 dpi.
inline std::string TestPng(int32_t width, int32_t height) {
  TWPImage image;
  image.width = width;
  image.height = height;
  image.dpiX = image.dpiY = 96;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF336699u);
  auto png = EncodePng(image);
  return png.Ok() ? std::string(png.Value().begin(), png.Value().end()) : std::string();
}

}  // namespace lumaro::test
