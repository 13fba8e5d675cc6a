// The document header: page format, font/colour/tab tables.
#include "model/WPTextHeader.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "platform/WPUnits.h"

namespace lumaro {
namespace {

// PageSizeInfo indexes this table directly by the page setting, so its order must follow that
// enumeration, and settings of 8 or more fall back to the Custom entry at index 0. The first field
// is the paper code PaperForSize answers. Metric sizes are centimetres (29.7 for 297 mm) and the
// others inches, as SizeToTwips converts them.
constexpr TWPPageSizeInfo kPageSizes[] = {
    {-1, false, 0, 0, "Custom"},
    {1, false, 8.5f, 11.0f, "Letter 8 1/2 x 11 in"},
    {5, false, 8.5f, 14.0f, "Legal 8 1/2 x 14 in"},
    {7, false, 7.25f, 10.5f, "Executive 7.25 x 10.5 in"},
    {8, true, 29.7f, 42.0f, "DIN A3 297 x 420 mm"},
    {9, true, 21.0f, 29.7f, "DIN A4 210 x 297 mm"},
    {11, true, 14.8f, 21.0f, "DIN A5 148 x 210 mm"},
    {70, true, 10.5f, 14.8f, "DIN A6 105 x 148 mm"},
};

// Converts a listed size to twips, e.g. Letter's 8.5 inches gives 8.5 * 1440 = 12240 twips.
int32_t SizeToTwips(bool metric, float v) {
  // Single precision as stored, converted with the usual constants.
  return metric ? CmToTwips(static_cast<double>(v)) : InchToTwips(static_cast<double>(v));
}

// ResetColors loads these 16 entries into colour slots 0..15 and marks them used; slot 15 repeats
// black.
constexpr uint8_t kStandardColors[16][3] = {
    {0, 0, 0},       {255, 0, 0},     {0, 128, 0},     {0, 0, 255},   {255, 255, 0}, {255, 0, 255},
    {128, 0, 128},   {128, 0, 0},     {0, 255, 0},     {0, 255, 255}, {0, 128, 128}, {0, 0, 128},
    {255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {0, 0, 0},
};

}  // namespace

// A value without the top bit is plain RGB and loses its top byte; with the top bit set, the low
// byte picks a fixed colour, e.g. 0x80000005 answers white and any unlisted index answers mid
// grey.
TColor ColorToRGB(TColor c) {
  if ((c & 0x80000000u) == 0) return c & 0xFFFFFF;
  // A fixed light theme for the Windows system colour indexes.
  switch (c & 0xFF) {
    case 5:
      return WPRGB(255, 255, 255);  // window
    case 8:
      return WPRGB(0, 0, 0);  // window text
    case 13:
      return WPRGB(0, 120, 215);  // highlight
    case 14:
      return WPRGB(255, 255, 255);  // highlight text
    case 15:
      return WPRGB(240, 240, 240);  // button face
    case 16:
      return WPRGB(160, 160, 160);  // button shadow
    case 18:
      return WPRGB(0, 0, 0);  // button text
    default:
      return WPRGB(128, 128, 128);
  }
}

// A setting of 8 or more answers the Custom entry.
const TWPPageSizeInfo& PageSizeInfo(TWPPageSettings ps) {
  return kPageSizes[static_cast<int>(ps) < 8 ? ps : 0];
}
// Custom answers 0 because it has no size of its own.
int32_t PageSizeWidth(TWPPageSettings ps) {
  const auto& p = PageSizeInfo(ps);
  return ps == wp_Custom ? 0 : SizeToTwips(p.Metric, p.Width);
}
int32_t PageSizeHeight(TWPPageSettings ps) {
  const auto& p = PageSizeInfo(ps);
  return ps == wp_Custom ? 0 : SizeToTwips(p.Metric, p.Height);
}

// All slots are emptied first because Reset clears font names only from slot 1 on and keeps slot
// 0.
TTextHeader::TTextHeader() {
  for (auto& f : fonts_) f = TWPFontSlot{};
  Reset();
}

// A listed size replaces the default page dimensions; Custom only records the setting and keeps
// them.
void TTextHeader::SetDefaultPageSize(TWPPageSettings v) {
  if (v != wp_Custom) {
    DefaultPageWidth = PageSizeWidth(v);
    DefaultPageHeight = PageSizeHeight(v);
  }
  defaultPageSize_ = v;
}

// Goes through SetPageWidth and SetPageHeight, so the orientation swap is honoured and Changed
// runs after each; pageSize_ is stored last.
void TTextHeader::SetPageSize(TWPPageSettings v) {
  if (v != wp_Custom) {
    SetPageWidth(PageSizeWidth(v));
    SetPageHeight(PageSizeHeight(v));
  }
  pageSize_ = v;
}

// The page width lives in layoutHeight_ while in landscape, since SetLandscape swapped the layout
// values; e.g. a landscape call with 12240 writes layoutHeight_.
void TTextHeader::SetPageWidth(int32_t v) {
  (landscape_ ? layoutHeight_ : layoutWidth_) = v;
  defaultPageSize_ = wp_Custom;
  Changed();
}

void TTextHeader::SetPageHeight(int32_t v) {
  (landscape_ ? layoutWidth_ : layoutHeight_) = v;
  defaultPageSize_ = wp_Custom;
  Changed();
}

// The early return avoids a second swap when the orientation is unchanged; after the swap
// layoutWidth_ is always the horizontal extent as laid out.
void TTextHeader::SetLandscape(bool v) {
  if (v == landscape_) return;
  std::swap(layoutWidth_, layoutHeight_);
  landscape_ = v;
  RecalcDevice();
  Changed();
}

// The device value is set here because RecalcDevice does not touch DefaultTabstop; only RecalcTabs
// does.
void TTextHeader::SetDefaultTabstop(int32_t v) {
  defaultTabstop_ = v;
  dev_.DefaultTabstop = ToDeviceX(v);
  Changed();
}

// Clamped to 0 when the margins exceed the page, e.g. 12240 - 1440 - 1440 = 9360 but 2000 - 1440 -
// 1440 gives 0.
int32_t TTextHeader::TextWidth() const {
  return std::max<int32_t>(0, layoutWidth_ - leftMargin_ - rightMargin_);
}
int32_t TTextHeader::TextHeight() const {
  return std::max<int32_t>(0, layoutHeight_ - topMargin_ - bottomMargin_);
}

// Refreshes device page values and every device tab position; Changed is not called, so OnChange
// is not fired.
void TTextHeader::SetDeviceResolution(int32_t xres, int32_t yres) {
  DeviceXRes = xres;
  DeviceYRes = yres;
  RecalcDevice();
  RecalcTabs();
}

// In landscape the horizontal values use the vertical resolution and the reverse.
int32_t TTextHeader::ToDeviceX(int32_t twips) const {
  // Scales by res / kTwipsPerInch, e.g. one inch at 96 dpi becomes 96; with no resolution the
  // twips are kept unchanged.
  int32_t res = landscape_ ? DeviceYRes : DeviceXRes;
  return res > 0 ? MulDiv(twips, res, kTwipsPerInch) : twips;
}
int32_t TTextHeader::ToDeviceY(int32_t twips) const {
  int32_t res = landscape_ ? DeviceXRes : DeviceYRes;
  return res > 0 ? MulDiv(twips, res, kTwipsPerInch) : twips;
}

// The count never drops below 0 on extra calls, and Changed only acts once it reaches 0.
void TTextHeader::EndUpdate() {
  if (updateLock_ > 0) --updateLock_;
  Changed();
}

// While updateLock_ is positive nothing is recomputed or reported; EndUpdate runs this again after
// unlocking.
void TTextHeader::Changed() {
  if (updateLock_ > 0) return;
  RecalcDevice();
  if (OnChange) OnChange(1);
}

void TTextHeader::RecalcDevice() {
  // Raises the stored header and footer margins to at least 254 twips, changing the values
  // themselves, not just their device copies.
  if (marginHeader_ < 254) marginHeader_ = 254;
  if (marginFooter_ < 254) marginFooter_ = 254;
  dev_.LayoutWidth = ToDeviceX(layoutWidth_);
  dev_.LayoutHeight = ToDeviceY(layoutHeight_);
  dev_.LeftMargin = ToDeviceX(leftMargin_);
  dev_.RightMargin = ToDeviceX(rightMargin_);
  dev_.TopMargin = ToDeviceY(topMargin_);
  dev_.BottomMargin = ToDeviceY(bottomMargin_);
  dev_.MarginHeader = ToDeviceY(marginHeader_);
  dev_.MarginFooter = ToDeviceY(marginFooter_);
  // Unlike TextWidth(), this device value is not clamped at 0.
  dev_.TextWidth = ToDeviceX(layoutWidth_ - leftMargin_ - rightMargin_);
  dev_.TextHeight = ToDeviceY(layoutHeight_ - topMargin_ - bottomMargin_);
}

// tabDevPos_ parallels tabPos_ and must be refreshed whenever the resolution changes.
void TTextHeader::RecalcTabs() {
  dev_.DefaultTabstop = ToDeviceX(defaultTabstop_);
  for (int i = 0; i < kMaxTabs; ++i) tabDevPos_[i] = ToDeviceX(tabPos_[i]);
  dev_.TextWidth = ToDeviceX(layoutWidth_ - leftMargin_ - rightMargin_);
  dev_.TextHeight = ToDeviceY(layoutHeight_ - topMargin_ - bottomMargin_);
}

// The defaults are widened so the page is at least 100 twips larger than its margins, e.g. margins
// 1440 + 1440 with a default width of 2000 give 2980. Tab positions are not cleared, and the
// default tab stop is set to 720 only while it is 0.
void TTextHeader::Reset() {
  for (int i = 1; i < kMaxFonts; ++i) fonts_[i].Name.clear();
  for (int i = 0; i < kMaxTabs; ++i) tabOrder_[i] = i;
  DefaultPageWidth = std::max(DefaultPageWidth, DefaultLeftMargin + DefaultRightMargin + 100);
  DefaultPageHeight = std::max(DefaultPageHeight, DefaultTopMargin + DefaultBottomMargin + 100);
  layoutWidth_ = DefaultPageWidth;
  layoutHeight_ = DefaultPageHeight;
  leftMargin_ = DefaultLeftMargin;
  rightMargin_ = DefaultRightMargin;
  topMargin_ = DefaultTopMargin;
  bottomMargin_ = DefaultBottomMargin;
  marginHeader_ = DefaultMarginHeader;
  marginFooter_ = DefaultMarginFooter;
  landscape_ = false;
  if (DefaultLandscape) {
    std::swap(layoutWidth_, layoutHeight_);
    landscape_ = true;
  }
  RecalcDevice();
  ResetColors();
  // SetDefaultTabstop calls Changed, so OnChange may fire here.
  if (defaultTabstop_ == 0) SetDefaultTabstop(720);
  DefaultTabKind = 0;
}

// Every slot is emptied, then slots 0..15 receive the standard colours marked as used.
void TTextHeader::ResetColors() {
  for (auto& c : colors_) c = TWPColorEntry{};
  for (int i = 0; i < 16; ++i)
    colors_[i] = {kStandardColors[i][0], kStandardColors[i][1], kStandardColors[i][2], true};
}

// Reset runs first, so a source font slot with an empty name leaves this slot with its name
// cleared (slot 0 keeps its own). Device resolutions are not copied; Changed recomputes the page's
// device values at this header's resolution, while tabDevPos_ is copied as it stands.
void TTextHeader::Assign(const TTextHeader& s) {
  StoreOptions = s.StoreOptions;
  HTMLStoreOptions = s.HTMLStoreOptions;
  LoadOptions = s.LoadOptions;
  Reset();
  for (int i = 0; i < kMaxFonts; ++i)
    if (!s.fonts_[i].Name.empty()) fonts_[i] = s.fonts_[i];
  tabPos_ = s.tabPos_;
  tabDevPos_ = s.tabDevPos_;
  tabKind_ = s.tabKind_;
  tabOrder_ = s.tabOrder_;
  colors_ = s.colors_;
  layoutWidth_ = s.layoutWidth_;
  layoutHeight_ = s.layoutHeight_;
  leftMargin_ = s.leftMargin_;
  rightMargin_ = s.rightMargin_;
  topMargin_ = s.topMargin_;
  bottomMargin_ = s.bottomMargin_;
  defaultTabstop_ = s.defaultTabstop_;
  marginHeader_ = s.marginHeader_;
  marginFooter_ = s.marginFooter_;
  landscape_ = s.landscape_;
  marginMirror_ = s.marginMirror_;
  DefaultPageWidth = s.DefaultPageWidth;
  DefaultPageHeight = s.DefaultPageHeight;
  DefaultTopMargin = s.DefaultTopMargin;
  DefaultBottomMargin = s.DefaultBottomMargin;
  DefaultLeftMargin = s.DefaultLeftMargin;
  DefaultRightMargin = s.DefaultRightMargin;
  DefaultMarginHeader = s.DefaultMarginHeader;
  DefaultMarginFooter = s.DefaultMarginFooter;
  PrintHeaderFooterInPageMargins = s.PrintHeaderFooterInPageMargins;
  dev_.DefaultTabstop = ToDeviceX(defaultTabstop_);
  Changed();
}

// ---------------------------------------------------------------------------
// Fonts

int TTextHeader::FindFont(const std::string& name, int charset) {
  // First pass: a case-insensitive name match whose charsets are equal, or where either side is
  // -1. A known name with another charset falls through and gets a new slot.
  for (int i = 0; i < kMaxFonts; ++i) {
    const auto& f = fonts_[i];
    if (f.Name.empty() || strcasecmp(f.Name.c_str(), name.c_str()) != 0) continue;
    if (f.Charset == charset || f.Charset == -1 || charset == -1) return i;
  }
  // Second pass takes the first empty slot; the three symbol fonts are stored with charset 2
  // whatever was asked. A full table answers slot 0.
  for (int i = 0; i < kMaxFonts; ++i) {
    auto& f = fonts_[i];
    if (!f.Name.empty()) continue;
    f.Name = name;
    f.Family = 0;
    bool symbol = strcasecmp(name.c_str(), "wingdings") == 0 ||
                  strcasecmp(name.c_str(), "webdings") == 0 ||
                  strcasecmp(name.c_str(), "symbol") == 0;
    f.Charset = symbol ? 2 : charset;
    return i;
  }
  return 0;
}

// Only the low 8 bits of the index are used, e.g. 257 reads slot 1.
const TWPFontSlot& TTextHeader::Font(int index) const {
  return fonts_[index & 0xFF];
}
TWPFontSlot& TTextHeader::FontSlot(int index) {
  return fonts_[index & 0xFF];
}

int TTextHeader::FontCount() const {
  int n = 0;
  for (int i = 0; i < kMaxFonts; ++i) n += !fonts_[i].Name.empty();
  return n;
}

void TTextHeader::ClearFonts() {
  for (auto& f : fonts_) f = TWPFontSlot{};
}

// ---------------------------------------------------------------------------
// Colours

bool TTextHeader::FindColor(TColor colour, bool wide, int& index) {
  index = -1;
  const int last = wide ? 255 : 15;
  const int firstNew = wide ? 17 : 1;
  if (colour == 0) {
    index = 0;
    return true;
  }
  TColor rgb = ColorToRGB(colour);
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  bool anyFree = false;
  int best = -1;
  int bestD = 0;
  for (int i = 0; i <= last; ++i) {
    const auto& e = colors_[i];
    if (!(e.Used || (wide && i < 16))) {
      anyFree = true;
      continue;
    }
    // Squared RGB distance; an exact match ends the search.
    int d = (e.R - r) * (e.R - r) + (e.G - g) * (e.G - g) + (e.B - b) * (e.B - b);
    if (best < 0 || d < bestD) {
      best = i;
      bestD = d;
      if (d == 0) break;
    }
  }
  // The nearest entry is taken when no searched slot is free or it is within 256, e.g.
  // RGB(250,0,0) gives red at 25. RGB(200,0,0) is 3025 from red, so in wide mode it gets a new
  // slot from 17 on.
  if (best >= 0 && (!anyFree || bestD <= 256)) {
    colors_[best].Used = true;
    index = best;
    return true;
  }
  // New colours start at slot 17 (wide) or 1 (narrow), and the chosen entry is marked used; false
  // only when no unused slot remains there.
  for (int i = firstNew; i <= last; ++i) {
    if (colors_[i].Used) continue;
    colors_[i] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), true};
    index = i;
    return true;
  }
  return false;
}

int TTextHeader::ColorIndex(TColor colour) {
  int index;
  return FindColor(colour, true, index) ? index : 0;
}

// Out-of-range indexes answer 0.
TColor TTextHeader::ColorOf(int index) const {
  if (index < 0 || index > 254) return 0;
  const auto& e = colors_[index];
  return WPRGB(e.R, e.G, e.B);
}

// ---------------------------------------------------------------------------
// Tabs

int32_t TTextHeader::RoundTabPos(int32_t p) const {
  if (!RoundTabs || DeviceXRes <= 0) return p;
  int32_t s = UsedUnit == UnitCm ? RoundTabsDivForCm : RoundTabsDivForInch;
  if (s <= 0) return p;
  int64_t q = (p > 4 && p < s) ? s + 1 : static_cast<int64_t>(p) + s / 2;
  int64_t r = q - (q % s);
  int64_t w = static_cast<int64_t>(layoutWidth_) - leftMargin_ - rightMargin_;
  if (std::llabs(r - w) <= s) return static_cast<int32_t>(w);
  return static_cast<int32_t>(r);
}

// Free slots (position 0) never match: a position that rounds to 0 must not
// find a free slot and return it as an existing tab.
int TTextHeader::FindTabIn(int32_t pos, int kind, const TWPTabSet* set) const {
  if (pos <= 0) return -1;
  for (int i = 0; i < kMaxTabs; ++i) {
    if (tabPos_[i] != pos) continue;
    if (set && !set->Has(i)) continue;
    if (kind == 4 || tabKind_[i] == kind) return i;
  }
  return -1;
}

// Tries the exact position, then the rounded one; pos is replaced by the rounded value even when
// no slot matches, so AddTab stores the rounded position. A rounding to 0 leaves pos as it was.
int TTextHeader::FindTab(int32_t& pos, int kind) {
  int slot = FindTabIn(pos, kind, nullptr);
  if (slot < 0 && !NoTabRounding) {
    int32_t rounded = RoundTabPos(pos);
    if (rounded > 0) {
      pos = rounded;
      slot = FindTabIn(pos, kind, nullptr);
    }
  }
  return slot;
}

// Unlike FindTab, the caller's position is never changed.
int TTextHeader::FindTabInSet(int32_t pos, int kind, const TWPTabSet& set) {
  int slot = FindTabIn(pos, kind, &set);
  if (slot < 0 && !NoTabRounding) {
    int32_t rounded = RoundTabPos(pos);
    if (rounded > 0) slot = FindTabIn(rounded, kind, &set);
  }
  return slot;
}

// A slot is free while its position is 0; kind 4 is stored as DefaultTabKind, the slot joins
// CurrentTabSet and tabOrder_ is rebuilt. -1 when every slot is taken.
int TTextHeader::AddTabToFreeSlot(int32_t pos, int kind) {
  for (int i = 0; i < kMaxTabs; ++i) {
    if (tabPos_[i] != 0) continue;
    tabPos_[i] = pos;
    tabDevPos_[i] = ToDeviceX(pos);
    tabKind_[i] = static_cast<uint8_t>(kind == 4 ? DefaultTabKind : kind);
    CurrentTabSet.Add(i);
    SortTabs();
    return i;
  }
  return -1;
}

// The guard clears NoTabRounding on every return, so that switch affects a single call.
int TTextHeader::AddTab(int32_t pos, int kind) {
  struct ClearFlag {
    bool& flag;
    ~ClearFlag() { flag = false; }
  } clear{NoTabRounding};
  // Position 0 marks free slots, so non-positive positions are refused.
  if (pos <= 0) return -1;
  int slot = FindTab(pos, kind);
  if (slot >= 0) {
    CurrentTabSet.Add(slot);
    return slot;
  }
  slot = AddTabToFreeSlot(pos, kind);
  if (slot >= 0) return slot;
  // The handler may free slots; a single retry follows.
  if (OnTabTableFull) {
    OnTabTableFull();
    slot = AddTabToFreeSlot(pos, kind);
  }
  return slot;
}

// Starts a fresh CurrentTabSet holding only this tab.
int TTextHeader::NewTabSetAdd(int32_t pos, int kind) {
  CurrentTabSet = TWPTabSet{};
  return AddTab(pos, kind);
}

// Also replaces CurrentTabSet with the set of every occupied slot.
TWPTabSet TTextHeader::AllTabsSet() {
  CurrentTabSet = TWPTabSet{};
  for (int i = 0; i < kMaxTabs; ++i)
    if (tabPos_[i] != 0) CurrentTabSet.Add(i);
  return CurrentTabSet;
}

void TTextHeader::ClearTabs() {
  tabPos_.fill(0);
  tabDevPos_.fill(0);
  tabKind_.fill(0);
  for (int i = 0; i < kMaxTabs; ++i) tabOrder_[i] = i;
  CurrentTabSet = TWPTabSet{};
}

// Clearing the position frees the slot for AddTabToFreeSlot; kind, order and set memberships stay
// as they are.
void TTextHeader::FreeTab(int slot) {
  if (!InSlot(slot)) return;
  tabPos_[slot] = 0;
  tabDevPos_[slot] = 0;
}

// tabOrder_ lists slots by ascending position, with free slots last via the large key; the stable
// sort keeps equal positions in slot order.
void TTextHeader::SortTabs() {
  for (int i = 0; i < kMaxTabs; ++i) tabOrder_[i] = i;
  auto key = [this](int slot) { return tabPos_[slot] == 0 ? 16777215 : tabPos_[slot]; };
  std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                   [&](int a, int b) { return key(a) < key(b); });
}

// ---------------------------------------------------------------------------

int32_t TTextHeader::PaperForSize(int32_t w, int32_t h, int& index) {
  auto fix = [](int32_t v) { return std::abs(v - 16781) <= 10 ? 16838 : v; };
  w = fix(w);
  h = fix(h);
  for (int ps = wp_DinA6; ps >= wp_Letter; --ps) {
    auto p = static_cast<TWPPageSettings>(ps);
    if (std::abs(PageSizeWidth(p) - w) <= 29 && std::abs(PageSizeHeight(p) - h) <= 29) {
      index = ps;
      return PageSizeInfo(p).PaperCode;
    }
  }
  index = 0;
  return -1;
}

}  // namespace lumaro
