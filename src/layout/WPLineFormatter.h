// Line formatting: measures a paragraph's characters through the metrics cache,
// breaks it into lines (word wrap, tabs, indents, bullets, borders), computes
// line heights and justification, and answers character geometry (CharToX,
// XToChar). Results go into the paragraph's TLine ranges; nothing else is stored
// per character, so an edit only needs the paragraph formatted again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/WPLayoutRules.h"
#include "layout/WPLayoutTypes.h"
#include "layout/WPMetricsCache.h"
#include "model/WPParagraph.h"

namespace lumaro {

class TWPRTFText;
class TTextObj;

// One character as the formatter sees it.
struct TWPCharMetrics {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Base = 0;
  bool Hidden = false;    // takes no room (hidden-style mask, codes not shown)
  bool IsObject = false;  // an object character with a size of its own
};

class TWPLineFormatter {
 public:
  TWPLineFormatter(TWPRTFText& doc, TWPMetricsCache& cache, const TWPLayoutSettings& settings);

  TWPRTFText& Document() const { return doc_; }
  TWPMetricsCache& Cache() const { return cache_; }
  const TWPLayoutSettings& Settings() const { return settings_; }

  // Twips (document distances) to layout units: multiply, then divide, rounded.
  int32_t ToX(int64_t twips) const;
  int32_t ToY(int64_t twips) const;
  // Layout units back to twips (y).
  int32_t FromY(int64_t units) const;

  // Width of the body text area in layout units (page text width, or the window
  // with WordWrap). Recomputed by UpdateGeometry.
  int32_t TextWidth() const { return textWidth_; }
  void SetTextWidth(int32_t w) { textWidth_ = w; }
  // Re-derives the text width and the hidden-style mask from the document and
  // the settings.
  void UpdateGeometry();
  WrtStyle HiddenMask() const { return hiddenMask_; }

  // Rebuilds the paragraph's lines. With `compare` the answer says how the new
  // lines differ from the old ones (TWPChangeCode); otherwise it is wpchLineCount.
  // Line tops continue from the paragraph's old first line top.
  int FormatParagraph(TParagraph& par, bool compare);
  // Sets height and base of line `index`; true when the height changed.
  bool ComputeLineHeight(const TParagraph& par, int32_t index, TLine& line);

  // The horizontal frame of line `lineIndex` of `par`, narrowed by positioned
  // objects anchored in the paragraph.
  TWPLineBox LineBox(const TParagraph& par, int32_t lineIndex);
  // The positioned objects anchored in `par` that text flows around.
  void CollectFloats(const TParagraph& par, std::vector<TWPFloatBox>& out);
  // The end of the tab at paragraph offset `index` that starts at `x` (line
  // coordinates: 0 is the line's left start). Sets `pending` for right and
  // decimal stops.
  int64_t NextTabPosition(const TParagraph& par, int32_t lineIndex, int64_t x, int32_t index,
                          bool* pending = nullptr);
  // The same with the line's frame already known.
  int64_t NextTabPosition(const TParagraph& par, int32_t lineIndex, const TWPLineBox& box,
                          int64_t x, int32_t index, bool* pending);

  // The advance of every character of a formatted line (tabs at their widths,
  // stretched spaces, hidden characters 0) and its geometry.
  TWPLineGeometry LineAdvances(const TParagraph& par, int32_t lineIndex,
                               std::vector<int32_t>& advances);
  // x of character `index` (offset in the line; Len gives the line's end), from
  // the text area's left edge.
  int32_t CharToX(const TParagraph& par, int32_t lineIndex, int32_t index);
  // The offset in the line that a point at `x` lands on.
  int32_t XToChar(const TParagraph& par, int32_t lineIndex, int32_t x);

  // Measures one character.
  TWPCharMetrics MeasureChar(const TParagraph& par, int32_t pos);
  // The number or bullet text of a paragraph and the font it is drawn in; empty
  // when the paragraph is not numbered.
  std::u32string BulletText(const TParagraph& par, TWPFontSpec* font = nullptr);
  // The object reference of the object character at `pos`, or nullptr.
  TTextObj* ObjectRef(const TParagraph& par, int32_t pos) const;
  // The display character of an insert-point marker, or the character itself.
  static char32_t DisplayChar(const TAttr& attr, char32_t c);

  // Layout units of the text above the first line of a table-cell paragraph's
  // content, and in front of it (cell padding).
  int32_t CellPadding() const;

 private:
  // Breaking: measures from `start` until the line ends (widths_ gets each
  // character's advance) and reports what the line-end rule needs.
  TWPLineScan ScanLine(const TParagraph& par, int32_t start, int32_t lineIndex,
                       const TWPLineBox& box);
  // Tells every object character of the new lines where it stands now; true
  // when a positioned object is among them.
  bool PlaceObjects(TParagraph& par);
  // The change code of the new lines against the old ones; carries pagination's
  // values over to lines that did not move and flags those that must be repainted.
  static int CompareLines(const std::vector<TLine>& old, std::vector<TLine>& lines);
  int32_t SpaceWidth(const TParagraph& par, int32_t pos);
  int64_t FollowingTextWidth(const TParagraph& par, int32_t from, bool decimal);
  void Justify(const TParagraph& par, bool lastLine, const TWPLineBox& box, TLine& line,
               const std::vector<int32_t>& widths);
  int32_t BulletWidth(const TParagraph& par);
  TWPLineBox BaseLineBox(const TParagraph& par, int32_t lineIndex);
  // Narrows `box` for a line from `y` (from the paragraph's top) that is tested
  // with the height of the paragraph's own font.
  void NarrowForFloats(const TParagraph& par, const std::vector<TWPFloatBox>& floats, int64_t y,
                       TWPLineBox& box);
  bool ComputeHeight(const TParagraph& par, int32_t index, bool last, TLine& line);

  TWPRTFText& doc_;
  TWPMetricsCache& cache_;
  const TWPLayoutSettings& settings_;
  int32_t textWidth_ = 0;
  WrtStyle hiddenMask_ = afsDelete | afsHidden;
  std::vector<int32_t> widths_;      // scratch: advances of the paragraph being formatted
  std::vector<TLine> lines_;         // scratch
  std::vector<TWPFloatBox> floats_;  // scratch
};

}  // namespace lumaro
