// The reader base and the plain text reader.
#include "formats/Wpread2.h"

#include <algorithm>
#include <cstring>

#include "platform/WPCodePage.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

TWPTextReader::TWPTextReader() = default;

// Binds the reader to the stream and starts an empty buffer at the stream's current position, so
// LogicalPosition() begins there; the paragraph count also restarts at zero.
void TWPTextReader::SetStream(TWPStream& stream) {
  stream_ = &stream;
  bufFill_ = bufPos_ = 0;
  bufStart_ = stream.Position();
  parCount_ = 0;
}

int TWPTextReader::FillAndNext() {
  if (!stream_) return -1;
  // The bytes just used up lie before the next block, so the buffer start moves past them: after a
  // full first block read from position 0, bufStart_ becomes 8192.
  bufStart_ += static_cast<int64_t>(bufFill_);
  bufFill_ = stream_->Read(buffer_, sizeof buffer_);
  bufPos_ = 0;
  // An empty read means end of input; bufPos_ and bufFill_ are both 0, so later calls try the
  // stream again and return -1 while it stays exhausted.
  if (bufFill_ == 0) return -1;
  return buffer_[bufPos_++];
}

void TWPTextReader::UnreadByte() {
  if (bufPos_ > 0) {
    --bufPos_;
  } else if (stream_) {
    // Before the buffer start: reload the buffer one byte earlier.
    int64_t at = bufStart_ - 1;
    // Nothing lies before the stream start, so stepping back at position 0 does nothing.
    if (at < 0) return;
    stream_->Seek(at);
    bufStart_ = at;
    // After the reload bufPos_ is 0, so the next NextByte() returns the byte at `at`: with
    // bufStart_ 8192, it reads from 8191.
    bufFill_ = stream_->Read(buffer_, sizeof buffer_);
    bufPos_ = 0;
  }
}

void TWPTextReader::FinishInput() {
  // Reads run ahead by up to a buffer, so the stream is put back to where the consumer actually
  // stopped, and the buffer is dropped to match.
  if (stream_) stream_->Seek(LogicalPosition());
  bufFill_ = bufPos_ = 0;
  bufStart_ = stream_ ? stream_->Position() : 0;
}

void TWPTextReader::StartDocument() {
  // Paragraphs are created and appended through Engine, so nothing can be built without one.
  if (!Engine) throw EWPEngineModeError(WPLoadStr("meNoEngine"));
  attrIndex_ = InternAttr(CurrentAttr);
  if (ContinueIn) {
    par_ = ContinueIn;
    // A paragraph to continue in is reused after being emptied of text and line breaks, rather
    // than appending a new first paragraph.
    par_->Erase(0, par_->Length());
    par_->ResetLines();
  } else {
    auto p = Engine->CreateParagraph();
    p->SetFormat(ParTemplate);
    p->SetEndAttrIndex(attrIndex_);
    par_ = Engine->Active().Append(std::move(p));
  }
  par_->Flags &= ~pfPageBreak;
  par_->Flags |= pfReformat;
  par_->SetEndAttrIndex(attrIndex_);
  parCount_ = 1;
}

void TWPTextReader::NewParagraph() {
  par_->Shrink();
  auto p = Engine->CreateParagraph();
  p->SetFormat(ParTemplate);
  p->Flags = (p->Flags | pfReformat) & ~pfPageBreak;
  p->SetEndAttrIndex(attrIndex_);
  // Reserves InitialCapacity characters, but never fewer than 6, even when the setting is smaller.
  p->Reserve(static_cast<size_t>(std::max(6, InitialCapacity)));
  // Shrink() above trims the finished paragraph before the new one is linked right after it in the
  // same chain.
  par_ = par_->Chain()->InsertAfter(par_, std::move(p));
  ++parCount_;
}

void TWPTextReader::PutText(std::u32string_view text) {
  if (text.empty()) return;
  par_->Insert(par_->Length(), text, attrIndex_);
}

void TWPTextReader::ProgressStart(int64_t total) {
  progressOn_ = Engine != nullptr;
  // The step is at least 65536 bytes, so ProgressAt() reports no more often than once per 64 KiB
  // even for small totals.
  if (progressOn_) progressDelta_ = std::max<int64_t>(Engine->Progress.Begin(total), 65536);
  progressLast_ = 0;
}

void TWPTextReader::ProgressAt(int64_t position) {
  if (progressOn_ && position - progressLast_ >= progressDelta_) {
    Engine->Progress.Step(position);
    progressLast_ = position;
  }
}

void TWPTextReader::ProgressStop() {
  if (progressOn_) Engine->Progress.End();
  progressOn_ = false;
}

namespace {

// Byte offset of the first NUL character in text of the given encoding, or npos.
size_t FindNulChar(std::string_view bytes, TWPTextEncoding enc) {
  switch (enc) {
    case TWPTextEncoding::Utf16LE:
    case TWPTextEncoding::Utf16BE:
      // Only aligned code units are checked: UTF-16 text "A\0" stored as bytes 41 00 00 00 finds
      // its NUL at offset 2, not 1.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == 0 && bytes[i + 1] == 0) return i;
      return std::string_view::npos;
    case TWPTextEncoding::Utf32LE:
    case TWPTextEncoding::Utf32BE:
      for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        if (!bytes[i] && !bytes[i + 1] && !bytes[i + 2] && !bytes[i + 3]) return i;
      return std::string_view::npos;
    default: {
      const void* p = std::memchr(bytes.data(), 0, bytes.size());
      return p ? static_cast<size_t>(static_cast<const char*>(p) - bytes.data())
               : std::string_view::npos;
    }
  }
}

}  // namespace

int TWPTextReader::ReadFromStream(TWPStream& stream) {
  SetStream(stream);
  StartDocument();
  const int64_t start = stream.Position();
  const int64_t size = stream.Size();

  // The encoding is decided on the whole text, so read it first.
  std::string bytes;
  if (size > start) bytes.reserve(static_cast<size_t>(size - start));
  {
    char chunk[1 << 16];
    size_t n;
    while ((n = stream.Read(chunk, sizeof chunk)) > 0) bytes.append(chunk, n);
  }
  size_t bom = 0;
  const TWPTextEncoding enc = DetectTextEncoding(bytes, true, bom);
  std::string_view text(bytes);
  // The BOM is cut off here, but `bom` is still added back for the reported offset and the final
  // seek.
  text.remove_prefix(std::min(bom, text.size()));

  // A NUL character ends the text. Trailing NULs (as a stream save writes) are
  // a normal end; anything else behind a NUL is reported.
  size_t nul = FindNulChar(text, enc);
  bool incomplete = false;
  if (nul != std::string_view::npos) {
    size_t k = nul;
    while (k < text.size() && text[k] == 0) ++k;
    incomplete = k < text.size();
    if (incomplete)
      Fail(wpioIncomplete, "the text contains a NUL character at byte " +
                               std::to_string(static_cast<int64_t>(bom + nul)) +
                               "; the rest of the file was not read");
    text = text.substr(0, nul);
  }

  ProgressStart(static_cast<int64_t>(text.size()));
  const bool formFeeds = (Engine->Header().LoadOptions & loANSIFormfeedCode) != 0;
  TWPTextDecoder decoder(enc);
  std::u32string chars;
  // pendingCR_ persists across decoded blocks, so a CR at the end of one block and an LF at the
  // start of the next still form one break.
  pendingCR_ = false;
  auto process = [&](std::u32string_view cs) {
    size_t runStart = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
      char32_t c = cs[i];
      if (c != U'\r' && c != U'\n' && c != U'\f') continue;
      PutText(cs.substr(runStart, i - runStart));
      runStart = i + 1;
      // CR starts the paragraph at once; a directly following LF finds pendingCR_ set and adds
      // none, so "a\r\nb" yields two paragraphs, "a\n\nb" three.
      if (c == U'\r') {
        NewParagraph();
        pendingCR_ = true;
        continue;
      }
      if (c == U'\n') {
        if (!pendingCR_) NewParagraph();
        pendingCR_ = false;
        continue;
      }
      pendingCR_ = false;
      // Form feeds are always removed from the text; only with the load option do they mark a page
      // break, first starting a new paragraph if the current one has text.
      if (formFeeds) {
        if (par_->Length() > 0) NewParagraph();
        par_->Flags |= pfPageBreak;
      }
    }
    if (runStart < cs.size()) {
      PutText(cs.substr(runStart));
      pendingCR_ = false;
    }
  };
  constexpr size_t kBlock = 1 << 20;
  try {
    for (size_t at = 0; at < text.size(); at += kBlock) {
      chars.clear();
      // The text goes to the decoder in 1 MiB pieces, so a multi-byte character can straddle two
      // pieces; Finish is called once after the last piece.
      decoder.Decode(text.substr(at, kBlock), chars);
      process(chars);
      ProgressAt(static_cast<int64_t>(at));
    }
    chars.clear();
    decoder.Finish(chars);
    process(chars);
  } catch (const std::bad_alloc&) {
    ProgressStop();
    Fail(wpioFailed, "out of memory while reading");
    return result_;
  }
  par_->Shrink();
  // Leave the stream behind what was consumed (the NUL included).
  const int64_t consumed =
      static_cast<int64_t>(bom + (nul == std::string_view::npos ? text.size() : nul + 1));
  stream.Seek(start + consumed);
  ProgressStop();
  return result_;
}

}  // namespace lumaro
