// The document header: page format, font, colour and tab tables, reading and
// writing options. All geometry is in twips unless a field says device units.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/WPDefs.h"

namespace lumaro {

// A colour in the Windows layout 0x00BBGGRR. Values with the high bit set name a
// system colour (0x80000000 | index) and resolve through ColorToRGB.
using TColor = uint32_t;
constexpr TColor WPRGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}
constexpr uint8_t GetRValue(TColor c) {
  return c & 0xFF;
}
constexpr uint8_t GetGValue(TColor c) {
  return (c >> 8) & 0xFF;
}
constexpr uint8_t GetBValue(TColor c) {
  return (c >> 16) & 0xFF;
}
inline constexpr TColor clBtnFace = 0x8000000F;
// Resolves system colours to RGB with a fixed light theme.
TColor ColorToRGB(TColor c);

enum TWPPageSettings : uint8_t {
  wp_Custom,
  wp_Letter,
  wp_Legal,
  wp_Executive,
  wp_DinA3,
  wp_DinA4,
  wp_DinA5,
  wp_DinA6
};

struct TWPPageSizeInfo {
  int32_t PaperCode;
  bool Metric;
  float Width, Height;  // in cm or inches (Metric)
  const char* Name;
};
const TWPPageSizeInfo& PageSizeInfo(TWPPageSettings ps);
// Width and height in twips of a page size (0, 0 for wp_Custom).
int32_t PageSizeWidth(TWPPageSettings ps);
int32_t PageSizeHeight(TWPPageSettings ps);

struct TWPFontSlot {
  std::string Name;      // empty = free slot
  int32_t Family = 0;    // pitch and family
  int32_t Charset = -1;  // -1 = unspecified
};

struct TWPColorEntry {
  uint8_t R = 0, G = 0, B = 0;
  bool Used = false;
};

inline constexpr int kMaxFonts = 255;  // slots 0..254 are used
inline constexpr int kMaxColors = 256;
inline constexpr int kMaxTabs = 64;

// A 64-bit set over the header's tab table: bit i = tab slot i.
struct TWPTabSet {
  uint64_t Bits = 0;
  bool Has(int slot) const { return slot >= 0 && slot < 64 && (Bits >> slot) & 1u; }
  void Add(int slot) {
    if (slot >= 0 && slot < 64) Bits |= uint64_t{1} << slot;
  }
  void Remove(int slot) {
    if (slot >= 0 && slot < 64) Bits &= ~(uint64_t{1} << slot);
  }
  bool Empty() const { return Bits == 0; }
  bool operator==(const TWPTabSet&) const = default;
};

class TTextHeader {
 public:
  TTextHeader();
  TTextHeader(const TTextHeader&) = delete;
  TTextHeader& operator=(const TTextHeader&) = delete;

  // ---- published settings
  int32_t DefaultPageWidth = 12240;
  int32_t DefaultPageHeight = 15840;
  int32_t DefaultTopMargin = 1440;
  int32_t DefaultBottomMargin = 1440;
  int32_t DefaultRightMargin = 1880;
  int32_t DefaultLeftMargin = 1880;
  bool DefaultLandscape = false;
  int32_t DefaultMarginHeader = 720;
  int32_t DefaultMarginFooter = 720;
  bool RoundTabs = true;
  int32_t RoundTabsDivForInch = 90;
  int32_t RoundTabsDivForCm = 144;
  TWPUnit UsedUnit = UnitCm;
  TStoreOptions StoreOptions =
      soAllStylesInCollection | soWordHyperLinkFormat | soWriteObjectsAsRTFBinary;
  THTMLStoreOptions HTMLStoreOptions = 0;
  TLoadOptions LoadOptions = loAddReadParagraphStyles | loOverwriteParagraphStyleAttr;
  char32_t DecimalTabChar = 0;  // 0 = the locale's decimal separator
  bool PrintHeaderFooterInPageMargins = true;
  int32_t PageGap = 282;
  uint8_t DefaultTabKind = 0;
  bool RichText = true;

  TWPPageSettings DefaultPageSize() const { return defaultPageSize_; }
  void SetDefaultPageSize(TWPPageSettings v);
  TWPPageSettings PageSize() const { return pageSize_; }
  void SetPageSize(TWPPageSettings v);

  // Paper size in portrait terms.
  int32_t PageWidth() const { return landscape_ ? layoutHeight_ : layoutWidth_; }
  int32_t PageHeight() const { return landscape_ ? layoutWidth_ : layoutHeight_; }
  void SetPageWidth(int32_t v);
  void SetPageHeight(int32_t v);
  // The page as laid out (exchanged in landscape).
  int32_t LayoutWidth() const { return layoutWidth_; }
  int32_t LayoutHeight() const { return layoutHeight_; }

  int32_t LeftMargin() const { return leftMargin_; }
  int32_t RightMargin() const { return rightMargin_; }
  int32_t TopMargin() const { return topMargin_; }
  int32_t BottomMargin() const { return bottomMargin_; }
  void SetLeftMargin(int32_t v) {
    leftMargin_ = v;
    Changed();
  }
  void SetRightMargin(int32_t v) {
    rightMargin_ = v;
    Changed();
  }
  void SetTopMargin(int32_t v) {
    topMargin_ = v;
    Changed();
  }
  void SetBottomMargin(int32_t v) {
    bottomMargin_ = v;
    Changed();
  }
  int32_t MarginHeader() const { return marginHeader_; }
  int32_t MarginFooter() const { return marginFooter_; }
  void SetMarginHeader(int32_t v) { marginHeader_ = v; }
  void SetMarginFooter(int32_t v) { marginFooter_ = v; }
  bool Landscape() const { return landscape_; }
  void SetLandscape(bool v);
  bool MarginMirror() const { return marginMirror_; }
  void SetMarginMirror(bool v) {
    marginMirror_ = v;
    Changed();
  }
  int32_t DefaultTabstop() const { return defaultTabstop_; }
  void SetDefaultTabstop(int32_t v);
  // Text area in twips (layout width minus both margins), never below 0.
  int32_t TextWidth() const;
  int32_t TextHeight() const;

  // ---- device resolution and mirrors (set by the layout)
  int32_t DeviceXRes = 0;
  int32_t DeviceYRes = 0;
  void SetDeviceResolution(int32_t xres, int32_t yres);
  struct DeviceMirror {
    int32_t LayoutWidth = 0, LayoutHeight = 0, LeftMargin = 0, RightMargin = 0, TopMargin = 0,
            BottomMargin = 0, MarginHeader = 0, MarginFooter = 0, TextWidth = 0, TextHeight = 0,
            DefaultTabstop = 0;
  };
  const DeviceMirror& Device() const { return dev_; }
  int32_t ToDeviceX(int32_t twips) const;
  int32_t ToDeviceY(int32_t twips) const;

  // ---- notifications
  std::function<void(int)> OnChange;     // after each page-format change (flag 1)
  std::function<void()> OnTabTableFull;  // installed by the document (purge)
  void BeginUpdate() { ++updateLock_; }
  void EndUpdate();
  bool Locked() const { return updateLock_ > 0; }
  void Changed();
  void RecalcDevice();
  void RecalcTabs();

  // ---- whole header
  void Reset();
  void Assign(const TTextHeader& source);

  // ---- fonts
  int FindFont(const std::string& name, int charset);
  int FindFontAny(const std::string& name) { return FindFont(name, -1); }
  const TWPFontSlot& Font(int index) const;
  TWPFontSlot& FontSlot(int index);
  // Number of named slots.
  int FontCount() const;
  // Clears all 256 slots (names empty, charsets -1).
  void ClearFonts();

  // ---- colours
  bool FindColor(TColor colour, bool wide, int& index);
  int ColorIndex(TColor colour);
  TColor ColorOf(int index) const;
  const TWPColorEntry& ColorEntry(int index) const { return colors_[index & 0xFF]; }
  TWPColorEntry& ColorEntryRef(int index) { return colors_[index & 0xFF]; }
  void ResetColors();

  // ---- tabs
  int32_t RoundTabPos(int32_t pos) const;
  int FindTab(int32_t& pos, int kind);
  int FindTabInSet(int32_t pos, int kind, const TWPTabSet& set);
  int AddTab(int32_t pos, int kind);
  int NewTabSetAdd(int32_t pos, int kind);
  TWPTabSet AllTabsSet();
  void ClearTabs();
  void SortTabs();
  void FreeTab(int slot);
  int32_t TabPos(int slot) const { return InSlot(slot) ? tabPos_[slot] : 0; }
  int32_t TabDevPos(int slot) const { return InSlot(slot) ? tabDevPos_[slot] : 0; }
  uint8_t TabKind(int slot) const { return InSlot(slot) ? tabKind_[slot] : 0; }
  // Slot numbers ordered by position, free slots last.
  const std::array<int32_t, kMaxTabs>& TabOrder() const { return tabOrder_; }
  TWPTabSet CurrentTabSet;
  TWPTabSet RulerTabSet;
  bool NoTabRounding = false;

  // ---- page sizes
  static int32_t PaperForSize(int32_t width, int32_t height, int& index);

 private:
  static bool InSlot(int slot) { return slot >= 0 && slot < kMaxTabs; }
  int FindTabIn(int32_t pos, int kind, const TWPTabSet* set) const;
  int AddTabToFreeSlot(int32_t pos, int kind);

  TWPPageSettings defaultPageSize_ = wp_Custom;
  TWPPageSettings pageSize_ = wp_Custom;
  int32_t layoutWidth_ = 12240, layoutHeight_ = 15840;
  int32_t leftMargin_ = 1880, rightMargin_ = 1880, topMargin_ = 1440, bottomMargin_ = 1440;
  int32_t marginHeader_ = 720, marginFooter_ = 720;
  int32_t defaultTabstop_ = 720;
  bool landscape_ = false;
  bool marginMirror_ = false;
  int updateLock_ = 0;
  DeviceMirror dev_;

  std::array<TWPFontSlot, 256> fonts_;
  std::array<TWPColorEntry, kMaxColors> colors_;
  std::array<int32_t, kMaxTabs> tabPos_{};
  std::array<int32_t, kMaxTabs> tabDevPos_{};
  std::array<uint8_t, kMaxTabs> tabKind_{};
  std::array<int32_t, kMaxTabs> tabOrder_{};
};

}  // namespace lumaro
