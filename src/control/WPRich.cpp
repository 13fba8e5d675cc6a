// TWPRichText: the editor control applications place in a document window.
#include "control/WPRich.h"

namespace lumaro {

TWPCustomRichText::TWPCustomRichText(QWidget* parent) : TWPCustomRtfEdit(parent) {}

TWPRichText::TWPRichText(QWidget* parent) : TWPCustomRichText(parent) {}

// SetZooming here also turns auto zoom off. The x offset is in pixels and the y offset in twips.
// Insert mode stays on regardless whenever wpAlwaysInsert is among the edit options.
void TWPRichText::ApplyDocumentWindowDefaults() {
  SetLayoutMode(wplayPageGap);
  SetWordWrap(false);
  SetViewOptions(kWPDocumentWindowViewOptions);
  SetEditOptions((kWPDefaultEditOptions | wpActivateRedo | wpAutoDetectHyperlinks) &
                 ~wpActivateUndoHotkey);
  ClipboardOptions = wpcoPasteHTMLWhenAvailable;
  SetZooming(100);
  SetXOffset(10);
  SetYOffset(141);
  SetReadOnly(false);
  SetInserting(true);
  SetMaxLength(0);
  WantTabs = true;
  NoBlockMarking = false;
  OneClickHyperlink = false;
  AcceptFiles = true;
  DragAndDropSupport = true;
  Color = Qt::white;
  TextLoadFormat() = "AUTO";
  TextSaveFormat() = "AUTO";
}

}  // namespace lumaro
