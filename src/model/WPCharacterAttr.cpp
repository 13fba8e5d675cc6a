// Display descriptions of special text kinds.
#include "model/WPCharacterAttr.h"

namespace lumaro {

// Turning double underline on also forces Underline to tsTRUE, which reports a second change;
// turning it off leaves Underline as it was.
void TCharacterAttr::SetDoubleUnderline(bool v) {
  Set(doubleUnderline_, v, false);
  if (v) SetUnderline(tsTRUE);
}

// Only the colour change reports, with reformat false. useUnderlineColor_ is then switched on
// directly, so that switch never reports on its own.
void TCharacterAttr::SetUnderlineColor(TColor v) {
  Set(underlineColor_, v, false);
  useUnderlineColor_ = true;
}

void TCharacterAttr::SetTextColor(TColor v) {
  Set(textColor_, v, false);
  useTextColor_ = true;
}

void TCharacterAttr::SetBackgroundColor(TColor v) {
  Set(backgroundColor_, v, false);
  useBackgroundColor_ = true;
}

// Reports only when the flag really changes and Underline is tsTRUE. With Underline at tsIgnore or
// tsFALSE the toggle is silent.
void TCharacterAttr::SetUseUnderlineColor(bool v) {
  if (useUnderlineColor_ == v) return;
  useUnderlineColor_ = v;
  if (underline_ == tsTRUE && OnChange) OnChange(kind_, false);
}

// Hot-look setters write their fields directly and never call OnChange. Each also turns on its use
// flag and hotStyleIsActive_.
void TCharacterAttr::SetHotUnderlineColor(TColor v) {
  hotUnderlineColor_ = v;
  useHotUnderlineColor_ = true;
  hotStyleIsActive_ = true;
}

void TCharacterAttr::SetHotBackgroundColor(TColor v) {
  hotBackgroundColor_ = v;
  useHotBackgroundColor_ = true;
  hotStyleIsActive_ = true;
}

void TCharacterAttr::SetHotTextColor(TColor v) {
  hotTextColor_ = v;
  useHotTextColor_ = true;
  hotStyleIsActive_ = true;
}

// Popup and outline each reset hotEffectColor_ to a preset, so a custom colour must be set after
// the effect. wpeffNone leaves hotStyleIsActive_ as it was.
void TCharacterAttr::SetHotEffect(TWPTextEffect v) {
  hotEffect_ = v;
  if (v == wpeffPopup) hotEffectColor_ = clBtnFace;
  if (v == wpeffOutline) hotEffectColor_ = WPRGB(255, 255, 0);
  if (v != wpeffNone) hotStyleIsActive_ = true;
}

void TCharacterAttr::Assign(const TCharacterAttr& s) {
  bold_ = s.bold_;
  italic_ = s.italic_;
  underline_ = s.underline_;
  strikeOut_ = s.strikeOut_;
  superScript_ = s.superScript_;
  subScript_ = s.subScript_;
  hidden_ = s.hidden_;
  underlineColor_ = s.underlineColor_;
  textColor_ = s.textColor_;
  backgroundColor_ = s.backgroundColor_;
  useUnderlineColor_ = s.useUnderlineColor_;
  useTextColor_ = s.useTextColor_;
  useBackgroundColor_ = s.useBackgroundColor_;
  hotUnderlineColor_ = s.hotUnderlineColor_;
  hotBackgroundColor_ = s.hotBackgroundColor_;
  hotTextColor_ = s.hotTextColor_;
  useHotUnderlineColor_ = s.useHotUnderlineColor_;
  useHotBackgroundColor_ = s.useHotBackgroundColor_;
  useHotTextColor_ = s.useHotTextColor_;
  hotUnderline_ = s.hotUnderline_;
  hotStyleIsActive_ = s.hotStyleIsActive_;
  AlsoUseForPrintout = s.AlsoUseForPrintout;
}

}  // namespace lumaro
