// Object references and object characters: the document's list of references
// (TTextObj) that object characters point to through TAttr.Tag, their reference
// counts, bookmark and code spans, and hyperlinks as character runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/WPDefs.h"
#include "model/WPLists.h"
#include "model/WPObj.h"

namespace lumaro {

class TParagraph;
class TWPRTFText;
class TWPObjectField;
struct TWPPosition;

// TTextObj::ObjType.
enum TWPTextObjType : uint8_t {
  wpotInText = 0,      // stands in the text flow
  wpotParagraph = 1,   // positioned relative to its anchor paragraph
  wpotPage = 2,        // positioned relative to the page
  wpotNumberCode = 3,  // automatic number code
  wpotNamedCode = 4,   // named code; SubType 1 is a bookmark
};
// TTextObj::SubType of a named code: a bookmark; other values are text codes.
inline constexpr uint8_t wpcsBookmark = 1;

// An object reference: what an object character's Tag points to. Geometry in
// twips unless marked as device units.
class TTextObj : public TWPListItem {
 public:
  uint8_t ObjType = wpotInText;
  uint8_t SubType = 0;
  std::shared_ptr<TWPObject> Obj;  // nullptr for codes
  int32_t PlaceValue = 0;
  std::string ObjText;   // the reference's name; the code text of a text code
  std::string CodeName;  // name of a named code or bookmark
  int32_t WidthTW = 0;
  int32_t HeightTW = 0;
  uint8_t PlaceMode = 0;
  uint8_t Wrap = 0;  // 0..3, how text flows around a positioned object
  int32_t RelX = 0;  // position of a positioned object relative to its anchor
  int32_t RelY = 0;
  int32_t DrawX = 0, DrawY = 0, DrawW = 0, DrawH = 0;  // device units, last drawn
  bool Drawn = false;                                  // the rectangle above is valid
  int32_t PaintValue = 0;
  // Where the layout last found the object character.
  const TParagraph* Par = nullptr;
  int32_t Line = -1;
  int32_t Position = 0;

  // Codes mark spans with a start and an end character (bookmarks, code spans).
  bool IsPaired() const { return ObjType == wpotNumberCode || ObjType == wpotNamedCode; }
  bool IsBookmark() const { return ObjType == wpotNamedCode && SubType == wpcsBookmark; }

  // A copy sharing the same object.
  std::unique_ptr<TWPListItem> Clone() const override { return std::make_unique<TTextObj>(*this); }
  int ItemKind() const override { return 4; }
};
using PTTextObj = TTextObj*;

// The document's object references. An item's reference count is the number of
// its holders minus one: a new reference belongs to the one character it is
// placed with; every copy of that character (undo records, clipboard) adds one,
// every deletion releases one, and the reference goes when the count drops below
// zero. When the last reference to an object goes, the editor is told
// (OnTextObjectDestroying) and the list lets go of the object; it is freed unless
// someone else (an undo record, the application) still holds it.
class TWPObjReferenceList : public TWPCustomList {
 public:
  explicit TWPObjReferenceList(TWPRTFText* document = nullptr);
  ~TWPObjReferenceList() override;

  TWPRTFText* Document() const { return document_; }
  TTextObj* Ref(int32_t id) const { return static_cast<TTextObj*>(Find(id)); }

  // A new reference for `object` (which joins the document); it becomes current.
  TTextObj* AddForObject(std::shared_ptr<TWPObject> object);
  TTextObj* FindForObject(const TWPObject* object) const;
  // The reference whose object's ObjName is `name`, ignoring case.
  TTextObj* FindByName(std::string_view name) const;
  // The id of the named code with this name and sub-type, made when missing.
  int32_t AddCode(std::string_view name, uint8_t subType);
  // The id of the drawn object whose rectangle (device units) holds the point;
  // the object found last is tried first. 0 when none.
  int32_t FindAt(int32_t x, int32_t y);
  // Appends the references of `type`; answers whether there was one.
  bool CollectByType(std::vector<TTextObj*>& out, uint8_t type) const;
  // The id of a reference of this list; 0 for one that is not.
  int32_t IndexOf(const TTextObj* ref) const;
  // Replaces the list by copies of `source`'s references with their ids; objects
  // are copied (CloneObject) for this list's document.
  void AssignFrom(const TWPObjReferenceList& source);
  // Number of references in the list that hold `object`.
  int32_t UseCount(const TWPObject* object) const;

  // ---- events of the editor
  // The last reference to an object goes (not while the editor is destroyed).
  std::function<void(TWPObject&)> OnTextObjectDestroying;
  // Asked first for a field's text; answers true with `text` set when it answers.
  std::function<bool(const TWPObjectField&, const TWPFieldContext&, std::u32string& text)>
      OnTextFieldGetText;
  // Size of a field in twips; answers false when it does not know.
  std::function<bool(const TWPObjectField&, int32_t& width, int32_t& height)> OnTextFieldGetBounds;
  // May replace the display text of a code marker.
  std::function<bool(const TTextObj&, char32_t marker, std::u32string& text)> OnCodeGetText;
  // Set while the editor is destroyed: no events.
  bool EditorDestroying = false;

  // ---- texts
  // The text a field shows (hook, built-in rule, "<" FieldName ">").
  std::u32string FieldText(const TWPObjectField& field, const TWPFieldContext& context) const;
  // The field's size from OnTextFieldGetBounds; -1 and -1 without an answer.
  void FieldSize(const TWPObjectField& field, int32_t& width, int32_t& height) const;
  // The display text of a code marker: "BM " CodeName for a bookmark, "Code "
  // ObjText otherwise, as "<text>" (start), "<\text>" (end) or "<text\>" (single).
  std::u32string CodeText(int32_t id, char32_t marker) const;
  // The text an object character stands for in plain text output: a field's text,
  // a tag field's code; empty for pictures and everything else.
  std::u32string OutputText(int32_t id, const TWPFieldContext& context) const;

 protected:
  void ItemAdded(TWPListItem& item) override;
  void ItemRemoved(TWPListItem& item) override;

 private:
  TWPRTFText* document_;
  std::unordered_map<const TWPObject*, int32_t> uses_;
  int32_t lastFound_ = 0;
};

// ---------------------------------------------------------------------------
// Object characters. They carry afsIsObject and the reference id in Tag; the
// character is kObjSingle for an object, kObjStart and kObjEnd around a span.

// Places `object` as an object character at `pos` of `par`, with `attr` (the
// document's CurAttr when null) plus afsIsObject. Answers the reference id, or 0
// when the place is protected.
int32_t InsertObject(TWPRTFText& doc, TParagraph* par, int32_t pos,
                     std::shared_ptr<TWPObject> object, const TAttr* attr = nullptr);
// The same at the cursor, which moves behind the character.
int32_t InsertObject(TWPRTFText& doc, std::shared_ptr<TWPObject> object);

// The reference of the object character at `pos`; nullptr for other characters.
TTextObj* ObjectRefAt(const TWPRTFText& doc, const TParagraph& par, int32_t pos);
// The object of the object character at `pos`, if it has one.
TWPObject* ObjectAt(const TWPRTFText& doc, const TParagraph& par, int32_t pos);

// Reference counting for a range of characters: AddObjectRefs when object
// characters are copied somewhere (undo, clipboard), ReleaseObjectRefs when they
// are deleted.
void AddObjectRefs(TWPObjReferenceList& refs, const TParagraph& par, int32_t from, int32_t count);
void ReleaseObjectRefs(TWPObjReferenceList& refs, const TParagraph& par, int32_t from,
                       int32_t count);
// Erases characters of a paragraph, releasing the references of its object
// characters. Cursor and selection are the caller's.
void EraseText(TWPRTFText& doc, TParagraph* par, int32_t pos, int32_t count);

// ---------------------------------------------------------------------------
// Spans: a start marker before and an end marker behind a range of the active
// text (one reference, two characters).

struct TWPSpan {
  const TParagraph* StartPar = nullptr;
  int32_t Start = 0;  // offset of the start marker
  const TParagraph* EndPar = nullptr;
  int32_t End = 0;  // offset of the end marker
};

// Puts span markers for reference `id` around from..to (to after from; both in
// the active text block). Answers false when a place is protected (nothing is
// inserted then).
bool InsertSpanMarkers(TWPRTFText& doc, TWPPosition from, TWPPosition to, int32_t id,
                       const TAttr* attr = nullptr);
// A bookmark named `name` around from..to; answers its reference id, 0 on refusal.
int32_t InsertBookmark(TWPRTFText& doc, TWPPosition from, TWPPosition to, std::string_view name);
// The markers of reference `id` in the active text block.
std::optional<TWPSpan> FindSpan(const TWPRTFText& doc, int32_t id);
std::optional<TWPSpan> FindBookmark(const TWPRTFText& doc, std::string_view name);

// ---------------------------------------------------------------------------
// Hyperlinks: a run of characters with afsHyperLink that are not hidden, followed
// directly by an optional run of hidden characters holding the target; without
// that run the visible text is the target.

struct TWPHyperlink {
  int32_t Start = 0;      // first character of the visible run
  int32_t TextLen = 0;    // visible run
  int32_t TargetLen = 0;  // hidden run behind it (0 when the text is the target)
  std::u32string Text;
  std::u32string Target;
};

// The hyperlink the character at `pos` belongs to (its text or its hidden target).
std::optional<TWPHyperlink> HyperlinkAt(const TParagraph& par, int32_t pos);
// Inserts `text` as hyperlink text followed by `target` as hidden text (no hidden
// run when the target is empty or equals the text). `attr` (CurAttr when null)
// gives the look. Answers the number of characters inserted (0 when refused).
int32_t InsertHyperlink(TWPRTFText& doc, TParagraph* par, int32_t pos, std::u32string_view text,
                        std::u32string_view target, const TAttr* attr = nullptr);

}  // namespace lumaro
