// The RTF reader's paragraph properties: borders, indents, spacing, tabs, flags
// and list numbering.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"

namespace lumaro {

using wpreader::Clamp32;

// ---------------------------------------------------------------------------
// Paragraph properties

TWPBorder* TWPRTFReader::BorderTarget() {
  // -2 sends border words nowhere, so they are dropped; a cell index (0 or more) sends them to the
  // pending cell of the row definition that row words change; otherwise they go to the group's
  // paragraph format.
  const int16_t cell = St().BorderCell;
  if (cell == -2) return nullptr;
  if (cell >= 0) return &RowDefTarget().Pending().Border;
  return &St().Par.Border;
}

void TWPRTFReader::ApplyBorder(int64_t kind) {
  constexpr uint8_t kSides[5] = {0, brdTop, brdLeft, brdBottom, brdRight};
  constexpr uint8_t kAllSides = brdTop | brdLeft | brdBottom | brdRight;
  // Box and side words always address the paragraph, which ends any cell border choice; the style
  // words (5 and above) go to whichever target the last box or side word chose.
  if (kind == 0 || (kind >= 1 && kind <= 4)) St().BorderCell = -1;
  TWPBorder* b = BorderTarget();
  if (!b) return;
  switch (kind) {
    case 0:
      b->Lines |= brdPresent | brdBox | kAllSides;
      // Side 0 means all sides, so a later border colour goes to all four and kind 11 clears the
      // whole box.
      St().BorderSide = 0;
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      // kind 1..4 picks top, left, bottom, right through kSides; the side is kept so colour and
      // kind 11 apply to it alone.
      b->Lines |= brdPresent | kSides[kind];
      St().BorderSide = static_cast<uint8_t>(kind);
      break;
    case 5:
      b->Lines |= brdDouble;
      break;
    case 6:
      b->Kind |= 1;
      break;
    case 9:
      b->Kind |= 1u << 6;
      break;
    case 10:
      b->Kind |= 2;
      break;
    case 11: {
      const uint8_t side = St().BorderSide;
      // Example: after kind 2 (left) then kind 11, only the left line is cleared; if left was the
      // only line, the check below also drops brdPresent.
      if (side >= 1 && side <= 4)
        b->Lines &= static_cast<uint8_t>(~kSides[side]);
      else
        b->Lines &= static_cast<uint8_t>(~(kAllSides | brdBox));
      if (!(b->Lines & (kAllSides | brdBox))) b->Lines &= static_cast<uint8_t>(~brdPresent);
      break;
    }
    case 12:
      b->Kind |= 4;
      break;
    default:
      break;
  }
  // Every border word marks the border lines key, even one that found no target and changed
  // nothing.
  MarkStyleKey(-1, eaBrdLines);
}

void TWPRTFReader::ApplyParProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  TWPParFormat& p = s.Par;
  const bool on = param != 0;
  auto flag = [&](TParFlags f, bool set) {
    if (set)
      p.Flags |= f;
    else
      p.Flags &= ~f;
  };
  switch (prop) {
    case rpPard: {
      // Paragraph flags stay (a paragraph end clears them); the identifier and
      // the outline level start again like every other value.
      const TParFlags keep = p.Flags & ~pfMultSpace;
      // Resets every value the file can give, keeping only the flags; the group state below is
      // reset too, so a later tab, border or list word starts fresh.
      p = TWPParFormat{};
      p.Flags = keep;
      s.InTable = false;
      s.TableLevel = 0;
      s.TabsGiven = false;
      s.TabKind = 0;
      s.BorderSide = 0;
      s.BorderCell = -1;
      s.ShadingGiven = s.ShadingColorGiven = false;
      s.ListOverride = 0;
      s.ListLevel = -1;
      // A paragraph the last \cell opened becomes a paragraph of its own.
      target_.CreatedByCell = false;
      break;
    }
    case rpIndentLeft:
      // The left indent cannot go negative (a negative value becomes 0), while the right and
      // first-line indents keep their sign.
      p.IndentLeft = Clamp32(param, 0, kMaxTwips);
      MarkStyleKey(-1, eaIndentLeft);
      break;
    case rpIndentRight:
      p.IndentRight = Clamp32(param, -kMaxTwips, kMaxTwips);
      MarkStyleKey(-1, eaIndentRight);
      break;
    case rpIndentFirst:
      p.IndentFirst = Clamp32(param, -kMaxTwips, kMaxTwips);
      MarkStyleKey(-1, eaIndentFirst);
      break;
    case rpSpaceBefore:
      p.SpaceBefore = Clamp32(param, 0, kMaxTwips);
      MarkStyleKey(-1, eaSpaceBefore);
      break;
    case rpSpaceAfter:
      p.SpaceAfter = Clamp32(param, 0, kMaxTwips);
      MarkStyleKey(-1, eaSpaceAfter);
      break;
    case rpLineSpacing:
      p.SpaceBetween = Clamp32(param, -kMaxTwips, kMaxTwips);
      // An absolute spacing clears the multiple flag, so a multiple word must come after it to
      // take effect.
      p.Flags &= ~pfMultSpace;
      MarkStyleKey(-1, eaSpaceBetween);
      break;
    case rpLineMultiple:
      flag(pfMultSpace, on);
      MarkStyleKey(-1, eaMultSpaceBetween);
      break;
    case rpAlign:
      // Alignment values above 3 become 3.
      p.Alignment = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 3));
      MarkStyleKey(-1, eaAlign);
      break;
    case rpKeepNext:
      flag(pfKeepNext, true);
      MarkStyleKey(-1, eaKeepWithNext);
      break;
    case rpKeep:
      // Keep-together is ignored inside a table, but the style key is still marked.
      if (!s.InTable) flag(pfKeep, true);
      MarkStyleKey(-1, eaKeepTogther);
      break;
    case rpTabKind:
      s.TabKind = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 3));
      break;
    case rpTabPos: {
      // The first tab position in the group replaces the inherited tab set; later ones add to it
      // until a \pard clears TabsGiven.
      if (!s.TabsGiven) {
        p.TabSet = TWPTabSet{};
        s.TabsGiven = true;
      }
      // Positions of zero, below zero or beyond kMaxTwips are dropped, but the tab kind is still
      // reset below.
      if (param > 0 && param <= kMaxTwips) {
        TTextHeader& h = Engine->Header();
        // Rounding is switched off only around this AddTab, so the header stores the exact twips
        // position; the returned slot index is what the tab set holds.
        h.NoTabRounding = true;
        const int slot = h.AddTab(static_cast<int32_t>(param), s.TabKind);
        h.NoTabRounding = false;
        p.TabSet.Add(slot);
      }
      // A tab kind applies only to the next tab position.
      s.TabKind = 0;
      MarkStyleKey(-1, eaTabs);
      break;
    }
    case rpDefaultTab:
      if (param > 0 && param <= kMaxTwips &&
          !(Engine->Header().LoadOptions & loIgnoreDefaultTabstop))
        Engine->Header().SetDefaultTabstop(static_cast<int32_t>(param));
      // A document value, not a paragraph one, so it returns without SyncParagraph; the load
      // option can make it ignored.
      return;
    case rpBorder:
      ApplyBorder(param);
      break;
    case rpBorderWidth:
      if (TWPBorder* b = BorderTarget())
        b->Width = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 255));
      MarkStyleKey(-1, eaBrdWidth);
      break;
    case rpBorderSpace:
      if (TWPBorder* b = BorderTarget())
        b->Space = static_cast<uint8_t>(std::clamp<int64_t>(param / 20, 0, 255));
      MarkStyleKey(-1, eaBrdSpace);
      break;
    case rpBorderColor:
      if (TWPBorder* b = BorderTarget()) {
        const uint8_t c = MapColor(param);
        // The colour goes to the side last named; after a box word or no side word, it goes to all
        // four.
        switch (s.BorderSide) {
          case 1:
            b->ColorTop = c;
            break;
          case 2:
            b->ColorLeft = c;
            break;
          case 3:
            b->ColorBottom = c;
            break;
          case 4:
            b->ColorRight = c;
            break;
          default:
            b->ColorTop = b->ColorLeft = b->ColorBottom = b->ColorRight = c;
            break;
        }
      }
      MarkStyleKey(-1, eaBrdColor);
      break;
    case rpBorderBetween:
      return;
    case rpShading:
      // The parameter is read in hundredths: 2500 gives 100 - 25 = 75, and 10000 or more gives 0.
      p.ParShading = static_cast<uint8_t>(std::clamp<int64_t>(100 - param / 100, 0, 100));
      s.ShadingGiven = true;
      MarkStyleKey(-1, eaShading);
      break;
    case rpShadingBack:
    case rpShadingFore: {
      const uint8_t c = MapColor(param);
      // The background colour wins over a pattern colour; the first real colour
      // given wins over white and automatic.
      const bool back = prop == rpShadingBack;
      // A background colour replaces the current colour unless a background was already given
      // whose colour is not empty; a pattern colour is taken only when no background was given and
      // the current colour is empty. Either way, without a shading word the shading becomes 100.
      if (back ? (!s.ShadingColorGiven || IsEmptyShading(p.ParColor))
               : (!s.ShadingColorGiven && IsEmptyShading(p.ParColor))) {
        p.ParColor = c;
        if (!s.ShadingGiven) p.ParShading = 100;
      }
      if (back) s.ShadingColorGiven = true;
      MarkStyleKey(-1, eaColor);
      break;
    }
    case rpStyle:
      // Inside a style sheet entry the word makes the entry a paragraph style with that number
      // instead of changing the paragraph.
      if (styleEntryOpen_) {
        styleEntry_.Kind = TWPRtfStyleKind::kParagraph;
        styleEntry_.Number = Clamp32(param, 0);
        return;
      }
      p.StyleNr = Clamp32(param, 0);
      break;
    case rpPar:
      // Paragraph and section ends return without SyncParagraph; EndParagraph does the rest.
      EndParagraph(0);
      return;
    case rpPage:
    case rpSect:
      EndParagraph(1);
      return;
    case rpPageBreakBefore:
      flag(pfPageBreak, on);
      break;
    case rpParId:
      p.ParId = Clamp32(param);
      break;
    case rpNumberStyleNr:
      // In a pn destination the number belongs to the numbering definition, not to the paragraph.
      if (s.Dest == rdPn) {
        pn_.Id = Clamp32(param, 0);  // the writer's number for the style
        return;
      }
      p.NumberStyle = Clamp32(param);
      break;
    case rpOutlineLevel:
      p.OutlineLevel = Clamp32(param, -1000, 1000);
      break;
    case rpParHidden:
      flag(pfHidden, on);
      break;
    case rpParNoWrap:
      flag(pfNoWordWrap, on);
      break;
    case rpParFlag:
      switch (param) {
        case 1:
          flag(pfNoParLines, true);
          break;
        case 2:
          flag(pfProtected, true);
          break;
        case 3:
          flag(pfMergeStart, true);
          break;
        case 4:
          flag(pfMergeEnd, true);
          break;
        default:
          break;
      }
      break;
    case rpToc:
    case rpFormatted:
    case rpLineWidth:
    case rpLinePage:
    default:
      return;
  }
  // Every case that changed the paragraph format reaches this call; the early returns above skip
  // it.
  SyncParagraph();
}

// ---------------------------------------------------------------------------
// Numbering properties

void TWPRTFReader::ApplyNumberingProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  const uint16_t d = s.Dest;
  // Definition words take effect only in these destinations; elsewhere most of them are ignored.
  const bool inDef = d == rdPn || d == rdPnSecLvl || d == rdListLevel;
  switch (prop) {
    case rpPnLevel:
      if (inDef) pn_.Level = Clamp32(param, 0, 9);
      return;
    case rpPnLevelBody:
      if (inDef) pn_.Level = 0;
      return;
    case rpPnKind: {
      static constexpr TWPNumberStyle kKinds[7] = {wp_1, wp_bullet, wp_1, wp_lg_a,
                                                   wp_a, wp_lg_i,   wp_i};
      // The parameter, clamped to 0..6, indexes kKinds; 0 and 2 both give wp_1, and 1 (bullet)
      // also sets the level to 0.
      if (inDef) pn_.Kind = kKinds[std::clamp<int64_t>(param, 0, 6)];
      if (inDef && param == 1) pn_.Level = 0;
      return;
    }
    case rpPnIndent:
    case rpLevelIndent:
      // The sign is dropped: -360 and 360 both give an indent of 360.
      if (inDef)
        pn_.Indent =
            Clamp32(std::abs(std::clamp<int64_t>(param, -kMaxTwips, kMaxTwips)), 0, kMaxTwips);
      return;
    case rpPnFont: {
      auto it = fonts_.find(param);
      // An unknown font number is ignored; a known one gives its name and marks its document slot
      // as used.
      if (inDef && it != fonts_.end()) {
        pn_.Font = Engine->Header().Font(it->second.DocIndex).Name;
        slotUsed_[static_cast<size_t>(it->second.DocIndex)] = true;
      }
      return;
    }
    case rpPnFontSize:
      // Halved: 24 gives 12, and results above 255 become 255.
      if (inDef) pn_.Size = Clamp32(param / 2, 0, 255);
      return;
    case rpPnPrev:
    case rpLevelPrev:
      if (inDef) pn_.UsePrev = param != 0;
      return;
    case rpListId:
      if (d == rdList) {
        lists_.SetListId(param);
      } else if (d == rdListOverride) {
        overrideListId_ = param;
      }
      return;
    case rpLevelNfc:
      if (d == rdListLevel) {
        // Values not listed, including 0, give wp_1.
        switch (param) {
          case 1:
            pn_.Kind = wp_lg_i;
            break;
          case 2:
            pn_.Kind = wp_i;
            break;
          case 3:
            pn_.Kind = wp_lg_a;
            break;
          case 4:
            pn_.Kind = wp_a;
            break;
          case 23:
            pn_.Kind = wp_bullet;
            break;
          case 255:
            pn_.Kind = wp_none;
            break;
          default:
            pn_.Kind = wp_1;
            break;
        }
      }
      return;
    case rpLevelJc:
      return;
    case rpListOverrideNr:
      // In a list override table the number belongs to the override entry; elsewhere it selects
      // the paragraph's list.
      if (d == rdListOverride) {
        overrideNr_ = param;
        return;
      }
      s.ListOverride = Clamp32(param, 0);
      ResolveListNumbering();
      return;
    case rpListLevelNr:
      // Both the list and the level word call ResolveListNumbering, so the pair resolves whichever
      // order the file gives them in.
      s.ListLevel = Clamp32(param, 0, 8);
      ResolveListNumbering();
      return;
    case rpNumberLevel:
      s.Par.NumberLevel = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 15));
      SyncParagraph();
      return;
    default:
      return;
  }
}

void TWPRTFReader::ResolveListNumbering() {
  TWPRtfGroupState& s = St();
  // Nothing happens without a list override; a level not given (-1) is taken as 0.
  if (s.ListOverride <= 0) return;
  int32_t level = 0;
  const int32_t nr =
      lists_.StyleForList(*Engine, s.ListOverride, std::max(0, s.ListLevel), level,
                          (Engine->Header().LoadOptions & loIgnoreOutlineStyles) != 0);
  // A result of 0 means no style was found, and the paragraph keeps its numbering.
  if (nr == 0) return;
  s.Par.NumberStyle = nr;
  s.Par.NumberLevel = static_cast<uint8_t>(level);
  MarkStyleKey(-1, eaNumber);
  SyncParagraph();
}

}  // namespace lumaro
