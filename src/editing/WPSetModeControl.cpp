// The attribute report: change detection and property setters.
#include "editing/WPSetModeControl.h"

#include "editing/WpRtfInp.h"

namespace lumaro {

// Bit 1 means the character part was reported again and bit 2 the paragraph part. Each event fires
// only for the part whose bit is set.
int TWPSetModeControl::Refresh() {
  int changed = 0;
  // With a selection the report holds its first character's attributes; otherwise
  // what typing at the caret would take.
  TAttr a = engine_.CurAttr;
  TWPPosition from, to;
  // The selection's first character is used only when it lies inside its paragraph. A selection
  // starting at a paragraph's end keeps CurAttr.
  if (engine_.SelectionBounds(from, to) && from.Par && from.Offset < from.Par->Length())
    a = from.Par->Attr(from.Offset);
  // force_ starts true and Force sets it again, so the first Refresh after construction, clear or
  // load fires both events.
  if (force_ || !(a == attr_)) {
    attr_ = a;
    changed |= 1;
    if (OnCharacterAttrChange) OnCharacterAttrChange(*this, attr_);
  }
  const TParagraph* p = engine_.Cursor.Par;
  TWPParFormat f = p ? p->Format() : TWPParFormat{};
  const bool table = p && p->IsCell();
  const TWPCell* cell = table ? p->Cell.get() : nullptr;
  const std::string& name = cell ? cell->CellName : std::string();
  const std::string& command = cell ? cell->CellCommand : std::string();
  const int32_t format = cell ? cell->CellFormat : 0;
  // The cell record is compared as well as the format. Moving between two cells with equal formats
  // but different names or commands still reports the paragraph part.
  if (force_ || !(f == par_) || table != inTable_ || name != cellName_ || command != cellCommand_ ||
      format != cellFormat_) {
    par_ = f;
    inTable_ = table;
    cellName_ = name;
    cellCommand_ = command;
    cellFormat_ = format;
    changed |= 2;
    if (OnParagraphAttrChange) OnParagraphAttrChange(*this, par_);
  }
  // Force lasts for one Refresh only.
  force_ = false;
  return changed;
}

std::string TWPSetModeControl::FontName() const {
  // A font number outside the header's font table gives an empty name rather than an index error.
  return attr_.Font < engine_.Header().FontCount() ? engine_.Header().Font(attr_.Font).Name
                                                   : std::string();
}

std::string TWPSetModeControl::StyleName() const {
  return engine_.StyleNameOf(par_.StyleNr);
}

// The setter fills a fresh TAttr, and the mask tells the engine which of its fields to apply. The
// following Refresh updates the copy and fires the events, so the getters show the result at once.
void TWPSetModeControl::ApplyChar(TAttrChange mask, const std::function<void(TAttr&)>& set) {
  TAttr v;
  set(v);
  engine_.ApplyCharAttr(mask, v);
  Refresh();
}

void TWPSetModeControl::ApplyPar(uint32_t mask, const std::function<void(TWPParFormat&)>& set) {
  TWPParChange c;
  c.Mask = mask;
  set(c.Values);
  engine_.ApplyParFormat(c);
  Refresh();
}

void TWPSetModeControl::SetStyle(WrtStyle style) {
  ApplyChar(acReplaceStyleAll, [&](TAttr& v) { v.Style = style; });
}

void TWPSetModeControl::SetFontName(const std::string& name) {
  // A font new to the document belongs to the formatting's undo step.
  TWPRTFTextInput::TablesScope tables(engine_, false);
  const int nr = engine_.Header().FindFontAny(name);
  // A negative answer, or a number that cannot fit the one-byte Font field, leaves the text
  // unchanged.
  if (nr < 0 || nr > 255) return;
  ApplyChar(acFont, [&](TAttr& v) { v.Font = static_cast<uint8_t>(nr); });
}

void TWPSetModeControl::SetSize(int size) {
  // Out-of-range sizes are clamped rather than refused: 0 becomes 1 and 300 becomes 255.
  ApplyChar(acSize, [&](TAttr& v) { v.Size = static_cast<uint8_t>(std::clamp(size, 1, 255)); });
}

namespace {
// Checked before ApplyChar, so a bad index raises before anything in the document changes.
uint8_t ColorIndex(int index) {
  if (index < 0 || index >= kMaxColors)
    throw EInvalidWPColor("The colour " + std::to_string(index) +
                          " is not in the document's colour table.");
  return static_cast<uint8_t>(index);
}
}  // namespace

void TWPSetModeControl::SetColor(int index) {
  const uint8_t i = ColorIndex(index);
  ApplyChar(acColor, [&](TAttr& v) { v.Color = i; });
}

void TWPSetModeControl::SetBKColor(int index) {
  const uint8_t i = ColorIndex(index);
  ApplyChar(acBGColor, [&](TAttr& v) { v.BGColor = i; });
}

void TWPSetModeControl::SetStyleName(const std::string& name) {
  engine_.ApplyStyleName(name);
  Refresh();
}

void TWPSetModeControl::SetAlignment(uint8_t alignment) {
  ApplyPar(TWPParChange::Alignment, [&](TWPParFormat& f) { f.Alignment = alignment; });
}

void TWPSetModeControl::SetIndents(int32_t left, int32_t right, int32_t first) {
  ApplyPar(TWPParChange::IndentLeft | TWPParChange::IndentRight | TWPParChange::IndentFirst,
           [&](TWPParFormat& f) {
             f.IndentLeft = left;
             f.IndentRight = right;
             f.IndentFirst = first;
           });
}

void TWPSetModeControl::SetSpacing(int32_t before, int32_t after, int32_t between) {
  ApplyPar(TWPParChange::SpaceBefore | TWPParChange::SpaceAfter | TWPParChange::SpaceBetween,
           [&](TWPParFormat& f) {
             f.SpaceBefore = before;
             f.SpaceAfter = after;
             f.SpaceBetween = between;
           });
}

void TWPSetModeControl::SetNumbering(int32_t numberStyle, int32_t level) {
  ApplyPar(TWPParChange::Numbering, [&](TWPParFormat& f) {
    f.NumberStyle = numberStyle;
    // The level is cut to one byte without a range check; for example 300 becomes 44.
    f.NumberLevel = static_cast<uint8_t>(level);
  });
}

// Only the Flags part is masked, and the flag goes into FlagsOn or FlagsOff while the other set
// stays empty.
void TWPSetModeControl::SetParFlag(TParFlags flag, bool on) {
  TWPParChange c;
  c.Mask = TWPParChange::Flags;
  (on ? c.FlagsOn : c.FlagsOff) = flag;
  engine_.ApplyParFormat(c);
  Refresh();
}

}  // namespace lumaro
