// The editor operations behind the font, colour, case, number, insert and table commands.
#include "app/TextCommands.h"

#include <memory>
#include <vector>

#include "app/NumberConvert.h"
#include "control/WPRich.h"
#include "model/WPDocumentUndo.h"
#include "model/WPEmObj.h"
#include "model/WPNalvetUndo.h"
#include "model/WPUndoMan.h"

namespace lumaro {

namespace {

// Widens each byte of `s` to one char32_t without UTF-8 decoding, so "XIV" becomes U"XIV"
// character for character.
std::u32string Ascii32(const std::string& s) {
  return {s.begin(), s.end()};
}

// Sizes are stored in a uint8_t below, so the upper bound kMaxFontSize (255) keeps that cast from
// wrapping; 0 and negative sizes are refused too.
bool ValidSize(int points) {
  return points >= 1 && points <= kMaxFontSize;
}

using TCharChange = TWPRTFTextInput::TCharChange;

// Runs the changes as one step; the font and colours they add to the tables belong to it.
bool ApplyChanges(TWPRichText& ed, const std::function<std::vector<TCharChange>()>& make) {
  // make() runs only after the TablesScope is open, so any font or colour entry that FontIndex or
  // ColorIndex adds while the changes are built falls inside this one step.
  return ed.RunCommand([&] {
    TWPRTFTextInput& e = ed.Engine();
    TWPRTFTextInput::TablesScope tables(e, false);
    return e.ApplyCharAttrs(make());
  });
}

// Builds one change in which `mask` names the fields of Values that count and `set` fills just
// those; for example, acSize with a setter writing Size = 12 changes only the size.
TCharChange Change(TAttrChange mask, const std::function<void(TAttr&)>& set) {
  TCharChange c;
  c.Mask = mask;
  set(c.Values);
  return c;
}

// Any number outside 0..kMaxFonts-1, including a negative "not found", throws rather than giving
// an index that would not fit the uint8_t attribute.
uint8_t FontIndex(TWPRTFTextInput& e, const std::string& name) {
  const int nr = e.Header().FindFontAny(name);
  if (nr < 0 || nr >= kMaxFonts) throw EWPEngineError("The document holds no more fonts.");
  return static_cast<uint8_t>(nr);
}

// Both FindColor's bool result and the index's range are checked; a failed lookup or an index
// outside 0..kMaxColors-1 throws, so no truncated index reaches the uint8_t attribute.
uint8_t ColorIndex(TWPRTFTextInput& e, TColor rgb) {
  int index = 0;
  if (!e.Header().FindColor(rgb, true, index) || index < 0 || index >= kMaxColors)
    throw EInvalidWPColor("The colour table of the document is full.");
  return static_cast<uint8_t>(index);
}

}  // namespace

// Reads the engine's attribute report for the caret or selection, with the colour mapped to RGB
// through CaretColor. Each style flag tests one bit of the WrtStyle mask.
TFontChoice CurrentFont(TWPRichText& ed) {
  const TWPSetModeControl& report = ed.Engine().Attributes();
  TFontChoice f;
  f.Name = report.FontName();
  f.Size = report.Size();
  f.Color = CaretColor(ed, false);
  const WrtStyle s = report.Style();
  f.Bold = s & afsBold;
  f.Italic = s & afsItalic;
  f.Underline = s & afsUnderline;
  f.StrikeOut = s & afsStrikeOut;
  return f;
}

// The size is checked before any engine work, so an invalid size leaves the document untouched;
// font and colour indexes are resolved inside the step.
bool ApplyFont(TWPRichText& ed, const TFontChoice& font) {
  if (!ValidSize(font.Size)) return false;
  return ApplyChanges(ed, [&] {
    TWPRTFTextInput& e = ed.Engine();
    const uint8_t fontNr = FontIndex(e, font.Name);
    const uint8_t color = ColorIndex(e, font.Color);
    WrtStyle on = 0, off = 0;
    const std::pair<bool, WrtStyle> bits[] = {{font.Bold, afsBold},
                                              {font.Italic, afsItalic},
                                              {font.Underline, afsUnderline},
                                              {font.StrikeOut, afsStrikeOut}};
    // Each style the choice has on goes into `on` and each one that is off goes into `off`; Bold
    // alone gives on = afsBold and off = afsItalic|afsUnderline|afsStrikeOut, so styles not chosen
    // are removed rather than left as they were.
    for (const auto& [set, bit] : bits) (set ? on : off) |= bit;
    std::vector<TCharChange> changes;
    // Font, size and colour always change together; the style changes follow only when their masks
    // are non-zero, so an all-on or all-off choice sends two changes instead of three.
    changes.push_back(Change(acFont | acSize | acColor, [&](TAttr& a) {
      a.Font = fontNr;
      a.Size = static_cast<uint8_t>(font.Size);
      a.Color = color;
    }));
    if (on) changes.push_back(Change(acAddStyle, [&](TAttr& a) { a.Style = on; }));
    if (off) changes.push_back(Change(acRemoveStyle, [&](TAttr& a) { a.Style = off; }));
    return changes;
  });
}

// An empty name is refused before the step starts.
bool SetFontName(TWPRichText& ed, const std::string& name) {
  if (name.empty()) return false;
  return ApplyChanges(ed, [&] {
    const uint8_t nr = FontIndex(ed.Engine(), name);
    return std::vector{Change(acFont, [&](TAttr& a) { a.Font = nr; })};
  });
}

bool SetFontSize(TWPRichText& ed, int points) {
  if (!ValidSize(points)) return false;
  return ApplyChanges(ed, [&] {
    return std::vector{Change(acSize, [&](TAttr& a) { a.Size = static_cast<uint8_t>(points); })};
  });
}

// `background` picks both the mask (acBGColor or acColor) and the field the index is written to,
// and the two must agree.
bool SetTextColor(TWPRichText& ed, TColor rgb, bool background) {
  return ApplyChanges(ed, [&] {
    const uint8_t index = ColorIndex(ed.Engine(), rgb);
    return std::vector{Change(background ? acBGColor : acColor,
                              [&](TAttr& a) { (background ? a.BGColor : a.Color) = index; })};
  });
}

// The report holds colour table indexes, and Header().ColorOf turns the chosen one back into RGB.
TColor CaretColor(TWPRichText& ed, bool background) {
  const TWPSetModeControl& report = ed.Engine().Attributes();
  return ed.Engine().Header().ColorOf(background ? report.BKColor() : report.Color());
}

// Characters are replaced directly inside RunEdit, not through ApplyChanges, so they form one
// wpuaChanges undo step; without a selection nothing is done.
bool ChangeCase(TWPRichText& ed, TCaseChange change) {
  TWPRTFTextInput& e = ed.Engine();
  return ed.RunCommand([&]() -> TWPRepaint {
    TWPPosition a, b;
    if (!e.SelectionBounds(a, b)) return {};
    return e.RunEdit(wpuaChanges, [&]() -> TWPRepaint {
      TWPDocumentUndo& undo = e.UndoLink();
      TParagraph* last = nullptr;
      // Walks from the selection's first paragraph to its last: the first starts at a.Offset, the
      // last stops at b.Offset, and the ones between are taken whole.
      for (TParagraph* p = a.Par; p; p = p->Next()) {
        const int32_t from = p == a.Par ? a.Offset : 0;
        const int32_t to = p == b.Par ? b.Offset : p->Length();
        bool recorded = false;
        for (int32_t i = from; i < to; ++i) {
          const char32_t c = p->Text()[static_cast<size_t>(i)];
          // Only A–Z and a–z count. Under Upper every character that is not lower case is skipped,
          // so digits, accented letters and letters already in upper case stay.
          const bool lower = c >= U'a' && c <= U'z', upper = c >= U'A' && c <= U'Z';
          if (change == TCaseChange::Upper ? !lower : !upper) continue;
          // A paragraph's text is recorded for undo once, before its first change, and only when
          // it has one, so untouched paragraphs add nothing to the undo step.
          if (!recorded) {
            undo.RecordChange(p, wpuText, wpuaChanges);
            recorded = true;
          }
          // ASCII upper and lower case letters are 32 apart, so 'a' (97) becomes 'A' (65); the
          // character's own attribute index is passed back so its formatting stays.
          p->ReplaceChar(i, change == TCaseChange::Upper ? c - 32 : c + 32, p->AttrIndex(i));
        }
        if (recorded) {
          p->MarkReformat();
          last = p;
        }
        // Stops at the selection's last paragraph rather than running on to the document's end.
        if (p == b.Par) break;
      }
      // Reformats from the first selected paragraph to the last changed one; when no letter
      // changed, there is nothing to reformat.
      return last ? e.ReformatMany(a.Par, last) : TWPRepaint{};
    });
  });
}

// Without a selection this returns false and inserts nothing; otherwise InputString types over the
// selection.
bool ReplaceSelection(TWPRichText& ed, std::u32string_view text) {
  if (!ed.HasSelection()) return false;
  return ed.RunCommand([&] { return ed.Engine().InputString(text); });
}

bool ConvertSelectedNumber(TWPRichText& ed, TNumberConversion to, char32_t decimalSep,
                           char32_t thousandsSep) {
  // The selected text is parsed with the caller's separators and then written as words or Roman
  // numerals in place of the selection; the result is whatever ReplaceSelection returns.
  const double n = ReadNumber(ed.SelectedText(), decimalSep, thousandsSep);
  const std::string text = to == TNumberConversion::Words ? NumberToWords(n) : NumberToRoman(n);
  return ReplaceSelection(ed, Ascii32(text));
}

// The field is named and tied to the document before it is inserted at the caret. InsertObject's
// id is the result, with 0 meaning nothing was inserted, and the whole document is reformatted
// after the step.
bool InsertTextField(TWPRichText& ed, const std::string& name) {
  TWPRTFTextInput& e = ed.Engine();
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = name;
  field->SetOwnerDocument(&e);
  int32_t id = 0;
  ed.RunCommand([&] {
    id = e.InsertObject(field, 0, 0);
    return TWPRepaint{};
  });
  ed.ReformatAll();
  return id != 0;
}

// The enum's values 1..6 go to TableCommand as plain ints, so their numbering must match the
// engine's. On success the whole document is reformatted and repaint code 3 is returned; otherwise
// code 0 is returned.
bool RunTableCommand(TWPRichText& ed, TTableCommand command) {
  bool done = false;
  ed.RunCommand([&] {
    done = ed.Engine().TableCommand(static_cast<int>(command));
    TWPRepaint all;
    if (done) ed.Engine().ReformatAll();
    all.Code = done ? 3 : 0;
    return all;
  });
  return done;
}

// CanRedo or CanUndo is checked first, so an empty stack gives an empty caption; otherwise the
// caption comes from the top step of the chosen stack.
std::string UndoCaption(TWPRichText& ed, bool redo) {
  if (!(redo ? ed.CanRedo() : ed.CanUndo())) return {};
  const TWPUndoStack& stack = ed.Engine().UndoLink().UndoStack();
  const TWPUndoObject* step = redo ? stack.LastRedo() : stack.LastUndo();
  return step ? step->Caption() : std::string();
}

}  // namespace lumaro
