// Tab stops and border sides of single paragraphs, and the default tab undo record.
#include "editing/WPParTabsBorders.h"

#include <algorithm>

#include "model/WPDocumentUndo.h"
#include "model/WPNalvetUndo.h"
#include "model/WPParagraph.h"
#include "model/WPRtfTxt.h"
#include "model/WPUndoMan.h"
#include "platform/WPExceptions.h"

namespace lumaro {

namespace {
// The four side bits. A brdBox value is expanded into these bits before sides are switched.
constexpr uint8_t kSides = brdTop | brdBottom | brdLeft | brdRight;
}

// Stops come in the header's TabOrder. Only slots in the paragraph's TabSet with a positive
// position are included.
std::vector<TWPTabStop> ParagraphTabs(const TTextHeader& header, const TParagraph& par) {
  std::vector<TWPTabStop> stops;
  for (int slot : header.TabOrder()) {
    if (!par.TabSet.Has(slot) || header.TabPos(slot) <= 0) continue;
    stops.push_back({header.TabPos(slot), header.TabKind(slot)});
  }
  return stops;
}

void AddParagraphTab(TTextHeader& header, TParagraph& par, TWPTabStop stop) {
  if (stop.Pos <= 0) return;
  // Any stop already at this position goes first, whatever its kind, so a position holds one stop
  // of this paragraph.
  RemoveParagraphTab(header, par, stop.Pos, kAnyTabKind);
  // The position is the one asked for, not the ruler's grid.
  header.NoTabRounding = true;
  // Kinds beyond tkDecimal are stored as tkLeft.
  const int kind = stop.Kind > tkDecimal ? int{tkLeft} : int{stop.Kind};
  const int slot = header.AddTab(stop.Pos, kind);
  // A negative slot means the header took no new tab.
  if (slot < 0) throw EWPEngineError("There is no room for another tab stop in this document.");
  par.TabSet.Add(slot);
}

bool RemoveParagraphTab(const TTextHeader& header, TParagraph& par, int32_t pos, int kind) {
  bool removed = false;
  // Every slot is scanned, so all matching stops at pos are removed. The answer is whether any
  // was.
  for (int slot = 0; slot < kMaxTabs; ++slot) {
    if (!par.TabSet.Has(slot) || header.TabPos(slot) != pos) continue;
    if (kind != kAnyTabKind && header.TabKind(slot) != kind) continue;
    par.TabSet.Remove(slot);
    removed = true;
  }
  return removed;
}

void SetBorderSides(TParagraph& par, uint8_t on, uint8_t off) {
  uint8_t lines = par.Border.Lines;
  // A box becomes its four sides, so single sides can then be switched off. For example, Lines =
  // brdBox with off = brdTop leaves bottom, left and right, and brdPresent is set.
  if (lines & brdBox) lines = static_cast<uint8_t>((lines & ~brdBox) | kSides);
  lines = static_cast<uint8_t>((lines | (on & kSides)) & ~(off & kSides));
  // With no side left, brdPresent and brdClosesGroup are cleared as well.
  if (lines & kSides)
    lines |= brdPresent;
  else
    lines &= static_cast<uint8_t>(~(brdPresent | brdClosesGroup));
  par.Border.Lines = lines;
}

namespace {

class TWPDefaultTabUndo final : public TWPUndoObject {
 public:
  TWPDefaultTabUndo(TWPRTFText& doc, int32_t value) : doc_(doc), value_(value) {
    Source = doc.UndoLink().Source();
  }
  std::string Caption() const override { return WPUndoActionCaption(wpuaTabs); }
  bool AcceptsMerge(const TWPUndoObject&) const override { return false; }

 protected:
  // Swaps in value_ and makes an inverse holding the previous default tab stop, so applying the
  // inverse restores it.
  TWPUndoApplied Apply(TWPUndoStack& stack) override {
    TWPUndoApplied result;
    const int32_t before = doc_.Header().DefaultTabstop();
    doc_.Header().SetDefaultTabstop(value_);
    result.Inverses.push_back(std::make_unique<TWPDefaultTabUndo>(doc_, before));
    result.KeepInverses = doc_.UndoLink().ActivateRedo && !stack.IsLocked(Source);
    return result;
  }

 private:
  TWPRTFText& doc_;
  int32_t value_;
};

}  // namespace

std::unique_ptr<TWPUndoObject> MakeDefaultTabUndo(TWPRTFText& doc, int32_t value) {
  return std::make_unique<TWPDefaultTabUndo>(doc, value);
}

}  // namespace lumaro
