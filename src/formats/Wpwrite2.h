// The writer base: the walk over the document (or a range of it) paragraph by
// paragraph and line by line, cut into runs of equal attributes, with hooks the
// format writers fill in; used as it is, it writes plain text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/WPRtfIO.h"

namespace lumaro {

class TWPTextWriter : public TWPCustomTextWriter {
 public:
  // Plain text is the text a reader sees: hidden text (a link's target among it)
  // is left out. The RTF writer keeps hidden text whatever this says.
  TWPTextWriter() { NoHiddenText = true; }

  // Plain text is written as Windows-1252 when every character fits, otherwise
  // as UTF-8 with a byte order mark, so nothing is replaced or dropped.
  int BeginWrite(TWPStream& stream) override;
  int WriteBody(TWPStream& stream) override;
  int EndWrite(TWPStream& stream) override;

  // Output encoding of the plain text writer (decided in BeginWrite).
  bool WritesUtf8() const { return utf8_; }

 protected:
  // ---- hooks, in the order the walk calls them
  virtual int WriteParagraphStart();
  virtual int BeginLine() { return wpioOK; }
  virtual int WriteCharAttr(const TAttr& newAttr, const TAttr& oldAttr) { return wpioOK; }
  // Writes `count` characters from the current position of the current paragraph.
  virtual int WriteText(int32_t count);
  virtual int WriteLineEnd();
  virtual int WriteParagraphEnd();
  // A single object: the plain text writer writes the text of a field (a page
  // number as its current text); pictures and other objects write nothing.
  virtual int WriteObject(char32_t marker, int32_t id);
  virtual int WritePairedObject(char32_t marker, int32_t id) { return wpioOK; }
  virtual int WriteFootnote(int32_t id) { return wpioOK; }
  // Whether an object-reference id is a span (hyperlink or bookmark) object.
  virtual bool IsPairedObject(int32_t id) const;
  // Whether every character forms a run of its own (the HTML writer).
  virtual bool SingleCharacterRuns() const { return false; }
  // The text an object character stands for in the output (text fields).
  virtual std::u32string ObjectText(const TParagraph& par, int32_t pos);
  // The page-number context of a field at `pos` of `par` in the walk.
  TWPFieldContext FieldContext(const TParagraph* par, int32_t pos);

  int WriteSegment(const TParagraph& par, const TLine& line, int32_t from, int32_t to);

  // ---- output helpers (buffered; flushed at the end and when large)
  int Out(std::string_view bytes);
  int OutChar(char c) { return Out(std::string_view(&c, 1)); }
  int Flush();
  // Writes characters in the writer's text encoding.
  int OutText(std::u32string_view text);

  // Shared routines for the formats.
  static void AppendDecimal(std::string& out, int64_t value);
  static void AppendHexByte(std::string& out, uint8_t byte);
  int WriteHexBlock(const uint8_t* data, size_t size);

  // ---- walk state
  TWPStream* stream_ = nullptr;
  const TParagraph* par_ = nullptr;
  const TLine* line_ = nullptr;
  int32_t pos_ = 0;  // offset in the paragraph of the next character
  TAttr lastAttr_;
  bool hasSuccessor_ = false;
  int64_t written_ = 0;
  std::vector<int32_t> openPaired_;
  bool utf8_ = false;
  int32_t pageCount_ = -1;  // for fields; computed on first use

 private:
  std::string buf_;
};

}  // namespace lumaro
