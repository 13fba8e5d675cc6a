// Shared model definitions: character attribute record and its style bits, the
// attribute change mask, paragraph enumerations and flags, header option sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lumaro {

// ---------------------------------------------------------------------------
// Character style bits (WrtStyle). The constants are set members used as masks:
// `attr.Style |= afsBold`. Bit positions are fixed: stored files carry them.
using WrtStyle = uint32_t;

inline constexpr WrtStyle afsBold = 1u << 0;
inline constexpr WrtStyle afsItalic = 1u << 1;
inline constexpr WrtStyle afsHyperLink = 1u << 2;
inline constexpr WrtStyle afsSuper = 1u << 3;
inline constexpr WrtStyle afsSub = 1u << 4;
inline constexpr WrtStyle afsProtected = 1u << 5;
inline constexpr WrtStyle afsIsFootnote = 1u << 6;
inline constexpr WrtStyle afsIsInsertpoint = 1u << 7;
inline constexpr WrtStyle afsAutomatic = 1u << 8;
inline constexpr WrtStyle afsUnderline = 1u << 9;
inline constexpr WrtStyle afsStrikeOut = 1u << 10;
inline constexpr WrtStyle afsHidden = 1u << 11;
inline constexpr WrtStyle afsIsRTFCode = 1u << 12;
inline constexpr WrtStyle afsDelete = 1u << 13;
inline constexpr WrtStyle afsUserdefined = 1u << 14;
inline constexpr WrtStyle afsBookmark = 1u << 15;
inline constexpr WrtStyle afsMisSpelled = 1u << 16;
inline constexpr WrtStyle afsIsObject = 1u << 17;
inline constexpr WrtStyle afsHyphen = 1u << 18;
inline constexpr WrtStyle afsWasChecked = 1u << 19;
inline constexpr WrtStyle afsHotStyle = 1u << 20;
inline constexpr WrtStyle afsParStyleBold = 1u << 21;
inline constexpr WrtStyle afsParStyleItalic = 1u << 22;
inline constexpr WrtStyle afsParStyleUnderline = 1u << 23;
inline constexpr WrtStyle afsParStyleFont = 1u << 24;
inline constexpr WrtStyle afsParStyleSize = 1u << 25;
inline constexpr WrtStyle afsParStyleColor = 1u << 26;
inline constexpr WrtStyle afsParStyleBGColor = 1u << 27;
inline constexpr WrtStyle afsDBCSOne = 1u << 28;
inline constexpr WrtStyle afsDBCSTwo = 1u << 29;

// The character attribute record: one per character, one per paragraph end mark,
// and the document's current attribute. Font and colours are indexes into the
// document header's tables. Measured widths, bases and heights are not part of
// the record: the layout keeps them per font (so equal records can be shared).
struct TAttr {
  WrtStyle Style = 0;
  int32_t Tag = 0;      // object / insert point / bookmark / footnote id, else user tag
  uint8_t Color = 0;    // text colour index (16-colour mode: low nibble text, high background)
  uint8_t BGColor = 0;  // background colour index (256-colour mode)
  uint8_t Font = 0;     // font table index
  uint8_t Size = 0;     // whole points 1..255; 0 = not set

  bool operator==(const TAttr&) const = default;
  bool Has(WrtStyle bits) const { return (Style & bits) != 0; }
};
using PTAttr = TAttr*;

struct TAttrHash {
  size_t operator()(const TAttr& a) const noexcept {
    uint64_t h = (static_cast<uint64_t>(a.Style) << 32) ^ static_cast<uint32_t>(a.Tag);
    h ^= (static_cast<uint64_t>(a.Color) | static_cast<uint64_t>(a.BGColor) << 8 |
          static_cast<uint64_t>(a.Font) << 16 | static_cast<uint64_t>(a.Size) << 24)
         << 7;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Attribute change mask: which parts of a source TAttr are applied to a target.
using TAttrChange = uint16_t;
inline constexpr TAttrChange acFont = 0x0001;
inline constexpr TAttrChange acSize = 0x0002;
inline constexpr TAttrChange acSizeInc = 0x0004;
inline constexpr TAttrChange acSizeDec = 0x0008;
inline constexpr TAttrChange acColor = 0x0010;
inline constexpr TAttrChange acBGColor = 0x0020;
inline constexpr TAttrChange acAddStyle = 0x0040;
inline constexpr TAttrChange acReplaceStyleAll = 0x0080;
inline constexpr TAttrChange acReplaceStyleNoHidden = 0x0100;
inline constexpr TAttrChange acReplaceStyleBasic = 0x0200;
inline constexpr TAttrChange acRemoveStyle = 0x0400;

// Applies `mask` of `source` to `target` with the fix-ups that keep the record
// consistent (explicit-style bits, superscript/subscript exclusion, tags).
// `wideColors` selects the 256-colour mode.
void ApplyAttrChange(TAttr& target, TAttrChange mask, const TAttr& source, bool wideColors);

// ---------------------------------------------------------------------------
enum TThreeState : uint8_t { tsIgnore, tsTRUE, tsFALSE };

enum TParAlign : uint8_t { paralLeft = 0, paralCenter = 1, paralRight = 2, paralBlock = 3 };
enum TParVertAlign : uint8_t { paralVertTop, paralVertCenter, paralVertBottom };

enum TWPUnit : uint8_t { UnitCm, UnitIn, UnitPt, UnitPix };

enum TWPMemoryFormat : uint8_t { fmRichText, fmPlainText };

// Paragraph flags (TParagraph::Flags), as masks.
using TParFlags = uint32_t;
inline constexpr TParFlags pfPageBreak = 1u << 0;
inline constexpr TParFlags pfProtected = 1u << 1;
inline constexpr TParFlags pfReformat = 1u << 2;
inline constexpr TParFlags pfMultSpace = 1u << 3;
inline constexpr TParFlags pfCellSelected = 1u << 5;
inline constexpr TParFlags pfKeep = 1u << 6;
inline constexpr TParFlags pfKeepNext = 1u << 7;
inline constexpr TParFlags pfNoWordWrap = 1u << 8;
inline constexpr TParFlags pfCellPrev = 1u << 9;
inline constexpr TParFlags pfCellNext = 1u << 10;
inline constexpr TParFlags pfCell = 1u << 11;
inline constexpr TParFlags pfOutline = 1u << 12;
inline constexpr TParFlags pfNoParLines = 1u << 13;
inline constexpr TParFlags pfMergeStart = 1u << 16;
inline constexpr TParFlags pfMergeEnd = 1u << 17;
inline constexpr TParFlags pfHidden = 1u << 18;
inline constexpr TParFlags pfCommentMark = 1u << 20;
inline constexpr TParFlags pfBookmarkMark = 1u << 24;
inline constexpr TParFlags pfCellVCenter = 1u << 25;
inline constexpr TParFlags pfCellVBottom = 1u << 26;
inline constexpr TParFlags pfOutlineHidden = 1u << 29;
inline constexpr TParFlags pfOutlineCollapsed = 1u << 30;

// Explicit paragraph attributes (TParagraph::ExplicitAttr), bit numbers; the key
// names are those of style definitions.
enum TWPExplicitAttr : uint8_t {
  eaIndentLeft,
  eaIndentRight,
  eaIndentFirst,
  eaSpaceBefore,
  eaMultSpaceBetween,
  eaSpaceBetween,
  eaSpaceAfter,
  eaBrdLines,
  eaBrdWidth,
  eaBrdColor,
  eaAlign,
  eaColor,
  eaShading,
  eaTabs,
  eaNumber,
  eaNumLevel,
  eaIsOutline,
  eaBrdSpace,
  eaKeepTogther,
  eaKeepWithNext,
  eaCount
};
const char* ExplicitAttrKey(TWPExplicitAttr bit);
inline constexpr uint32_t ExplicitBit(TWPExplicitAttr bit) {
  return 1u << bit;
}

// Line flags (TLine::LineFlags).
inline constexpr uint16_t lfTextChanged = 1u << 0;
inline constexpr uint16_t lfPageBreak = 1u << 1;
inline constexpr uint16_t lfPreservedBreak = 1u << 5;

// ---------------------------------------------------------------------------
// Header option sets, as masks over their bit order.
using TStoreOptions = uint32_t;
inline constexpr TStoreOptions soNoColorTableInRTF = 1u << 0;
inline constexpr TStoreOptions soNoPageFormatInRTF = 1u << 1;
inline constexpr TStoreOptions soHardLineBreaks = 1u << 2;
inline constexpr TStoreOptions soNoNULLChar = 1u << 3;
inline constexpr TStoreOptions soNoNumberCompatibilityText = 1u << 4;
inline constexpr TStoreOptions soOnlyNumberCompatibilityText = 1u << 5;
inline constexpr TStoreOptions soSimpleNumberCompatibilityText = 1u << 6;
inline constexpr TStoreOptions soNoOutlineStyleTable = 1u << 7;
inline constexpr TStoreOptions soOldStyleOutlineStyleTable = 1u << 8;
inline constexpr TStoreOptions soNoHeaderText = 1u << 9;
inline constexpr TStoreOptions soNoFooterText = 1u << 10;
inline constexpr TStoreOptions soWordwrapInformation = 1u << 11;
inline constexpr TStoreOptions soPagebreakInformation = 1u << 12;
inline constexpr TStoreOptions soNewParInTableCell = 1u << 13;
inline constexpr TStoreOptions soNoShadingInformation = 1u << 14;
inline constexpr TStoreOptions soNoStyleTable = 1u << 15;
inline constexpr TStoreOptions soAllStylesInCollection = 1u << 16;
inline constexpr TStoreOptions soANSIFormfeedCode = 1u << 17;
inline constexpr TStoreOptions soWordHyperLinkFormat = 1u << 18;
inline constexpr TStoreOptions soNoRTFVariables = 1u << 19;
inline constexpr TStoreOptions soDontRenameToBAKFile = 1u << 20;
inline constexpr TStoreOptions soDontDeleteBAKFile = 1u << 21;
inline constexpr TStoreOptions soWriteObjectsAsRTFBinary = 1u << 22;

using THTMLStoreOptions = uint8_t;
inline constexpr THTMLStoreOptions soOnlyHTMLBody = 1u << 0;
inline constexpr THTMLStoreOptions soNoBasefontTag = 1u << 1;
inline constexpr THTMLStoreOptions soAllFontInformation = 1u << 2;
inline constexpr THTMLStoreOptions soNoSPANBackgroundColor = 1u << 3;
inline constexpr THTMLStoreOptions soOnlyFieldTags = 1u << 4;

using TLoadOptions = uint32_t;
inline constexpr TLoadOptions loIgnoreDefaultTabstop = 1u << 0;
inline constexpr TLoadOptions loIgnorePageSize = 1u << 1;
inline constexpr TLoadOptions loIgnoreHeaderFooter = 1u << 2;
inline constexpr TLoadOptions loDontAddRTFVariables = 1u << 3;
inline constexpr TLoadOptions loIgnorePageMargins = 1u << 4;
inline constexpr TLoadOptions loIgnoreOutlineStyles = 1u << 5;
inline constexpr TLoadOptions loIgnoreFonts = 1u << 6;
inline constexpr TLoadOptions loIgnoreFontSize = 1u << 7;
inline constexpr TLoadOptions soIgnoreWordwrapInformation = 1u << 8;
inline constexpr TLoadOptions loIgnoreColorTable = 1u << 9;
inline constexpr TLoadOptions loPrintHeaderFooterParameter = 1u << 10;
inline constexpr TLoadOptions loApplyParagraphStylesAfterReading = 1u << 11;
inline constexpr TLoadOptions loAddReadParagraphStyles = 1u << 12;
inline constexpr TLoadOptions loDontAddReadParagraphStyleNames = 1u << 13;
inline constexpr TLoadOptions loOverwriteParagraphStyleAttr = 1u << 14;
inline constexpr TLoadOptions loDontLockAttrDifferentToStyle = 1u << 15;
inline constexpr TLoadOptions loANSIFormfeedCode = 1u << 16;

// Object marker characters inside text (with afsIsObject): a single object, the
// start and the end of a span object (hyperlink, bookmark).
inline constexpr char32_t kObjSingle = 1;
inline constexpr char32_t kObjStart = 2;
inline constexpr char32_t kObjEnd = 3;

}  // namespace lumaro
