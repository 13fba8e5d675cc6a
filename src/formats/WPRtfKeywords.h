// The RTF keyword table: every control word the reader knows, with its kind, its
// action and its default parameter. Built once; looked up by hash. Where a name
// appears twice, the first entry wins.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumaro {

enum class TWPRtfKwKind : uint8_t {
  kChar = 1,         // inserts the character in `action`
  kDestination = 2,  // opens the destination in `action`
  kProperty = 3,     // sets the property in `action`
  kSymbol = 4,       // a special symbol (`action`)
};

// Destinations. The parameter of an entry tells variants apart (which header,
// which information text ...).
enum TWPRtfDest : uint16_t {
  rdBody,
  rdSkip,
  rdFontTable,
  rdColorTable,
  rdStyleSheet,
  rdInfo,
  rdInfoText,  // parameter: index into the information names
  rdUserProps,
  rdPropName,
  rdStaticVal,
  rdFootnote,
  rdField,
  rdFieldInst,
  rdBookmarkStart,
  rdBookmarkEnd,
  rdHeader,  // parameter: 0 header, 1 left, 2 right, 3 first
  rdFooter,  // parameter as rdHeader
  rdPn,      // old-style number definition ("pn"; "pnseclvl" with its level)
  rdPnSecLvl,
  rdPnTextAfter,
  rdPnTextBefore,
  rdPicture,
  rdNalvet,  // the program's own stored object
  rdBackBitmap,
  rdPicFile,
  rdTableName,  // "wptable"
  rdMergePar,
  rdCellName,
  rdCellComment,
  rdListTable,
  rdList,
  rdListLevel,
  rdListOverrideTable,
  rdListOverride,
  rdLevelText,
  rdLevelNumbers,
  rdGroup,       // a plain group that keeps the enclosing state (shppict, result)
  rdNumberText,  // the number of a list paragraph as text (pntext, listtext)
  rdPanose,      // a font's PANOSE classification in the font table
  rdCount
};

// Symbols.
enum TWPRtfSymbol : uint16_t {
  rsIgnorable,     // \*
  rsFootnoteMark,  // \chftn
  rsDateField,     // \chdate, \chdpl, \chdpa
  rsTimeField,     // \chtime
  rsPageField,     // \chpgn
  rsNothing,       // recognised, no effect (\-, \|, \:)
};

// Properties.
enum TWPRtfProp : uint16_t {
  // character
  rpPlain,
  rpBold,
  rpItalic,
  rpUnderline,
  rpUnderlineNone,
  rpHyperlink,
  rpStrike,
  rpHidden,
  rpProtected,
  rpSuper,
  rpSub,
  rpNoSuperSub,
  rpUp,
  rpDown,
  rpFont,
  rpFontSize,
  rpColor,
  rpBackColor,
  rpInsertPoint,
  rpAutomatic,
  rpRawRtf,
  rpNumberText,
  // text decoding
  rpUnicode,
  rpUnicodeSkip,
  rpAnsiCodePage,
  rpCharsetAnsi,
  rpCharsetMac,
  rpCharsetPc,
  rpCharsetPca,
  rpDefaultFont,
  // font and colour tables
  rpFontCharset,
  rpFontCodePage,
  rpFontFamily,
  rpRed,
  rpGreen,
  rpBlue,
  // paragraph
  rpPard,
  rpIndentLeft,
  rpIndentRight,
  rpIndentFirst,
  rpSpaceBefore,
  rpSpaceAfter,
  rpLineSpacing,
  rpLineMultiple,
  rpAlign,
  rpKeepNext,
  rpKeep,
  rpTabPos,
  rpTabKind,
  rpDefaultTab,
  rpBorder,
  rpBorderWidth,
  rpBorderSpace,
  rpBorderColor,
  rpBorderBetween,
  rpShading,
  rpShadingBack,
  rpShadingFore,
  rpStyle,
  rpPar,
  rpPage,
  rpSect,
  rpPageBreakBefore,
  rpParId,
  rpNumberStyleNr,
  rpOutlineLevel,
  rpParHidden,
  rpParNoWrap,
  rpToc,
  rpParFlag,
  rpFormatted,
  rpLineWidth,
  rpLinePage,
  // tables
  rpInTable,
  rpTableLevel,
  rpCell,
  rpRow,
  rpNestCell,
  rpNestRow,
  rpNestTableProps,
  rpRowDefault,
  rpCellX,
  rpCellShare,
  rpCellMerge,
  rpCellMergeFirst,
  rpCellVMergeFirst,
  rpCellVMerge,
  rpCellSpan,
  rpRowLeft,
  rpRowGap,
  rpRowAlign,
  rpCellBorder,
  rpCellShadingBack,
  rpCellShadingFore,
  rpCellShading,
  rpCellVAlign,
  rpCellFrame,
  rpTableLeft,
  rpTableRight,
  // section and document
  rpPaperWidth,
  rpPaperHeight,
  rpMarginLeft,
  rpMarginRight,
  rpMarginTop,
  rpMarginBottom,
  rpMarginHeader,
  rpMarginFooter,
  rpLandscape,
  rpFacingPages,
  rpTitlePage,
  rpMarginMirror,
  rpSpecialHeaderFooter,
  rpSectionDefault,
  rpFootnoteNumber,
  rpNoEffect,
  // pictures and objects
  rpPicKind,
  rpPicWidth,
  rpPicHeight,
  rpPicGoalWidth,
  rpPicGoalHeight,
  rpPicScaleX,
  rpPicScaleY,
  rpBitmapFile,
  rpPicBitsPixel,
  rpPicWidthBytes,
  rpPicFollows,
  rpBin,
  rpObjTag,
  rpObjWidth,
  rpObjHeight,
  rpPicWrap,
  rpPosParagraph,
  rpPosPage,
  rpRelX,
  rpRelY,
  // numbering
  rpPnLevel,
  rpPnLevelBody,
  rpPnKind,
  rpPnIndent,
  rpPnFont,
  rpPnFontSize,
  rpPnPrev,
  rpListId,
  rpLevelNfc,
  rpLevelJc,
  rpLevelPrev,
  rpLevelIndent,
  rpListOverrideNr,
  rpNumberLevel,
  rpListLevelNr,
  // style sheet
  rpCharStyle,
  rpBasedOn,
  rpNextStyle,
  rpStyleNoEffect,
  // information
  rpPropType,
};

// Picture kinds (rpPicKind parameter).
enum TWPRtfPicKind : uint8_t { rpkNone, rpkWmf, rpkEmf, rpkPng, rpkJpeg, rpkBmp, rpkDib };

struct TWPRtfKeyword {
  const char* Name;
  int32_t Default;  // the parameter used when the word has none
  bool Forced;      // the default is used even when the word has a parameter
  TWPRtfKwKind Kind;
  uint16_t Action;  // character code, destination, property or symbol
};

// The keyword of a control word (compared case-sensitively), or nullptr.
const TWPRtfKeyword* FindRtfKeyword(std::string_view name);

// The document variable names of the information texts (rdInfoText parameter).
std::string_view RtfInfoName(int index);

}  // namespace lumaro
