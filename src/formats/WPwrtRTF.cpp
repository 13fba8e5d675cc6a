// The RTF writer: document header, headers and footers, and the body walk.
#include "formats/WPwrtRTF.h"

#include <algorithm>
#include <optional>
#include <set>

#include "formats/WPRtfEscape.h"
#include "formats/WPRtfField.h"
#include "formats/WPRtfRowDef.h"
#include "model/WPEmObj.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

constexpr int64_t kMaxTwips = 1 << 23;
constexpr int64_t kOwnListIdBase = 1194736;

int32_t ClampTwips(int64_t v, int64_t lo) {
  return static_cast<int32_t>(std::clamp(v, lo, kMaxTwips));
}

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

std::string TrimAscii(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool IsSymbolFontName(std::string_view name) {
  const std::string l = Lower(name);
  return l == "symbol" || l == "wingdings" || l == "webdings";
}

// The \fcharset a font slot is written with (the reader gives symbol fonts 2).
int WrittenCharset(const TWPFontSlot& slot) {
  if (IsSymbolFontName(slot.Name)) return 2;
  return slot.Charset < 0 ? 0 : slot.Charset;
}

// The name a font slot is written with: trimmed, at most 255 characters.
std::u32string FontName(const TWPFontSlot& slot) {
  std::u32string n = Utf8ToU32(TrimAscii(slot.Name));
  if (n.size() > 255) n.resize(255);
  while (!n.empty() && n.back() == U' ') n.pop_back();
  return n;
}

// Cells of one row: a row ends where the flags or the table say so.
bool RowEnds(const TParagraph& p) {
  const TParagraph* n = p.Next();
  return !(p.Flags & pfCellNext) || !n || !n->IsCell() || !(n->Flags & pfCellPrev) ||
         (n->Cell ? n->Cell->TableNr : 0) != (p.Cell ? p.Cell->TableNr : 0);
}
bool RowStarts(const TParagraph& p) {
  const TParagraph* prev = p.Prev();
  return !prev || !prev->IsCell() || RowEnds(*prev);
}

const TWPTable* TableOf(const TWPRTFText& doc, const TParagraph& p) {
  return p.Cell ? dynamic_cast<const TWPTable*>(doc.Tables.Find(p.Cell->TableNr)) : nullptr;
}

// A table's indents in twips as they are written and read back.
int64_t LeftIndentOf(const TWPTable* t) {
  return t ? std::clamp<int64_t>(t->LeftIndent, -kMaxTwips, kMaxTwips) : 0;
}
int64_t RightIndentOf(const TWPTable* t) {
  return t ? std::clamp<int64_t>(t->RightIndent, -kMaxTwips, kMaxTwips) : 0;
}

// Codes 1..3 stand for objects: they are no part of a name or a target.
std::u32string WithoutObjectCodes(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text)
    if (c > 3) out += c;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Output helpers

void TWPRTFWriter::Word(std::string_view word) {
  o_ += '\\';
  o_ += word;
  wordEnded_ = true;
}

void TWPRTFWriter::WordN(std::string_view word, int64_t n) {
  o_ += '\\';
  o_ += word;
  o_ += std::to_string(n);
  wordEnded_ = true;
}

void TWPRTFWriter::Raw(std::string_view text) {
  o_ += text;
  if (!text.empty()) wordEnded_ = false;
  // A group begins or ends: the attributes in force are no longer known.
  if (text.find_first_of("{}") != std::string_view::npos) attrValid_ = false;
}

void TWPRTFWriter::Sp() {
  if (wordEnded_) o_ += ' ';
  wordEnded_ = false;
}

void TWPRTFWriter::Text(std::u32string_view text, bool cp1252, std::string_view escapeChars) {
  AppendRtfString(o_, text, cp1252, wordEnded_, escapeChars);
}

void TWPRTFWriter::TextUtf8(std::string_view utf8, bool cp1252, std::string_view escapeChars) {
  Text(Utf8ToU32(utf8), cp1252, escapeChars);
}

int TWPRTFWriter::Pass() {
  if (o_.empty()) return wpioOK;
  int r = Out(o_);
  o_.clear();
  return r;
}

void TWPRTFWriter::Reset() {
  TWPTextWriter::Reset();
  o_.clear();
  rangeGroupOpen_ = rowOpen_ = cellGroupOpen_ = linkOpen_ = mergeOpen_ = rawOpen_ = false;
  attrPending_ = false;
  lastTable_ = -1;
}

// ---------------------------------------------------------------------------
// Fonts

void TWPRTFWriter::MarkFont(int slot) {
  if (slot >= 0 && slot < 256) fontUsed_[static_cast<size_t>(slot)] = true;
}

int TWPRTFWriter::FontSlotOf(const std::string& name) {
  // Numbering and style fonts are named: they join the document's font table.
  return Engine->Header().FindFont(name, -1);
}

int TWPRTFWriter::FontNumber(int slot) const {
  if (slot < 0 || slot >= 256) return 0;
  const int n = fontNumber_[static_cast<size_t>(slot)];
  return n < 0 ? 0 : n;
}

bool TWPRTFWriter::FontTakesCp1252(int slot) const {
  if (fontSlots_.empty()) return true;
  const int n = FontNumber(slot);
  return RtfCharsetTakesCp1252(
      WrittenCharset(Engine->Header().Font(fontSlots_[static_cast<size_t>(n)])));
}

void TWPRTFWriter::CollectFonts() {
  TTextHeader& h = Engine->Header();
  fontUsed_.assign(256, false);
  fontNumber_.assign(256, -1);
  fontSlots_.clear();
  // Fonts are marked where the body writes them: the reader keeps only those.
  const bool wordLinks = (h.StoreOptions & soWordHyperLinkFormat) != 0;
  auto scan = [&](const TWPParagraphChain& chain) {
    std::vector<int32_t> open;  // paired objects begun, as the body walk keeps them
    for (int32_t i = 0; i < chain.Count(); ++i) {
      const TParagraph* p = chain.At(i);
      bool any = false, afterLink = false;
      for (int32_t k = 0; k < p->Length(); ++k) {
        const TAttr& a = p->Attr(k);
        const char32_t c = p->Char(k);
        const bool visibleLink = (a.Style & afsHyperLink) && !(a.Style & afsHidden);
        const bool target = afterLink && (a.Style & afsHidden) && wordLinks;
        afterLink = visibleLink || target;
        if ((a.Style & afsIsObject) && c >= kObjSingle && c <= kObjEnd) {
          // An object gives its look; the first marker written in a paragraph, too.
          const TTextObj* ref = Engine->ObjectRefs.Ref(a.Tag);
          bool marker = false;
          if (ref && ref->IsPaired() && c == kObjStart) {
            open.push_back(a.Tag);
            marker = true;
          } else if (ref && ref->IsPaired() && c == kObjEnd) {
            auto it = std::find(open.rbegin(), open.rend(), a.Tag);
            if (it != open.rend()) {
              open.erase(std::next(it).base());
              marker = true;
            }
          }
          if ((c == kObjSingle && ref && ref->Obj) || (marker && !any)) {
            MarkFont(a.Font);
            any = true;
          }
          continue;
        }
        if (target) continue;
        MarkFont(a.Font);
        any = true;
      }
      if (!any) MarkFont(p->EndAttr().Font);
      if (p->NumberStyle)
        if (const TWPRTFNumberingStyle* s = Engine->NumberStyles.StyleForParagraph(*p);
            s && !s->Font.empty())
          MarkFont(FontSlotOf(s->Font));
    }
  };
  if (Engine->MemoryFormat() == fmRichText) {
    ForWrittenChains(scan);
    for (int32_t g : numberGroups_) {
      Engine->NumberStyles.CollectGroupLevels(g);
      for (int k = 1; k <= kMaxNumberLevel; ++k)
        if (const TWPRTFNumberingStyle* s =
                Engine->NumberStyles.LevelTable()[static_cast<size_t>(k)];
            s && !s->Font.empty())
          MarkFont(FontSlotOf(s->Font));
    }
    for (const TStyleOut& s : styles_)
      if (s.HasDef && (s.Def.CharMask & (1u << ckFont))) MarkFont(s.Def.CharTemplate.Font);
  }
  bool any = false;
  for (int i = 0; i < kMaxFonts; ++i)
    if (fontUsed_[static_cast<size_t>(i)] && !FontName(h.Font(i)).empty()) any = true;
  if (!any)
    for (int i = 0; i < kMaxFonts; ++i)
      if (!FontName(h.Font(i)).empty()) {
        fontUsed_[static_cast<size_t>(i)] = true;
        break;
      }
  // Fonts the reader would take for one (same name, same character set) share a number.
  std::vector<std::pair<std::string, int>> keys;
  for (int i = 0; i < kMaxFonts; ++i) {
    if (!fontUsed_[static_cast<size_t>(i)]) continue;
    const std::u32string name = FontName(h.Font(i));
    if (name.empty()) continue;
    std::pair<std::string, int> key{Lower(U32ToUtf8(name)), WrittenCharset(h.Font(i))};
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it != keys.end()) {
      fontNumber_[static_cast<size_t>(i)] = static_cast<int>(it - keys.begin());
      continue;
    }
    fontNumber_[static_cast<size_t>(i)] = static_cast<int>(keys.size());
    keys.push_back(std::move(key));
    fontSlots_.push_back(i);
  }
}

void TWPRTFWriter::WriteFontTable() {
  const TTextHeader& h = Engine->Header();
  Raw("{");
  Word("fonttbl");
  for (size_t n = 0; n < fontSlots_.size(); ++n) {
    const TWPFontSlot& slot = h.Font(fontSlots_[n]);
    Raw("{");
    WordN("f", static_cast<int64_t>(n));
    switch (slot.Family & 0xF0) {
      case 0x20:
        Word("fswiss");
        break;
      case 0x30:
        Word("fmodern");
        break;
      case 0x40:
        Word("fscript");
        break;
      case 0x50:
        Word("fdecor");
        break;
      default:
        Word("fnil");
        break;
    }
    const int cs = WrittenCharset(slot);
    WordN("fcharset", cs);
    Raw(" ");
    Text(FontName(slot), RtfCharsetTakesCp1252(cs), ";");
    Raw(";}");
  }
  Raw("}");
}

// ---------------------------------------------------------------------------
// Colours

int TWPRTFWriter::ColorNumber(int index) const {
  if (index < 0 || index >= 256) return 0;
  const int n = colorNumber_[static_cast<size_t>(index)];
  return n < 0 ? 0 : n;
}

void TWPRTFWriter::WriteColorTable() {
  const TTextHeader& h = Engine->Header();
  colorNumber_.assign(256, -1);
  whiteNumber_ = -1;
  if (h.StoreOptions & soNoColorTableInRTF) {
    for (int i = 0; i < 256; ++i) colorNumber_[static_cast<size_t>(i)] = i;
    whiteNumber_ = Engine->Header().ColorIndex(WPRGB(255, 255, 255));
    return;
  }
  Raw("{");
  Word("colortbl");
  std::vector<uint32_t> written;
  // Equal colours share the number of the first: the reader maps them to one entry.
  for (int i = 0; i < 255; ++i) {
    const TWPColorEntry& e = h.ColorEntry(i);
    const uint32_t rgb = uint32_t{e.R} << 16 | uint32_t{e.G} << 8 | e.B;
    const bool write = i < 16 || (Engine->WideColors && e.Used);
    if (!write) continue;
    auto it = std::find(written.begin(), written.end(), rgb);
    if (it != written.end()) {
      colorNumber_[static_cast<size_t>(i)] = static_cast<int>(it - written.begin());
      if (i >= 16) continue;
      written.push_back(rgb);  // the sixteen fixed colours keep their places
    } else {
      colorNumber_[static_cast<size_t>(i)] = static_cast<int>(written.size());
      written.push_back(rgb);
    }
    WordN("red", e.R);
    WordN("green", e.G);
    WordN("blue", e.B);
    Raw(";");
    if (rgb == 0xFFFFFF && whiteNumber_ < 0) whiteNumber_ = colorNumber_[static_cast<size_t>(i)];
  }
  Raw("}");
}

// ---------------------------------------------------------------------------
// Page, variables

void TWPRTFWriter::WritePageFormat() {
  const TTextHeader& h = Engine->Header();
  // Without a page format the reader keeps the page of a new document.
  textWidth_ = std::max(0, (h.Landscape() ? h.DefaultPageHeight : h.DefaultPageWidth) -
                               h.DefaultLeftMargin - h.DefaultRightMargin);
  if (h.StoreOptions & soNoPageFormatInRTF) return;
  // Values the reader would not take are written as the defaults it keeps.
  int64_t w = h.LayoutWidth(), ht = h.LayoutHeight();
  if (w <= 0 || ht <= 0 || w > kMaxTwips || ht > kMaxTwips) {
    w = h.Landscape() ? h.DefaultPageHeight : h.DefaultPageWidth;
    ht = h.Landscape() ? h.DefaultPageWidth : h.DefaultPageHeight;
  }
  int64_t l = h.LeftMargin() >= 0 ? h.LeftMargin() : h.DefaultLeftMargin;
  int64_t r = h.RightMargin() >= 0 ? h.RightMargin() : h.DefaultRightMargin;
  if (l + r >= w) {
    l = h.DefaultLeftMargin;
    r = h.DefaultRightMargin;
  }
  int64_t t = h.TopMargin() >= 0 ? h.TopMargin() : h.DefaultTopMargin;
  int64_t b = h.BottomMargin() >= 0 ? h.BottomMargin() : h.DefaultBottomMargin;
  if (t + b >= ht) {
    t = h.DefaultTopMargin;
    b = h.DefaultBottomMargin;
  }
  textWidth_ = static_cast<int32_t>(std::max<int64_t>(0, w - l - r));
  if (h.Landscape()) Word("landscape");
  WordN("paperw", w);
  WordN("paperh", ht);
  WordN("margl", l);
  WordN("margr", r);
  WordN("margt", t);
  WordN("margb", b);
  WordN("margh", std::max<int64_t>(254, h.MarginHeader()));
  WordN("margf", std::max<int64_t>(254, h.MarginFooter()));
  if (h.MarginMirror()) Word("margmirror");
}

void TWPRTFWriter::WriteVariables() {
  if (Engine->Header().StoreOptions & soNoRTFVariables) return;
  const TWPRTFExtraDataCollection& vars = Engine->RTFVariables;
  std::set<std::string> seen;
  std::vector<const TWPRTFExtraDataItem*> info, user;
  for (int32_t i = 0; i < vars.Count(); ++i) {
    const TWPRTFExtraDataItem* v = vars.Item(i);
    if (!(v->Options & wpxSaveToRTF) || v->Mode != 0 || v->Text.empty()) continue;
    const std::string name = Lower(TrimAscii(v->Name));
    if (name.empty() || !seen.insert(name).second) continue;
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos &&
        IsDocumentInformationName(name))
      info.push_back(v);
    else
      user.push_back(v);
  }
  if (!info.empty()) {
    Raw("{");
    Word("info");
    for (const TWPRTFExtraDataItem* v : info) {
      const std::string name = Lower(TrimAscii(v->Name));
      Raw("{");
      if (name == "manager" || name == "company" || name == "category" || name == "hlinkbase")
        Word("*");
      Word(name == "doccomm" ? "doccomm" : name);
      Raw(" ");
      TextUtf8(v->Text, false);
      Raw("}\r\n");
    }
    Raw("}");
  }
  if (!user.empty()) {
    Raw("{");
    Word("*");
    Word("userprops");
    Raw(" ");
    for (const TWPRTFExtraDataItem* v : user) {
      Raw("{");
      Word("propname");
      Raw(" ");
      TextUtf8(Lower(TrimAscii(v->Name)), false);
      Raw("}");
      int type = 30;
      if (v->SubType == wpxNumber) type = 3;
      if (v->SubType == wpxBoolean) type = 11;
      if (v->SubType == wpxDate) type = 64;
      WordN("proptype", type);
      Raw("{");
      Word("staticval");
      Raw(" ");
      TextUtf8(v->Text, false);
      Raw("}\r\n");
    }
    Raw("}");
  }
}

// ---------------------------------------------------------------------------
// Numbering

void TWPRTFWriter::WriteNumberDefinition(const TWPRTFNumberingStyle& s) {
  switch (s.Style) {
    case wp_bullet:
      Word("pnlvlblt");
      break;
    case wp_lg_a:
      Word("pnucltr");
      break;
    case wp_a:
      Word("pnlcltr");
      break;
    case wp_lg_i:
      Word("pnucrm");
      break;
    case wp_i:
      Word("pnlcrm");
      break;
    case wp_1:
      Word("pndec");
      break;
    default:
      break;  // no number: the texts alone
  }
  if (s.Style != wp_bullet && s.Style != wp_none) WordN("pnstart", 1);
  if (!s.Font.empty()) WordN("pnf", FontNumber(FontSlotOf(s.Font)));
  if (s.Size > 0) WordN("pnfs", int64_t{std::min(s.Size, 255)} * 2);
  if (s.UsePrev) Word("pnprev");
  Word("pnhang");
  WordN("pnindent", ClampTwips(s.Indent, 0));
  for (const auto& [word, text] : {std::pair{"pntxtb", &s.TextB}, std::pair{"pntxta", &s.TextA}}) {
    Raw("{");
    Word(word);
    if (!text->empty()) {
      Raw("{");
      TextUtf8(*text, false);
      Raw("}");
    }
    Raw("}");
  }
}

void TWPRTFWriter::DecideNumbering() {
  const TStoreOptions so = Engine->Header().StoreOptions;
  TWPRTFNumberingStyleCollection& styles = Engine->NumberStyles;
  std::set<int32_t> groups;
  auto scan = [&](const TWPParagraphChain& chain) {
    for (int32_t i = 0; i < chain.Count(); ++i)
      if (const TParagraph* p = chain.At(i); p->NumberStyle)
        if (const TWPRTFNumberingStyle* s = styles.StyleForParagraph(*p); s && s->HasGroup())
          groups.insert(s->Group);
  };
  ForWrittenChains(scan);
  numberGroups_.assign(groups.begin(), groups.end());
  listGroups_.clear();
  if (!(so & (soOldStyleOutlineStyleTable | soNoOutlineStyleTable | soOnlyNumberCompatibilityText)))
    listGroups_ = numberGroups_;
}

void TWPRTFWriter::WriteNumberingTables() {
  const TStoreOptions so = Engine->Header().StoreOptions;
  TWPRTFNumberingStyleCollection& styles = Engine->NumberStyles;
  if (numberGroups_.empty()) return;
  if (listGroups_.empty()) {
    // The old form: the outline levels of the first group as section numbering.
    if (so & soOnlyNumberCompatibilityText) return;
    Word("sectd");
    Raw("\r\n");
    styles.CollectGroupLevels(1);
    const auto levels = styles.LevelTable();
    for (int k = 1; k <= kMaxNumberLevel; ++k) {
      const TWPRTFNumberingStyle* s = levels[static_cast<size_t>(k)];
      if (!s) continue;
      Raw("{");
      Word("*");
      WordN("pnseclvl", k);
      WriteNumberDefinition(*s);
      Raw("}\r\n");
    }
    return;
  }
  static const char* kHexUpper = "0123456789ABCDEF";
  auto hex2 = [&](int v) {
    v = std::clamp(v, 0, 255);
    o_ += "\\'";
    o_ += kHexUpper[v >> 4];
    o_ += kHexUpper[v & 15];
    wordEnded_ = false;
  };
  Raw("{");
  Word("*");
  Word("listtable");
  for (int32_t g : listGroups_) {
    styles.CollectGroupLevels(g);
    const auto levels = styles.LevelTable();
    Raw("{");
    Word("list");
    WordN("listtemplateid", 19690212);
    // Levels count by their place: one without a style is written as showing nothing.
    int top = 0;
    for (int k = 1; k <= kMaxNumberLevel; ++k)
      if (levels[static_cast<size_t>(k)]) top = k;
    const TWPRTFNumberingStyle none;
    for (int k = 1; k <= top; ++k) {
      const TWPRTFNumberingStyle* s = levels[static_cast<size_t>(k)];
      if (!s) s = &none;
      int nfc = 0;
      switch (s->Style) {
        case wp_bullet:
          nfc = 23;
          break;
        case wp_lg_a:
          nfc = 3;
          break;
        case wp_a:
          nfc = 4;
          break;
        case wp_lg_i:
          nfc = 1;
          break;
        case wp_i:
          nfc = 2;
          break;
        case wp_1:
          nfc = 0;
          break;
        default:
          nfc = 255;
          break;
      }
      // Characters 0..8 would read as number places.
      std::u32string tb, ta;
      for (char32_t c : Utf8ToU32(s->TextB))
        if (c > 8) tb.push_back(c);
      for (char32_t c : Utf8ToU32(s->TextA))
        if (c > 8) ta.push_back(c);
      Raw("{");
      Word("listlevel");
      WordN("leveljc", 0);
      WordN("levelfollow", 0);
      WordN("levelstartat", 1);
      WordN("levelspace", 0);
      WordN("levelindent", ClampTwips(s->Indent, 0));
      WordN("levelnfc", nfc);
      Raw("{");
      Word("leveltext");
      hex2(static_cast<int>(tb.size() + ta.size() + 1));
      Text(tb, false, ";");
      hex2(k - 1);
      Text(ta, false, ";");
      Raw(";}{");
      Word("levelnumbers");
      hex2(static_cast<int>(tb.size() + 1));
      Raw(";}");
      if (!s->Font.empty()) WordN("f", FontNumber(FontSlotOf(s->Font)));
      if (s->Size > 0) WordN("fs", int64_t{std::min(s->Size, 255)} * 2);
      if (s->UsePrev) WordN("levelprev", 1);
      Raw("}\r\n");
    }
    WordN("listid", kOwnListIdBase + g);
    Raw("}");
  }
  Raw("}{");
  Word("*");
  Word("listoverridetable");
  for (int32_t g : listGroups_) {
    Raw("{");
    Word("listoverride");
    WordN("listid", kOwnListIdBase + g);
    WordN("listoverridecount", 0);
    WordN("ls", g);
    Raw("}");
  }
  Raw("}");
}

// ---------------------------------------------------------------------------
// Style sheet

void TWPRTFWriter::CollectStyles() {
  styles_.clear();
  styleByName_.clear();
  const TStoreOptions so = Engine->Header().StoreOptions;
  if (so & soNoStyleTable) return;
  TWPCustomStyleCollection* col = Engine->StyleLink.Collection();
  auto add = [&](const std::string& name) {
    const std::string key = Lower(TrimStyleNameForRtf(name));
    if (key.empty() || styleByName_.count(key)) return;
    TStyleOut s;
    s.Name = TrimStyleNameForRtf(name);
    if (col)
      if (TWPCustomStyleCollectionItem* item = col->FindStyle(name))
        s.HasDef = item->GetDefinition(*Engine, s.Def, false);
    if (s.HasDef && !s.Def.Name.empty()) s.Name = TrimStyleNameForRtf(s.Def.Name);
    styles_.push_back(std::move(s));
    styleByName_[key] = static_cast<int>(styles_.size());
  };
  std::vector<bool> used(Engine->StyleNames.size() + 1, false);
  auto scan = [&](const TWPParagraphChain& chain) {
    std::vector<int32_t> open;  // paired objects begun, as the body walk keeps them
    for (int32_t i = 0; i < chain.Count(); ++i) {
      const int32_t nr = chain.At(i)->StyleNr;
      if (nr > 0 && static_cast<size_t>(nr) < used.size()) used[static_cast<size_t>(nr)] = true;
    }
  };
  ForWrittenChains(scan);
  for (size_t nr = 1; nr < used.size(); ++nr)
    if (used[nr]) add(Engine->StyleNames[nr - 1]);
  if (col && (so & soAllStylesInCollection)) {
    std::vector<std::string> names;
    col->GetStyleNames(names);
    for (const std::string& n : names) add(n);
  }
  for (size_t i = 0; i < styles_.size(); ++i) {
    if (!styles_[i].HasDef) continue;
    const std::string basedOn = styles_[i].Def.BasedOn, next = styles_[i].Def.NextStyle;
    if (!basedOn.empty()) add(basedOn);
    if (!next.empty()) add(next);
  }
}

std::string TWPRTFWriter::TrimStyleNameForRtf(std::string_view name) {
  return TrimStyleName(name, TWPReadStyleDef::kMaxNameBytes);
}

int TWPRTFWriter::StyleNumberOfName(const std::string& name) const {
  auto it = styleByName_.find(Lower(TrimStyleNameForRtf(name)));
  return it == styleByName_.end() ? 0 : it->second;
}

int TWPRTFWriter::StyleNumberOf(int32_t styleNr) const {
  if (styleNr <= 0 || static_cast<size_t>(styleNr) > Engine->StyleNames.size()) return 0;
  return StyleNumberOfName(Engine->StyleNames[static_cast<size_t>(styleNr - 1)]);
}

void TWPRTFWriter::WriteStyleSheet() {
  if (styles_.empty()) return;
  Raw("{");
  Word("stylesheet");
  for (size_t i = 0; i < styles_.size(); ++i) {
    const TStyleOut& s = styles_[i];
    Raw("{");
    WordN("s", static_cast<int64_t>(i + 1));
    bool cp1252 = false;
    if (s.HasDef) {
      const TWPStyleDefinition& d = s.Def;
      const TWPParFormat& p = d.ParTemplate;
      auto has = [&](int key) { return (d.ParMask >> key) & 1; };
      if (has(eaIndentLeft)) WordN("li", ClampTwips(p.IndentLeft, 0));
      if (has(eaIndentRight)) WordN("ri", ClampTwips(p.IndentRight, 0));
      if (has(eaIndentFirst)) WordN("fi", ClampTwips(p.IndentFirst, -kMaxTwips));
      if (has(eaSpaceBefore)) WordN("sb", ClampTwips(p.SpaceBefore, 0));
      if (has(eaSpaceBetween) && p.SpaceBetween != 0) {
        WordN("sl", ClampTwips(p.SpaceBetween, -kMaxTwips));
        if (p.Flags & pfMultSpace) WordN("slmult", 1);
      }
      if (has(eaSpaceAfter)) WordN("sa", ClampTwips(p.SpaceAfter, 0));
      if (has(eaBrdSpace) && p.Border.Space) WordN("brsp", int64_t{p.Border.Space} * 20);
      if (has(eaKeepTogther) && (p.Flags & pfKeep)) Word("keep");
      if (has(eaKeepWithNext) && (p.Flags & pfKeepNext)) Word("keepn");
      if (has(eaBrdLines)) WriteBorder(p.Border, false);
      if (has(eaAlign)) {
        static const char* kAlign[4] = {"ql", "qc", "qr", "qj"};
        Word(kAlign[p.Alignment <= 3 ? p.Alignment : 0]);
      }
      if (has(eaShading) || has(eaColor)) WriteShading(p.ParColor, p.ParShading, false);
      if (has(eaTabs)) WriteTabStops(p.TabSet);
      const TAttr& a = d.CharTemplate;
      auto chr = [&](int key) { return (d.CharMask >> key) & 1; };
      if (chr(ckBold)) WordN("b", a.Has(afsBold) ? 1 : 0);
      if (chr(ckItalic)) WordN("i", a.Has(afsItalic) ? 1 : 0);
      if (chr(ckUnderline)) WordN("ul", a.Has(afsUnderline) ? 1 : 0);
      if (chr(ckFont)) {
        WordN("f", FontNumber(a.Font));
        cp1252 = false;
      }
      if (chr(ckSize)) WordN("fs", a.Size ? a.Size * 2 : 20);
      if (chr(ckFontColor)) WordN("cf", ColorNumber(a.Color));
      if (chr(ckFontBGColor)) WordN("cb", ColorNumber(a.BGColor));
      if (int b = StyleNumberOfName(d.BasedOn); b > 0 && b != static_cast<int>(i + 1))
        WordN("sbasedon", b);
      if (int n = StyleNumberOfName(d.NextStyle); n > 0) WordN("snext", n);
    }
    Raw(" ");
    wordEnded_ = false;
    TextUtf8(s.Name, cp1252, ";");
    Raw(";}");
  }
  Raw("}");
}

// ---------------------------------------------------------------------------
// Borders and shading

void TWPRTFWriter::WriteBorder(const TWPBorder& b, bool cell) {
  constexpr uint8_t kSides = brdTop | brdBottom | brdLeft | brdRight;
  const bool box = !cell && (b.Lines & brdBox);
  const uint8_t sides = (b.Lines & kSides) | ((b.Lines & brdBox) ? kSides : 0);
  if (!box && !sides) return;
  const char* style = (b.Lines & brdDouble) ? "brdrdb" : "brdrs";
  if (box) {
    Word("box");
    Word(style);
    if (ColorNumber(b.ColorLeft)) WordN("brdrcf", ColorNumber(b.ColorLeft));
  } else {
    struct Side {
      uint8_t bit;
      const char* word;
      const char* cellWord;
      uint8_t color;
    };
    const Side kOrder[4] = {{brdTop, "brdrt", "clbrdrt", b.ColorTop},
                            {brdBottom, "brdrb", "clbrdrb", b.ColorBottom},
                            {brdLeft, "brdrl", "clbrdrl", b.ColorLeft},
                            {brdRight, "brdrr", "clbrdrr", b.ColorRight}};
    for (const Side& s : kOrder) {
      if (!(sides & s.bit)) continue;
      Word(cell ? s.cellWord : s.word);
      Word(style);
      if (ColorNumber(s.color)) WordN("brdrcf", ColorNumber(s.color));
    }
  }
  if (!cell && (b.Kind & 4)) Word("brdrbar");
  if (!cell && (b.Kind & (1u << 6))) Word("brdrtablin");
  if (b.Kind & 2) Word("brdrhair");
  if (b.Width) WordN("brdrw", b.Width);
  if (b.Space) WordN("brsp", int64_t{b.Space} * 20);
  if (b.Kind & 1) Word("brdrdot");
}

void TWPRTFWriter::WriteShading(uint8_t color, uint8_t percent, bool cell) {
  const int p = std::min<int>(percent, 100);
  if (!ColorNumber(color) && !p) return;
  WordN(cell ? "clshdng" : "shading", 10000 - 100 * p);
  WordN(cell ? "clcbpat" : "cbpat", ColorNumber(color));
  WordN(cell ? "clcfpat" : "cfpat", whiteNumber_ >= 0 ? whiteNumber_ : ColorNumber(color));
}

// ---------------------------------------------------------------------------
// Document header

int TWPRTFWriter::BeginWrite(TWPStream& stream) {
  stream_ = &stream;
  o_.clear();
  whole_ = !From.Par && !To.Par;
  pnIds_.clear();
  // Numbers written for other readers must be the current ones.
  Renumber(Engine->Active(), Engine->NumberStyles);
  for (int32_t i = 0; i < Engine->HeaderFooters().Count(); ++i)
    Renumber(Engine->HeaderFooters().Item(i)->Chain(), Engine->NumberStyles);
  const TTextHeader& h = Engine->Header();
  PlanHeadersFooters();
  CollectStyles();
  DecideNumbering();
  CollectFonts();
  Raw("{");
  Word("rtf1");
  Word("ansi");
  WordN("deff", 0);
  WordN("deftab",
        h.DefaultTabstop() > 0 && h.DefaultTabstop() <= kMaxTwips ? h.DefaultTabstop() : 720);
  WriteFontTable();
  WriteColorTable();
  WritePageFormat();
  WriteVariables();
  WriteNumberingTables();
  WriteStyleSheet();
  return Pass();
}

// ---------------------------------------------------------------------------
// Headers, footers and the body

void TWPRTFWriter::WriteChain(const TWPParagraphChain& chain) {
  for (int32_t i = 0; i < chain.Count(); ++i) {
    par_ = chain.At(i);
    lastAttr_ = TAttr{};
    WriteParagraphStart();
    for (int32_t li = 0; li < par_->LineCount(); ++li) {
      line_ = &par_->Line(li);
      WriteSegment(*par_, *line_, 0, line_->Len);
      if (li + 1 < par_->LineCount()) WriteLineEnd();
    }
    hasSuccessor_ = i + 1 < chain.Count();
    WriteParagraphEnd();
  }
  while (!openPaired_.empty()) {
    const int32_t id = openPaired_.back();
    openPaired_.pop_back();
    WritePairedObject(kObjEnd, id);
  }
  FlushAttr();
  CloseFields();
  if (rowOpen_) CloseRow();
  lastTable_ = -1;
}

void TWPRTFWriter::PlanHeadersFooters() {
  headersOut_.clear();
  headerFlags_[0] = headerFlags_[1] = headerFlags_[2] = false;
  if (!whole_ || (Engine->Header().StoreOptions & soNoHeaderText)) return;
  const TWPHeaderFooterCollection& items = Engine->HeaderFooters();
  auto find = [&](TWPPagePropertyRange range,
                  TWPPagePropertyKind kind) -> const TWPSpecialTextProperty* {
    for (int32_t i = 0; i < items.Count(); ++i) {
      const TWPSpecialTextProperty* it = items.Item(i);
      if (it->Range == range && it->Kind == kind && it->HasText() && it->Chain().Count() > 0)
        return it;
    }
    return nullptr;
  };
  auto exists = [&](TWPPagePropertyRange range) {
    return find(range, wpIsHeader) || find(range, wpIsFooter);
  };
  const bool special = exists(wpraOnLastPage) || exists(wpraNotOnFirstAndLastPages);
  const TWPPagePropertyRange right = special ? wpraOnLastPage : wpraOnOddPages;
  const TWPPagePropertyRange left = special ? wpraNotOnFirstAndLastPages : wpraOnEvenPages;
  const bool title = exists(wpraOnFirstPage);
  const bool facing = special || exists(right) || exists(left);
  auto either = [&](TWPPagePropertyRange r, TWPPagePropertyKind k) {
    const TWPSpecialTextProperty* it = find(r, k);
    return it ? it : find(wpraOnAllPages, k);
  };
  auto add = [&](const char* word, const TWPSpecialTextProperty* item) {
    if (item) headersOut_.push_back({word, item});
  };
  if (!facing) {
    add("header", find(wpraOnAllPages, wpIsHeader));
    add("footer", find(wpraOnAllPages, wpIsFooter));
  }
  if (title) {
    add("headerf", either(wpraOnFirstPage, wpIsHeader));
    add("footerf", either(wpraOnFirstPage, wpIsFooter));
  }
  if (facing) {
    add("headerr", either(right, wpIsHeader));
    add("headerl", either(left, wpIsHeader));
    add("footerr", either(right, wpIsFooter));
    add("footerl", either(left, wpIsFooter));
  }
  headerFlags_[0] = special;
  headerFlags_[1] = title;
  headerFlags_[2] = facing;
}

template <class F>
void TWPRTFWriter::ForWrittenChains(F f) {
  f(static_cast<const TWPParagraphChain&>(Engine->Active()));
  for (const THeaderOut& h : headersOut_) f(h.Item->Chain());
}

void TWPRTFWriter::WriteHeadersFooters() {
  if (headersOut_.empty()) return;
  Word("endnhere");
  Word("sectdefaultcl");
  if (headerFlags_[0]) Word("wpspecialhf");
  if (headerFlags_[1]) Word("titlepg");
  if (headerFlags_[2]) Word("facingp");
  for (const THeaderOut& h : headersOut_) {
    Raw("{");
    Word(h.Word);
    WriteChain(h.Item->Chain());
    // A closing paragraph end: the reader drops the empty paragraph it opens.
    if (!h.Item->Chain().Last()->IsCell()) Word("par");
    Raw("}\r\n");
    Pass();
  }
}

int TWPRTFWriter::WriteBody(TWPStream& stream) {
  stream_ = &stream;
  WriteHeadersFooters();
  if (int r = Pass()) return r;
  int r = TWPTextWriter::WriteBody(stream);
  if (r != wpioOK) return r;
  FlushAttr();
  CloseFields();
  if (int p = Pass()) return p;
  return Flush();
}

int TWPRTFWriter::EndWrite(TWPStream& stream) {
  CloseFields();
  if (cellGroupOpen_) {
    Raw("}");
    cellGroupOpen_ = false;
  }
  if (rowOpen_) CloseRow();
  if (rangeGroupOpen_) {
    Raw("}");
    rangeGroupOpen_ = false;
  }
  Raw("\r\n}");
  if (int r = Pass()) return r;
  return Flush();
}

// ---------------------------------------------------------------------------
// Paragraphs

void TWPRTFWriter::WriteNumbering(const TParagraph& p) {
  if (!p.NumberStyle) return;
  if (p.Empty() && !p.IsCell() && p.Chain() && (!p.Next() || To.Par == &p)) {
    // Bookmarks still open end in this paragraph, so it is read back not empty,
    // and counts.
    const bool closes = std::any_of(openPaired_.begin(), openPaired_.end(), [&](int32_t id) {
      const TTextObj* ref = Engine->ObjectRefs.Ref(id);
      return ref && ref->IsBookmark() && !TrimAscii(ref->CodeName).empty();
    });
    if (closes) Renumber(*p.Chain(), Engine->NumberStyles, &p);
  }
  const TWPRTFNumberingStyle* s = nullptr;
  const std::string text = ParagraphNumberText(p, Engine->NumberStyles, &s);
  if (!s) return;
  const TStoreOptions so = Engine->Header().StoreOptions;
  // The number's font, else the font of the first character the text writes.
  int font = p.EndAttr().Font;
  if (!s->Font.empty()) {
    font = FontSlotOf(s->Font);
  } else {
    for (int32_t i = 0; i < p.Length(); ++i) {
      const char32_t c = p.Char(i);
      const TAttr& a = p.Attr(i);
      if (c >= 1 && c <= 3 && (a.Style & afsIsObject)) {
        // An object writes its look; span markers write nothing.
        const TTextObj* ref = Engine->ObjectRefs.Ref(a.Tag);
        if (c != kObjSingle || !ref || !ref->Obj || ref->IsPaired()) continue;
      }
      font = a.Font;
      break;
    }
  }
  auto compat = [&](const char* word) {
    // The number as text for readers that do not number: in a group that this
    // program skips, or (simple form) as text of the paragraph.
    const bool simple = (so & soSimpleNumberCompatibilityText) && !std::string_view(word).empty() &&
                        std::string_view(word) == "pntext";
    if (!simple) {
      Raw("{");
      Word(word);
    }
    WordN("f", FontNumber(font));
    Raw(" ");
    wordEnded_ = false;
    TextUtf8(text, FontTakesCp1252(font));
    Word("tab");
    if (!simple) Raw("}");
  };
  const bool list = s->HasGroup() && std::find(listGroups_.begin(), listGroups_.end(), s->Group) !=
                                         listGroups_.end();
  if (list) {
    if (!(so & soNoNumberCompatibilityText)) compat("listtext");
    WordN("ls", s->Group);
    WordN("ilvl", std::clamp(s->LevelInGroup, 1, kMaxNumberLevel) - 1);
    // A paragraph whose own level is not its style's level says so.
    if (ParagraphLevel(p) != std::clamp(s->LevelInGroup, 1, kMaxNumberLevel))
      WordN("wpnumlevel", ParagraphLevel(p));
    return;
  }
  if (!(so & soNoNumberCompatibilityText) || (so & soOnlyNumberCompatibilityText)) compat("pntext");
  if (so & soOnlyNumberCompatibilityText) return;
  Raw("{");
  Word("*");
  Word("pn");
  if (!s->HasGroup()) {
    // Equal definitions of different styles stay apart when read back.
    auto it = pnIds_.try_emplace(s->Number, static_cast<int32_t>(pnIds_.size() + 1)).first;
    WordN("wpsnr", it->second);
  }
  if (s->HasGroup())
    WordN("pnlvl", std::clamp(s->LevelInGroup, 1, kMaxNumberLevel));
  else if (s->Style != wp_bullet)
    Word("pnlvlbody");
  WriteNumberDefinition(*s);
  Raw("}");
  const int level = s->HasGroup() ? std::clamp(s->LevelInGroup, 1, kMaxNumberLevel) : 0;
  if (ParagraphLevel(p) != level) WordN("wpnumlevel", ParagraphLevel(p));
}

void TWPRTFWriter::WriteTabStops(const TWPTabSet& tabs) {
  // Tab stops in position order, then by kind (the reader numbers them as they
  // come, so stops at one position come in an order of their own).
  const TTextHeader& h = Engine->Header();
  std::vector<int32_t> stops;
  for (int32_t slot : h.TabOrder())
    if (tabs.Has(slot) && h.TabPos(slot) > 0) stops.push_back(slot);
  std::stable_sort(stops.begin(), stops.end(), [&h](int32_t a, int32_t b) {
    return std::pair(h.TabPos(a), h.TabKind(a)) < std::pair(h.TabPos(b), h.TabKind(b));
  });
  for (int32_t slot : stops) {
    switch (h.TabKind(slot)) {
      case 1:
        Word("tqr");
        break;
      case 2:
        Word("tqc");
        break;
      case 3:
        Word("tqdec");
        break;
      default:
        break;
    }
    WordN("tx", std::min<int64_t>(h.TabPos(slot), kMaxTwips));
  }
}

void TWPRTFWriter::WriteParagraphValues(const TParagraph& p, bool cell) {
  WriteTabStops(p.TabSet);
  WriteNumbering(p);
  static const char* kAlign[4] = {"ql", "qc", "qr", "qj"};
  Word(kAlign[p.Alignment <= 3 ? p.Alignment : 0]);
  if (cell && (p.Flags & pfKeepNext)) Word("wpkeepn");
  if (p.ParId) WordN("wpparid", p.ParId);
  if (p.Flags & pfHidden) Word("wpparhide");
  if (p.Flags & pfNoWordWrap) Word("wpparnowwrap");
  WordN("li", ClampTwips(p.IndentLeft, 0));
  WordN("fi", ClampTwips(p.IndentFirst, -kMaxTwips));
  WordN("ri", ClampTwips(p.IndentRight, 0));
  WordN("sb", ClampTwips(p.SpaceBefore, 0));
  if (p.SpaceBetween) {
    WordN("sl", ClampTwips(p.SpaceBetween, -kMaxTwips));
    if (p.Flags & pfMultSpace) WordN("slmult", 1);
  }
  WordN("sa", ClampTwips(p.SpaceAfter, 0));
  if (p.OutlineLevel) WordN("wplevel", std::clamp(p.OutlineLevel, -1000, 1000));
}

std::string TWPRTFWriter::RowSignature(const TParagraph& first) const {
  // The row definition as written: rows with equal definitions share one.
  auto* self = const_cast<TWPRTFWriter*>(this);
  std::string saved;
  saved.swap(self->o_);
  const bool savedEnded = wordEnded_;
  const TWPTable* t = TableOf(*Engine, first);
  // The gap follows the first cell's border spacing, which only borders carry.
  const bool bordered = first.Border.Lines & (brdTop | brdBottom | brdLeft | brdRight | brdBox);
  self->WordN("trgaph", bordered ? first.Border.Space * 36 : 0);
  const int64_t left = LeftIndentOf(t);
  self->WordN("trleft", left);
  const int64_t width = TableSpan(t);
  int n = 0, used = 0;
  for (const TParagraph* c = &first; c && c->IsCell() && n < kMaxRowCells; c = c->Next(), ++n) {
    if (c->Cell && c->Cell->RowSpan > 0) self->Word("clvmgf");
    if (c->Cell && c->Cell->Covered) self->Word("clvmrg");
    if (c->Cell && c->Cell->MergeCount) self->WordN("wpclspan", c->Cell->MergeCount);
    self->WriteBorder(c->Border, true);
    if (c->Flags & pfCellVCenter) self->Word("clvertalc");
    if (c->Flags & pfCellVBottom) self->Word("clvertalb");
    self->WriteShading(c->ParColor, c->ParShading, true);
    // A width the edge cannot give back (a table narrower than 256 twips) is
    // said as it is.
    const int32_t edge = CellEdge(*c);
    const int32_t share = c->Cell ? c->Cell->Width : 0;
    if (width <= 0 || TWPRtfRowDef::EdgeShare(edge, left, width, used) != share)
      self->WordN("wpclshare", share);
    used = std::min(255, used + std::clamp(share, 1, 255));
    self->WordN("cellx", edge);
    if (RowEnds(*c)) break;
  }
  std::string sig;
  sig.swap(self->o_);
  self->o_.swap(saved);
  self->wordEnded_ = savedEnded;
  return sig;
}

int64_t TWPRTFWriter::TableSpan(const TWPTable* t) const {
  // The table's width on the page the reader will have.
  return std::max<int64_t>(0, int64_t{textWidth_} - LeftIndentOf(t) - RightIndentOf(t));
}

int32_t TWPRTFWriter::CellEdge(const TParagraph& cell) const {
  // As CellRightEdgeForRtf, measured on the page the reader will have, rounded
  // to the nearest twip.
  const TWPTable* t = TableOf(*Engine, cell);
  const int64_t left = LeftIndentOf(t);
  const int64_t width = TableSpan(t);
  const int64_t units = cell.Cell ? cell.Cell->Left + cell.Cell->Width : 0;
  return static_cast<int32_t>(((units == 0 ? 1 : units) * width * 2 + kFullCellWidth) /
                                  (int64_t{2} * kFullCellWidth) +
                              left);
}

void TWPRTFWriter::OpenRow(const TParagraph& first) {
  rowSig_ = RowSignature(first);
  Raw("{");
  Word("pard");
  Word("trowd");
  Raw(rowSig_);
  wordEnded_ = true;
  rowOpen_ = true;
}

void TWPRTFWriter::CloseRow() {
  Raw("}");
  rowOpen_ = false;
}

void TWPRTFWriter::WriteCellStart() {
  const TParagraph& p = *par_;
  if (RowStarts(p)) {
    const int32_t table = p.Cell ? p.Cell->TableNr : 0;
    const std::string sig = RowSignature(p);
    if (rowOpen_ && (table != lastTable_ || sig != rowSig_)) CloseRow();
    if (table != lastTable_) {
      const TWPTable* t = TableOf(*Engine, p);
      Raw("{");
      Word("*");
      Word("wptable");
      if (LeftIndentOf(t)) WordN("tblleft", LeftIndentOf(t));
      if (RightIndentOf(t)) WordN("tblright", RightIndentOf(t));
      Raw(" ");
      wordEnded_ = false;
      if (t) TextUtf8(t->Name, false);
      Raw("}");
      lastTable_ = table;
    }
    if (!rowOpen_) OpenRow(p);
  }
  Word("intbl");
  Raw("{");
  cellGroupOpen_ = true;
  if (int s = StyleNumberOf(p.StyleNr)) WordN("s", s);
  WriteParagraphValues(p, true);
  Sp();
}

int TWPRTFWriter::WriteParagraphStart() {
  lastAttr_ = TAttr{};
  attrValid_ = false;
  attrPending_ = false;
  pendingAttr_ = TAttr{};
  attrWritten_ = false;
  hiddenWritten_ = false;
  onlyMarkers_ = !par_->Empty();
  for (int32_t i = 0; i < par_->Length() && onlyMarkers_; ++i)
    onlyMarkers_ = (par_->Char(i) == kObjStart || par_->Char(i) == kObjEnd) &&
                   (par_->Attr(i).Style & afsIsObject);
  cursor_ = (From.Par == par_) ? From.Offset : 0;
  if (!whole_ && !rangeGroupOpen_) {
    Raw("{");
    rangeGroupOpen_ = true;
  }
  const TParagraph& p = *par_;
  if (p.IsCell()) {
    WriteCellStart();
    return Pass();
  }
  if (rowOpen_) CloseRow();
  lastTable_ = -1;
  if (p.Flags & pfPageBreak) Word("page");
  Word("pard");
  if (int s = StyleNumberOf(p.StyleNr)) WordN("s", s);
  const TStoreOptions so = Engine->Header().StoreOptions;
  WriteBorder(p.Border, false);
  if (!(so & soNoShadingInformation)) WriteShading(p.ParColor, p.ParShading, false);
  if (p.Flags & pfMergeStart) Word("wpmergestart");
  if (p.Flags & pfMergeEnd) Word("wpmergeend");
  if (p.Flags & pfKeep) Word("keep");
  if (p.Flags & pfKeepNext) Word("keepn");
  if (p.Flags & pfNoParLines) Word("wpnoparlines");
  if (p.Flags & pfProtected) Word("wpparprot");
  WriteParagraphValues(p, false);
  Sp();
  return Pass();
}

int TWPRTFWriter::WriteLineEnd() {
  // With hard line breaks every wrapped line ends as a paragraph.
  if ((Engine->Header().StoreOptions & soHardLineBreaks) && line_ &&
      par_->LineIndex(line_) + 1 < par_->LineCount()) {
    FlushAttr();
    CloseFields();
    Word("par");
    Sp();
  }
  return Pass();
}

int TWPRTFWriter::WriteParagraphEnd() {
  if (par_->Empty()) attrPending_ = false;  // its end's look is given below
  FlushAttr();
  CloseFields();
  // Span markers alone write no text: their look would be taken for the end's.
  const bool onlyMarkers = onlyMarkers_;
  onlyMarkers_ = false;  // markers closed after the end give no look of their own
  if (!attrWritten_ || onlyMarkers) {
    // A paragraph that wrote no text still gives its own attribute, as an empty
    // one does: the reader takes it for the paragraph end.
    TAttr a = par_->EndAttr();
    a.Tag = 0;
    a.Style &= ~(afsIsInsertpoint | afsIsObject | afsHyperLink);
    // Bookmarks still open end after the last paragraph and take this look,
    // which a bookmark never has hidden or automatic.
    if (!hasSuccessor_ && !openPaired_.empty()) a.Style &= ~(afsHidden | afsAutomatic);
    EmitAttr(a);
  }
  const TParagraph& p = *par_;
  if (p.IsCell()) {
    const TWPCell* c = p.Cell.get();
    if (c && !c->CellName.empty()) {
      Raw("{");
      Word("*");
      Word("wpcellname");
      Raw("{");
      TextUtf8(c->CellName, false);
      Raw("}}");
    }
    if (c && !c->CellCommand.empty()) {
      Raw("{");
      Word("*");
      Word("wpcellcom");
      Raw("{");
      TextUtf8(c->CellCommand, false);
      Raw("}}");
    }
    if (c && c->CellFormat) WordN("wpcellfrm", c->CellFormat);
    Word("cell");
    Raw("}");
    cellGroupOpen_ = false;
    if (RowEnds(p)) Word("row");
    Raw("\r\n");
  } else if (hasSuccessor_) {
    if (hiddenWritten_ && !p.Empty()) Word("plain");
    Word("par");
    Raw("\r\n");
  }
  return Pass();
}

// ---------------------------------------------------------------------------
// Character runs

void TWPRTFWriter::CloseLink() {
  Raw("}}}");
  linkOpen_ = false;
}

void TWPRTFWriter::CloseFields() {
  if (linkOpen_) CloseLink();
  CloseMergeAndRaw();
}

void TWPRTFWriter::CloseMergeAndRaw() {
  if (mergeOpen_) {
    Raw("}}");
    mergeOpen_ = false;
  }
  if (rawOpen_) {
    Word("wprtf0");
    rawOpen_ = false;
  }
}

void TWPRTFWriter::FlushAttr() {
  if (!attrPending_) return;
  attrPending_ = false;
  if (linkOpen_ || mergeOpen_ || rawOpen_) CloseFields();
  EmitAttr(pendingAttr_);
}

void TWPRTFWriter::EmitAttr(const TAttr& a) {
  attrWritten_ = true;
  // The words are made aside: the same words again, with no group between,
  // change nothing and are left out.
  std::string saved;
  saved.swap(o_);
  const bool ended = wordEnded_;
  Word("plain");
  WordN("f", FontNumber(a.Font));
  WordN("fs", a.Size ? a.Size * 2 : 20);
  if (Engine->WideColors) {
    WordN("cf", ColorNumber(a.Color));
    if (int cb = ColorNumber(a.BGColor)) WordN("cb", cb);
  } else {
    WordN("cf", ColorNumber(a.Color & 0x0F));
    if (int cb = ColorNumber(a.Color >> 4)) WordN("cb", cb);
  }
  const TStoreOptions so = Engine->Header().StoreOptions;
  if ((a.Style & afsHyperLink) && !(so & soWordHyperLinkFormat)) Word("uldb");
  if (a.Style & afsHidden) Word("v");
  if (a.Style & afsBold) Word("b");
  if (a.Style & afsItalic) Word("i");
  if (a.Style & afsUnderline) Word("ul");
  if (a.Style & afsSuper)
    Word("super");
  else if (a.Style & afsSub)
    Word("sub");
  if (a.Style & afsStrikeOut) Word("strike");
  if (a.Style & afsProtected) Word("shad");
  if ((a.Style & afsAutomatic) && !(a.Style & afsIsInsertpoint)) WordN("inaut", 1);
  std::string words;
  words.swap(o_);
  o_.swap(saved);
  if (attrValid_ && words == lastAttrWords_) {
    wordEnded_ = ended;
    return;
  }
  o_ += words;
  wordEnded_ = true;
  lastAttrWords_ = std::move(words);
  attrValid_ = true;
}

bool TWPRTFWriter::RawAllowed(int32_t from, int32_t count) const {
  // Raw code is written as it is only when it cannot break the file.
  int depth = 0;
  std::string s;
  for (int32_t i = from; i < from + count; ++i) {
    const char32_t c = par_->Char(i);
    if (c < 32 || c > 126) return false;
    s.push_back(static_cast<char>(c));
  }
  if (s.find("\\wprtf0") != std::string::npos || s.find("\\bin") != std::string::npos) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == '{') ++depth;
    if (s[i] == '}' && --depth < 0) return false;
  }
  return depth == 0 && !s.empty() && s.back() != '\\';
}

void TWPRTFWriter::BeforeItem(int32_t at, const TAttr& a, bool text) {
  attrPending_ = false;
  if (linkOpen_ && at >= linkEnd_) CloseLink();
  if (rawOpen_) {
    Word("wprtf0");
    rawOpen_ = false;
  }
  if (mergeOpen_ &&
      (!text || !(a.Style & afsAutomatic) || (a.Style & afsIsInsertpoint) || a.Tag != mergeTag_)) {
    Raw("}}");
    mergeOpen_ = false;
  }
  const TStoreOptions so = Engine->Header().StoreOptions;
  const bool visibleLink = (a.Style & afsHyperLink) && !(a.Style & afsHidden);
  if (visibleLink && !linkOpen_ && (so & soWordHyperLinkFormat)) {
    if (auto link = HyperlinkAt(*par_, at)) {
      Raw("{");
      Word("field");
      Raw("{");
      Word("*");
      Word("fldinst");
      Raw("{");
      // A target of nothing but object codes is the text.
      std::u32string target = WithoutObjectCodes(link->Target);
      if (target.empty()) target = WithoutObjectCodes(link->Text);
      WriteFieldInstruction(U" HYPERLINK " + QuoteFieldArgument(target, true));
      Raw("}}{");
      Word("fldrslt");
      Raw("{");
      linkOpen_ = true;
      linkTargetStart_ = link->Start + link->TextLen;
      linkEnd_ = linkTargetStart_ + link->TargetLen;
    }
  }
  if (text && (a.Style & afsIsInsertpoint)) {
    const auto* ip = static_cast<const TWPInsertpointItem*>(Engine->Insertpoints.Find(a.Tag));
    const std::string name = ip ? ip->Name : std::string();
    if (!name.empty() && name.rfind("TAG", 0) != 0) {
      Raw("{");
      Word("field");
      Raw("{");
      Word("*");
      Word("fldinst");
      Raw("{");
      WriteFieldInstruction(U"MERGEFIELD " + QuoteFieldArgument(Utf8ToU32(name), false) + U" ");
      Raw("}}{");
      Word("fldrslt");
      mergeOpen_ = true;
      mergeTag_ = a.Tag;
    }
  }
  EmitAttr(a);
}

void TWPRTFWriter::WriteFieldInstruction(std::u32string_view instr) {
  // Non-ASCII as \uN: the instruction does not depend on the font in force.
  // Characters 1..3 stand for objects and are no part of a target.
  for (char32_t c : instr)
    if (c > 3) AppendRtfChar(o_, c, false, wordEnded_);
}

int TWPRTFWriter::WriteCharAttr(const TAttr& newAttr, const TAttr& oldAttr) {
  pendingAttr_ = newAttr;
  // A marker's look goes with its object: a marker left unwritten leaves nothing.
  attrPending_ = !(newAttr.Style & afsIsObject);
  return wpioOK;
}

int TWPRTFWriter::WriteText(int32_t count) {
  const int32_t at = pos_;
  cursor_ = at + count;
  attrPending_ = false;
  // The walk joins characters whose look is equal; what belongs to a field (an
  // insert point's text, a hyperlink's target) is told apart here.
  for (int32_t i = 0; i < count;) {
    const uint32_t idx = par_->AttrIndex(at + i);
    int32_t j = i + 1;
    while (j < count && par_->AttrIndex(at + j) == idx) ++j;
    WriteRun(at + i, j - i, AttrOf(idx));
    i = j;
  }
  if (o_.size() > (1u << 15)) return Pass();
  return wpioOK;
}

void TWPRTFWriter::WriteRun(int32_t at, int32_t count, const TAttr& a) {
  // The hidden target of a hyperlink written as a field is in the instruction.
  if (linkOpen_ && at >= linkTargetStart_ && at < linkEnd_ && (a.Style & afsHidden)) return;
  BeforeItem(at, a, true);
  hiddenWritten_ = (a.Style & afsHidden) != 0;
  if (a.Style & afsIsInsertpoint) {
    const auto* ip = static_cast<const TWPInsertpointItem*>(Engine->Insertpoints.Find(a.Tag));
    const std::string name = ip ? ip->Name : std::string();
    if (name.empty() || name.rfind("TAG", 0) == 0) {
      // An insert point without a name of its own is a number; its marker is no text.
      int64_t n = a.Tag;
      if (name.size() > 3 && name.size() < 12 &&
          name.find_first_not_of("0123456789", 3) == std::string::npos)
        n = std::stoll(name.substr(3));
      WordN("inspnt", n);
      return;
    }
  }
  if ((a.Style & afsIsRTFCode) && RawAllowed(at, count)) {
    Word("wprtf1");
    o_ += ' ';
    for (int32_t i = 0; i < count; ++i) o_ += static_cast<char>(par_->Char(at + i));
    Word("wprtf0");
    return;
  }
  const bool cp1252 = FontTakesCp1252(a.Font);
  // The reader takes the look of the font the number stands for.
  const bool symbol =
      !fontSlots_.empty() &&
      WrittenCharset(Engine->Header().Font(fontSlots_[static_cast<size_t>(FontNumber(a.Font))])) ==
          2;
  for (int32_t i = 0; i < count; ++i) {
    char32_t c = par_->Char(at + i);
    if (c == U'\t') {
      Word("tab");
      continue;
    }
    if (c == 10) {
      const TStoreOptions so = Engine->Header().StoreOptions;
      if (so & soHardLineBreaks) continue;  // the lines end as paragraphs
      Word(par_->IsCell() && (so & soNewParInTableCell) ? "par" : "line");
      continue;
    }
    if (symbol && c >= 0xF000 && c <= 0xF0FF) c = Cp1252ToUnicode(static_cast<uint8_t>(c & 0xFF));
    AppendRtfChar(o_, c, cp1252, wordEnded_);
  }
}

// ---------------------------------------------------------------------------
// Objects, bookmarks, footnotes

void TWPRTFWriter::WriteStoredObject(const TTextObj& ref, const TWPObject& obj, bool pictFollows) {
  const TWPBytes data = SaveStoredObject(obj);
  Raw("{");
  Word("*");
  Word("nalvet");
  if (ref.ObjType == wpotParagraph) {
    Word("ppar");
    WordN("relx", ref.RelX);
    WordN("rely", ref.RelY);
    WordN("picwrap", ref.Wrap);
  } else if (ref.ObjType == wpotPage) {
    Word("ppag");
    WordN("relx", ref.RelX);
    WordN("rely", ref.RelY);
  }
  if (ref.WidthTW != obj.WidthTW() && ref.WidthTW > 0) WordN("wpobjw", ref.WidthTW);
  if (ref.HeightTW != obj.HeightTW() && ref.HeightTW > 0) WordN("wpobjh", ref.HeightTW);
  WordN("wppict", pictFollows ? 1 : 0);
  Raw("{");
  if ((Engine->Header().StoreOptions & soWriteObjectsAsRTFBinary) && !ForClipboard) {
    WordN("bin", static_cast<int64_t>(data.size()));
    o_ += ' ';
    o_.append(reinterpret_cast<const char*>(data.data()), data.size());
  } else {
    for (uint8_t b : data) AppendHexByte(o_, b);
  }
  Raw("}}");
}

namespace {

// The number after the word `word` in a picture's head; `missing` without it.
int64_t HeadNumber(std::string_view head, std::string_view word, int64_t missing) {
  for (size_t at = head.find(word); at != std::string_view::npos; at = head.find(word, at + 1)) {
    size_t i = at + word.size();
    if (at == 0 || head[at - 1] != '\\' || i >= head.size()) continue;
    if (!(head[i] >= '0' && head[i] <= '9') && head[i] != '-') continue;
    const bool negative = head[i] == '-';
    if (negative) ++i;
    int64_t v = 0;
    for (; i < head.size() && head[i] >= '0' && head[i] <= '9' && v < (int64_t{1} << 40); ++i)
      v = v * 10 + (head[i] - '0');
    return negative ? -v : v;
  }
  return missing;
}

// The size a reader takes from a picture's goal and scale words.
int64_t ScaledGoal(std::string_view head, std::string_view goal, std::string_view scale) {
  return RtfScaledGoal(HeadNumber(head, goal, 0), HeadNumber(head, scale, 100));
}

}  // namespace

bool TWPRTFWriter::WritePicture(const TWPObject& obj, bool* sizeKept) {
  // A linked picture keeps its link in the own form.
  const auto* img = dynamic_cast<const TWPOImageObject*>(&obj);
  if (!img || !img->StreamName.empty()) return false;
  const TWPRTFPictureForm form = img->RTFForm();
  if (form.Empty()) return false;
  *sizeKept = ScaledGoal(form.Head, "picwgoal", "picscalex") == obj.WidthTW() &&
              ScaledGoal(form.Head, "pichgoal", "picscaley") == obj.HeightTW();
  Raw(form.Head);
  std::string hex;
  hex.reserve(form.Data.size() * 2 + form.Data.size() / 64 + 2);
  for (size_t i = 0; i < form.Data.size(); ++i) {
    AppendHexByte(hex, form.Data[i]);
    if (i % 64 == 63) hex += "\r\n";
  }
  Raw(hex);
  Raw(form.Tail);
  return true;
}

int TWPRTFWriter::WriteObject(char32_t marker, int32_t id) {
  const int32_t at = cursor_;
  cursor_ = at + 1;
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref || !ref->Obj || marker != kObjSingle) {
    attrPending_ = false;
    return wpioOK;
  }
  BeforeItem(at, pendingAttr_, false);
  const TWPObject& obj = *ref->Obj;
  if (const auto* field = dynamic_cast<const TWPObjectField*>(&obj);
      field && field->ClassName() == "TWPObjectField") {
    const std::u32string name = WithoutObjectCodes(Utf8ToU32(field->FieldName));
    Raw("{");
    Word("field");
    Raw("{");
    Word("*");
    Word("fldinst");
    Raw("{");
    std::u32string instr = QuoteFieldArgument(name, false);
    if (!field->FieldMask.empty())
      instr += U" \\@ " + QuoteFieldArgument(Utf8ToU32(field->FieldMask), true);
    WriteFieldInstruction(instr);
    Raw("}}{");
    Word("*");
    Word("fldrslt");
    Raw("{");
    Text(name, false);
    Raw("}}}");
    return Pass();
  }
  const bool picture = dynamic_cast<const TWPOImageObject*>(&obj) != nullptr;
  bool standard = false, rtf = false;
  switch (ObjectWriteMode) {
    case wobStandard:
      standard = true;
      break;
    case wobRTF:
      rtf = true;
      break;
    case wobStandardAndRTF:
      standard = rtf = true;
      break;
    case wobDependingOnObject:
      standard = obj.WriteRTFMode != wobOnlyRTF;
      rtf = obj.WriteRTFMode != wobOnlyStandard;
      break;
  }
  // An object without an RTF form is always written in the program's own form.
  if (!picture) {
    rtf = false;
    standard = true;
  }
  if (rtf && picture) {
    // A picture that cannot be written as RTF is kept in the own form.
    std::string saved = o_;
    const bool ended = wordEnded_;
    o_.clear();
    bool sizeKept = true;
    const bool ok = WritePicture(obj, &sizeKept);
    // A size the picture's words cannot give again goes in the own form too.
    if (!sizeKept && ObjectWriteMode == wobDependingOnObject) standard = true;
    std::string pict;
    pict.swap(o_);
    o_ = std::move(saved);
    wordEnded_ = ended;
    if (!ok) {
      rtf = false;
      standard = true;
    } else {
      if (standard) WriteStoredObject(*ref, obj, true);
      Raw(pict);
      return Pass();
    }
  }
  if (standard) WriteStoredObject(*ref, obj, false);
  return Pass();
}

int TWPRTFWriter::WritePairedObject(char32_t marker, int32_t id) {
  if ((pendingAttr_.Style & afsIsObject) && (!attrWritten_ || onlyMarkers_)) {
    // A paragraph that starts with a marker gives its look first, as a paragraph
    // whose open markers are closed after its end does; in a paragraph of
    // markers alone each gives its own.
    TAttr a = pendingAttr_;
    a.Tag = 0;
    a.Style &= ~(afsIsInsertpoint | afsIsObject | afsHyperLink);
    EmitAttr(a);
  }
  attrPending_ = false;
  ++cursor_;
  if (linkOpen_ && cursor_ - 1 >= linkEnd_) CloseLink();
  CloseMergeAndRaw();
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref || !ref->IsBookmark()) return wpioOK;
  const std::u32string name = Utf8ToU32(TrimAscii(ref->CodeName));
  if (name.empty()) return wpioOK;
  auto group = [&](const char* word) {
    // The group changes no attribute: the look in force stays known.
    const bool valid = attrValid_;
    Raw("{");
    Word("*");
    Word(word);
    Raw(" ");
    wordEnded_ = false;
    Text(name, false);
    Raw("}");
    attrValid_ = valid;
  };
  if (marker == kObjStart || marker == kObjSingle) group("bkmkstart");
  if (marker == kObjEnd || marker == kObjSingle) group("bkmkend");
  return Pass();
}

int TWPRTFWriter::WriteFootnote(int32_t id) {
  // The anchor: the footnote character of this paragraph with this number.
  int32_t at = -1;
  for (int32_t i = std::max(0, cursor_); i < par_->Length() && at < 0; ++i)
    if ((par_->Attr(i).Style & afsIsFootnote) && par_->Attr(i).Tag == id) at = i;
  for (int32_t i = 0; i < par_->Length() && at < 0; ++i)
    if ((par_->Attr(i).Style & afsIsFootnote) && par_->Attr(i).Tag == id) at = i;
  if (at < 0) return wpioOK;
  cursor_ = at + 1;
  attrPending_ = false;
  if (linkOpen_ && at >= linkEnd_) CloseLink();
  CloseMergeAndRaw();
  const TAttr& a = par_->Attr(at);
  const char32_t anchor = par_->Char(at);
  const bool cp1252 = FontTakesCp1252(a.Font);
  const auto* item = static_cast<const TWPFootnoteItem*>(Engine->Footnotes.Find(id));
  // The anchor keeps its look; it reads back as superscript.
  TAttr look = a;
  look.Style &= afsBold | afsItalic | afsUnderline | afsStrikeOut | afsProtected;
  Raw("{");
  EmitAttr(look);
  Word("cs16");
  Word("super");
  AppendRtfChar(o_, anchor, cp1252, wordEnded_);
  Raw("{");
  Word("*");
  Word("footnote");
  Word("pard");
  Word("plain");
  WordN("f", FontNumber(a.Font));
  WordN("fs", a.Size ? a.Size * 2 : 20);
  Raw("{");
  Word("cs16");
  Word("super");
  AppendRtfChar(o_, anchor, cp1252, wordEnded_);
  Raw("}\r\n");
  if (item) {
    const std::u32string text = Utf8ToU32(item->Text);
    for (size_t i = 0; i < text.size(); ++i) {
      const char32_t c = text[i];
      if (c == U'\n') {
        Word("par");
      } else if (c == U'\t' && i > 0) {
        Word("tab");
      } else if (i == 0 && (c == U' ' || c == U'\t')) {
        // A blank or tab at the start would be taken for the space after the anchor.
        AppendRtfChar(o_, c, cp1252, wordEnded_, " ");
      } else {
        AppendRtfChar(o_, c, cp1252, wordEnded_);
      }
    }
  }
  Raw("}}");
  return Pass();
}

}  // namespace lumaro
