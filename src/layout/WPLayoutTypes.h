// Settings the layout reads (view modes, view options, header/footer printing,
// the window geometry) and the small value types formatting, pagination and
// painting share. Lengths are layout units unless a field says twips.
#pragma once

#include <cstdint>

#include "model/WPDefs.h"

namespace lumaro {

// How pages are shown (the editor's LayoutMode).
enum TWPLayoutMode : uint8_t {
  wplayNormal,                // no pages drawn; page breaks only recorded
  wplayPageGap,               // a gap after each page
  wplayLayout,                // whole pages with margins; header/footer room reserved
  wplayFullLayout,            // as wplayLayout, headers and footers painted
  wplayShowManualPageBreaks,  // a gap only at hard page breaks
};

// Whether headers and footers take part (the print parameter PrintHeaderFooter).
enum TWPPrintHeaderFooter : uint8_t {
  wprNever,
  wprOnAllPages,
  wprNotOnFirstPage,
  wprOnlyOnFirstPage,
};

// View options, as masks.
using TWPViewOptions = uint32_t;
inline constexpr TWPViewOptions wpUseDoubleBuffer = 1u << 0;
inline constexpr TWPViewOptions wpGrayTables = 1u << 1;
inline constexpr TWPViewOptions wpShowGridlines = 1u << 2;
inline constexpr TWPViewOptions wpShowCR = 1u << 3;
inline constexpr TWPViewOptions wpShowNL = 1u << 4;
inline constexpr TWPViewOptions wpShowSPC = 1u << 5;
inline constexpr TWPViewOptions wpShowHardSPC = 1u << 6;
inline constexpr TWPViewOptions wpShowTAB = 1u << 7;
inline constexpr TWPViewOptions wpShowObjectAnchors = 1u << 8;
inline constexpr TWPViewOptions wpShowPageNRinGap = 1u << 9;
inline constexpr TWPViewOptions wpDrawFineUnderlines = 1u << 10;
inline constexpr TWPViewOptions wpDontGrayHeaderFooterInLayout = 1u << 11;
inline constexpr TWPViewOptions wpNoEndOfDocumentLine = 1u << 12;
inline constexpr TWPViewOptions wpHideSelection = 1u << 13;
inline constexpr TWPViewOptions wpUseWatermark = 1u << 14;
inline constexpr TWPViewOptions wpShowInvisibleText = 1u << 15;
inline constexpr TWPViewOptions wpShowBookmarkCodes = 1u << 16;
inline constexpr TWPViewOptions wpShowEmbeddedCodes = 1u << 17;
inline constexpr TWPViewOptions wpUseAbsoluteFontHeight = 1u << 18;
inline constexpr TWPViewOptions wpCenterLinesVertically = 1u << 19;
inline constexpr TWPViewOptions wpDontIgnoreTabsInRightMargin = 1u << 20;

// The options of the document window.
inline constexpr TWPViewOptions kWPDocumentWindowViewOptions =
    wpShowGridlines | wpShowPageNRinGap | wpDrawFineUnderlines;

struct TWPLayoutSettings {
  TWPLayoutMode LayoutMode = wplayNormal;
  TWPViewOptions ViewOptions = kWPDocumentWindowViewOptions;
  TWPPrintHeaderFooter PrintHeaderFooter = wprOnAllPages;
  // Half the gap between pages, twips (the gap is 2 x YOffset).
  int32_t YOffset = 141;
  // Lines follow the window (WindowWidth) instead of the page's text width.
  bool WordWrap = false;
  // The window's client size and its left text offset, layout units. A height of
  // 0 counts as one page height (lazy formatting lays out four of them).
  int32_t WindowWidth = 0;
  int32_t WindowHeight = 0;
  int32_t LeftTextOffset = 0;
  // Fixed height of mail-merge band paragraphs, twips.
  int32_t BandHeight = 240;

  bool Has(TWPViewOptions o) const { return (ViewOptions & o) != 0; }
  // Modes that draw whole pages (margins, header and footer room).
  bool PageView() const { return LayoutMode == wplayLayout || LayoutMode == wplayFullLayout; }
};

// The horizontal frame of one line, layout units measured from the left edge of
// the text area (the cell's left edge is inside it for table cells).
struct TWPLineBox {
  int32_t AreaLeft = 0;       // left edge of the text area or cell
  int32_t AreaRight = 0;      // right edge of the text area or cell
  int32_t LeftStart = 0;      // where the line's text starts (indents, bullet, border)
  int32_t Available = 0;      // room for the text
  int32_t BulletWidth = 0;    // first line of a numbered paragraph
  int32_t BorderSpacing = 0;  // on each side
  bool NoWrap = false;        // the paragraph does not wrap: Available is effectively unlimited
};

// A line's horizontal geometry as painting and hit testing need it.
struct TWPLineGeometry {
  TWPLineBox Box;
  int32_t TextX = 0;      // x of the first character (LeftStart plus the alignment offset)
  int64_t TextWidth = 0;  // width of the line without trailing spaces
};

// Change codes of FormatParagraph.
enum TWPChangeCode : int {
  wpchNone = 0,        // nothing visible changed
  wpchCharacters = 1,  // characters or widths of some lines (flagged lfTextChanged)
  wpchLineHeight = 2,  // a line's height
  wpchLineCount = 3,   // the number of lines or the paragraph's height
};

// How text flows around a positioned object (TTextObj::Wrap).
enum TWPObjectWrap : uint8_t {
  wpwrapAuto = 0,   // on the side with more room
  wpwrapLeft = 1,   // the object stands left, text flows on its right
  wpwrapRight = 2,  // the object stands right, text flows on its left
  wpwrapNone = 3,   // text ignores the object
};

// A positioned object as the text flows around it: relative to its paragraph's
// top and the text area's left edge, layout units.
struct TWPFloatBox {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint8_t Wrap = wpwrapAuto;
};

// Line flags the layout owns, beside those of the model (bits 0, 1, 5).
inline constexpr uint16_t lfHasObject = 1u << 2;
inline constexpr uint16_t lfHasFloatingObject = 1u << 3;

}  // namespace lumaro
