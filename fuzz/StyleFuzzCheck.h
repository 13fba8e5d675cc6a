// Checks shared by the paragraph style fuzz targets: a text loads into a sound
// collection (or is refused with the engine's error), its INI form reads back
// to the same text, and computing and applying every style stays sound.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "model/WPRtfTxt.h"
#include "model/WPStyCol.h"
#include "platform/WPExceptions.h"

namespace lumaro::fuzz {

inline void CheckStyleText(std::string_view text) {
  TWPStyleCollection col;
  try {
    col.LoadFromString(text);
  } catch (const EWPEngineError&) {
    if (col.StyleCount() != 0) std::abort();  // a refused text changes nothing
    return;
  }
  if (!col.CheckInvariants()) std::abort();

  // The INI form is lossless.
  const std::string ini = col.SaveToString(wpSaveINIFormat);
  TWPStyleCollection back;
  back.LoadFromString(ini);
  if (back.SaveToString(wpSaveINIFormat) != ini) std::abort();

  // Compute and apply the styles in a small document.
  TWPRTFText doc;
  doc.StyleLink.Attach(&col);
  TParagraph* par = doc.Body().First();
  par->Append(U"Text\tof a paragraph",
              InternAttr(TAttr{afsItalic | afsParStyleSize, 0, 2, 0, 0, 12}));
  TParagraph* second = par;
  doc.NewParagraph(second);
  second->Append(U"More", 0);
  doc.Cursor = {par, 0};
  int n = 0;
  for (const auto& style : col.Styles()) {
    if (++n > 64) break;
    TWPStyleDefinition def;
    style->GetDefinition(doc, def, true);
    doc.Cursor = {n % 2 ? par : second, 0};
    col.ApplyStyle(doc, style->Name(), n % 3 == 0);
  }
  col.ApplyNextStyle(doc, *second);
  if (!doc.CheckInvariants()) std::abort();
  if (!col.CheckInvariants()) std::abort();

  // The CSS form reads back into a sound collection.
  try {
    back.LoadFromString(col.SaveToString(wpSaveCSSFormat));
  } catch (const EWPEngineError&) {
    return;
  }
  if (!back.CheckInvariants()) std::abort();
}

}  // namespace lumaro::fuzz
