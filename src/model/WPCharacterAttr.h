// How the editor shows one kind of special text (hyperlinks, hidden text, insert
// points ...): forced effects, colours, the look under the mouse.
#pragma once

#include <functional>

#include "model/WPDefs.h"
#include "model/WPTextHeader.h"

namespace lumaro {

// Through SetHotEffect, wpeffPopup and wpeffOutline each also set HotEffectColor to their own
// preset.
enum TWPTextEffect : uint8_t { wpeffNone, wpeffPopup, wpeffOutline };

// Normal-look setters go through Set, which reports through OnChange only on a real change.
// Hot-look setters write directly and never report. Tri-state properties start at tsIgnore,
// colours at 0, and all use flags off.
class TCharacterAttr {
 public:
  // `kind` is the WrtStyle bit this instance describes.
  explicit TCharacterAttr(WrtStyle kind) : kind_(kind) {}

  WrtStyle Kind() const { return kind_; }
  // Called with the kind bit and whether the change affects widths or line geometry.
  std::function<void(WrtStyle kind, bool reformat)> OnChange;

  TThreeState Bold() const { return bold_; }
  TThreeState Italic() const { return italic_; }
  TThreeState Underline() const { return underline_; }
  TThreeState StrikeOut() const { return strikeOut_; }
  TThreeState SuperScript() const { return superScript_; }
  TThreeState SubScript() const { return subScript_; }
  bool DoubleUnderline() const { return doubleUnderline_; }
  bool Hidden() const { return hidden_; }
  TColor UnderlineColor() const { return underlineColor_; }
  TColor TextColor() const { return textColor_; }
  TColor BackgroundColor() const { return backgroundColor_; }
  bool UseUnderlineColor() const { return useUnderlineColor_; }
  bool UseTextColor() const { return useTextColor_; }
  bool UseBackgroundColor() const { return useBackgroundColor_; }
  TColor HotUnderlineColor() const { return hotUnderlineColor_; }
  TColor HotBackgroundColor() const { return hotBackgroundColor_; }
  TColor HotTextColor() const { return hotTextColor_; }
  bool UseHotUnderlineColor() const { return useHotUnderlineColor_; }
  bool UseHotBackgroundColor() const { return useHotBackgroundColor_; }
  bool UseHotTextColor() const { return useHotTextColor_; }
  TThreeState HotUnderline() const { return hotUnderline_; }
  TWPTextEffect HotEffect() const { return hotEffect_; }
  TColor HotEffectColor() const { return hotEffectColor_; }
  bool HotStyleIsActive() const { return hotStyleIsActive_; }
  bool AlsoUseForPrintout = true;
  bool UseOnGetAttrColorEvent = false;

  // These five report reformat true and the rest report false: per the OnChange contract, these
  // can change widths or line geometry.
  void SetBold(TThreeState v) { Set(bold_, v, true); }
  void SetItalic(TThreeState v) { Set(italic_, v, true); }
  void SetSubScript(TThreeState v) { Set(subScript_, v, true); }
  void SetSuperScript(TThreeState v) { Set(superScript_, v, true); }
  void SetHidden(bool v) { Set(hidden_, v, true); }
  // Underline and strike-out report without reformat, like the colour setters below.
  void SetUnderline(TThreeState v) { Set(underline_, v, false); }
  void SetDoubleUnderline(bool v);
  void SetStrikeOut(TThreeState v) { Set(strikeOut_, v, false); }
  void SetUnderlineColor(TColor v);
  void SetTextColor(TColor v);
  void SetBackgroundColor(TColor v);
  // Reports through Set but leaves the colour itself unchanged; SetTextColor is the setter that
  // writes a colour and turns this flag on.
  void SetUseTextColor(bool v) { Set(useTextColor_, v, false); }
  void SetUseBackgroundColor(bool v) { Set(useBackgroundColor_, v, false); }
  void SetUseUnderlineColor(bool v);
  void SetHotUnderlineColor(TColor v);
  void SetHotBackgroundColor(TColor v);
  void SetHotTextColor(TColor v);
  // Unlike SetHotTextColor and its siblings, these plain writes never touch hotStyleIsActive_.
  void SetUseHotUnderlineColor(bool v) { useHotUnderlineColor_ = v; }
  void SetUseHotBackgroundColor(bool v) { useHotBackgroundColor_ = v; }
  void SetUseHotTextColor(bool v) { useHotTextColor_ = v; }
  void SetHotUnderline(TThreeState v) { hotUnderline_ = v; }
  void SetHotEffect(TWPTextEffect v);
  void SetHotEffectColor(TColor v) { hotEffectColor_ = v; }
  // Apart from Assign, this is the only way to clear hotStyleIsActive_ once a hot setter has
  // turned it on.
  void SetHotStyleIsActive(bool v) { hotStyleIsActive_ = v; }

  // Copies every property except DoubleUnderline, HotEffect, HotEffectColor and
  // UseOnGetAttrColorEvent, without reporting.
  void Assign(const TCharacterAttr& s);

 private:
  // Compares with ==, so writing the current value is silent. kind_ is passed so a handler shared
  // by several instances can tell them apart.
  template <class T>
  void Set(T& field, T v, bool reformat) {
    if (field == v) return;
    field = v;
    if (OnChange) OnChange(kind_, reformat);
  }

  // Fixed at construction; no setter changes it, and Assign does not copy it.
  WrtStyle kind_;
  // hotUnderline_ is only written by SetHotUnderline and Assign and never reports.
  TThreeState bold_ = tsIgnore, italic_ = tsIgnore, underline_ = tsIgnore, strikeOut_ = tsIgnore,
              superScript_ = tsIgnore, subScript_ = tsIgnore, hotUnderline_ = tsIgnore;
  bool doubleUnderline_ = false, hidden_ = false;
  TColor underlineColor_ = 0, textColor_ = 0, backgroundColor_ = 0;
  bool useUnderlineColor_ = false, useTextColor_ = false, useBackgroundColor_ = false;
  TColor hotUnderlineColor_ = 0, hotBackgroundColor_ = 0, hotTextColor_ = 0;
  bool useHotUnderlineColor_ = false, useHotBackgroundColor_ = false, useHotTextColor_ = false;
  TWPTextEffect hotEffect_ = wpeffNone;
  TColor hotEffectColor_ = 0;
  bool hotStyleIsActive_ = false;
};

}  // namespace lumaro
