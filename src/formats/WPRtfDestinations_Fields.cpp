// The RTF reader's fields and bookmarks.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"
#include "model/WPEmObj.h"
#include "model/WPTextObj.h"

namespace lumaro {

using wpreader::Trim;
using wpreader::Utf8;

// ---------------------------------------------------------------------------
// Fields

void TWPRTFReader::InsertTextField(const std::string& name, const std::string& mask) {
  // A field object with the given name and mask is placed at the current position.
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = name;
  field->FieldMask = mask;
  PlaceObject(field);
}

void TWPRTFReader::EvaluateField(TField& f) {
  // Each field is evaluated once. EndField ignores fields that were never evaluated, so a field
  // with no instruction group leaves no object.
  if (f.Evaluated) return;
  f.Evaluated = true;
  f.Inst = ParseFieldInstruction(f.Instr);
  switch (f.Inst.Kind) {
    case TWPRtfFieldKind::kMergeField:
    case TWPRtfFieldKind::kRef: {
      // Merge fields and references are tied to the insert point named by the argument.
      f.InsertPoint = InsertPointNamed(Utf8(f.Inst.Argument));
      break;
    }
    case TWPRtfFieldKind::kSymbol: {
      TAttr a = St().Attr;
      if (!f.Inst.SymbolFont.empty()) {
        // The font that is found is marked as used, so DropUnusedFonts keeps it.
        const int index = Engine->Header().FindFont(Utf8(f.Inst.SymbolFont), -1);
        slotUsed_[static_cast<size_t>(index)] = true;
        a.Font = static_cast<uint8_t>(index);
      }
      if (f.Inst.SymbolSize > 0) a.Size = static_cast<uint8_t>(f.Inst.SymbolSize);
      int32_t code = f.Inst.SymbolCode;
      // A code in F000-F0FF is reduced to its low byte, so 0xF041 becomes 0x41 and is then mapped
      // through code page 1252.
      if (code >= 0xF000 && code <= 0xF0FF) code &= 0xFF;
      const char32_t c = code > 0 && code < 256 ? Cp1252ToUnicode(static_cast<uint8_t>(code))
                                                : static_cast<char32_t>(code);
      // Codes of 3 or less, codes beyond U+10FFFF and surrogates are not stored.
      if (c > 3 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) StoreRaw(c, InternAttr(a));
      break;
    }
    case TWPRtfFieldKind::kText: {
      // Fields the program computes itself become field objects; the result of
      // any other field is kept as the text it shows.
      TWPObjectField probe;
      // A field counts as one the program computes when BuiltInText returns text for a measuring
      // context.
      probe.FieldName = Utf8(f.Inst.Name);
      TWPFieldContext context;
      context.Measuring = true;
      if (!probe.BuiltInText(context).empty()) {
        InsertTextField(probe.FieldName, Utf8(f.Inst.Mask));
        f.ObjectMade = true;
      }
      break;
    }
    default:
      break;
  }
}

void TWPRTFReader::FieldResultChar(TField& f, char32_t& c, TAttr& a, bool& store) {
  switch (f.Inst.Kind) {
    case TWPRtfFieldKind::kHyperlink:
      a.Style |= afsHyperLink;
      f.Result.push_back(c);
      break;
    case TWPRtfFieldKind::kRef:
    case TWPRtfFieldKind::kMergeField: {
      if (f.Inst.Kind == TWPRtfFieldKind::kRef) {
        // The result of a reference is replaced one character at a time by "<argument>". For the
        // argument "ab", the first 4 result characters become "<ab>" and any after them are
        // dropped.
        const std::u32string repl = U"<" + f.Inst.Argument + U">";
        if (static_cast<size_t>(f.ResultCount) >= repl.size()) {
          store = false;
          break;
        }
        c = repl[static_cast<size_t>(f.ResultCount)];
      }
      // The first result character starts the insert point; all later ones are marked automatic.
      if (f.ResultCount == 0)
        a.Style = (a.Style | afsIsInsertpoint) & ~afsAutomatic;
      else
        a.Style = (a.Style | afsAutomatic) & ~afsIsInsertpoint;
      a.Tag = f.InsertPoint;
      break;
    }
    case TWPRtfFieldKind::kSymbol:
    case TWPRtfFieldKind::kIncludePicture:
      store = false;
      break;
    case TWPRtfFieldKind::kText:
      if (f.ObjectMade) store = false;
      break;
    default:
      break;
  }
  // The counter includes dropped characters, which is what the <...> replacement indexes by.
  ++f.ResultCount;
}

void TWPRTFReader::EndField() {
  if (fields_.empty()) return;
  FlushPending();
  // The field is taken off the stack before it is handled, so fields_.back() then refers to the
  // enclosing field.
  TField f = std::move(fields_.back());
  fields_.pop_back();
  if (!f.Evaluated) return;
  switch (f.Inst.Kind) {
    case TWPRtfFieldKind::kHyperlink: {
      const std::u32string& target = f.Inst.Argument;
      linkEndPar_ = nullptr;
      // When the target is empty or equals the visible text, no hidden target is written. The text
      // and its end position, including pending characters, are kept for later use.
      if (target.empty() || target == f.Result) {
        linkEndText_.clear();
        for (char32_t c : f.Result)
          if (c > 3 && c != U'\r') linkEndText_ += c;
        if (!linkEndText_.empty() && target_.Par) {
          linkEndPar_ = target_.Par;
          linkEndAt_ = target_.Par->Length() + pending_.size();
        }
        break;
      }
      TAttr a = St().Attr;
      a.Style &= ~(afsIsInsertpoint | afsAutomatic | afsIsObject | afsIsFootnote);
      a.Tag = 0;
      // With no visible result the target itself shows as the link; otherwise it is stored hidden
      // after the visible text.
      if (f.Result.empty()) {
        // No visible text: the target shows as the link.
        a.Style = (a.Style | afsHyperLink) & ~afsHidden;
      } else {
        a.Style = (a.Style | afsHidden) & ~afsHyperLink;
      }
      const uint32_t idx = InternAttr(a);
      for (char32_t c : target)
        if (c > 3 && c != U'\r') StoreRaw(c, idx);
      break;
    }
    case TWPRtfFieldKind::kText:
      // A text field whose result had no characters is still inserted as a field object.
      if (!f.ObjectMade && f.ResultCount == 0)
        InsertTextField(Utf8(f.Inst.Name), Utf8(f.Inst.Mask));
      break;
    case TWPRtfFieldKind::kIncludePicture:
      // No file is inserted when picture data followed (afterNalvet_).
      if (!f.ObjectMade && !afterNalvet_)
        InsertPictureFile(f.Inst.Argument, pic_.GoalW, pic_.GoalH);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Bookmarks

void TWPRTFReader::EndBookmark(bool start) {
  const std::string name = Utf8(Trim(destText_));
  destText_.clear();
  if (name.empty() || !target_.Par) return;
  TWPObjReferenceList& refs = Engine->ObjectRefs;
  int32_t id = 0;
  // A known name reuses its reference only while the reference list still finds it; otherwise a
  // new reference is made.
  if (auto it = bookmarks_.find(name); it != bookmarks_.end() && refs.Ref(it->second))
    id = it->second;
  if (!start) {
    // An end with no start open in this text is left out, as the writer leaves
    // it out.
    auto open = openBookmarks_.find(id);
    // An end is kept only while its bookmark has at least one start that is open.
    if (id == 0 || open == openBookmarks_.end() || open->second <= 0) return;
    --open->second;
  }
  if (id) {
    // Each start or end character holds its own reference, so the count is raised for every one.
    refs.AddRef(id);
  } else {
    // A new reference counts its first holder already.
    auto* ref = static_cast<TTextObj*>(refs.Add());
    ref->ObjType = wpotNamedCode;
    ref->SubType = wpcsBookmark;
    ref->CodeName = name;
    id = ref->Id;
    bookmarks_[name] = id;
  }
  TAttr a = St().Attr;
  a.Style = (a.Style & ~(afsIsInsertpoint | afsIsFootnote | afsBookmark | afsHyperLink |
                         afsAutomatic | afsHidden)) |
            afsIsObject;
  a.Tag = id;
  // Open starts are counted per id, so repeated starts of one name each need a matching end.
  if (start) ++openBookmarks_[id];
  StoreObjectChar(start ? kObjStart : kObjEnd, a);
}

}  // namespace lumaro
