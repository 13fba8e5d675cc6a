// The attribute report: change detection and property setters.
#include "editing/WPSetModeControl.h"

#include "editing/WpRtfInp.h"

namespace lumaro {

int TWPSetModeControl::Refresh() {
  int changed = 0;
  const TAttr& a = engine_.CurAttr;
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
  force_ = false;
  return changed;
}

std::string TWPSetModeControl::FontName() const {
  return attr_.Font < engine_.Header().FontCount() ? engine_.Header().Font(attr_.Font).Name
                                                   : std::string();
}

std::string TWPSetModeControl::StyleName() const {
  return engine_.StyleNameOf(par_.StyleNr);
}

void TWPSetModeControl::SetStyle(WrtStyle style) {
  TAttr v;
  v.Style = style;
  engine_.ApplyCharAttr(acReplaceStyleAll, v);
  Refresh();
}

void TWPSetModeControl::SetFontName(const std::string& name) {
  TAttr v;
  const int nr = engine_.Header().FindFontAny(name);
  if (nr < 0 || nr > 255) return;
  v.Font = static_cast<uint8_t>(nr);
  engine_.ApplyCharAttr(acFont, v);
  Refresh();
}

void TWPSetModeControl::SetSize(int size) {
  TAttr v;
  v.Size = static_cast<uint8_t>(std::clamp(size, 1, 255));
  engine_.ApplyCharAttr(acSize, v);
  Refresh();
}

void TWPSetModeControl::SetColor(uint8_t index) {
  TAttr v;
  v.Color = index;
  engine_.ApplyCharAttr(acColor, v);
  Refresh();
}

void TWPSetModeControl::SetBKColor(uint8_t index) {
  TAttr v;
  v.BGColor = index;
  engine_.ApplyCharAttr(acBGColor, v);
  Refresh();
}

void TWPSetModeControl::SetAlignment(uint8_t alignment) {
  TWPParChange c;
  c.Mask = TWPParChange::Alignment;
  c.Values.Alignment = alignment;
  engine_.ApplyParFormat(c);
  Refresh();
}

void TWPSetModeControl::SetIndents(int32_t left, int32_t right, int32_t first) {
  TWPParChange c;
  c.Mask = TWPParChange::IndentLeft | TWPParChange::IndentRight | TWPParChange::IndentFirst;
  c.Values.IndentLeft = left;
  c.Values.IndentRight = right;
  c.Values.IndentFirst = first;
  engine_.ApplyParFormat(c);
  Refresh();
}

void TWPSetModeControl::SetSpacing(int32_t before, int32_t after, int32_t between) {
  TWPParChange c;
  c.Mask = TWPParChange::SpaceBefore | TWPParChange::SpaceAfter | TWPParChange::SpaceBetween;
  c.Values.SpaceBefore = before;
  c.Values.SpaceAfter = after;
  c.Values.SpaceBetween = between;
  engine_.ApplyParFormat(c);
  Refresh();
}

void TWPSetModeControl::SetNumbering(int32_t numberStyle, int32_t level) {
  TWPParChange c;
  c.Mask = TWPParChange::Numbering;
  c.Values.NumberStyle = numberStyle;
  c.Values.NumberLevel = static_cast<uint8_t>(level);
  engine_.ApplyParFormat(c);
  Refresh();
}

void TWPSetModeControl::SetParFlag(TParFlags flag, bool on) {
  TWPParChange c;
  c.Mask = TWPParChange::Flags;
  (on ? c.FlagsOn : c.FlagsOff) = flag;
  engine_.ApplyParFormat(c);
  Refresh();
}

}  // namespace lumaro
