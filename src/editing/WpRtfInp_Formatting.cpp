// The editing engine's character and paragraph formatting of the selection or caret.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "editing/WPCaret.h"
#include "editing/WPClipboard.h"
#include "editing/WPEditOps.h"
#include "editing/WPHitTest.h"
#include "editing/WPSelection.h"
#include "editing/WPTablesUndo.h"
#include "editing/WpRtfInp.h"
#include "formats/WPReadHT.h"
#include "model/WPDocumentUndo.h"
#include "model/WPEmObj.h"
#include "model/WPNalvetUndo.h"
#include "model/WPNumbering.h"
#include "model/WPParStyle.h"
#include "model/WPStyCol.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"
#include "platform/WPStream.h"

namespace lumaro {

// ---------------------------------------------------------------------------
// formatting

TWPRepaint TWPRTFTextInput::ApplyCharAttr(TAttrChange mask, const TAttr& values) {
  return ApplyCharAttrs({{mask, values}});
}

// The colour indexes of all changes are checked before RunEdit starts, so an unknown colour throws
// to the caller with nothing changed and no undo step begun.
TWPRepaint TWPRTFTextInput::ApplyCharAttrs(const std::vector<TCharChange>& changes) {
  // Colours name entries of the document's colour table: the fixed first 16 or
  // one that is defined.
  auto checkColor = [&](int index) {
    // Index 5 always passes. Index 20 passes only when the document's colour table marks entry 20
    // as Used.
    if (index >= 16 && !Header().ColorEntry(index).Used)
      throw EInvalidWPColor("The colour " + std::to_string(index) +
                            " is not in the document's colour table.");
  };
  for (const TCharChange& c : changes) {
    if (c.Mask & acColor) checkColor(c.Values.Color);
    if (c.Mask & acBGColor) checkColor(c.Values.BGColor);
  }
  // Without a text or cell selection, only the writing attribute changes: there is no undo step,
  // and the repaint is empty (Code 0).
  if (!HasSelection() && !cellSelection_) {
    for (const TCharChange& c : changes) ApplyAttrChange(CurAttr, c.Mask, c.Values, WideColors);
    setMode_->Refresh();
    return {};
  }
  return RunEdit(wpuaAttributes, [&]() -> TWPRepaint {
    TWPEditOperations ops(*this);
    std::vector<TParagraph*> touched;
    // The first and last paragraph of the range, for the reformatting.
    TParagraph *first = nullptr, *last = nullptr;
    // first is set once, by the first range; last follows each range. ReformatMany then covers
    // everything between them.
    auto apply = [&](TWPPosition a, TWPPosition b) {
      if (!first) first = a.Par;
      last = b.Par;
      for (const TCharChange& c : changes) {
        auto t = ops.ApplyCharAttr(a, b, c.Mask, c.Values);
        // Each change appends its own touched paragraphs, so a paragraph can appear more than
        // once.
        touched.insert(touched.end(), t.begin(), t.end());
      }
    };
    if (cellSelection_) {
      // Each selected cell paragraph is formatted whole, from offset 0 to its length.
      for (TParagraph* p : SelectedCells(*this)) apply({p, 0}, {p, p->Length()});
    } else {
      TWPPosition a, b;
      SelectionBounds(a, b);
      apply(a, b);
    }
    if (OnEditStep) OnEditStep("attr");
    TWPRepaint r;
    if (touched.empty()) return r;
    // The count includes repeats: three changes that each report 200 paragraphs make 600 entries,
    // and the whole document is reformatted.
    if (touched.size() > 500) {
      ReformatAll();
      r.Code = 3;
      r.Add(0, DocumentHeight());
      return r;
    }
    return ReformatMany(first, last);
  });
}

TWPRepaint TWPRTFTextInput::ToggleStyle(WrtStyle bit) {
  TAttr v;
  v.Style = bit;
  TWPPosition a, b;
  bool on = !CurAttr.Has(bit);
  // The first selected character decides the direction when the selection starts inside text. A
  // selection starting on a bold character removes bold from the whole range. At a paragraph end,
  // the writing attribute decides.
  if (SelectionBounds(a, b) && a.Par->Length() > a.Offset) on = !a.Par->Attr(a.Offset).Has(bit);
  return ApplyCharAttr(on ? acAddStyle : acRemoveStyle, v);
}

TWPRepaint TWPRTFTextInput::ApplyParFormat(const TWPParChange& change) {
  if (!Cursor.Par) return {};
  // The targets are the selected cells, else the paragraphs from the selection's first to its
  // last, else the caret paragraph.
  return RunEdit(wpuaChanges, [&]() -> TWPRepaint {
    std::vector<TParagraph*> pars;
    TWPPosition a, b;
    if (cellSelection_) {
      pars = SelectedCells(*this);
    } else if (SelectionBounds(a, b)) {
      // The walk follows Next from the first selected paragraph and stops at the last one, or at
      // the chain's end.
      for (TParagraph* p = a.Par; p; p = p->Next()) {
        pars.push_back(p);
        if (p == b.Par) break;
      }
    } else {
      pars.push_back(Cursor.Par);
    }
    // The change is copied so the caller's value keeps its flags when they are masked below.
    TWPParChange c = change;
    // Only user-level flags; table structure flags are not set by formatting.
    constexpr TParFlags kUserFlags =
        pfProtected | pfKeep | pfKeepNext | pfPageBreak | pfNoWordWrap | pfMultSpace;
    c.FlagsOn &= kUserFlags;
    c.FlagsOff &= kUserFlags;
    TWPEditOperations ops(*this);
    // Paragraphs are renumbered only when ApplyParChange reports a change.
    if (ops.ApplyParChange(pars, c)) Renumber(*this);
    if (OnEditStep) OnEditStep("par");
    if (pars.empty()) return {};
    TWPRepaint r = ReformatMany(pars.front(), pars.back());
    if (c.Mask & TWPParChange::DefaultTab) {
      // Every paragraph may use the default stops.
      ReformatAll();
      // The repaint band of the formatted paragraphs is widened to the whole document height.
      r.Add(0, DocumentHeight());
    }
    setMode_->Force();
    return r;
  });
}

TWPRepaint TWPRTFTextInput::ApplyStyleName(const std::string& name) {
  if (!Cursor.Par) return {};
  // Only a TWPStyleCollection can look styles up. Any other collection, or an empty name, leaves
  // style null and takes the name-only path below.
  TWPStyleCollection* col = dynamic_cast<TWPStyleCollection*>(StyleLink.Collection());
  TWPParStyle* style = col && !name.empty() ? col->FindStyle(name) : nullptr;
  // This is taken before the step runs, so the writing-attribute decision after RunEdit refers to
  // the state when the command began.
  const bool selection = HasSelection() || cellSelection_;
  TWPRepaint r = RunEdit(wpuaChanges, [&]() -> TWPRepaint {
    std::vector<TParagraph*> pars;
    TWPPosition a, b;
    if (cellSelection_) {
      pars = SelectedCells(*this);
    } else if (SelectionBounds(a, b)) {
      for (TParagraph* p = a.Par; p; p = p->Next()) {
        pars.push_back(p);
        if (p == b.Par) break;
      }
    } else {
      pars.push_back(Cursor.Par);
    }
    // The style may change text attributes too: whole paragraphs are kept.
    for (TParagraph* p : pars) UndoLink().RecordChange(p, wpuParagraph, wpuaChanges);
    if (style) {
      // The collection is given the engine, not pars. pars still decides which paragraphs are
      // recorded for undo and reformatted.
      col->ApplyStyle(*this, name, false);
    } else {
      // An empty name clears the style number to 0.
      const int32_t nr = name.empty() ? 0 : StyleNumber(name);
      for (TParagraph* p : pars) p->StyleNr = nr;
    }
    for (TParagraph* p : pars) p->MarkReformat();
    if (OnEditStep) OnEditStep("style");
    Renumber(*this);
    if (pars.empty()) return {};
    TWPRepaint rr = ReformatMany(pars.front(), pars.back());
    rr.Code = 3;
    return rr;
  });
  if (style && !selection) {
    // The next typed characters take the style's look.
    const uint8_t m = style->CharMask();
    const TAttr& t = style->CharTemplate();
    // bits is indexed by the key itself, so the loop relies on ckBold, ckItalic and ckUnderline
    // being 0, 1 and 2. For example, with the ckItalic mask bit set, the writing attribute's
    // italic bit is replaced by the template's.
    const WrtStyle bits[] = {afsBold, afsItalic, afsUnderline};
    for (int key = ckBold; key <= ckUnderline; ++key)
      if (m & (1u << key)) CurAttr.Style = (CurAttr.Style & ~bits[key]) | (t.Style & bits[key]);
    if (m & (1u << ckFont)) CurAttr.Font = t.Font;
    if (m & (1u << ckSize)) CurAttr.Size = t.Size;
    if (m & (1u << ckFontColor)) CurAttr.Color = t.Color;
    if (m & (1u << ckFontBGColor)) CurAttr.BGColor = t.BGColor;
  }
  // The attribute report is updated after the edit, whether or not a selection existed.
  setMode_->Force();
  setMode_->Refresh();
  return r;
}

bool TWPRTFTextInput::MoveToCell(bool next) {
  TParagraph* p = Cursor.Par;
  if (!IsCell(p)) return false;
  // Cells belong to the same table when their TableNr matches. A cell paragraph without Cell data
  // counts as table 0.
  const int32_t table = p->Cell ? p->Cell->TableNr : 0;
  auto sameTable = [&](TParagraph* q) {
    return IsCell(q) && (q->Cell ? q->Cell->TableNr : 0) == table;
  };
  // Cells follow one another in the paragraph chain, so the neighbouring paragraph is the
  // candidate cell.
  TParagraph* to = next ? p->Next() : p->Prev();
  if (!sameTable(to)) {
    // A row is added only when moving forward, with wpAutoInsertRow set and the text editable.
    if (!next || !(EditOptions & wpAutoInsertRow) || ReadOnly) return false;
    // Tab in the table's last cell: a new row like the last one.
    if (!TableCommand(1)) return false;
    // The neighbour is read again because the added row now follows the old last cell.
    to = p->Next();
    if (!sameTable(to)) return false;
  }
  RemoveSelection();
  SetCaret(to, 0);
  FinishMove({}, true);
  return true;
}

int32_t TWPRTFTextInput::InsertObject(std::shared_ptr<TWPObject> object, int32_t widthTW,
                                      int32_t heightTW) {
  if (!object || ReadOnly || !Cursor.Par) return 0;
  int32_t id = 0;
  RunEdit(wpuaGraphic, [&]() -> TWPRepaint {
    TWPRepaint r;
    if (HasSelection()) DeleteSelectionCore(r);
    // Wider or taller than the text area: scaled down in proportion.
    const TTextHeader& h = Header();
    // Both limits are at least 1 twip. Example: a 12000 x 6000 object in a 9000-wide area becomes
    // 9000 x 4500 (6000 * 9000 / 12000).
    const int64_t textW = std::max(1, h.PageWidth() - h.LeftMargin() - h.RightMargin());
    const int64_t textH = std::max(1, h.PageHeight() - h.TopMargin() - h.BottomMargin());
    int64_t w = std::max(widthTW, 1), hh = std::max(heightTW, 1);
    if (w > textW) {
      hh = hh * textW / w;
      w = textW;
    }
    if (hh > textH) {
      w = w * textH / hh;
      hh = textH;
    }
    TTextObj* ref = ObjectRefs.AddForObject(std::move(object));
    if (!ref) return r;
    // Each side is kept at least 10 twips after scaling.
    ref->WidthTW = static_cast<int32_t>(std::max<int64_t>(w, 10));
    ref->HeightTW = static_cast<int32_t>(std::max<int64_t>(hh, 10));
    id = ref->Id;
    TAttr a = CurAttr;
    a.Style |= afsIsObject;
    a.Tag = id;
    TWPEditOperations ops(*this);
    TParagraph* par = Cursor.Par;
    // The object character is U+0001, with afsIsObject set and Tag holding the reference id. The
    // caret moves to the offset returned after the insert.
    Cursor.Offset = ops.InsertChars(Cursor, U"\u0001", InternAttr(a), false);
    r.Merge(Reformat(par));
    r.Code = 3;
    return r;
  });
  return id;
}

bool TWPRTFTextInput::InsertTable(int32_t columns, int32_t rows, bool withBorders) {
  if (columns <= 0 || rows <= 0) return false;
  bool ok = false;
  RunEdit(wpuaTable, [&]() -> TWPRepaint {
    // The table is built by the namespace-level InsertTable. Any change to it is reformatted over
    // the whole document.
    ok = lumaro::InsertTable(*this, columns, rows, withBorders);
    TWPRepaint r;
    if (!ok) return r;
    // When the insertion leaves no caret paragraph, the caret goes to the first paragraph of the
    // active text.
    if (!Cursor.Par) SetCaret(Active().First(), 0);
    ReformatAll();
    r.Code = 3;
    r.Add(0, DocumentHeight());
    return r;
  });
  return ok;
}

bool TWPRTFTextInput::InsertTableAtCaret(int32_t columns, int32_t rows, bool withBorders,
                                         int32_t leftIndent, int32_t rightIndent) {
  if (columns <= 0 || rows <= 0) return false;
  bool ok = false;
  RunEdit(wpuaTable, [&]() -> TWPRepaint {
    TWPRepaint r;
    if (HasSelection()) DeleteSelectionCore(r);
    TParagraph* par = Cursor.Par;
    if (par && !IsCell(par)) {
      // In the middle of a paragraph: it is split, and the caret goes to the end of the first
      // half. At the start of a non-empty paragraph after a non-cell paragraph: the caret goes to
      // that previous paragraph's end. Elsewhere the caret stays put.
      if (Cursor.Offset > 0 && Cursor.Offset < par->Length()) {
        // The table goes behind the first half.
        TWPEditOperations ops(*this);
        ops.Split(Cursor);
        SetCaret(par, par->Length());
      } else if (Cursor.Offset == 0 && !par->Empty() && par->Prev() && !IsCell(par->Prev())) {
        // At a paragraph's start the table goes in front of it.
        SetCaret(par->Prev(), par->Prev()->Length());
      }
    }
    const int32_t tablesBefore = Tables.Count();
    ok = lumaro::InsertTable(*this, columns, rows, withBorders);
    if (!ok) return r;
    // The indents are given to Tables.Current() only when the table count grew.
    if (Tables.Count() > tablesBefore) {
      if (auto* t = dynamic_cast<TWPTable*>(Tables.Current())) {
        t->LeftIndent = std::max(0, leftIndent);
        t->RightIndent = std::max(0, rightIndent);
      }
    }
    if (!Cursor.Par) SetCaret(Active().First(), 0);
    ReformatAll();
    r.Code = 3;
    r.Add(0, DocumentHeight());
    return r;
  });
  return ok;
}

bool TWPRTFTextInput::TableCommand(int command) {
  if (!IsCell(Cursor.Par)) return false;
  bool ok = false;
  RunEdit(wpuaTable, [&]() -> TWPRepaint {
    // Commands 1..7 in the order of their numbers.
    static bool (*const kCommands[])(TWPRTFText&) = {
        AddRow, DeleteRow, AddColumn, DeleteColumn, SplitCells, CombineCells, DeleteCells};
    // A number outside 1..7 leaves ok false, and the step answers an empty repaint.
    if (command >= 1 && command <= static_cast<int>(std::size(kCommands)))
      ok = kCommands[command - 1](*this);
    TWPRepaint r;
    if (!ok) return r;
    // After a table command succeeds, the cell selection, the text selection and the anchor are
    // all dropped.
    cellSelection_ = false;
    ClearSelection();
    anchor_ = false;
    // A caret paragraph that left its chain (Chain() is null) sends the caret to the first
    // paragraph.
    if (!Cursor.Par || !Cursor.Par->Chain()) SetCaret(Active().First(), 0);
    ReformatAll();
    r.Code = 3;
    r.Add(0, DocumentHeight());
    return r;
  });
  return ok;
}

}  // namespace lumaro
