// The HTML writer.
#include "formats/WPWrtHT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/WPReadHT.h"
#include "model/WPEmObj.h"
#include "model/WPHTMLText.h"
#include "model/WPNumbering.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPAtomicFile.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

const char* AlignWord(uint8_t a) {
  switch (a) {
    case paralCenter:
      return "CENTER";
    case paralRight:
      return "RIGHT";
    case paralBlock:
      return "JUSTIFY";
    default:
      return "LEFT";
  }
}

// The formatting a run's tags depend on.
bool SameLook(const TAttr& a, const TAttr& b) {
  constexpr WrtStyle bits = afsBold | afsItalic | afsUnderline | afsStrikeOut | afsSuper | afsSub |
                            afsHidden | afsIsRTFCode;
  return (a.Style & bits) == (b.Style & bits) && a.Font == b.Font && a.Size == b.Size &&
         a.Color == b.Color && a.BGColor == b.BGColor;
}

bool IsBlankChar(char32_t c) {
  return c == U' ' || c == U'\t';
}

// Picture bytes written to their file unchanged, by format; nullptr for those
// encoded anew.
const char* KeptExtension(TWPPictureFormat f) {
  switch (f) {
    case TWPPictureFormat::Jpeg:
      return ".jpg";
    case TWPPictureFormat::Gif:
      return ".gif";
    case TWPPictureFormat::Png:
      return ".png";
    case TWPPictureFormat::Wmf:
      return ".wmf";
    case TWPPictureFormat::Emf:
      return ".emf";
    default:
      return nullptr;
  }
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A comment that cannot end early or hold markup.
std::string CommentText(std::string_view text) {
  if (text.size() >= 7 && text.substr(0, 4) == "<!--" && text.substr(text.size() - 3) == "-->")
    text = text.substr(4, text.size() - 7);
  std::u32string chars = IsValidUtf8(text) ? Utf8ToU32(text) : Cp1252ToU32(text);
  std::string out = "<!--";
  char32_t prev = 0;
  for (char32_t c : chars) {
    if (c == U'-' && prev == U'-') out += ' ';
    if (c == U'<')
      out += "&lt;";
    else if (c == U'>')
      out += "&gt;";
    else if (c >= 0x80)
      out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    else if (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r')
      out += static_cast<char>(c);
    prev = c;
  }
  if (prev == U'-') out += ' ';
  out += "-->";
  return out;
}

}  // namespace

void TWPHTMLWriter::Reset() {
  TWPTextWriter::Reset();
  blocks_.clear();
  inline_.clear();
  inlineValid_ = false;
  link_ = lsNone;
  linkText_.clear();
  linkPlain_.clear();
  target_.clear();
  anchor_.clear();
  pendingNbsp_ = false;
  grid_.clear();
  rowX_ = 0;
  baseFont_ = 0;
  baseSize_ = 10;
  pictures_.clear();
  created_.clear();
  nextPicture_ = 1;
  NoHiddenText = true;
}

// ---------------------------------------------------------------------------
// Output helpers

int TWPHTMLWriter::Emit(std::string_view s) {
  if (link_ == lsText) {
    linkText_.append(s);
    return wpioOK;
  }
  return Out(s);
}

void TWPHTMLWriter::Push(std::string close, BlockKind kind, int32_t level, int32_t numberStyle,
                         bool heading) {
  blocks_.push_back({std::move(close), kind, level, numberStyle, heading});
}

int TWPHTMLWriter::CloseTop() {
  if (blocks_.empty()) return wpioOK;
  std::string close = std::move(blocks_.back().Close);
  blocks_.pop_back();
  return Emit(close);
}

int TWPHTMLWriter::CloseWhile(uint8_t kinds) {
  while (!blocks_.empty() && (blocks_.back().Kind & kinds))
    if (int r = CloseTop()) return r;
  return wpioOK;
}

bool TWPHTMLWriter::Open(uint8_t kinds) const {
  return std::any_of(blocks_.begin(), blocks_.end(),
                     [&](const Block& b) { return b.Kind & kinds; });
}

bool TWPHTMLWriter::InHeading() const {
  return !blocks_.empty() && blocks_.back().Heading;
}

int TWPHTMLWriter::CloseInline() {
  inlineValid_ = false;
  while (!inline_.empty()) {
    const char* close = inline_.back();
    inline_.pop_back();
    if (int r = Emit(close)) return r;
  }
  return wpioOK;
}

int TWPHTMLWriter::StartLink() {
  if (int r = CloseInline()) return r;
  link_ = lsText;
  linkText_.clear();
  linkPlain_.clear();
  target_.clear();
  return wpioOK;
}

int TWPHTMLWriter::WriteLink() {
  if (link_ == lsNone) return wpioOK;
  if (link_ == lsText)
    if (int r = CloseInline()) return r;
  link_ = lsNone;
  std::string a = "<A HREF=\"";
  AppendHTMLEscaped(
      a, target_.empty() ? std::u32string_view(linkPlain_) : std::u32string_view(target_));
  a += '"';
  if (!anchor_.empty()) {
    a += " NAME=\"";
    AppendHTMLEscaped(a, anchor_);
    a += '"';
    anchor_.clear();
  }
  a += '>';
  a += linkText_;
  a += "</A>";
  linkText_.clear();
  linkPlain_.clear();
  target_.clear();
  return Out(a);
}

std::string TWPHTMLWriter::Rgb(uint32_t colour) const {
  static const char kHex[] = "0123456789ABCDEF";
  const TColor c = ColorToRGB(colour);
  std::string out = "#";
  for (uint8_t v : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  return out;
}

std::string TWPHTMLWriter::ColorHex(int index) const {
  return Rgb(Engine->Header().ColorOf(index));
}

int TWPHTMLWriter::TextColorIndex(const TAttr& a) const {
  return Engine->WideColors ? a.Color : (a.Color & 0x0F);
}

int TWPHTMLWriter::BackColorIndex(const TAttr& a) const {
  return Engine->WideColors ? a.BGColor : (a.Color >> 4);
}

// ---------------------------------------------------------------------------
// Frame

int TWPHTMLWriter::BeginWrite(TWPStream& stream) {
  stream_ = &stream;
  const TTextHeader& h = Engine->Header();
  const THTMLStoreOptions opts = h.HTMLStoreOptions;
  baseFont_ = 0;
  baseSize_ = 10;
  if (opts & (soOnlyHTMLBody | soOnlyFieldTags)) return wpioOK;
  std::string s = "<HTML><HEAD>\r\n";
  const std::string title = Engine->RTFVariables.GetVariable("title");
  if (!title.empty()) {
    s += "<title>";
    AppendHTMLEscaped(s, title);
    s += "</title>\r\n";
  }
  if (!(opts & soNoBasefontTag)) {
    // The base size is written as the HTML size the base points map to, so that
    // text of the base size reads back unchanged.
    s += "<BASEFONT";
    if (!h.Font(baseFont_).Name.empty()) {
      s += " FACE=\"";
      AppendHTMLEscaped(s, h.Font(baseFont_).Name);
      s += '"';
    }
    s += " SIZE=\"" + std::to_string(PointsToHTMLSize(baseSize_)) + "\" COLOR=\"" + ColorHex(0) +
         "\">\r\n";
  }
  s += "</HEAD>\r\n";
  if (!BackgroundPictureFile.empty()) {
    s += "<BODY background=\"";
    AppendHTMLEscaped(s, BackgroundPictureFile);
    s += "\">\r\n";
  } else if (BackgroundColor && ColorToRGB(*BackgroundColor) != ColorToRGB(clWindow)) {
    s += "<BODY BGCOLOR=\"" + Rgb(*BackgroundColor) + "\">\r\n";
  } else {
    s += "<BODY>\r\n";
  }
  return Out(s);
}

int TWPHTMLWriter::EndWrite(TWPStream& stream) {
  int r = wpioOK;
  if (pendingNbsp_) {
    pendingNbsp_ = false;
    r = Emit("&nbsp;");
  }
  if (!r) r = CloseInline();
  if (!r) r = WriteLink();
  while (!r && !blocks_.empty()) r = CloseTop();
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  if (!r && !(opts & (soOnlyHTMLBody | soOnlyFieldTags))) r = Out("</BODY></HTML>\r\n");
  if (!r) r = Flush();
  if (r && result_ == wpioOK) result_ = r;
  return r;
}

// ---------------------------------------------------------------------------
// Paragraphs

int TWPHTMLWriter::ListStart(const TParagraph& par) {
  const int32_t level = std::max<int32_t>(1, ParagraphLevel(par));
  // Lists deeper than this paragraph close, with the items that hold them; so
  // does a list of another style at its level.
  while (!blocks_.empty()) {
    const Block& top = blocks_.back();
    const bool close =
        (top.Kind == kbList &&
         (top.Level > level || (top.Level == level && top.NumberStyle != par.NumberStyle))) ||
        (top.Kind == kbPar && top.Level >= level);
    if (!close) break;
    if (int r = CloseTop()) return r;
  }
  if (blocks_.empty() || blocks_.back().Kind != kbList || blocks_.back().Level != level) {
    const TWPRTFNumberingStyle* style = Engine->NumberStyles.StyleForParagraph(par);
    const TWPNumberStyle kind = style ? style->Style : wp_1;
    if (kind == wp_bullet || kind == wp_none) {
      if (int r = Emit("<ul>")) return r;
      Push("</ul>\r\n", kbList, level, par.NumberStyle);
    } else {
      const char* type = kind == wp_lg_a   ? "A"
                         : kind == wp_a    ? "a"
                         : kind == wp_lg_i ? "I"
                         : kind == wp_i    ? "i"
                                           : "1";
      if (int r = Emit(std::string("<ol TYPE=\"") + type + "\">")) return r;
      Push("</ol>\r\n", kbList, level, par.NumberStyle);
    }
  }
  if (par.Empty()) {
    if (int r = Emit("<p>")) return r;
    Push("</p>\r\n", kbPar);
    pendingNbsp_ = hasSuccessor_ || par.Next();
    return wpioOK;
  }
  if (int r = Emit("<li>")) return r;
  Push("</li>\r\n", kbPar, level);
  return wpioOK;
}

// A cell that starts a row: the first of a run, or one after the end of a row.
static bool StartsRow(const TParagraph& p) {
  return !(p.Flags & pfCellPrev) || !p.Prev() || !(p.Prev()->Flags & pfCellNext);
}

std::vector<int32_t> TWPHTMLWriter::TableGrid(const TParagraph& first) {
  std::vector<int32_t> grid{0};
  const int32_t nr = first.Cell ? first.Cell->TableNr : 0;
  int32_t x = 0;
  for (const TParagraph* p = &first; p && p->IsCell() && p->Cell && p->Cell->TableNr == nr;
       p = p->Next()) {
    if (p != &first && StartsRow(*p)) x = 0;
    x = std::min(kFullCellWidth, x + p->Cell->Width);
    grid.push_back(x);
  }
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  return grid;
}

// A share of the table width as a percentage precise enough to give the share
// back: "33.33".
static std::string Percent(int32_t share) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", share * 100.0 / kFullCellWidth);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

int TWPHTMLWriter::CellStart(const TParagraph& par) {
  const TWPCell* cell = par.Cell.get();
  if (!Open(kbTable)) {
    if (int r = CloseWhile(kbList | kbPar | kbPre)) return r;
    int32_t left = 0, right = 0;
    if (cell)
      if (const auto* t = static_cast<const TWPTable*>(Engine->Tables.Find(cell->TableNr))) {
        left = std::max(0, t->LeftIndent);
        right = std::max(0, t->RightIndent);
      }
    const int32_t tw = Engine->Header().TextWidth();
    std::string align = "center";
    int64_t width = 100;
    if (left > 0 || right > 0) {
      align = left == 0 ? "left" : right > 0 ? "center" : "right";
      if (tw > 0)
        width = std::clamp<int64_t>(std::llround(100.0 * (tw - left - right) / tw), 1, 100);
    }
    std::string s = "<div align=\"" + align + "\">\r\n<table BORDER=\"" +
                    (par.Border.Present() ? "1" : "0") + "\" width = \"" + std::to_string(width) +
                    "%\">";
    // Rows may have different edges: the columns are those of all rows' edges,
    // and every cell spans the columns between its own.
    grid_ = TableGrid(par);
    s += "<colgroup>";
    for (size_t i = 1; i < grid_.size(); ++i)
      s += "<col width=\"" + Percent(grid_[i] - grid_[i - 1]) + "%\">";
    s += "</colgroup>\r\n";
    if (int r = Emit(s)) return r;
    Push("</table></div>\r\n", kbTable);
  }
  if (Open(kbRow) && !(par.Flags & pfCellPrev))
    if (int r = CloseWhile(kbCell | kbRow)) return r;
  if (!Open(kbRow)) {
    if (int r = Emit("<tr>")) return r;
    Push("</tr>\r\n", kbRow);
    rowX_ = 0;
  }
  const int32_t from = rowX_;
  if (cell) rowX_ = std::min(kFullCellWidth, rowX_ + cell->Width);
  if (cell && cell->Covered) return wpioOK;
  std::string s = "<td";
  if (cell) {
    const int pct = static_cast<int>(std::lround(cell->Width * 100.0 / 255.0));
    s += " WIDTH=\"" + std::to_string(pct) + "%\"";
    const auto first = std::lower_bound(grid_.begin(), grid_.end(), from);
    const auto last = std::lower_bound(grid_.begin(), grid_.end(), rowX_);
    const auto span = std::max<std::ptrdiff_t>(1, last - first);
    if (span > 1) s += " COLSPAN=\"" + std::to_string(span) + "\"";
    if (cell->RowSpan > 0) s += " ROWSPAN=\"" + std::to_string(cell->RowSpan + 1) + "\"";
  }
  if (par.ParColor != 0 || par.ParShading != 0) {
    const int pct = par.ParShading ? par.ParShading : 100;
    s += " BGCOLOR=\"" + Rgb(Engine->ShadeColor(par.ParColor, pct)) + "\"";
  }
  if (par.Alignment != paralLeft) s += std::string(" ALIGN=\"") + AlignWord(par.Alignment) + "\"";
  if (par.Flags & pfCellVCenter) s += " VALIGN=\"MIDDLE\"";
  if (par.Flags & pfCellVBottom) s += " VALIGN=\"BOTTOM\"";
  s += '>';
  if (int r = Emit(s)) return r;
  Push("</td>", kbCell);
  if (par.Empty()) pendingNbsp_ = true;
  return wpioOK;
}

// Paragraphs that keep their blanks and lines (read from "pre") are written as
// lines of one "pre" element.
static bool IsPre(const TParagraph& p) {
  return (p.Flags & pfNoWordWrap) && !p.IsCell() && p.NumberStyle == 0 && p.StyleNr == 0 &&
         !p.Border.Present();
}

int TWPHTMLWriter::WriteParagraphStart() {
  lastAttr_ = TAttr{};
  inlineValid_ = false;
  pendingNbsp_ = false;
  inPre_ = false;
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  if (opts & soOnlyFieldTags) return wpioOK;
  const TParagraph& par = *par_;
  if (par.IsCell()) return CellStart(par);
  // A paragraph after a table whose last row did not end it.
  if (int r = CloseWhile(kbCell | kbRow | kbTable)) return r;
  if (IsPre(par)) {
    inPre_ = true;
    if (!blocks_.empty() && blocks_.back().Kind == kbPre) return Emit("\r\n");
    if (int r = CloseWhile(kbList | kbPar)) return r;
    // The line feed after the start tag is not part of the text.
    if (int r = Emit("<pre>\r\n")) return r;
    Push("</pre>\r\n", kbPre);
    return wpioOK;
  }
  if (par.NumberStyle == 0 && par.NumberLevel == 0)
    if (int r = CloseWhile(kbList | kbPar | kbPre)) return r;
  const bool hasNext = par.Next() != nullptr && !(To.Par == par_);
  if (par.NumberStyle != 0 && par.StyleNr == 0) {
    if (int r = CloseWhile(kbPre)) return r;
    return ListStart(par);
  }
  if (int r = CloseWhile(kbList | kbPar | kbPre)) return r;
  if (par.Border.Present()) {
    if (int r = Emit("\r\n<table BORDER><tr><td>")) return r;
    Push("</td></tr></table>\r\n", kbPar);
  }
  const std::vector<std::string>& names = Engine->StyleNames;
  const std::string style = par.StyleNr > 0 && par.StyleNr <= static_cast<int32_t>(names.size())
                                ? names[static_cast<size_t>(par.StyleNr - 1)]
                                : std::string();
  if (style.size() == 2 && (style[0] == 'h' || style[0] == 'H') &&
      std::isdigit(static_cast<unsigned char>(style[1]))) {
    std::string s = "<" + style + " ALIGN=\"" + AlignWord(par.Alignment) + "\">";
    if (int r = Emit(s)) return r;
    Push("</" + style + ">\r\n", kbPar, 0, 0, true);
    pendingNbsp_ = par.Empty() && hasNext;
    return wpioOK;
  }
  if (par.Empty() && !hasNext) return wpioOK;  // an empty last paragraph writes nothing
  const bool p = par.StyleNr != 0 || par.SpaceBefore > 5 || par.SpaceAfter > 5 ||
                 (par.Empty() && par.SpaceAfter > 0);
  std::string s = p ? "<p" : "<div";
  if (par.Alignment != paralLeft) s += std::string(" ALIGN=\"") + AlignWord(par.Alignment) + "\"";
  s += '>';
  if (par.StyleNr != 0) s += "\r\n";
  if (int r = Emit(s)) return r;
  Push(p ? "</p>\r\n" : "</div>\r\n", kbPar);
  pendingNbsp_ = par.Empty();
  return wpioOK;
}

int TWPHTMLWriter::WriteParagraphEnd() {
  if (pendingNbsp_) {
    pendingNbsp_ = false;
    if (int r = Emit("&nbsp;")) return r;
  }
  if (int r = CloseInline()) return r;
  if (int r = WriteLink()) return r;
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  if (opts & soOnlyFieldTags) return wpioOK;
  const TParagraph& par = *par_;
  if (par.IsCell()) {
    if (int r = CloseWhile(kbCell)) return r;
    const TParagraph* next = par.Next();
    const bool nextIsCell = next && next->IsCell() && hasSuccessor_;
    const bool sameTable =
        nextIsCell && par.Cell && next->Cell && next->Cell->TableNr == par.Cell->TableNr;
    if (!(par.Flags & pfCellNext) || !nextIsCell || !(next->Flags & pfCellPrev))
      if (int r = CloseWhile(kbRow)) return r;
    if (!sameTable)
      if (int r = CloseWhile(kbTable)) return r;
    return wpioOK;
  }
  if (!hasSuccessor_) return wpioOK;
  if (IsPre(par)) return par.Next() && IsPre(*par.Next()) ? wpioOK : CloseWhile(kbPre);
  // An item stays open for a list one level deeper that follows it, so that the
  // inner list stands inside the item.
  const TParagraph* next = par.Next();
  if (!blocks_.empty() && blocks_.back().Kind == kbPar && blocks_.back().Level > 0 && next &&
      !next->IsCell() && next->NumberStyle != 0 && next->StyleNr == 0 &&
      std::max<int32_t>(1, ParagraphLevel(*next)) > blocks_.back().Level)
    return wpioOK;
  return CloseWhile(kbPar);
}

int TWPHTMLWriter::WriteLineEnd() {
  const TTextHeader& h = Engine->Header();
  if (h.HTMLStoreOptions & soOnlyFieldTags) {
    if (line_ == &par_->Lines().back()) return Out("\r\n");
    return wpioOK;
  }
  if (h.StoreOptions & soHardLineBreaks) return Emit("<br>\r\n");
  return wpioOK;
}

// ---------------------------------------------------------------------------
// Characters

int TWPHTMLWriter::WriteCharAttr(const TAttr& a, const TAttr&) {
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  if (opts & soOnlyFieldTags) return wpioOK;
  // Object markers do not change links or formatting (WriteObject handles objects).
  if (a.Style & afsIsObject) return wpioOK;
  const bool linkText = (a.Style & afsHyperLink) && !(a.Style & afsHidden);
  const bool hidden = (a.Style & afsHidden) != 0;
  if (link_ == lsText && !linkText) {
    if (int r = CloseInline()) return r;
    if (hidden) {
      link_ = lsTarget;
      target_.clear();
    } else if (int r = WriteLink()) {
      return r;
    }
  } else if (link_ == lsTarget && !hidden) {
    if (int r = WriteLink()) return r;
  }
  if (link_ == lsNone && linkText)
    if (int r = StartLink()) return r;
  if (hidden) return wpioOK;
  if (inlineValid_ && SameLook(a, inlineAttr_)) return wpioOK;
  if (int r = CloseInline()) return r;
  inlineValid_ = true;
  inlineAttr_ = a;
  if (InHeading()) return wpioOK;
  std::string s;
  auto open = [&](const char* tag, const char* close) {
    s += tag;
    inline_.push_back(close);
  };
  if (a.Style & afsIsRTFCode) {
    open("<wprtf>", "</wprtf>");
    if (int r = Emit(s)) return r;
    return wpioOK;
  }
  if (a.Style & afsBold) open("<b>", "</b>");
  if (a.Style & afsStrikeOut) open("<s>", "</s>");
  if (a.Style & afsUnderline) open("<u>", "</u>");
  if (a.Style & afsItalic) open("<i>", "</i>");
  if (a.Style & afsSuper)
    open("<sup>", "</sup>");
  else if (a.Style & afsSub)
    open("<sub>", "</sub>");
  const bool all = (opts & (soNoBasefontTag | soAllFontInformation)) != 0;
  const bool otherFont = a.Font != baseFont_;
  const int fg = TextColorIndex(a), bg = BackColorIndex(a);
  std::string font;
  if ((otherFont || all) && !Engine->Header().Font(a.Font).Name.empty()) {
    font += " FACE=\"";
    AppendHTMLEscaped(font, Engine->Header().Font(a.Font).Name);
    font += '"';
  }
  if (a.Size != 0 && (a.Size != baseSize_ || otherFont || all))
    font += " SIZE=\"" + std::to_string(PointsToHTMLSize(a.Size)) + "\"";
  if (fg != 0) font += " COLOR=\"" + ColorHex(fg) + "\"";
  if (bg != 0) font += " BGCOLOR=\"" + ColorHex(bg) + "\"";
  if (!font.empty()) {
    s += "<FONT" + font + ">";
    inline_.push_back("</FONT>");
  }
  if (bg != 0 && !(opts & soNoSPANBackgroundColor)) {
    s += "<span style=\"background-color:" + ColorHex(bg) + "; color:" + ColorHex(fg) + "\">";
    inline_.push_back("</SPAN>");
  }
  return s.empty() ? wpioOK : Emit(s);
}

int TWPHTMLWriter::WriteText(int32_t count) {
  const TParagraph& par = *par_;
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  const bool raw = (opts & soOnlyFieldTags) != 0;
  text_.clear();
  const int32_t len = par.Length();
  for (int32_t i = pos_; i < pos_ + count && i < len; ++i) {
    const char32_t c = par.Char(i);
    const TAttr& a = par.Attr(i);
    if (a.Style & afsHidden) {
      if (link_ == lsTarget) target_ += c;
      continue;
    }
    if ((a.Style & afsIsInsertpoint) && NoInsertpointText) continue;
    if (link_ == lsText) linkPlain_ += c;
    if (raw) {
      if (c >= 9) AppendUtf8(c, text_);
      continue;
    }
    if (inPre_ && (IsBlankChar(c) || c == U'\n' || c == 11)) {
      // In "pre" blanks stay as they are; a line feed would end the paragraph.
      if (IsBlankChar(c))
        text_ += static_cast<char>(c);
      else
        text_ += "<br>";
      continue;
    }
    if (IsBlankChar(c)) {
      // Blanks that HTML would fold away are no-break spaces: inside a run of
      // blanks, and at the start or end of a paragraph or line.
      const char32_t prev = i > 0 ? par.Char(i - 1) : U'\n';
      const char32_t next = i + 1 < len ? par.Char(i + 1) : U'\n';
      if (IsBlankChar(next) || prev == U'\n' || prev == 11 || next == U'\n' || next == 11)
        text_ += "&nbsp;";
      else
        text_ += ' ';
      continue;
    }
    if (c == U'\n' || c == 11) {
      text_ += "<br>\r\n";
      continue;
    }
    if (c < 0x20) continue;  // object markers, form feeds and other controls
    AppendHTMLChar(text_, c);
  }
  if (pendingNbsp_ && !text_.empty()) pendingNbsp_ = false;
  return Emit(text_);
}

// ---------------------------------------------------------------------------
// Objects, bookmarks, footnotes

std::optional<fs::path> TWPHTMLWriter::PictureFolder() const {
  if (!ImagePath.empty()) return ImagePath;
  if (const auto* io = dynamic_cast<const TWPRTFTextIo*>(Engine))
    if (!io->FileExtension.empty() && !io->LastFileName.empty()) {
      fs::path dir = io->LastFileName.parent_path();
      return dir.empty() ? fs::path(".") : dir;
    }
  return std::nullopt;
}

std::string TWPHTMLWriter::PictureSource(const TWPOImageObject& image) {
  if (auto it = pictures_.find(&image); it != pictures_.end()) return it->second;
  std::string src;
  const TWPPicture& pic = image.Picture();
  if (!image.StreamName.empty() || pic.Empty() || !CreateImages) {
    src = image.StreamName;
    pictures_[&image] = src;
    return src;
  }
  // The picture's own bytes where browsers read them, else the raster encoded.
  std::vector<uint8_t> bytes;
  std::string ext;
  if (const char* kept = KeptExtension(pic.Format())) {
    bytes = pic.Bytes();
    ext = kept;
  } else if (const TWPImage* img = pic.Image()) {
    std::string want = image.DefaultExtension();
    for (char& ch : want) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (want == ".jpg" || want == ".jpeg") {
      if (auto r = EncodeJpeg(*img)) bytes = std::move(r).Value(), ext = ".jpg";
    } else if (want == ".gif") {
      if (auto r = EncodeGif(*img)) bytes = std::move(r).Value(), ext = ".gif";
    } else if (auto r = EncodePng(*img)) {
      bytes = std::move(r).Value();
      ext = ".png";
    }
  }
  if (bytes.empty()) {
    pictures_[&image] = src;
    return src;
  }
  const std::optional<fs::path> folder = PictureFolder();
  if (!folder) {
    static const std::map<std::string, const char*> kMime = {{".jpg", "image/jpeg"},
                                                             {".gif", "image/gif"},
                                                             {".png", "image/png"},
                                                             {".wmf", "image/wmf"},
                                                             {".emf", "image/emf"}};
    src = std::string("data:") + kMime.at(ext) + ";base64," + Base64(bytes);
    pictures_[&image] = src;
    return src;
  }
  // A new file: never one that exists already.
  for (int tries = 0; tries < 100000; ++tries, ++nextPicture_) {
    const std::string name = "PIC" + std::to_string(nextPicture_) + ext;
    const fs::path path = *folder / name;
    try {
      WPWriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        {.NoReplace = true});
    } catch (const EWPFileExistsError&) {
      continue;
    } catch (const EWPFileError&) {
      break;  // the picture stays without a file
    }
    ++nextPicture_;
    created_.push_back(path);
    if (ImagePath.empty()) {
      src = name;
    } else {
      src = path.generic_string();
    }
    break;
  }
  pictures_[&image] = src;
  return src;
}

std::string TWPHTMLWriter::ImageElement(const TWPOImageObject& image, const TTextObj& ref) {
  const std::string src = PictureSource(image);
  if (src.empty()) return {};
  const int32_t ppi = ScreenPixelsPerInch();
  std::string s = "<IMG SRC=\"";
  AppendHTMLEscaped(s, src);
  s += "\" WIDTH=\"" + std::to_string(static_cast<int64_t>(image.WidthTW()) * ppi / 1440) +
       "\" HEIGHT=\"" + std::to_string(static_cast<int64_t>(image.HeightTW()) * ppi / 1440) + "\"";
  if (ref.ObjType == wpotParagraph) {
    const int32_t room = std::max(0, Engine->Header().TextWidth() - image.WidthTW());
    const char* align = ref.RelX <= room / 4       ? "left"
                        : ref.RelX >= room * 3 / 4 ? "right"
                                                   : "center";
    s += std::string(" ALIGN=\"") + align + "\"";
  }
  s += '>';
  return s;
}

int TWPHTMLWriter::WriteObject(char32_t marker, int32_t id) {
  if (marker != kObjSingle) return wpioOK;
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref) return wpioOK;
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  // An object inside link text belongs to the link.
  const bool linked = (lastAttr_.Style & afsHyperLink) && !(lastAttr_.Style & afsHidden);
  if (!(opts & soOnlyFieldTags)) {
    if (link_ != lsText && linked) {
      if (int r = WriteLink()) return r;
      if (int r = StartLink()) return r;
    } else if (link_ != lsNone && !linked) {
      if (int r = WriteLink()) return r;
    }
  }
  const TWPObject* obj = ref->Obj.get();
  if (dynamic_cast<const TWPObjectField*>(obj)) {
    std::u32string text = Engine->ObjectRefs.OutputText(id, FieldContext(par_, pos_));
    const size_t b = text.find_first_not_of(U" \t\r\n");
    const size_t e = text.find_last_not_of(U" \t\r\n");
    text = b == std::u32string::npos ? std::u32string() : text.substr(b, e - b + 1);
    std::string s;
    if (opts & soOnlyFieldTags) {
      const bool tagged = text.size() >= 2 && text.front() == U'<' && text.back() == U'>';
      if (!tagged) s += '<';
      for (char32_t c : text) AppendUtf8(c, s);
      if (!tagged) s += '>';
      return Out(s);
    }
    if (link_ == lsText) linkPlain_ += text;
    AppendHTMLEscaped(s, std::u32string_view(text));
    return Emit(s);
  }
  if (!obj || (opts & soOnlyFieldTags)) return wpioOK;
  if (int r = CloseInline()) return r;
  if (const auto* image = dynamic_cast<const TWPOImageObject*>(obj))
    return Emit(ImageElement(*image, *ref));
  return Emit(obj->HTMLText());
}

int TWPHTMLWriter::WritePairedObject(char32_t marker, int32_t id) {
  if (marker == kObjEnd) return wpioOK;
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref || !ref->IsBookmark() || (Engine->Header().HTMLStoreOptions & soOnlyFieldTags))
    return wpioOK;
  if (link_ == lsText) {
    // Inside link text the name goes onto the link itself.
    anchor_ = ref->CodeName;
    return wpioOK;
  }
  std::string s = "<a name=\"";
  AppendHTMLEscaped(s, ref->CodeName);
  s += "\"></a>";
  return Emit(s);
}

int TWPHTMLWriter::WriteFootnote(int32_t id) {
  if (Engine->Header().HTMLStoreOptions & soOnlyFieldTags) return wpioOK;
  const auto* item = static_cast<const TWPFootnoteItem*>(Engine->Footnotes.Find(id));
  if (!item) return wpioOK;
  // A footnote is written as a comment (the reader reads comments as footnotes);
  // its text can neither end the comment early nor hold markup.
  return Emit(CommentText(item->Text));
}

}  // namespace lumaro
