// TWPRichText: the editor control applications place in a document window.
#pragma once

#include "control/WpWinCtr.h"

namespace lumaro {

class TWPCustomRichText : public TWPCustomRtfEdit {
  Q_OBJECT

 public:
  explicit TWPCustomRichText(QWidget* parent = nullptr);
};

class TWPRichText : public TWPCustomRichText {
  Q_OBJECT

 public:
  explicit TWPRichText(QWidget* parent = nullptr);

  // The settings a document window uses: page-gap view, the window's view and
  // edit options (redo and hyperlink detection on, the Ctrl+Z hot key left to
  // the window's command), HTML preferred when pasting.
  void ApplyDocumentWindowDefaults();
};

}  // namespace lumaro
