// TWPRTFTextInput: the editing engine. A headless controller over the layout
// layer that keeps the caret and the selection, moves them on commands and
// mouse points, applies edit operations with their undo steps, transfers text
// through a clipboard interface and answers what has to be repainted. The
// editor control drives it; tests drive it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editing/WPEditTypes.h"
#include "editing/WPNumberingEdit.h"
#include "editing/WPParTabsBorders.h"
#include "editing/WPSetModeControl.h"
#include "layout/WPRtfPA.h"
#include "platform/WPGeometry.h"

namespace lumaro {

class IWPClipboard;
class IWPUndoObjectAccess;
class TWPObject;
class TWPEditOperations;
struct TWPTablesMark;

// Paragraph properties a formatting command may change; Mask says which.
struct TWPParChange {
  enum : uint32_t {
    Alignment = 1u << 0,
    IndentLeft = 1u << 1,
    IndentRight = 1u << 2,
    IndentFirst = 1u << 3,
    SpaceBefore = 1u << 4,
    SpaceAfter = 1u << 5,
    SpaceBetween = 1u << 6,
    ParColor = 1u << 7,
    ParShading = 1u << 8,
    Numbering = 1u << 9,  // NumberStyle and NumberLevel
    OutlineLevel = 1u << 10,
    Flags = 1u << 11,  // FlagsOn / FlagsOff (protect, keep, keep-with-next ...)
    StyleNr = 1u << 12,
    Borders = 1u << 13,     // BordersOn / BordersOff (brdTop, brdBottom, brdLeft, brdRight)
    Tabs = 1u << 14,        // TabsClear, then TabsRemove, then TabsAdd
    DefaultTab = 1u << 15,  // the document's DefaultTabstop (not a paragraph value)
  };
  uint32_t Mask = 0;
  TWPParFormat Values;
  TParFlags FlagsOn = 0, FlagsOff = 0;
  uint8_t BordersOn = 0, BordersOff = 0;
  bool TabsClear = false;
  std::vector<TWPTabStop> TabsRemove;  // a stop's kind kAnyTabKind removes every kind
  std::vector<TWPTabStop> TabsAdd;
  int32_t DefaultTabstop = 0;  // twips, > 0
};

class TWPRTFTextInput : public TWPRTFTextPaint {
 public:
  explicit TWPRTFTextInput(IWPMeasurer* measurer = nullptr);
  ~TWPRTFTextInput() override;

  // ---- options
  bool ReadOnly = false;
  // Characters (paragraph ends count 2) the text must stay below; 0 = unlimited.
  int64_t MaxLength = 0;
  bool AlwaysInsert = false;
  // PageUp/PageDown move the caret (else only the view scrolls).
  bool MoveCaretOnPageUpDown = true;
  // Typed characters keep afsHidden only while hidden text is shown.
  bool ShowHiddenText = false;
  // Clipboard formats offered and taken, and what pasted paragraphs keep.
  TWPClipboardOptions ClipboardOptions = 0;
  // The editing rules of the option set the engine applies itself:
  // wpDontJoinParsWithDifferentStyles, wpNoAutomaticHangingBulletsAndNumbers,
  // wpNoEditOutsideTable and wpAutoInsertRow (the control keeps the rest).
  TWPEditOptions EditOptions = 0;
  // Text may only be edited inside edit fields: the characters between a
  // kEditFieldStart and the next kEditFieldEnd of a paragraph. The markers
  // themselves can never be typed.
  bool EditFieldsOnly = false;

  // ---- events
  std::function<void()> OnChange;                      // after every successful edit
  std::function<void(const std::string&)> OnError;     // an edit failed and was undone
  std::function<void(TWPRTFTextInput&)> OnCaretMoved;  // position-changed notification
  // A click on a hyperlink: its visible text, its target and the caret line
  // number in the document (from 0).
  std::function<void(const std::u32string& text, const std::u32string& target, int32_t line)>
      OnHyperlink;
  // Enter made a new paragraph (the caret stands in it).
  std::function<void()> OnNewParCreated;
  // An edit changed the paragraph attributes of `par` on its own (numbering
  // removed by Backspace, a paragraph cleared instead of joined).
  std::function<void(TParagraph* par)> OnUpdateParAttr;
  // Called between the steps of an edit (tests inject failures through it).
  std::function<void(const char* step)> OnEditStep;
  bool Modified = false;
  std::string LastError;

  // ---- caret
  TWPCaretPos Caret() const;
  int32_t CaretLine() const;
  // Puts the caret at a paragraph offset (clamped); `atLineEnd` picks the end of
  // the previous line where a wrapped line starts at that offset.
  void SetCaret(TParagraph* par, int32_t offset, bool atLineEnd = false);
  bool CaretAtLineEnd() const { return caretAtLineEnd_; }
  int32_t DesiredX() const { return desiredX_; }
  // The caret rectangle in view coordinates (layout units; x from the text area).
  TWPRect CaretRect();
  int64_t CaretAbsPos() const { return GetAbsPos(); }
  TWPRepaint SetCaretPosition(int64_t absPos);
  // Movement; `extend` is Shift held.
  TWPRepaint Move(TWPMove move, int32_t count = 1, bool extend = false);
  // Mouse: x from the text area's left edge, y in view coordinates (layout units).
  TWPRepaint PlaceCaretAt(int32_t x, int64_t y, bool extend = false);
  bool Inserting() const { return AlwaysInsert || InsertMode; }
  void ToggleInsertMode() { InsertMode = !InsertMode; }

  // ---- selection (positions absolute, one per paragraph end)
  bool HasSelection() const { return TWPRTFText::HasSelection(); }
  bool Anchored() const { return anchor_; }
  TWPRepaint SetSelectionPoint(TParagraph* par, int32_t offset, bool extend);
  TWPRepaint SelectRange(int64_t start, int64_t length);
  TWPRepaint SelectAll() { return SelectRange(0, 16777215); }
  TWPRepaint RemoveSelection();
  TWPRepaint SelectWordAt(int32_t x, int64_t y);
  TWPRepaint SelectWordAtCaret();
  TWPRepaint SelectParagraph();
  TWPRepaint SelectLine();
  TWPRepaint SelectSentence();
  TWPRepaint SelectTableRows();
  TWPRepaint SelectTableColumn();
  TWPRepaint TrimSelection();
  // Ordered selection bounds (false without a selection).
  bool SelectionBounds(TWPPosition& from, TWPPosition& to) const;
  int64_t SelStartAbs() const;
  int64_t SelLength() const;
  std::u32string SelectedText() const;

  // ---- object selection (pictures and other embedded objects)
  // Selects the object character of reference `refId`: the selection becomes
  // that character alone. Code markers (bookmarks, spans), references without
  // an object and references with no character in the active text are not
  // selected; 0 only ends the object selection. Answers whether an object is
  // selected now.
  bool SelectTextObject(int32_t refId);
  // Selects the object character under the point (x from the text area's left
  // edge, y in view coordinates), as SelectTextObject.
  bool SelectObjectAt(int32_t x, int64_t y);
  // The reference id of the object character under the point, 0 when none.
  int32_t ObjectAt(int32_t x, int64_t y);
  // The reference id of the selected object, 0 when none. An object stays
  // selected while the selection is exactly its character. Copying it also
  // offers a picture's own data; deleting it (Delete, Backspace, cut, typing
  // over it) needs wpObjectDeletion in EditOptions, without which typing goes
  // in behind it.
  int32_t SelectedObject() const;

  // ---- editing; each answers what to repaint (Code 0 when nothing happened)
  TWPRepaint InputString(std::u32string_view text);
  TWPRepaint InsertText(std::u32string_view text) { return InputString(text); }
  bool DeleteSelection();
  // Character formatting over the selection, or the writing attribute without one.
  TWPRepaint ApplyCharAttr(TAttrChange mask, const TAttr& values);
  // Several character changes, applied in order as one undo step (a font dialog's
  // name, size, colour and styles at once).
  struct TCharChange {
    TAttrChange Mask = 0;
    TAttr Values;
  };
  TWPRepaint ApplyCharAttrs(const std::vector<TCharChange>& changes);
  // Toggles one style bit (bold ...) as the toolbar does.
  TWPRepaint ToggleStyle(WrtStyle bit);
  TWPRepaint ApplyParFormat(const TWPParChange& change);
  // Inserts an object character for `object` (size in twips, scaled into the
  // text area). Answers the reference id or 0.
  int32_t InsertObject(std::shared_ptr<TWPObject> object, int32_t widthTW, int32_t heightTW);
  // Applies the paragraph style `name` (through the attached style collection)
  // to the selected paragraphs or cells, else to the caret paragraph; without a
  // selection the style's character attribute also becomes the writing
  // attribute. Without a collection only the style name is set.
  TWPRepaint ApplyStyleName(const std::string& name);
  // The bullets and numbering command as one step: changes the numbering styles
  // of `styles` with a Number and adds those without, then, with
  // `setParagraphs`, gives the selected paragraphs (else the caret paragraph)
  // the style `apply`: 0 none, a Number, or -k for the k-th style added.
  TWPRepaint ApplyNumbering(const std::vector<TWPNumberStyleValues>& styles, int32_t apply,
                            bool setParagraphs);
  // The caret to the start of the next (previous) cell of its table. At the
  // table's last cell going forward, wpAutoInsertRow adds a row first. False
  // outside tables and at the table's ends.
  bool MoveToCell(bool next);
  // Table commands; false when refused or nothing changed.
  bool InsertTable(int32_t columns, int32_t rows, bool withBorders = true);
  // The insert-table command: a paragraph split at the caret takes the table
  // between its halves (from a table cell the table goes below that table),
  // and a new table gets the indents from the text edges (twips). One step.
  bool InsertTableAtCaret(int32_t columns, int32_t rows, bool withBorders, int32_t leftIndent,
                          int32_t rightIndent);
  bool TableCommand(int command);  // 1 add row, 2 delete row, 3 add column, 4 delete column,
                                   // 5 split cells, 6 combine cells, 7 delete cells
  // The writing attribute (typed characters take it).
  TAttr& WritingAttr() { return CurAttr; }

  // ---- clipboard
  void SetClipboard(IWPClipboard* clipboard) { clipboard_ = clipboard; }
  IWPClipboard* Clipboard() const { return clipboard_; }
  bool CopyToClipboard();
  bool CutToClipboard();
  bool PasteFromClipboard();
  // Inserts the content of `data` read with reader class `readerClass` at the caret.
  bool PasteData(std::string_view data, const std::string& readerClass);
  // Inserts a picture ("PNG", "BMP", "JPG", "GIF", "WMF", "EMF") at its natural
  // size, scaled into the text area. False (with LastError) when it cannot be read.
  bool PastePicture(std::string_view bytes, const std::string& type);

  // ---- undo
  bool CanUndo();
  bool CanRedo();
  TWPRepaint Undo();
  TWPRepaint Redo();

  // ---- attribute report
  TWPSetModeControl& Attributes() { return *setMode_; }

  // ---- used by the editing helpers
  // Runs `edit` as one exception-safe undo step: on failure the step is taken
  // back, the caret restored and the error reported. What the step adds to the
  // shared tables (fonts, colours, numbering styles, tables, style names) is
  // part of the step: undo takes it away again. Answers the repaint.
  TWPRepaint RunEdit(int32_t action, const std::function<TWPRepaint()>& edit);
  // While alive, the edits run count what the shared tables (and, when asked,
  // the attached style collection) gained since the scope began as theirs:
  // for commands that add a font or read styles before their edit starts.
  class TablesScope {
   public:
    TablesScope(TWPRTFTextInput& engine, bool withCollection);
    ~TablesScope();
    TablesScope(const TablesScope&) = delete;
    TablesScope& operator=(const TablesScope&) = delete;
    // Takes away what the tables gained since the scope began (the command
    // did not happen).
    void Drop();

   private:
    TWPRTFTextInput& engine_;
    std::unique_ptr<TWPTablesMark> mark_;
    const TWPTablesMark* outer_;
  };
  // Formats `par` after a text change and answers its repaint band.
  TWPRepaint Reformat(TParagraph* par);
  // Formats many paragraphs (marked pfReformat) and answers "everything".
  TWPRepaint ReformatMany(TParagraph* first, TParagraph* last);
  int64_t ParTop(const TParagraph* par) const;
  int64_t ParBottom(const TParagraph* par) const;
  bool IsHiddenPar(const TParagraph* par) const;
  bool IsHiddenChar(const TParagraph* par, int32_t i) const;
  void TakeWritingAttr();
  void ResetAnchor() { anchor_ = false; }
  void SetDesiredX(int32_t x) { desiredX_ = x; }
  int64_t TextLength();
  // Unlinks paragraphs [from, from + count) of the active chain; positions in
  // them move to the paragraph before.
  void RemoveParagraphs(int32_t from, int32_t count);
  bool CellSelection() const { return cellSelection_; }
  // Whether the offset lies inside an edit field of `par` (after its start
  // marker, at or before its end marker).
  static bool InEditField(const TParagraph& par, int32_t offset);

 protected:
  void OnCleared() override;
  void OnLoaded() override;
  void OnParagraphRemoved(TParagraph* par) override;

 private:
  friend class TWPCaretMover;
  TWPRepaint SelectionBand(TWPPosition a, TWPPosition b) const;
  TWPRepaint FinishMove(TWPRepaint r, bool follow);
  TWPRepaint ApplyStep(bool redo);
  void DeleteSelectionCore(TWPRepaint& r);
  TWPRepaint Backspace(TWPEditOperations& ops);
  // Joins `from` to `into` (hidden paragraphs may lie between).
  bool JoinPars(TWPEditOperations& ops, TParagraph* into, TParagraph* from);
  TWPRepaint DeleteKey(TWPEditOperations& ops);
  TWPRepaint Enter(TWPEditOperations& ops, TParFlags newFlags = 0);
  TWPRepaint PageBreak(TWPEditOperations& ops);
  // Edit-field mode: whether deleting [from, to) of the caret paragraph is allowed.
  bool MayDeleteInField(const TParagraph* par, int32_t from, int32_t to) const;
  // Edit-field mode: whether the key code may act here (the markers, Enter and
  // page breaks never; a selection only inside one field).
  bool FieldKeyAllowed(char32_t c) const;
  // Edit-field mode: after a movement the caret goes into the nearest edit field
  // in the direction of the move, or back to `before` when there is none.
  void KeepCaretInField(TWPPosition before, bool forward);
  // The next (previous) visible paragraph, skipping hidden ones.
  TParagraph* VisibleNext(TParagraph* par) const;
  TParagraph* VisiblePrev(TParagraph* par) const;

  std::unique_ptr<TWPSetModeControl> setMode_;
  std::unique_ptr<IWPUndoObjectAccess> undoObjects_;
  // Selects the object character `i` of `par`; false when it is no object.
  bool SelectObjectChar(TParagraph* par, int32_t i);
  // Whether a selected object would be deleted though wpObjectDeletion is off.
  bool ObjectDeletionRefused() const;

  int32_t selectedObject_ = 0;  // reference id; see SelectedObject
  // The mark of the innermost TablesScope, or nullptr.
  const TWPTablesMark* tablesMark_ = nullptr;
  IWPClipboard* clipboard_ = nullptr;
  int32_t desiredX_ = 0;
  bool caretAtLineEnd_ = false;
  bool anchor_ = false;
  bool cellSelection_ = false;  // cells carry pfCellSelected
  // Set while a join removes a paragraph that the caller repaginates from at
  // once (the joined paragraph is reformatted with change code 3).
  bool joinPagination_ = false;
};

}  // namespace lumaro
