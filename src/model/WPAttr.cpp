// Applying attribute changes to character attribute records.
#include <algorithm>

#include "model/WPDefs.h"

namespace lumaro {
namespace {

// The style bits a full replace clears on the target before OR-ing in the source style; any bit
// outside this set, such as the afsParStyle flags, afsIsObject or afsIsFootnote, survives the
// replace.
constexpr WrtStyle kReplaceAll = afsBold | afsItalic | afsHyperLink | afsSuper | afsSub |
                                 afsUnderline | afsStrikeOut | afsHidden | afsIsRTFCode |
                                 afsBookmark;
// Same set without afsHidden and afsIsRTFCode, so this replace keeps the target's hidden and
// RTF-code marks while the source can still add them.
constexpr WrtStyle kReplaceNoHidden = kReplaceAll & ~(afsHidden | afsIsRTFCode);
constexpr WrtStyle kReplaceBasic = afsBold | afsItalic | afsUnderline | afsStrikeOut;

// Entry n is the key for explicit-attribute bit n, so the list must follow the order of
// TWPExplicitAttr and hold eaCount names.
constexpr const char* kExplicitKeys[eaCount] = {
    "IndentLeft",   "IndentRight", "IndentFirst", "SpaceBefore", "MultSpaceBetween",
    "SpaceBetween", "SpaceAfter",  "BrdLines",    "BrdWidth",    "BrdColor",
    "Align",        "Color",       "Shading",     "Tabs",        "Number",
    "NumLevel",     "IsOutline",   "BrdSpace",    "KeepTogther", "KeepWithNext"};

}  // namespace

// A bit outside the table gives an empty key instead of reading past the array.
const char* ExplicitAttrKey(TWPExplicitAttr bit) {
  return bit < eaCount ? kExplicitKeys[bit] : "";
}

void ApplyAttrChange(TAttr& t, TAttrChange mask, const TAttr& s, bool wideColors) {
  if (mask & acFont) {
    t.Font = s.Font;
    t.Style |= afsParStyleFont;
  }
  if (mask & acSize) {
    t.Size = s.Size;
    t.Style |= afsParStyleSize;
  } else if (mask & acSizeInc) {
    t.Size = static_cast<uint8_t>(std::min(255, t.Size + s.Size));
    t.Style |= afsParStyleSize;
  } else if (mask & acSizeDec) {
    t.Size = static_cast<uint8_t>(std::max(1, t.Size - s.Size));
    t.Style |= afsParStyleSize;
  }
  if (mask & acColor) {
    if (wideColors) {
      t.Color = s.Color;
      t.Style |= afsParStyleColor;
    } else {
      // Narrow colours pack the text colour in the low nibble and the background in the high one:
      // t.Color 0x3A with s.Color 0x5C becomes 0x3C here and 0x5A under acBGColor; this path sets
      // no afsParStyle flag.
      t.Color = static_cast<uint8_t>((t.Color & 0xF0) | (s.Color & 0x0F));
    }
  }
  if (mask & acBGColor) {
    if (wideColors) {
      t.BGColor = s.BGColor;
      t.Style |= afsParStyleBGColor;
    } else {
      t.Color = static_cast<uint8_t>((t.Color & 0x0F) | (s.Color & 0xF0));
    }
  }
  // What is being applied wins when superscript and subscript meet; a target
  // that already holds one and receives the other ends with the new one.
  WrtStyle applied = 0;
  if (mask & acAddStyle) {
    t.Style |= s.Style;
    applied = s.Style;
  }
  if (mask & acReplaceStyleAll) {
    t.Style = (t.Style & ~kReplaceAll) | s.Style;
    applied = s.Style;
  }
  if (mask & acReplaceStyleNoHidden) {
    t.Style = (t.Style & ~kReplaceNoHidden) | s.Style;
    applied = s.Style;
  }
  if (mask & acReplaceStyleBasic) {
    t.Style = (t.Style & ~kReplaceBasic) | s.Style;
    applied = s.Style;
  }
  // Removal runs after any add or replace, so every bit named in s.Style ends cleared even when a
  // replace bit is also set.
  if (mask & acRemoveStyle) t.Style &= ~s.Style;

  if (mask & (acAddStyle | acRemoveStyle)) {
    if (s.Style & afsBold) t.Style |= afsParStyleBold;
    if (s.Style & afsItalic) t.Style |= afsParStyleItalic;
    if (s.Style & afsUnderline) t.Style |= afsParStyleUnderline;
  }
  bool wantsSub = (applied & afsSub) && !(applied & afsSuper);
  if (wantsSub) {
    if (t.Style & afsSub) t.Style &= ~afsSuper;
  } else {
    // When the applied style holds both marks, or neither, a superscript or footnote on the target
    // drops subscript.
    if (t.Style & (afsSuper | afsIsFootnote)) t.Style &= ~afsSub;
    if (t.Style & afsSub) t.Style &= ~afsSuper;
  }
  // The target's style is tested after the changes above, so a bookmark bit applied in this same
  // call also keeps the target's old tag.
  if (s.Tag != 0 && !(t.Style & (afsIsObject | afsIsFootnote | afsIsInsertpoint | afsBookmark)))
    t.Tag = s.Tag;
}

}  // namespace lumaro
