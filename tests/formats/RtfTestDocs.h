// Helpers for the RTF tests: reading and writing through the registered RTF
// reader and writer, and random documents that use everything the model holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "model/WPEmObj.h"
#include "model/WPRtfIO.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro::rtftest {

// Setting TextLoadFormat to "RTF" picks the registered RTF reader; the loader's result code is
// returned unchanged.
inline int ReadRtf(TWPRTFTextIo& doc, std::string_view rtf) {
  TWPSpanStream in(rtf);
  doc.TextLoadFormat = "RTF";
  return doc.LoadFromStream(in);
}

inline std::string WriteRtf(TWPRTFTextIo& doc) {
  TWPMemoryStream out;
  doc.TextSaveFormat = "RTF";
  // soNoNULLChar is added to the header's store options and stays set after the save.
  doc.Header().StoreOptions |= soNoNULLChar;
  // A failed save is recorded as a test failure, but whatever was written is still returned.
  EXPECT_EQ(doc.SaveToStream(out), wpioOK);
  return out.ToString();
}

inline std::string Utf8(std::u32string_view s) {
  return U32ToUtf8(s);
}

// The body text with paragraph ends as "\n", in UTF-8.
inline std::string TextOf(const TWPRTFTextIo& doc) {
  return U32ToUtf8(doc.PlainText());
}

// A random document. Only what a user of the program can make: texts in any
// script, every character attribute, fonts and colours, paragraph formats,
// tables, numbering, styles, pictures, fields, bookmarks, footnotes, headers and
// footers, document variables and page formats.
class TRandomDocument {
 public:
  // The seed fixes every choice, so one seed always drives the same sequence of Pick and Chance
  // calls.
  explicit TRandomDocument(uint32_t seed) : rng_(seed) {}

  // The steps run in this order: fonts and colours, page settings, style names, numbering,
  // paragraphs, headers and footers, variables, and finally ResetLines. Paragraphs draw their
  // numbering from numberStyles_, so numbering must come first, and doc_ must be set before any
  // helper runs.
  void Build(TWPRTFTextIo& doc) {
    doc_ = &doc;
    TTextHeader& h = doc.Header();
    // Fonts, some of them unused, one of them a symbol font.
    static const char* kFonts[] = {
        "Arial",     "Times New Roman",      "Courier New",      "Symbol",
        "MS Mincho", "Font;With{Odd}\\Name", "Caf\xc3\xa9 Sans", "WingDings",
        "  Spaced  "};
    static const int kCharsets[] = {0, 0, 0, 2, 128, -1, 0, 2, 238};
    // Each font goes, with chance 70, into a random slot 0..30. A later font may overwrite an
    // earlier one, and slots no text uses remain in the table. Family is a multiple of 16 from 0
    // to 80.
    for (int i = 0; i < 9; ++i)
      if (Chance(70)) {
        TWPFontSlot& slot = h.FontSlot(Pick(0, 30));
        slot.Name = kFonts[i];
        slot.Charset = kCharsets[i];
        slot.Family = Pick(0, 5) * 16;
      }
    // Slot 0 always gets a name, since it is the font most attributes point at.
    if (h.Font(0).Name.empty()) h.FontSlot(0).Name = "Arial";
    for (int i = 0; i < 6; ++i) {
      int index = 0;
      // Six random colours are offered to the colour table; the call's result and `index` are not
      // used afterwards.
      h.FindColor(WPRGB(static_cast<uint8_t>(Pick(0, 255)), static_cast<uint8_t>(Pick(0, 255)),
                        static_cast<uint8_t>(Pick(0, 255))),
                  true, index);
    }
    if (Chance(30)) h.SetLandscape(true);
    if (Chance(50)) {
      h.SetLeftMargin(Pick(0, 3000));
      h.SetRightMargin(Pick(0, 3000));
      h.SetTopMargin(Pick(0, 2000));
      h.SetMarginHeader(Pick(0, 1000));
    }
    if (Chance(20)) h.SetMarginMirror(true);
    if (Chance(30)) h.SetDefaultTabstop(Pick(100, 1500));
    // Registers four style names by name, one of them with a semicolon.
    for (const char* name : {"a", "Heading 1", "List;Item", "Caption"}) doc.StyleNumber(name);
    // Numbering: a plain style and an outline group.
    auto* plain = doc.NumberStyles.Add();
    plain->Style = static_cast<TWPNumberStyle>(Pick(0, 6));
    plain->TextA = Chance(50) ? ")" : "";
    plain->TextB = Chance(30) ? "\xc2\xa7" : "";
    plain->Indent = Pick(0, 800);
    if (Chance(40)) plain->Font = "Arial";
    if (Chance(30)) plain->Size = Pick(6, 30);
    // Levels 1..3 of outline group 2 get random number styles. Level 1 has the text "." and levels
    // 2 and 3 have ";}", and only levels 2 and 3 may use the previous level.
    for (int k = 1; k <= 3; ++k) {
      auto* s = doc.NumberStyles.GetLevelStyle(2, k);
      s->Style = static_cast<TWPNumberStyle>(Pick(1, 6));
      s->TextA = k == 1 ? "." : ";}";
      s->UsePrev = k > 1 && Chance(50);
      s->Indent = 360 * k;
    }
    // Paragraph numbering picks from these five: the plain style's number, the numbers of levels 1
    // and 2 of group 2, and the literal values 2 and 1.
    numberStyles_ = {plain->Number, doc.NumberStyles.GetLevelStyle(2, 1)->Number,
                     doc.NumberStyles.GetLevelStyle(2, 2)->Number, 2, 1};

    TWPParagraphChain& body = doc.Body();
    TParagraph* par = body.First();
    // Between 1 and 25 entries are made. The first reuses the body's existing first paragraph, and
    // each later one is inserted after `par`.
    const int count = Pick(1, 25);
    for (int i = 0; i < count; ++i) {
      if (i > 0) {
        auto p = doc.CreateParagraph();
        par = body.InsertAfter(par, std::move(p));
      }
      // A table starts in the current paragraph and returns its last cell, so the next paragraph
      // is inserted after the table.
      if (Chance(12)) {
        par = AddTable(body, par);
        continue;
      }
      FillParagraph(*par, false);
    }
    if (Chance(40)) AddHeadersFooters(doc);
    if (Chance(50)) {
      doc.RTFVariables.SetVariable("Title", "Report \xe2\x80\x94 {draft}");
      doc.RTFVariables.SetVariable("Author", "Zo\xc3\xab \\ K.");
      doc.RTFVariables.SetVariable("Project", "Lumaro\nline two");
      doc.RTFVariables.Find("Project")->SubType = wpxNumber;
    }
    // Every body paragraph has its lines reset after building.
    for (int32_t i = 0; i < body.Count(); ++i) body.At(i)->ResetLines();
  }

 private:
  // Both bounds are inclusive. Chance(30) holds when Pick(1, 100) is at most 30, which is 30 of
  // 100 values.
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  // Each style bit is set with chance 12. Font is 0 seven times in ten, size is 0 one time in ten,
  // text colour is 0 half the time and background colour four times in five.
  TAttr RandomAttr() {
    TAttr a;
    static const WrtStyle kBits[] = {afsBold,      afsItalic,    afsUnderline, afsStrikeOut,
                                     afsSuper,     afsSub,       afsProtected, afsHidden,
                                     afsAutomatic, afsMisSpelled};
    for (WrtStyle b : kBits)
      if (Chance(12)) a.Style |= b;
    a.Font = static_cast<uint8_t>(Chance(70) ? 0 : Pick(0, 30));
    a.Size = static_cast<uint8_t>(Chance(10) ? 0 : Pick(1, 255));
    a.Color = static_cast<uint8_t>(Chance(50) ? 0 : Pick(0, 22));
    a.BGColor = static_cast<uint8_t>(Chance(80) ? 0 : Pick(0, 22));
    return a;
  }

  std::u32string RandomText() {
    static const char32_t* kPieces[] = {U"Hello",
                                        U" ",
                                        U"world",
                                        U"{",
                                        U"}",
                                        U"\\",
                                        U"caf\u00e9",
                                        U"\u20ac",
                                        U"\u201cquote\u201d",
                                        U"\t",
                                        U"\n",
                                        U"\u3053\u308c\u306f",
                                        U"\u4e2d\u6587",
                                        U"\U0001F600",
                                        U"\u00a0",
                                        U"\u2011",
                                        U"\u0001",
                                        U"\u0007",
                                        U";",
                                        U"\"",
                                        U"123",
                                        U"-5",
                                        U"\\par",
                                        U"\u0142\u00f3d\u017a",
                                        U"\uf0b7",
                                        U"\u007f",
                                        U"\u0085"};
    std::u32string s;
    const int n = Pick(0, 8);
    // Joins 0..8 pieces, so an empty text is possible.
    for (int i = 0; i < n; ++i) s += kPieces[Pick(0, static_cast<int>(std::size(kPieces)) - 1)];
    return s;
  }

  void AppendRun(TParagraph& p, std::u32string_view text, const TAttr& a) {
    // The attribute is interned first, and the run always goes to the paragraph's end.
    p.Insert(p.Length(), text, InternAttr(a));
  }

  void FillText(TParagraph& p) {
    TWPRTFText& doc = *doc_;
    const int runs = Pick(0, 6);
    for (int r = 0; r < runs; ++r) {
      TAttr a = RandomAttr();
      std::u32string text = RandomText();
      // Kinds 0..7 make special content and 8..30 make plain runs. Kind 4 on an empty paragraph
      // also falls through to a plain run.
      const int kind = Pick(0, 30);
      if (kind == 0) {
        // A hyperlink with its hidden target.
        a.Style = (a.Style | afsHyperLink) & ~(afsHidden | afsAutomatic);
        AppendRun(p, U"link", a);
        if (Chance(70)) {
          TAttr t = a;
          t.Style = (t.Style | afsHidden) & ~afsHyperLink;
          AppendRun(p, Chance(50) ? U"http://example.com/a b\"c" : U"C:\\dir\\{x}", t);
        }
        continue;
      }
      if (kind == 1) {
        auto pic = std::make_shared<TWPOImage>();
        // A 1..9 pixel image is encoded as PNG, BMP, GIF or JPEG. If encoding yields nothing, the
        // object is still inserted, without picture bytes.
        TWPImage img = TWPImage::Filled(Pick(1, 9), Pick(1, 9), MakeArgb(255, 10, 200, 30));
        const int fmt = Pick(0, 3);
        auto bytes = fmt == 0   ? EncodePng(img)
                     : fmt == 1 ? EncodeBmp(img)
                     : fmt == 2 ? EncodeGif(img)
                                : EncodeJpeg(img);
        if (bytes) pic->SetPictureBytes(std::move(bytes).Value());
        pic->SetWidthTW(Pick(100, 3000));
        pic->SetHeightTW(Pick(100, 3000));
        pic->ObjName = Chance(30) ? "pic" + std::to_string(Pick(0, 5)) : "";
        pic->WriteRTFMode = static_cast<TWPObjectWriteRTFMode>(Pick(0, 2));
        const int32_t id = InsertObject(doc, &p, p.Length(), pic, &a);
        // Placement fields are changed, with chance 30, only when a reference exists for the
        // returned id.
        if (TTextObj* ref = doc.ObjectRefs.Ref(id); ref && Chance(30)) {
          ref->ObjType = static_cast<uint8_t>(Pick(1, 2));
          ref->RelX = Pick(-500, 500);
          ref->RelY = Pick(0, 900);
          ref->Wrap = static_cast<uint8_t>(Pick(0, 3));
          ref->WidthTW = Pick(50, 900);
        }
        continue;
      }
      if (kind == 2) {
        auto field = std::make_shared<TWPObjectField>();
        static const char* kNames[] = {"PAGE", "NUMPAGES", "DATE", "MYFIELD", "TIME"};
        field->FieldName = kNames[Pick(0, 4)];
        if (Chance(40)) field->FieldMask = "dd.MM.yyyy \"x\"";
        InsertObject(doc, &p, p.Length(), field, &a);
        continue;
      }
      if (kind == 3) {
        auto line = std::make_shared<TWPOHorzLine>();
        InsertObject(doc, &p, p.Length(), line, &a);
        continue;
      }
      if (kind == 4 && p.Length() > 0) {
        const int32_t from = Pick(0, p.Length() - 1);
        // The bookmark runs from a random offset to the current paragraph end.
        InsertBookmark(doc, TWPPosition{&p, from}, TWPPosition{&p, p.Length()},
                       Chance(50) ? "mark" : "b{}\\" + std::to_string(Pick(0, 3)));
        continue;
      }
      if (kind == 5) {
        // The footnote's text is kept in the item. The mark in the paragraph is linked to it by
        // setting Tag to the item's Id.
        auto* item = static_cast<TWPFootnoteItem*>(doc.Footnotes.Add());
        static const char* kTexts[] = {"A note.",        " leading blank", "\ttab first",
                                       "two\nlines {x}", "*star",          ""};
        item->Text = kTexts[Pick(0, 5)];
        TAttr f = a;
        f.Style = (f.Style | afsIsFootnote) & ~afsHidden;
        f.Tag = item->Id;
        AppendRun(p, Chance(50) ? U"*" : U"1", f);
        continue;
      }
      if (kind == 6) {
        // An insert point is two runs sharing the item's Id as Tag: an opening mark with
        // afsIsInsertpoint, then "Name»" as automatic text.
        auto* ip = static_cast<TWPInsertpointItem*>(doc.Insertpoints.Add());
        ip->Name = Chance(50) ? "Name" : "";
        TAttr m = a;
        m.Style = (m.Style | afsIsInsertpoint) & ~(afsAutomatic | afsHidden);
        m.Tag = ip->Id;
        AppendRun(p, U"\u00ab", m);
        TAttr t = a;
        t.Style = (t.Style | afsAutomatic) & ~(afsIsInsertpoint | afsHidden);
        t.Tag = ip->Id;
        AppendRun(p, U"Name\u00bb", t);
        continue;
      }
      if (kind == 7) {
        // A raw RTF code run is kept visible, sometimes with unbalanced braces.
        a.Style |= afsIsRTFCode;
        a.Style &= ~afsHidden;
        AppendRun(p, Chance(50) ? U"{\\b raw}" : U"un}balanced", a);
        continue;
      }
      // Spelling marks are not stored.
      a.Style &= ~afsMisSpelled;
      if (!text.empty()) AppendRun(p, text, a);
    }
    // The paragraph-end attribute never carries a spelling mark or the hyperlink bit.
    TAttr e = RandomAttr();
    e.Style &= ~(afsMisSpelled | afsHyperLink);
    p.SetEndAttr(e);
  }

  void FillFormat(TParagraph& p, bool cell) {
    TTextHeader& h = doc_->Header();
    // Indents and spacing may be negative as well as zero, and each is zero with the given chance.
    p.IndentLeft = Chance(50) ? 0 : Pick(-200, 3000);
    p.IndentRight = Chance(50) ? 0 : Pick(-200, 2000);
    p.IndentFirst = Chance(50) ? 0 : Pick(-700, 700);
    p.SpaceBefore = Chance(50) ? 0 : Pick(0, 600);
    p.SpaceAfter = Chance(50) ? 0 : Pick(0, 600);
    p.SpaceBetween = Chance(60) ? 0 : Pick(-500, 1000);
    if (Chance(30)) p.Flags |= pfMultSpace;
    p.Alignment = static_cast<uint8_t>(Pick(0, 3));
    if (Chance(20)) {
      // Border bytes use their full ranges, independent of one another.
      p.Border.Lines = static_cast<uint8_t>(Pick(0, 255));
      p.Border.Kind = static_cast<uint8_t>(Pick(0, 255));
      p.Border.Width = static_cast<uint8_t>(Pick(0, 60));
      p.Border.Space = static_cast<uint8_t>(Pick(0, 20));
      p.Border.ColorTop = static_cast<uint8_t>(Pick(0, 20));
      p.Border.ColorLeft = static_cast<uint8_t>(Pick(0, 20));
      p.Border.ColorBottom = static_cast<uint8_t>(Pick(0, 20));
      p.Border.ColorRight = static_cast<uint8_t>(Pick(0, 20));
    }
    if (Chance(20)) {
      p.ParShading = static_cast<uint8_t>(Pick(0, 120));
      p.ParColor = static_cast<uint8_t>(Pick(0, 22));
    }
    if (Chance(30)) {
      for (int k = 0; k < Pick(1, 4); ++k) {
        // Each tab is added to the header, and the slot it returns is referenced from the
        // paragraph's TabSet.
        const int slot = h.AddTab(Pick(-10, 12000), Pick(0, 3));
        p.TabSet.Add(slot);
      }
    }
    static const TParFlags kFlags[] = {pfKeep,      pfKeepNext,    pfHidden,     pfNoWordWrap,
                                       pfProtected, pfNoParLines,  pfMergeStart, pfMergeEnd,
                                       pfPageBreak, pfCellSelected};
    // Each flag is set with chance 6, including merge and cell-selected flags on paragraphs that
    // are not cells.
    for (TParFlags f : kFlags)
      if (Chance(6)) p.Flags |= f;
    if (Chance(15)) p.ParId = Pick(-5, 100000);
    if (Chance(15)) p.OutlineLevel = Pick(-3, 9);
    if (Chance(25)) p.StyleNr = Pick(0, 5);
    if (Chance(25)) {
      const int32_t nr = numberStyles_[static_cast<size_t>(Pick(0, 4))];
      // With chance 25 the paragraph gets one of the five numbering candidates, or -1 one time in
      // ten, and a level of 0..4.
      p.NumberStyle = Chance(10) ? -1 : nr;
      p.NumberLevel = static_cast<uint8_t>(Pick(0, 4));
    }
    (void)cell;
  }

  void FillParagraph(TParagraph& p, bool cell) {
    FillFormat(p, cell);
    FillText(p);
  }

  // Fills 1..4 rows of 1..5 cells. The first cell reuses `first`, and each later cell is inserted
  // after the previous one. pfCellPrev and pfCellNext mark a row's neighbours, and the last cell
  // is returned. The explicit namespace in the call below is needed because this member's name
  // hides the free AddTable.
  TParagraph* AddTable(TWPParagraphChain& chain, TParagraph* first) {
    TWPRTFText& doc = *doc_;
    const int32_t table =
        ::lumaro::AddTable(doc, Chance(50) ? "T{1}" : "", "", Pick(-200, 500), Pick(-100, 500), 0);
    const int rows = Pick(1, 4);
    TParagraph* p = first;
    bool firstCell = true;
    for (int r = 0; r < rows; ++r) {
      const int cells = Pick(1, 5);
      int used = 0;
      for (int c = 0; c < cells; ++c) {
        if (!firstCell) p = chain.InsertAfter(p, doc.CreateParagraph());
        firstCell = false;
        FillParagraph(*p, true);
        p->Flags |= pfCell;
        if (c > 0) p->Flags |= pfCellPrev;
        if (c + 1 < cells) p->Flags |= pfCellNext;
        if (Chance(20)) p->Flags |= pfCellVCenter;
        TWPCell& cell = doc.GetCell(p);
        cell.TableNr = table;
        cell.Left = static_cast<uint8_t>(std::min(used, 255));
        // Left accumulates the widths, and the last cell takes what is left of 255. With widths 40
        // and 70, used becomes 110, the last cell gets 145, and Left is 0, 40, 110. Three cells of
        // 100 leave the last one width 1, and Left is capped at 255.
        const int w = c + 1 < cells ? Pick(10, 100) : std::max(1, 255 - used);
        cell.Width = static_cast<uint8_t>(std::clamp(w, 1, 255));
        used += cell.Width;
        if (Chance(20)) cell.CellName = "cell;{" + std::to_string(c) + "}";
        if (Chance(20)) cell.CellCommand = "=SUM()";
        if (Chance(20)) cell.CellFormat = Pick(1, 9);
        // Merges as the model may hold them, also without their counterpart.
        if (Chance(15)) cell.RowSpan = static_cast<uint16_t>(Pick(1, 3));
        if (Chance(15)) cell.Covered = true;
        if (Chance(15)) cell.MergeCount = static_cast<uint8_t>(Pick(1, 3));
      }
    }
    return p;
  }

  void AddHeadersFooters(TWPRTFText& doc) {
    static const TWPPagePropertyRange kRanges[] = {wpraOnAllPages,  wpraOnOddPages,
                                                   wpraOnEvenPages, wpraOnFirstPage,
                                                   wpraOnLastPage,  wpraNotOnFirstAndLastPages};
    const int n = Pick(1, 3);
    for (int i = 0; i < n; ++i) {
      // The chosen header or footer is cleared, then given one formatted paragraph with numbering
      // 0 and the text "Header é " plus the digit i.
      auto* item = doc.GetHeaderFooter(kRanges[Pick(0, 5)], Chance(50) ? wpIsHeader : wpIsFooter);
      item->Chain().Clear();
      TParagraph* p = item->Chain().Append(doc.CreateParagraph());
      FillFormat(*p, false);
      p->NumberStyle = 0;
      AppendRun(*p, U"Header \u00e9 " + std::u32string(1, U'0' + i), RandomAttr());
      if (Chance(50)) {
        TParagraph* q = item->Chain().Append(doc.CreateParagraph());
        AppendRun(*q, U"page", TAttr{});
        // The optional second paragraph holds "page" and then a field object with no name set and
        // no attribute.
        InsertObject(doc, q, q->Length(), std::make_shared<TWPObjectField>(), nullptr);
      }
      for (int32_t k = 0; k < item->Chain().Count(); ++k) item->Chain().At(k)->ResetLines();
    }
  }

  // rng_ comes from the seed in the constructor, and doc_ and numberStyles_ are set by Build.
  std::mt19937 rng_;
  TWPRTFText* doc_ = nullptr;
  std::vector<int32_t> numberStyles_;
};

}  // namespace lumaro::rtftest
