// The document walk and the plain text writer.
#include "formats/Wpwrite2.h"

#include <algorithm>

#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

// Attributes equal for run building: spelling marks do not split runs.
bool SameRun(const TAttr& a, const TAttr& b) {
  // Spelling-check marks are masked out, so text that differs only in those flags still forms one
  // run.
  constexpr WrtStyle ignore = afsMisSpelled | afsWasChecked;
  return (a.Style & ~ignore) == (b.Style & ~ignore) && a.Font == b.Font && a.Size == b.Size &&
         a.Color == b.Color && a.BGColor == b.BGColor;
}

}  // namespace

int TWPTextWriter::Out(std::string_view bytes) {
  buf_.append(bytes);
  // Output is held in memory and written once 64 KiB have gathered, or at Flush().
  if (buf_.size() >= (1u << 16)) return Flush();
  return wpioOK;
}

int TWPTextWriter::Flush() {
  if (buf_.empty() || !stream_) return wpioOK;
  size_t n = stream_->Write(buf_.data(), buf_.size());
  bool ok = n == buf_.size();
  // The buffer is dropped even after a short write, so a failed flush does not write the same
  // bytes again.
  buf_.clear();
  if (!ok) {
    result_ = wpioFailed;
    message_ = "the output accepted fewer bytes than written";
    return wpioFailed;
  }
  return wpioOK;
}

int TWPTextWriter::OutText(std::u32string_view text) {
  if (utf8_) {
    for (char32_t c : text) AppendUtf8(c, buf_);
  } else {
    EncodeCp1252(text, buf_);
  }
  if (buf_.size() >= (1u << 16)) return Flush();
  return wpioOK;
}

void TWPTextWriter::AppendDecimal(std::string& out, int64_t value) {
  out += std::to_string(value);
}

void TWPTextWriter::AppendHexByte(std::string& out, uint8_t byte) {
  static const char kHex[] = "0123456789abcdef";
  // High nibble then low nibble, lower case: 0xA7 becomes "a7".
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

int TWPTextWriter::WriteHexBlock(const uint8_t* data, size_t size) {
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) AppendHexByte(hex, data[i]);
  return Out(hex);
}

int TWPTextWriter::BeginWrite(TWPStream& stream) {
  stream_ = &stream;
  // Windows-1252 unless a character does not fit, or unless the Windows-1252 bytes would
  // be taken for UTF-8 or for a byte order mark when read back ("Ã©" is valid UTF-8).
  // A paragraph end is ASCII, so the bytes are valid UTF-8 when every paragraph's are.
  // Text left out of the output (hidden text) does not count.
  utf8_ = false;
  bool high = false, validUtf8 = true;
  std::string bytes;       // one paragraph's Windows-1252 bytes, when it has high ones
  std::u32string visible;  // a paragraph's text without what is left out
  const TWPParagraphChain& chain = Engine->Active();
  for (int32_t i = 0; i < chain.Count() && !utf8_; ++i) {
    const TParagraph* p = chain.At(i);
    std::u32string_view text = p->Text();
    // A paragraph of printable ASCII alone changes nothing (a byte order mark is not
    // ASCII): one quick look passes over it.
    bool plainAscii = true;
    // The unsigned subtraction wraps below 0x20, so only 0x20 to 0x7E pass: a tab (0x09) gives a
    // huge value and makes the paragraph non-plain.
    for (char32_t c : text) plainAscii &= c - 0x20u < 0x5Fu;
    if (plainAscii) continue;
    bool parHigh = false, parLeftOut = false;
    const uint32_t* attrs = p->AttrIndexes();
    uint32_t lastIndex = UINT32_MAX;
    bool leftOut = false;
    for (size_t k = 0; k < text.size(); ++k) {
      const char32_t c = text[k];
      const int32_t at = static_cast<int32_t>(k);
      // Hidden status is looked up only when the attribute index changes, and only when hidden
      // text is left out of the output.
      if (NoHiddenText && attrs[k] != lastIndex) {
        lastIndex = attrs[k];
        leftOut = AttrOf(lastIndex).Style & afsHidden;
      }
      if (leftOut) {
        parLeftOut = true;
        continue;
      }
      // Object marker characters are never written themselves; only a single object with the
      // object flag adds its field text, which must encode in Windows-1252 too.
      if (c <= kObjEnd && c >= kObjSingle) {
        // A field is written as its text, which must fit as well.
        if (c == kObjSingle && (p->Attr(at).Style & afsIsObject) &&
            !FitsCp1252(ObjectText(*p, at))) {
          utf8_ = true;
          break;
        }
      } else if (c >= 0x80) {
        // A negative result means the character has no Windows-1252 byte; one such character
        // decides UTF-8 for the whole document.
        if (UnicodeToCp1252(c) < 0) {
          utf8_ = true;
          break;
        }
        parHigh = true;
      }
    }
    if (utf8_) break;
    if (parLeftOut) {
      visible.clear();
      for (size_t k = 0; k < text.size(); ++k)
        if (!(p->Attr(static_cast<int32_t>(k)).Style & afsHidden)) visible.push_back(text[k]);
      text = visible;
    }
    // Once some paragraph's bytes are not UTF-8, the others need not be encoded.
    if (parHigh) high = true;
    // Once one paragraph's bytes fail the check, validUtf8 stays false and later paragraphs are
    // not encoded again.
    if (parHigh && validUtf8) {
      bytes.clear();
      EncodeCp1252(text, bytes);
      validUtf8 = validUtf8 && IsValidUtf8(bytes);
    }
    // The first paragraph must not start with bytes a reader would take for a byte order mark;
    // with parHigh set, `bytes` already holds that paragraph, otherwise its first three characters
    // are encoded.
    if (i == 0) {
      if (!parHigh) {
        bytes.clear();
        EncodeCp1252(text.substr(0, 3), bytes);
      }
      utf8_ = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
              bytes.starts_with("\xFE\xFF");
    }
  }
  // UTF-8 is also chosen when high bytes exist and all of them happen to form valid UTF-8, for
  // example "Ã©" encoding to C3 A9.
  if (!utf8_) utf8_ = high && validUtf8;
  if (utf8_) return Out("\xEF\xBB\xBF");
  return wpioOK;
}

TWPFieldContext TWPTextWriter::FieldContext(const TParagraph* par, int32_t pos) {
  // The page count is taken once per writer, from the engine's cached value if set, else computed
  // and raised to at least 1.
  if (pageCount_ < 0)
    pageCount_ = Engine->CachedPageCount >= 0 ? Engine->CachedPageCount
                                              : std::max<int32_t>(1, Engine->PageCount());
  TWPFieldContext c;
  // The page index comes from the line currently being walked, or 0 when no line has been reached
  // yet.
  c.PageIndex = line_ ? line_->PageIndex : 0;
  c.PageCount = pageCount_;
  c.Par = par;
  c.Position = pos;
  return c;
}

std::u32string TWPTextWriter::ObjectText(const TParagraph& par, int32_t pos) {
  if (pos < 0 || pos >= par.Length()) return {};
  return Engine->ObjectRefs.OutputText(par.Attr(pos).Tag, FieldContext(&par, pos));
}

int TWPTextWriter::WriteObject(char32_t marker, int32_t id) {
  // Start and end markers of span objects give no text here; only single objects write their field
  // text.
  if (marker != kObjSingle) return wpioOK;
  std::u32string text = Engine->ObjectRefs.OutputText(id, FieldContext(par_, pos_));
  return text.empty() ? wpioOK : OutText(text);
}

bool TWPTextWriter::IsPairedObject(int32_t id) const {
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  return ref && ref->IsPaired();
}

int TWPTextWriter::EndWrite(TWPStream& stream) {
  // A NUL ends the file unless turned off; the text reader treats trailing NULs as a normal end.
  if (!NoTrailingNul) OutChar('\0');
  return Flush();
}

int TWPTextWriter::WriteParagraphStart() {
  if ((Engine->Header().StoreOptions & soANSIFormfeedCode) && (par_->Flags & pfPageBreak))
    if (int r = OutChar('\f')) return r;
  // Each paragraph starts comparing attributes against a default TAttr, so the first run always
  // gets its attributes written.
  lastAttr_ = TAttr{};
  return wpioOK;
}

int TWPTextWriter::WriteLineEnd() {
  // With hard line breaks every line ends in CR LF, including the last line of each paragraph but
  // the final one, and WriteParagraphEnd then writes nothing.
  if (Engine->Header().StoreOptions & soHardLineBreaks) return Out("\r\n");
  return wpioOK;
}

int TWPTextWriter::WriteParagraphEnd() {
  if ((Engine->Header().StoreOptions & soHardLineBreaks) || !hasSuccessor_) return wpioOK;
  // A cell followed by another cell in its row ends in a tab; other paragraphs end in CR LF, and
  // the last one in nothing.
  if (par_->IsCell() && (par_->Flags & pfCellNext)) return OutChar('\t');
  return Out("\r\n");
}

int TWPTextWriter::WriteText(int32_t count) {
  // The count is clamped to what is left after pos_, so an oversized count cannot read past the
  // paragraph.
  count = std::clamp(count, 0, par_->Length() - pos_);
  const uint32_t* attrs = par_->AttrIndexes() + pos_;
  const std::u32string_view text = par_->Text(pos_, count);
  // Runs of characters written as they are go out in one piece.
  // Attributes are looked up once per run of equal indexes.
  int32_t start = 0;
  uint32_t lastIndex = UINT32_MAX;
  bool plain = true, hidden = false;
  for (int32_t i = 0; i < count; ++i) {
    if (attrs[i] != lastIndex) {
      lastIndex = attrs[i];
      const WrtStyle style = AttrOf(lastIndex).Style;
      hidden = NoHiddenText && (style & afsHidden);
      plain = !hidden && !(style & afsIsObject);
    }
    // Each non-plain character flushes the plain run before it: for "ab" + object + "c", "ab" goes
    // out, then the object's text, then "c"; hidden characters add nothing.
    if (plain) continue;
    if (int r = OutText(text.substr(start, i - start))) return r;
    start = i + 1;
    if (!hidden)
      if (int r = OutText(ObjectText(*par_, pos_ + i))) return r;
  }
  return OutText(text.substr(start));
}

int TWPTextWriter::WriteSegment(const TParagraph& par, const TLine& line, int32_t from,
                                int32_t to) {
  // `to` is clamped at `from`, so a reversed range becomes empty instead of negative.
  from = std::clamp(from, 0, line.Len);
  to = std::clamp(to, from, line.Len);
  if (from == 0)
    if (int r = BeginLine()) return r;
  const int32_t base = line.Start;
  // For plain-text memory format, attributes, objects and runs are skipped and the range is
  // written straight through WriteText.
  if (Engine->MemoryFormat() == fmPlainText) {
    pos_ = base + from;
    int r = WriteText(to - from);
    pos_ = base + to;
    return r;
  }
  if (from == to && par.Empty()) {
    // An empty paragraph still carries its font and size.
    TAttr a = par.EndAttr();
    a.Tag = 0;
    a.Style &= ~(afsIsInsertpoint | afsIsObject | afsHyperLink);
    int r = WriteCharAttr(a, lastAttr_);
    lastAttr_ = a;
    return r;
  }
  int32_t i = from;
  while (i < to) {
    const int32_t at = base + i;
    const TAttr& a = par.Attr(at);
    const char32_t c = par.Char(at);
    if ((a.Style & afsIsObject) && c >= kObjSingle && c <= kObjEnd) {
      // Object markers are never written as characters.
      if (int r = WriteCharAttr(a, lastAttr_)) return r;
      lastAttr_ = a;
      const int32_t id = a.Tag;
      int r = wpioOK;
      if (IsPairedObject(id)) {
        if (c == kObjStart) {
          openPaired_.push_back(id);
          r = WritePairedObject(c, id);
        } else if (c == kObjEnd) {
          auto it = std::find(openPaired_.rbegin(), openPaired_.rend(), id);
          if (it != openPaired_.rend()) {
            // Closes the most recent open span with this id; the reverse iterator's base()
            // conversion erases that element, and an end with no open start writes nothing.
            openPaired_.erase(std::next(it).base());
            r = WritePairedObject(c, id);
          }
        } else {
          r = WriteObject(c, id);
        }
      } else {
        r = WriteObject(c, id);
      }
      if (r) return r;
      ++i;
      continue;
    }
    if (a.Style & afsIsFootnote) {
      if (int r = WriteFootnote(a.Tag)) return r;
      ++i;
      continue;
    }
    int32_t run = 1;
    if (!(a.Style & (afsIsObject | afsIsInsertpoint)) && !SingleCharacterRuns()) {
      const uint32_t* attrs = par.AttrIndexes();
      const uint32_t index = attrs[at];
      // The run grows while characters share the attribute index or have equal run attributes,
      // stopping at an object, footnote or insert point.
      while (i + run < to) {
        // An equal index is the same attribute, which continues the run.
        if (attrs[base + i + run] != index) {
          const TAttr& b = AttrOf(attrs[base + i + run]);
          if (!SameRun(a, b) || (b.Style & (afsIsObject | afsIsFootnote | afsIsInsertpoint))) break;
        }
        ++run;
      }
    }
    // Skipped insert-point or automatic text still advances `i` and counts in written_, so
    // progress covers it.
    const bool skip = ((a.Style & afsIsInsertpoint) && NoInsertpointText) ||
                      ((a.Style & afsAutomatic) && NoAutomaticText);
    if (!skip) {
      if (int r = WriteCharAttr(a, lastAttr_)) return r;
      lastAttr_ = a;
      pos_ = at;
      if (WriteText(run) != wpioOK) return wpioFailed;
    }
    i += run;
    written_ += run;
  }
  pos_ = base + to;
  return wpioOK;
}

int TWPTextWriter::WriteBody(TWPStream& stream) {
  stream_ = &stream;
  const TWPParagraphChain& chain = Engine->Active();
  const TParagraph* first = From.Par ? From.Par : chain.First();
  if (!first) return wpioNothingToWrite;
  const TParagraph* last = To.Par;
  // Without an end paragraph, the walk runs to the last paragraph of the chain.
  const int32_t lastSeq = last ? last->SeqNr : chain.Count() - 1;

  int64_t total = 0;
  for (int32_t i = first->SeqNr; i <= lastSeq && i < chain.Count(); ++i)
    total += chain.At(i)->Length();
  TWPProgressScope progress(Engine->Progress, total);

  int r = wpioOK;
  bool firstSegment = true;
  for (int32_t seq = first->SeqNr; seq < chain.Count() && r == wpioOK; ++seq) {
    par_ = chain.At(seq);
    lastAttr_ = TAttr{};
    if ((r = WriteParagraphStart())) break;
    const bool isLast = last && par_ == last;
    // Only the first paragraph of a range starts at From.Offset and only the range's last one
    // stops at To.Offset; both offsets are clamped to the paragraph length.
    const int32_t endOffset = isLast ? std::clamp(To.Offset, 0, par_->Length()) : par_->Length();
    const int32_t startOffset =
        firstSegment && From.Par ? std::clamp(From.Offset, 0, par_->Length()) : 0;
    const int32_t firstLine = par_->LineOfOffset(startOffset);
    for (int32_t li = firstLine; li < par_->LineCount(); ++li) {
      line_ = &par_->Line(li);
      const int32_t segFrom = (li == firstLine) ? startOffset - line_->Start : 0;
      // The range ends in this line when endOffset lies before its end, or at its end on the
      // paragraph's final line.
      const bool lastLine = isLast && endOffset <= line_->End() &&
                            (endOffset < line_->End() || li + 1 == par_->LineCount());
      if (lastLine) {
        r = WriteSegment(*par_, *line_, segFrom, endOffset - line_->Start);
        break;
      }
      if ((r = WriteSegment(*par_, *line_, segFrom, line_->Len))) break;
      if (li + 1 < par_->LineCount() || !isLast)
        if ((r = WriteLineEnd())) break;
    }
    firstSegment = false;
    if (r) break;
    if (isLast) {
      // A range that ends in a table cell still closes it, unless it is that one cell.
      if (par_->IsCell() && !(From.Par == par_ && first == last)) {
        hasSuccessor_ = false;
        r = WriteParagraphEnd();
      }
      break;
    }
    hasSuccessor_ = par_->Next() != nullptr;
    if ((r = WriteParagraphEnd())) break;
    Engine->Progress.Step(written_);
  }
  // Spans still open after the walk are closed in reverse order of opening.
  while (r == wpioOK && !openPaired_.empty()) {
    int32_t id = openPaired_.back();
    openPaired_.pop_back();
    r = WritePairedObject(kObjEnd, id);
  }
  if (r == wpioOK) r = Flush();
  // Only the first error is kept in result_, so a later failure does not replace an earlier one.
  if (r != wpioOK && result_ == wpioOK) result_ = r;
  return r;
}

}  // namespace lumaro
