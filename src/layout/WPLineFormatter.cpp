// Line formatting: break loop, tab stops, justification, line heights and the
// geometry of formatted lines.
#include "layout/WPLineFormatter.h"

#include <algorithm>
#include <climits>

#include "model/WPEmObj.h"
#include "model/WPNumbering.h"
#include "model/WPRtfTxt.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"

namespace lumaro {
namespace {

// Twips between a cell's top and bottom edges and its text.
constexpr int32_t kCellVerticalPadding = 30;

// The room a no-wrap line has: far beyond any page, small enough that sums of
// widths never overflow 64 bits.
constexpr int64_t kNoWrapWidth = int64_t{1} << 40;

// Scales v by mul/div, rounding halves away from zero; a zero divisor yields 0 rather than
// dividing. For example, 8 twips at 96 units per inch: 768 + 720 = 1488, and 1488 / 1440 = 1. For
// 7 twips: 672 + 720 = 1392, which gives 0. For -8: -768 - 720 = -1488, which gives -1.
int64_t MulDivRound(int64_t v, int64_t mul, int64_t div) {
  if (div == 0) return 0;
  const int64_t p = v * mul;
  return (p >= 0 ? p + div / 2 : p - div / 2) / div;
}

// Saturates a 64-bit sum into the int32 range, so the wide intermediate sums used throughout never
// wrap when stored in line and box fields.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Only U+0020 counts. Tabs and no-break spaces are never stretched by justification or trimmed as
// trailing spaces.
bool IsSpace(char32_t c) {
  return c == U' ';
}

}  // namespace

TWPLineFormatter::TWPLineFormatter(TWPRTFText& doc, TWPMetricsCache& cache,
                                   const TWPLayoutSettings& settings)
    : doc_(doc), cache_(cache), settings_(settings) {
  // Derives textWidth_ and hiddenMask_ before any paragraph is formatted; MeasureChar and
  // BaseLineBox read both.
  UpdateGeometry();
}

int32_t TWPLineFormatter::ToX(int64_t twips) const {
  // 1440 twips to the inch, scaled by the measurer's horizontal resolution: 720 twips at 96 units
  // per inch gives 48.
  return Clamp32(MulDivRound(twips, cache_.Measurer().UnitsPerInchX(), 1440));
}
int32_t TWPLineFormatter::ToY(int64_t twips) const {
  return Clamp32(MulDivRound(twips, cache_.Measurer().UnitsPerInchY(), 1440));
}
int32_t TWPLineFormatter::FromY(int64_t units) const {
  // Reverse of ToY, from layout units back to twips.
  int32_t upi = cache_.Measurer().UnitsPerInchY();
  if (upi <= 0) upi = 96;  // a resolution of 0 counts as 96 per inch
  return Clamp32(MulDivRound(units, 1440, upi));
}

void TWPLineFormatter::UpdateGeometry() {
  // With word wrap and a known window width, lines follow the window less the left text offset on
  // both sides (800 - 2 x 20 = 760). Otherwise they follow the document's text width.
  if (settings_.WordWrap && settings_.WindowWidth > 0)
    textWidth_ = settings_.WindowWidth - 2 * settings_.LeftTextOffset;
  else
    textWidth_ = ToX(doc_.Header().TextWidth());
  // Deleted text is always hidden. The other kinds join the mask only while invisible text is not
  // shown and their document-wide attribute is marked hidden.
  WrtStyle mask = afsDelete;
  if (!settings_.Has(wpShowInvisibleText)) {
    if (doc_.InsertPointAttr.Hidden()) mask |= afsIsInsertpoint;
    if (doc_.AutomaticTextAttr.Hidden()) mask |= afsAutomatic;
    if (doc_.HyperlinkTextAttr.Hidden()) mask |= afsHyperLink;
    if (doc_.ProtectedTextAttr.Hidden()) mask |= afsProtected;
    if (doc_.BookmarkTextAttr.Hidden()) mask |= afsBookmark;
    // Hidden text stays hidden for every output, printers and PDF included.
    if (doc_.HiddenTextAttr.Hidden()) mask |= afsHidden;
  }
  hiddenMask_ = mask;
  // The metrics cache is told whether font heights are absolute before it measures anything.
  cache_.SetAbsoluteFontHeight(settings_.Has(wpUseAbsoluteFontHeight));
}

// Room between a cell's edges and its text (a little over 1/20 inch).
int32_t TWPLineFormatter::CellPadding() const {
  return ToX(kCellPadding);
}

char32_t TWPLineFormatter::DisplayChar(const TAttr& attr, char32_t c) {
  // Insert-point markers are drawn as guillemets: « for a single or opening marker, » for a
  // closing one; every other character is returned unchanged.
  if (attr.Has(afsIsInsertpoint)) {
    if (c == kObjSingle || c == kObjStart) return U'\u00AB';
    if (c == kObjEnd) return U'\u00BB';
  }
  return c;
}

TTextObj* TWPLineFormatter::ObjectRef(const TParagraph& par, int32_t pos) const {
  return ObjectRefAt(doc_, par, pos);
}

TWPCharMetrics TWPLineFormatter::MeasureChar(const TParagraph& par, int32_t pos) {
  const uint32_t idx = par.AttrIndex(pos);
  const TAttr& a = AttrOf(idx);
  TWPCharMetrics m;
  // A character whose style meets the hidden mask gets Hidden with zero width and height; callers
  // skip it for width, height and breaking.
  if (a.Style & hiddenMask_) {
    m.Hidden = true;
    return m;
  }
  const char32_t c = par.Char(pos);
  const TWPMetricsSlot& slot = cache_.Select(idx);
  // Object characters are measured by what they refer to. The cases are tried in order: paired
  // codes, positioned-object anchors, fields, then any other object. When no reference is found,
  // the character falls through to an ordinary glyph width.
  if ((a.Style & afsIsObject) && c >= kObjSingle && c <= kObjEnd) {
    if (TTextObj* ref = ObjectRef(par, pos)) {
      if (ref->IsPaired()) {
        // Paired objects show their code text only while the matching view option (bookmark codes
        // or embedded codes) is on; otherwise they are hidden.
        const bool show =
            settings_.Has(ref->IsBookmark() ? wpShowBookmarkCodes : wpShowEmbeddedCodes);
        if (!show) {
          m.Hidden = true;
          return m;
        }
        m.Width =
            static_cast<int32_t>(cache_.TextWidth(slot, doc_.ObjectRefs.CodeText(ref->Id, c)));
        m.Height = slot.Height;
        m.Base = slot.Base;
        return m;
      }
      // A paragraph- or page-anchored object takes room in the line only as its anchor mark: 10 x
      // 16 units when anchors are shown, else a width of 1. ComputeHeight ignores such a 1-wide,
      // zero-height mark.
      if (ref->ObjType == wpotParagraph || ref->ObjType == wpotPage) {
        // The anchor of a positioned object: the object itself is drawn apart.
        if (settings_.Has(wpShowObjectAnchors)) {
          // 10 x 16 pixels at 96 per inch (15 twips a pixel).
          m.Width = ToX(150);
          m.Height = m.Base = ToY(240);
        } else {
          m.Width = 1;
        }
        m.IsObject = true;
        return m;
      }
      if (auto* field = dynamic_cast<TWPObjectField*>(ref->Obj.get())) {
        // The field's text is produced in measuring mode for this paragraph position, and its
        // width is taken in the character's font.
        TWPFieldContext ctx;
        ctx.Measuring = true;
        ctx.Par = &par;
        ctx.Position = pos;
        m.Width =
            static_cast<int32_t>(cache_.TextWidth(slot, doc_.ObjectRefs.FieldText(*field, ctx)));
        m.Height = slot.Height;
        m.Base = slot.Base;
        m.IsObject = true;
        return m;
      }
      if (ref->Obj) {
        int32_t w = ref->Obj->WidthTW();
        int32_t h = ref->Obj->HeightTW();
        // A non-positive object width falls back to the reference's stored width. A page-width
        // object with a positive width keeps it here, but the width is replaced two steps below
        // anyway.
        if (ref->Obj->UsePageWidth() || w <= 0) w = w > 0 ? w : ref->WidthTW;
        if (h <= 0) h = ref->HeightTW;
        m.Width = std::max(1, ToX(std::max(w, 0)));
        // A page-width object spans the text width less 10 twips, with at least 1 unit.
        if (ref->Obj->UsePageWidth()) m.Width = std::max(1, textWidth_ - ToX(10));
        // Height falls back to the reference's stored height. Width and height are at least 1, so
        // an object never vanishes from the line.
        m.Height = m.Base = std::max(1, ToY(std::max(h, 0)));
        m.IsObject = true;
        return m;
      }
    }
  }
  m.Width = cache_.Width(slot, DisplayChar(a, c));
  m.Height = slot.Height;
  m.Base = slot.Base;
  return m;
}

int32_t TWPLineFormatter::SpaceWidth(const TParagraph& par, int32_t pos) {
  // The width of a space in the font at `pos`. It stands in for no-break spaces and for tabs that
  // act as spaces.
  return cache_.Width(cache_.Select(par.AttrIndex(pos)), U' ');
}

std::u32string TWPLineFormatter::BulletText(const TParagraph& par, TWPFontSpec* font) {
  // Unnumbered paragraphs, and number texts that come out empty, have no bullet.
  if (par.NumberStyle == 0) return {};
  const TWPRTFNumberingStyle* style = nullptr;
  const std::string text = ParagraphNumberText(par, doc_.NumberStyles, &style);
  if (text.empty()) return {};
  std::u32string out;
  // UTF-8 to code points (number texts are UTF-8).
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    int n;
    // A lead byte below 0x80 is one code point; 110xxxxx starts two bytes, 1110xxxx three, and any
    // other byte four. For example, 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    if (b < 0x80)
      c = b, n = 1;
    else if ((b >> 5) == 6)
      c = b & 0x1F, n = 2;
    else if ((b >> 4) == 14)
      c = b & 0x0F, n = 3;
    else
      c = b & 0x07, n = 4;
    // Continuation bytes add six bits each. A sequence cut short by the end of the text keeps the
    // bits read so far.
    for (int k = 1; k < n && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  if (font) {
    // The number font starts from the first character's font, or the end attribute's for an empty
    // paragraph. The numbering style, when there is one, derives its own font from it.
    const TAttr& first = par.Empty() ? par.EndAttr() : par.Attr(0);
    TWPFontSpec base = cache_.SpecOf(first);
    *font = style ? style->NumberFont(base) : base;
  }
  return out;
}

int32_t TWPLineFormatter::BulletWidth(const TParagraph& par) {
  // Centred and right-aligned paragraphs draw no bullet column, so their first line gets no bullet
  // width.
  if (par.NumberStyle == 0 || par.Alignment == paralCenter || par.Alignment == paralRight) return 0;
  TWPFontSpec font;
  const std::u32string text = BulletText(par, &font);
  if (text.empty()) return 0;
  const TWPRTFNumberingStyle* style = doc_.NumberStyles.StyleForParagraph(par);
  int64_t indent = style ? std::abs(int64_t{style->Indent}) : 0;
  if (par.IndentFirst < 0) indent = std::max<int64_t>(indent, -int64_t{par.IndentFirst});
  const int64_t textWidth = cache_.Measurer().TextWidth(font, text);
  // The bullet takes the widest of the style's indent, the hanging first-line indent and the
  // measured text. For example, a style indent of 360 twips and IndentFirst -720 give 720 twips,
  // which is 48 units at 96 per inch; with text 20 units wide the width is 48.
  return std::max(ToX(indent), Clamp32(textWidth));
}

void TWPLineFormatter::CollectFloats(const TParagraph& par, std::vector<TWPFloatBox>& out) {
  // Only single object characters that point to a paragraph- or page-anchored object with content,
  // and that do not ignore wrapping, become boxes. Their x is offset by the paragraph's left
  // indent.
  out.clear();
  for (int32_t i = 0; i < par.Length(); ++i) {
    if (par.Char(i) != kObjSingle || !par.Attr(i).Has(afsIsObject)) continue;
    TTextObj* ref = ObjectRef(par, i);
    if (!ref || !ref->Obj || (ref->ObjType != wpotParagraph && ref->ObjType != wpotPage)) continue;
    if (ref->Wrap == wpwrapNone) continue;
    const int32_t w = ToX(std::max(ref->Obj->WidthTW(), 0));
    const int32_t h = ToY(std::max(ref->Obj->HeightTW(), 0));
    TWPFloatBox b;
    b.Left = ToX(int64_t{par.IndentLeft} + ref->RelX);
    b.Top = ToY(ref->RelY);
    b.Right = b.Left + w;
    b.Bottom = b.Top + h;
    b.Wrap = ref->Wrap;
    out.push_back(b);
  }
}

void TWPLineFormatter::NarrowForFloats(const TParagraph& par,
                                       const std::vector<TWPFloatBox>& floats, int64_t y,
                                       TWPLineBox& box) {
  // A line is narrowed by every box that meets the band from y to y plus the end attribute's font
  // height; both edges count as touching. No-wrap lines are never narrowed.
  if (floats.empty() || box.NoWrap) return;
  const int64_t h = cache_.Select(par.EndAttrIndex()).Height;
  const int64_t gap = ToX(50);
  int64_t left = box.LeftStart;
  int64_t right = int64_t{box.LeftStart} + box.Available;
  const int64_t areaWidth = int64_t{box.AreaRight} - box.AreaLeft;
  for (const TWPFloatBox& f : floats) {
    if (f.Bottom < y || f.Top > y + h) continue;
    const int64_t fl = box.AreaLeft + f.Left, fr = box.AreaLeft + f.Right;
    const bool textRight =
        f.Wrap == wpwrapLeft || (f.Wrap == wpwrapAuto && f.Left < areaWidth - f.Right);
    if (textRight)
      left = std::max(left, fr + gap);
    else
      right = std::min(right, fl - gap);
  }
  box.LeftStart = Clamp32(left);
  const int64_t avail = right - left;
  // When the boxes leave no room, the line falls back to 16 units, as BaseLineBox does, so
  // breaking still advances.
  box.Available = Clamp32(avail < 1 ? 16 : avail);
}

TWPLineBox TWPLineFormatter::LineBox(const TParagraph& par, int32_t lineIndex) {
  TWPLineBox box = BaseLineBox(par, lineIndex);
  bool floats = false;
  // Lines are narrowed after formatting only when PlaceObjects flagged a positioned object in some
  // line. The line's y is the sum of the heights of the lines above it.
  for (const TLine& l : par.Lines()) floats |= (l.LineFlags & lfHasFloatingObject) != 0;
  if (!floats) return box;
  std::vector<TWPFloatBox> list;
  CollectFloats(par, list);
  int64_t y = 0;
  for (int32_t i = 0; i < lineIndex && i < par.LineCount(); ++i) y += par.Line(i).Height;
  NarrowForFloats(par, list, y, box);
  return box;
}

TWPLineBox TWPLineFormatter::BaseLineBox(const TParagraph& par, int32_t lineIndex) {
  TWPLineBox box;
  int32_t border = 0;
  // Border spacing is Border.Space x 20 twips on each side. Cells always take it, and then at
  // least the cell padding.
  if (par.Border.Present() || par.IsCell()) border = ToX(int64_t{par.Border.Space} * 20);
  if (par.IsCell()) {
    int32_t l = 0, r = 0;
    CellExtent(doc_, par, l, r);
    box.AreaLeft = ToX(l);
    box.AreaRight = std::max(box.AreaLeft, ToX(r));
    border = std::max(border, CellPadding());
  } else {
    box.AreaLeft = 0;
    box.AreaRight = textWidth_;
  }
  int64_t indent = ToX(par.IndentLeft);
  // Only the first line adds the first-line indent and the bullet column. For example, text width
  // 600, IndentLeft 48, IndentFirst -24 and bullet 48 give LeftStart 72 and 528 units of room.
  if (lineIndex == 0) {
    indent += ToX(par.IndentFirst);
    box.BulletWidth = BulletWidth(par);
  }
  box.BorderSpacing = border;
  const int64_t left = int64_t{box.AreaLeft} + indent + box.BulletWidth + border;
  const int64_t right = int64_t{box.AreaRight} - ToX(par.IndentRight) - border;
  box.LeftStart = Clamp32(left);
  int64_t avail = right - left;
  // Zero or negative room (a cell of width 0, indents wider than the page) still
  // lays out: every line takes at least one character.
  if (avail < 1) avail = 16;
  box.Available = Clamp32(avail);
  // No-wrap paragraphs keep their computed box; ScanLine and LineAdvances read NoWrap to lift the
  // width limit and skip alignment.
  box.NoWrap = (par.Flags & pfNoWordWrap) != 0;
  return box;
}

int64_t TWPLineFormatter::FollowingTextWidth(const TParagraph& par, int32_t from, bool decimal) {
  // The header's decimal character, or '.' when it is unset.
  const char32_t decimalChar = doc_.Header().DecimalTabChar ? doc_.Header().DecimalTabChar : U'.';
  int64_t w = 0;
  for (int32_t i = from; i < par.Length(); ++i) {
    const char32_t c = par.Char(i);
    if (c == U'\t' || c == U'\n') break;
    // For a decimal tab, the text aligned left of the stop ends at the decimal character or a
    // closing bracket. For every tab kind, it ends at the next tab or line feed.
    if (decimal && (c == decimalChar || c == U')' || c == U']' || c == U'}' || c == U'>')) break;
    const TWPCharMetrics m = MeasureChar(par, i);
    if (!m.Hidden) w += m.Width;
  }
  return w;
}

int64_t TWPLineFormatter::NextTabPosition(const TParagraph& par, int32_t lineIndex, int64_t x,
                                          int32_t index, bool* pending) {
  // Builds the line box (narrowed for positioned objects) and defers to the overload below.
  return NextTabPosition(par, lineIndex, LineBox(par, lineIndex), x, index, pending);
}

int64_t TWPLineFormatter::NextTabPosition(const TParagraph& par, int32_t lineIndex,
                                          const TWPLineBox& box, int64_t x, int32_t index,
                                          bool* pending) {
  // Stops are measured from the text area's (or cell's) left edge.
  const int64_t origin = int64_t{box.LeftStart} - box.AreaLeft;
  // x is relative to the line's LeftStart; stops are relative to the area edge. For example,
  // LeftStart 30 and AreaLeft 0 give origin 30, so x = 10 lies at 40.
  const int64_t ax = x + origin;
  const int64_t rightLimit = int64_t{box.AreaRight} - box.AreaLeft - ToX(par.IndentRight);
  const TTextHeader& h = doc_.Header();

  // -1 means no stop found, and -2 means the hanging-indent stop.
  int slot = -1;
  int64_t stop = 0;
  if (!par.TabSet.Empty()) {
    // The first stop in header order that this paragraph uses, with a positive position strictly
    // right of ax, is taken.
    for (int32_t s : h.TabOrder()) {
      if (!par.TabSet.Has(s) || h.TabPos(s) <= 0) continue;
      const int64_t p = ToX(h.TabPos(s));
      if (p > ax) {
        slot = s;
        stop = p;
        break;
      }
    }
  }
  // A hanging first line: the left indent is a stop of its own when no tab
  // stands earlier in the line.
  if (lineIndex == 0 && par.IndentFirst < 0) {
    bool earlierTab = false;
    for (int32_t i = par.Line(0).Start; i < index && i < par.Length(); ++i)
      if (par.Char(i) == U'\t') earlierTab = true;
    const int64_t indentStop = ToX(par.IndentLeft);
    if (!earlierTab && indentStop >= ax && (slot < 0 || indentStop < stop)) {
      slot = -2;
      stop = indentStop;
    }
  }
  bool useDefault = slot == -1;
  // A set stop past the right indent gives the tab zero width, unless the option is on; then the
  // default stops apply.
  if (slot >= 0 && stop > rightLimit) {
    if (!settings_.Has(wpDontIgnoreTabsInRightMargin)) return x;
    useDefault = true;
  }
  int64_t end;
  if (useDefault) {
    // The default spacing is 720 twips when the header has none, and at least 1 unit. With d = 48
    // and ax = 40, the next stop is 48; with ax = 48 it is 96.
    int64_t d = ToX(h.DefaultTabstop() > 0 ? h.DefaultTabstop() : 720);
    if (d <= 0) d = 1;
    // The next multiple of the default stop strictly beyond x.
    end = NextDefaultTabStop(ax, d) - origin;
  } else {
    // Tab kinds: 1 right, 2 centre, 3 decimal, anything else left or bar. The hanging-indent stop
    // behaves as a left stop.
    const uint8_t kind = slot >= 0 ? h.TabKind(slot) : 0;
    switch (kind) {
      case 1:    // right
      case 3: {  // decimal
        // The following text is made to end at the stop. For example, stop 200, ax 100, text 60
        // and origin 30 give end 110, a 40-unit tab from x = 70. Text wider than the room from ax
        // to the stop gives the tab zero width.
        const int64_t w = FollowingTextWidth(par, index + 1, kind == 3);
        end = stop - w - origin;
        if (stop - ax < w) end = x;
        // The pending flag makes ScanLine count only half of each later character against the
        // room.
        if (pending) *pending = true;
        break;
      }
      case 2:  // centre
        end = stop - FollowingTextWidth(par, index + 1, false) / 2 - origin;
        break;
      default:  // left and bar
        end = stop - origin;
        break;
    }
  }
  // A tab never moves the pen left.
  return std::max(end, x);
}

TWPLineScan TWPLineFormatter::ScanLine(const TParagraph& par, int32_t start, int32_t lineIndex,
                                       const TWPLineBox& box) {
  const int32_t n = par.Length();
  const std::u32string_view text = par.Text();
  const bool tabAsSpace = TabActsAsSpace(par.Alignment);
  // No-wrap lines get a width no character run can reach, so they never overflow.
  const int64_t avail = box.NoWrap ? kNoWrapWidth : box.Available;
  TWPLineScan scan;
  scan.Start = start;
  scan.Length = n;
  int64_t x = 0;
  int32_t i = start;
  // Fills widths_ for every character scanned. widths_ must already span the paragraph, as
  // FormatParagraph sizes it.
  for (; i < n; ++i) {
    const char32_t c = text[static_cast<size_t>(i)];
    const TWPCharMetrics m = MeasureChar(par, i);
    // Hidden characters take no room and never end or break the line.
    if (m.Hidden) {
      widths_[static_cast<size_t>(i)] = 0;
      continue;
    }
    if (IsHardLineEnd(c)) {
      widths_[static_cast<size_t>(i)] = 0;
      // The line feed is included in the line, so Stop points just past it.
      ++i;
      scan.HardEnd = true;
      break;
    }
    int64_t w;
    bool tabPending = false;
    if (c == U'\t') {
      w = tabAsSpace ? SpaceWidth(par, i)
                     : NextTabPosition(par, lineIndex, box, x, i, &tabPending) - x;
    } else if (c == U'\u00A0') {
      w = SpaceWidth(par, i);
    } else {
      w = m.Width;
    }
    widths_[static_cast<size_t>(i)] = Clamp32(w);
    // The overflow test runs before the tab's own pending flag is set, so the tab itself is
    // measured at full width. An overflowing space or tab does not stop the scan, and is recorded
    // as a break just below.
    if (OverflowEndsLine(c, CharOverflows(x, w, avail, scan.AlignedTabPending), i == start)) break;
    if (IsBreakOpportunity(c)) {
      scan.LastBreak = i;
      scan.LastBreakIsTab = c == U'\t';
    }
    if (tabPending) scan.AlignedTabPending = true;
    x += w;
  }
  scan.Stop = i;
  return scan;
}

bool TWPLineFormatter::PlaceObjects(TParagraph& par) {
  bool hasFloats = false;
  for (size_t li = 0; li < lines_.size(); ++li) {
    TLine& line = lines_[li];
    for (int32_t i = line.Start; i < line.End(); ++i) {
      const TAttr& a = par.Attr(i);
      // Reads only object characters in the kObjSingle..kObjEnd range. Each reference learns its
      // paragraph, line index and offset, and the line is flagged. Positioned objects also set the
      // floating flag that LineBox checks.
      if (!(a.Style & afsIsObject) || par.Char(i) > kObjEnd) continue;
      if (TTextObj* ref = ObjectRef(par, i)) {
        ref->Par = &par;
        ref->Line = static_cast<int32_t>(li);
        ref->Position = i;
        line.LineFlags |= lfHasObject;
        if (ref->ObjType == wpotParagraph || ref->ObjType == wpotPage) {
          line.LineFlags |= lfHasFloatingObject;
          hasFloats = true;
        }
      }
    }
  }
  return hasFloats;
}

int TWPLineFormatter::CompareLines(const std::vector<TLine>& old, std::vector<TLine>& lines) {
  int64_t oldH = 0, newH = 0;
  for (const TLine& l : old) oldH += l.Height;
  for (const TLine& l : lines) newH += l.Height;
  // When the count or the total height changed, every line is marked changed. The new tops are
  // kept, and pagination data is not copied over.
  if (old.size() != lines.size() || oldH != newH) {
    for (TLine& l : lines) l.LineFlags |= lfTextChanged;
    return wpchLineCount;
  }
  int code = wpchNone;
  for (size_t li = 0; li < lines.size(); ++li) {
    TLine& l = lines[li];
    const TLine& o = old[li];
    // Keep what pagination wrote until it runs again.
    l.PageIndex = o.PageIndex;
    l.SpaceAbove = o.SpaceAbove;
    l.SpaceBelow = o.SpaceBelow;
    l.Top = o.Top;
    // A recorded page break survives reformatting.
    l.LineFlags |= o.LineFlags & lfPageBreak;
    if (l.Height != o.Height) {
      code = std::max<int>(code, wpchLineHeight);
      l.LineFlags |= lfTextChanged;
    } else if (l.Start != o.Start || l.Len != o.Len || (o.LineFlags & lfTextChanged) ||
               l.SpaceWidth != o.SpaceWidth || l.Remainder != o.Remainder ||
               l.StretchStart != o.StretchStart) {
      code = std::max<int>(code, wpchCharacters);
      l.LineFlags |= lfTextChanged;
    } else {
      // Only a line equal to its old self in every compared field loses the changed flag.
      l.LineFlags &= static_cast<uint16_t>(~lfTextChanged);
    }
  }
  return code;
}

int TWPLineFormatter::FormatParagraph(TParagraph& par, bool compare) {
  const int32_t n = par.Length();
  // A paragraph always has at least one line, whose old top anchors the new lines.
  if (par.LineCount() == 0) par.ResetLines();
  const int32_t top = par.Line(0).Top;
  // widths_ has one slot per character; ScanLine fills it and Justify reads it.
  widths_.assign(static_cast<size_t>(n), 0);
  lines_.clear();

  // Break: one line at a time, each in the frame its height leaves beside the
  // positioned objects.
  CollectFloats(par, floats_);
  int64_t y = 0;  // top of the line being broken, from the paragraph's top
  int32_t start = 0;
  int32_t lineIndex = 0;
  while (true) {
    TWPLineBox box = BaseLineBox(par, lineIndex);
    NarrowForFloats(par, floats_, y, box);
    const TWPLineScan scan = ScanLine(par, start, lineIndex, box);
    // LineEnd always advances past the start unless the paragraph is empty, so the loop ends. An
    // empty paragraph gets one zero-length line.
    const int32_t end = LineEnd(scan);
    TLine line;
    line.Start = start;
    line.Len = end - start;
    // Heights are needed during breaking only to place each line against positioned objects. They
    // use last = false and are recomputed below.
    if (!floats_.empty()) {
      ComputeHeight(par, lineIndex, false, line);
      y += line.Height;
    }
    lines_.push_back(line);
    start = end;
    ++lineIndex;
    if (start >= n) {
      // For example, in "ab\n" the scan stops at 3 after the feed, and 3 == n, so an empty line
      // starting at 3 is added for the caret.
      if (OpensEmptyLastLine(scan.HardEnd, end, n)) {
        TLine empty;
        empty.Start = n;
        lines_.push_back(empty);
      }
      break;
    }
  }

  const bool hasFloats = PlaceObjects(par);

  // Heights, justification and tops.
  const std::vector<TLine> old = compare ? par.Lines() : std::vector<TLine>{};
  int64_t lineTop = top;
  int64_t inPar = 0;
  // Without a positioned object in any line, the boxes below stay unnarrowed.
  if (!hasFloats) floats_.clear();
  for (size_t li = 0; li < lines_.size(); ++li) {
    TLine& line = lines_[li];
    const bool last = li + 1 == lines_.size();
    ComputeHeight(par, static_cast<int32_t>(li), last, line);
    TWPLineBox box = BaseLineBox(par, static_cast<int32_t>(li));
    NarrowForFloats(par, floats_, inPar, box);
    // The box is rebuilt from final heights, so stretching uses the same room the line was broken
    // in.
    Justify(par, last, box, line, widths_);
    // Tops run on from the old first top, each line below the one before.
    line.Top = Clamp32(lineTop);
    lineTop += line.Height;
    inPar += line.Height;
  }

  // Without comparison, the caller is told the line count changed.
  const int code = compare ? CompareLines(old, lines_) : wpchLineCount;
  par.SetLines(lines_);
  // The paragraph no longer needs reformatting once its lines are set.
  par.Flags &= ~pfReformat;
  return code;
}

void TWPLineFormatter::Justify(const TParagraph& par, bool lastLine, const TWPLineBox& box,
                               TLine& line, const std::vector<int32_t>& widths) {
  // Unstretched lines keep all three fields at zero; CompareLines and LineAdvances read them.
  line.StretchStart = line.SpaceWidth = line.Remainder = 0;
  if (!LineStretches(par.Alignment, lastLine, box.NoWrap, line.Len)) return;
  const int32_t start = line.Start;
  int32_t end = line.End();
  // A closing line feed takes no part in stretching.
  if (par.Char(end - 1) == U'\n') --end;
  int32_t stretch = start;
  // Only spaces after the line's last tab stretch, so text aligned on a tab stop does not shift.
  for (int32_t i = start; i < end; ++i)
    if (par.Char(i) == U'\t') stretch = i + 1;
  // Trailing spaces hang into the margin and are never stretched.
  int32_t e = end;
  while (e > stretch && (IsSpace(par.Char(e - 1)) || widths[static_cast<size_t>(e - 1)] == 0)) --e;
  int64_t lineWidth = 0, spaceWidths = 0;
  int32_t spaces = 0;
  // The width counts from the line's start, while spaces count only from the stretch start. For
  // example, room 500, width 473 and 30 units of spaces over 6 spaces give k = 57: spaces of 9
  // units, the first 3 one unit wider.
  for (int32_t i = start; i < e; ++i) lineWidth += widths[static_cast<size_t>(i)];
  for (int32_t i = stretch; i < e; ++i) {
    if (IsSpace(par.Char(i)) && widths[static_cast<size_t>(i)] > 0) {
      ++spaces;
      spaceWidths += widths[static_cast<size_t>(i)];
    }
  }
  const TWPSpaceStretch st = StretchSpaces(box.Available, lineWidth, spaceWidths, spaces);
  if (!st.Stretches) return;
  line.StretchStart = stretch - start;
  line.SpaceWidth = st.SpaceWidth;
  line.Remainder = st.Remainder;
}

bool TWPLineFormatter::ComputeLineHeight(const TParagraph& par, int32_t index, TLine& line) {
  // Counts a line as last by the paragraph's stored line count.
  return ComputeHeight(par, index, index + 1 >= par.LineCount(), line);
}

bool TWPLineFormatter::ComputeHeight(const TParagraph& par, int32_t index, bool last, TLine& line) {
  // Returns whether the height changed, so callers can tell when lines below must move.
  const int32_t oldHeight = line.Height;
  int64_t h = 0, b = 0;
  // Hidden and outline-hidden paragraphs take no height.
  if (par.Flags & (pfHidden | pfOutlineHidden)) {
    line.Height = line.Base = 0;
    return oldHeight != 0;
  }
  // Mail-merge band start and end paragraphs take the fixed band height.
  if (par.Flags & (pfMergeStart | pfMergeEnd)) {
    line.Height = line.Base = ToY(settings_.BandHeight);
    return oldHeight != line.Height;
  }
  int64_t maxH = 0, maxDesc = 0, maxB = 0;
  bool any = false;
  // The first pass skips spaces, so spaces never set the height unless the line has nothing else.
  // Then the second pass lets them count.
  for (int pass = 0; pass < 2 && !any; ++pass) {
    for (int32_t i = line.Start; i < line.End(); ++i) {
      const char32_t c = par.Char(i);
      if (c == U'\n') continue;
      if (pass == 0 && IsSpace(c)) continue;
      const TWPCharMetrics m = MeasureChar(par, i);
      // Anchor marks of positioned objects (1 wide, no height) do not raise the line.
      if (m.Hidden || (m.Height == 0 && m.Width <= 1 && m.IsObject)) continue;
      any = true;
      maxH = std::max<int64_t>(maxH, m.Height);
      maxB = std::max<int64_t>(maxB, m.Base);
      maxDesc = std::max<int64_t>(maxDesc, m.Height - m.Base);
    }
  }
  if (any) {
    // Tallest ascent plus deepest descent, so mixed sizes share one baseline.
    h = std::max(maxH, maxB + maxDesc);
    b = maxB;
  }
  // An empty or all-hidden line takes the paragraph end attribute's font height.
  if (h < 1) {
    const TWPMetricsSlot& slot = cache_.Select(par.EndAttrIndex());
    h = slot.Height;
    b = slot.Base;
  }
  // Line spacing.
  const int32_t s = par.SpaceBetween;
  int64_t add = 0;
  // Multiple spacing is in 240ths of the line, at least single. For example, 360 on a 20-unit line
  // gives 30, adding 10. It only grows the line.
  if (par.Flags & pfMultSpace) {
    const int64_t m = std::max(s, 240);
    const int64_t nh = h * m / 240;
    if (nh > h) add = nh - h;
  } else if (s > 0) {
    const int64_t min = ToY(s);
    if (h < min) add = min - h;
  } else if (s < 0) {
    // A negative value is an exact height, so add may be negative and shrink the line.
    add = int64_t{ToY(-int64_t{s})} - h;
  }
  h += add;
  // The baseline drops by all of the added room, or by half of it when lines are centred
  // vertically.
  b += settings_.Has(wpCenterLinesVertically) ? add / 2 : add;
  if (index == 0) {
    // Space before lies above the first line, so it lowers that line's baseline too; space after
    // only adds height to the last line.
    const int64_t sb = ToY(par.SpaceBefore);
    h += sb;
    b += sb;
  }
  if (last) h += ToY(par.SpaceAfter);
  // Cell text keeps clear of the row's top and bottom lines.
  if (par.IsCell()) {
    const int64_t pad = ToY(kCellVerticalPadding);
    if (index == 0) {
      h += pad;
      b += pad;
    }
    if (last) h += pad;
  }
  // Border spacing above the first and below the last line of a bordered group.
  if (par.Border.Present() && par.Border.Space) {
    const int64_t sp = ToY(int64_t{par.Border.Space} * 20);
    const TParagraph* prev = par.Prev();
    const TParagraph* next = par.Next();
    auto alike = [&](const TParagraph* o) {
      return o && !o->IsCell() && o->Border.Present() && o->Border.Lines == par.Border.Lines;
    };
    // Consecutive non-cell paragraphs with the same border lines form one group; spacing is added
    // only at the group's top and bottom.
    if (index == 0 && (par.Border.Lines & (brdTop | brdBox)) && !alike(prev)) {
      h += sp;
      b += sp;
    }
    if (last && (par.Border.Lines & (brdBottom | brdBox)) && !alike(next)) h += sp;
  }
  line.Height = Clamp32(std::max<int64_t>(h, 0));
  // The height is never negative, and the baseline stays within the height.
  line.Base = Clamp32(std::clamp<int64_t>(b, 0, line.Height));
  return oldHeight != line.Height;
}

TWPLineGeometry TWPLineFormatter::LineAdvances(const TParagraph& par, int32_t lineIndex,
                                               std::vector<int32_t>& advances) {
  TWPLineGeometry g;
  // An out-of-range line index yields empty advances and a zeroed geometry.
  if (lineIndex < 0 || lineIndex >= par.LineCount()) {
    advances.clear();
    return g;
  }
  const TLine& line = par.Line(lineIndex);
  // Advances are measured afresh from the line start (not from widths_), against the same narrowed
  // box that breaking used, so tabs land where they did then.
  g.Box = LineBox(par, lineIndex);
  advances.assign(static_cast<size_t>(line.Len), 0);
  const bool tabAsSpace = TabActsAsSpace(par.Alignment);
  int64_t x = 0;
  int32_t spaceNo = 0;
  for (int32_t k = 0; k < line.Len; ++k) {
    const int32_t i = line.Start + k;
    const char32_t c = par.Char(i);
    const TWPCharMetrics m = MeasureChar(par, i);
    if (m.Hidden || IsHardLineEnd(c)) continue;
    int64_t w;
    if (c == U'\t')
      w = tabAsSpace ? SpaceWidth(par, i)
                     : NextTabPosition(par, lineIndex, g.Box, x, i, nullptr) - x;
    else if (c == U'\u00A0')
      w = SpaceWidth(par, i);
    else
      w = m.Width;
    advances[static_cast<size_t>(k)] = Clamp32(w);
    x += w;
  }
  // Width without trailing spaces, for the alignment.
  int32_t e = line.Len;
  while (e > 0 && (IsSpace(par.Char(line.Start + e - 1)) || par.Char(line.Start + e - 1) == U'\n' ||
                   advances[static_cast<size_t>(e - 1)] == 0))
    --e;
  if (line.SpaceWidth > 0) {
    // Stretched spaces take the widths Justify stored, counting from StretchStart relative to the
    // line start. The first Remainder spaces get one unit more, in the same order Justify counted
    // them.
    for (int32_t k = line.StretchStart; k < e; ++k) {
      if (IsSpace(par.Char(line.Start + k)) && advances[static_cast<size_t>(k)] > 0) {
        advances[static_cast<size_t>(k)] = line.SpaceWidth + (spaceNo < line.Remainder ? 1 : 0);
        ++spaceNo;
      }
    }
  }
  int64_t width = 0;
  for (int32_t k = 0; k < e; ++k) width += advances[static_cast<size_t>(k)];
  g.TextWidth = width;
  int64_t offset = 0;
  // A no-wrap line has no free room to centre in.
  if (!g.Box.NoWrap) {
    // For example, room 500 and width 420 give a centre offset of 40 or a right offset of 80. One
    // spare unit is not split when centring.
    const int64_t free = int64_t{g.Box.Available} - width;
    if (par.Alignment == paralCenter && free > 1)
      offset = free / 2;
    else if (par.Alignment == paralRight && free > 0)
      offset = free;
  }
  g.TextX = Clamp32(g.Box.LeftStart + offset);
  return g;
}

int32_t TWPLineFormatter::CharToX(const TParagraph& par, int32_t lineIndex, int32_t index) {
  std::vector<int32_t> adv;
  const TWPLineGeometry g = LineAdvances(par, lineIndex, adv);
  int64_t x = g.TextX;
  // index is relative to the line start. It is clamped to the line's length, so index Len gives
  // the line's right end.
  const int32_t n = std::clamp<int32_t>(index, 0, static_cast<int32_t>(adv.size()));
  for (int32_t k = 0; k < n; ++k) x += adv[static_cast<size_t>(k)];
  return Clamp32(x);
}

int32_t TWPLineFormatter::XToChar(const TParagraph& par, int32_t lineIndex, int32_t x) {
  std::vector<int32_t> adv;
  const TWPLineGeometry g = LineAdvances(par, lineIndex, adv);
  if (lineIndex < 0 || lineIndex >= par.LineCount()) return 0;
  const TLine& line = par.Line(lineIndex);
  int64_t left = g.TextX;
  int32_t k = 0;
  const int32_t n = static_cast<int32_t>(adv.size());
  while (k < n) {
    const int32_t w = adv[static_cast<size_t>(k)];
    // A point lands before a character while it lies left of that character's midpoint, odd widths
    // rounding up. For example, with left 10 and width 7 the cut is at 14.
    if (x < left + w / 2 + (w % 2)) break;
    left += w;
    ++k;
  }
  // Zero-width characters after the stop are passed over.
  while (k < n && adv[static_cast<size_t>(k)] == 0 && par.Char(line.Start + k) != U'\n') ++k;
  const bool lastLine = lineIndex + 1 >= par.LineCount();
  // Past the end of a line that is not the last, the caret stays before its last character; the
  // next line starts at the following offset.
  if (k >= n && !lastLine && n > 0) k = n - 1;
  // When the last character is a line feed, the caret goes before it rather than after it.
  if (k > 0 && k <= n && par.Char(line.Start + k - 1) == U'\n' && k == n) k = n - 1;
  return k;
}

}  // namespace lumaro
