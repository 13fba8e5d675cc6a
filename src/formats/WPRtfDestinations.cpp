// The RTF reader's destinations: beginning and ending each destination group, the
// characters collected inside them, and what happens after the last byte. The
// groups themselves are in WPRtfDestinations_*.cpp and WpReader_*.cpp.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"
#include "model/WPTextObj.h"

namespace lumaro {

using wpreader::IsSymbolFontName;
using wpreader::Trim;
using wpreader::Utf8;

namespace {

// Texts are collected up to this many characters; the rest is dropped.
constexpr size_t kMaxDestText = 1u << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Beginning and ending destinations

void TWPRTFReader::BeginDestination(uint16_t dest, int32_t param) {
  // s is the state of the group that has just opened. An early return below leaves its Dest
  // unchanged, so the group keeps the enclosing destination or is skipped.
  TWPRtfGroupState& s = St();
  switch (dest) {
    case rdGroup:
      return;  // a container: the enclosing destination goes on
    case rdNumberText:
      // Number text is read only in the body, a header or a footer, and only while there is a
      // current paragraph; otherwise the whole group is skipped.
      if ((s.Dest != rdBody && s.Dest != rdHeader && s.Dest != rdFooter) || !target_.Par) {
        SkipGroup();
        return;
      }
      // Pending characters are flushed first, so the paragraph length taken as the start offset
      // includes them.
      FlushPending();
      SettleNumberText(target_.Par);  // a second number text in the same paragraph
      // The start is the paragraph's current length and the length stays 0 until EndDestination
      // measures it.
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
      // colorTableSeen_ stays set for the rest of the read, while the count and the RGB components
      // restart for each colour table.
      colorTableSeen_ = true;
      colorCount_ = 0;
      red_ = green_ = blue_ = 0;
      break;
    case rdStyleSheet:
      // The depth marks which group holds the style sheet; EndDestination sets it back to -1.
      styleSheetDepth_ = stack_.Depth();
      styleEntryOpen_ = false;
      break;
    case rdInfoText:
      destText_.clear();
      // A negative param keeps the info name from before.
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
      // When BeginFootnote fails, the group does not become a footnote destination.
      if (!BeginFootnote()) return;
      break;
    case rdField:
      // A group that already owns a field destination starts no second field.
      if (s.DestOwner && s.Dest == rdField) return;  // one field per group
      fields_.push_back(TField{});
      // The recorded depth ties the field to the group that opened it.
      fields_.back().Depth = stack_.Depth();
      break;
    case rdFieldInst:
      // A field instruction with no open field is skipped whole.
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
      // The level is clamped to 1..9, so a param of 12 gives 9 and 0 gives 1.
      pn_.Level = std::clamp(param, 1, 9);
      break;
    case rdPicture:
      pic_ = TPicture{};
      // After a rdNalvet group, the placement read there is kept for the picture that follows.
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
  // Marking the group as the destination's owner is what lets a second \field in the same group be
  // ignored.
  s.Dest = dest;
  s.DestParam = param;
  s.DestOwner = true;
}

void TWPRTFReader::EndDestination(const TWPRtfGroupState& closing) {
  // The switch works on the closing group's own state, not on St().
  switch (closing.Dest) {
    case rdNumberText:
      FlushPending();
      // The length is measured only while still in the paragraph where the number text began. For
      // example, a start of 0 and a paragraph length now of 3 give a length of 3.
      if (numberText_.Par == target_.Par && target_.Par)
        numberText_.Length = target_.Par->Length() - numberText_.Start;
      break;
    case rdPanose:
      // The panose bytes set the family only when the font entry has none yet.
      if (fontEntry_.Active && fontEntry_.Family == 0)
        fontEntry_.Family = FamilyOfPanose(destText_);
      break;
    case rdFontTable:
      // A final font entry without a trailing ';' is still stored.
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
      // The trimmed name is kept for the rdStaticVal group that follows, which stores it with
      // propType_.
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
      // Both the current group and its parent receive the number style; the parent may be null and
      // is then skipped.
      for (TWPRtfGroupState* g : {&St(), outer}) {
        if (!g) continue;
        g->Par.NumberStyle = nr;
        g->Par.NumberLevel = static_cast<uint8_t>(pn_.Level);
      }
      MarkStyleKey(-1, eaNumber);
      // The paragraph itself is changed only outside a style-sheet entry.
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
      // Surrounding double quotes are removed, so "\"a.png\"" becomes a.png.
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
      // The level number passed is index + 1, one-based.
      TWPRtfListTable::SplitLevelText(text, index + 1, def.TextB, def.TextA, usePrev);
      // UsePrev stays set when either the definition or the level text asks for it.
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
  // Only literal characters can end entries; an escaped ';' is kept as text.
  const bool literal = origin == kLiteral;
  switch (St().Dest) {
    case rdFontTable:
      if (literal && c == U';') {
        FontEntryEnd();
      } else if (fontEntry_.Active) {
        // Leading spaces of a font name are dropped and the name is capped at 255 characters.
        if (fontEntry_.Name.empty() && c == U' ') return;
        if (fontEntry_.Name.size() < 255) fontEntry_.Name.push_back(c);
      }
      return;
    case rdColorTable:
      // A colour entry ends at a literal ';'; its red, green and blue values are set elsewhere.
      if (literal && c == U';') ColorEntryEnd();
      return;
    case rdStyleSheet:
      // The first character that is not a blank or a ';' opens a style entry.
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
      // Instruction text is capped at kMaxDestText characters, and leading blanks are dropped.
      if (!fields_.empty() && fields_.back().Instr.size() < kMaxDestText) {
        if (fields_.back().Instr.empty() && (c == U' ' || c == U'\t')) return;
        fields_.back().Instr.push_back(c);
      }
      return;
    case rdFootnote:
      if (!footnoteStarted_) {
        // Blanks, a tab and the copy of the anchor before the text are no text.
        if ((c == U' ' && literal) || (c == U'\t' && origin == kWordChar)) return;
        // The anchor character is skipped once, and only when it appears in a group nested deeper
        // than the footnote.
        if (c == footnoteAnchor_ && stack_.Depth() > footnoteDepth_ && !anchorSkipped_) {
          anchorSkipped_ = true;
          return;
        }
        footnoteStarted_ = true;
      }
      if (destText_.size() < kMaxDestText) destText_.push_back(c);
      return;
    case rdLevelText:
      // The ';' after a level text is dropped and the text is capped at 100 characters.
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
// After the last byte

void TWPRTFReader::DropUnusedFonts() {
  TTextHeader& h = Engine->Header();
  for (int i = 0; i < kMaxFonts; ++i) {
    // Only font slots that this read added and never used are cleared.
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
  // This applies only when the last paragraph was opened by a cell and the chain holds more than
  // one paragraph.
  if (!last || !target_.CreatedByCell || target_.Chain->Count() <= 1) return;
  bool onlyEnds = true;
  // Every character must be an object end with afsIsObject set. An empty paragraph passes the
  // test, and EraseText is then called with a length of 0.
  for (int32_t i = 0; i < last->Length() && onlyEnds; ++i)
    onlyEnds = last->Char(i) == kObjEnd && (last->Attr(i).Style & afsIsObject);
  if (onlyEnds) EraseText(*Engine, last, 0, last->Length());
}

void TWPRTFReader::FinishRead() {
  // The decoder is flushed first, so its buffered bytes reach the text before any field or header
  // is closed.
  FlushDecoder();
  while (!fields_.empty()) EndField();
  while (!savedTargets_.empty()) EndHeaderFooter();
  // After open fields and headers or footers are closed, the text pending for the body is flushed.
  FlushPending();
  SettleNumberText(target_.Par);
  if (stack_.Overflowed())
    Repaired("groups are nested deeper than " + std::to_string(TWPRtfGroupStack::kMaxDepth) +
             " levels; formatting inside them may be wrong");
  FinishNested(target_.Par, 0);
  // The row is closed before the last paragraph is looked at, because closing it can change which
  // paragraph is last.
  CloseRow();
  DropLoneBookmarkEnds();
  TParagraph* last = target_.Par;
  if (last && target_.CreatedByCell && last->Empty() && target_.Chain->Count() > 1) {
    // The paragraph a final \cell opened holds nothing: it is no part of the text.
    target_.Chain->EraseRange(last->SeqNr, 1);
    last = nullptr;
  }
  // An empty last paragraph takes the current attributes as its end attributes, unless the
  // document was closed.
  if (last && last->Empty() && !docClosed_) last->SetEndAttrIndex(AttrIndex());
  TWPParagraphChain& body = Engine->Active();
  for (int32_t i = 0; i < body.Count(); ++i) {
    TParagraph* p = body.At(i);
    // Negative right indents are clamped to 0.
    p->IndentRight = std::max(0, p->IndentRight);
    p->MarkReformat();
    p->Shrink();
  }
  SettleFirstPageHeaders();
  TranslateStyles();
  DropUnusedFonts();
  Renumber(body, Engine->NumberStyles);
  SetRowSpans(body);
  // Numbering and row spans are also settled in each header and footer chain.
  for (int32_t i = 0; i < Engine->HeaderFooters().Count(); ++i) {
    Renumber(Engine->HeaderFooters().Item(i)->Chain(), Engine->NumberStyles);
    SetRowSpans(Engine->HeaderFooters().Item(i)->Chain());
  }
  WritePageValues();
}

}  // namespace lumaro
