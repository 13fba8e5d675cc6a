// The RTF writer: output helpers, the document header and the walk over headers,
// footers and the body. Its parts are in WPwrtRTF_*.cpp.
#include "formats/WPwrtRTF.h"

#include "formats/WPRtfEscape.h"
#include "formats/WPwrtRTF_Internal.h"
#include "platform/WPCodePage.h"

namespace lumaro {

using wpwrtrtf::kMaxTwips;

// ---------------------------------------------------------------------------
// Output helpers

void TWPRTFWriter::Word(std::string_view word) {
  // wordEnded_ records that a control word was just written, so the next text or Sp adds the space
  // that delimits it.
  o_ += '\\';
  o_ += word;
  wordEnded_ = true;
}

void TWPRTFWriter::WordN(std::string_view word, int64_t n) {
  o_ += '\\';
  o_ += word;
  o_ += std::to_string(n);
  wordEnded_ = true;
}

// Any raw text clears the pending delimiter, since the raw text is written exactly as given.
void TWPRTFWriter::Raw(std::string_view text) {
  o_ += text;
  if (!text.empty()) wordEnded_ = false;
  // A group begins or ends: the attributes in force are no longer known.
  if (text.find_first_of("{}") != std::string_view::npos) attrValid_ = false;
}

// "\par" followed by Sp gives "\par "; with nothing pending, Sp writes nothing.
void TWPRTFWriter::Sp() {
  if (wordEnded_) o_ += ' ';
  wordEnded_ = false;
}

void TWPRTFWriter::Text(std::u32string_view text, bool cp1252, std::string_view escapeChars) {
  AppendRtfString(o_, text, cp1252, wordEnded_, escapeChars);
}

void TWPRTFWriter::TextUtf8(std::string_view utf8, bool cp1252, std::string_view escapeChars) {
  Text(Utf8ToU32(utf8), cp1252, escapeChars);
}

// An empty buffer makes no call to Out; otherwise o_ is cleared after handing it on, whatever Out
// returns.
int TWPRTFWriter::Pass() {
  if (o_.empty()) return wpioOK;
  int r = Out(o_);
  o_.clear();
  return r;
}

void TWPRTFWriter::Reset() {
  TWPTextWriter::Reset();
  o_.clear();
  // Open-group flags are cleared so a new write closes no group left from a previous one.
  rangeGroupOpen_ = rowOpen_ = cellGroupOpen_ = linkOpen_ = mergeOpen_ = rawOpen_ = false;
  attrPending_ = false;
  lastTable_ = -1;
}

// ---------------------------------------------------------------------------
// Document header

int TWPRTFWriter::BeginWrite(TWPStream& stream) {
  stream_ = &stream;
  o_.clear();
  // Only with neither From nor To set is the whole document written; PlanHeadersFooters writes
  // headers and footers only then.
  whole_ = !From.Par && !To.Par;
  pnIds_.clear();
  // Numbers written for other readers must be the current ones.
  Renumber(Engine->Active(), Engine->NumberStyles);
  for (int32_t i = 0; i < Engine->HeaderFooters().Count(); ++i)
    Renumber(Engine->HeaderFooters().Item(i)->Chain(), Engine->NumberStyles);
  const TTextHeader& h = Engine->Header();
  PlanHeadersFooters();
  CollectStyles();
  DecideNumbering();
  CollectFonts();
  Raw("{");
  Word("rtf1");
  Word("ansi");
  WordN("deff", 0);
  // A default tab stop that is zero, negative or above kMaxTwips is written as 720 twips.
  WordN("deftab",
        h.DefaultTabstop() > 0 && h.DefaultTabstop() <= kMaxTwips ? h.DefaultTabstop() : 720);
  WriteFontTable();
  WriteColorTable();
  WritePageFormat();
  WriteVariables();
  WriteNumberingTables();
  WriteStyleSheet();
  return Pass();
}

// ---------------------------------------------------------------------------
// Headers, footers and the body

void TWPRTFWriter::WriteChain(const TWPParagraphChain& chain) {
  for (int32_t i = 0; i < chain.Count(); ++i) {
    par_ = chain.At(i);
    // lastAttr_ is reset for each paragraph, so attribute changes are reported afresh from its
    // first run.
    lastAttr_ = TAttr{};
    WriteParagraphStart();
    for (int32_t li = 0; li < par_->LineCount(); ++li) {
      line_ = &par_->Line(li);
      WriteSegment(*par_, *line_, 0, line_->Len);
      // Lines are joined by line ends between them, never after the last; the paragraph end
      // follows instead.
      if (li + 1 < par_->LineCount()) WriteLineEnd();
    }
    // hasSuccessor_ is set before WriteParagraphEnd, so the paragraph end knows whether another
    // paragraph follows.
    hasSuccessor_ = i + 1 < chain.Count();
    WriteParagraphEnd();
  }
  // Paired objects still open at the chain's end get their end markers, last opened first.
  while (!openPaired_.empty()) {
    const int32_t id = openPaired_.back();
    openPaired_.pop_back();
    WritePairedObject(kObjEnd, id);
  }
  FlushAttr();
  CloseFields();
  // lastTable_ is reset so the next chain announces its tables anew.
  if (rowOpen_) CloseRow();
  lastTable_ = -1;
}

void TWPRTFWriter::PlanHeadersFooters() {
  headersOut_.clear();
  headerFlags_[0] = headerFlags_[1] = headerFlags_[2] = false;
  // A range write, or soNoHeaderText, writes no headers or footers.
  if (!whole_ || (Engine->Header().StoreOptions & soNoHeaderText)) return;
  const TWPHeaderFooterCollection& items = Engine->HeaderFooters();
  auto find = [&](TWPPagePropertyRange range,
                  TWPPagePropertyKind kind) -> const TWPSpecialTextProperty* {
    for (int32_t i = 0; i < items.Count(); ++i) {
      const TWPSpecialTextProperty* it = items.Item(i);
      if (it->Range == range && it->Kind == kind && it->HasText() && it->Chain().Count() > 0)
        return it;
    }
    return nullptr;
  };
  auto exists = [&](TWPPagePropertyRange range) {
    return find(range, wpIsHeader) || find(range, wpIsFooter);
  };
  // The special scheme uses last-page and not-first-and-last texts for the right and left slots,
  // otherwise odd and even pages. Facing slots fall back to the all-pages text, so all-pages items
  // are written plainly only without facing pages.
  const bool special = exists(wpraOnLastPage) || exists(wpraNotOnFirstAndLastPages);
  const TWPPagePropertyRange right = special ? wpraOnLastPage : wpraOnOddPages;
  const TWPPagePropertyRange left = special ? wpraNotOnFirstAndLastPages : wpraOnEvenPages;
  const bool title = exists(wpraOnFirstPage);
  const bool facing = special || exists(right) || exists(left);
  auto either = [&](TWPPagePropertyRange r, TWPPagePropertyKind k) {
    const TWPSpecialTextProperty* it = find(r, k);
    return it ? it : find(wpraOnAllPages, k);
  };
  auto add = [&](const char* word, const TWPSpecialTextProperty* item) {
    if (item) headersOut_.push_back({word, item});
  };
  if (!facing) {
    add("header", find(wpraOnAllPages, wpIsHeader));
    add("footer", find(wpraOnAllPages, wpIsFooter));
  }
  if (title) {
    add("headerf", either(wpraOnFirstPage, wpIsHeader));
    add("footerf", either(wpraOnFirstPage, wpIsFooter));
  }
  if (facing) {
    add("headerr", either(right, wpIsHeader));
    add("headerl", either(left, wpIsHeader));
    add("footerr", either(right, wpIsFooter));
    add("footerl", either(left, wpIsFooter));
  }
  headerFlags_[0] = special;
  headerFlags_[1] = title;
  headerFlags_[2] = facing;
}

void TWPRTFWriter::WriteHeadersFooters() {
  if (headersOut_.empty()) return;
  Word("endnhere");
  Word("sectdefaultcl");
  // The flags written come from PlanHeadersFooters: special scheme, title page, facing pages.
  if (headerFlags_[0]) Word("wpspecialhf");
  if (headerFlags_[1]) Word("titlepg");
  if (headerFlags_[2]) Word("facingp");
  for (const THeaderOut& h : headersOut_) {
    Raw("{");
    Word(h.Word);
    WriteChain(h.Item->Chain());
    // A closing paragraph end: the reader drops the empty paragraph it opens.
    if (!h.Item->Chain().Last()->IsCell()) Word("par");
    Raw("}\r\n");
    Pass();
  }
}

int TWPRTFWriter::WriteBody(TWPStream& stream) {
  stream_ = &stream;
  // Headers and footers are written before the body.
  WriteHeadersFooters();
  if (int r = Pass()) return r;
  int r = TWPTextWriter::WriteBody(stream);
  if (r != wpioOK) return r;
  // After the body, a pending attribute is written and open fields are closed before the output is
  // flushed.
  FlushAttr();
  CloseFields();
  if (int p = Pass()) return p;
  return Flush();
}

int TWPRTFWriter::EndWrite(TWPStream& stream) {
  // Groups close innermost first: fields, the cell group, the row and the range group, then the
  // document's own brace.
  CloseFields();
  if (cellGroupOpen_) {
    Raw("}");
    cellGroupOpen_ = false;
  }
  if (rowOpen_) CloseRow();
  if (rangeGroupOpen_) {
    Raw("}");
    rangeGroupOpen_ = false;
  }
  Raw("\r\n}");
  if (int r = Pass()) return r;
  return Flush();
}

}  // namespace lumaro
