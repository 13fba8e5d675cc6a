// A long mixed document for the layout benchmarks: headings, body paragraphs with
// bold, italic and coloured runs in two families, numbered items and tables,
// about 2.5 million characters (some 1,000 pages).
#pragma once

#include <memory>
#include <random>
#include <string>

#include "layout/WPRtfPA.h"
#include "model/WPTables.h"

namespace lumaro::bench {

// `Doc` is the engine class to build (the layout engine or one of its descendants).
template <class Doc = TWPRTFTextPaint>
inline std::unique_ptr<Doc> MakeLongDocument(int64_t targetChars = 2'500'000,
                                             IWPMeasurer* measurer = nullptr) {
  auto doc = std::make_unique<Doc>(measurer);
  TTextHeader& h = doc->Header();
  // The font index is narrowed to one byte because `TAttr::Font` takes it as a `uint8_t`; the same
  // cast is applied to both families.
  const uint8_t sans = static_cast<uint8_t>(h.FindFont("Arial", -1));
  const uint8_t serif = static_cast<uint8_t>(h.FindFont("Times New Roman", -1));
  // Builds a `TAttr` from font, size, style and colour, then interns it. The returned `uint32_t`
  // handle is what `Insert` and `AttrOf` take. Style and colour default to 0.
  auto attr = [](uint8_t font, uint8_t size, WrtStyle style = 0, uint8_t color = 0) {
    TAttr a;
    a.Font = font;
    a.Size = size;
    a.Style = style;
    a.Color = color;
    return InternAttr(a);
  };
  // Six handles are made once, before the loop, so every paragraph reuses the same interned
  // attributes. `red` differs from `body` only in colour 1.
  const uint32_t body = attr(serif, 12), bold = attr(serif, 12, afsBold),
                 italic = attr(serif, 12, afsItalic), red = attr(serif, 12, 0, 1),
                 heading = attr(sans, 14, afsBold), cell = attr(sans, 10);
  static const char32_t* words[] = {U"layout", U"engine", U"paragraph", U"text",  U"of",
                                    U"the",    U"and",    U"measured",  U"width", U"formatting",
                                    U"page",   U"a",      U"line",      U"word",  U"processor",
                                    U"with",   U"tables", U"lists"};
  // The fixed seed makes every run build the same words, lengths and paragraph count.
  std::mt19937 rng(42);
  int64_t chars = 0;
  TParagraph* last = doc->Body().First();
  bool first = true;
  // The first call hands back the body's existing first paragraph instead of adding one. Later
  // calls go through `NewParagraph(last)`, give `last` a default paragraph format and return it.
  auto newPar = [&]() -> TParagraph* {
    if (first) {
      first = false;
      return last;
    }
    doc->NewParagraph(last);
    last->SetFormat(TWPParFormat{});
    return last;
  };
  int n = 0;
  while (chars < targetChars) {
    ++n;
    // The block kinds never collide. Since gcd(25, 40) = 5, no n with n % 25 == 0 can have n % 40
    // == 1, so headings fall at n = 1, 41, 81 and tables at n = 25, 50, 75.
    if (n % 40 == 1) {
      TParagraph* p = newPar();
      // The letter cycles through the alphabet. For n = 41, 41 % 26 = 15, giving 'P'.
      p->Insert(0, U"Chapter heading " + std::u32string(1, U'A' + n % 26), heading);
      p->SpaceBefore = 240;
      p->SpaceAfter = 120;
      p->Flags |= pfKeepNext;
      chars += p->Length();
    } else if (n % 25 == 0) {
      for (int row = 0; row < 4; ++row) {
        TParProps cells[3];
        for (auto& c : cells) {
          c.Text = U"cell text " + std::u32string(1, U'a' + row);
          c.Border.Lines = brdPresent | brdBox;
          c.Attr = AttrOf(cell);
        }
        last = InsertRow(*doc, last, cells);
        // `last` moves to the row's last cell, so the next row or paragraph is added after the
        // table.
        last = RowLastCell(last);
        // Each cell holds "cell text " plus one letter, 11 characters. The count is computed here
        // rather than read from the document.
        chars += 3 * 11;
      }
    } else {
      TParagraph* p = newPar();
      std::u32string text;
      std::vector<uint32_t> attrs;
      // Between 50 and 89 words per paragraph.
      const int count = 50 + static_cast<int>(rng() % 40);
      for (int w = 0; w < count; ++w) {
        const std::u32string word = words[rng() % std::size(words)];
        // The first matching rule wins. Word 3 is bold, word 5 italic, word 7 red, word 20 bold
        // again. Separating spaces always get `body`.
        const uint32_t a = w % 17 == 3 ? bold : w % 23 == 5 ? italic : w % 41 == 7 ? red : body;
        for (char32_t c : word) {
          text.push_back(c);
          attrs.push_back(a);
        }
        text.push_back(U' ');
        attrs.push_back(body);
      }
      // With at least 50 words, the text ends in a space, which becomes the full stop. `attrs`
      // keeps one entry per character.
      text.back() = U'.';
      p->Insert(0, text, attrs.data());
      p->SetEndAttr(AttrOf(body));
      // Every 7th block is justified and every 11th is numbered with a hanging indent, so n = 77
      // gets both.
      if (n % 7 == 0) p->Alignment = paralBlock;
      if (n % 11 == 0) {
        p->NumberStyle = 6;
        p->IndentLeft = 360;
        p->IndentFirst = -360;
      }
      p->SpaceAfter = 280;
      chars += p->Length();
    }
  }
  // Line data is dropped from every paragraph, so whoever takes the document decides how much to
  // lay out.
  for (int32_t i = 0; i < doc->Body().Count(); ++i) doc->Body().At(i)->ResetLines();
  return doc;
}

}  // namespace lumaro::bench
