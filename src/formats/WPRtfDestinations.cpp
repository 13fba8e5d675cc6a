// The RTF reader's destinations and structured groups: font and colour tables,
// the style sheet, the information group and user properties, headers and
// footers, footnotes, fields, bookmarks, pictures and stored objects, tables,
// list numbering, and what happens after the last byte.
#include <algorithm>
#include <climits>

#include "formats/WPRtfEscape.h"
#include "formats/WpReader.h"
#include "model/WPEmObj.h"
#include "model/WPParStyle.h"
#include "model/WPRtfIO.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

std::string Utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(c, out);
  return out;
}

std::u32string Trim(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == U' ' || s[b] == U'\t')) ++b;
  while (e > b && (s[e - 1] == U' ' || s[e - 1] == U'\t')) --e;
  return std::u32string(s.substr(b, e - b));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSymbolFontName(std::string_view name) {
  return EqualNoCase(name, "symbol") || EqualNoCase(name, "wingdings") ||
         EqualNoCase(name, "webdings");
}

// Texts are collected up to this many characters; the rest is dropped.
constexpr size_t kMaxDestText = 1u << 20;

// Whether paragraph key `key` (TWPExplicitAttr) differs between two formats.
bool ParKeyDiffers(int key, const TWPParFormat& a, const TWPParFormat& b) {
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
// Beginning and ending destinations

void TWPRTFReader::BeginDestination(uint16_t dest, int32_t param) {
  TWPRtfGroupState& s = St();
  switch (dest) {
    case rdGroup:
      return;  // a container: the enclosing destination goes on
    case rdNumberText:
      if ((s.Dest != rdBody && s.Dest != rdHeader && s.Dest != rdFooter) || !target_.Par) {
        SkipGroup();
        return;
      }
      FlushPending();
      SettleNumberText(target_.Par);  // a second number text in the same paragraph
      numberText_ = TNumberText{target_.Par, target_.Par->Length(), 0};
      break;
    case rdPanose:
      if (s.Dest != rdFontTable) {
        SkipGroup();
        return;
      }
      destText_.clear();
      break;
    case rdFontTable:
      fontEntry_ = TFontEntry{};
      break;
    case rdColorTable:
      colorTableSeen_ = true;
      colorCount_ = 0;
      red_ = green_ = blue_ = 0;
      break;
    case rdStyleSheet:
      styleSheetDepth_ = stack_.Depth();
      styleEntryOpen_ = false;
      break;
    case rdInfoText:
      destText_.clear();
      if (param >= 0) infoName_ = std::string(RtfInfoName(param));
      break;
    case rdPropName:
    case rdStaticVal:
    case rdPnTextAfter:
    case rdPnTextBefore:
    case rdPicFile:
    case rdMergePar:
    case rdCellName:
    case rdCellComment:
    case rdBookmarkStart:
    case rdBookmarkEnd:
      destText_.clear();
      break;
    case rdFootnote:
      if (!BeginFootnote()) return;
      break;
    case rdField:
      if (s.DestOwner && s.Dest == rdField) return;  // one field per group
      fields_.push_back(TField{});
      fields_.back().Depth = stack_.Depth();
      break;
    case rdFieldInst:
      if (fields_.empty()) {
        SkipGroup();
        return;
      }
      fields_.back().Instr.clear();
      break;
    case rdHeader:
    case rdFooter:
      if (!BeginHeaderFooter(dest == rdFooter, param)) return;
      break;
    case rdPn:
      // A definition that names no kind of number shows its texts alone.
      pn_ = TWPRtfNumberDef{};
      pn_.Kind = wp_none;
      break;
    case rdPnSecLvl:
      pn_ = TWPRtfNumberDef{};
      pn_.Kind = wp_none;
      pn_.Level = std::clamp(param, 1, 9);
      break;
    case rdPicture:
      pic_ = TPicture{};
      if (!afterNalvet_) place_ = TObjectPlace{};
      break;
    case rdNalvet:
      pic_ = TPicture{};
      place_ = TObjectPlace{};
      break;
    case rdBackBitmap:
      SkipGroup();
      return;
    case rdTableName:
      destText_.clear();
      pendingTable_ = TPendingTable{};
      pendingTable_.Given = true;
      tableNr_ = 0;
      break;
    case rdList:
      lists_.BeginList();
      break;
    case rdListLevel:
      pn_ = TWPRtfNumberDef{};
      levelText_.clear();
      break;
    case rdListOverride:
      overrideListId_ = 0;
      overrideNr_ = 0;
      break;
    case rdLevelText:
      levelText_.clear();
      break;
    default:
      break;
  }
  s.Dest = dest;
  s.DestParam = param;
  s.DestOwner = true;
}

void TWPRTFReader::EndDestination(const TWPRtfGroupState& closing) {
  switch (closing.Dest) {
    case rdNumberText:
      FlushPending();
      if (numberText_.Par == target_.Par && target_.Par)
        numberText_.Length = target_.Par->Length() - numberText_.Start;
      break;
    case rdPanose:
      if (fontEntry_.Active && fontEntry_.Family == 0)
        fontEntry_.Family = FamilyOfPanose(destText_);
      break;
    case rdFontTable:
      if (fontEntry_.Active) FontEntryEnd();
      fontTableEnded_ = true;
      break;
    case rdStyleSheet:
      if (styleEntryOpen_) StyleEntryEnd();
      styleSheetDepth_ = -1;
      break;
    case rdInfoText:
      EndInfoText(infoName_, destText_, -1);
      break;
    case rdPropName:
      propName_ = Utf8(Trim(destText_));
      break;
    case rdStaticVal:
      EndInfoText(propName_, destText_, propType_);
      break;
    case rdFootnote:
      EndFootnote();
      break;
    case rdField:
      EndField();
      break;
    case rdFieldInst:
      if (!fields_.empty()) EvaluateField(fields_.back());
      break;
    case rdBookmarkStart:
    case rdBookmarkEnd:
      EndBookmark(closing.Dest == rdBookmarkStart);
      break;
    case rdHeader:
    case rdFooter:
      EndHeaderFooter();
      break;
    case rdPn: {
      pn_.Defined = true;
      const bool ignore = (Engine->Header().LoadOptions & loIgnoreOutlineStyles) != 0;
      const int32_t nr = lists_.StyleForPn(*Engine, pn_, ignore);
      // The definition belongs to the paragraph of the enclosing group.
      TWPRtfGroupState* outer = stack_.MutableParent();
      for (TWPRtfGroupState* g : {&St(), outer}) {
        if (!g) continue;
        g->Par.NumberStyle = nr;
        g->Par.NumberLevel = static_cast<uint8_t>(pn_.Level);
      }
      MarkStyleKey(-1, eaNumber);
      if (target_.Par && !styleEntryOpen_) {
        target_.Par->NumberStyle = nr;
        target_.Par->NumberLevel = static_cast<uint8_t>(pn_.Level);
      }
      break;
    }
    case rdPnSecLvl: {
      // The level is the destination's own.
      pn_.Level = std::clamp(closing.DestParam, 1, kMaxNumberLevel);
      pn_.Defined = true;
      TWPRTFNumberingStyle* style = Engine->NumberStyles.GetLevelStyle(1, pn_.Level);
      TWPRtfListTable::SetLevelStyle(*style, pn_,
                                     (Engine->Header().LoadOptions & loIgnoreOutlineStyles) != 0);
      break;
    }
    case rdPnTextAfter:
      pn_.TextA = Utf8(destText_);
      break;
    case rdPnTextBefore:
      pn_.TextB = Utf8(destText_);
      break;
    case rdPicture:
      EndPicture(false);
      break;
    case rdNalvet:
      EndPicture(true);
      break;
    case rdPicFile: {
      std::u32string name = Trim(destText_);
      if (name.size() >= 2 && name.front() == U'"' && name.back() == U'"')
        name = name.substr(1, name.size() - 2);
      InsertPictureFile(name, pic_.GoalW, pic_.GoalH);
      break;
    }
    case rdTableName:
      pendingTable_.Name = Trim(destText_);
      break;
    case rdCellName:
      cellName_ = destText_;
      break;
    case rdCellComment:
      cellComment_ = destText_;
      break;
    case rdListLevel: {
      TWPRtfList* list = lists_.CurrentList();
      if (!list) break;
      int32_t index = 0;
      while (index < 9 && list->Levels[static_cast<size_t>(index)].Defined) ++index;
      if (index >= 9) break;
      TWPRtfNumberDef def = pn_;
      def.Defined = true;
      std::u32string text = levelText_;
      if (!text.empty()) text.erase(0, 1);  // the first character is the length
      if (IsSymbolFontName(def.Font))
        for (char32_t& c : text)
          if (c >= 0xF000 && c <= 0xF0FF) c = Cp1252ToUnicode(static_cast<uint8_t>(c & 0xFF));
      bool usePrev = false;
      TWPRtfListTable::SplitLevelText(text, index + 1, def.TextB, def.TextA, usePrev);
      def.UsePrev = def.UsePrev || usePrev;
      def.LevelText = text;
      list->Levels[static_cast<size_t>(index)] = def;
      break;
    }
    case rdListOverride:
      lists_.AddOverride(overrideNr_, overrideListId_);
      break;
    default:
      break;
  }
}

void TWPRTFReader::DestinationChar(char32_t c, int origin) {
  const bool literal = origin == kLiteral;
  switch (St().Dest) {
    case rdFontTable:
      if (literal && c == U';') {
        FontEntryEnd();
      } else if (fontEntry_.Active) {
        if (fontEntry_.Name.empty() && c == U' ') return;
        if (fontEntry_.Name.size() < 255) fontEntry_.Name.push_back(c);
      }
      return;
    case rdColorTable:
      if (literal && c == U';') ColorEntryEnd();
      return;
    case rdStyleSheet:
      if (!styleEntryOpen_) {
        if (c == U' ' || c == U'\t' || c == U';') return;
        StyleEntryStart();
      }
      if (literal && c == U';')
        StyleEntryEnd();
      else if (styleName_.size() < 1000)
        styleName_.push_back(c);
      return;
    case rdFieldInst:
      if (!fields_.empty() && fields_.back().Instr.size() < kMaxDestText) {
        if (fields_.back().Instr.empty() && (c == U' ' || c == U'\t')) return;
        fields_.back().Instr.push_back(c);
      }
      return;
    case rdFootnote:
      if (!footnoteStarted_) {
        // Blanks, a tab and the copy of the anchor before the text are no text.
        if ((c == U' ' && literal) || (c == U'\t' && origin == kWordChar)) return;
        if (c == footnoteAnchor_ && stack_.Depth() > footnoteDepth_ && !anchorSkipped_) {
          anchorSkipped_ = true;
          return;
        }
        footnoteStarted_ = true;
      }
      if (destText_.size() < kMaxDestText) destText_.push_back(c);
      return;
    case rdLevelText:
      if (literal && c == U';') return;
      if (levelText_.size() < 100) levelText_.push_back(c);
      return;
    case rdPanose:
      if (destText_.size() < 64) destText_.push_back(c);
      return;
    case rdInfoText:
    case rdPropName:
    case rdStaticVal:
    case rdPnTextAfter:
    case rdPnTextBefore:
    case rdPicFile:
    case rdTableName:
    case rdMergePar:
    case rdCellName:
    case rdCellComment:
    case rdBookmarkStart:
    case rdBookmarkEnd:
      if (destText_.size() < kMaxDestText) destText_.push_back(c);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Fonts and colours

void TWPRTFReader::FontEntryStart(int64_t number) {
  if (fontEntry_.Active && !fontEntry_.Name.empty()) FontEntryEnd();
  fontEntry_ = TFontEntry{};
  fontEntry_.Active = true;
  fontEntry_.Number = number;
}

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
  TFontEntry e = std::move(fontEntry_);
  fontEntry_ = TFontEntry{};
  if (!e.Active) return;
  std::string name = Utf8(Trim(e.Name));
  if (name.empty()) return;
  const bool symbol = e.Charset == 2 || IsSymbolFontName(name);
  TFontInfo info;
  if (e.CodePage > 0)
    info.CodePage = e.CodePage;
  else if (symbol)
    info.CodePage = kSymbolCodePage;
  else if (e.Charset >= 0 && e.Charset != 1)
    info.CodePage = CharsetToCodePage(e.Charset);
  info.Symbol = symbol;
  TTextHeader& h = Engine->Header();
  if (h.LoadOptions & loIgnoreFonts) {
    info.DocIndex = 0;
    fonts_[e.Number] = info;
    return;
  }
  int found = -1;
  for (int i = 0; i < kMaxFonts && found < 0; ++i) {
    const TWPFontSlot& slot = h.Font(i);
    if (slot.Name.empty() || !EqualNoCase(slot.Name, name)) continue;
    if (e.Charset >= 0 ? (slot.Charset == e.Charset || slot.Charset == -1) : slot.Charset == -1)
      found = i;
  }
  if (found >= 0) {
    TWPFontSlot& slot = h.FontSlot(found);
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
  const int r = red_, g = green_, b = blue_;
  red_ = green_ = blue_ = 0;
  if (colorCount_ >= 255) return;
  TTextHeader& h = Engine->Header();
  int index = 0;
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
      if ((i < 16 || e.Used) && e.R == r && e.G == g && e.B == b) found = i;
    }
    if (found < 0 && Engine->WideColors && !(h.LoadOptions & loIgnoreColorTable)) {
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
  h.ColorEntryRef(index).Used = true;
  colorMap_[static_cast<size_t>(colorCount_++)] = static_cast<uint8_t>(index);
}

// ---------------------------------------------------------------------------
// Style sheet

void TWPRTFReader::StyleEntryStart() {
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
  if (it != fonts_.end()) s.Attr.Font = static_cast<uint8_t>(it->second.DocIndex);
  AttrChanged();
}

void TWPRTFReader::StyleEntryEnd() {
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
  for (size_t i = 0; i < Engine->StyleNames.size(); ++i)
    names.try_emplace(Engine->StyleNames[i], static_cast<int32_t>(i + 1));
  std::unordered_map<int32_t, int32_t> toNr;
  for (const auto& [key, def] : styles_.Entries()) {
    if (def.Kind != TWPRtfStyleKind::kParagraph) continue;
    std::string lower = def.Name;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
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
      const TWPReadStyleDef* def = styles_.Paragraph(p->StyleNr);
      auto it = toNr.find(p->StyleNr);
      p->StyleNr = it != toNr.end() ? it->second : 0;
      if (!def || p->StyleNr == 0 || (opts & loDontLockAttrDifferentToStyle)) continue;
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
      try {
        col->AddStyleDefinition(*Engine, d, (opts & loOverwriteParagraphStyleAttr) != 0, true);
      } catch (const std::exception&) {
        Incomplete("the paragraph style \"" + def.Name + "\" could not be taken over");
      }
    }
  }
  if (opts & loApplyParagraphStylesAfterReading) {
    try {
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

// ---------------------------------------------------------------------------
// Headers and footers

bool TWPRTFReader::BeginHeaderFooter(bool footer, int32_t variant) {
  const bool hasText = footer ? footerHasText_ : headerHasText_;
  // A first-page header is kept apart whatever comes before or after it: other
  // programs write \titlepg after the header groups as well as before them.
  const bool firstPage = variant == 3;
  if ((Engine->Header().LoadOptions & loIgnoreHeaderFooter) || !savedTargets_.empty() ||
      Engine->ActiveBlock() != 0 ||
      (!firstPage && hasText && !titlePage_ && !facingPages_ && !specialHF_)) {
    SkipGroup();
    return false;
  }
  TWPPagePropertyRange range = wpraOnAllPages;
  switch (variant) {
    case 1:
      range = specialHF_     ? wpraNotOnFirstAndLastPages
              : facingPages_ ? wpraOnEvenPages
                             : wpraOnAllPages;
      break;
    case 2:
      range = specialHF_ ? wpraOnLastPage : facingPages_ ? wpraOnOddPages : wpraOnAllPages;
      break;
    case 3:
      range = wpraOnFirstPage;  // FinishRead settles it when \titlepg never came
      break;
    default:
      break;
  }
  FlushPending();
  savedTargets_.push_back(target_);
  savedTable_ = TSavedTable{lastCell_, cellIndex_, usedShare_, tableNr_, rowRedo_};
  savedOpenBookmarks_ = std::move(openBookmarks_);
  openBookmarks_.clear();
  lastCell_ = nullptr;
  cellIndex_ = usedShare_ = tableNr_ = 0;
  rowRedo_ = false;
  hfChain_ = std::make_unique<TWPParagraphChain>();
  hfFooter_ = footer;
  hfRange_ = range;
  hfStoredText_ = false;
  StartTarget(*hfChain_, nullptr);
  return true;
}

void TWPRTFReader::EndHeaderFooter() {
  if (savedTargets_.empty() || !hfChain_) return;
  FlushPending();
  FinishNested(target_.Par, 0);
  CloseRow();
  TWPParagraphChain& chain = *hfChain_;
  if (target_.Chain == &chain) DropLoneBookmarkEnds();
  if (chain.Count() > 1 && chain.Last()->Empty()) chain.EraseRange(chain.Count() - 1, 1);
  for (int32_t i = 0; i < chain.Count(); ++i) {
    TParagraph* p = chain.At(i);
    p->IndentRight = std::max(0, p->IndentRight);
    p->MarkReformat();
  }
  TWPSpecialTextProperty* item =
      Engine->GetHeaderFooter(hfRange_, hfFooter_ ? wpIsFooter : wpIsHeader);
  item->Chain().Clear();
  item->Chain().TakeAll(chain);
  hfChain_.reset();
  target_ = savedTargets_.back();
  savedTargets_.pop_back();
  lastCell_ = savedTable_.LastCell;
  cellIndex_ = savedTable_.CellIndex;
  usedShare_ = savedTable_.UsedShare;
  tableNr_ = savedTable_.TableNr;
  rowRedo_ = savedTable_.RowRedo;
  openBookmarks_ = std::move(savedOpenBookmarks_);
  savedOpenBookmarks_.clear();
  if (hfStoredText_ && hfRange_ != wpraOnFirstPage)
    (hfFooter_ ? footerHasText_ : headerHasText_) = true;
}

void TWPRTFReader::SettleFirstPageHeaders() {
  if (titlePage_) return;
  // Without \titlepg the first page shows the running header: a first-page one
  // beside it is not shown, and one alone serves every page.
  TWPHeaderFooterCollection& items = Engine->HeaderFooters();
  for (TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter}) {
    TWPSpecialTextProperty* first = nullptr;
    bool others = false;
    for (int32_t i = 0; i < items.Count(); ++i) {
      TWPSpecialTextProperty* item = items.Item(i);
      if (item->Kind != kind) continue;
      if (item->Range == wpraOnFirstPage)
        first = item;
      else if (item->HasText())
        others = true;
    }
    if (!first) continue;
    if (others)
      items.Remove(first);
    else
      first->Range = wpraOnAllPages;
  }
}

// ---------------------------------------------------------------------------
// Footnotes

bool TWPRTFReader::BeginFootnote() {
  if (Engine->MemoryFormat() == fmPlainText || St().Dest == rdFootnote || !target_.Par) {
    SkipGroup();
    return false;
  }
  FlushPending();
  auto* item = static_cast<TWPFootnoteItem*>(Engine->Footnotes.Add());
  footnoteId_ = item->Id;
  ++footnoteCount_;
  TParagraph* p = target_.Par;
  footnoteAnchor_ = U'?';
  // The anchor is the last character before the footnote; line breaks and tabs
  // are passed over (written as an anchor they would read back as text).
  int32_t i = p->Length() - 1;
  while (i >= 0 && p->Char(i) < 32 && p->Char(i) > 3) --i;
  if (i >= 0) {
    TAttr a = p->Attr(i);
    if (!(a.Style & afsIsObject)) {
      a.Style = (a.Style | afsIsFootnote) & ~afsHidden;
      a.Tag = item->Id;
      p->SetAttr(i, a);
      footnoteAnchor_ = p->Char(i);
    }
  }
  destText_.clear();
  footnoteDepth_ = stack_.Depth();
  footnoteStarted_ = anchorSkipped_ = false;
  return true;
}

void TWPRTFReader::EndFootnote() {
  if (auto* item = static_cast<TWPFootnoteItem*>(Engine->Footnotes.Find(footnoteId_)))
    item->Text = Utf8(destText_);
  destText_.clear();
}

// ---------------------------------------------------------------------------
// Fields

void TWPRTFReader::InsertTextField(const std::string& name, const std::string& mask) {
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = name;
  field->FieldMask = mask;
  PlaceObject(field);
}

void TWPRTFReader::EvaluateField(TField& f) {
  if (f.Evaluated) return;
  f.Evaluated = true;
  f.Inst = ParseFieldInstruction(f.Instr);
  switch (f.Inst.Kind) {
    case TWPRtfFieldKind::kMergeField:
    case TWPRtfFieldKind::kRef: {
      f.InsertPoint = InsertPointNamed(Utf8(f.Inst.Argument));
      break;
    }
    case TWPRtfFieldKind::kSymbol: {
      TAttr a = St().Attr;
      if (!f.Inst.SymbolFont.empty()) {
        const int index = Engine->Header().FindFont(Utf8(f.Inst.SymbolFont), -1);
        slotUsed_[static_cast<size_t>(index)] = true;
        a.Font = static_cast<uint8_t>(index);
      }
      if (f.Inst.SymbolSize > 0) a.Size = static_cast<uint8_t>(f.Inst.SymbolSize);
      int32_t code = f.Inst.SymbolCode;
      if (code >= 0xF000 && code <= 0xF0FF) code &= 0xFF;
      const char32_t c = code > 0 && code < 256 ? Cp1252ToUnicode(static_cast<uint8_t>(code))
                                                : static_cast<char32_t>(code);
      if (c > 3 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) StoreRaw(c, InternAttr(a));
      break;
    }
    case TWPRtfFieldKind::kText: {
      // Fields the program computes itself become field objects; the result of
      // any other field is kept as the text it shows.
      TWPObjectField probe;
      probe.FieldName = Utf8(f.Inst.Name);
      TWPFieldContext context;
      context.Measuring = true;
      if (!probe.BuiltInText(context).empty()) {
        InsertTextField(probe.FieldName, Utf8(f.Inst.Mask));
        f.ObjectMade = true;
      }
      break;
    }
    default:
      break;
  }
}

void TWPRTFReader::FieldResultChar(TField& f, char32_t& c, TAttr& a, bool& store) {
  switch (f.Inst.Kind) {
    case TWPRtfFieldKind::kHyperlink:
      a.Style |= afsHyperLink;
      f.Result.push_back(c);
      break;
    case TWPRtfFieldKind::kRef:
    case TWPRtfFieldKind::kMergeField: {
      if (f.Inst.Kind == TWPRtfFieldKind::kRef) {
        const std::u32string repl = U"<" + f.Inst.Argument + U">";
        if (static_cast<size_t>(f.ResultCount) >= repl.size()) {
          store = false;
          break;
        }
        c = repl[static_cast<size_t>(f.ResultCount)];
      }
      if (f.ResultCount == 0)
        a.Style = (a.Style | afsIsInsertpoint) & ~afsAutomatic;
      else
        a.Style = (a.Style | afsAutomatic) & ~afsIsInsertpoint;
      a.Tag = f.InsertPoint;
      break;
    }
    case TWPRtfFieldKind::kSymbol:
    case TWPRtfFieldKind::kIncludePicture:
      store = false;
      break;
    case TWPRtfFieldKind::kText:
      if (f.ObjectMade) store = false;
      break;
    default:
      break;
  }
  ++f.ResultCount;
}

void TWPRTFReader::EndField() {
  if (fields_.empty()) return;
  FlushPending();
  TField f = std::move(fields_.back());
  fields_.pop_back();
  if (!f.Evaluated) return;
  switch (f.Inst.Kind) {
    case TWPRtfFieldKind::kHyperlink: {
      const std::u32string& target = f.Inst.Argument;
      linkEndPar_ = nullptr;
      if (target.empty() || target == f.Result) {
        linkEndText_.clear();
        for (char32_t c : f.Result)
          if (c > 3 && c != U'\r') linkEndText_ += c;
        if (!linkEndText_.empty() && target_.Par) {
          linkEndPar_ = target_.Par;
          linkEndAt_ = target_.Par->Length() + pending_.size();
        }
        break;
      }
      TAttr a = St().Attr;
      a.Style &= ~(afsIsInsertpoint | afsAutomatic | afsIsObject | afsIsFootnote);
      a.Tag = 0;
      if (f.Result.empty()) {
        // No visible text: the target shows as the link.
        a.Style = (a.Style | afsHyperLink) & ~afsHidden;
      } else {
        a.Style = (a.Style | afsHidden) & ~afsHyperLink;
      }
      const uint32_t idx = InternAttr(a);
      for (char32_t c : target)
        if (c > 3 && c != U'\r') StoreRaw(c, idx);
      break;
    }
    case TWPRtfFieldKind::kText:
      if (!f.ObjectMade && f.ResultCount == 0)
        InsertTextField(Utf8(f.Inst.Name), Utf8(f.Inst.Mask));
      break;
    case TWPRtfFieldKind::kIncludePicture:
      if (!f.ObjectMade && !afterNalvet_)
        InsertPictureFile(f.Inst.Argument, pic_.GoalW, pic_.GoalH);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Bookmarks

void TWPRTFReader::EndBookmark(bool start) {
  const std::string name = Utf8(Trim(destText_));
  destText_.clear();
  if (name.empty() || !target_.Par) return;
  TWPObjReferenceList& refs = Engine->ObjectRefs;
  int32_t id = 0;
  if (auto it = bookmarks_.find(name); it != bookmarks_.end() && refs.Ref(it->second))
    id = it->second;
  if (!start) {
    // An end with no start open in this text is left out, as the writer leaves
    // it out.
    auto open = openBookmarks_.find(id);
    if (id == 0 || open == openBookmarks_.end() || open->second <= 0) return;
    --open->second;
  }
  if (id) {
    refs.AddRef(id);
  } else {
    // A new reference counts its first holder already.
    auto* ref = static_cast<TTextObj*>(refs.Add());
    ref->ObjType = wpotNamedCode;
    ref->SubType = wpcsBookmark;
    ref->CodeName = name;
    id = ref->Id;
    bookmarks_[name] = id;
  }
  TAttr a = St().Attr;
  a.Style = (a.Style & ~(afsIsInsertpoint | afsIsFootnote | afsBookmark | afsHyperLink |
                         afsAutomatic | afsHidden)) |
            afsIsObject;
  a.Tag = id;
  if (start) ++openBookmarks_[id];
  StoreObjectChar(start ? kObjStart : kObjEnd, a);
}

// ---------------------------------------------------------------------------
// Pictures and stored objects

void TWPRTFReader::PictureData(std::string_view hex) {
  std::string& data = pic_.Data;
  for (char ch : hex) {
    int v;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      v = ch - 'A' + 10;
    else
      continue;
    if (pic_.Nibble < 0) {
      pic_.Nibble = v;
      continue;
    }
    if (data.size() < kMaxPictureBytes)
      data.push_back(static_cast<char>(pic_.Nibble * 16 + v));
    else
      pic_.TooLarge = true;
    pic_.Nibble = -1;
  }
}

std::shared_ptr<TWPObject> TWPRTFReader::MakePicture(TPicture& pic, std::string* error) {
  TWPBytes bytes(pic.Data.begin(), pic.Data.end());
  pic.Data.clear();
  std::string ext, type;
  switch (pic.Kind) {
    case rpkPng:
      ext = ".PNG";
      type = "PNG";
      break;
    case rpkJpeg:
      ext = ".JPG";
      type = "JPG";
      break;
    case rpkDib:
      ext = ".BMP";
      type = "BMP";
      break;
    case rpkEmf:
      ext = ".EMF";
      type = "EMF";
      break;
    case rpkWmf:
      ext = ".WMF";
      type = "WMF";
      // The metafile is stored behind 22 zero bytes, where a placeable header goes.
      if (!(bytes.size() >= 4 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 &&
            bytes[3] == 0x9A))
        bytes.insert(bytes.begin(), 22, 0);
      break;
    case rpkBmp: {
      ext = ".BMP";
      type = "BMP";
      TWPDeviceBitmapParams params;
      params.width = static_cast<int>(std::clamp<int64_t>(pic.PicW, 0, 65535));
      params.height = static_cast<int>(std::clamp<int64_t>(pic.PicH, 0, 65535));
      params.widthBytes = static_cast<int>(std::clamp<int64_t>(pic.WidthBytes, 0, 1 << 20));
      params.bitsPerPixel =
          static_cast<int>(pic.BitsPixel > 0 ? std::min<int64_t>(pic.BitsPixel, 32) : 1);
      auto image = DecodeDeviceBitmap(params, bytes);
      if (image) {
        auto obj = std::shared_ptr<TWPObject>(CreateObjectForExtension(ext));
        if (auto* img = dynamic_cast<TWPOImageObject*>(obj.get()))
          img->SetPictureImage(std::move(*image));
        return obj;
      }
      if (error) *error = image.Error();
      break;
    }
    default: {
      const TWPPictureFormat f = SniffPictureFormat(bytes);
      type = PictureDataType(f);
      if (type.empty()) type = "WMF";
      ext = "." + type;
      break;
    }
  }
  std::shared_ptr<TWPObject> obj(CreateObjectForExtension(ext));
  if (!obj) obj = std::shared_ptr<TWPObject>(CreateObjectForExtension(".BMP"));
  if (!obj) return nullptr;
  std::string why;
  if (!obj->LoadData(type, bytes, &why)) {
    obj->KeepData(type, bytes);
    if (error) *error = why;
  }
  return obj;
}

void TWPRTFReader::EndPicture(bool nalvet) {
  if (pic_.TooLarge) {
    Incomplete("a picture is larger than the reader takes; it was left out");
    pic_ = TPicture{};
    return;
  }
  if (pic_.Truncated) {
    Incomplete("the file ends inside the data of a picture; the picture was left out");
    pic_ = TPicture{};
    return;
  }
  if (nalvet) {
    TWPByteSpan record(reinterpret_cast<const uint8_t*>(pic_.Data.data()), pic_.Data.size());
    TWPObjectReadResult r = ReadStoredObject(record);
    pic_.Data.clear();
    if (!r.Ok()) {
      Incomplete("a stored object could not be read: " + r.Error);
      return;
    }
    std::shared_ptr<TWPObject> obj(std::move(r.Object));
    // An object read before (same name, same stored form) is shared, not copied.
    if (!obj->ObjName.empty()) {
      auto& same = namedObjects_[obj->ObjName];
      const TWPBytes form = SaveStoredObject(*obj);
      for (int32_t id : same)
        if (TTextObj* existing = Engine->ObjectRefs.Ref(id);
            existing && existing->Obj && SaveStoredObject(*existing->Obj) == form) {
          obj = existing->Obj;
          break;
        }
    }
    if (place_.TagGiven) obj->ObjTag = place_.Tag;
    if (auto* img = dynamic_cast<TWPOImageObject*>(obj.get());
        img && !img->StreamName.empty() && img->Picture().Empty())
      img->LoadLinkedPicture(BasePath, nullptr);
    TTextObj* ref = PlaceObject(obj);
    if (ref && !obj->ObjName.empty()) {
      auto& same = namedObjects_[obj->ObjName];
      if (same.size() < 8) same.push_back(ref->Id);
    }
    ApplyPlace(ref);
    // The object's RTF form may follow: it is the same object.
    afterNalvet_ =
        place_.PictFollows || (!place_.PictGiven && dynamic_cast<TWPOImageObject*>(obj.get()));
    place_ = TObjectPlace{};
    return;
  }
  if (afterNalvet_) {
    afterNalvet_ = false;
    pic_ = TPicture{};
    return;
  }
  if (pic_.Data.empty() && pic_.Kind == rpkNone) return;
  std::string why;
  std::shared_ptr<TWPObject> obj = MakePicture(pic_, &why);
  if (!obj) {
    Incomplete("a picture could not be read: " + why);
    return;
  }
  const int64_t w = RtfScaledGoal(pic_.GoalW, pic_.ScaleX);
  const int64_t h = RtfScaledGoal(pic_.GoalH, pic_.ScaleY);
  if (w > 0) obj->SetWidthTW(static_cast<int32_t>(w));
  if (h > 0) obj->SetHeightTW(static_cast<int32_t>(h));
  obj->TakeNaturalSize();
  // A picture that came in RTF form alone goes back in that form.
  obj->WriteRTFMode = wobOnlyRTF;
  ApplyPlace(PlaceObject(obj));
  place_ = TObjectPlace{};
  pic_ = TPicture{};
}

void TWPRTFReader::ApplyPlace(TTextObj* ref) {
  if (!ref) return;
  ref->ObjType = place_.ObjType;
  ref->RelX = place_.RelX;
  ref->RelY = place_.RelY;
  ref->Wrap = place_.Wrap;
  if (place_.Width > 0) ref->WidthTW = place_.Width;
  if (place_.Height > 0) ref->HeightTW = place_.Height;
}

void TWPRTFReader::InsertPictureFile(const std::u32string& name, int64_t width, int64_t height) {
  const std::string file = Utf8(Trim(name));
  if (file.empty() || IsNetworkName(file)) return;
  std::filesystem::path path(file);
  if (path.is_relative() && !BasePath.empty()) path = BasePath / path;
  std::string why;
  std::unique_ptr<TWPObject> obj = CreateObjectForFile(path, true, &why);
  if (!obj) return;
  if (width > 0) obj->SetWidthTW(static_cast<int32_t>(width));
  if (height > 0) obj->SetHeightTW(static_cast<int32_t>(height));
  PlaceObject(std::shared_ptr<TWPObject>(std::move(obj)));
}

// ---------------------------------------------------------------------------
// Tables

// The left and right indents of a table whose rows span `span` twips from the
// row definition's left edge, placed by the row's alignment.
static void TableIndents(const TWPRtfRowDef& row, int64_t span, int32_t textWidth, int32_t& left,
                         int32_t& right) {
  constexpr int64_t kMax = TWPRTFReader::kMaxTwips;
  int64_t l = row.Left;
  span = std::max<int64_t>(0, span);
  const int64_t free = std::max<int64_t>(0, textWidth - span);
  if (row.Alignment == 1) l += free / 2;
  if (row.Alignment == 2) l += free;
  // Edges far off the page give indents no larger than given ones can be.
  right = static_cast<int32_t>(std::clamp<int64_t>(int64_t{textWidth} - l - span, -kMax, kMax));
  left = static_cast<int32_t>(std::clamp<int64_t>(l, -kMax, kMax));
}

int32_t TWPRTFReader::EnsureTable() {
  if (tableNr_) return tableNr_;
  int32_t left, right;
  if (pendingTable_.Given) {
    left = pendingTable_.Left;
    right = pendingTable_.Right;
  } else {
    TableIndents(row_, int64_t{row_.LargestEdge()} - row_.Left, TextWidth(), left, right);
  }
  tableNr_ = AddTable(*Engine, Utf8(pendingTable_.Name), "", left, right, 0);
  return tableNr_;
}

void TWPRTFReader::ApplyCellLook(TParagraph* p, const TWPRtfCellDef* def, bool continued) {
  p->Flags &= ~(pfCellVCenter | pfCellVBottom);
  TWPCell& c = Engine->GetCell(p);
  c.RowSpan = 0;
  c.Covered = false;
  c.MergeCount = 0;
  if (!def) {
    p->Border = TWPBorder{};
    p->ParColor = 0;
    p->ParShading = 0;
    return;
  }
  if (def->VertAlign == 1) p->Flags |= pfCellVCenter;
  if (def->VertAlign == 2) p->Flags |= pfCellVBottom;
  p->Border = def->Border;
  p->ParColor = def->ShadingColor;
  p->ParShading = def->ShadingGiven || def->ShadingColorGiven ? def->Shading : 0;
  // A cell that continues the row looks like the last cell but joins nothing.
  if (continued) return;
  // Marks only; SetRowSpans counts the rows once all are read.
  c.RowSpan = def->VMergeFirst ? 1 : 0;
  c.Covered = def->VMergeCovered;
  c.MergeCount = def->Span;
}

void TWPRTFReader::EndCell() {
  const uint16_t d = St().Dest;
  if ((d != rdBody && d != rdHeader && d != rdFooter && d != rdField) || !target_.Par) return;
  FlushPending();
  TParagraph* p = target_.Par;
  CopyTemplate(p);
  // Rows nested in this cell: tab stops at their edges, inside the cell's width.
  int32_t cellWidth = 0;
  if (const TWPRtfCellDef* def = row_.Cell(cellIndex_)) {
    const int32_t before = cellIndex_ > 0 ? row_.Cell(cellIndex_ - 1)->Edge : row_.Left;
    cellWidth = std::max(0, def->Edge - before - 2 * row_.Gap - kCellPadding - kCellTextGap);
  }
  FinishNested(p, cellWidth);
  // A row belongs to one table: cells of another one start a new row.
  const int32_t table = EnsureTable();
  if (cellIndex_ > 0 && lastCell_ && lastCell_->Cell && lastCell_->Cell->TableNr != table) {
    // The definition read since is the new table's: the old row keeps its widths.
    rowRedo_ = false;
    CloseRow();
  }
  // Our own tables say their width; other tables are measured by their widest row.
  int64_t width = 0;
  if (pendingTable_.Given)
    width = std::max(0, TextWidth() - pendingTable_.Left - pendingTable_.Right);
  const int32_t share = row_.Share(cellIndex_, usedShare_, width);
  // A cell beyond the row's edges: the row's widths are settled at its end.
  if (cellIndex_ >= row_.CellCount()) rowRedo_ = true;
  p->Flags |= pfCell | pfCellNext;
  if (cellIndex_ > 0 && lastCell_ && lastCell_ == p->Prev())
    p->Flags |= pfCellPrev;
  else
    p->Flags &= ~pfCellPrev;
  ApplyCellLook(p, row_.Cell(cellIndex_), false);
  TWPCell& c = Engine->GetCell(p);
  c.TableNr = table;
  c.Width = static_cast<uint8_t>(std::clamp(share, 1, 255));
  c.Left = static_cast<uint8_t>(std::clamp(usedShare_, 0, 255));
  c.CellName = Utf8(cellName_);
  c.CellCommand = Utf8(cellComment_);
  c.CellFormat = cellFrame_;
  cellName_.clear();
  cellComment_.clear();
  cellFrame_ = 0;
  usedShare_ = std::min(255, usedShare_ + share);
  lastCell_ = p;
  ++cellIndex_;
  EndParagraph(2);
}

void TWPRTFReader::EndRow() {
  const uint16_t d = St().Dest;
  if (d != rdBody && d != rdHeader && d != rdFooter && d != rdField) return;
  CloseRow();
}

void TWPRTFReader::CloseRow() {
  if (lastCell_ && cellIndex_ > 0) {
    lastCell_->Flags &= ~pfCellNext;
    if (rowRedo_) SettleRow();
  }
  rowRedo_ = false;
  cellIndex_ = 0;
  usedShare_ = 0;
}

void TWPRTFReader::SettleRow() {
  // The row's cells, from its last one back.
  std::vector<TParagraph*> cells(static_cast<size_t>(cellIndex_));
  TParagraph* p = lastCell_;
  for (size_t i = cells.size(); i-- > 0;) {
    if (!p || !p->IsCell() || !p->Cell) return;
    cells[i] = p;
    if (i > 0 && !(p->Flags & pfCellPrev)) return;
    p = p->Prev();
  }
  const int32_t n = cellIndex_;
  const std::vector<int64_t> edges = row_.ContinuedEdges(n);
  int64_t span = 0;
  if (pendingTable_.Given)
    span = std::max(0, TextWidth() - pendingTable_.Left - pendingTable_.Right);
  else if (!edges.empty())
    span = std::max<int64_t>(edges.back(), row_.LargestEdge()) - row_.Left;
  int32_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TWPRtfCellDef* def = row_.Cell(i);
    int32_t share;
    if (edges.empty()) {
      // No edge at all: the cells share the row.
      share = kFullCellWidth / n + (i < kFullCellWidth % n ? 1 : 0);
    } else if (def && def->Share > 0) {
      share = def->Share;
    } else {
      share = TWPRtfRowDef::EdgeShare(edges[static_cast<size_t>(i)], row_.Left, span, used);
    }
    TParagraph* cell = cells[static_cast<size_t>(i)];
    TWPCell c = *cell->Cell;
    ApplyCellLook(cell, def ? def : row_.Cell(row_.CellCount() - 1), !def);
    cell->Cell->CellName = c.CellName;
    cell->Cell->CellCommand = c.CellCommand;
    cell->Cell->CellFormat = c.CellFormat;
    cell->Cell->Left = static_cast<uint8_t>(std::clamp(used, 0, 255));
    cell->Cell->Width = static_cast<uint8_t>(std::clamp(share, 1, 255));
    used = std::min(255, used + share);
  }
  // The first row of a table read from other programs gives the table its width;
  // cells continuing the row widen it up to the text width.
  TParagraph* before = cells.front()->Prev();
  const bool firstRow = !before || !before->IsCell() || !before->Cell ||
                        before->Cell->TableNr != cells.front()->Cell->TableNr;
  auto* table = static_cast<TWPTable*>(Engine->Tables.Find(cells.front()->Cell->TableNr));
  if (firstRow && table && !pendingTable_.Given && !edges.empty()) {
    int32_t left, right;
    TableIndents(row_, span, TextWidth(), left, right);
    table->LeftIndent = left;
    table->RightIndent = std::max(right, std::min(0, table->RightIndent));
  }
}

TWPRtfRowDef& TWPRTFReader::RowDefTarget() {
  const TWPRtfGroupState& s = St();
  if (!s.NestProps && s.TableLevel < 2) return row_;
  return NestedPromoted() ? row_ : nestRow_;
}

bool TWPRTFReader::NestedPromoted() {
  if (nestMode_ == kNestUndecided) {
    // A nested row stands in a cell when a table of the first level is open
    // around it; otherwise (a table that only other programs' frames nest) it
    // is an ordinary table.
    const bool inCell =
        outerRowOpen_ || cellIndex_ > 0 || (nested_.Par() && nested_.Par() == target_.Par);
    nestMode_ = inCell ? kNestInCell : kNestPromoted;
  }
  return nestMode_ == kNestPromoted;
}

void TWPRTFReader::NestCell() {
  const uint16_t d = St().Dest;
  if ((d != rdBody && d != rdHeader && d != rdFooter && d != rdField) || !target_.Par) return;
  if (NestedPromoted()) {
    // Its definition follows the cells: the row is settled at \nestrow.
    EndCell();
    rowRedo_ = true;
    return;
  }
  FlushPending();
  if (nested_.Par() != target_.Par) nested_.Reset(target_.Par);
  nested_.CellEnded(St().TableLevel, target_.Par->Length());
  StoreChar(U'\t');
}

void TWPRTFReader::NestRow() {
  const uint16_t d = St().Dest;
  if ((d != rdBody && d != rdHeader && d != rdFooter && d != rdField) || !target_.Par) return;
  if (nestMode_ == kNestPromoted) {
    EndRow();
  } else if (nestMode_ == kNestInCell && nested_.Par() == target_.Par) {
    FlushPending();
    TParagraph* p = target_.Par;
    const int32_t last = nested_.RowEnded(St().TableLevel, nestRow_, p->Length());
    if (last >= 0) {
      p->ReplaceChar(last, U'\n', p->AttrIndex(last));
    } else {
      StoreChar(10);
      FlushPending();
    }
    nested_.RowBreakAt(p->Length() - 1);
  }
  nestMode_ = kNestUndecided;
}

void TWPRTFReader::FinishNested(TParagraph* p, int32_t cellWidth) {
  // A nested row left open ends with the cell that holds it.
  if (nestMode_ == kNestInCell) nestMode_ = kNestUndecided;
  if (!p || nested_.Par() != p) return;
  std::vector<int32_t> stops;
  nested_.Finish(*p, cellWidth, stops);
  TTextHeader& h = Engine->Header();
  h.NoTabRounding = true;
  // The nested edges count from where the cell's text starts.
  for (int32_t x : stops) p->TabSet.Add(h.AddTab(x + kCellPadding, 0));
  h.NoTabRounding = false;
}

// ---------------------------------------------------------------------------
// After the last byte

void TWPRTFReader::DropUnusedFonts() {
  TTextHeader& h = Engine->Header();
  for (int i = 0; i < kMaxFonts; ++i) {
    if (!slotAdded_[static_cast<size_t>(i)] || slotUsed_[static_cast<size_t>(i)]) continue;
    TWPFontSlot& slot = h.FontSlot(i);
    slot.Name.clear();
    slot.Charset = -1;
    slot.Family = 0;
  }
}

void TWPRTFReader::DropLoneBookmarkEnds() {
  // Ends of bookmarks alone in the paragraph after a final row are left out: the
  // bookmarks run to the end, as the writer closes open bookmarks there.
  TParagraph* last = target_.Par;
  if (!last || !target_.CreatedByCell || target_.Chain->Count() <= 1) return;
  bool onlyEnds = true;
  for (int32_t i = 0; i < last->Length() && onlyEnds; ++i)
    onlyEnds = last->Char(i) == kObjEnd && (last->Attr(i).Style & afsIsObject);
  if (onlyEnds) EraseText(*Engine, last, 0, last->Length());
}

void TWPRTFReader::FinishRead() {
  FlushDecoder();
  while (!fields_.empty()) EndField();
  while (!savedTargets_.empty()) EndHeaderFooter();
  FlushPending();
  SettleNumberText(target_.Par);
  if (stack_.Overflowed())
    Repaired("groups are nested deeper than " + std::to_string(TWPRtfGroupStack::kMaxDepth) +
             " levels; formatting inside them may be wrong");
  FinishNested(target_.Par, 0);
  CloseRow();
  DropLoneBookmarkEnds();
  TParagraph* last = target_.Par;
  if (last && target_.CreatedByCell && last->Empty() && target_.Chain->Count() > 1) {
    // The paragraph a final \cell opened holds nothing: it is no part of the text.
    target_.Chain->EraseRange(last->SeqNr, 1);
    last = nullptr;
  }
  if (last && last->Empty() && !docClosed_) last->SetEndAttrIndex(AttrIndex());
  TWPParagraphChain& body = Engine->Active();
  for (int32_t i = 0; i < body.Count(); ++i) {
    TParagraph* p = body.At(i);
    p->IndentRight = std::max(0, p->IndentRight);
    p->MarkReformat();
    p->Shrink();
  }
  SettleFirstPageHeaders();
  TranslateStyles();
  DropUnusedFonts();
  Renumber(body, Engine->NumberStyles);
  SetRowSpans(body);
  for (int32_t i = 0; i < Engine->HeaderFooters().Count(); ++i) {
    Renumber(Engine->HeaderFooters().Item(i)->Chain(), Engine->NumberStyles);
    SetRowSpans(Engine->HeaderFooters().Item(i)->Chain());
  }
  WritePageValues();
}

}  // namespace lumaro
