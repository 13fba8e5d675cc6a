// The document: body and header/footer texts, the cursor and selection the
// editing layers work on, the document lists and the header.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/WPCharacterAttr.h"
#include "model/WPDefs.h"
#include "model/WPExtraData.h"
#include "model/WPHeaderFooter.h"
#include "model/WPLists.h"
#include "model/WPNumbering.h"
#include "model/WPParChain.h"
#include "model/WPParagraph.h"
#include "model/WPProgress.h"
#include "model/WPStyleLink.h"
#include "model/WPTextHeader.h"
#include "model/WPTextObj.h"

namespace lumaro {

class TWPDocumentUndo;

// What the document tells the object that owns it (the editor control).
class IWPDocumentOwner {
 public:
  virtual ~IWPDocumentOwner() = default;
  // A condition the owner should show; 2 = the tab table is full.
  virtual void ReportCondition(int code) = 0;
  // The document changed in a way that needs layout (reformat requested).
  virtual void RequestReformat() = 0;
  // The active text block changed.
  virtual void BlockActivated(int block) = 0;
  // A refused keystroke (full table cell): the system beep.
  virtual void Beep() = 0;
};

// Asked before text is inserted; the editing layer decides by protection rules.
class IWPProtectionCheck {
 public:
  virtual ~IWPProtectionCheck() = default;
  virtual bool MayInsert(const TParagraph& par, int32_t offset) = 0;
};

// A place in the active text block: paragraph and offset in the paragraph.
struct TWPPosition {
  TParagraph* Par = nullptr;
  int32_t Offset = 0;
  bool operator==(const TWPPosition&) const = default;
};

class TWPRTFText {
 public:
  TWPRTFText();
  virtual ~TWPRTFText();
  TWPRTFText(const TWPRTFText&) = delete;
  TWPRTFText& operator=(const TWPRTFText&) = delete;

  TTextHeader& Header() { return header_; }
  const TTextHeader& Header() const { return header_; }

  IWPDocumentOwner* Owner = nullptr;
  IWPProtectionCheck* Protection = nullptr;

  // ---- text blocks
  TWPParagraphChain& Body() { return body_; }
  const TWPParagraphChain& Body() const { return body_; }
  TWPParagraphChain& Active() { return *active_; }
  const TWPParagraphChain& Active() const { return *active_; }
  TParagraph* FirstPar() const { return active_->First(); }
  int ActiveBlock() const { return activeBlock_; }
  TWPSpecialTextProperty* ActiveItem() const { return activeItem_; }
  TWPHeaderFooterCollection& HeaderFooters() { return headerFooters_; }

  TWPSpecialTextProperty* FindHeaderFooter(TWPPagePropertyRange range,
                                           TWPPagePropertyKind kind) const;
  TWPSpecialTextProperty* GetHeaderFooter(TWPPagePropertyRange range, TWPPagePropertyKind kind);
  TWPSpecialTextProperty* AddHeaderFooter(TWPPagePropertyRange range, TWPPagePropertyKind kind);
  TWPSpecialTextProperty* HeaderFooterForPage(int32_t pageIndex, TWPPagePropertyKind kind,
                                              bool isLastPage) const;
  bool HasHeaderFooterText() const;
  // 0 body, 1 header, 2 footer, for `range` (the range used when entering a
  // header or footer). Answers false when refused.
  bool ActivateBlock(int kind, TWPPagePropertyRange range = wpraOnAllPages);
  bool ActivateBlockById(int32_t id);
  void LockForEditing(TWPSpecialTextProperty* item, bool on);
  bool DisableBlockSwitch = false;

  // ---- cursor and selection (offsets are in the paragraph)
  TWPPosition Cursor;
  TWPPosition SelStart, SelEnd;
  bool HasSelection() const { return SelStart.Par && SelEnd.Par && !(SelStart == SelEnd); }
  void ClearSelection() { SelStart = SelEnd = TWPPosition{}; }
  // The line index of the cursor in its paragraph.
  int32_t CursorLine() const;

  TAttr CurAttr;
  bool InsertMode = true;
  bool WideColors = true;
  bool KeepFonts = false;
  // Stops the next new paragraph from copying its predecessor's border.
  bool BorderStopOnce = false;

  // ---- paragraph store
  // Creates a paragraph behind `after` (or a chain's first when nullptr and the
  // active chain is empty; at the front otherwise), inheriting as a new paragraph
  // typed after `after` would. Sets `after` to it; answers its SeqNr.
  int32_t NewParagraph(TParagraph*& after);
  // A detached paragraph with a fresh id (not linked).
  std::unique_ptr<TParagraph> CreateParagraph();
  // Frees `par` and sets it to the following paragraph; the first paragraph of an
  // otherwise empty chain is emptied instead so a block never has none.
  void DeleteParagraph(TParagraph*& par);
  // Removes line `lineIndex` of `par` with its characters; deleting the first line
  // of a paragraph that has a predecessor joins the two paragraphs.
  void DeleteLine(TParagraph* par, int32_t lineIndex);
  // Appends the next paragraph's text to `par` and removes the next paragraph.
  void JoinWithNext(TParagraph* par);
  // Splits `par` at `offset`: the text behind moves into a new paragraph that
  // follows, with the same format. Answers the new paragraph.
  TParagraph* SplitParagraph(TParagraph* par, int32_t offset);
  TWPCell& GetCell(TParagraph* par);

  // Inserts (or in overwrite mode replaces) one character at paragraph offset
  // `pos`. Refused by protection or by a full table cell.
  bool InsertChar(TParagraph* par, int32_t pos, const TAttr* attr, char32_t ch);
  // Replaces oldLen characters at `pos` by `text`; answers the length difference.
  int32_t ReplaceText(TParagraph* par, int32_t pos, int32_t oldLen, std::u32string_view text,
                      const TAttr* attr);
  // Inserts `text` at the cursor with every character's attribute `attr` and
  // leaves the cursor behind it (the readers' fast append).
  void AppendAtCursor(std::u32string_view text, const TAttr& attr);
  void SetCharAttr(TParagraph* par, int32_t pos, const TAttr& attr);

  // ---- queries
  bool IsEmpty() const;
  int32_t ParagraphCount() const;
  std::u32string ParagraphText(int32_t index) const;
  int32_t ParagraphLength(const TParagraph* par) const { return par ? par->Length() : 0; }
  int64_t WordCount() const;
  int32_t PageCount() const;
  bool IsLastPage(int32_t pageIndex) const;
  int64_t GetAbsPos(const TParagraph* par, int32_t offset) const;
  int64_t GetAbsPos() const { return GetAbsPos(Cursor.Par, Cursor.Offset); }
  // Moves the cursor to an absolute position of the active block.
  void SetAbsPos(int64_t pos);
  TColor ShadeColor(int index, int percent) const;
  // The whole active text with paragraph ends as U+000A, for tests and search.
  std::u32string PlainText() const;

  // ---- memory format
  TWPMemoryFormat MemoryFormat() const { return memoryFormat_; }
  void SetMemoryFormat(TWPMemoryFormat f);

  // ---- whole document
  void Clear();
  void Assign(const TWPRTFText& source);
  // Checks the chain and paragraph invariants; for tests.
  bool CheckInvariants(std::string* why = nullptr) const;
  size_t MemoryUsage() const;

  // ---- lists and attribute kinds
  TWPTableList Tables;
  TWPFootnoteList Footnotes;
  TWPInsertpointList Insertpoints;
  // The references object characters point to (TAttr.Tag), WPTextObj.h.
  TWPObjReferenceList ObjectRefs{this};
  // Document variables (information group, user variables).
  TWPRTFExtraDataCollection RTFVariables;
  TWPRTFNumberingStyleCollection NumberStyles{this};
  // Names (lower case) of the paragraph styles in use; StyleNr is 1-based.
  std::vector<std::string> StyleNames;
  // The paragraph style collection shared by the editors (owned by the frame).
  TWPStyleLink StyleLink{this};
  // 1-based position of the lower-cased name in StyleNames, appended when
  // missing; 0 for an empty name.
  int32_t StyleNumber(std::string_view name);
  // The name at 1-based position nr; empty outside the list.
  std::string StyleNameOf(int32_t nr) const;
  // Marks (afsParStyle... bits) every character of `par` whose bold, italic,
  // underline, font, size, colour or background differs from `tmpl` for a key
  // in `charMask` (1 bold ... 64 background). Existing marks stay.
  void MarkStyleDifferences(const TAttr& tmpl, uint8_t charMask, TParagraph* par);

  TCharacterAttr InsertPointAttr{afsIsInsertpoint};
  TCharacterAttr HiddenTextAttr{afsHidden};
  TCharacterAttr AutomaticTextAttr{afsAutomatic};
  TCharacterAttr HyperlinkTextAttr{afsHyperLink};
  TCharacterAttr ProtectedTextAttr{afsProtected};
  TCharacterAttr BookmarkTextAttr{afsBookmark};
  TCharacterAttr FieldObjectTextAttr{afsIsObject};

  TWPProgress Progress;
  // True while formatting or writing; Clear and memory format switches wait.
  bool Busy = false;

  // Cached page count, kept by the layout after pagination (-1 = unknown).
  int32_t CachedPageCount = -1;

  // ---- undo: the stack this document records into and the recording calls
  // of the editing primitives (WPDocumentUndo.h). Made on first use.
  TWPDocumentUndo& UndoLink();

 protected:
  // Hooks for the layers above: the layout resets its font cache on Clear.
  virtual void OnCleared() {}
  // Called when a paragraph is about to be freed (layers drop references).
  virtual void OnParagraphRemoved(TParagraph* par) {}
  void RequestReformat();

 private:
  void PurgeTabs();
  void InitAttrKinds();
  std::vector<TWPParagraphChain*> AllChains();

  TTextHeader header_;
  TWPParagraphChain body_;
  TWPParagraphChain* active_ = &body_;
  int activeBlock_ = 0;
  TWPSpecialTextProperty* activeItem_ = nullptr;
  TWPSavedCursor savedBodyCursor_;
  TWPHeaderFooterCollection headerFooters_;
  TWPSpecialTextProperty* lockedItem_ = nullptr;
  TWPParagraphChain* lockedSavedChain_ = nullptr;
  int32_t nextParId_ = 0;
  TWPMemoryFormat memoryFormat_ = fmRichText;
  // Last member: its records go before the rest of the document.
  friend class TWPDocumentUndo;
  std::unique_ptr<TWPDocumentUndo> undo_;
};

// Counts words as the word processor does: a word starts at every character
// above '@' (code 64) that begins the text or follows a character of code 64 or
// below; digits and punctuation separate words and never start one.
int64_t CountWords(std::u32string_view text);

}  // namespace lumaro
