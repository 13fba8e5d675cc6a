// The byte-level reader base and the plain text reader: buffered input, the
// growing of paragraphs while characters arrive, the current attribute stamped
// on every character, progress.
#pragma once

#include <cstdint>
#include <string>

#include "model/WPRtfIO.h"

namespace lumaro {

class TWPTextReader : public TWPCustomTextReader {
 public:
  TWPTextReader();

  // Reads the whole stream as a text file: a byte order mark first, else UTF-8
  // when the bytes are valid UTF-8, else Windows-1252. CR LF, a lone CR and a
  // lone LF end a paragraph; a NUL character ends the text (reported as an
  // incomplete read when anything follows it).
  int ReadFromStream(TWPStream& stream) override;

 protected:
  // ---- buffered byte input for derived readers
  void SetStream(TWPStream& stream);
  // The next byte, or -1 at the end of the stream.
  int NextByte() {
    if (bufPos_ < bufFill_) return buffer_[bufPos_++];
    return FillAndNext();
  }
  // Steps back one byte.
  void UnreadByte();
  // Position of the next byte in the stream.
  int64_t LogicalPosition() const { return bufStart_ + static_cast<int64_t>(bufPos_); }
  // Leaves the stream just behind the consumed bytes.
  void FinishInput();

  // ---- building the document
  // Starts writing into ContinueIn (emptied) or a first paragraph from the template.
  void StartDocument();
  // Ends the current paragraph and starts a new one from the template.
  void NewParagraph();
  // Stores characters / one character with the current attribute.
  void PutText(std::u32string_view text);
  void PutChar(char32_t ch) { PutText(std::u32string_view(&ch, 1)); }
  // Interns CurrentAttr again after it changed.
  void AttrChanged() { attrIndex_ = InternAttr(CurrentAttr); }
  TParagraph* CurrentParagraph() const { return par_; }
  int32_t ParagraphsCreated() const { return parCount_; }

  // Progress over the stream.
  void ProgressStart(int64_t total);
  void ProgressAt(int64_t position);
  void ProgressStop();

  // Initial capacity of a new paragraph (characters).
  int32_t InitialCapacity = 60;

 private:
  int FillAndNext();
  void ReadTextBlock(std::u32string& chars, bool& stop, int64_t& nulAt, int64_t charsBefore);

  TWPStream* stream_ = nullptr;
  uint8_t buffer_[8192];
  size_t bufFill_ = 0, bufPos_ = 0;
  int64_t bufStart_ = 0;

  TParagraph* par_ = nullptr;
  uint32_t attrIndex_ = 0;
  int32_t parCount_ = 0;
  bool pendingCR_ = false;
  bool progressOn_ = false;
  int64_t progressDelta_ = 0, progressLast_ = 0;
};

}  // namespace lumaro
