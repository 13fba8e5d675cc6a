// TWPSetModeControl: the attribute report of the editor. Keeps a copy of the
// caret paragraph's format and of the writing attribute (the selection's first
// character while text is selected), fires its change events with them only when
// they differ from the last report, and applies character and paragraph changes
// through the engine when its properties are set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/WPDefs.h"
#include "model/WPParagraph.h"

namespace lumaro {

class TWPRTFTextInput;

class TWPSetModeControl {
 public:
  explicit TWPSetModeControl(TWPRTFTextInput& engine) : engine_(engine) {}

  std::function<void(TWPSetModeControl&, const TAttr&)> OnCharacterAttrChange;
  std::function<void(TWPSetModeControl&, const TWPParFormat&)> OnParagraphAttrChange;

  // Compares the caret state with the last report; fires the events that apply.
  // Answers 1 (character part), 2 (paragraph part) or both bits.
  int Refresh();
  // The next Refresh fires both events even without a change.
  void Force() { force_ = true; }

  // ---- character part (as last reported)
  const TAttr& Attr() const { return attr_; }
  WrtStyle Style() const { return attr_.Style; }
  uint8_t Color() const { return attr_.Color; }
  uint8_t BKColor() const { return attr_.BGColor; }
  int FontNr() const { return attr_.Font; }
  std::string FontName() const;
  int Size() const { return attr_.Size; }
  void SetStyle(WrtStyle style);
  void SetFontName(const std::string& name);
  void SetSize(int size);
  // Colour indexes of the document's colour table; others raise EInvalidWPColor.
  void SetColor(int index);
  void SetBKColor(int index);

  // ---- paragraph part
  const TWPParFormat& Par() const { return par_; }
  bool InTable() const { return inTable_; }
  uint8_t Alignment() const { return par_.Alignment; }
  int32_t IndentLeft() const { return par_.IndentLeft; }
  int32_t IndentRight() const { return par_.IndentRight; }
  int32_t IndentFirst() const { return par_.IndentFirst; }
  int32_t SpaceBefore() const { return par_.SpaceBefore; }
  int32_t SpaceAfter() const { return par_.SpaceAfter; }
  int32_t SpaceBetween() const { return par_.SpaceBetween; }
  int32_t NumberStyle() const { return par_.NumberStyle; }
  int32_t OutlineLevel() const { return par_.OutlineLevel; }
  int32_t ParColor() const { return par_.ParColor; }
  int32_t ParShading() const { return par_.ParShading; }
  int32_t ParId() const { return par_.ParId; }
  bool MultSpaceBetween() const { return par_.Flags & pfMultSpace; }
  std::string StyleName() const;
  // Applies the named paragraph style (TWPRTFTextInput::ApplyStyleName).
  void SetStyleName(const std::string& name);
  // Cell record of the caret paragraph (empty outside tables).
  const std::string& CellName() const { return cellName_; }
  const std::string& CellCommand() const { return cellCommand_; }
  int32_t CellFormat() const { return cellFormat_; }
  bool ParProtect() const { return par_.Flags & pfProtected; }
  bool ParKeep() const { return par_.Flags & pfKeep; }
  bool ParKeepNext() const { return par_.Flags & pfKeepNext; }
  void SetAlignment(uint8_t alignment);
  void SetIndents(int32_t left, int32_t right, int32_t first);
  void SetSpacing(int32_t before, int32_t after, int32_t between);
  void SetNumbering(int32_t numberStyle, int32_t level);
  void SetParFlag(TParFlags flag, bool on);

 private:
  void ApplyChar(TAttrChange mask, const std::function<void(TAttr&)>& set);
  void ApplyPar(uint32_t mask, const std::function<void(TWPParFormat&)>& set);

  TWPRTFTextInput& engine_;
  TAttr attr_;
  TWPParFormat par_;
  bool inTable_ = false;
  std::string cellName_, cellCommand_;
  int32_t cellFormat_ = 0;
  bool force_ = true;
};

}  // namespace lumaro
