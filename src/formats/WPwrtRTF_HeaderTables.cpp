// The RTF writer's tables before the text: fonts, colours, the page format and
// variables, list numbering and the style sheet.
#include <set>

#include "formats/WPRtfEscape.h"
#include "formats/WPwrtRTF_Internal.h"
#include "model/WPStyCol.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"

namespace lumaro {

using wpwrtrtf::ClampTwips;
using wpwrtrtf::kMaxTwips;
using wpwrtrtf::Lower;
using wpwrtrtf::TrimAscii;
using wpwrtrtf::WrittenCharset;

namespace {

// Added to a group number to form the \listid of that group's list. WriteNumberingTables writes
// the same sum in the list table and in the override table, and both must stay equal for the
// override to find its list.
constexpr int64_t kOwnListIdBase = 1194736;

// The name a font slot is written with: trimmed, at most 255 characters.
std::u32string FontName(const TWPFontSlot& slot) {
  // Blanks and tabs are trimmed before conversion. Cutting to 255 characters can leave a blank at
  // the end, which the loop below removes: a 300-character name with a space at position 254 ends
  // as 254 characters.
  std::u32string n = Utf8ToU32(TrimAscii(slot.Name));
  if (n.size() > 255) n.resize(255);
  while (!n.empty() && n.back() == U' ') n.pop_back();
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fonts

void TWPRTFWriter::MarkFont(int slot) {
  // Slots outside 0..255 are ignored, so a negative or unset font index in an attribute marks
  // nothing.
  if (slot >= 0 && slot < 256) fontUsed_[static_cast<size_t>(slot)] = true;
}

int TWPRTFWriter::FontSlotOf(const std::string& name) {
  // Numbering and style fonts are named: they join the document's font table.
  return Engine->Header().FindFont(name, -1);
}

// Maps a header slot to its written \f number. A slot out of range, or one not in the table, gives
// 0, the first written font. A slot that shares its name and charset with an earlier slot gets
// that slot's number.
int TWPRTFWriter::FontNumber(int slot) const {
  if (slot < 0 || slot >= 256) return 0;
  const int n = fontNumber_[static_cast<size_t>(slot)];
  return n < 0 ? 0 : n;
}

// Decides from the charset of the font actually written under this number. With no font table
// collected yet, code page 1252 is assumed.
bool TWPRTFWriter::FontTakesCp1252(int slot) const {
  if (fontSlots_.empty()) return true;
  const int n = FontNumber(slot);
  return RtfCharsetTakesCp1252(
      WrittenCharset(Engine->Header().Font(fontSlots_[static_cast<size_t>(n)])));
}

// Must run before WriteFontTable and before any FontNumber call. For rich text it also reads
// numberGroups_ and styles_, so it must run after DecideNumbering and CollectStyles. It marks the
// used slots, makes sure at least one font is marked, and then numbers the distinct fonts in slot
// order.
void TWPRTFWriter::CollectFonts() {
  TTextHeader& h = Engine->Header();
  // Resetting all 256 entries keeps each write independent of earlier ones; a fontNumber_ of -1
  // means the slot is not written.
  fontUsed_.assign(256, false);
  fontNumber_.assign(256, -1);
  fontSlots_.clear();
  // Fonts are marked where the body writes them: the reader keeps only those.
  const bool wordLinks = (h.StoreOptions & soWordHyperLinkFormat) != 0;
  auto scan = [&](const TWPParagraphChain& chain) {
    std::vector<int32_t> open;  // paired objects begun, as the body walk keeps them
    for (int32_t i = 0; i < chain.Count(); ++i) {
      const TParagraph* p = chain.At(i);
      // any records whether this paragraph has marked a font yet. afterLink carries from one
      // character to the next, so a whole run of hidden characters after a visible link counts as
      // target.
      bool any = false, afterLink = false;
      for (int32_t k = 0; k < p->Length(); ++k) {
        const TAttr& a = p->Attr(k);
        const char32_t c = p->Char(k);
        const bool visibleLink = (a.Style & afsHyperLink) && !(a.Style & afsHidden);
        const bool target = afterLink && (a.Style & afsHidden) && wordLinks;
        // A visible link character sets afterLink, a hidden target character after it keeps it
        // set, and the first plain visible character clears it.
        afterLink = visibleLink || target;
        // An object character marks a font in only two cases: a single object that has an attached
        // object, or the first start or end marker of a paired object in a paragraph that has not
        // yet marked a font.
        if ((a.Style & afsIsObject) && c >= kObjSingle && c <= kObjEnd) {
          // An object gives its look; the first marker written in a paragraph, too.
          const TTextObj* ref = Engine->ObjectRefs.Ref(a.Tag);
          bool marker = false;
          if (ref && ref->IsPaired() && c == kObjStart) {
            open.push_back(a.Tag);
            marker = true;
          } else if (ref && ref->IsPaired() && c == kObjEnd) {
            // The search runs from the most recent start, so nested pairs with the same tag close
            // innermost first. An end without an open start is not a marker and marks nothing.
            auto it = std::find(open.rbegin(), open.rend(), a.Tag);
            if (it != open.rend()) {
              // std::next(it).base() turns the reverse iterator into the forward iterator of the
              // same element.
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
      // A paragraph that marked nothing (empty, or only objects and targets) still writes the font
      // of its end attribute.
      if (!any) MarkFont(p->EndAttr().Font);
      if (p->NumberStyle)
        if (const TWPRTFNumberingStyle* s = Engine->NumberStyles.StyleForParagraph(*p);
            s && !s->Font.empty())
          MarkFont(FontSlotOf(s->Font));
    }
  };
  // Numbering and style fonts count only for rich-text memory format; other formats mark only the
  // fonts of the body.
  if (Engine->MemoryFormat() == fmRichText) {
    ForWrittenChains(scan);
    for (int32_t g : numberGroups_) {
      // CollectGroupLevels refills the level table that is read next, so each group's levels must
      // be read right after the call for that group.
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
  // If no used slot has a non-blank name, the first named slot is marked so the table has an
  // entry. If no slot is named at all, the table stays empty.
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

// Entry n of the table is written as \f n, which matches the numbers FontNumber returns.
void TWPRTFWriter::WriteFontTable() {
  const TTextHeader& h = Engine->Header();
  Raw("{");
  Word("fonttbl");
  for (size_t n = 0; n < fontSlots_.size(); ++n) {
    const TWPFontSlot& slot = h.Font(fontSlots_[n]);
    Raw("{");
    WordN("f", static_cast<int64_t>(n));
    // Only the high nibble of Family chooses the family word: 0x22 gives fswiss, while 0x00 or
    // 0x10 fall to fnil.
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
    // Symbol fonts get charset 2 from WrittenCharset. The same charset decides whether the name's
    // characters are escaped through code page 1252.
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
  // Indices out of range, and colours not in the table, give 0.
  if (index < 0 || index >= 256) return 0;
  const int n = colorNumber_[static_cast<size_t>(index)];
  return n < 0 ? 0 : n;
}

// Must run before anything that calls ColorNumber. whiteNumber_ ends as the number of the first
// white entry written, or -1 if none is written.
void TWPRTFWriter::WriteColorTable() {
  const TTextHeader& h = Engine->Header();
  colorNumber_.assign(256, -1);
  whiteNumber_ = -1;
  // Without a colour table, every index is written unchanged, and white's number is the header's
  // own index for white.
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
    // Packs the colour as 0xRRGGBB, so white compares as 0xFFFFFF below.
    const uint32_t rgb = uint32_t{e.R} << 16 | uint32_t{e.G} << 8 | e.B;
    const bool write = i < 16 || (Engine->WideColors && e.Used);
    if (!write) continue;
    auto it = std::find(written.begin(), written.end(), rgb);
    // A duplicate at index 16 or above reuses the earlier number and writes nothing. A duplicate
    // below 16 also takes the earlier number but is written again, so table positions 0..15 stay
    // matched to indices 0..15. If index 3 equals index 1, colorNumber_[3] is 1, yet position 3
    // still holds its own copy.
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
  // Recomputed from the values actually written, and kept at 0 or more even if the default margins
  // exceed the page.
  textWidth_ = static_cast<int32_t>(std::max<int64_t>(0, w - l - r));
  if (h.Landscape()) Word("landscape");
  WordN("paperw", w);
  WordN("paperh", ht);
  WordN("margl", l);
  WordN("margr", r);
  WordN("margt", t);
  WordN("margb", b);
  // The header and footer distances are never written below 254.
  WordN("margh", std::max<int64_t>(254, h.MarginHeader()));
  WordN("margf", std::max<int64_t>(254, h.MarginFooter()));
  if (h.MarginMirror()) Word("margmirror");
}

void TWPRTFWriter::WriteVariables() {
  // Only items flagged for RTF, with Mode 0 and non-empty text, are written. Names are compared
  // trimmed and lowercased, and the first of equal names wins.
  if (Engine->Header().StoreOptions & soNoRTFVariables) return;
  const TWPRTFExtraDataCollection& vars = Engine->RTFVariables;
  std::set<std::string> seen;
  std::vector<const TWPRTFExtraDataItem*> info, user;
  for (int32_t i = 0; i < vars.Count(); ++i) {
    const TWPRTFExtraDataItem* v = vars.Item(i);
    if (!(v->Options & wpxSaveToRTF) || v->Mode != 0 || v->Text.empty()) continue;
    const std::string name = Lower(TrimAscii(v->Name));
    if (name.empty() || !seen.insert(name).second) continue;
    // A name containing anything but the letters a..z never goes into \info: "Title" lowercases to
    // a candidate, while "my title" goes to the user properties.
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
      // These four info words are written as optional destinations, marked with \*.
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
      // The \proptype is 3 for numbers, 11 for booleans, 64 for dates and 30 otherwise. The value
      // always goes as text in \staticval.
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
  // Styles not listed in the switch write no number-type word, only the texts before and after.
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
  // Numbered levels start at 1; bullets and wp_none write no start.
  if (s.Style != wp_bullet && s.Style != wp_none) WordN("pnstart", 1);
  if (!s.Font.empty()) WordN("pnf", FontNumber(FontSlotOf(s.Font)));
  // The size is taken as points, capped at 255 and written in half points, so 12 gives pnfs24.
  if (s.Size > 0) WordN("pnfs", int64_t{std::min(s.Size, 255)} * 2);
  if (s.UsePrev) Word("pnprev");
  Word("pnhang");
  WordN("pnindent", ClampTwips(s.Indent, 0));
  // The text before the number comes first, then the text after. Each group is written even when
  // empty, and the text gets an inner group only when present.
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

// Must run before CollectFonts and WriteNumberingTables. The set gathers each numbered paragraph's
// group, sorted and unique. The list groups equal these groups unless an option asks for the old
// or compatibility-only form, in which case listGroups_ stays empty.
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
  // Nothing is written when no written paragraph is numbered.
  if (numberGroups_.empty()) return;
  if (listGroups_.empty()) {
    // The old form: the outline levels of the first group as section numbering.
    if (so & soOnlyNumberCompatibilityText) return;
    Word("sectd");
    Raw("\r\n");
    // This form writes only the levels of group 1, whatever groups the paragraphs use.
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
  // Writes a \'hh escape with its value clamped to 0..255. wordEnded_ is cleared because the
  // escape itself closes any control word before it.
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
    // Every list is written with this same template id.
    WordN("listtemplateid", 19690212);
    // Levels count by their place: one without a style is written as showing nothing.
    int top = 0;
    for (int k = 1; k <= kMaxNumberLevel; ++k)
      if (levels[static_cast<size_t>(k)]) top = k;
    const TWPRTFNumberingStyle none;
    for (int k = 1; k <= top; ++k) {
      const TWPRTFNumberingStyle* s = levels[static_cast<size_t>(k)];
      if (!s) s = &none;
      // Style to \levelnfc: wp_1 gives 0, wp_lg_i 1, wp_i 2, wp_lg_a 3, wp_a 4, bullet 23, and
      // anything else 255.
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
      // The level text starts with its length byte, followed by the text before, the placeholder
      // byte k-1, and the text after. At level 2 with "(" and ")", this gives \'03 ( \'01 ) .
      hex2(static_cast<int>(tb.size() + ta.size() + 1));
      Text(tb, false, ";");
      hex2(k - 1);
      Text(ta, false, ";");
      Raw(";}{");
      Word("levelnumbers");
      // \levelnumbers gives the 1-based position of the placeholder, which sits just past the text
      // before: "(" gives \'02.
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
    // \ls takes the group number itself, while \listid above and here is the base plus the group.
    WordN("ls", g);
    Raw("}");
  }
  Raw("}");
}

// ---------------------------------------------------------------------------
// Style sheet

void TWPRTFWriter::CollectStyles() {
  // Must run before CollectFonts and before StyleNumberOf or WriteStyleSheet are used. A style's
  // number is its 1-based position in styles_, looked up by its trimmed, lowercased name.
  styles_.clear();
  styleByName_.clear();
  const TStoreOptions so = Engine->Header().StoreOptions;
  if (so & soNoStyleTable) return;
  TWPCustomStyleCollection* col = Engine->StyleLink.Collection();
  auto add = [&](const std::string& name) {
    // Names that are equal after trimming and lowercasing make one entry; the first one added
    // keeps it.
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
  // Indexed by the paragraph style number, which is 1-based into StyleNames, so slot 0 stays
  // unused. Numbers out of range are ignored.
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
  // styles_.size() is read again on each pass, so styles added for BasedOn or NextStyle are
  // visited too and their own parents get added in turn. add skips names already present, so every
  // chain ends.
  for (size_t i = 0; i < styles_.size(); ++i) {
    if (!styles_[i].HasDef) continue;
    // The names are copied because add may grow styles_, which would invalidate a reference into
    // styles_[i].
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
  // 0 means no style; other results match the \s numbers written by WriteStyleSheet.
  return it == styleByName_.end() ? 0 : it->second;
}

int TWPRTFWriter::StyleNumberOf(int32_t styleNr) const {
  // StyleNr is 1-based into StyleNames; 0 or out of range gives 0.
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
    // The \s number is the style's 1-based position. Only properties whose mask bit is set are
    // written.
    WordN("s", static_cast<int64_t>(i + 1));
    bool cp1252 = false;
    if (s.HasDef) {
      const TWPStyleDefinition& d = s.Def;
      const TWPParFormat& p = d.ParTemplate;
      auto has = [&](int key) { return (d.ParMask >> key) & 1; };
      if (has(eaIndentLeft)) WordN("li", ClampTwips(p.IndentLeft, 0));
      if (has(eaIndentRight)) WordN("ri", ClampTwips(p.IndentRight, 0));
      // The first-line indent may go down to -kMaxTwips, while the other indents and spacings are
      // clamped at 0.
      if (has(eaIndentFirst)) WordN("fi", ClampTwips(p.IndentFirst, -kMaxTwips));
      if (has(eaSpaceBefore)) WordN("sb", ClampTwips(p.SpaceBefore, 0));
      // A line spacing of 0 is not written, even when its mask bit is set.
      if (has(eaSpaceBetween) && p.SpaceBetween != 0) {
        WordN("sl", ClampTwips(p.SpaceBetween, -kMaxTwips));
        if (p.Flags & pfMultSpace) WordN("slmult", 1);
      }
      if (has(eaSpaceAfter)) WordN("sa", ClampTwips(p.SpaceAfter, 0));
      // The border space is written multiplied by 20.
      if (has(eaBrdSpace) && p.Border.Space) WordN("brsp", int64_t{p.Border.Space} * 20);
      if (has(eaKeepTogther) && (p.Flags & pfKeep)) Word("keep");
      if (has(eaKeepWithNext) && (p.Flags & pfKeepNext)) Word("keepn");
      if (has(eaBrdLines)) WriteBorder(p.Border, false);
      if (has(eaAlign)) {
        static const char* kAlign[4] = {"ql", "qc", "qr", "qj"};
        // Alignment values above 3 are written as ql.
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
      // The size is taken as points and written in half points; 0 gives 20.
      if (chr(ckSize)) WordN("fs", a.Size ? a.Size * 2 : 20);
      if (chr(ckFontColor)) WordN("cf", ColorNumber(a.Color));
      if (chr(ckFontBGColor)) WordN("cb", ColorNumber(a.BGColor));
      // A style based on itself writes no \sbasedon. Names not in the sheet give 0 and write
      // nothing, and the same holds for \snext.
      if (int b = StyleNumberOfName(d.BasedOn); b > 0 && b != static_cast<int>(i + 1))
        WordN("sbasedon", b);
      if (int n = StyleNumberOfName(d.NextStyle); n > 0) WordN("snext", n);
    }
    Raw(" ");
    // The blank above already ends the last control word, so wordEnded_ is cleared before the
    // name.
    wordEnded_ = false;
    TextUtf8(s.Name, cp1252, ";");
    Raw(";}");
  }
  Raw("}");
}

}  // namespace lumaro
