// Object references, object characters, spans and hyperlinks.
#include "model/WPTextObj.h"

#include <algorithm>
#include <map>

#include "model/WPEmObj.h"
#include "model/WPRtfTxt.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// Bits that give Tag another meaning or would make a marker part of a run it
// does not belong to.
constexpr WrtStyle kForeignBits =
    afsIsInsertpoint | afsIsFootnote | afsAutomatic | afsHyperLink | afsHidden | afsBookmark;

// An attribute marks an object character only when afsIsObject is set and Tag, the reference id,
// is nonzero; a Tag of 0 is never looked up as a reference.
bool IsObjectChar(const TParagraph& par, int32_t i) {
  const TAttr& a = par.Attr(i);
  return (a.Style & afsIsObject) && a.Tag != 0;
}

// The attribute of a marker placed at `pos`: that of its neighbour, so that it
// does not cut a run of equal attributes.
TAttr MarkerAttr(const TParagraph& par, int32_t pos, int32_t id) {
  // At or past the paragraph end there is no character at `pos`, so the last attribute stands in.
  // For example, a marker appended to a 10-character paragraph at pos 10 copies the attribute of
  // character 9.
  uint32_t index = pos < par.Length() ? par.AttrIndex(pos) : par.LastAttrIndex();
  TAttr a = AttrOf(index);
  a.Style &= ~kForeignBits;
  a.Style |= afsIsObject;
  a.Tag = id;
  return a;
}

// With no Protection object every position accepts insertions.
bool MayInsert(TWPRTFText& doc, const TParagraph& par, int32_t pos) {
  return !doc.Protection || doc.Protection->MayInsert(par, pos);
}

// Offsets are compared only inside one paragraph; otherwise SeqNr decides. InsertSpanMarkers
// checks first that both positions share a chain, so the two SeqNr values are comparable.
bool Before(const TWPPosition& a, const TWPPosition& b) {
  if (a.Par == b.Par) return a.Offset < b.Offset;
  return a.Par->SeqNr < b.Par->SeqNr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The reference list

TWPObjReferenceList::TWPObjReferenceList(TWPRTFText* document)
    : TWPCustomList([] { return std::make_unique<TTextObj>(); }, /*autoDelete=*/true),
      document_(document) {}

// EditorDestroying is set first so that ItemRemoved skips OnTextObjectDestroying from then on.
// Back pointers are cleared only where they still name a reference in this list or this document.
TWPObjReferenceList::~TWPObjReferenceList() {
  // Objects held elsewhere (undo records, the application) outlive the list:
  // they must not point back into it.
  EditorDestroying = true;
  for (int32_t i = 0; i < Count(); ++i) {
    auto* ref = static_cast<TTextObj*>(Item(i));
    if (!ref->Obj) continue;
    if (ref->Obj->Reference() == ref) ref->Obj->SetReference(nullptr);
    if (ref->Obj->OwnerDocument() == document_) ref->Obj->SetOwnerDocument(nullptr);
  }
}

// uses_ counts how many references hold each object. Two references to one object give a count of
// 2. Only the first reference becomes the object's Reference; later ones leave it unchanged.
void TWPObjReferenceList::ItemAdded(TWPListItem& item) {
  auto& ref = static_cast<TTextObj&>(item);
  if (!ref.Obj) return;
  ++uses_[ref.Obj.get()];
  ref.Object = ref.Obj.get();
  if (document_) ref.Obj->SetOwnerDocument(document_);
  if (!ref.Obj->Reference()) ref.Obj->SetReference(&ref);
}

void TWPObjReferenceList::ItemRemoved(TWPListItem& item) {
  auto& ref = static_cast<TTextObj&>(item);
  if (!ref.Obj) return;
  // Moving Obj out empties this reference, so FindForObject below cannot return it again. The
  // local pointer keeps the object alive until the function ends.
  std::shared_ptr<TWPObject> obj = std::move(ref.Obj);
  ref.Object = nullptr;
  // An object missing from uses_ keeps `left` at 0 and is handled as its last use.
  int32_t left = 0;
  if (auto it = uses_.find(obj.get()); it != uses_.end()) {
    left = --it->second;
    if (left <= 0) uses_.erase(it);
  }
  if (left > 0) {
    // Other references still hold the object, so its back pointer moves to one of them and nothing
    // is detached.
    if (obj->Reference() == &ref) obj->SetReference(FindForObject(obj.get()));
    return;
  }
  if (obj->Reference() == &ref) obj->SetReference(nullptr);
  obj->Detached();
  if (!EditorDestroying && OnTextObjectDestroying) OnTextObjectDestroying(*obj);
  if (obj->OwnerDocument() == document_) obj->SetOwnerDocument(nullptr);
  // `obj` is freed here unless an undo record or the application holds it.
}

// A null object still yields an empty reference, which also becomes current. The size is copied
// before the pointer is moved. ItemAdded is called here by hand because Obj is set only after
// Add(). The SetReference call that follows then makes this reference the object's Reference even
// if it already had one.
TTextObj* TWPObjReferenceList::AddForObject(std::shared_ptr<TWPObject> object) {
  auto* ref = static_cast<TTextObj*>(Add());
  if (object) {
    ref->WidthTW = object->WidthTW();
    ref->HeightTW = object->HeightTW();
    ref->Obj = std::move(object);
    ItemAdded(*ref);
    ref->Obj->SetReference(ref);
    ref->Obj->Attached();
  }
  SetCurrent(ref);
  return ref;
}

// This is a linear scan that returns the first reference holding the object.
TTextObj* TWPObjReferenceList::FindForObject(const TWPObject* object) const {
  if (!object) return nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    auto* ref = static_cast<TTextObj*>(Item(i));
    if (ref->Obj.get() == object) return ref;
  }
  return nullptr;
}

TTextObj* TWPObjReferenceList::FindByName(std::string_view name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* ref = static_cast<TTextObj*>(Item(i));
    if (ref->Obj && SameTextAscii(ref->Obj->ObjName, name)) return ref;
  }
  return nullptr;
}

// An existing named code with the same subtype and exactly the same name is reused, so the list
// does not grow. InsertBookmark compares Count before and after to tell the two cases apart.
int32_t TWPObjReferenceList::AddCode(std::string_view name, uint8_t subType) {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* ref = static_cast<TTextObj*>(Item(i));
    if (ref->ObjType == wpotNamedCode && ref->SubType == subType && ref->CodeName == name)
      return ref->Id;
  }
  auto* ref = static_cast<TTextObj*>(Add());
  ref->ObjType = wpotNamedCode;
  ref->SubType = subType;
  ref->CodeName = std::string(name);
  return ref->Id;
}

// The hit test is half-open. For example, DrawX 100 with DrawW 50 hits x from 100 to 149. A
// RestrictGroup of 0 accepts any group. The reference found last time is tested first, and
// lastFound_ is left unchanged when nothing is hit.
int32_t TWPObjReferenceList::FindAt(int32_t x, int32_t y) {
  auto hit = [&](const TTextObj* r) {
    return r && r->Drawn && (RestrictGroup == 0 || r->Group == RestrictGroup) && x >= r->DrawX &&
           y >= r->DrawY && x < r->DrawX + r->DrawW && y < r->DrawY + r->DrawH;
  };
  if (hit(Ref(lastFound_))) return lastFound_;
  for (int32_t i = 0; i < Count(); ++i) {
    auto* ref = static_cast<TTextObj*>(Item(i));
    if (hit(ref)) return lastFound_ = ref->Id;
  }
  return 0;
}

// Matches are appended to `out` without clearing it first. The result says whether this call added
// any.
bool TWPObjReferenceList::CollectByType(std::vector<TTextObj*>& out, uint8_t type) const {
  bool any = false;
  for (int32_t i = 0; i < Count(); ++i) {
    auto* ref = static_cast<TTextObj*>(Item(i));
    if (ref->ObjType == type) {
      out.push_back(ref);
      any = true;
    }
  }
  return any;
}

// The Id is returned only when the list maps that Id back to this exact pointer; a copy or a
// removed reference gives 0.
int32_t TWPObjReferenceList::IndexOf(const TTextObj* ref) const {
  return ref && Find(ref->Id) == ref ? ref->Id : 0;
}

int32_t TWPObjReferenceList::UseCount(const TWPObject* object) const {
  auto it = uses_.find(object);
  return it == uses_.end() ? 0 : it->second;
}

// The map is keyed by the source object, so references that share an object also share one copy.
// Par and Drawn are reset because paragraph and layout data belong to the source document.
void TWPObjReferenceList::AssignFrom(const TWPObjReferenceList& source) {
  Clear();
  // One copy per object, also when several references share it.
  std::map<const TWPObject*, std::shared_ptr<TWPObject>> copies;
  for (int32_t i = 0; i < source.Count(); ++i) {
    TTextObj ref = *static_cast<const TTextObj*>(source.Item(i));
    ref.Par = nullptr;
    ref.Drawn = false;
    if (ref.Obj) {
      auto& copy = copies[ref.Obj.get()];
      if (!copy) {
        copy = CloneObject(*ref.Obj, document_);
        if (!copy) copy = ref.Obj;  // a class that cannot be stored stays shared
        // The copy must not keep pointing at a reference owned by the source list.
        copy->SetReference(nullptr);
      }
      ref.Obj = copy;
    }
    AddCopy(ref);
  }
}

// ---------------------------------------------------------------------------
// Texts

std::u32string TWPObjReferenceList::FieldText(const TWPObjectField& field,
                                              const TWPFieldContext& context) const {
  // The event is consulted only for fields owned by another document. A false or empty answer
  // falls back to the field's own text.
  if (field.OwnerDocument() != document_ && OnTextFieldGetText) {
    std::u32string text;
    if (OnTextFieldGetText(field, context, text) && !text.empty()) return text;
  }
  return field.FieldText(context);
}

void TWPObjReferenceList::FieldSize(const TWPObjectField& field, int32_t& width,
                                    int32_t& height) const {
  // A value of -1 means no size. It remains -1 when there is no handler or when the handler
  // returns false.
  width = height = -1;
  if (!OnTextFieldGetBounds) return;
  int32_t w = -1, h = -1;
  if (OnTextFieldGetBounds(field, w, h)) {
    width = w;
    height = h;
  }
}

std::u32string TWPObjReferenceList::CodeText(int32_t id, char32_t marker) const {
  const TTextObj* ref = Ref(id);
  if (!ref) return {};
  // Bookmarks show "BM" and their name; other codes show "Code" and ObjText. A start marker is
  // then wrapped as <…>, an end marker as <\…>, and any other character as <…\>.
  std::u32string t =
      ref->IsBookmark() ? U"BM " + Utf8ToU32(ref->CodeName) : U"Code " + Utf8ToU32(ref->ObjText);
  if (marker == kObjStart)
    t = U"<" + t + U">";
  else if (marker == kObjEnd)
    t = U"<\\" + t + U">";
  else
    t = U"<" + t + U"\\>";
  if (OnCodeGetText) {
    // The handler edits a copy, which replaces the text only when the handler returns true.
    std::u32string replaced = t;
    if (OnCodeGetText(*ref, marker, replaced)) t = std::move(replaced);
  }
  return t;
}

std::u32string TWPObjReferenceList::OutputText(int32_t id, const TWPFieldContext& context) const {
  const TTextObj* ref = Ref(id);
  // An unknown id, or a reference without an object, gives an empty text.
  if (!ref || !ref->Obj) return {};
  return ref->Obj->OutputText(context);
}

// ---------------------------------------------------------------------------
// Object characters

int32_t InsertObject(TWPRTFText& doc, TParagraph* par, int32_t pos,
                     std::shared_ptr<TWPObject> object, const TAttr* attr) {
  // A null paragraph or object, or a refused position, returns 0 before any reference is created.
  // Position 99 in a 10-character paragraph becomes 10, an append.
  if (!par || !object) return 0;
  pos = std::clamp(pos, 0, par->Length());
  if (!MayInsert(doc, *par, pos)) return 0;
  TTextObj* ref = doc.ObjectRefs.AddForObject(std::move(object));
  TAttr a = attr ? *attr : doc.CurAttr;
  // Unlike marker attributes, hyperlink and hidden bits are kept, so the object can sit inside a
  // link run.
  a.Style &= ~(afsIsInsertpoint | afsIsFootnote | afsBookmark);
  a.Style |= afsIsObject;
  a.Tag = ref->Id;
  par->Insert(pos, std::u32string_view(&kObjSingle, 1), InternAttr(a));
  par->MarkReformat();
  return ref->Id;
}

int32_t InsertObject(TWPRTFText& doc, std::shared_ptr<TWPObject> object) {
  // Without a cursor paragraph, the last paragraph of the active chain is used. The cursor moves
  // past the new character only when an id comes back.
  TParagraph* par = doc.Cursor.Par ? doc.Cursor.Par : doc.Active().Last();
  const int32_t pos = par ? std::clamp(doc.Cursor.Offset, 0, par->Length()) : 0;
  int32_t id = InsertObject(doc, par, pos, std::move(object), nullptr);
  if (id) doc.Cursor = {par, pos + 1};
  return id;
}

TTextObj* ObjectRefAt(const TWPRTFText& doc, const TParagraph& par, int32_t pos) {
  // Positions outside the text return null instead of reading an attribute.
  if (pos < 0 || pos >= par.Length() || !IsObjectChar(par, pos)) return nullptr;
  return doc.ObjectRefs.Ref(par.Attr(pos).Tag);
}

TWPObject* ObjectAt(const TWPRTFText& doc, const TParagraph& par, int32_t pos) {
  TTextObj* ref = ObjectRefAt(doc, par, pos);
  return ref ? ref->Obj.get() : nullptr;
}

void AddObjectRefs(TWPObjReferenceList& refs, const TParagraph& par, int32_t from, int32_t count) {
  from = std::clamp(from, 0, par.Length());
  // A negative count counts as 0, and the range stops at the paragraph end. For example, from 8
  // with count 5 in a 10-character paragraph covers 8 and 9. Each object character, including each
  // span marker, adds one holder.
  const int32_t to = std::clamp(from + std::max(count, 0), from, par.Length());
  for (int32_t i = from; i < to; ++i)
    if (IsObjectChar(par, i)) refs.AddRef(par.Attr(i).Tag);
}

void ReleaseObjectRefs(TWPObjReferenceList& refs, const TParagraph& par, int32_t from,
                       int32_t count) {
  from = std::clamp(from, 0, par.Length());
  const int32_t to = std::clamp(from + std::max(count, 0), from, par.Length());
  // Collected first: a release may run the editor's destroy event.
  std::vector<int32_t> ids;
  for (int32_t i = from; i < to; ++i)
    if (IsObjectChar(par, i)) ids.push_back(par.Attr(i).Tag);
  for (int32_t id : ids) refs.Release(id);
}

// References are released before Erase, while the characters and their Tags can still be read.
// Count is cut to what remains: pos 7 with count 10 in a 10-character paragraph erases 3.
void EraseText(TWPRTFText& doc, TParagraph* par, int32_t pos, int32_t count) {
  if (!par) return;
  pos = std::clamp(pos, 0, par->Length());
  count = std::clamp(count, 0, par->Length() - pos);
  if (count == 0) return;
  ReleaseObjectRefs(doc.ObjectRefs, *par, pos, count);
  par->Erase(pos, count);
  par->MarkReformat();
}

// ---------------------------------------------------------------------------
// Spans

bool InsertSpanMarkers(TWPRTFText& doc, TWPPosition from, TWPPosition to, int32_t id,
                       const TAttr* attr) {
  // Both ends must be in one paragraph chain, and the id must already name a reference.
  if (!from.Par || !to.Par || from.Par->Chain() != to.Par->Chain() || !doc.ObjectRefs.Ref(id))
    return false;
  if (Before(to, from)) std::swap(from, to);
  from.Offset = std::clamp(from.Offset, 0, from.Par->Length());
  to.Offset = std::clamp(to.Offset, 0, to.Par->Length());
  // Both positions are checked before anything changes, so a refusal leaves the text untouched.
  if (!MayInsert(doc, *from.Par, from.Offset) || !MayInsert(doc, *to.Par, to.Offset)) return false;
  // A caller's attribute is also stripped of kForeignBits and forced to carry this id.
  auto markerAttr = [&](const TParagraph& p, int32_t pos) {
    TAttr a = attr ? *attr : MarkerAttr(p, pos, id);
    a.Style = (a.Style & ~kForeignBits) | afsIsObject;
    a.Tag = id;
    return InternAttr(a);
  };
  // The end marker goes in first so that `from` stays where it is.
  to.Par->Insert(to.Offset, std::u32string_view(&kObjEnd, 1), markerAttr(*to.Par, to.Offset));
  from.Par->Insert(from.Offset, std::u32string_view(&kObjStart, 1),
                   markerAttr(*from.Par, from.Offset));
  to.Par->MarkReformat();
  from.Par->MarkReformat();
  // Each of the two marker characters holds the reference once.
  doc.ObjectRefs.AddRef(id);
  doc.ObjectRefs.AddRef(id);
  return true;
}

int32_t InsertBookmark(TWPRTFText& doc, TWPPosition from, TWPPosition to, std::string_view name) {
  TWPObjReferenceList& refs = doc.ObjectRefs;
  const int32_t before = refs.Count();
  const int32_t id = refs.AddCode(name, wpcsBookmark);
  const bool created = refs.Count() > before;
  // On failure, only a code created by this call is removed; an existing bookmark of that name is
  // left as it is.
  if (!InsertSpanMarkers(doc, from, to, id)) {
    if (created) refs.Remove(id);
    return 0;
  }
  // A new reference already counts one holder: two characters hold it now.
  if (created) refs.Release(id);
  return id;
}

// Only the active chain is scanned, in order. A single object character returns at once, with
// start equal to end. The first start marker fixes the start, and later starts are ignored. An end
// marker before any start is skipped. A start with no end gives nullopt.
std::optional<TWPSpan> FindSpan(const TWPRTFText& doc, int32_t id) {
  if (id == 0) return std::nullopt;
  const TWPParagraphChain& chain = doc.Active();
  TWPSpan span;
  for (int32_t s = 0; s < chain.Count(); ++s) {
    const TParagraph* p = chain.At(s);
    for (int32_t i = 0; i < p->Length(); ++i) {
      const char32_t c = p->Char(i);
      if (c < kObjSingle || c > kObjEnd || !IsObjectChar(*p, i) || p->Attr(i).Tag != id) continue;
      if (c == kObjSingle || (c == kObjStart && !span.StartPar)) {
        span.StartPar = p;
        span.Start = i;
        if (c == kObjSingle) {
          span.EndPar = p;
          span.End = i;
          return span;
        }
      } else if (c == kObjEnd && span.StartPar) {
        span.EndPar = p;
        span.End = i;
        return span;
      }
    }
  }
  return std::nullopt;
}

std::optional<TWPSpan> FindBookmark(const TWPRTFText& doc, std::string_view name) {
  const TWPObjReferenceList& refs = doc.ObjectRefs;
  for (int32_t i = 0; i < refs.Count(); ++i) {
    auto* ref = static_cast<const TTextObj*>(refs.Item(i));
    // The first bookmark with exactly this name decides the result, even when its markers are not
    // found.
    if (ref->IsBookmark() && ref->CodeName == name) return FindSpan(doc, ref->Id);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Hyperlinks

std::optional<TWPHyperlink> HyperlinkAt(const TParagraph& par, int32_t pos) {
  // Link text is a run with afsHyperLink and without afsHidden; its target is the hidden run right
  // after it. Example: "Go" at 0–1 as link text and hidden "url" at 2–4. Pos 3 walks back to h =
  // 2, giving textEnd 2 and pos 1. That yields start 0, targetEnd 5, TextLen 2 and TargetLen 3.
  if (pos < 0 || pos >= par.Length()) return std::nullopt;
  auto visible = [&](int32_t i) {
    const TAttr& a = par.Attr(i);
    return (a.Style & afsHyperLink) && !(a.Style & afsHidden);
  };
  auto hidden = [&](int32_t i) { return par.Attr(i).Has(afsHidden); };
  int32_t textEnd = pos;
  if (!visible(pos)) {
    if (!hidden(pos)) return std::nullopt;
    // Inside a hidden run: it is a target when link text stands right before it.
    int32_t h = pos;
    while (h > 0 && hidden(h - 1)) --h;
    if (h == 0 || !visible(h - 1)) return std::nullopt;
    textEnd = h;
    pos = h - 1;
  } else {
    while (textEnd < par.Length() && visible(textEnd)) ++textEnd;
  }
  int32_t start = pos;
  while (start > 0 && visible(start - 1)) --start;
  int32_t targetEnd = textEnd;
  while (targetEnd < par.Length() && hidden(targetEnd)) ++targetEnd;

  TWPHyperlink link;
  link.Start = start;
  link.TextLen = textEnd - start;
  link.TargetLen = targetEnd - textEnd;
  link.Text = std::u32string(par.Text(start, link.TextLen));
  // Without a hidden run, the link text is also the target.
  link.Target = link.TargetLen ? std::u32string(par.Text(textEnd, link.TargetLen)) : link.Text;
  return link;
}

// Returns the number of characters inserted, or 0 when nothing was inserted. A target equal to the
// text is not stored, because HyperlinkAt already reports the text as the target. Text "a" with
// target "b" returns 2.
int32_t InsertHyperlink(TWPRTFText& doc, TParagraph* par, int32_t pos, std::u32string_view text,
                        std::u32string_view target, const TAttr* attr) {
  if (!par || text.empty()) return 0;
  pos = std::clamp(pos, 0, par->Length());
  if (!MayInsert(doc, *par, pos)) return 0;
  TAttr base = attr ? *attr : doc.CurAttr;
  // The object bits and Tag are cleared so the link characters are never read as object
  // characters.
  base.Style &= ~(afsIsObject | afsIsInsertpoint | afsIsFootnote | afsBookmark);
  base.Tag = 0;
  TAttr link = base;
  link.Style = (link.Style | afsHyperLink) & ~afsHidden;
  TAttr hid = base;
  hid.Style = (hid.Style | afsHidden) & ~afsHyperLink;
  par->Insert(pos, text, InternAttr(link));
  int32_t n = static_cast<int32_t>(text.size());
  if (!target.empty() && target != text) {
    par->Insert(pos + n, target, InternAttr(hid));
    n += static_cast<int32_t>(target.size());
  }
  par->MarkReformat();
  return n;
}

}  // namespace lumaro
