// The editor window: a scroll area that paints the engine's view through
// QtCanvas and turns keys, mouse, input methods, drops and scroll bars into
// engine operations. TWPRichText (WPRich.h) is the class applications place.
// Definitions: WpWinCtr.cpp (construction, geometry, view), WpWinCtr_Keys.cpp,
// WpWinCtr_Mouse.cpp, WpWinCtr_Paint.cpp and WpWinCtr_Operations.cpp.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "control/WPEditAdapter.h"
#include "editing/WpRtfInp.h"
#include "qt/QtClipboard.h"

namespace lumaro {

class TWPTextFinder;

enum TWPAutoZoom : uint8_t { wpAutoZoomOff, wpAutoZoomWidth, wpAutoZoomFullPage };

class TWPCustomRtfEdit : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TWPCustomRtfEdit(QWidget* parent = nullptr);
  ~TWPCustomRtfEdit() override;
  TWPCustomRtfEdit(const TWPCustomRtfEdit&) = delete;
  TWPCustomRtfEdit& operator=(const TWPCustomRtfEdit&) = delete;

  // ---- the engine
  TWPRTFTextInput& Engine() { return *engine_; }
  TWPEditAdapter& Editing() { return *edit_; }
  // The finder of the find and replace dialogs and the one of the spelling
  // check's word walk, both over this editor's engine.
  TWPTextFinder& Finder();
  TWPTextFinder& WordFinder();

  // ---- view properties
  TWPLayoutMode LayoutMode() const { return engine_->Settings().LayoutMode; }
  void SetLayoutMode(TWPLayoutMode mode);
  bool WordWrap() const { return engine_->Settings().WordWrap; }
  void SetWordWrap(bool on);
  TWPViewOptions ViewOptions() const { return engine_->Settings().ViewOptions; }
  void SetViewOptions(TWPViewOptions options);
  // Percent, at least 10. Setting it switches AutoZoom off.
  int Zooming() const { return zoom_; }
  void SetZooming(int percent);
  TWPAutoZoom AutoZoom() const { return autoZoom_; }
  void SetAutoZoom(TWPAutoZoom mode);
  // Pixels between the window's left edge and the text (or the page).
  int XOffset() const { return xOffset_; }
  void SetXOffset(int pixels);
  // Half the page gap, twips.
  int YOffset() const { return engine_->Settings().YOffset; }
  void SetYOffset(int twips);
  QColor Color = Qt::white;
  QColor ColorDesktop = QColor(160, 160, 160);
  QColor HighLightColor = QColor(0, 120, 215);
  QColor HighLightTextColor = Qt::white;

  // ---- editing properties
  TWPEditOptions EditOptions() const { return editOptions_; }
  void SetEditOptions(TWPEditOptions options);
  TWPClipboardOptions ClipboardOptions = wpcoPasteHTMLWhenAvailable;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool Inserting() const { return edit_->Inserting(); }
  void SetInserting(bool on);
  int64_t MaxLength() const { return engine_->MaxLength; }
  void SetMaxLength(int64_t chars) { engine_->MaxLength = std::max<int64_t>(0, chars); }
  bool WantTabs = true;
  bool NoBlockMarking = false;
  bool OneClickHyperlink = false;
  bool AcceptFiles = true;
  bool DragAndDropSupport = true;
  std::string& TextLoadFormat() { return engine_->TextLoadFormat; }
  std::string& TextSaveFormat() { return engine_->TextSaveFormat; }

  // ---- operations
  // Loads a file through the readers. A damaged file that was repaired or partly
  // recovered replaces the document with what was read, marked modified (saving
  // it then writes the mended document); LastLoad() tells what was mended or lost.
  // A failed read leaves the document unchanged, with the message in LastError().
  // Answers the read result.
  int LoadFromFile(const std::filesystem::path& file);
  // How the last LoadFromFile went.
  const TWPLoadReport& LastLoad() const { return lastLoad_; }
  // Saves through the writers; false with LastError() on failure (the old file stays).
  bool SaveToFile(const std::filesystem::path& file);
  // Inserts a document or picture file at the caret.
  bool InsertFile(const std::filesystem::path& file);
  void Clear();
  void SelectAll();
  void SelectParagraph();
  void SelectRange(int64_t start, int64_t length);
  void SetCaretPosition(int64_t pos);
  int64_t CaretPosition() const { return edit_->CaretPosition(); }
  bool HasSelection() const { return edit_->HasSelection(); }
  std::u32string SelectedText() const { return edit_->SelectedText(); }
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool DeleteSelection();
  // Types text as the keyboard would (codes 8, 127, 13, 10, 12, 9 edit).
  void InputString(std::u32string_view text);
  void InsertText(std::u32string_view text) { InputString(text); }
  bool Undo();
  bool Redo();
  bool CanUndo();
  bool CanRedo();
  bool Modified() const { return modified_; }
  void SetModified(bool on);
  void ReformatAll();
  // Inserts what the typing buffer holds (movements and commands do it first).
  void FlushTyping();
  // Runs an engine operation for the application's commands as the control runs its
  // own: typing flushed first, a failure reported (false), and afterwards the
  // modified flag, Change, repaint and the attribute report as after an edit.
  bool RunCommand(const std::function<TWPRepaint()>& op);
  const std::string& LastError() const { return lastError_; }

  // ---- geometry (for rulers, tests and the shell)
  // Pixels per layout unit at the current zoom.
  double Scale() const;
  int64_t ScrollY() const;  // layout units of the window's top
  // The caret rectangle in viewport pixels.
  QRect CaretPixelRect();
  // Scrolls so that the caret line is visible.
  void EnsureCaretVisible();

  // ---- callbacks that may veto or change
  std::function<bool(const QString& fileName)> OnDropFile;  // false refuses the file
  std::function<void(bool& doIt)> OnBeforeCopy;
  std::function<void(bool& doIt)> OnBeforeCut;
  std::function<void(bool& doIt)> OnBeforePaste;
  std::function<void(char32_t& lastChar)> AfterCompleteWord;
  std::function<QString(int pageNumber)> OnGetPageGapText;

  // Counters for tests and benchmarks: paint events and the pixel area they covered.
  struct PaintStats {
    int64_t Events = 0;
    int64_t Pixels = 0;
  };
  PaintStats& Stats() { return stats_; }

 signals:
  void Change();
  void ChangeModified();
  void ChangeSelection();
  void ChangeZooming();
  // The attribute report (Engine().Attributes()) changed its character or
  // paragraph part; each sends the part as the report now holds it.
  void CharacterAttrChange(const lumaro::TAttr& attr);
  void ParagraphAttrChange(const lumaro::TWPParFormat& par);
  void UndoChange();
  // A click on a hyperlink: its visible text, its target ("stamp") and the
  // line number through the document (from 0).
  void HyperLinkEvent(const QString& text, const QString& stamp, int lineNumber);
  // Enter made a new paragraph.
  void NewParCreated();
  // An edit key changed the caret paragraph's attributes on its own (numbering
  // removed by Backspace, a paragraph cleared instead of joined).
  void UpdateParAttr();
  void CtrlTabPressed();
  void ShiftTabPressed();
  void EditStateEvent(bool selectionMarked, bool clipboardNotEmpty);
  // A failed operation (read error, refused drop, paste that could not be read).
  void ErrorReported(const QString& message);
  // The context menu at a viewport point (mouse release or the menu key).
  void ContextMenuRequested(const QPoint& viewportPos);

 protected:
  bool event(QEvent* ev) override;
  bool viewportEvent(QEvent* ev) override;
  void paintEvent(QPaintEvent* ev) override;
  void resizeEvent(QResizeEvent* ev) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* ev) override;
  void focusInEvent(QFocusEvent* ev) override;
  void focusOutEvent(QFocusEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseMoveEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;
  void mouseDoubleClickEvent(QMouseEvent* ev) override;
  void wheelEvent(QWheelEvent* ev) override;
  void dragEnterEvent(QDragEnterEvent* ev) override;
  void dragMoveEvent(QDragMoveEvent* ev) override;
  void dragLeaveEvent(QDragLeaveEvent* ev) override;
  void dropEvent(QDropEvent* ev) override;
  void inputMethodEvent(QInputMethodEvent* ev) override;

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  // Whether the editor claims `ev` before window shortcuts see it.
  bool IsEditorKey(const QKeyEvent* ev) const;
  bool HandleKey(QKeyEvent* ev);
  void TypeChar(char32_t c);
  void MoveCaret(TWPMove move, bool extend);
  void ScrollBy(int64_t pixels);
  // Runs an engine operation; exceptions become ErrorReported.
  template <class F>
  bool Guard(F&& f);
  // Undo (or redo) one step: repainted and reported as an edit.
  bool UndoStep(bool redo);
  void Report(const std::string& message);
  // After an edit: repaints what `r` names (everything for code 3) and, when the
  // engine reported a change, sets the modified flag and fires Change.
  void Changed(const TWPRepaint& r);
  void SelectionChanged();
  bool ClipboardHasContent();
  void Repaint(const TWPRepaint& r);
  void UpdateGeometry();
  void UpdateScrollBars();
  void RecomputeAutoZoom();
  void RestartBlink();
  // View point (layout units) of a viewport pixel.
  int32_t ViewX(double px) const;
  int64_t ViewY(double py) const;
  bool Editable() const;

  std::unique_ptr<TWPRTFTextInput> engine_;
  QtClipboard clipboard_;
  bool edited_ = false;  // set by the engine's change notification
  bool clipboardKnown_ = false;
  bool clipboardHasContent_ = false;
  std::unique_ptr<TWPEditAdapter> edit_;
  int zoom_ = 100;
  TWPAutoZoom autoZoom_ = wpAutoZoomOff;
  bool autoZoomBusy_ = false;
  int xOffset_ = 10;
  TWPEditOptions editOptions_ = kWPDefaultEditOptions;
  bool readOnly_ = false;
  bool modified_ = false;
  std::string lastError_;
  TWPLoadReport lastLoad_;
  std::u32string typing_;  // the typing buffer, at most 10 characters
  QTimer typingTimer_;
  QTimer blinkTimer_;
  bool caretOn_ = false;
  QRect caretShown_;  // where the caret was last drawn (viewport pixels)
  QString preedit_;   // input method composition
  // Mouse state.
  bool selecting_ = false;
  bool dragArmed_ = false;
  QPoint pressPos_;
  QElapsedTimer lastDoubleClick_;
  QPoint dropCaret_{-1, -1};  // view caret while something is dragged over us
  int dropCaretHeight_ = 0;
  PaintStats stats_;
  std::unique_ptr<TWPTextFinder> finder_, wordFinder_;
};

}  // namespace lumaro
