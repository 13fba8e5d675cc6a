// The HTML reader: libxml2 tokenizes, this file reads the page (entry points,
// paragraphs and text, comments); tags, tables and objects have files of their own.
#include "formats/WPReadHT.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/WPReadHT_Values.h"
#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPNumbering.h"
#include "model/WPObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro {

using namespace htmlread;

int32_t HTMLSizeToPoints(int32_t htmlSize) {
  return kSizePoints[std::clamp(htmlSize, 1, 7)];
}

int32_t PointsToHTMLSize(int32_t points) {
  if (points <= 0) return 3;
  if (points <= 8) return 1;
  if (points <= 10) return 2;
  if (points <= 12) return 3;
  if (points <= 16) return 4;
  if (points <= 22) return 5;
  if (points <= 28) return 6;
  return 7;
}

TWPHTMLReader::TWPHTMLReader() = default;
TWPHTMLReader::~TWPHTMLReader() = default;

// ---------------------------------------------------------------------------
// Entry points

int TWPHTMLReader::ReadFromStream(TWPStream& stream) {
  const int64_t start = stream.Position();
  std::string data;
  const int64_t size = stream.Size();
  if (size > start) data.reserve(static_cast<size_t>(size - start));
  char chunk[1 << 16];
  for (size_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) data.append(chunk, n);
  return Run(data, TWPHTMLEncoding::Detect);
}

std::string_view TWPHTMLReader::ClipboardFragment(std::string_view data) {
  if (const size_t nul = data.find('\0'); nul != std::string_view::npos) data = data.substr(0, nul);
  auto findNoCase = [&](std::string_view what, size_t from) -> size_t {
    auto it = std::search(data.begin() + static_cast<std::ptrdiff_t>(std::min(from, data.size())),
                          data.end(), what.begin(), what.end(), [](char a, char b) {
                            return std::tolower(static_cast<unsigned char>(a)) ==
                                   std::tolower(static_cast<unsigned char>(b));
                          });
    return it == data.end() ? std::string_view::npos : static_cast<size_t>(it - data.begin());
  };
  const size_t s = findNoCase("<!--StartFragment-->", 0);
  if (s != std::string_view::npos) {
    const size_t from = s + 20;
    const size_t e = findNoCase("<!--EndFragment-->", from);
    return data.substr(from, (e == std::string_view::npos ? data.size() : e) - from);
  }
  // The header's byte offsets.
  auto offset = [&](std::string_view key) -> int64_t {
    const size_t at = findNoCase(key, 0);
    if (at == std::string_view::npos || at > 1024) return -1;
    int64_t n = 0;
    size_t i = at + key.size();
    if (i >= data.size() || !std::isdigit(static_cast<unsigned char>(data[i]))) return -1;
    for (; i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])); ++i)
      if ((n = n * 10 + (data[i] - '0')) > static_cast<int64_t>(data.size())) return -1;
    return n;
  };
  const int64_t fs = offset("StartFragment:"), fe = offset("EndFragment:");
  if (fs >= 0 && fe >= fs && fe <= static_cast<int64_t>(data.size()))
    return data.substr(static_cast<size_t>(fs), static_cast<size_t>(fe - fs));
  const size_t hs = findNoCase("<html", 0);
  if (hs != std::string_view::npos) {
    const size_t he = findNoCase("</html>", hs);
    return data.substr(hs, he == std::string_view::npos ? std::string_view::npos : he + 7 - hs);
  }
  return data;
}

std::string TWPHTMLReader::ClipboardPage(std::string_view data) {
  const std::string_view fragment = ClipboardFragment(data);
  // Browsers and office programs put the style sheet of the fragment into the
  // head of the page around it: its style elements go in front of the fragment.
  std::string head(data.substr(0, static_cast<size_t>(fragment.data() - data.data())));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string page;
  for (size_t at = head.find("<style"); at != std::string::npos; at = head.find("<style", at)) {
    const size_t close = head.find("</style", at);
    const size_t end = close == std::string::npos ? head.size() : close;
    page.append(data.substr(at, end - at)).append("</style>");
    if (close == std::string::npos) break;
    at = close;
  }
  page.append(fragment);
  return page;
}

int TWPHTMLReader::ReadClipboardData(std::string_view data) {
  clipboard_ = true;
  const std::string page = ClipboardPage(data);
  return Run(page, TWPHTMLEncoding::Utf8);
}

int TWPHTMLReader::Run(std::string_view data, TWPHTMLEncoding encoding) {
  StartDocument();
  TAttr a = CurrentAttr;
  baseHtmlSize_ = PointsToHTMLSize(a.Size);
  a.Size = static_cast<uint8_t>(HTMLSizeToPoints(baseHtmlSize_));
  SetAttr(a);
  TParagraph* first = CurrentParagraph();
  first->IndentFirst = first->IndentLeft = 0;
  first->Alignment = paralLeft;
  first->SpaceAfter = 50;
  ctx_ = ParProps{};
  parHasText_ = first->Length() > 0;

  struct ProgressGuard {
    TWPHTMLReader& r;
    ~ProgressGuard() { r.ProgressStop(); }
  } guard{*this};
  ProgressStart(static_cast<int64_t>(data.size()));
  TWPHTMLTokenizer tokenizer;
  bool ok;
  try {
    ok = tokenizer.Parse(data, *this, encoding, [this](int64_t at) { ProgressAt(at); });
  } catch (const std::bad_alloc&) {
    Fail(wpioFailed, "out of memory while reading the HTML text");
    return result_;
  }
  if (!ok) {
    Fail(wpioFailed, "the HTML parser could not be started");
    return result_;
  }
  FinishParagraph(CurrentParagraph());
  CurrentParagraph()->Shrink();
  if (spareTableNr_) Engine->Tables.Remove(spareTableNr_);
  Renumber(Engine->Active(), Engine->NumberStyles);
  if (tokenizer.DataAfterNul())
    Fail(wpioIncomplete, "the HTML text contains a NUL character at byte " +
                             std::to_string(tokenizer.NulAt()) +
                             "; the rest of the file was not read");
  return result_;
}

// ---------------------------------------------------------------------------
// Building blocks

void TWPHTMLReader::SetAttr(const TAttr& a) {
  CurrentAttr = a;
  AttrChanged();
}

void TWPHTMLReader::ApplyProps(TParagraph* par, const ParProps& p) {
  par->Alignment = p.Alignment;
  par->IndentLeft = p.IndentLeft;
  par->IndentFirst = p.IndentFirst;
  par->SpaceBefore = p.SpaceBefore;
  par->SpaceAfter = p.SpaceAfter;
  par->NumberStyle = p.NumberStyle;
  par->NumberLevel = p.NumberLevel;
  par->StyleNr = p.StyleNr;
  par->IndentRight = p.IndentRight;
  par->SpaceBetween = p.SpaceBetween;
  if (p.MultSpace)
    par->Flags |= pfMultSpace;
  else
    par->Flags &= ~pfMultSpace;
  if (p.Pre)
    par->Flags |= pfNoWordWrap;
  else
    par->Flags &= ~pfNoWordWrap;
  if (p.ParColor) {
    par->ParColor = p.ParColor;
    par->ParShading = p.ParShading;
  }
  if (p.Border.Present()) par->Border = p.Border;
}

// HTML keeps blanks that it would fold away as no-break spaces. A paragraph that
// holds nothing but one is an empty paragraph or cell; in a run of blanks, and at
// the start or end of a paragraph or line, they are blanks. A single no-break
// space between words stays what it is.
void TWPHTMLReader::FinishParagraph(TParagraph* par) {
  const std::u32string_view text = par->Text();
  if (text.find(kNbsp) == std::u32string_view::npos) return;
  if (text.size() == 1) {
    par->Erase(0, 1);
    return;
  }
  const size_t n = text.size();
  auto blank = [](char32_t c) { return c == U' ' || c == kNbsp; };
  for (size_t i = text.find(kNbsp); i != std::u32string_view::npos && i < n;) {
    size_t from = i, to = i + 1;
    while (from > 0 && blank(text[from - 1])) --from;
    while (to < n && blank(text[to])) ++to;
    const bool edge =
        from == 0 || to == n || text[from - 1] == kLineBreak || text[to] == kLineBreak;
    if (to - from >= 2 || edge)
      for (size_t k = from; k < to; ++k)
        if (par->Char(static_cast<int32_t>(k)) == kNbsp)
          par->ReplaceChar(static_cast<int32_t>(k), U' ', par->AttrIndex(static_cast<int32_t>(k)));
    i = text.find(kNbsp, to);
  }
}

void TWPHTMLReader::StartParagraph(const ParProps& props) {
  FinishParagraph(CurrentParagraph());
  NewParagraph();
  ApplyProps(CurrentParagraph(), props);
  parHasText_ = false;
  pendingBlank_ = false;
}

bool TWPHTMLReader::InBuiltTable() const {
  return !tables_.empty() && tables_.back().Built;
}

bool TWPHTMLReader::InCell() const {
  return InBuiltTable() && !tables_.back().Cells.empty();
}

// A block element starts: its text goes into a paragraph of its own. Inside a
// table cell, which is one paragraph, the block starts a new line instead.
// The CSS of the element that starts the block applies to its paragraph.
void TWPHTMLReader::StartBlock(const ParProps& props) {
  breakPending_ = false;
  pendingBlank_ = false;
  if (InCell()) {
    if (parHasText_) {
      PutText(std::u32string_view(&kLineBreak, 1));
      parHasText_ = false;
    }
    return;
  }
  ParProps p = props;
  if (css_ && css_->BlockPending) CssBlock(p);
  if (HasVisibleText(*CurrentParagraph())) {
    StartParagraph(p);
  } else {
    FinishParagraph(CurrentParagraph());
    ApplyProps(CurrentParagraph(), p);
  }
}

void TWPHTMLReader::EndBlock() {
  breakPending_ = true;
  pendingBlank_ = false;
}

// Content follows: a block that ended before it leaves its paragraph.
void TWPHTMLReader::EnsureParagraph() {
  // Hidden content (display:none) stays in the paragraph before it.
  if (!breakPending_ || hiddenDepth_ > 0) return;
  breakPending_ = false;
  if (InCell()) {
    if (parHasText_) {
      PutText(std::u32string_view(&kLineBreak, 1));
      parHasText_ = false;
    }
    return;
  }
  if (HasVisibleText(*CurrentParagraph())) StartParagraph(ctx_);
}

// Hidden text (display:none) alone does not make a paragraph of its own: it
// belongs to the paragraph that follows it.
bool TWPHTMLReader::HasVisibleText(const TParagraph& par) const {
  if (par.Length() == 0) return false;
  if (hiddenDepth_ == 0 && !hiddenSeen_) return true;
  for (int32_t i = 0; i < par.Length(); ++i)
    if (!par.Attr(i).Has(afsHidden)) return true;
  return false;
}

void TWPHTMLReader::Emit(std::u32string_view chars) {
  if (chars.empty()) return;
  EnsureParagraph();
  PutText(chars);
  charsWritten_ += static_cast<int64_t>(chars.size());
  parHasText_ = true;
}

void TWPHTMLReader::PutMarker(char32_t marker, int32_t id) {
  TAttr a = CurrentAttr;
  a.Style =
      (a.Style & ~(afsHyperLink | afsHidden | afsIsInsertpoint | afsIsFootnote | afsBookmark)) |
      afsIsObject;
  a.Tag = id;
  TParagraph* par = CurrentParagraph();
  par->Insert(par->Length(), std::u32string_view(&marker, 1), InternAttr(a));
  ++charsWritten_;
}

int32_t TWPHTMLReader::PlaceObject(std::shared_ptr<TWPObject> object) {
  if (pendingBlank_) FlushBlank();
  EnsureParagraph();
  TParagraph* par = CurrentParagraph();
  const int32_t id = InsertObject(*Engine, par, par->Length(), std::move(object), &CurrentAttr);
  if (id) {
    parHasText_ = true;
    ++charsWritten_;
  }
  return id;
}

// ---------------------------------------------------------------------------
// Text and comments

void TWPHTMLReader::Text(std::u32string_view text) {
  if (titleDepth_ > 0) {
    title_ += U32ToUtf8(text);
    return;
  }
  if (form_) {
    if (form_->WantsContent()) form_->AddHTMLContent(U32ToUtf8(text));
    return;
  }
  if (!tables_.empty() && tables_.back().Built && tables_.back().Cells.empty()) {
    // Text of a table before its first cell is not shown in a cell; white space
    // there is only layout of the markup.
    bool blank = std::all_of(text.begin(), text.end(), IsBlank);
    if (blank) return;
  }
  buf_.clear();
  if (preDepth_ > 0) {
    for (char32_t c : text) {
      if (c == U'\r') continue;
      if (preStart_) {
        // A line feed right after the start tag is not part of the text.
        preStart_ = false;
        if (c == U'\n') continue;
      }
      if (c == U'\n') {
        Emit(buf_);
        buf_.clear();
        EnsureParagraph();
        ParProps p = ctx_;
        p.SpaceBefore = p.SpaceAfter = 0;
        if (InCell()) {
          PutText(std::u32string_view(&kLineBreak, 1));
        } else {
          StartParagraph(p);
        }
        continue;
      }
      buf_ += c;
    }
    Emit(buf_);
    return;
  }
  for (char32_t c : text) {
    if (IsBlank(c)) {
      if (!pendingBlank_ && buf_.empty()) blankAttr_ = CurrentAttr;
      pendingBlank_ = true;
      continue;
    }
    if (pendingBlank_) {
      pendingBlank_ = false;
      if (!buf_.empty()) {
        buf_ += U' ';
      } else {
        FlushBlank();
      }
    }
    buf_ += c;
  }
  Emit(buf_);
}

// A run of white space between words is one blank, in the look of the text it
// followed; none at the start of a paragraph or line.
void TWPHTMLReader::FlushBlank() {
  pendingBlank_ = false;
  EnsureParagraph();
  if (!parHasText_) return;
  if (blankAttr_ == CurrentAttr) {
    Emit(U" ");
    return;
  }
  const TAttr keep = CurrentAttr;
  SetAttr(blankAttr_);
  Emit(U" ");
  SetAttr(keep);
}

void TWPHTMLReader::Comment(std::string_view text) {
  if (StoreComment == shcOFF || titleDepth_ > 0 || form_) return;
  std::string code = "<!--" + std::string(text) + "-->";
  if (StoreComment == shcField) {
    TagField(std::move(code));
    return;
  }
  auto* item = static_cast<TWPFootnoteItem*>(Engine->Footnotes.Add());
  item->Text = std::move(code);
  EnsureParagraph();
  TAttr a = CurrentAttr;
  a.Style =
      (a.Style & ~(afsHyperLink | afsIsObject | afsIsInsertpoint | afsBookmark)) | afsIsFootnote;
  if (StoreComment == shcHiddenFootnote) a.Style |= afsHidden;
  a.Tag = item->Id;
  TParagraph* par = CurrentParagraph();
  par->Insert(par->Length(), std::u32string_view(&kCommentMarker, 1), InternAttr(a));
  ++charsWritten_;
}

void TWPHTMLReader::TagField(std::string code) {
  auto field = std::make_shared<TWPTagField>();
  field->Code = code;
  field->Tag = std::move(code);
  PlaceObject(std::move(field));
}

}  // namespace lumaro
