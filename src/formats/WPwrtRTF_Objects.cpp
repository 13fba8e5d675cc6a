// The RTF writer's objects: stored objects, pictures, bookmarks and other paired
// objects, and footnotes.
#include "formats/WPRtfEscape.h"
#include "formats/WPRtfField.h"
#include "formats/WPwrtRTF_Internal.h"
#include "model/WPEmObj.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"

namespace lumaro {

using wpwrtrtf::TrimAscii;
using wpwrtrtf::WithoutObjectCodes;

// ---------------------------------------------------------------------------
// Objects, bookmarks, footnotes

void TWPRTFWriter::WriteStoredObject(const TTextObj& ref, const TWPObject& obj, bool pictFollows) {
  const TWPBytes data = SaveStoredObject(obj);
  Raw("{");
  Word("*");
  Word("nalvet");
  if (ref.ObjType == wpotParagraph) {
    Word("ppar");
    WordN("relx", ref.RelX);
    WordN("rely", ref.RelY);
    WordN("picwrap", ref.Wrap);
  } else if (ref.ObjType == wpotPage) {
    Word("ppag");
    WordN("relx", ref.RelX);
    WordN("rely", ref.RelY);
  }
  if (ref.WidthTW != obj.WidthTW() && ref.WidthTW > 0) WordN("wpobjw", ref.WidthTW);
  if (ref.HeightTW != obj.HeightTW() && ref.HeightTW > 0) WordN("wpobjh", ref.HeightTW);
  WordN("wppict", pictFollows ? 1 : 0);
  Raw("{");
  if ((Engine->Header().StoreOptions & soWriteObjectsAsRTFBinary) && !ForClipboard) {
    WordN("bin", static_cast<int64_t>(data.size()));
    o_ += ' ';
    o_.append(reinterpret_cast<const char*>(data.data()), data.size());
  } else {
    for (uint8_t b : data) AppendHexByte(o_, b);
  }
  Raw("}}");
}

namespace {

// The number after the word `word` in a picture's head; `missing` without it.
int64_t HeadNumber(std::string_view head, std::string_view word, int64_t missing) {
  for (size_t at = head.find(word); at != std::string_view::npos; at = head.find(word, at + 1)) {
    size_t i = at + word.size();
    if (at == 0 || head[at - 1] != '\\' || i >= head.size()) continue;
    if (!(head[i] >= '0' && head[i] <= '9') && head[i] != '-') continue;
    const bool negative = head[i] == '-';
    if (negative) ++i;
    int64_t v = 0;
    for (; i < head.size() && head[i] >= '0' && head[i] <= '9' && v < (int64_t{1} << 40); ++i)
      v = v * 10 + (head[i] - '0');
    return negative ? -v : v;
  }
  return missing;
}

// The size a reader takes from a picture's goal and scale words.
int64_t ScaledGoal(std::string_view head, std::string_view goal, std::string_view scale) {
  return RtfScaledGoal(HeadNumber(head, goal, 0), HeadNumber(head, scale, 100));
}

}  // namespace

bool TWPRTFWriter::WritePicture(const TWPObject& obj, bool* sizeKept) {
  // A linked picture keeps its link in the own form.
  const auto* img = dynamic_cast<const TWPOImageObject*>(&obj);
  if (!img || !img->StreamName.empty()) return false;
  const TWPRTFPictureForm form = img->RTFForm();
  if (form.Empty()) return false;
  *sizeKept = ScaledGoal(form.Head, "picwgoal", "picscalex") == obj.WidthTW() &&
              ScaledGoal(form.Head, "pichgoal", "picscaley") == obj.HeightTW();
  Raw(form.Head);
  std::string hex;
  hex.reserve(form.Data.size() * 2 + form.Data.size() / 64 + 2);
  for (size_t i = 0; i < form.Data.size(); ++i) {
    AppendHexByte(hex, form.Data[i]);
    if (i % 64 == 63) hex += "\r\n";
  }
  Raw(hex);
  Raw(form.Tail);
  return true;
}

int TWPRTFWriter::WriteObject(char32_t marker, int32_t id) {
  const int32_t at = cursor_;
  cursor_ = at + 1;
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref || !ref->Obj || marker != kObjSingle) {
    attrPending_ = false;
    return wpioOK;
  }
  BeforeItem(at, pendingAttr_, false);
  const TWPObject& obj = *ref->Obj;
  if (const auto* field = dynamic_cast<const TWPObjectField*>(&obj);
      field && field->ClassName() == "TWPObjectField") {
    const std::u32string name = WithoutObjectCodes(Utf8ToU32(field->FieldName));
    Raw("{");
    Word("field");
    Raw("{");
    Word("*");
    Word("fldinst");
    Raw("{");
    std::u32string instr = QuoteFieldArgument(name, false);
    if (!field->FieldMask.empty())
      instr += U" \\@ " + QuoteFieldArgument(Utf8ToU32(field->FieldMask), true);
    WriteFieldInstruction(instr);
    Raw("}}{");
    Word("*");
    Word("fldrslt");
    Raw("{");
    Text(name, false);
    Raw("}}}");
    return Pass();
  }
  const bool picture = dynamic_cast<const TWPOImageObject*>(&obj) != nullptr;
  bool standard = false, rtf = false;
  switch (ObjectWriteMode) {
    case wobStandard:
      standard = true;
      break;
    case wobRTF:
      rtf = true;
      break;
    case wobStandardAndRTF:
      standard = rtf = true;
      break;
    case wobDependingOnObject:
      standard = obj.WriteRTFMode != wobOnlyRTF;
      rtf = obj.WriteRTFMode != wobOnlyStandard;
      break;
  }
  // An object without an RTF form is always written in the program's own form.
  if (!picture) {
    rtf = false;
    standard = true;
  }
  if (rtf && picture) {
    // A picture that cannot be written as RTF is kept in the own form.
    std::string saved = o_;
    const bool ended = wordEnded_;
    o_.clear();
    bool sizeKept = true;
    const bool ok = WritePicture(obj, &sizeKept);
    // A size the picture's words cannot give again goes in the own form too.
    if (!sizeKept && ObjectWriteMode == wobDependingOnObject) standard = true;
    std::string pict;
    pict.swap(o_);
    o_ = std::move(saved);
    wordEnded_ = ended;
    if (!ok) {
      rtf = false;
      standard = true;
    } else {
      if (standard) WriteStoredObject(*ref, obj, true);
      Raw(pict);
      return Pass();
    }
  }
  if (standard) WriteStoredObject(*ref, obj, false);
  return Pass();
}

int TWPRTFWriter::WritePairedObject(char32_t marker, int32_t id) {
  if ((pendingAttr_.Style & afsIsObject) && (!attrWritten_ || onlyMarkers_)) {
    // A paragraph that starts with a marker gives its look first, as a paragraph
    // whose open markers are closed after its end does; in a paragraph of
    // markers alone each gives its own.
    TAttr a = pendingAttr_;
    a.Tag = 0;
    a.Style &= ~(afsIsInsertpoint | afsIsObject | afsHyperLink);
    EmitAttr(a);
  }
  attrPending_ = false;
  ++cursor_;
  if (linkOpen_ && cursor_ - 1 >= linkEnd_) CloseLink();
  CloseMergeAndRaw();
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref || !ref->IsBookmark()) return wpioOK;
  const std::u32string name = Utf8ToU32(TrimAscii(ref->CodeName));
  if (name.empty()) return wpioOK;
  auto group = [&](const char* word) {
    // The group changes no attribute: the look in force stays known.
    const bool valid = attrValid_;
    Raw("{");
    Word("*");
    Word(word);
    Raw(" ");
    wordEnded_ = false;
    Text(name, false);
    Raw("}");
    attrValid_ = valid;
  };
  if (marker == kObjStart || marker == kObjSingle) group("bkmkstart");
  if (marker == kObjEnd || marker == kObjSingle) group("bkmkend");
  return Pass();
}

int TWPRTFWriter::WriteFootnote(int32_t id) {
  // The anchor: the footnote character of this paragraph with this number.
  int32_t at = -1;
  for (int32_t i = std::max(0, cursor_); i < par_->Length() && at < 0; ++i)
    if ((par_->Attr(i).Style & afsIsFootnote) && par_->Attr(i).Tag == id) at = i;
  for (int32_t i = 0; i < par_->Length() && at < 0; ++i)
    if ((par_->Attr(i).Style & afsIsFootnote) && par_->Attr(i).Tag == id) at = i;
  if (at < 0) return wpioOK;
  cursor_ = at + 1;
  attrPending_ = false;
  if (linkOpen_ && at >= linkEnd_) CloseLink();
  CloseMergeAndRaw();
  const TAttr& a = par_->Attr(at);
  const char32_t anchor = par_->Char(at);
  const bool cp1252 = FontTakesCp1252(a.Font);
  const auto* item = static_cast<const TWPFootnoteItem*>(Engine->Footnotes.Find(id));
  // The anchor keeps its look; it reads back as superscript.
  TAttr look = a;
  look.Style &= afsBold | afsItalic | afsUnderline | afsStrikeOut | afsProtected;
  Raw("{");
  EmitAttr(look);
  Word("cs16");
  Word("super");
  AppendRtfChar(o_, anchor, cp1252, wordEnded_);
  Raw("{");
  Word("*");
  Word("footnote");
  Word("pard");
  Word("plain");
  WordN("f", FontNumber(a.Font));
  WordN("fs", a.Size ? a.Size * 2 : 20);
  Raw("{");
  Word("cs16");
  Word("super");
  AppendRtfChar(o_, anchor, cp1252, wordEnded_);
  Raw("}\r\n");
  if (item) {
    const std::u32string text = Utf8ToU32(item->Text);
    for (size_t i = 0; i < text.size(); ++i) {
      const char32_t c = text[i];
      if (c == U'\n') {
        Word("par");
      } else if (c == U'\t' && i > 0) {
        Word("tab");
      } else if (i == 0 && (c == U' ' || c == U'\t')) {
        // A blank or tab at the start would be taken for the space after the anchor.
        AppendRtfChar(o_, c, cp1252, wordEnded_, " ");
      } else {
        AppendRtfChar(o_, c, cp1252, wordEnded_);
      }
    }
  }
  Raw("}}");
  return Pass();
}

}  // namespace lumaro
