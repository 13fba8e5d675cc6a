// The HTML reader's tags: the tag table, start and end tags, fonts, headings,
// lists, line breaks and links.
#include <algorithm>
#include <unordered_map>

#include "formats/WPReadHT.h"
#include "formats/WPReadHT_Values.h"
#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPNumbering.h"
#include "model/WPObj.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// Tag kinds the reader tells apart. Several tag names share one kind (strong and b give tB; strike
// and del give tS), and no table entry yields tUnknown, because names missing from the table give
// no TagInfo at all.
enum Tag : uint8_t {
  tUnknown,
  tBody,
  tTitle,
  tBaseFont,
  tP,
  tLi,
  tTd,
  tTh,
  tH,
  tBr,
  tImg,
  tA,
  tAlign,
  tB,
  tU,
  tI,
  tSub,
  tSup,
  tPre,
  tFont,
  tSmall,
  tBig,
  tS,
  tTable,
  tTr,
  tDiv,
  tUl,
  tOl,
  tDl,
  tHr,
  tHead,
  tHtml,
  tInput,
  tSelect,
  tTextarea,
  tOption,
  tCol,
  tBlock,
  tScript,
  tStyle,
  tLink,
  tQuiet
};

// Value is the heading level for tH and the paragraph alignment constant for tAlign; every other
// entry carries 0.
struct TagInfo {
  Tag Id;
  int Value;  // heading level, alignment
};

// Finds a tag by exact, case-sensitive comparison with the lower-case names of the table, so "P"
// does not match "p". Returns a pointer into a static map that lives for the whole program, or
// null for any name not listed.
const TagInfo* LookupTag(std::string_view name) {
  struct Entry {
    const char* Name;
    TagInfo Info;
  };
  static const Entry kTags[] = {
      {"body", {tBody, 0}},
      {"title", {tTitle, 0}},
      {"basefont", {tBaseFont, 0}},
      {"p", {tP, 0}},
      {"li", {tLi, 0}},
      {"td", {tTd, 0}},
      {"th", {tTh, 0}},
      {"h1", {tH, 1}},
      {"h2", {tH, 2}},
      {"h3", {tH, 3}},
      {"h4", {tH, 4}},
      {"h5", {tH, 5}},
      {"h6", {tH, 6}},
      {"h7", {tH, 7}},
      {"h8", {tH, 8}},
      {"br", {tBr, 0}},
      {"img", {tImg, 0}},
      {"a", {tA, 0}},
      {"left", {tAlign, paralLeft}},
      {"center", {tAlign, paralCenter}},
      {"right", {tAlign, paralRight}},
      {"justified", {tAlign, paralBlock}},
      {"justify", {tAlign, paralBlock}},
      {"b", {tB, 0}},
      {"strong", {tB, 0}},
      {"u", {tU, 0}},
      {"ins", {tU, 0}},
      {"i", {tI, 0}},
      {"em", {tI, 0}},
      {"sub", {tSub, 0}},
      {"sup", {tSup, 0}},
      {"pre", {tPre, 0}},
      {"font", {tFont, 0}},
      {"small", {tSmall, 0}},
      {"big", {tBig, 0}},
      {"s", {tS, 0}},
      {"strike", {tS, 0}},
      {"del", {tS, 0}},
      {"table", {tTable, 0}},
      {"tr", {tTr, 0}},
      {"div", {tDiv, 0}},
      {"ul", {tUl, 0}},
      {"ol", {tOl, 0}},
      {"dl", {tDl, 0}},
      {"hr", {tHr, 0}},
      {"head", {tHead, 0}},
      {"html", {tHtml, 0}},
      {"input", {tInput, 0}},
      {"select", {tSelect, 0}},
      {"textarea", {tTextarea, 0}},
      {"option", {tOption, 0}},
      // Blocks of later HTML: they start and end paragraphs like "div".
      {"blockquote", {tBlock, 0}},
      {"address", {tBlock, 0}},
      {"dt", {tBlock, 0}},
      {"dd", {tBlock, 0}},
      {"section", {tBlock, 0}},
      {"article", {tBlock, 0}},
      {"header", {tBlock, 0}},
      {"footer", {tBlock, 0}},
      {"nav", {tBlock, 0}},
      {"aside", {tBlock, 0}},
      {"main", {tBlock, 0}},
      {"figure", {tBlock, 0}},
      {"figcaption", {tBlock, 0}},
      {"form", {tBlock, 0}},
      {"fieldset", {tBlock, 0}},
      {"caption", {tBlock, 0}},
      {"script", {tScript, 0}},
      {"style", {tStyle, 0}},
      // Known tags without an effect of their own.
      {"span", {tQuiet, 0}},
      {"tbody", {tQuiet, 0}},
      {"thead", {tQuiet, 0}},
      {"tfoot", {tQuiet, 0}},
      {"meta", {tQuiet, 0}},
      {"link", {tLink, 0}},
      {"col", {tCol, 0}},
      {"colgroup", {tQuiet, 0}},
      {"label", {tQuiet, 0}},
      {"noscript", {tQuiet, 0}},
      {"optgroup", {tQuiet, 0}},
      {"base", {tQuiet, 0}},
      {"wprtf", {tQuiet, 0}},
  };
  // The map is built once, on the first call; its string_view keys point at the string literals of
  // kTags, which never go away.
  static const std::unordered_map<std::string_view, TagInfo> map = [] {
    std::unordered_map<std::string_view, TagInfo> m;
    for (const Entry& e : kTags) m.emplace(e.Name, e.Info);
    return m;
  }();
  auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

// Heading table: size (points), bold, italic, alignment, space before, after, indent.
struct Heading {
  int32_t Size;
  bool Bold, Italic;
  uint8_t Align;
  int32_t Before, After, Indent;
};
// One row per heading level 1 to 7, as size, bold, italic, alignment, space before, space after
// and left indent. HeadingStart clamps the level into 1..7, so h8 uses the seventh row, 10 points
// and plain.
constexpr Heading kHeadings[7] = {
    {22, false, false, paralCenter, 200, 250, 0}, {15, true, false, paralLeft, 200, 250, 0},
    {15, false, true, paralLeft, 200, 200, 288},  {12, true, false, paralLeft, 100, 100, 576},
    {12, false, true, paralLeft, 100, 0, 576},    {12, true, false, paralLeft, 100, 0, 864},
    {10, false, false, paralLeft, 0, 0, 0}};

}  // namespace

using namespace htmlread;

// Whether a tag only formats characters (and so still counts inside hidden
// content, which keeps no structure of its own).
static bool IsCharacterTag(Tag t) {
  // Kinds listed here keep their own handling inside hidden content; StartTag turns every other
  // kind into tQuiet there. Document-level tags such as head, body, title and script are in the
  // list as well, so they still work while content is hidden.
  switch (t) {
    case tB:
    case tU:
    case tI:
    case tS:
    case tSub:
    case tSup:
    case tSmall:
    case tBig:
    case tFont:
    case tStyle:
    case tLink:
    case tQuiet:
    case tHead:
    case tHtml:
    case tBody:
    case tTitle:
    case tScript:
      return true;
    default:
      return false;
  }
}

// Each call pushes exactly one Element and one cssChain_ entry, even for tags that are ignored,
// because EndTag pops one of each. An implied tag only records its name for the style sheet, and
// only when a sheet exists.
void TWPHTMLReader::StartTag(std::string_view name, const TWPHTMLAttrs& attrs, bool implied) {
  stack_.emplace_back();
  Element& e = stack_.back();
  e.SavedAttr = CurrentAttr;
  e.SavedCtx = ctx_;
  cssChain_.emplace_back();
  if (implied) {
    e.What = kIgnored;
    if (!sheet_.Empty()) cssChain_.back().Tag = name;
    return;
  }
  const TagInfo* info = LookupTag(name);
  // While a drop-down list or text area is open, every tag goes to the form control and takes no
  // lookup or CSS step; the element still gets pushed so that its end tag pops it.
  if (form_) {
    // Inside a drop-down list or text area only its own tags count.
    e.What = kIgnored;
    form_->HTMLContentTag(name, attrs);
    return;
  }
  CssState css;
  // Style sheet rules are not applied inside the title.
  const bool styled = titleDepth_ == 0 && CascadeFor(name, attrs, css);
  if (!info) {
    e.What = kIgnored;
    if (styled) {
      // An element this reader does not know (<code>, <mark>, <o:p>) still
      // formats its characters.
      css_ = &css;
      CssBeforeTag(e, css);
      CssAfterTag(e, false);
      css_ = nullptr;
    }
    // With fields enabled, an unknown tag is kept as the text of a field. For name "mark" with the
    // attribute class='a"b', the code becomes <mark class="a&quot;b">. Setting kField makes EndTag
    // write the matching "</mark>".
    if (StoreComment == shcField) {
      std::string code = "<" + std::string(name);
      for (const TWPHTMLAttr& at : attrs) {
        code += ' ' + at.Name + "=\"";
        for (char c : at.Value) code += c == '"' ? std::string("&quot;") : std::string(1, c);
        code += '"';
      }
      code += '>';
      TagField(std::move(code));
      e.What = kField;
    }
    return;
  }
  // Inside the title every known tag is ignored; only the title text is gathered.
  if (titleDepth_ > 0) {
    e.What = kIgnored;
    return;
  }
  if (styled) {
    css_ = &css;
    CssBeforeTag(e, css);
  }
  // css points at the local css, so this guard clears css_ on every return from here on, and no
  // pointer to the finished stack frame stays behind.
  struct CssReset {
    CssState*& p;
    ~CssReset() { p = nullptr; }
  } cssReset{css_};
  // Inside hidden content only the text and its look count.
  const Tag id = hiddenDepth_ > 0 && !IsCharacterTag(info->Id) ? tQuiet : info->Id;
  // A working copy of the current character attributes: cases change it and apply it with SetAttr,
  // while e.SavedAttr keeps the old one for EndTag to restore.
  TAttr a = CurrentAttr;
  switch (id) {
    case tBody:
      BodyTag(attrs);
      break;
    case tTitle:
      e.What = kTitle;
      ++titleDepth_;
      title_.clear();
      break;
    // basefont changes the base size that later relative sizes, small and big build on. "+1" adds
    // to the base and a plain number replaces it, clamped to 1..7. FontTag reads the size before
    // the base changes, so base 3 with "+1" gives size 4 both ways. RestoreAttr is off, so the end
    // tag keeps the new look.
    case tBaseFont:
      FontTag(attrs, a);
      if (const std::string* v = FindHTMLAttr(attrs, "size")) {
        int64_t n;
        bool sign, pct;
        if (ParseNumber(*v, n, sign, pct))
          baseHtmlSize_ =
              static_cast<int32_t>(std::clamp<int64_t>(sign ? baseHtmlSize_ + n : n, 1, 7));
      }
      SetAttr(a);
      e.RestoreAttr = false;
      break;
    // A paragraph gets 144 of space before and after and no first-line indent; its align attribute
    // overrides the inherited alignment.
    case tP: {
      e.What = kBlock;
      ParProps p = ctx_;
      p.SpaceBefore = p.SpaceAfter = 144;
      p.IndentFirst = 0;
      if (const std::string* v = FindHTMLAttr(attrs, "align"))
        if (int al = AlignmentWord(*v); al >= 0) p.Alignment = static_cast<uint8_t>(al);
      StartBlock(p);
      break;
    }
    case tDiv:
    case tBlock: {
      e.What = kBlock;
      // Only div reads align. It changes ctx_ itself, not a copy, so nested blocks inherit the
      // alignment until EndTag restores SavedCtx.
      if (info->Id == tDiv)
        if (const std::string* v = FindHTMLAttr(attrs, "align"))
          if (int al = AlignmentWord(*v); al >= 0) ctx_.Alignment = static_cast<uint8_t>(al);
      StartBlock(ctx_);
      break;
    }
    case tAlign:
      e.What = kBlock;
      ctx_.Alignment = static_cast<uint8_t>(info->Value);
      StartBlock(ctx_);
      break;
    case tLi:
      e.What = kBlock;
      ListItem();
      break;
    case tH:
      e.What = kBlock;
      HeadingStart(info->Value, attrs);
      break;
    case tBr:
      LineBreak();
      break;
    case tB:
      a.Style |= afsBold;
      SetAttr(a);
      break;
    case tU:
      a.Style |= afsUnderline;
      SetAttr(a);
      break;
    case tI:
      a.Style |= afsItalic;
      SetAttr(a);
      break;
    case tS:
      a.Style |= afsStrikeOut;
      SetAttr(a);
      break;
    // Subscript and superscript exclude each other: setting one clears the other.
    case tSub:
      a.Style = (a.Style | afsSub) & ~afsSuper;
      SetAttr(a);
      break;
    case tSup:
      a.Style = (a.Style | afsSuper) & ~afsSub;
      SetAttr(a);
      break;
    // small and big are one HTML size below or above the base size, not relative to the current
    // size, so nesting two small tags does not shrink twice.
    case tSmall:
    case tBig:
      a.Size =
          static_cast<uint8_t>(HTMLSizeToPoints(baseHtmlSize_ + (info->Id == tSmall ? -1 : 1)));
      SetAttr(a);
      break;
    case tFont:
      FontTag(attrs, a);
      SetAttr(a);
      break;
    // Preformatted text drops bold, italic, underline, strike-out, super- and subscript, uses
    // Courier New at 10 points with color index 0, and marks ctx_ as Pre so that nested blocks
    // keep it. preDepth_ counts open pre elements and EndTag lowers it again.
    case tPre: {
      e.What = kPre;
      a.Style &= ~(afsBold | afsItalic | afsUnderline | afsStrikeOut | afsSuper | afsSub);
      a.Font = static_cast<uint8_t>(Engine->Header().FindFontAny("Courier New"));
      a.Size = 10;
      a.Color = a.BGColor = 0;
      SetAttr(a);
      ctx_.Pre = true;
      ParProps p = ctx_;
      p.SpaceBefore = p.SpaceAfter = 0;
      StartBlock(p);
      ++preDepth_;
      preStart_ = true;
      break;
    }
    case tA:
      e.What = kLink;
      AnchorStart(e, attrs);
      break;
    case tTable:
      e.What = kTable;
      TableStart(attrs);
      break;
    case tTr:
      e.What = kRow;
      RowStart();
      break;
    case tTd:
    case tTh:
      e.What = kCell;
      CellStart(info->Id == tTh, attrs);
      break;
    case tUl:
    case tOl:
    case tDl:
      e.What = kList;
      ListStart(name, attrs);
      break;
    case tHr:
      HorizontalLine(attrs);
      break;
    case tCol:
      ColumnTag(attrs);
      break;
    case tImg:
      Image(attrs);
      break;
    case tInput:
    case tSelect:
    case tTextarea:
      FormControl(name, attrs);
      // Only a control that opened form_ makes the element kForm, so its content tags go to the
      // control until its end tag resets form_.
      if (form_) e.What = kForm;
      break;
    // A style element is read when it has no media, or a media that lacks "print", or one that
    // names "screen": media="print" is skipped, while "screen, print" is read. Its type must be
    // empty or text/css. Only then does the element become kStyle, and EndTag parses the gathered
    // styleText_.
    case tStyle: {
      // Style sheets for other media or in other languages are not read.
      const std::string* media = FindHTMLAttr(attrs, "media");
      const std::string* type = FindHTMLAttr(attrs, "type");
      const bool screen = !media || Trim(*media).empty() ||
                          WPAsciiLower(*media).find("print") == std::string::npos ||
                          WPAsciiLower(*media).find("screen") != std::string::npos;
      if (screen && (!type || Trim(*type).empty() || SameTextAscii(Trim(*type), "text/css"))) {
        e.What = kStyle;
        styleText_.clear();
      }
      break;
    }
    case tLink:
      StyleSheetLink(attrs);
      break;
    case tScript:
    case tQuiet:
    case tOption:
    case tHead:
    case tHtml:
    case tUnknown:
      break;
  }
  // Blocks, preformatted text, lists, tables, cells, body and html count as block elements for the
  // CSS step after the tag; body is flagged on its own as well.
  if (styled) {
    const bool block = e.What == kBlock || e.What == kPre || e.What == kList || e.What == kTable ||
                       e.What == kCell || id == tBody || id == tHtml;
    CssAfterTag(e, block, id == tBody);
  }
}

// Always closes the innermost open element, whatever the end tag is named; the name is used only
// to write the closing text of a field, so a stray end tag closes whatever element is on top.
void TWPHTMLReader::EndTag(std::string_view name) {
  if (stack_.empty()) return;
  Element e = std::move(stack_.back());
  stack_.pop_back();
  if (!cssChain_.empty()) cssChain_.pop_back();
  // Hidden and preformatted depths that CSS raised for this element are taken back here.
  if (e.HiddenCss) --hiddenDepth_;
  if (e.PreCss) --preDepth_;
  switch (e.What) {
    case kStyle:
      ReadStyleSheet(styleText_);
      styleText_.clear();
      break;
    case kTitle:
      // When the outermost title ends, runs of blanks shrink to one space and leading and trailing
      // blanks vanish: "  My   Doc " becomes "My Doc". A blank is written only before a later
      // character and only once something is kept, so no edge space survives.
      if (--titleDepth_ == 0) {
        std::u32string t = U32(title_);
        std::u32string clean;
        bool blank = false;
        for (char32_t c : t) {
          if (IsBlank(c)) {
            blank = !clean.empty();
            continue;
          }
          if (blank) clean += U' ';
          blank = false;
          clean += c;
        }
        Engine->RTFVariables.SetVariable("Title", U32ToUtf8(clean));
      }
      break;
    case kForm:
      if (form_) form_->EndHTML();
      form_.reset();
      break;
    case kLink:
      // The link target is written after the link text as hidden text without the hyperlink style,
      // but only when characters were written since the link began; charsWritten_ also counts the
      // target.
      if (!e.LinkTarget.empty() && charsWritten_ > e.LinkStart && e.LinkStart >= 0) {
        // The target follows the link text as hidden text.
        TAttr hidden = e.SavedAttr;
        hidden.Style = (hidden.Style | afsHidden) & ~afsHyperLink;
        const TAttr keep = CurrentAttr;
        SetAttr(hidden);
        PutText(e.LinkTarget);
        charsWritten_ += static_cast<int64_t>(e.LinkTarget.size());
        SetAttr(keep);
      }
      // Ends the bookmark that AnchorStart opened with a start marker.
      if (e.AnchorId) PutMarker(kObjEnd, e.AnchorId);
      break;
    case kField:
      TagField("</" + std::string(name) + ">");
      break;
    case kPre:
      --preDepth_;
      preStart_ = false;
      EndBlock();
      break;
    case kBlock:
      EndBlock();
      break;
    case kList:
      // listDepth_ counts every open list, while lists_ stores at most kMaxListLevels levels. The
      // level is popped only if the depth before the decrement was within that limit, so a list
      // nested past the limit, which pushed nothing, pops nothing.
      if (listDepth_-- <= static_cast<int32_t>(kMaxListLevels) && !lists_.empty())
        lists_.pop_back();
      EndBlock();
      break;
    // Inside a built table a cell end does not end the paragraph; the next cell, row or table end
    // starts the next one.
    case kCell:
      if (InBuiltTable()) {
        tables_.back().CellOpen = false;
        pendingBlank_ = false;
        breakPending_ = false;
      } else {
        EndBlock();
      }
      break;
    case kRow:
      if (InBuiltTable())
        FinishRow(tables_.back());
      else
        EndBlock();
      break;
    case kTable:
      TableEnd();
      break;
    default:
      break;
  }
  // Character attributes go back to those before the tag, unless the tag kept its own (basefont).
  if (e.RestoreAttr && !(CurrentAttr == e.SavedAttr)) SetAttr(e.SavedAttr);
  // White space before an end tag belongs to what follows it.
  if (pendingBlank_) blankAttr_ = CurrentAttr;
  // Paragraph context returns to the state before the tag, which undoes changes made to ctx_ by
  // div, align, pre, lists and cells.
  ctx_ = e.SavedCtx;
}

// A background picture that loads but holds an empty picture is dropped; its name is kept.
void TWPHTMLReader::BodyTag(const TWPHTMLAttrs& attrs) {
  if (const std::string* v = FindHTMLAttr(attrs, "bgcolor")) {
    TColor c;
    if (ParseColor(*v, c)) BackgroundColor = c;
  }
  if (const std::string* v = FindHTMLAttr(attrs, "background")) {
    BackgroundPictureName = *v;
    BackgroundPicture = LoadPicture(*v);
    if (BackgroundPicture && BackgroundPicture->Picture().Empty()) BackgroundPicture.reset();
  }
}

// ok is true only if the color parses and the document finds it in its color table; callers must
// check ok before they use the index.
int TWPHTMLReader::ColorIndexOf(std::string_view value, bool& ok) {
  TColor c;
  int index = 0;
  ok = ParseColor(value, c) && Engine->Header().FindColor(c, Engine->WideColors, index);
  return index;
}

// An empty face leaves the font unchanged. A signed size is relative to the base and is clamped to
// 1..7 before turning into points: base 3 with "-5" gives -2, so 1.
void TWPHTMLReader::FontTag(const TWPHTMLAttrs& attrs, TAttr& a) {
  if (const std::string* v = FindHTMLAttr(attrs, "face")) {
    std::string face = FontFace(*v);
    if (!face.empty()) a.Font = static_cast<uint8_t>(Engine->Header().FindFontAny(face));
  }
  bool ok;
  if (const std::string* v = FindHTMLAttr(attrs, "color")) {
    int i = ColorIndexOf(*v, ok);
    if (ok) a.Color = static_cast<uint8_t>(i);
  }
  if (const std::string* v = FindHTMLAttr(attrs, "bgcolor")) {
    int i = ColorIndexOf(*v, ok);
    if (ok) a.BGColor = static_cast<uint8_t>(i);
  }
  if (const std::string* v = FindHTMLAttr(attrs, "size")) {
    int64_t n;
    bool sign, pct;
    if (ParseNumber(*v, n, sign, pct)) {
      const int64_t html = std::clamp<int64_t>(sign ? baseHtmlSize_ + n : n, 1, 7);
      a.Size = static_cast<uint8_t>(HTMLSizeToPoints(static_cast<int32_t>(html)));
    }
  }
}

// Levels above 7 take the seventh row of the table, yet the style name is clamped to 1..8, so h8
// gets its own style "h8" with the look of h7. Number style and level are cleared so that a
// heading never continues a list.
void TWPHTMLReader::HeadingStart(int level, const TWPHTMLAttrs& attrs) {
  const Heading& h = kHeadings[std::clamp(level, 1, 7) - 1];
  ParProps p = ctx_;
  p.Alignment = h.Align;
  if (const std::string* v = FindHTMLAttr(attrs, "align"))
    if (int al = AlignmentWord(*v); al >= 0) p.Alignment = static_cast<uint8_t>(al);
  p.SpaceBefore = h.Before;
  p.SpaceAfter = h.After;
  p.IndentFirst = 0;
  p.IndentLeft = h.Indent;
  p.NumberStyle = 0;
  p.NumberLevel = 0;
  // The paragraph style named like the tag, found in or added to the style names.
  const std::string style = "h" + std::to_string(std::clamp(level, 1, 8));
  std::vector<std::string>& names = Engine->StyleNames;
  auto it = std::find(names.begin(), names.end(), style);
  if (it == names.end()) it = names.insert(names.end(), style);
  // StyleNr is the 1-based place of the name in StyleNames, added at the end if missing: with
  // {"Normal","h1"}, an h1 gets 2.
  p.StyleNr = static_cast<int32_t>(it - names.begin()) + 1;
  StartBlock(p);
  TAttr a = CurrentAttr;
  a.Size = static_cast<uint8_t>(h.Size);
  a.Style &= ~(afsBold | afsItalic);
  if (h.Bold) a.Style |= afsBold;
  if (h.Italic) a.Style |= afsItalic;
  SetAttr(a);
}

// listDepth_ grows for every list, but past kMaxListLevels no level is stored, and items keep
// using the deepest stored level. A definition list indents 576 past the outer level with a
// hanging first line; other lists indent by the default number indent.
void TWPHTMLReader::ListStart(std::string_view name, const TWPHTMLAttrs& attrs) {
  EndBlock();
  ++listDepth_;
  if (lists_.size() >= kMaxListLevels) return;
  ListLevel level;
  const int32_t prevLeft = lists_.empty() ? 0 : lists_.back().IndentLeft;
  const int32_t step = std::abs(Engine->NumberStyles.DefaultNumberIndent);
  if (name == "dl") {
    level.IndentLeft = prevLeft + 576;
    level.IndentFirst = -576;
  } else {
    TWPNumberStyle kind = wp_bullet;
    if (name == "ol") {
      kind = wp_1;
      if (const std::string* t = FindHTMLAttr(attrs, "type")) {
        const std::string_view v = Trim(*t);
        if (v == "A")
          kind = wp_lg_a;
        else if (v == "a")
          kind = wp_a;
        else if (v == "I")
          kind = wp_lg_i;
        else if (v == "i")
          kind = wp_i;
      }
    }
    const int32_t depth = static_cast<int32_t>(lists_.size()) + 1;
    TWPRTFNumberingStyleCollection& styles = Engine->NumberStyles;
    // The first level uses the document's default style of the kind; deeper levels
    // get styles of their own so that their numbers count apart.
    const TWPRTFNumberingStyle* def = styles.Find(kind);
    // The first level reuses the document's default style only when it is of the same kind and in
    // no group; otherwise a style of this kind and depth is found or added, with a ")" after kinds
    // up to wp_a and "." after the rest.
    if (depth == 1 && def && def->Style == kind && !def->HasGroup()) {
      level.NumberStyle = def->Number;
    } else {
      const bool bullet = kind == wp_bullet;
      level.NumberStyle = styles.FindOrAddNumberStyle(
          kind, bullet ? DefaultBulletChar : "", depth, 0, false, 0, step,
          bullet ? DefaultBulletFont : "", bullet ? "" : (kind <= wp_a ? ")" : "."));
    }
    // Indents add up level by level; the negative first indent hangs the number or bullet out to
    // the left.
    level.IndentLeft = prevLeft + step;
    level.IndentFirst = -step;
  }
  lists_.push_back(level);
  ctx_.IndentLeft = level.IndentLeft;
  ctx_.IndentFirst = 0;
}

// Builds the paragraph of a list item with no space before or after, using the innermost stored
// list level.
void TWPHTMLReader::ListItem() {
  ParProps p = ctx_;
  p.SpaceBefore = p.SpaceAfter = 0;
  if (lists_.empty()) {
    // An item outside any list: a bullet item of the first level.
    const int32_t step = std::abs(Engine->NumberStyles.DefaultNumberIndent);
    p.NumberStyle = Engine->NumberStyles.Find(wp_bullet) ? wp_bullet : 0;
    p.NumberLevel = 0;
    p.IndentLeft = ctx_.IndentLeft + step;
    p.IndentFirst = -step;
  } else {
    const ListLevel& level = lists_.back();
    p.NumberStyle = level.NumberStyle;
    // Plain lists carry no level; nested ones their depth.
    p.NumberLevel = level.NumberStyle && lists_.size() > 1
                        ? static_cast<uint8_t>(std::min<size_t>(lists_.size(), 9))
                        : 0;
    p.IndentLeft = level.IndentLeft;
    p.IndentFirst = level.IndentFirst;
  }
  StartBlock(p);
}

// In a list outside a table a line break starts a new paragraph; elsewhere it writes a line-break
// character, and a blank that was waiting before the break is dropped.
void TWPHTMLReader::LineBreak() {
  if (!lists_.empty() && !InBuiltTable()) {
    // In a list a line break ends the paragraph.
    ParProps p = ctx_;
    p.SpaceBefore = p.SpaceAfter = 0;
    EnsureParagraph();
    StartParagraph(p);
    return;
  }
  EnsureParagraph();
  PutText(std::u32string_view(&kLineBreak, 1));
  ++charsWritten_;
  parHasText_ = false;
  pendingBlank_ = false;
}

// On the first named anchor the known bookmark names are loaded once from the document's object
// references, so names already present also count as taken.
void TWPHTMLReader::AnchorStart(Element& e, const TWPHTMLAttrs& attrs) {
  if (const std::string* name = FindHTMLAttr(attrs, "name")) {
    const std::string n(Trim(*name));
    if (!n.empty()) {
      TWPObjReferenceList& refs = Engine->ObjectRefs;
      if (!bookmarksSeeded_) {
        bookmarksSeeded_ = true;
        for (int32_t i = 0; i < refs.Count(); ++i) {
          auto* ref = static_cast<TTextObj*>(refs.Item(i));
          if (ref->IsBookmark()) bookmarks_.emplace(ref->CodeName, ref->Id);
        }
      }
      // A name used twice keeps its first place.
      if (!bookmarks_.count(n)) {
        auto* ref = static_cast<TTextObj*>(refs.Add());
        ref->ObjType = wpotNamedCode;
        ref->SubType = wpcsBookmark;
        ref->CodeName = n;
        bookmarks_.emplace(n, ref->Id);
        // Two characters hold the reference.
        refs.AddRef(ref->Id);
        // A waiting blank is written before the start marker, so it stays in front of the bookmark
        // rather than inside it.
        if (pendingBlank_) FlushBlank();
        EnsureParagraph();
        PutMarker(kObjStart, ref->Id);
        e.AnchorId = ref->Id;
      }
    }
  }
  // A non-empty href starts a link: the target is kept for EndTag, the link text starts at the
  // current character count, and following text is shown as a hyperlink, never hidden.
  if (const std::string* href = FindHTMLAttr(attrs, "href")) {
    std::string_view t = Trim(*href);
    if (!t.empty()) {
      e.LinkTarget = U32(t);
      e.LinkStart = charsWritten_;
      TAttr a = CurrentAttr;
      a.Style = (a.Style | afsHyperLink) & ~afsHidden;
      SetAttr(a);
    }
  }
}

}  // namespace lumaro
