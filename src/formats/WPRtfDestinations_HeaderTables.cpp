// The RTF reader's tables before the text: the font and colour tables, the style
// sheet, the information group and user properties.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"
#include "model/WPParStyle.h"
#include "model/WPStyCol.h"

namespace lumaro {

using wpreader::EqualNoCase;
using wpreader::IsSymbolFontName;
using wpreader::Trim;
using wpreader::Utf8;

namespace {

// Whether paragraph key `key` (TWPExplicitAttr) differs between two formats.
bool ParKeyDiffers(int key, const TWPParFormat& a, const TWPParFormat& b) {
  // Each case compares only the members its key stands for; flag keys mask a single bit, so a
  // difference in another flag does not count. Keys without a case answer false, so
  // TranslateStyles never marks them explicit.
  switch (key) {
    case eaIndentLeft:
      return a.IndentLeft != b.IndentLeft;
    case eaIndentRight:
      return a.IndentRight != b.IndentRight;
    case eaIndentFirst:
      return a.IndentFirst != b.IndentFirst;
    case eaSpaceBefore:
      return a.SpaceBefore != b.SpaceBefore;
    case eaMultSpaceBetween:
      return (a.Flags & pfMultSpace) != (b.Flags & pfMultSpace);
    case eaSpaceBetween:
      return a.SpaceBetween != b.SpaceBetween;
    case eaSpaceAfter:
      return a.SpaceAfter != b.SpaceAfter;
    case eaBrdLines:
      return a.Border.Lines != b.Border.Lines || a.Border.Kind != b.Border.Kind;
    case eaBrdWidth:
      return a.Border.Width != b.Border.Width;
    case eaBrdColor:
      return a.Border.ColorLeft != b.Border.ColorLeft || a.Border.ColorTop != b.Border.ColorTop ||
             a.Border.ColorRight != b.Border.ColorRight ||
             a.Border.ColorBottom != b.Border.ColorBottom;
    case eaAlign:
      return a.Alignment != b.Alignment;
    case eaColor:
      return a.ParColor != b.ParColor;
    case eaShading:
      return a.ParShading != b.ParShading;
    case eaTabs:
      return !(a.TabSet == b.TabSet);
    case eaNumber:
      return a.NumberStyle != b.NumberStyle;
    case eaNumLevel:
      return a.NumberLevel != b.NumberLevel;
    case eaIsOutline:
      return (a.Flags & pfOutline) != (b.Flags & pfOutline);
    case eaBrdSpace:
      return a.Border.Space != b.Border.Space;
    case eaKeepTogther:
      return (a.Flags & pfKeep) != (b.Flags & pfKeep);
    case eaKeepWithNext:
      return (a.Flags & pfKeepNext) != (b.Flags & pfKeepNext);
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Fonts and colours

void TWPRTFReader::FontEntryStart(int64_t number) {
  // An entry still open with a name is finished first, so its font is still recorded; an open
  // entry without a name is dropped by the reset.
  if (fontEntry_.Active && !fontEntry_.Name.empty()) FontEntryEnd();
  fontEntry_ = TFontEntry{};
  fontEntry_.Active = true;
  fontEntry_.Number = number;
}

// Hex digits are paired into bytes, high digit first; other characters are skipped, and a trailing
// odd digit is lost. Only four bytes are kept, but every complete byte is counted. Example:
// "020B0604020202020204" gives 2, 11, 6, 4: Latin text, proportion not 9, serif style 11, so 0x20.
int TWPRTFReader::FamilyOfPanose(const std::u32string& hex) {
  // Ten bytes as hex digits: family kind, serif style, weight, proportion, ...
  uint8_t b[4] = {};
  size_t n = 0;
  int nibble = -1;
  for (char32_t c : hex) {
    int v = c >= U'0' && c <= U'9'   ? static_cast<int>(c - U'0')
            : c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a' + 10)
            : c >= U'A' && c <= U'F' ? static_cast<int>(c - U'A' + 10)
                                     : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
      continue;
    }
    if (n < 4) b[n] = static_cast<uint8_t>(nibble * 16 + v);
    ++n;
    nibble = -1;
  }
  if (n < 4) return 0;
  switch (b[0]) {
    case 2:                                       // Latin text
      if (b[3] == 9) return 0x30;                 // monospaced
      if (b[1] >= 11 && b[1] <= 15) return 0x20;  // sans serif, flared, rounded
      if (b[1] >= 2 && b[1] <= 10) return 0x10;   // serifs
      return 0;
    case 3:  // hand written
      return 0x40;
    case 4:  // decorative
      return 0x50;
    default:
      return 0;
  }
}

void TWPRTFReader::FontEntryEnd() {
  // Moving the entry out and resetting it makes a second call return at once, since the fresh
  // entry is not active.
  TFontEntry e = std::move(fontEntry_);
  fontEntry_ = TFontEntry{};
  if (!e.Active) return;
  std::string name = Utf8(Trim(e.Name));
  if (name.empty()) return;
  const bool symbol = e.Charset == 2 || IsSymbolFontName(name);
  TFontInfo info;
  // An explicit code page wins; then a symbol font gets kSymbolCodePage; then a charset of 0 or
  // more other than 1 is mapped; otherwise the TFontInfo default stays.
  if (e.CodePage > 0)
    info.CodePage = e.CodePage;
  else if (symbol)
    info.CodePage = kSymbolCodePage;
  else if (e.Charset >= 0 && e.Charset != 1)
    info.CodePage = CharsetToCodePage(e.Charset);
  info.Symbol = symbol;
  TTextHeader& h = Engine->Header();
  // With loIgnoreFonts every RTF font maps to document font 0 and the header's font table is left
  // untouched.
  if (h.LoadOptions & loIgnoreFonts) {
    info.DocIndex = 0;
    fonts_[e.Number] = info;
    return;
  }
  int found = -1;
  for (int i = 0; i < kMaxFonts && found < 0; ++i) {
    const TWPFontSlot& slot = h.Font(i);
    // Names match without regard to case. An entry with a charset matches a slot of that charset
    // or of none (-1); an entry without one matches only a slot without one. Example: "Arial"
    // charset 0 takes "arial" of charset 0 or -1, not of 204.
    if (slot.Name.empty() || !EqualNoCase(slot.Name, name)) continue;
    if (e.Charset >= 0 ? (slot.Charset == e.Charset || slot.Charset == -1) : slot.Charset == -1)
      found = i;
  }
  if (found >= 0) {
    TWPFontSlot& slot = h.FontSlot(found);
    // An existing slot only gains what it lacks: a charset above 0 when it has none, a family when
    // its own is 0. slotAdded_ false records that the document already had this font.
    if (slot.Charset < 0 && e.Charset > 0) slot.Charset = e.Charset;
    if (slot.Family == 0) slot.Family = e.Family;
    slotAdded_[static_cast<size_t>(found)] = false;
  } else {
    for (int i = 0; i < kMaxFonts && found < 0; ++i)
      if (h.Font(i).Name.empty()) found = i;
    if (found >= 0) {
      TWPFontSlot& slot = h.FontSlot(found);
      slot.Name = name;
      slot.Charset = IsSymbolFontName(name) ? 2 : e.Charset;
      slot.Family = e.Family;
      slotAdded_[static_cast<size_t>(found)] = true;
      info.Added = true;
    } else {
      found = 0;  // the table is full: the text shows in the first font
    }
  }
  info.DocIndex = found;
  fonts_[e.Number] = info;
  if (e.Number == defaultFont_) slotUsed_[static_cast<size_t>(found)] = true;
}

void TWPRTFReader::ColorEntryEnd() {
  // The components are cleared before any return, so the next entry starts from 0 even when this
  // one is dropped; entries after the 255th are ignored.
  const int r = red_, g = green_, b = blue_;
  red_ = green_ = blue_ = 0;
  if (colorCount_ >= 255) return;
  TTextHeader& h = Engine->Header();
  int index = 0;
  // Black takes the first black entry in the table, used or not, and entry 0 when there is none.
  if (r == 0 && g == 0 && b == 0) {
    for (int i = 0; i < kMaxColors; ++i) {
      const TWPColorEntry& e = h.ColorEntry(i);
      if (e.R == 0 && e.G == 0 && e.B == 0) {
        index = i;
        break;
      }
    }
  } else {
    // The exact colour when the table has it, else a new entry; the nearest one
    // only when the table is full (or with loIgnoreColorTable).
    const int range = Engine->WideColors ? 255 : 16;
    int found = -1;
    for (int i = 0; i < range && found < 0; ++i) {
      const TWPColorEntry& e = h.ColorEntry(i);
      // The first 16 entries count as present even when not yet used; higher ones only once used.
      if ((i < 16 || e.Used) && e.R == r && e.G == g && e.B == b) found = i;
    }
    if (found < 0 && Engine->WideColors && !(h.LoadOptions & loIgnoreColorTable)) {
      // New colours are stored from entry 17 up; entry 16 is never filled here.
      for (int i = 17; i < 255 && found < 0; ++i) {
        TWPColorEntry& e = h.ColorEntryRef(i);
        if (!e.Used) {
          e.R = static_cast<uint8_t>(r);
          e.G = static_cast<uint8_t>(g);
          e.B = static_cast<uint8_t>(b);
          e.Used = true;
          found = i;
        }
      }
    }
    if (found < 0) {
      // Nearest by squared distance in RGB, ties keeping the lower index; e.g. (250,0,0) is 25
      // away from (255,0,0). Unused entries from 16 up are passed over.
      int best = 0;
      int64_t bestD = INT64_MAX;
      for (int i = 0; i < range; ++i) {
        const TWPColorEntry& e = h.ColorEntry(i);
        if (i >= 16 && !e.Used) continue;
        const int64_t d = int64_t{e.R - r} * (e.R - r) + int64_t{e.G - g} * (e.G - g) +
                          int64_t{e.B - b} * (e.B - b);
        if (d < bestD) {
          bestD = d;
          best = i;
        }
      }
      found = best;
    }
    index = found;
  }
  // The chosen entry is marked used, and the RTF colour number (the count of entries read before
  // it) maps to it.
  h.ColorEntryRef(index).Used = true;
  colorMap_[static_cast<size_t>(colorCount_++)] = static_cast<uint8_t>(index);
}

// ---------------------------------------------------------------------------
// Style sheet

void TWPRTFReader::StyleEntryStart() {
  // The group state is reset so the style's words start from a plain attribute and paragraph
  // template; StyleEntryEnd takes both from St().
  styleEntryOpen_ = true;
  styleEntry_ = TWPReadStyleDef{};
  styleName_.clear();
  TWPRtfGroupState& s = St();
  s.Attr = TAttr{};
  s.Par = TWPParFormat{};
  s.TabsGiven = false;
  s.ShadingGiven = s.ShadingColorGiven = false;
  s.BorderSide = 0;
  s.BorderCell = -1;
  auto it = fonts_.find(defaultFont_);
  // The document index of the default RTF font is set only when that font is already in fonts_.
  if (it != fonts_.end()) s.Attr.Font = static_cast<uint8_t>(it->second.DocIndex);
  AttrChanged();
}

void TWPRTFReader::StyleEntryEnd() {
  // A second end call, or one without a start, does nothing; a style whose trimmed name is empty
  // is not kept.
  if (!styleEntryOpen_) return;
  styleEntryOpen_ = false;
  TWPReadStyleDef def = std::move(styleEntry_);
  styleEntry_ = TWPReadStyleDef{};
  def.Attr = St().Attr;
  def.Par = St().Par;
  def.Name = TrimStyleName(Utf8(styleName_), TWPReadStyleDef::kMaxNameBytes);
  styleName_.clear();
  if (def.Name.empty()) return;
  styles_.Add(std::move(def));
}

void TWPRTFReader::TranslateStyles() {
  const TLoadOptions opts = Engine->Header().LoadOptions;
  // Names join the document's list (lower-cased) in the order of the style sheet.
  std::unordered_map<std::string, int32_t> names;
  // Existing names map to their 1-based position; with duplicates try_emplace keeps the first.
  for (size_t i = 0; i < Engine->StyleNames.size(); ++i)
    names.try_emplace(Engine->StyleNames[i], static_cast<int32_t>(i + 1));
  std::unordered_map<int32_t, int32_t> toNr;
  for (const auto& [key, def] : styles_.Entries()) {
    if (def.Kind != TWPRtfStyleKind::kParagraph) continue;
    std::string lower = def.Name;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // A name not yet known is appended unless loDontAddReadParagraphStyleNames; then the number
    // stays 0 and the style's paragraphs lose their style.
    int32_t nr = 0;
    if (auto it = names.find(lower); it != names.end()) {
      nr = it->second;
    } else if (!(opts & loDontAddReadParagraphStyleNames)) {
      Engine->StyleNames.push_back(lower);
      nr = static_cast<int32_t>(Engine->StyleNames.size());
      names.emplace(lower, nr);
    }
    toNr[def.Number] = nr;
  }
  std::vector<TWPParagraphChain*> chains{&Engine->Active()};
  for (int32_t i = 0; i < Engine->HeaderFooters().Count(); ++i)
    chains.push_back(&Engine->HeaderFooters().Item(i)->Chain());
  for (TWPParagraphChain* chain : chains) {
    for (int32_t i = 0; i < chain->Count(); ++i) {
      TParagraph* p = chain->At(i);
      if (p->StyleNr == 0) continue;
      // The definition is looked up by the RTF number before StyleNr is overwritten; an RTF number
      // with no paragraph style becomes 0.
      const TWPReadStyleDef* def = styles_.Paragraph(p->StyleNr);
      auto it = toNr.find(p->StyleNr);
      p->StyleNr = it != toNr.end() ? it->second : 0;
      if (!def || p->StyleNr == 0 || (opts & loDontLockAttrDifferentToStyle)) continue;
      // Attributes where the paragraph differs from its style are marked explicit, paragraph keys
      // only when the style's ParMask has their bit. Example: eaAlign in the mask, style centred,
      // paragraph left: the eaAlign bit is set.
      Engine->MarkStyleDifferences(def->Attr, def->CharMask, p);
      for (int key = 0; key < eaCount; ++key)
        if ((def->ParMask >> key) & 1 && ParKeyDiffers(key, *p, def->Par))
          p->ExplicitAttr |= 1u << key;
    }
  }
  TWPCustomStyleCollection* col = Engine->StyleLink.Collection();
  if (!col) return;
  if (opts & loAddReadParagraphStyles) {
    for (const auto& [key, def] : styles_.Entries()) {
      if (def.Kind != TWPRtfStyleKind::kParagraph) continue;
      TWPStyleDefinition d;
      d.Name = def.Name;
      if (const TWPReadStyleDef* b = styles_.Paragraph(def.BasedOn); b && def.BasedOn != def.Number)
        d.BasedOn = b->Name;
      if (const TWPReadStyleDef* n = styles_.Paragraph(def.Next)) d.NextStyle = n->Name;
      d.ParTemplate = def.Par;
      d.CharTemplate = def.Attr;
      d.ParMask = def.ParMask;
      d.CharMask = def.CharMask;
      // A failing style is reported and the rest are still taken over.
      try {
        col->AddStyleDefinition(*Engine, d, (opts & loOverwriteParagraphStyleAttr) != 0, true);
      } catch (const std::exception&) {
        Incomplete("the paragraph style \"" + def.Name + "\" could not be taken over");
      }
    }
  }
  if (opts & loApplyParagraphStylesAfterReading) {
    try {
      // Any failure stops the applying for all remaining paragraphs and is reported once.
      col->InternUpdateStart(*Engine);
      for (TWPParagraphChain* chain : chains)
        for (int32_t i = 0; i < chain->Count(); ++i)
          if (chain->At(i)->StyleNr) col->ApplyStyleNr(chain->At(i), chain->At(i)->StyleNr);
    } catch (const std::exception&) {
      Incomplete("the paragraph styles could not be applied");
    }
  }
}

// ---------------------------------------------------------------------------
// Information group, user properties

void TWPRTFReader::EndInfoText(const std::string& name, const std::u32string& text, int type) {
  // Empty names are ignored. A known variable is overwritten only when its options include
  // wpxLoadFromRTF; an unknown one is added unless loDontAddRTFVariables.
  if (name.empty()) return;
  TWPRTFExtraDataCollection& vars = Engine->RTFVariables;
  TWPRTFExtraDataItem* item = vars.Find(name);
  if (!item) {
    if (Engine->Header().LoadOptions & loDontAddRTFVariables) return;
    item = vars.Add(name);
  } else if (!(item->Options & wpxLoadFromRTF)) {
    return;
  }
  item->Mode = 0;
  item->Text = Utf8(text);
  // A negative type leaves the subtype as it was; 3, 11, 30 and 64 map to number, boolean, string
  // and date, any other to the default.
  if (type >= 0) {
    switch (type) {
      case 3:
        item->SubType = wpxNumber;
        break;
      case 11:
        item->SubType = wpxBoolean;
        break;
      case 30:
        item->SubType = wpxString;
        break;
      case 64:
        item->SubType = wpxDate;
        break;
      default:
        item->SubType = wpxDefault;
        break;
    }
  }
}

}  // namespace lumaro
