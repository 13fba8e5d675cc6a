// The bullets and numbering command of the editing engine and its undo record.
#include "editing/WPNumberingEdit.h"

#include <algorithm>

#include "editing/WPEditOps.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"
#include "model/WPNalvetUndo.h"
#include "model/WPRtfTxt.h"
#include "model/WPUndoMan.h"

namespace lumaro {

// Copies every published value, Number included, so the result can later restore this exact style.
TWPNumberStyleValues TWPNumberStyleValues::Of(const TWPRTFNumberingStyle& s) {
  TWPNumberStyleValues v;
  v.TextB = s.TextB;
  v.TextA = s.TextA;
  v.Font = s.Font;
  v.Size = s.Size;
  v.Style = s.Style;
  v.Indent = s.Indent;
  v.UsePrev = s.UsePrev;
  v.Number = s.Number;
  v.Group = s.Group;
  v.LevelInGroup = s.LevelInGroup;
  return v;
}

void TWPNumberStyleValues::AssignTo(TWPRTFNumberingStyle& s) const {
  s.TextB = TextB;
  s.TextA = TextA;
  s.Font = Font;
  s.Size = Size;
  s.Style = Style;
  s.Indent = Indent;
  s.UsePrev = UsePrev;
  // Number 0 marks a style to add, so the style keeps its own Number, such as the one
  // NumberStyles.Add gave it.
  if (Number > 0) s.Number = Number;
  s.Group = Group;
  s.LevelInGroup = LevelInGroup;
}

namespace {

// An undo record holding one style's values. Apply looks the style up by values_.Number and
// answers an empty result if it is gone. Otherwise it pushes an inverse carrying the current
// values before overwriting them, so undo and redo alternate.
class TWPNumberStyleUndo final : public TWPUndoObject {
 public:
  TWPNumberStyleUndo(TWPRTFText& doc, TWPNumberStyleValues values)
      : doc_(doc), values_(std::move(values)) {
    Source = doc.UndoLink().Source();
  }
  std::string Caption() const override { return WPUndoActionCaption(wpuaChanges); }
  bool AcceptsMerge(const TWPUndoObject&) const override { return false; }

 protected:
  TWPUndoApplied Apply(TWPUndoStack& stack) override {
    TWPUndoApplied result;
    TWPRTFNumberingStyle* s = doc_.NumberStyles.Find(values_.Number);
    if (!s) return result;
    result.Inverses.push_back(
        std::make_unique<TWPNumberStyleUndo>(doc_, TWPNumberStyleValues::Of(*s)));
    values_.AssignTo(*s);
    // Inverses are kept only when redo is active and the stack is not locked for this record's
    // Source.
    result.KeepInverses = doc_.UndoLink().ActivateRedo && !stack.IsLocked(Source);
    return result;
  }

 private:
  TWPRTFText& doc_;
  TWPNumberStyleValues values_;
};

}  // namespace

std::unique_ptr<TWPUndoObject> MakeNumberStyleUndo(TWPRTFText& doc, TWPNumberStyleValues values) {
  return std::make_unique<TWPNumberStyleUndo>(doc, std::move(values));
}

TWPRepaint TWPRTFTextInput::ApplyNumbering(const std::vector<TWPNumberStyleValues>& styles,
                                           int32_t apply, bool setParagraphs) {
  if (!Cursor.Par) return {};
  return RunEdit(wpuaChanges, [&]() -> TWPRepaint {
    TWPDocumentUndo& undo = UndoLink();
    TWPUndoStack& stack = undo.UndoStack();
    std::vector<int32_t> added;
    for (const TWPNumberStyleValues& v : styles) {
      if (v.Number > 0) {
        TWPRTFNumberingStyle* s = NumberStyles.Find(v.Number);
        if (!s) continue;
        // The old values are recorded before AssignTo overwrites them, and only when the document
        // can record undo.
        if (undo.CanRecord())
          stack.Add(stack.Undoing(), MakeNumberStyleUndo(*this, TWPNumberStyleValues::Of(*s)));
        v.AssignTo(*s);
      } else {
        // Added styles get no record of their own here.
        TWPRTFNumberingStyle* s = NumberStyles.Add();  // recorded with the step's tables
        v.AssignTo(*s);
        added.push_back(s->Number);
      }
    }
    // A negative apply picks a style added in this call: -1 is the first added, -2 the second. For
    // example, apply = -2 with added = {7, 8} gives k = 1 and style 8. An index past the added
    // styles gives 0, which means no numbering style.
    if (apply < 0) {
      const size_t k = static_cast<size_t>(-apply - 1);
      apply = k < added.size() ? added[k] : 0;
    }
    std::vector<TParagraph*> pars;
    if (setParagraphs) {
      TWPPosition a, b;
      if (SelectionBounds(a, b)) {
        // Every paragraph from the selection's start paragraph through its end paragraph gets the
        // change. Without a selection, only the caret paragraph does.
        for (TParagraph* p = a.Par; p; p = p->Next()) {
          pars.push_back(p);
          if (p == b.Par) break;
        }
      } else {
        pars.push_back(Cursor.Par);
      }
      TWPParChange c;
      c.Mask = TWPParChange::Numbering;
      c.Values.NumberStyle = apply;
      const TWPRTFNumberingStyle* s = apply ? NumberStyles.Find(apply) : nullptr;
      // The level comes from LevelInGroup, clamped to 0..15, only for a style with a group.
      // Otherwise the level is 0.
      c.Values.NumberLevel =
          static_cast<uint8_t>(s && s->HasGroup() ? std::clamp(s->LevelInGroup, 0, 15) : 0);
      TWPEditOperations ops(*this);
      ops.ApplyParChange(pars, c);
    }
    // Numbers are recomputed after both the style changes and the paragraph changes. The repaint
    // then covers the whole document height with code 3.
    Renumber(*this);
    if (OnEditStep) OnEditStep("numbering");
    // Changed styles may number any paragraph.
    ReformatAll();
    TWPRepaint r;
    r.Code = 3;
    r.Add(0, DocumentHeight());
    setMode_->Force();
    return r;
  });
}

}  // namespace lumaro
