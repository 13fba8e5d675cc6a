// The RTF writer's character runs: attributes, fields and hyperlinks, hidden and
// raw text.
#include "formats/WPRtfEscape.h"
#include "formats/WPRtfField.h"
#include "formats/WPwrtRTF_Internal.h"
#include "platform/WPCodePage.h"

namespace lumaro {

using wpwrtrtf::WithoutObjectCodes;
using wpwrtrtf::WrittenCharset;

// ---------------------------------------------------------------------------
// Character runs

void TWPRTFWriter::CloseLink() {
  Raw("}}}");
  linkOpen_ = false;
}

void TWPRTFWriter::CloseFields() {
  if (linkOpen_) CloseLink();
  CloseMergeAndRaw();
}

void TWPRTFWriter::CloseMergeAndRaw() {
  if (mergeOpen_) {
    Raw("}}");
    mergeOpen_ = false;
  }
  if (rawOpen_) {
    Word("wprtf0");
    rawOpen_ = false;
  }
}

void TWPRTFWriter::FlushAttr() {
  if (!attrPending_) return;
  attrPending_ = false;
  if (linkOpen_ || mergeOpen_ || rawOpen_) CloseFields();
  EmitAttr(pendingAttr_);
}

void TWPRTFWriter::EmitAttr(const TAttr& a) {
  attrWritten_ = true;
  // The words are made aside: the same words again, with no group between,
  // change nothing and are left out.
  std::string saved;
  saved.swap(o_);
  const bool ended = wordEnded_;
  Word("plain");
  WordN("f", FontNumber(a.Font));
  WordN("fs", a.Size ? a.Size * 2 : 20);
  if (Engine->WideColors) {
    WordN("cf", ColorNumber(a.Color));
    if (int cb = ColorNumber(a.BGColor)) WordN("cb", cb);
  } else {
    WordN("cf", ColorNumber(a.Color & 0x0F));
    if (int cb = ColorNumber(a.Color >> 4)) WordN("cb", cb);
  }
  const TStoreOptions so = Engine->Header().StoreOptions;
  if ((a.Style & afsHyperLink) && !(so & soWordHyperLinkFormat)) Word("uldb");
  if (a.Style & afsHidden) Word("v");
  if (a.Style & afsBold) Word("b");
  if (a.Style & afsItalic) Word("i");
  if (a.Style & afsUnderline) Word("ul");
  if (a.Style & afsSuper)
    Word("super");
  else if (a.Style & afsSub)
    Word("sub");
  if (a.Style & afsStrikeOut) Word("strike");
  if (a.Style & afsProtected) Word("shad");
  if ((a.Style & afsAutomatic) && !(a.Style & afsIsInsertpoint)) WordN("inaut", 1);
  std::string words;
  words.swap(o_);
  o_.swap(saved);
  if (attrValid_ && words == lastAttrWords_) {
    wordEnded_ = ended;
    return;
  }
  o_ += words;
  wordEnded_ = true;
  lastAttrWords_ = std::move(words);
  attrValid_ = true;
}

bool TWPRTFWriter::RawAllowed(int32_t from, int32_t count) const {
  // Raw code is written as it is only when it cannot break the file.
  int depth = 0;
  std::string s;
  for (int32_t i = from; i < from + count; ++i) {
    const char32_t c = par_->Char(i);
    if (c < 32 || c > 126) return false;
    s.push_back(static_cast<char>(c));
  }
  if (s.find("\\wprtf0") != std::string::npos || s.find("\\bin") != std::string::npos) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == '{') ++depth;
    if (s[i] == '}' && --depth < 0) return false;
  }
  return depth == 0 && !s.empty() && s.back() != '\\';
}

void TWPRTFWriter::BeforeItem(int32_t at, const TAttr& a, bool text) {
  attrPending_ = false;
  if (linkOpen_ && at >= linkEnd_) CloseLink();
  if (rawOpen_) {
    Word("wprtf0");
    rawOpen_ = false;
  }
  if (mergeOpen_ &&
      (!text || !(a.Style & afsAutomatic) || (a.Style & afsIsInsertpoint) || a.Tag != mergeTag_)) {
    Raw("}}");
    mergeOpen_ = false;
  }
  const TStoreOptions so = Engine->Header().StoreOptions;
  const bool visibleLink = (a.Style & afsHyperLink) && !(a.Style & afsHidden);
  if (visibleLink && !linkOpen_ && (so & soWordHyperLinkFormat)) {
    if (auto link = HyperlinkAt(*par_, at)) {
      Raw("{");
      Word("field");
      Raw("{");
      Word("*");
      Word("fldinst");
      Raw("{");
      // A target of nothing but object codes is the text.
      std::u32string target = WithoutObjectCodes(link->Target);
      if (target.empty()) target = WithoutObjectCodes(link->Text);
      WriteFieldInstruction(U" HYPERLINK " + QuoteFieldArgument(target, true));
      Raw("}}{");
      Word("fldrslt");
      Raw("{");
      linkOpen_ = true;
      linkTargetStart_ = link->Start + link->TextLen;
      linkEnd_ = linkTargetStart_ + link->TargetLen;
    }
  }
  if (text && (a.Style & afsIsInsertpoint)) {
    const auto* ip = static_cast<const TWPInsertpointItem*>(Engine->Insertpoints.Find(a.Tag));
    const std::string name = ip ? ip->Name : std::string();
    if (!name.empty() && name.rfind("TAG", 0) != 0) {
      Raw("{");
      Word("field");
      Raw("{");
      Word("*");
      Word("fldinst");
      Raw("{");
      WriteFieldInstruction(U"MERGEFIELD " + QuoteFieldArgument(Utf8ToU32(name), false) + U" ");
      Raw("}}{");
      Word("fldrslt");
      mergeOpen_ = true;
      mergeTag_ = a.Tag;
    }
  }
  EmitAttr(a);
}

void TWPRTFWriter::WriteFieldInstruction(std::u32string_view instr) {
  // Non-ASCII as \uN: the instruction does not depend on the font in force.
  // Characters 1..3 stand for objects and are no part of a target.
  for (char32_t c : instr)
    if (c > 3) AppendRtfChar(o_, c, false, wordEnded_);
}

int TWPRTFWriter::WriteCharAttr(const TAttr& newAttr, const TAttr& oldAttr) {
  pendingAttr_ = newAttr;
  // A marker's look goes with its object: a marker left unwritten leaves nothing.
  attrPending_ = !(newAttr.Style & afsIsObject);
  return wpioOK;
}

int TWPRTFWriter::WriteText(int32_t count) {
  const int32_t at = pos_;
  cursor_ = at + count;
  attrPending_ = false;
  // The walk joins characters whose look is equal; what belongs to a field (an
  // insert point's text, a hyperlink's target) is told apart here.
  for (int32_t i = 0; i < count;) {
    const uint32_t idx = par_->AttrIndex(at + i);
    int32_t j = i + 1;
    while (j < count && par_->AttrIndex(at + j) == idx) ++j;
    WriteRun(at + i, j - i, AttrOf(idx));
    i = j;
  }
  if (o_.size() > (1u << 15)) return Pass();
  return wpioOK;
}

void TWPRTFWriter::WriteRun(int32_t at, int32_t count, const TAttr& a) {
  // The hidden target of a hyperlink written as a field is in the instruction.
  if (linkOpen_ && at >= linkTargetStart_ && at < linkEnd_ && (a.Style & afsHidden)) return;
  BeforeItem(at, a, true);
  hiddenWritten_ = (a.Style & afsHidden) != 0;
  if (a.Style & afsIsInsertpoint) {
    const auto* ip = static_cast<const TWPInsertpointItem*>(Engine->Insertpoints.Find(a.Tag));
    const std::string name = ip ? ip->Name : std::string();
    if (name.empty() || name.rfind("TAG", 0) == 0) {
      // An insert point without a name of its own is a number; its marker is no text.
      int64_t n = a.Tag;
      if (name.size() > 3 && name.size() < 12 &&
          name.find_first_not_of("0123456789", 3) == std::string::npos)
        n = std::stoll(name.substr(3));
      WordN("inspnt", n);
      return;
    }
  }
  if ((a.Style & afsIsRTFCode) && RawAllowed(at, count)) {
    Word("wprtf1");
    o_ += ' ';
    for (int32_t i = 0; i < count; ++i) o_ += static_cast<char>(par_->Char(at + i));
    Word("wprtf0");
    return;
  }
  const bool cp1252 = FontTakesCp1252(a.Font);
  // The reader takes the look of the font the number stands for.
  const bool symbol =
      !fontSlots_.empty() &&
      WrittenCharset(Engine->Header().Font(fontSlots_[static_cast<size_t>(FontNumber(a.Font))])) ==
          2;
  for (int32_t i = 0; i < count; ++i) {
    char32_t c = par_->Char(at + i);
    if (c == U'\t') {
      Word("tab");
      continue;
    }
    if (c == 10) {
      const TStoreOptions so = Engine->Header().StoreOptions;
      if (so & soHardLineBreaks) continue;  // the lines end as paragraphs
      Word(par_->IsCell() && (so & soNewParInTableCell) ? "par" : "line");
      continue;
    }
    if (symbol && c >= 0xF000 && c <= 0xF0FF) c = Cp1252ToUnicode(static_cast<uint8_t>(c & 0xFF));
    AppendRtfChar(o_, c, cp1252, wordEnded_);
  }
}

}  // namespace lumaro
