// The benchmark document in an editing engine, as the editing, search and spelling
// benchmarks start from it: copied, changed by `prepare` if given, laid out again
// (every paragraph when `layOutAll`, else only the first screens, as after opening),
// and with an empty undo list.
#pragma once

#include <functional>
#include <memory>

#include "LayoutBenchDoc.h"
#include "editing/WpRtfInp.h"
#include "model/WPDocumentUndo.h"

namespace lumaro::bench {

inline std::unique_ptr<TWPRTFTextInput> MakeLongEditor(
    const std::function<void(TWPRTFTextInput&)>& prepare = {}, bool layOutAll = true) {
  auto src = MakeLongDocument();
  auto ed = std::make_unique<TWPRTFTextInput>();
  ed->Assign(*src);
  if (prepare) prepare(*ed);
  for (int32_t i = 0; i < ed->Body().Count(); ++i) ed->Body().At(i)->ResetLines();
  ed->ReformatAll();
  if (layOutAll) ed->FormatPending();
  ed->UndoLink().ClearUndo();
  return ed;
}

}  // namespace lumaro::bench
