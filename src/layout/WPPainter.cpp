// Painting of lines, table cells, borders, headers and footers, pages and the
// continuous view through the Canvas.
#include "layout/WPPainter.h"

#include <algorithm>

#include "model/WPEmObj.h"
#include "model/WPRtfTxt.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"

namespace lumaro {
namespace {

// Narrows a 64-bit value by saturating at the int32 limits instead of wrapping; for example,
// 3,000,000,000 becomes 2,147,483,647 and -3,000,000,000 becomes INT32_MIN.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Coordinates beyond this (some 370,000 inches at 1440 units per inch) come only
// from damaged formatting; they are clamped or not drawn, so that sums of a
// coordinate and a pen width or offset never overflow.
constexpr int64_t kMaxCoord = int64_t{1} << 29;
// Saturates to ±2^29 (536,870,912). Two clamped values then add to at most 2^30, well inside
// int32, so a coordinate plus an offset of the same size stays in range.
int32_t ClampCoord(int64_t v) {
  return static_cast<int32_t>(std::clamp(v, -kMaxCoord, kMaxCoord));
}

// Resolves the TColor with ColorToRGB before taking its red, green and blue bytes, so a value that
// is not a plain RGB triple is turned into one first.
TWPColor FromTColor(TColor c) {
  c = ColorToRGB(c);
  return TWPColor::Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// 255 - p x (255 - channel) / 100: the colour mixed with white by a percentage.
TWPColor Shade(TWPColor c, int percent) {
  // Integer arithmetic truncates. With percent 25 and channel 0 (black) the result is 255 -
  // 6375/100 = 255 - 63 = 192. Percent 100 keeps the channel, and percent 0 gives 255.
  auto ch = [&](uint8_t v) { return static_cast<uint8_t>(255 - percent * (255 - v) / 100); };
  return TWPColor::Rgb(ch(c.R), ch(c.G), ch(c.B));
}

}  // namespace

// Index 0 or below stands for the default colour and gives black. Higher indexes are looked up in
// the document header's colour table.
TWPColor TWPPainter::ColorOf(int index) const {
  if (index <= 0) return kWPBlack;
  return FromTColor(f_.Document().Header().ColorOf(index));
}

// The first flag that matches, in this fixed order, picks the style. A hidden hyperlink therefore
// takes HiddenTextAttr and never HyperlinkTextAttr.
const TCharacterAttr* TWPPainter::SpecialAttr(const TAttr& a, bool printing) const {
  TWPRTFText& d = f_.Document();
  const TCharacterAttr* r = nullptr;
  if (a.Has(afsHidden))
    r = &d.HiddenTextAttr;
  else if (a.Has(afsIsInsertpoint))
    r = &d.InsertPointAttr;
  else if (a.Has(afsHyperLink))
    r = &d.HyperlinkTextAttr;
  else if (a.Has(afsAutomatic))
    r = &d.AutomaticTextAttr;
  else if (a.Has(afsProtected))
    r = &d.ProtectedTextAttr;
  else if (a.Has(afsBookmark))
    r = &d.BookmarkTextAttr;
  // When printing, a style not marked AlsoUseForPrintout yields null; the code does not fall
  // through to the next matching flag, so the text prints with its plain attributes.
  if (r && printing && !r->AlsoUseForPrintout) return nullptr;
  return r;
}

// Answers the selected character range [from, to) inside `par`. It answers false when there is no
// selection, when either end lies in another chain, when the paragraph is outside the selection,
// or when the range is empty.
bool TWPPainter::SelectionRange(const TParagraph& par, int32_t& from, int32_t& to) const {
  const TWPRTFText& d = f_.Document();
  if (!d.HasSelection()) return false;
  TWPPosition a = d.SelStart, b = d.SelEnd;
  if (a.Par->Chain() != par.Chain() || b.Par->Chain() != par.Chain()) return false;
  // Orders the two ends so that `a` comes first, by SeqNr and then by offset within the same
  // paragraph. This lets a selection made backwards be handled like one made forwards.
  if (a.Par->SeqNr > b.Par->SeqNr || (a.Par == b.Par && a.Offset > b.Offset)) std::swap(a, b);
  if (par.SeqNr < a.Par->SeqNr || par.SeqNr > b.Par->SeqNr) return false;
  from = par.SeqNr == a.Par->SeqNr ? a.Offset : 0;
  // A selection that goes on past this paragraph covers its end mark too.
  to = par.SeqNr == b.Par->SeqNr ? b.Offset : par.Length() + 1;
  // An empty range is rejected. For example, a selection ending at offset 0 of this paragraph
  // gives from 0 and to 0.
  return to > from;
}

// Pen width is half the border width converted with ToX; a zero width uses 15 twips instead. Bit 2
// of Kind forces width 0 and bit 1 makes the line dotted. A double border repeats the line below a
// horizontal segment or to the right of a vertical one.
void TWPPainter::BorderLine(Canvas& canvas, TWPPoint a, TWPPoint b, int colorIndex,
                            const TWPBorder& border, const TWPPaintOptions& options) {
  TWPPen pen;
  pen.Color = ColorOf(colorIndex);
  const int32_t w = border.Width ? f_.ToX(border.Width) / 2 : f_.ToX(15);
  pen.Width = (border.Kind & 2) ? 0 : std::max(1, w);
  pen.Style = (border.Kind & 1) ? TWPPenStyle::Dot : TWPPenStyle::Solid;
  canvas.SetPen(pen);
  canvas.DrawLine(a, b);
  if (border.Lines & brdDouble) {
    // Spacing of the second line: a pen width of 3 gives 3*2 + ToX(15). A width of 0 counts as 1,
    // so the two lines never coincide.
    const int32_t d = std::max(pen.Width, 1) * 2 + f_.ToX(15);
    // A segment whose ends share Y counts as horizontal; any other segment is offset sideways.
    if (a.Y == b.Y)
      canvas.DrawLine({a.X, a.Y + d}, {b.X, b.Y + d});
    else
      canvas.DrawLine({a.X + d, a.Y}, {b.X + d, b.Y});
  }
}

// Draws a paragraph's frame piece by piece for one line. The left and right sides are drawn on
// every line so they join into continuous edges. The top edge is drawn only on the first line and
// the bottom edge only on the last. Both are suppressed next to a paragraph with an equal border,
// so a run of such paragraphs forms one box.
void TWPPainter::PaintBorders(Canvas& canvas, TParagraph& par, int32_t lineIndex,
                              const TWPLineBox& box, int32_t x, int64_t top, int32_t height,
                              const TWPPaintOptions& options) {
  const TWPBorder& b = par.Border;
  if (!b.Present()) return;
  const bool box4 = b.Lines & brdBox;
  // Neighbours that are table cells, or that have a different or absent border, break the box and
  // get their own top and bottom edges.
  auto alike = [&](const TParagraph* o) {
    return o && !o->IsCell() && o->Border.Present() && o->Border == b;
  };
  // The frame encloses the indents; the border spacing lies inside it.
  const int32_t left = ClampCoord(
      int64_t{x} + box.AreaLeft +
      f_.ToX(std::min<int64_t>(par.IndentLeft, int64_t{par.IndentLeft} + par.IndentFirst)));
  // `left` takes the smaller of IndentLeft and IndentLeft+IndentFirst, so a hanging first line
  // stays inside the frame. For example, IndentLeft 720 with IndentFirst -360 gives 360. `right`
  // is pulled in by the right indent.
  const int32_t right = ClampCoord(int64_t{x} + box.AreaRight - f_.ToX(par.IndentRight));
  const int32_t t = ClampCoord(top), bt = ClampCoord(top + height);
  // These two flags decide which of the horizontal edges belong to this line.
  const bool firstLine = lineIndex == 0, lastLine = lineIndex + 1 == par.LineCount();
  if (firstLine && (box4 || (b.Lines & brdTop)) && !alike(par.Prev()))
    BorderLine(canvas, {left, t}, {right, t}, b.ColorTop, b, options);
  if (lastLine && (box4 || (b.Lines & brdBottom)) && !alike(par.Next()))
    BorderLine(canvas, {left, bt}, {right, bt}, b.ColorBottom, b, options);
  if (box4 || (b.Lines & brdLeft))
    BorderLine(canvas, {left, t}, {left, bt}, b.ColorLeft, b, options);
  if (box4 || (b.Lines & brdRight))
    BorderLine(canvas, {right, t}, {right, bt}, b.ColorRight, b, options);
}

// Paints a cell's fill, selection highlight and edges once, from its first line. With row info,
// every cell of the row gets the row's common top and the height of the tallest cell, so
// neighbouring cells line up. Without row info, the cell covers only the sum of its own line
// heights.
void TWPPainter::PaintCell(Canvas& canvas, TParagraph& cell, const TWPLinePaint& where,
                           const TWPPaintOptions& options) {
  const TWPRowInfo* row = pages_.RowOf(cell.SeqNr);
  const TWPLineBox box = f_.LineBox(cell, 0);
  int64_t top = where.Y, height = 0;
  if (row) {
    top = where.Y + (row->Top - cell.Line(0).Top);
    height = row->Height;
  } else {
    for (const TLine& l : cell.Lines()) height += l.Height;
  }
  const TWPRect r{ClampCoord(int64_t{where.X} + box.AreaLeft), ClampCoord(top),
                  ClampCoord(int64_t{where.X} + box.AreaRight), ClampCoord(top + height)};
  // With a colour but no shading, the colour is used in full (100). With shading but no colour,
  // black is mixed with white, so 25 gives gray 192 as worked out in Shade.
  if (cell.ParColor || cell.ParShading) {
    const TWPColor c = cell.ParColor ? ColorOf(cell.ParColor) : kWPBlack;
    canvas.FillRect(r, Shade(c, cell.ParShading ? cell.ParShading : 100));
  }
  // A selected cell (whole-cell selection) is highlighted over its full size.
  if ((cell.Flags & pfCellSelected) && !options.Printing && !f_.Settings().Has(wpHideSelection))
    canvas.FillRect(r, options.Highlight);
  // Each side is either a real border line or, only on screen with wpShowGridlines, a thin
  // gridline. With neither, the side stays blank.
  const TWPBorder& b = cell.Border;
  const bool all = b.Lines & brdBox;
  const bool grid = !options.Printing && f_.Settings().Has(wpShowGridlines);
  auto side = [&](bool on, TWPPoint p1, TWPPoint p2, int color) {
    if (on) {
      BorderLine(canvas, p1, p2, color, b, options);
    } else if (grid) {
      TWPPen pen;
      pen.Color = options.Gridline;
      canvas.SetPen(pen);
      canvas.DrawLine(p1, p2);
    }
  };
  // Gray-table mode draws a bevel: gray top and left, white bottom and right. It then returns, so
  // the cell's own borders and gridlines are not drawn in this mode.
  const bool gray = f_.Settings().Has(wpGrayTables) && !options.Printing;
  if (gray) {
    TWPPen pen;
    pen.Color = TWPColor::Rgb(128, 128, 128);
    canvas.SetPen(pen);
    canvas.DrawLine({r.Left, r.Top}, {r.Right, r.Top});
    canvas.DrawLine({r.Left, r.Top}, {r.Left, r.Bottom});
    pen.Color = kWPWhite;
    canvas.SetPen(pen);
    canvas.DrawLine({r.Left, r.Bottom}, {r.Right, r.Bottom});
    canvas.DrawLine({r.Right, r.Top}, {r.Right, r.Bottom});
    return;
  }
  side(all || (b.Lines & brdTop), {r.Left, r.Top}, {r.Right, r.Top}, b.ColorTop);
  side(all || (b.Lines & brdBottom), {r.Left, r.Bottom}, {r.Right, r.Bottom}, b.ColorBottom);
  side(all || (b.Lines & brdLeft), {r.Left, r.Top}, {r.Left, r.Bottom}, b.ColorLeft);
  side(all || (b.Lines & brdRight), {r.Right, r.Top}, {r.Right, r.Bottom}, b.ColorRight);
}

// Answers text.size()+1 x positions: the start of each character and then the end of the last.
// Widths 10 and 12 from x 100 give 100, 110, 122. The sum is kept in 64 bits and clamped per
// entry.
std::vector<int32_t> TWPPainter::Positions(const TWPMetricsSlot& slot, std::u32string_view text,
                                           int32_t x) {
  std::vector<int32_t> xs(text.size() + 1);
  int64_t cx = x;
  for (size_t i = 0; i < text.size(); ++i) {
    xs[i] = Clamp32(cx);
    cx += f_.Cache().Width(slot, text[i]);
  }
  xs[text.size()] = Clamp32(cx);
  return xs;
}

// Fields are drawn as text computed for this page with the character's own font. Every other
// object gets a rectangle, either inline or positioned, and that rectangle is stored in the object
// reference (DrawX..DrawH, Drawn) before anything is painted.
void TWPPainter::PaintObject(Canvas& canvas, TParagraph& par, int32_t pos, int32_t x,
                             int32_t baseline, int32_t width, const TWPLinePaint& where) {
  TTextObj* ref = f_.ObjectRef(par, pos);
  if (!ref || !ref->Obj) return;
  const TAttr& a = par.Attr(pos);
  TWPObject& obj = *ref->Obj;
  if (auto* field = dynamic_cast<TWPObjectField*>(&obj)) {
    TWPFieldContext ctx;
    ctx.PageIndex = where.PageIndex;
    // The page count given to the field is at least 1, even before pagination has produced any
    // page.
    ctx.PageCount = std::max<int32_t>(1, static_cast<int32_t>(pages_.Pages().size()));
    ctx.Par = &par;
    ctx.Position = pos;
    const std::u32string text = f_.Document().ObjectRefs.FieldText(*field, ctx);
    const TWPMetricsSlot& slot = f_.Cache().Select(par.AttrIndex(pos));
    const std::vector<int32_t> xs = Positions(slot, text, x);
    canvas.SetFont(slot.Spec);
    canvas.SetTextBackground(std::nullopt);
    canvas.SetTextColor(where.Gray ? TWPColor::Rgb(128, 128, 128) : ColorOf(a.Color));
    canvas.DrawText(text, xs, baseline);
    return;
  }
  const TWPCharMetrics m = f_.MeasureChar(par, pos);
  // Inline objects sit on the baseline: they rise by the character's height and are as wide as the
  // advance the line gave them.
  TWPRect r{x, baseline - m.Height, x + width, baseline};
  if (ref->ObjType == wpotParagraph || ref->ObjType == wpotPage) {
    // A positioned object stands at its place beside the text, measured from its
    // paragraph's top and left indent; the character is only its anchor.
    const int32_t li = par.LineOfOffset(pos);
    const int64_t parTop = where.Y - (par.Line(li).Top - par.Line(0).Top);
    const TWPLineBox box = f_.LineBox(par, 0);
    const int64_t left =
        int64_t{where.X} + box.AreaLeft + f_.ToX(int64_t{par.IndentLeft} + ref->RelX);
    // RelX is added to IndentLeft in twips before conversion, and RelY to the paragraph top. A
    // negative width or height from the object counts as 0, so the rectangle never turns inside
    // out.
    const int64_t top = parTop + f_.ToY(ref->RelY);
    r = {ClampCoord(left), ClampCoord(top), ClampCoord(left + f_.ToX(std::max(obj.WidthTW(), 0))),
         ClampCoord(top + f_.ToY(std::max(obj.HeightTW(), 0)))};
  }
  // The recorded rectangle is the one actually used, for inline and positioned objects alike.
  ref->DrawX = r.Left;
  ref->DrawY = r.Top;
  ref->DrawW = r.Width();
  ref->DrawH = r.Height();
  ref->Drawn = true;
  // A horizontal-line object is a solid gray bar filling its rectangle.
  if (dynamic_cast<TWPOHorzLine*>(&obj)) {
    canvas.FillRect(r, TWPColor::Rgb(160, 160, 160));
    return;
  }
  // A decoded image is drawn scaled into the rectangle. Without one, a gray frame and the
  // placeholder text are shown instead.
  if (auto* pic = dynamic_cast<TWPOImageObject*>(&obj)) {
    if (const TWPImage* img = pic->Picture().Image()) {
      canvas.DrawPicture(r, *img, pic->Picture().Format(), pic->Picture().Bytes());
      return;
    }
    TWPPen pen;
    pen.Color = TWPColor::Rgb(128, 128, 128);
    canvas.SetPen(pen);
    canvas.FrameRect(r);
    std::u32string text;
    // Each byte goes through unsigned char, so bytes 128–255 become code points U+0080–U+00FF
    // rather than negative values.
    for (char c : pic->PlaceholderText()) text.push_back(static_cast<unsigned char>(c));
    const TWPMetricsSlot& slot = f_.Cache().Select(par.AttrIndex(pos));
    const std::vector<int32_t> xs = Positions(slot, text, x + f_.ToX(30));
    // The clip is pushed inside Save/Restore, so placeholder text longer than the frame is cut at
    // its edges and the canvas state is put back afterwards.
    canvas.Save();
    canvas.PushClip(r);
    canvas.SetFont(slot.Spec);
    canvas.SetTextBackground(std::nullopt);
    canvas.SetTextColor(TWPColor::Rgb(128, 128, 128));
    canvas.DrawText(text, xs, r.Top + slot.Base + f_.ToY(30));
    canvas.PopClip();
    canvas.Restore();
    return;
  }
  // Any other object type is shown as an empty gray frame.
  TWPPen pen;
  pen.Color = TWPColor::Rgb(128, 128, 128);
  canvas.SetPen(pen);
  canvas.FrameRect(r);
}

// Layers are painted in order: paragraph background, cell, selection, bullet, text runs with their
// decorations, control marks, then the paragraph border. Each later layer lies over the earlier
// ones, so text stays readable on fills and borders stay visible over text.
void TWPPainter::PaintLine(Canvas& canvas, TParagraph& par, int32_t lineIndex,
                           const TWPLinePaint& where, const TWPPaintOptions& options) {
  // An out-of-range line index paints nothing.
  if (lineIndex < 0 || lineIndex >= par.LineCount()) return;
  const TLine& line = par.Line(lineIndex);
  // Empty lines, and lines whose vertical span leaves ±2^29, are skipped. All int32 sums below
  // then stay in range.
  if (line.Height <= 0 || where.Y < -kMaxCoord || where.Y + line.Height > kMaxCoord) return;
  // Fills adv_, a member buffer that is reused between calls, with per-character advances.
  // PaintObject later takes an object's width from it.
  const TWPLineGeometry g = f_.LineAdvances(par, lineIndex, adv_);
  const TWPLayoutSettings& settings = f_.Settings();
  const bool printing = where.Printing || options.Printing;
  const int32_t top = Clamp32(where.Y);
  const int32_t bottom = Clamp32(where.Y + line.Height);
  const int32_t baseline = Clamp32(where.Y + line.Base);
  const int32_t n = line.Len;
  // Holds n+1 x positions, one per character start plus the line end. TextX 100 with advances 50
  // and 60 gives 100, 150, 210. Runs are drawn from slices of this array.
  std::vector<int32_t> xs(static_cast<size_t>(n) + 1);
  {
    int64_t x = int64_t{where.X} + g.TextX;
    for (int32_t k = 0; k < n; ++k) {
      xs[static_cast<size_t>(k)] = ClampCoord(x);
      x += adv_[static_cast<size_t>(k)];
    }
    xs[static_cast<size_t>(n)] = ClampCoord(x);
  }
  const int32_t areaLeft = ClampCoord(int64_t{where.X} + g.Box.AreaLeft);
  const int32_t areaRight = ClampCoord(int64_t{where.X} + g.Box.AreaRight);

  // Paragraph background (cells fill their whole row in PaintCell).
  if (!par.IsCell() && (par.ParColor || par.ParShading)) {
    // The background spans the same indents as the border frame and is mixed by ParShading as in
    // PaintCell.
    const TWPColor c = par.ParColor ? ColorOf(par.ParColor) : kWPBlack;
    const int32_t l = ClampCoord(
        int64_t{areaLeft} +
        f_.ToX(std::min<int64_t>(par.IndentLeft, int64_t{par.IndentLeft} + par.IndentFirst)));
    const int32_t r = ClampCoord(int64_t{areaRight} - f_.ToX(par.IndentRight));
    canvas.FillRect({l, top, r, bottom}, Shade(c, par.ParShading ? par.ParShading : 100));
  }
  // The cell is painted before the selection and text of its first line so that its fill lies
  // underneath them.
  if (par.IsCell() && lineIndex == 0) PaintCell(canvas, par, where, options);

  // Selection.
  int32_t selFrom = 0, selTo = 0;
  // where.Selected gates everything. PaintChain clears it, so header and footer texts show no
  // selection.
  const bool hasSel = where.Selected && !printing && !settings.Has(wpHideSelection) &&
                      SelectionRange(par, selFrom, selTo);
  // Tells, for a character index within the line, whether its paragraph offset falls in [selFrom,
  // selTo).
  auto selected = [&](int32_t k) {
    const int32_t pos = line.Start + k;
    return hasSel && pos >= selFrom && pos < selTo;
  };
  if (hasSel) {
    // Clips the selection to the line, relative to its start. For example, Start 10, End() 30 and
    // selection 15..40 give a = 5 and b = 20.
    const int32_t a = std::max(selFrom, line.Start) - line.Start;
    const int32_t b = std::min(selTo, line.End()) - line.Start;
    // A strip is drawn if part of the line is selected, or if the selection continues past the
    // line's end. In the second case a zero-width start at the line end still qualifies and is
    // widened below.
    if (b > a || (selTo > line.End() && a <= n)) {
      int32_t left = xs[static_cast<size_t>(std::clamp(a, 0, n))];
      int32_t right = xs[static_cast<size_t>(std::clamp(b, 0, n))];
      // A selection running past the line's end reaches the right edge.
      if (selTo > line.End() && (lineIndex + 1 < par.LineCount() || selTo > par.Length()))
        right = std::max(right, areaRight);
      canvas.FillRect({left, top, right, bottom}, options.Highlight);
    }
  }

  // Bullet or number.
  if (lineIndex == 0 && par.NumberStyle != 0) {
    // The bullet sits in the room left of LeftStart. For centred or right-aligned paragraphs it
    // goes just before the first text with a 60-twip gap. Its colour follows the first character,
    // or the end attribute when the paragraph is empty.
    TWPFontSpec font;
    const std::u32string text = f_.BulletText(par, &font);
    if (!text.empty()) {
      std::vector<int32_t> w(text.size());
      f_.Cache().Measurer().Widths(font, text, w);
      int64_t total = 0;
      for (int32_t v : w) total += v;
      int32_t x0 = ClampCoord(int64_t{where.X} + g.Box.LeftStart - g.Box.BulletWidth);
      if (par.Alignment == paralCenter || par.Alignment == paralRight)
        x0 = ClampCoord(int64_t{where.X} + g.TextX - total - f_.ToX(60));
      const TAttr& first = par.Empty() ? par.EndAttr() : par.Attr(0);
      canvas.SetFont(font);
      canvas.SetTextBackground(std::nullopt);
      canvas.SetTextColor(where.Gray ? options.Gray : ColorOf(first.Color));
      canvas.DrawText(text, AdvancesToPositions(x0, w), baseline);
    }
  }

  // Text runs.
  int32_t k = 0;
  // Each pass handles one character, either skipped or an object, or one run of characters that
  // share everything needed to draw them in one call.
  while (k < n) {
    const int32_t pos = line.Start + k;
    const char32_t c = par.Char(pos);
    const uint32_t ai = par.AttrIndex(pos);
    const TAttr& a = AttrOf(ai);
    const TWPCharMetrics m = f_.MeasureChar(par, pos);
    // In print output, a named bookmark's anchor character adds a destination at its x and the
    // line top.
    if (printing && (c == kObjStart || c == kObjSingle)) {
      const TTextObj* ref = ObjectRefAt(f_.Document(), par, pos);
      if (ref && ref->IsBookmark() && !ref->CodeName.empty())
        canvas.AddDestination(ref->CodeName, {xs[static_cast<size_t>(k)], top});
    }
    // Hidden characters, tabs and line feeds leave their advance empty. Tab and line-feed marks
    // are drawn later on screen only.
    if (m.Hidden || c == U'\t' || c == U'\n') {
      ++k;
      continue;
    }
    if (m.IsObject) {
      PaintObject(canvas, par, pos, xs[static_cast<size_t>(k)], baseline,
                  adv_[static_cast<size_t>(k)], where);
      ++k;
      continue;
    }
    const bool sel = selected(k);
    int32_t e = k + 1;
    // A run grows while the attribute index and the selection state stay the same. It stops at a
    // tab, line feed or kObjEnd, and it holds at most 300 characters. Hidden characters of the
    // same attribute stay inside the run as U+0001 placeholders.
    while (e < n && e - k < 300) {
      const int32_t p2 = line.Start + e;
      const char32_t c2 = par.Char(p2);
      if (par.AttrIndex(p2) != ai || c2 == U'\t' || c2 == U'\n' || c2 == kObjEnd ||
          selected(e) != sel)
        break;
      ++e;
    }
    const TWPMetricsSlot& slot = f_.Cache().Select(ai);
    const TCharacterAttr* sp = SpecialAttr(a, printing);
    TWPFontSpec font = slot.Spec;
    // A special style overrides bold or italic only where it does not say tsIgnore.
    if (sp) {
      if (sp->Bold() != tsIgnore) font.Bold = sp->Bold() == tsTRUE;
      if (sp->Italic() != tsIgnore) font.Italic = sp->Italic() == tsTRUE;
    }
    // The text colour is decided in this order, with the later rule winning: attribute colour,
    // special style colour, gray, selection text colour. The background is cleared when selected
    // so the highlight strip shows through.
    TWPColor textColor = ColorOf(a.Color);
    if (sp && sp->UseTextColor()) textColor = FromTColor(sp->TextColor());
    std::optional<TWPColor> bg;
    if (a.BGColor) bg = ColorOf(a.BGColor);
    if (sp && sp->UseBackgroundColor()) bg = FromTColor(sp->BackgroundColor());
    if (where.Gray) textColor = options.Gray;
    if (sel) {
      textColor = options.HighlightText;
      bg.reset();
    }
    int32_t y = baseline;
    // Superscript or footnote raises by a third of the run's base, and subscript lowers by a
    // fifth. This happens only when that base is below the line's base, that is, when the run's
    // font is smaller. A base of 120 raises by 40.
    const bool raised = a.Has(afsSuper | afsIsFootnote) || (sp && sp->SuperScript() == tsTRUE);
    const bool lowered = !raised && (a.Has(afsSub) || (sp && sp->SubScript() == tsTRUE));
    if (raised && slot.Base < line.Base) y -= slot.Base / 3;
    if (lowered && slot.Base < line.Base) y += slot.Base / 5;
    std::u32string text;
    text.reserve(static_cast<size_t>(e - k));
    for (int32_t i = k; i < e; ++i) {
      const TWPCharMetrics mi = i == k ? m : f_.MeasureChar(par, line.Start + i);
      text.push_back(mi.Hidden ? U'\u0001'
                               : TWPLineFormatter::DisplayChar(a, par.Char(line.Start + i)));
    }
    canvas.SetFont(font);
    canvas.SetTextColor(textColor);
    canvas.SetTextBackground(bg);
    // The slice passes e-k+1 positions, the run's character starts plus its end, taken straight
    // from xs.
    canvas.DrawText(text, std::span<const int32_t>(xs.data() + k, static_cast<size_t>(e - k) + 1),
                    y);
    // Printed hyperlink runs become link areas over their full line height.
    if (printing && a.Has(afsHyperLink)) {
      if (std::optional<TWPHyperlink> link = HyperlinkAt(par, pos); link && !link->Target.empty())
        canvas.AddLink({xs[static_cast<size_t>(k)], top, xs[static_cast<size_t>(e)], bottom},
                       link->Target);
    }

    // Underline, strike-out, spelling mark.
    const int32_t x1 = xs[static_cast<size_t>(k)], x2 = xs[static_cast<size_t>(e)];
    // Underline pen width is 1 with fine underlines; otherwise it is EmHeight/10, or /20 for
    // double, and at least 1. EmHeight 200 gives 20, or 10 for double. The line sits at least two
    // pen widths below the baseline but is pulled up to stay inside the line.
    bool underline = a.Has(afsUnderline);
    bool dbl = false;
    TWPColor ulColor = textColor;
    if (sp) {
      if (sp->Underline() != tsIgnore) underline = sp->Underline() == tsTRUE;
      dbl = sp->DoubleUnderline();
      // While selected, the special underline colour is ignored and the underline keeps the
      // highlight text colour.
      if (sp->UseUnderlineColor() && !sel) ulColor = FromTColor(sp->UnderlineColor());
    }
    if (where.Gray) ulColor = options.Gray;
    if (underline && x2 > x1) {
      TWPPen pen;
      pen.Color = ulColor;
      const int32_t fh = slot.Metrics.EmHeight;
      pen.Width = settings.Has(wpDrawFineUnderlines) ? 1 : std::max(1, fh / (dbl ? 20 : 10));
      if (a.Has(afsHyperLink)) pen.Style = TWPPenStyle::Dot;
      const int32_t off = std::max(2 * pen.Width, slot.Metrics.UnderlinePosition);
      const int32_t uy = std::min(y + off, bottom - std::max(1, pen.Width));
      canvas.SetPen(pen);
      canvas.DrawLine({x1, uy}, {x2, uy});
      if (dbl) {
        // The second underline lies below the first by twice the font's underline thickness, but
        // by at least 2 plus the pen width.
        const int32_t d = std::max(2 + pen.Width, slot.Metrics.UnderlineThickness * 2);
        canvas.DrawLine({x1, uy + d}, {x2, uy + d});
      }
    }
    // A special style can switch strike-out on or off. The line is drawn above the baseline at the
    // font's strike-out position, at least 1 unit up.
    bool strike = a.Has(afsStrikeOut);
    if (sp && sp->StrikeOut() != tsIgnore) strike = sp->StrikeOut() == tsTRUE;
    if (strike && x2 > x1) {
      TWPPen pen;
      pen.Color = textColor;
      pen.Width = std::max(1, slot.Metrics.StrikeoutSize);
      canvas.SetPen(pen);
      const int32_t sy = y - std::max(1, slot.Metrics.StrikeoutPosition);
      canvas.DrawLine({x1, sy}, {x2, sy});
    }
    // The red zigzag for misspelled text appears on screen only and not in hidden paragraphs. It
    // is pulled up so its full height stays inside the line.
    if (a.Has(afsMisSpelled) && !printing && !(par.Flags & pfHidden) && x2 > x1) {
      TWPPen pen;
      pen.Color = TWPColor::Rgb(255, 0, 0);
      pen.Style = TWPPenStyle::ZigZag;
      pen.Width = 1;
      pen.ZigZagStep = f_.ToX(45);
      pen.ZigZagHeight = f_.ToY(30);
      canvas.SetPen(pen);
      const int32_t zy = std::min(y + f_.ToY(30), bottom - pen.ZigZagHeight);
      canvas.DrawLine({x1, zy}, {x2, zy});
    }
    k = e;
  }

  // Control character marks (screen only).
  if (!printing) {
    // Marks use the font of the line's last character, or the paragraph's end attribute for an
    // empty line.
    const TWPMetricsSlot& endSlot =
        f_.Cache().Select(n > 0 ? par.AttrIndex(line.Start + n - 1) : par.EndAttrIndex());
    TWPPen markPen;
    markPen.Color = where.Gray ? options.Gray : TWPColor::Rgb(0, 0, 160);
    for (int32_t i = 0; i < n; ++i) {
      const char32_t c = par.Char(line.Start + i);
      const int32_t x1 = xs[static_cast<size_t>(i)], x2 = xs[static_cast<size_t>(i) + 1];
      // The tab arrow runs from a quarter into the tab's width to its end, with a head ToX(40)
      // units long.
      if (c == U'\t' && settings.Has(wpShowTAB) && x2 > x1) {
        const int32_t my = (top + bottom) / 2;
        const int32_t head = f_.ToX(40);
        canvas.SetPen(markPen);
        canvas.DrawLine({x1 + (x2 - x1) / 4, my}, {x2 - 1, my});
        canvas.DrawLine({x2 - 1 - head, my - head}, {x2 - 1, my});
        canvas.DrawLine({x2 - 1 - head, my + head}, {x2 - 1, my});
      } else if ((c == U' ' && settings.Has(wpShowSPC)) ||
                 (c == U'\u00A0' && settings.Has(wpShowHardSPC))) {
        // A space or hard space gets a square dot of half-size ToX(15), at least 1, at half the
        // ascent above the baseline.
        const TWPMetricsSlot& s = f_.Cache().Select(par.AttrIndex(line.Start + i));
        const int32_t d = std::max(1, f_.ToX(15));
        // In the middle of the space (a stretched space keeps its dot centred).
        const int32_t cx = x1 + (x2 - x1) / 2;
        const int32_t cy = baseline - s.Metrics.Ascent / 2;
        canvas.FillRect({cx - d, cy - d, cx + d, cy + d}, markPen.Color);
      }
    }
    // The last line with wpShowCR gets ¤ in a cell or ¶ otherwise, plus ¬ when the next paragraph
    // starts a page, in Arial. A line ending in a line feed gets ↵ at three-quarter size, drawn
    // over the line feed's own position.
    const bool lastLine = lineIndex + 1 == par.LineCount();
    const bool endsWithLF = n > 0 && par.Char(line.End() - 1) == U'\n';
    std::u32string mark;
    TWPFontSpec markFont = endSlot.Spec;
    if (lastLine && settings.Has(wpShowCR)) {
      mark = par.IsCell() ? U"\u00A4" : U"\u00B6";
      const TParagraph* next = par.Next();
      if (next && (next->Flags & pfPageBreak)) mark += U"\u00AC";
      markFont.Family = "Arial";
    } else if (endsWithLF && settings.Has(wpShowNL)) {
      mark = U"\u21B5";
      markFont.SizeTwips = markFont.SizeTwips * 3 / 4;
    }
    if (!mark.empty()) {
      std::vector<int32_t> w(mark.size());
      f_.Cache().Measurer().Widths(markFont, mark, w);
      int32_t x0 =
          endsWithLF && n > 0 ? xs[static_cast<size_t>(n - 1)] : xs[static_cast<size_t>(n)];
      canvas.SetFont(markFont);
      canvas.SetTextBackground(std::nullopt);
      canvas.SetTextColor(markPen.Color);
      canvas.DrawText(mark, AdvancesToPositions(x0, w), baseline);
    }
  }

  // Cells draw their edges in PaintCell, so only plain paragraphs get the border here. It is drawn
  // last so it lies above text and fills.
  if (!par.IsCell())
    PaintBorders(canvas, par, lineIndex, g.Box, where.X, top, line.Height, options);
}

// Paints every line of a chain, such as a header or footer text, with each line's Top taken
// relative to `y`. Selection is turned off for these lines.
void TWPPainter::PaintChain(Canvas& canvas, TWPParagraphChain& chain, int32_t x, int64_t y,
                            int32_t page, bool gray, const TWPPaintOptions& options) {
  for (int32_t p = 0; p < chain.Count(); ++p) {
    TParagraph* par = chain.At(p);
    for (int32_t li = 0; li < par->LineCount(); ++li) {
      TWPLinePaint where;
      where.X = x;
      where.Y = y + par->Line(li).Top;
      where.PageIndex = page;
      where.Gray = gray;
      where.Printing = options.Printing;
      where.Selected = false;
      PaintLine(canvas, *par, li, where, options);
    }
  }
}

// The page's stored header and footer are replaced by the last-page texts only on the final page
// of a complete pagination. While pagination is incomplete, that page may not really be last.
void TWPPainter::PaintHeaderFooter(Canvas& canvas, int32_t pageIndex, int32_t x, int64_t pageTop,
                                   bool gray, const TWPPaintOptions& options) {
  const auto& pages = pages_.Pages();
  if (pageIndex < 0 || pageIndex >= static_cast<int32_t>(pages.size())) return;
  const TWPPageInfo& page = pages[static_cast<size_t>(pageIndex)];
  const bool last = pages_.Complete() && pageIndex + 1 == static_cast<int32_t>(pages.size());
  // The last page shows the last-page texts where the document has them.
  TWPSpecialTextProperty* header =
      last ? pages_.HeaderFooterFor(pageIndex, wpIsHeader, true) : page.Header;
  TWPSpecialTextProperty* footer =
      last ? pages_.HeaderFooterFor(pageIndex, wpIsFooter, true) : page.Footer;
  const TTextHeader& h = f_.Document().Header();
  if (header) {
    // The header starts at least 254 twips below the paper's top edge.
    const int64_t y = pageTop + f_.ToY(std::max(h.MarginHeader(), 254));
    PaintChain(canvas, header->Chain(), x, y, pageIndex, gray, options);
  }
  if (footer) {
    // The footer's bottom sits at least 254 twips above the paper's bottom edge, so its top is
    // found by also taking off its TextHeight. If ToY is the identity, PageHeight 15840, margin
    // 720 and height 300 give 14820.
    const int64_t y =
        pageTop + page.PageHeight - f_.ToY(std::max(h.MarginFooter(), 254)) - footer->TextHeight;
    PaintChain(canvas, footer->Chain(), x, y, pageIndex, gray, options);
  }
}

// Walks from the page's first line until the next page's first line, shifting layout y by dy.
// Lines are visited in increasing y, so the first line below clipBottom ends the walk and lines
// above clipTop are skipped.
void TWPPainter::PaintPageBody(Canvas& canvas, int32_t pageIndex, int32_t x, int64_t dy, bool gray,
                               const TWPPaintOptions& options, int64_t clipTop,
                               int64_t clipBottom) {
  const auto& pages = pages_.Pages();
  if (pageIndex < 0 || pageIndex >= static_cast<int32_t>(pages.size())) return;
  const TWPPageInfo& page = pages[static_cast<size_t>(pageIndex)];
  const bool hasNext = pageIndex + 1 < static_cast<int32_t>(pages.size());
  const TWPPageInfo* next = hasNext ? &pages[static_cast<size_t>(pageIndex) + 1] : nullptr;
  TWPParagraphChain& chain = f_.Document().Body();
  for (int32_t p = page.FirstPar; p < chain.Count(); ++p) {
    TParagraph* par = chain.At(p);
    // Lines of a paragraph still awaiting formatting are not trusted, and nothing after it is
    // painted either.
    if (par->Flags & pfReformat) break;  // not laid out yet
    for (int32_t li = p == page.FirstPar ? page.FirstLine : 0; li < par->LineCount(); ++li) {
      // The next page's first line belongs to that page, so reaching it ends this page.
      if (next && (p > next->FirstPar || (p == next->FirstPar && li >= next->FirstLine))) return;
      const TLine& line = par->Line(li);
      const int64_t y = line.Top + dy;
      if (y > clipBottom) return;
      // A cell's first line is painted even when above the clip, because PaintCell draws the whole
      // row's fill and edges from it.
      if (y + line.Height < clipTop && !(par->IsCell() && li == 0)) continue;
      TWPLinePaint where;
      where.X = x;
      where.Y = y;
      where.PageIndex = pageIndex;
      where.Gray = gray;
      where.Printing = options.Printing;
      PaintLine(canvas, *par, li, where, options);
    }
  }
}

// Paints a single page with the paper's top left at the origin, for output that works page by
// page. dy moves the first line to BodyOffset below the top: BodyTop 30000 and BodyOffset 1440
// give -28560. A clip of ±INT64/2 keeps y plus height from overflowing.
void TWPPainter::PaintPage(Canvas& canvas, int32_t pageIndex, const TWPPaintOptions& options) {
  const auto& pages = pages_.Pages();
  if (pageIndex < 0 || pageIndex >= static_cast<int32_t>(pages.size())) return;
  const TWPPageInfo& page = pages[static_cast<size_t>(pageIndex)];
  const TTextHeader& h = f_.Document().Header();
  const int32_t width = f_.ToX(h.LayoutWidth());
  canvas.FillRect({0, 0, width, page.PageHeight}, options.Paper);
  const int32_t x = f_.ToX(h.LeftMargin());
  PaintHeaderFooter(canvas, pageIndex, x, 0, false, options);
  PaintPageBody(canvas, pageIndex, x, int64_t{page.BodyOffset} - page.BodyTop, false, options,
                INT64_MIN / 2, INT64_MAX / 2);
}

// Page views draw each page as paper on a desktop with its edge and shadow. The other modes fill
// with paper colour and may draw a marker line in the gap after each page.
void TWPPainter::PaintView(Canvas& canvas, const TWPRect& rect, const TWPPaintOptions& options) {
  if (rect.IsEmpty()) return;
  const TWPLayoutSettings& s = f_.Settings();
  const auto& pages = pages_.Pages();
  const TTextHeader& h = f_.Document().Header();
  const int32_t pageWidth = f_.ToX(h.LayoutWidth());
  // In page views, line tops already include the room for margins and gaps, so the body is painted
  // with dy 0. Pages are ordered by PageTop, which lets the loop stop at the first page below the
  // rectangle.
  if (s.PageView()) {
    canvas.FillRect(rect, options.Desktop);
    const int32_t left = s.LeftTextOffset;
    const bool gray = !s.Has(wpDontGrayHeaderFooterInLayout);
    for (size_t k = 0; k < pages.size(); ++k) {
      const TWPPageInfo& page = pages[k];
      if (page.PageTop > rect.Bottom) break;
      if (page.PageTop + page.PageHeight < rect.Top) continue;
      const TWPRect paper{left, Clamp32(page.PageTop), left + pageWidth,
                          Clamp32(page.PageTop + page.PageHeight)};
      canvas.FillRect(paper.Intersected(rect), options.Paper);
      // Headers and footers are shown only in full layout mode, grayed unless
      // wpDontGrayHeaderFooterInLayout is set.
      if (s.LayoutMode == wplayFullLayout)
        PaintHeaderFooter(canvas, static_cast<int32_t>(k), left + f_.ToX(h.LeftMargin()),
                          page.PageTop, gray, options);
      PaintPageBody(canvas, static_cast<int32_t>(k), left + f_.ToX(h.LeftMargin()), 0, false,
                    options, rect.Top, rect.Bottom);
      // Page edge with a shadow one unit further right and below.
      TWPPen pen;
      pen.Color = kWPBlack;
      canvas.SetPen(pen);
      canvas.FrameRect(paper);
      // The shadow lines lie d units right of and below the paper frame, with d = ToX(15) and at
      // least 1.
      const int32_t d = std::max(1, f_.ToX(15));
      canvas.DrawLine({paper.Right + d, paper.Top + d}, {paper.Right + d, paper.Bottom + d});
      canvas.DrawLine({paper.Left + d, paper.Bottom + d}, {paper.Right + d, paper.Bottom + d});
    }
    return;
  }
  // A page counts as visible until the next page's BodyTop, or to the end of the view for the last
  // page.
  canvas.FillRect(rect, options.Paper);
  const int32_t x = s.LeftTextOffset;
  for (size_t k = 0; k < pages.size(); ++k) {
    const TWPPageInfo& page = pages[k];
    if (page.BodyTop > rect.Bottom) break;
    const int64_t nextTop = k + 1 < pages.size() ? pages[k + 1].BodyTop : INT64_MAX;
    if (nextTop < rect.Top) continue;
    PaintPageBody(canvas, static_cast<int32_t>(k), x, 0, false, options, rect.Top, rect.Bottom);
    // The gap marker after the page.
    if (s.LayoutMode != wplayPageGap && s.LayoutMode != wplayShowManualPageBreaks) continue;
    const bool endOfDoc = k + 1 >= pages.size();
    if (s.LayoutMode == wplayShowManualPageBreaks && !endOfDoc && !pages[k + 1].HardBreak) continue;
    if (endOfDoc && s.Has(wpNoEndOfDocumentLine)) continue;
    const int32_t gap = pages_.Gap();
    // The gap lies just above the next page's BodyTop, or above the document end for the last
    // page, and the marker sits in its middle. For example, nextTop 20000 and gap 400 give gapTop
    // 19600 and my 19800.
    const int64_t gapTop = (endOfDoc ? pages_.DocumentHeight() : nextTop) - gap;
    const int32_t my = Clamp32(gapTop + gap / 2);
    if (my < rect.Top || my > rect.Bottom) continue;
    int32_t lineEnd = x + f_.TextWidth();
    if (s.Has(wpShowPageNRinGap) && !endOfDoc && s.LayoutMode == wplayPageGap) {
      // k is 0-based and the label names the page after the gap, so the gap after page index 0
      // shows 2.
      const int32_t number = static_cast<int32_t>(k) + 2;
      std::u32string text;
      if (OnGetPageGapText) {
        text = OnGetPageGapText(number);
      } else {
        text = U" ";
        // Without a callback, the label is a space followed by the decimal digits.
        for (char c : std::to_string(number)) text.push_back(static_cast<char32_t>(c));
      }
      TWPFontSpec font{"Arial", 0, false, false};
      // Font size is two thirds of the gap in twips, capped at 300 twips (20 points) after a round
      // trip through ToY and FromY, and at least 20 twips. A gap worth 360 twips gives 240.
      const int32_t maxH = f_.FromY(f_.ToY(int64_t{20} * 15));
      font.SizeTwips = std::max(20, std::min(f_.FromY(gap * 2 / 3), maxH));
      std::vector<int32_t> w(text.size());
      f_.Cache().Measurer().Widths(font, text, w);
      int64_t total = 0;
      for (int32_t v : w) total += v;
      // The label is right-aligned to the text width's end, and the marker line stops where the
      // label begins.
      lineEnd = Clamp32(x + f_.TextWidth() - total);
      canvas.SetFont(font);
      canvas.SetTextBackground(std::nullopt);
      canvas.SetTextColor(kWPBlack);
      // The baseline lies a third of the font height below the gap's middle, which places the
      // digits near the centre.
      canvas.DrawText(text, AdvancesToPositions(lineEnd, w), my + f_.ToY(font.SizeTwips) / 3);
    }
    TWPPen pen;
    pen.Color = kWPBlack;
    // The pen style shows what follows the gap: solid at the document end, dashed before a hard
    // page break, dotted before any other page.
    pen.Style = endOfDoc ? TWPPenStyle::Solid
                         : (pages[k + 1].HardBreak ? TWPPenStyle::Dash : TWPPenStyle::Dot);
    canvas.SetPen(pen);
    canvas.DrawLine({x, my}, {lineEnd, my});
  }
}

}  // namespace lumaro
