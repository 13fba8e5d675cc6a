// The HTML writer: the page frame, paragraphs, lists and characters; tables and
// objects have files of their own.
#include "formats/WPWrtHT.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "formats/WPReadHT.h"
#include "formats/WPWrtHT_Values.h"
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

// The formatting a run's tags depend on.
bool SameLook(const TAttr& a, const TAttr& b) {
  // Only these style bits, the font, the size and both colours decide the tags. Runs that differ
  // only in other bits keep the tags that are already open.
  constexpr WrtStyle bits = afsBold | afsItalic | afsUnderline | afsStrikeOut | afsSuper | afsSub |
                            afsHidden | afsIsRTFCode;
  return (a.Style & bits) == (b.Style & bits) && a.Font == b.Font && a.Size == b.Size &&
         a.Color == b.Color && a.BGColor == b.BGColor;
}

bool IsBlankChar(char32_t c) {
  return c == U' ' || c == U'\t';
}

}  // namespace

using namespace htmlwrite;

// All per-document writer state is cleared after the base reset. NoHiddenText is set back to true
// each time.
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
  // While link text is being collected, output goes into linkText_ instead of the stream.
  // WriteLink later puts it inside the <A> element once the target is known.
  if (link_ == lsText) {
    linkText_.append(s);
    return wpioOK;
  }
  return Out(s);
}

void TWPHTMLWriter::Push(std::string close, BlockKind kind, int32_t level, int32_t numberStyle,
                         bool heading) {
  // blocks_ is a stack of open block elements, each with its own closing tag, and the tags are
  // written in reverse order of opening.
  blocks_.push_back({std::move(close), kind, level, numberStyle, heading});
}

int TWPHTMLWriter::CloseTop() {
  if (blocks_.empty()) return wpioOK;
  // The closing tag is moved out before pop_back so that it outlives the popped entry.
  std::string close = std::move(blocks_.back().Close);
  blocks_.pop_back();
  return Emit(close);
}

int TWPHTMLWriter::CloseWhile(uint8_t kinds) {
  // Kind is a bit mask. Closing stops at the first block on top that matches none of kinds, so
  // matching blocks below it stay open.
  while (!blocks_.empty() && (blocks_.back().Kind & kinds))
    if (int r = CloseTop()) return r;
  return wpioOK;
}

bool TWPHTMLWriter::Open(uint8_t kinds) const {
  // This looks at every open block, not only the top one.
  return std::any_of(blocks_.begin(), blocks_.end(),
                     [&](const Block& b) { return b.Kind & kinds; });
}

bool TWPHTMLWriter::InHeading() const {
  return !blocks_.empty() && blocks_.back().Heading;
}

int TWPHTMLWriter::CloseInline() {
  // inline_ holds closing tags in opening order and is emptied from the back. Clearing
  // inlineValid_ makes the next WriteCharAttr open tags again.
  inlineValid_ = false;
  while (!inline_.empty()) {
    const char* close = inline_.back();
    inline_.pop_back();
    if (int r = Emit(close)) return r;
  }
  return wpioOK;
}

int TWPHTMLWriter::StartLink() {
  // Open inline tags are closed before collecting starts, so tags opened afterwards land inside
  // the link text.
  if (int r = CloseInline()) return r;
  link_ = lsText;
  linkText_.clear();
  linkPlain_.clear();
  target_.clear();
  return wpioOK;
}

int TWPHTMLWriter::WriteLink() {
  if (link_ == lsNone) return wpioOK;
  // Because link_ is still lsText, the closing inline tags go into linkText_ and so end inside the
  // <A> element.
  if (link_ == lsText)
    if (int r = CloseInline()) return r;
  link_ = lsNone;
  std::string a = "<A HREF=\"";
  // The href is the hidden target text gathered after the link, if there is any. Otherwise it is
  // the visible link text itself.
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
  // For example, red 255, green 128, blue 0 gives "#FF8000".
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
  // Without WideColors, one byte holds both indexes: the text colour in the low nibble and the
  // background in the high nibble. A Color of 0x31 gives text colour 1 and background 3.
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
  // In body-only or field-tag mode no head or body tags are written, and EndWrite skips the
  // closing ones to match.
  if (opts & (soOnlyHTMLBody | soOnlyFieldTags)) return wpioOK;
  std::string s = "<HTML><HEAD>\r\n";
  const std::string title = Engine->RTFVariables.GetVariable("title");
  if (!title.empty()) {
    s += "<title>";
    AppendHTMLEscaped(s, title);
    s += "</title>\r\n";
  }
  if (!(opts & soNoBasefontTag) && InlineCSS) {
    // The base font and size as the body's.
    TAttr base;
    // baseFont_ and baseSize_ were just reset to 0 and 10, so the body style uses font 0 at 10 pt.
    base.Font = static_cast<uint8_t>(baseFont_);
    base.Size = static_cast<uint8_t>(baseSize_);
    // The CSS path returns here, so neither a BASEFONT tag nor a background picture or colour is
    // written.
    s += "</HEAD>\r\n<BODY style=\"" + CharacterCss(base, true, true) + "\">\r\n";
    return Out(s);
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
  // Closing happens in a fixed order: a pending &nbsp; first, so an empty last paragraph still
  // shows, then inline tags, then the link, then blocks. This nests the closing tags from the
  // inside out.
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
  // Only the first error is kept in result_.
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
    // For example, if the top is a list at level 2 and this paragraph is at level 1, the list
    // closes. An item (kbPar) at level 1 or deeper closes as well.
    const bool close =
        (top.Kind == kbList &&
         (top.Level > level || (top.Level == level && top.NumberStyle != par.NumberStyle))) ||
        (top.Kind == kbPar && top.Level >= level);
    if (!close) break;
    if (int r = CloseTop()) return r;
  }
  // A new list is opened only when the top is not already a list at this level. Any list left
  // there after the loop has this paragraph's number style.
  if (blocks_.empty() || blocks_.back().Kind != kbList || blocks_.back().Level != level) {
    const TWPRTFNumberingStyle* style = Engine->NumberStyles.StyleForParagraph(par);
    // Without a numbering style, the list is written as an ordered list of type "1".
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
  // An empty numbered paragraph becomes a <p> inside the list, not an item. pendingNbsp_ gives it
  // content when more text follows.
  if (par.Empty()) {
    if (int r = Emit("<p>")) return r;
    Push("</p>\r\n", kbPar);
    pendingNbsp_ = hasSuccessor_ || par.Next();
    return wpioOK;
  }
  if (int r = Emit("<li>")) return r;
  // The item carries its level, so WriteParagraphEnd can leave it open for a deeper list.
  Push("</li>\r\n", kbPar, level);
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
    // Consecutive pre paragraphs share one <pre> element, with only a line break between them.
    if (!blocks_.empty() && blocks_.back().Kind == kbPre) return Emit("\r\n");
    if (int r = CloseWhile(kbList | kbPar)) return r;
    // The line feed after the start tag is not part of the text.
    if (int r = Emit("<pre>\r\n")) return r;
    Push("</pre>\r\n", kbPre);
    return wpioOK;
  }
  if (par.NumberStyle == 0 && par.NumberLevel == 0)
    if (int r = CloseWhile(kbList | kbPar | kbPre)) return r;
  // The last paragraph of the written range (To) counts as having no next paragraph.
  const bool hasNext = par.Next() != nullptr && !(To.Par == par_);
  // A numbered paragraph without a style becomes a list item. An open pre closes first, and
  // ListStart deals with any open lists.
  if (par.NumberStyle != 0 && par.StyleNr == 0) {
    if (int r = CloseWhile(kbPre)) return r;
    return ListStart(par);
  }
  if (int r = CloseWhile(kbList | kbPar | kbPre)) return r;
  if (par.Border.Present()) {
    // A bordered paragraph is wrapped in a one-cell table. Its closing tag is pushed as kbPar, so
    // it closes together with the paragraph.
    if (int r = Emit("\r\n<table BORDER><tr><td>")) return r;
    Push("</td></tr></table>\r\n", kbPar);
  }
  const std::vector<std::string>& names = Engine->StyleNames;
  const std::string style = par.StyleNr > 0 && par.StyleNr <= static_cast<int32_t>(names.size())
                                ? names[static_cast<size_t>(par.StyleNr - 1)]
                                : std::string();
  // Style names such as "h1" or "H3" become heading elements. The Heading flag makes WriteCharAttr
  // skip character tags inside them.
  if (style.size() == 2 && (style[0] == 'h' || style[0] == 'H') &&
      std::isdigit(static_cast<unsigned char>(style[1]))) {
    std::string s = "<" + style + " ALIGN=\"" + AlignWord(par.Alignment) + "\">";
    if (int r = Emit(s)) return r;
    Push("</" + style + ">\r\n", kbPar, 0, 0, true);
    pendingNbsp_ = par.Empty() && hasNext;
    return wpioOK;
  }
  if (par.Empty() && !hasNext) return wpioOK;  // an empty last paragraph writes nothing
  // A <p> is used for styled paragraphs, for space before or after above 5, and for empty
  // paragraphs with space after. Every other paragraph becomes a <div>.
  const bool p = par.StyleNr != 0 || par.SpaceBefore > 5 || par.SpaceAfter > 5 ||
                 (par.Empty() && par.SpaceAfter > 0);
  std::string s = p ? "<p" : "<div";
  if (InlineCSS)
    s += " style=\"" + ParagraphCss(par) + "\"";
  else if (par.Alignment != paralLeft)
    s += std::string(" ALIGN=\"") + AlignWord(par.Alignment) + "\"";
  s += '>';
  if (par.StyleNr != 0) s += "\r\n";
  if (int r = Emit(s)) return r;
  Push(p ? "</p>\r\n" : "</div>\r\n", kbPar);
  // An empty paragraph gets an &nbsp; so that it keeps its height.
  pendingNbsp_ = par.Empty();
  return wpioOK;
}

int TWPHTMLWriter::WriteParagraphEnd() {
  // The &nbsp; is still pending only when WriteText wrote no text in this paragraph.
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
    // After the cell closes, the row also closes unless the flags show that the next paragraph
    // continues this row. The table closes unless the next cell has the same TableNr.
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
  // With no successor, the open blocks are left for EndWrite to close.
  if (!hasSuccessor_) return wpioOK;
  // An open pre stays open while the next paragraph is also pre.
  if (IsPre(par)) return par.Next() && IsPre(*par.Next()) ? wpioOK : CloseWhile(kbPre);
  // An item stays open for a list one level deeper that follows it, so that the
  // inner list stands inside the item.
  const TParagraph* next = par.Next();
  // For example, an item at level 1 followed by a numbered paragraph at level 2 stays open.
  // ListStart then opens the inner list inside the <li>.
  if (!blocks_.empty() && blocks_.back().Kind == kbPar && blocks_.back().Level > 0 && next &&
      !next->IsCell() && next->NumberStyle != 0 && next->StyleNr == 0 &&
      std::max<int32_t>(1, ParagraphLevel(*next)) > blocks_.back().Level)
    return wpioOK;
  return CloseWhile(kbPar);
}

int TWPHTMLWriter::WriteLineEnd() {
  const TTextHeader& h = Engine->Header();
  if (h.HTMLStoreOptions & soOnlyFieldTags) {
    // In field-tag mode, a line break is written only after the last line of the paragraph.
    if (line_ == &par_->Lines().back()) return Out("\r\n");
    return wpioOK;
  }
  // Soft line ends write nothing unless the hard line break option is set.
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
  // Hidden text right after a link's text is its target. link_ switches from lsText to lsTarget,
  // WriteText gathers hidden characters into target_, and the next visible run writes the link.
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
  // An unchanged look keeps the inline tags that are already open.
  if (inlineValid_ && SameLook(a, inlineAttr_)) return wpioOK;
  if (int r = CloseInline()) return r;
  inlineValid_ = true;
  inlineAttr_ = a;
  // Inside a heading no character tags are written, but inlineAttr_ is still updated.
  if (InHeading()) return wpioOK;
  std::string s;
  auto open = [&](const char* tag, const char* close) {
    s += tag;
    inline_.push_back(close);
  };
  if (a.Style & afsIsRTFCode) {
    // RTF code runs are wrapped in <wprtf> only, and their other formatting is ignored.
    open("<wprtf>", "</wprtf>");
    if (int r = Emit(s)) return r;
    return wpioOK;
  }
  // When all is set, the font and size are written even when they equal the base.
  const bool all = (opts & (soNoBasefontTag | soAllFontInformation)) != 0;
  const bool otherFont = a.Font != baseFont_;
  if (InlineCSS) {
    const std::string css =
        CharacterCss(a, otherFont || all, a.Size != 0 && (a.Size != baseSize_ || otherFont || all));
    if (css.empty()) return wpioOK;
    inline_.push_back("</span>");
    return Emit("<span style=\"" + css + "\">");
  }
  if (a.Style & afsBold) open("<b>", "</b>");
  if (a.Style & afsStrikeOut) open("<s>", "</s>");
  if (a.Style & afsUnderline) open("<u>", "</u>");
  if (a.Style & afsItalic) open("<i>", "</i>");
  if (a.Style & afsSuper)
    open("<sup>", "</sup>");
  else if (a.Style & afsSub)
    open("<sub>", "</sub>");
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
  // Unless soNoSPANBackgroundColor is set, the background is repeated as a span style, together
  // with the text colour.
  if (bg != 0 && !(opts & soNoSPANBackgroundColor)) {
    s += "<span style=\"background-color:" + ColorHex(bg) + "; color:" + ColorHex(fg) + "\">";
    inline_.push_back("</SPAN>");
  }
  return s.empty() ? wpioOK : Emit(s);
}

// Lengths in points with up to two decimals ("7.2pt"), "." whatever the locale.
static std::string Points(int32_t twips) {
  char buf[32];
  // For example, 144 twips gives "7.20", which becomes "7.2pt". 200 gives "10.00", which becomes
  // "10pt", and 0 becomes "0pt".
  const auto r = std::to_chars(buf, buf + sizeof buf, twips / 20.0, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s + "pt";
}

std::string TWPHTMLWriter::CharacterCss(const TAttr& a, bool font, bool size) const {
  std::string css;
  if (a.Style & afsBold) css += "font-weight:bold;";
  if (a.Style & afsItalic) css += "font-style:italic;";
  if (a.Style & (afsUnderline | afsStrikeOut)) {
    css += "text-decoration:";
    if (a.Style & afsUnderline) css += "underline";
    // When both are set, this gives "underline line-through".
    if ((a.Style & afsUnderline) && (a.Style & afsStrikeOut)) css += ' ';
    if (a.Style & afsStrikeOut) css += "line-through";
    css += ';';
  }
  if (a.Style & afsSuper)
    css += "vertical-align:super;";
  else if (a.Style & afsSub)
    css += "vertical-align:sub;";
  const std::string& face = Engine->Header().Font(a.Font).Name;
  if (font && !face.empty()) {
    // In single quotes: a double quote would end the attribute.
    std::string name;
    for (char c : face)
      if (c != '\'' && c != '"' && c != ';') name += c;
    css += "font-family:'";
    AppendHTMLEscaped(css, name);
    css += "';";
  }
  if (size && a.Size != 0) css += "font-size:" + std::to_string(a.Size) + "pt;";
  const int fg = TextColorIndex(a), bg = BackColorIndex(a);
  if (fg != 0) css += "color:" + ColorHex(fg) + ";";
  if (bg != 0) css += "background-color:" + ColorHex(bg) + ";";
  // This drops the trailing ";" of the last declaration.
  if (!css.empty()) css.pop_back();
  return css;
}

std::string TWPHTMLWriter::ParagraphCss(const TParagraph& par) const {
  static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
  // The margin values follow CSS order: top, right, bottom, left.
  std::string css = "margin:" + Points(par.SpaceBefore) + " " + Points(par.IndentRight) + " " +
                    Points(par.SpaceAfter) + " " + Points(par.IndentLeft);
  // Alignment is used as an index into kAlign. Values above paralBlock get no text-align.
  if (par.Alignment != paralLeft && par.Alignment <= paralBlock)
    css += std::string(";text-align:") + kAlign[par.Alignment];
  if (par.IndentFirst != 0) css += ";text-indent:" + Points(par.IndentFirst);
  if ((par.Flags & pfMultSpace) && par.SpaceBetween > 0) {
    char buf[32];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, par.SpaceBetween / 240.0, std::chars_format::fixed, 2);
    css += ";line-height:" + std::string(buf, r.ptr);
  } else if (par.SpaceBetween != 0) {
    // Otherwise the absolute value is written as a length in points.
    css += ";line-height:" + Points(std::abs(par.SpaceBetween));
  }
  if (par.ParColor != 0 && par.ParShading > 0) {
    // The shading mixes the colour with white.
    const TColor c = ColorToRGB(Engine->Header().ColorOf(par.ParColor));
    const int s = std::min<int>(par.ParShading, 100);
    // For example, with s 50 and a channel of 0, the result is 255 - 50*255/100 = 128. A shading
    // of 100 keeps the colour unchanged.
    const auto mix = [s](int ch) { return static_cast<uint8_t>(255 - s * (255 - ch) / 100); };
    css +=
        ";background-color:" + Rgb(WPRGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c))));
  }
  return css;
}

int TWPHTMLWriter::WriteText(int32_t count) {
  const TParagraph& par = *par_;
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  const bool raw = (opts & soOnlyFieldTags) != 0;
  text_.clear();
  const int32_t len = par.Length();
  // The count is clipped at the end of the paragraph.
  for (int32_t i = pos_; i < pos_ + count && i < len; ++i) {
    const char32_t c = par.Char(i);
    const TAttr& a = par.Attr(i);
    if (a.Style & afsHidden) {
      // Hidden characters feed a link target being collected, and are dropped otherwise.
      if (link_ == lsTarget) target_ += c;
      continue;
    }
    if ((a.Style & afsIsInsertpoint) && NoInsertpointText) continue;
    // The plain link text is kept as the fallback href.
    if (link_ == lsText) linkPlain_ += c;
    if (raw) {
      // In raw mode, characters below 9 are dropped and the rest are written as UTF-8 without
      // escaping.
      if (c >= 9) AppendUtf8(c, text_);
      continue;
    }
    // Code 11 is handled like '\n' here and below.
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
      // For example, with "a  b" the first blank has a blank after it and becomes &nbsp;, while
      // the second becomes ' ', giving "a&nbsp; b". A blank at the start of a paragraph sees '\n'
      // before it and becomes &nbsp;.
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
  // Any text written cancels the pending &nbsp;. If every character was hidden, text_ stays empty
  // and the &nbsp; remains pending.
  if (pendingNbsp_ && !text_.empty()) pendingNbsp_ = false;
  return Emit(text_);
}

}  // namespace lumaro
