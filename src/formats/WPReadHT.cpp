// The HTML reader: libxml2 tokenizes, this file maps tags and text onto the
// document model.
#include "formats/WPReadHT.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPNumbering.h"
#include "model/WPObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSizePoints[8] = {0, 8, 10, 12, 14, 18, 24, 36};
constexpr size_t kMaxListLevels = 15;
constexpr int32_t kMaxColumns = kMaxTableColumns;  // 100
constexpr int32_t kMaxRowSpan = 65535;
constexpr char32_t kNbsp = 0xA0;
constexpr char32_t kLineBreak = U'\n';
// The character a comment stored as a footnote is anchored at.
constexpr char32_t kCommentMarker = U'*';

enum Tag : uint8_t {
  tUnknown,
  tBody,
  tTitle,
  tBaseFont,
  tP,
  tLi,
  tTd,
  tTh,
  tH,
  tBr,
  tImg,
  tA,
  tAlign,
  tB,
  tU,
  tI,
  tSub,
  tSup,
  tPre,
  tFont,
  tSmall,
  tBig,
  tS,
  tTable,
  tTr,
  tDiv,
  tUl,
  tOl,
  tDl,
  tHr,
  tHead,
  tHtml,
  tInput,
  tSelect,
  tTextarea,
  tOption,
  tCol,
  tBlock,
  tScript,
  tQuiet
};

struct TagInfo {
  Tag Id;
  int Value;  // heading level, alignment
};

const TagInfo* LookupTag(std::string_view name) {
  struct Entry {
    const char* Name;
    TagInfo Info;
  };
  static const Entry kTags[] = {
      {"body", {tBody, 0}},
      {"title", {tTitle, 0}},
      {"basefont", {tBaseFont, 0}},
      {"p", {tP, 0}},
      {"li", {tLi, 0}},
      {"td", {tTd, 0}},
      {"th", {tTh, 0}},
      {"h1", {tH, 1}},
      {"h2", {tH, 2}},
      {"h3", {tH, 3}},
      {"h4", {tH, 4}},
      {"h5", {tH, 5}},
      {"h6", {tH, 6}},
      {"h7", {tH, 7}},
      {"h8", {tH, 8}},
      {"br", {tBr, 0}},
      {"img", {tImg, 0}},
      {"a", {tA, 0}},
      {"left", {tAlign, paralLeft}},
      {"center", {tAlign, paralCenter}},
      {"right", {tAlign, paralRight}},
      {"justified", {tAlign, paralBlock}},
      {"justify", {tAlign, paralBlock}},
      {"b", {tB, 0}},
      {"strong", {tB, 0}},
      {"u", {tU, 0}},
      {"ins", {tU, 0}},
      {"i", {tI, 0}},
      {"em", {tI, 0}},
      {"sub", {tSub, 0}},
      {"sup", {tSup, 0}},
      {"pre", {tPre, 0}},
      {"font", {tFont, 0}},
      {"small", {tSmall, 0}},
      {"big", {tBig, 0}},
      {"s", {tS, 0}},
      {"strike", {tS, 0}},
      {"del", {tS, 0}},
      {"table", {tTable, 0}},
      {"tr", {tTr, 0}},
      {"div", {tDiv, 0}},
      {"ul", {tUl, 0}},
      {"ol", {tOl, 0}},
      {"dl", {tDl, 0}},
      {"hr", {tHr, 0}},
      {"head", {tHead, 0}},
      {"html", {tHtml, 0}},
      {"input", {tInput, 0}},
      {"select", {tSelect, 0}},
      {"textarea", {tTextarea, 0}},
      {"option", {tOption, 0}},
      // Blocks of later HTML: they start and end paragraphs like "div".
      {"blockquote", {tBlock, 0}},
      {"address", {tBlock, 0}},
      {"dt", {tBlock, 0}},
      {"dd", {tBlock, 0}},
      {"section", {tBlock, 0}},
      {"article", {tBlock, 0}},
      {"header", {tBlock, 0}},
      {"footer", {tBlock, 0}},
      {"nav", {tBlock, 0}},
      {"aside", {tBlock, 0}},
      {"main", {tBlock, 0}},
      {"figure", {tBlock, 0}},
      {"figcaption", {tBlock, 0}},
      {"form", {tBlock, 0}},
      {"fieldset", {tBlock, 0}},
      {"caption", {tBlock, 0}},
      {"script", {tScript, 0}},
      {"style", {tScript, 0}},
      // Known tags without an effect of their own.
      {"span", {tQuiet, 0}},
      {"tbody", {tQuiet, 0}},
      {"thead", {tQuiet, 0}},
      {"tfoot", {tQuiet, 0}},
      {"meta", {tQuiet, 0}},
      {"link", {tQuiet, 0}},
      {"col", {tCol, 0}},
      {"colgroup", {tQuiet, 0}},
      {"label", {tQuiet, 0}},
      {"noscript", {tQuiet, 0}},
      {"optgroup", {tQuiet, 0}},
      {"base", {tQuiet, 0}},
      {"wprtf", {tQuiet, 0}},
  };
  static const std::unordered_map<std::string_view, TagInfo> map = [] {
    std::unordered_map<std::string_view, TagInfo> m;
    for (const Entry& e : kTags) m.emplace(e.Name, e.Info);
    return m;
  }();
  auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

// Heading table: size (points), bold, italic, alignment, space before, after, indent.
struct Heading {
  int32_t Size;
  bool Bold, Italic;
  uint8_t Align;
  int32_t Before, After, Indent;
};
constexpr Heading kHeadings[7] = {
    {22, false, false, paralCenter, 200, 250, 0}, {15, true, false, paralLeft, 200, 250, 0},
    {15, false, true, paralLeft, 200, 200, 288},  {12, true, false, paralLeft, 100, 100, 576},
    {12, false, true, paralLeft, 100, 0, 576},    {12, true, false, paralLeft, 100, 0, 864},
    {10, false, false, paralLeft, 0, 0, 0}};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A whole number at the start of a value ("+2", "-1", " 50%"): sign and digits.
bool ParseNumber(std::string_view v, int64_t& n, bool& sign, bool& percent) {
  v = Trim(v);
  sign = false;
  bool neg = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    sign = true;
    neg = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0]))) return false;
  n = 0;
  size_t i = 0;
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
    if (n < 1'000'000'000) n = n * 10 + (v[i] - '0');
  while (i < v.size() && (v[i] == '.' || std::isdigit(static_cast<unsigned char>(v[i])))) ++i;
  percent = i < v.size() && v[i] == '%';
  if (neg) n = -n;
  return true;
}

int64_t NumberAttr(const TWPHTMLAttrs& attrs, const char* name, int64_t fallback) {
  const std::string* v = FindHTMLAttr(attrs, name);
  int64_t n;
  bool sign, pct;
  return v && ParseNumber(*v, n, sign, pct) ? n : fallback;
}

int AlignmentWord(std::string_view v) {
  v = Trim(v);
  if (SameTextAscii(v, "left")) return paralLeft;
  if (SameTextAscii(v, "center") || SameTextAscii(v, "middle")) return paralCenter;
  if (SameTextAscii(v, "right")) return paralRight;
  if (SameTextAscii(v, "justify") || SameTextAscii(v, "justified")) return paralBlock;
  return -1;
}

bool ParseColor(std::string_view v, TColor& out) {
  struct Named {
    const char* Name;
    uint8_t R, G, B;
  };
  // White is (254, 254, 254) so that it stays a colour of its own and is not
  // taken for the automatic colour.
  static const Named kNames[] = {
      {"black", 0, 0, 0},      {"maroon", 128, 0, 0},     {"green", 0, 128, 0},
      {"olive", 128, 128, 0},  {"navy", 0, 0, 128},       {"purple", 128, 0, 128},
      {"teal", 0, 128, 128},   {"silver", 192, 192, 192}, {"gray", 128, 128, 128},
      {"red", 255, 0, 0},      {"lime", 0, 255, 0},       {"yellow", 255, 255, 0},
      {"blue", 0, 0, 255},     {"fuchsia", 255, 0, 255},  {"aqua", 0, 255, 255},
      {"white", 254, 254, 254}};
  v = Trim(v);
  for (const Named& n : kNames)
    if (SameTextAscii(v, n.Name)) {
      out = WPRGB(n.R, n.G, n.B);
      return true;
    }
  if (!v.empty() && v[0] == '#') v.remove_prefix(1);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  if (v.size() != 6 && v.size() != 3) return false;
  int d[6];
  for (size_t i = 0; i < v.size(); ++i)
    if ((d[i] = hex(v[i])) < 0) return false;
  if (v.size() == 3)
    out = WPRGB(static_cast<uint8_t>(d[0] * 17), static_cast<uint8_t>(d[1] * 17),
                static_cast<uint8_t>(d[2] * 17));
  else
    out = WPRGB(static_cast<uint8_t>(d[0] * 16 + d[1]), static_cast<uint8_t>(d[2] * 16 + d[3]),
                static_cast<uint8_t>(d[4] * 16 + d[5]));
  return true;
}

// The first name of a font list ("Arial, Helvetica"), without quotes;
// "courier" stands for "Courier New".
std::string FontFace(std::string_view v) {
  v = v.substr(0, v.find(','));
  v = Trim(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = Trim(v.substr(1, v.size() - 2));
  if (SameTextAscii(v, "courier")) return "Courier New";
  return std::string(v);
}

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == 8;
}

// ---- picture sources

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The scheme of a URL ("http", "data", "file"); empty for a plain path. A single
// letter is a drive, not a scheme.
std::string UrlScheme(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' ||
                          s[i] == '-' || s[i] == '.'))
    ++i;
  if (i < 2 || i >= s.size() || s[i] != ':' || !std::isalpha(static_cast<unsigned char>(s[0])))
    return {};
  std::string scheme(s.substr(0, i));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool DecodeBase64(std::string_view in, std::vector<uint8_t>& out, size_t maxBytes) {
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+' || c == '-')
      v = 62;
    else if (c == '/' || c == '_')
      v = 63;
    else if (c == '=')
      break;
    else if (std::isspace(static_cast<unsigned char>(c)))
      continue;
    else
      return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (out.size() >= maxBytes) return false;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return true;
}

std::u32string U32(std::string_view utf8) {
  return IsValidUtf8(utf8) ? Utf8ToU32(utf8) : Cp1252ToU32(utf8);
}

}  // namespace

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

int TWPHTMLReader::ReadClipboardData(std::string_view data) {
  return Run(ClipboardFragment(data), TWPHTMLEncoding::Utf8);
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
  if (p.Pre)
    par->Flags |= pfNoWordWrap;
  else
    par->Flags &= ~pfNoWordWrap;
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
  if (CurrentParagraph()->Length() > 0) {
    StartParagraph(props);
  } else {
    FinishParagraph(CurrentParagraph());
    ApplyProps(CurrentParagraph(), props);
  }
}

void TWPHTMLReader::EndBlock() {
  breakPending_ = true;
  pendingBlank_ = false;
}

// Content follows: a block that ended before it leaves its paragraph.
void TWPHTMLReader::EnsureParagraph() {
  if (!breakPending_) return;
  breakPending_ = false;
  if (InCell()) {
    if (parHasText_) {
      PutText(std::u32string_view(&kLineBreak, 1));
      parHasText_ = false;
    }
    return;
  }
  if (CurrentParagraph()->Length() > 0) StartParagraph(ctx_);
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

// ---------------------------------------------------------------------------
// Tags

void TWPHTMLReader::StartTag(std::string_view name, const TWPHTMLAttrs& attrs, bool implied) {
  stack_.emplace_back();
  Element& e = stack_.back();
  e.SavedAttr = CurrentAttr;
  e.SavedCtx = ctx_;
  if (implied) {
    e.What = kIgnored;
    return;
  }
  const TagInfo* info = LookupTag(name);
  if (form_) {
    // Inside a drop-down list or text area only its own tags count.
    e.What = kIgnored;
    form_->HTMLContentTag(name, attrs);
    return;
  }
  if (!info) {
    e.What = kIgnored;
    if (StoreComment == shcField) {
      std::string code = "<" + std::string(name);
      for (const TWPHTMLAttr& at : attrs) {
        code += ' ' + at.Name + "=\"";
        for (char c : at.Value) code += c == '"' ? std::string("&quot;") : std::string(1, c);
        code += '"';
      }
      code += '>';
      TagField(std::move(code));
      e.What = kField;
    }
    return;
  }
  if (titleDepth_ > 0) {
    e.What = kIgnored;
    return;
  }
  TAttr a = CurrentAttr;
  switch (info->Id) {
    case tBody:
      BodyTag(attrs);
      break;
    case tTitle:
      e.What = kTitle;
      ++titleDepth_;
      title_.clear();
      break;
    case tBaseFont:
      FontTag(attrs, a);
      if (const std::string* v = FindHTMLAttr(attrs, "size")) {
        int64_t n;
        bool sign, pct;
        if (ParseNumber(*v, n, sign, pct))
          baseHtmlSize_ =
              static_cast<int32_t>(std::clamp<int64_t>(sign ? baseHtmlSize_ + n : n, 1, 7));
      }
      SetAttr(a);
      e.RestoreAttr = false;
      break;
    case tP: {
      e.What = kBlock;
      ParProps p = ctx_;
      p.SpaceBefore = p.SpaceAfter = 144;
      p.IndentFirst = 0;
      if (const std::string* v = FindHTMLAttr(attrs, "align"))
        if (int al = AlignmentWord(*v); al >= 0) p.Alignment = static_cast<uint8_t>(al);
      StartBlock(p);
      break;
    }
    case tDiv:
    case tBlock: {
      e.What = kBlock;
      if (info->Id == tDiv)
        if (const std::string* v = FindHTMLAttr(attrs, "align"))
          if (int al = AlignmentWord(*v); al >= 0) ctx_.Alignment = static_cast<uint8_t>(al);
      StartBlock(ctx_);
      break;
    }
    case tAlign:
      e.What = kBlock;
      ctx_.Alignment = static_cast<uint8_t>(info->Value);
      StartBlock(ctx_);
      break;
    case tLi:
      e.What = kBlock;
      ListItem();
      break;
    case tH:
      e.What = kBlock;
      HeadingStart(info->Value, attrs);
      break;
    case tBr:
      LineBreak();
      break;
    case tB:
      a.Style |= afsBold;
      SetAttr(a);
      break;
    case tU:
      a.Style |= afsUnderline;
      SetAttr(a);
      break;
    case tI:
      a.Style |= afsItalic;
      SetAttr(a);
      break;
    case tS:
      a.Style |= afsStrikeOut;
      SetAttr(a);
      break;
    case tSub:
      a.Style = (a.Style | afsSub) & ~afsSuper;
      SetAttr(a);
      break;
    case tSup:
      a.Style = (a.Style | afsSuper) & ~afsSub;
      SetAttr(a);
      break;
    case tSmall:
    case tBig:
      a.Size =
          static_cast<uint8_t>(HTMLSizeToPoints(baseHtmlSize_ + (info->Id == tSmall ? -1 : 1)));
      SetAttr(a);
      break;
    case tFont:
      FontTag(attrs, a);
      SetAttr(a);
      break;
    case tPre: {
      e.What = kPre;
      a.Style &= ~(afsBold | afsItalic | afsUnderline | afsStrikeOut | afsSuper | afsSub);
      a.Font = static_cast<uint8_t>(Engine->Header().FindFontAny("Courier New"));
      a.Size = 10;
      a.Color = a.BGColor = 0;
      SetAttr(a);
      ctx_.Pre = true;
      ParProps p = ctx_;
      p.SpaceBefore = p.SpaceAfter = 0;
      StartBlock(p);
      ++preDepth_;
      preStart_ = true;
      break;
    }
    case tA:
      e.What = kLink;
      AnchorStart(e, attrs);
      break;
    case tTable:
      e.What = kTable;
      TableStart(attrs);
      break;
    case tTr:
      e.What = kRow;
      RowStart();
      break;
    case tTd:
    case tTh:
      e.What = kCell;
      CellStart(info->Id == tTh, attrs);
      break;
    case tUl:
    case tOl:
    case tDl:
      e.What = kList;
      ListStart(name, attrs);
      break;
    case tHr:
      HorizontalLine(attrs);
      break;
    case tCol:
      ColumnTag(attrs);
      break;
    case tImg:
      Image(attrs);
      break;
    case tInput:
    case tSelect:
    case tTextarea:
      FormControl(name, attrs);
      if (form_) e.What = kForm;
      break;
    case tScript:
    case tQuiet:
    case tOption:
    case tHead:
    case tHtml:
    case tUnknown:
      break;
  }
}

void TWPHTMLReader::EndTag(std::string_view name) {
  if (stack_.empty()) return;
  Element e = std::move(stack_.back());
  stack_.pop_back();
  switch (e.What) {
    case kTitle:
      if (--titleDepth_ == 0) {
        std::u32string t = U32(title_);
        std::u32string clean;
        bool blank = false;
        for (char32_t c : t) {
          if (IsBlank(c)) {
            blank = !clean.empty();
            continue;
          }
          if (blank) clean += U' ';
          blank = false;
          clean += c;
        }
        Engine->RTFVariables.SetVariable("Title", U32ToUtf8(clean));
      }
      break;
    case kForm:
      if (form_) form_->EndHTML();
      form_.reset();
      break;
    case kLink:
      if (!e.LinkTarget.empty() && charsWritten_ > e.LinkStart && e.LinkStart >= 0) {
        // The target follows the link text as hidden text.
        TAttr hidden = e.SavedAttr;
        hidden.Style = (hidden.Style | afsHidden) & ~afsHyperLink;
        const TAttr keep = CurrentAttr;
        SetAttr(hidden);
        PutText(e.LinkTarget);
        charsWritten_ += static_cast<int64_t>(e.LinkTarget.size());
        SetAttr(keep);
      }
      if (e.AnchorId) PutMarker(kObjEnd, e.AnchorId);
      break;
    case kField:
      TagField("</" + std::string(name) + ">");
      break;
    case kPre:
      --preDepth_;
      preStart_ = false;
      EndBlock();
      break;
    case kBlock:
      EndBlock();
      break;
    case kList:
      if (listDepth_-- <= static_cast<int32_t>(kMaxListLevels) && !lists_.empty())
        lists_.pop_back();
      EndBlock();
      break;
    case kCell:
      if (InBuiltTable()) {
        tables_.back().CellOpen = false;
        pendingBlank_ = false;
        breakPending_ = false;
      } else {
        EndBlock();
      }
      break;
    case kRow:
      if (InBuiltTable())
        FinishRow(tables_.back());
      else
        EndBlock();
      break;
    case kTable:
      TableEnd();
      break;
    default:
      break;
  }
  if (e.RestoreAttr && !(CurrentAttr == e.SavedAttr)) SetAttr(e.SavedAttr);
  // White space before an end tag belongs to what follows it.
  if (pendingBlank_) blankAttr_ = CurrentAttr;
  ctx_ = e.SavedCtx;
}

void TWPHTMLReader::BodyTag(const TWPHTMLAttrs& attrs) {
  if (const std::string* v = FindHTMLAttr(attrs, "bgcolor")) {
    TColor c;
    if (ParseColor(*v, c)) BackgroundColor = c;
  }
  if (const std::string* v = FindHTMLAttr(attrs, "background")) {
    BackgroundPictureName = *v;
    BackgroundPicture = LoadPicture(*v);
    if (BackgroundPicture && BackgroundPicture->Picture().Empty()) BackgroundPicture.reset();
  }
}

int TWPHTMLReader::ColorIndexOf(std::string_view value, bool& ok) {
  TColor c;
  int index = 0;
  ok = ParseColor(value, c) && Engine->Header().FindColor(c, Engine->WideColors, index);
  return index;
}

void TWPHTMLReader::FontTag(const TWPHTMLAttrs& attrs, TAttr& a) {
  if (const std::string* v = FindHTMLAttr(attrs, "face")) {
    std::string face = FontFace(*v);
    if (!face.empty()) a.Font = static_cast<uint8_t>(Engine->Header().FindFontAny(face));
  }
  bool ok;
  if (const std::string* v = FindHTMLAttr(attrs, "color")) {
    int i = ColorIndexOf(*v, ok);
    if (ok) a.Color = static_cast<uint8_t>(i);
  }
  if (const std::string* v = FindHTMLAttr(attrs, "bgcolor")) {
    int i = ColorIndexOf(*v, ok);
    if (ok) a.BGColor = static_cast<uint8_t>(i);
  }
  if (const std::string* v = FindHTMLAttr(attrs, "size")) {
    int64_t n;
    bool sign, pct;
    if (ParseNumber(*v, n, sign, pct)) {
      const int64_t html = std::clamp<int64_t>(sign ? baseHtmlSize_ + n : n, 1, 7);
      a.Size = static_cast<uint8_t>(HTMLSizeToPoints(static_cast<int32_t>(html)));
    }
  }
}

void TWPHTMLReader::HeadingStart(int level, const TWPHTMLAttrs& attrs) {
  const Heading& h = kHeadings[std::clamp(level, 1, 7) - 1];
  ParProps p = ctx_;
  p.Alignment = h.Align;
  if (const std::string* v = FindHTMLAttr(attrs, "align"))
    if (int al = AlignmentWord(*v); al >= 0) p.Alignment = static_cast<uint8_t>(al);
  p.SpaceBefore = h.Before;
  p.SpaceAfter = h.After;
  p.IndentFirst = 0;
  p.IndentLeft = h.Indent;
  p.NumberStyle = 0;
  p.NumberLevel = 0;
  // The paragraph style named like the tag, found in or added to the style names.
  const std::string style = "h" + std::to_string(std::clamp(level, 1, 8));
  std::vector<std::string>& names = Engine->StyleNames;
  auto it = std::find(names.begin(), names.end(), style);
  if (it == names.end()) it = names.insert(names.end(), style);
  p.StyleNr = static_cast<int32_t>(it - names.begin()) + 1;
  StartBlock(p);
  TAttr a = CurrentAttr;
  a.Size = static_cast<uint8_t>(h.Size);
  a.Style &= ~(afsBold | afsItalic);
  if (h.Bold) a.Style |= afsBold;
  if (h.Italic) a.Style |= afsItalic;
  SetAttr(a);
}

void TWPHTMLReader::ListStart(std::string_view name, const TWPHTMLAttrs& attrs) {
  EndBlock();
  ++listDepth_;
  if (lists_.size() >= kMaxListLevels) return;
  ListLevel level;
  const int32_t prevLeft = lists_.empty() ? 0 : lists_.back().IndentLeft;
  const int32_t step = std::abs(Engine->NumberStyles.DefaultNumberIndent);
  if (name == "dl") {
    level.IndentLeft = prevLeft + 576;
    level.IndentFirst = -576;
  } else {
    TWPNumberStyle kind = wp_bullet;
    if (name == "ol") {
      kind = wp_1;
      if (const std::string* t = FindHTMLAttr(attrs, "type")) {
        const std::string_view v = Trim(*t);
        if (v == "A")
          kind = wp_lg_a;
        else if (v == "a")
          kind = wp_a;
        else if (v == "I")
          kind = wp_lg_i;
        else if (v == "i")
          kind = wp_i;
      }
    }
    const int32_t depth = static_cast<int32_t>(lists_.size()) + 1;
    TWPRTFNumberingStyleCollection& styles = Engine->NumberStyles;
    // The first level uses the document's default style of the kind; deeper levels
    // get styles of their own so that their numbers count apart.
    const TWPRTFNumberingStyle* def = styles.Find(kind);
    if (depth == 1 && def && def->Style == kind && !def->HasGroup()) {
      level.NumberStyle = def->Number;
    } else {
      const bool bullet = kind == wp_bullet;
      level.NumberStyle = styles.FindOrAddNumberStyle(
          kind, bullet ? DefaultBulletChar : "", depth, 0, false, 0, step,
          bullet ? DefaultBulletFont : "", bullet ? "" : (kind <= wp_a ? ")" : "."));
    }
    level.IndentLeft = prevLeft + step;
    level.IndentFirst = -step;
  }
  lists_.push_back(level);
  ctx_.IndentLeft = level.IndentLeft;
  ctx_.IndentFirst = 0;
}

void TWPHTMLReader::ListItem() {
  ParProps p = ctx_;
  p.SpaceBefore = p.SpaceAfter = 0;
  if (lists_.empty()) {
    // An item outside any list: a bullet item of the first level.
    const int32_t step = std::abs(Engine->NumberStyles.DefaultNumberIndent);
    p.NumberStyle = Engine->NumberStyles.Find(wp_bullet) ? wp_bullet : 0;
    p.NumberLevel = 0;
    p.IndentLeft = ctx_.IndentLeft + step;
    p.IndentFirst = -step;
  } else {
    const ListLevel& level = lists_.back();
    p.NumberStyle = level.NumberStyle;
    // Plain lists carry no level; nested ones their depth.
    p.NumberLevel = level.NumberStyle && lists_.size() > 1
                        ? static_cast<uint8_t>(std::min<size_t>(lists_.size(), 9))
                        : 0;
    p.IndentLeft = level.IndentLeft;
    p.IndentFirst = level.IndentFirst;
  }
  StartBlock(p);
}

void TWPHTMLReader::LineBreak() {
  if (!lists_.empty() && !InBuiltTable()) {
    // In a list a line break ends the paragraph.
    ParProps p = ctx_;
    p.SpaceBefore = p.SpaceAfter = 0;
    EnsureParagraph();
    StartParagraph(p);
    return;
  }
  EnsureParagraph();
  PutText(std::u32string_view(&kLineBreak, 1));
  ++charsWritten_;
  parHasText_ = false;
  pendingBlank_ = false;
}

void TWPHTMLReader::AnchorStart(Element& e, const TWPHTMLAttrs& attrs) {
  if (const std::string* name = FindHTMLAttr(attrs, "name")) {
    const std::string n(Trim(*name));
    if (!n.empty()) {
      TWPObjReferenceList& refs = Engine->ObjectRefs;
      if (!bookmarksSeeded_) {
        bookmarksSeeded_ = true;
        for (int32_t i = 0; i < refs.Count(); ++i) {
          auto* ref = static_cast<TTextObj*>(refs.Item(i));
          if (ref->IsBookmark()) bookmarks_.emplace(ref->CodeName, ref->Id);
        }
      }
      // A name used twice keeps its first place.
      if (!bookmarks_.count(n)) {
        auto* ref = static_cast<TTextObj*>(refs.Add());
        ref->ObjType = wpotNamedCode;
        ref->SubType = wpcsBookmark;
        ref->CodeName = n;
        bookmarks_.emplace(n, ref->Id);
        // Two characters hold the reference.
        refs.AddRef(ref->Id);
        if (pendingBlank_) FlushBlank();
        EnsureParagraph();
        PutMarker(kObjStart, ref->Id);
        e.AnchorId = ref->Id;
      }
    }
  }
  if (const std::string* href = FindHTMLAttr(attrs, "href")) {
    std::string_view t = Trim(*href);
    if (!t.empty()) {
      e.LinkTarget = U32(t);
      e.LinkStart = charsWritten_;
      TAttr a = CurrentAttr;
      a.Style = (a.Style | afsHyperLink) & ~afsHidden;
      SetAttr(a);
    }
  }
}

// ---------------------------------------------------------------------------
// Tables

void TWPHTMLReader::TableStart(const TWPHTMLAttrs& attrs) {
  // A table inside a table: the model has no nested tables, so the outer ones
  // become ordinary paragraphs and the inner one stays a table.
  for (Table& outer : tables_)
    if (outer.Built) Flatten(outer);
  Table t;
  if (const std::string* b = FindHTMLAttr(attrs, "border")) {
    const std::string_view v = Trim(*b);
    t.Border = !(v == "0" || SameTextAscii(v, "no"));
  }
  if (const std::string* c = FindHTMLAttr(attrs, "bgcolor")) {
    bool ok;
    int i = ColorIndexOf(*c, ok);
    if (ok) t.BgColor = i;
  }
  // A width in percent of the text width leaves the rest as indents, placed by the
  // alignment around the table.
  int32_t left = 0, right = 0;
  if (const std::string* w = FindHTMLAttr(attrs, "width")) {
    int64_t n;
    bool sign, pct;
    if (ParseNumber(*w, n, sign, pct) && pct && !sign && n > 0 && n < 100) {
      const int32_t rest = static_cast<int32_t>(Engine->Header().TextWidth() * (100 - n) / 100);
      int align = ctx_.Alignment;
      if (const std::string* a = FindHTMLAttr(attrs, "align")) align = AlignmentWord(*a);
      if (align == paralCenter) {
        left = rest / 2;
        right = rest - left;
      } else if (align == paralRight) {
        left = rest;
      } else {
        right = rest;
      }
    }
  }
  t.LeftIndent = left;
  t.RightIndent = right;
  tables_.push_back(std::move(t));
  EndBlock();
}

void TWPHTMLReader::Flatten(Table& t) {
  for (const CellInfo& c : t.Cells) {
    c.Par->Flags &= ~(pfCell | pfCellPrev | pfCellNext | pfCellVCenter | pfCellVBottom);
    c.Par->Cell.reset();
    c.Par->Border = TWPBorder{};
    c.Par->ParColor = c.Par->ParShading = 0;
    c.Par->MarkReformat();
  }
  t.Built = false;
  t.Cells.clear();
  t.Cells.shrink_to_fit();
  t.RowStarts.clear();
  // Only the innermost table is ever built, so the number is free for it.
  if (t.Nr) spareTableNr_ = t.Nr;
  t.Nr = 0;
  // Text of the cell that holds the inner table continues in a new paragraph.
  breakPending_ = true;
}

void TWPHTMLReader::RowStart() {
  if (!InBuiltTable()) {
    StartBlock(ctx_);
    return;
  }
  Table& t = tables_.back();
  FinishRow(t);
  t.RowOpen = true;
  t.FirstInRow = true;
  t.Column = 0;
  t.RowStarts.push_back(t.Cells.size());
}

// The row ends: columns still covered from rows above get their covered cells
// when they follow the row's last cell; the others count the row as well.
void TWPHTMLReader::FinishRow(Table& t) {
  if (!t.RowOpen) return;
  t.RowOpen = false;
  AddCoveredCells(t);
  for (int32_t c = t.Column; c < kMaxColumns; ++c)
    if (t.Pending[c] > 0) --t.Pending[c];
  t.Columns = std::max(t.Columns, t.Column);
}

void TWPHTMLReader::NewCellParagraph(Table& t) {
  TParagraph* cur = CurrentParagraph();
  // The first cell may take over an empty paragraph that stands before the table.
  if (t.Cells.empty() && cur->Length() == 0 && !cur->IsCell()) {
    FinishParagraph(cur);
  } else {
    StartParagraph(ParProps{});
  }
  if (t.Nr == 0) {
    // The table joins the document's table list with its first cell.
    TWPTable* item =
        spareTableNr_ ? static_cast<TWPTable*>(Engine->Tables.Find(spareTableNr_)) : nullptr;
    if (!item) item = static_cast<TWPTable*>(Engine->Tables.Add());
    spareTableNr_ = 0;
    t.Nr = item->Id;
    item->Name.clear();
    item->Extra.clear();
    item->Value = 0;
    item->LeftIndent = t.LeftIndent;
    item->RightIndent = t.RightIndent;
  }
  TParagraph* par = CurrentParagraph();
  ApplyProps(par, ParProps{});
  par->Flags |= pfCell;
  par->Flags &= ~(pfCellPrev | pfCellNext);
  if (!t.FirstInRow && !t.Cells.empty()) {
    par->Flags |= pfCellPrev;
    t.Cells.back().Par->Flags |= pfCellNext;
  }
  t.FirstInRow = false;
  par->Cell = std::make_unique<TWPCell>();
  par->Cell->TableNr = t.Nr;
  if (t.Border) par->Border.Lines = brdPresent | brdBox;
  if (t.BgColor >= 0) {
    par->ParColor = static_cast<uint8_t>(t.BgColor);
    par->ParShading = 100;
  }
  parHasText_ = false;
  pendingBlank_ = false;
  breakPending_ = false;
}

void TWPHTMLReader::AddCoveredCells(Table& t) {
  while (t.Column < kMaxColumns && t.Pending[t.Column] > 0) {
    // One covered cell under the columns of the cell that spans the rows.
    int32_t span = 0;
    const int32_t owner = t.Owner[t.Column];
    while (t.Column + span < kMaxColumns && t.Pending[t.Column + span] > 0 &&
           (span == 0 || t.Owner[t.Column + span] == owner))
      --t.Pending[t.Column + span++];
    // Covered cells cost a paragraph each; a hostile span cannot make more of
    // them than the page has real cells (plus some slack).
    if (coveredCells_ > 2 * realCells_ + 1000) {
      std::fill(std::begin(t.Pending), std::end(t.Pending), 0);
      return;
    }
    ++coveredCells_;
    NewCellParagraph(t);
    CurrentParagraph()->Cell->Covered = true;
    CurrentParagraph()->Cell->MergeCount = static_cast<uint8_t>(std::min(span - 1, 239));
    t.Cells.push_back({CurrentParagraph(), t.Column, span, 0});
    t.Column += span;
  }
}

// <col width="33.33%" span="2">: widths of the table's columns, as our writer
// gives them, so that cells get back the edges they were written with.
void TWPHTMLReader::ColumnTag(const TWPHTMLAttrs& attrs) {
  if (!InBuiltTable()) return;
  Table& t = tables_.back();
  int32_t width = -1;
  if (const std::string* w = FindHTMLAttr(attrs, "width")) {
    const std::string v(Trim(*w));
    char* end = nullptr;
    const double pct = std::strtod(v.c_str(), &end);
    if (end && *end == '%' && pct >= 0 && pct <= 100)
      width = static_cast<int32_t>(std::lround(pct * kFullCellWidth / 100));
  }
  const int64_t span = std::clamp<int64_t>(NumberAttr(attrs, "span", 1), 1, kMaxColumns);
  for (int64_t i = 0; i < span && static_cast<int32_t>(t.ColWidths.size()) < kMaxColumns; ++i)
    t.ColWidths.push_back(width);
}

void TWPHTMLReader::CellStart(bool header, const TWPHTMLAttrs& attrs) {
  if (!InBuiltTable()) {
    StartBlock(ctx_);
    return;
  }
  Table& t = tables_.back();
  if (!t.RowOpen) RowStart();
  AddCoveredCells(t);
  NewCellParagraph(t);
  ++realCells_;
  TParagraph* par = CurrentParagraph();
  TWPCell& cell = *par->Cell;
  int32_t percent = 0;
  if (const std::string* w = FindHTMLAttr(attrs, "width")) {
    int64_t n;
    bool sign, pct;
    if (ParseNumber(*w, n, sign, pct) && pct && !sign && n > 0)
      percent = static_cast<int32_t>(std::min<int64_t>(n, 100));
  }
  if (const std::string* c = FindHTMLAttr(attrs, "bgcolor")) {
    bool ok;
    int i = ColorIndexOf(*c, ok);
    if (ok) {
      par->ParColor = static_cast<uint8_t>(i);
      par->ParShading = 100;
    }
  }
  const int32_t free = std::max(1, kMaxColumns - t.Column);
  const int32_t span =
      static_cast<int32_t>(std::clamp<int64_t>(NumberAttr(attrs, "colspan", 1), 1, free));
  cell.MergeCount = static_cast<uint8_t>(std::min(span - 1, 239));
  const int64_t rows = std::clamp<int64_t>(NumberAttr(attrs, "rowspan", 1), 1, kMaxRowSpan);
  if (rows >= 2) {
    cell.RowSpan = static_cast<uint16_t>(rows - 1);
    ++t.Spans;
    for (int32_t c = t.Column; c < t.Column + span && c < kMaxColumns; ++c) {
      t.Pending[c] = static_cast<int32_t>(rows - 1);
      t.Owner[c] = t.Spans;
    }
  }
  par->Alignment = header ? paralCenter : paralLeft;
  if (const std::string* v = FindHTMLAttr(attrs, "align"))
    if (int al = AlignmentWord(*v); al >= 0 && al != paralBlock)
      par->Alignment = static_cast<uint8_t>(al);
  if (const std::string* v = FindHTMLAttr(attrs, "valign")) {
    if (SameTextAscii(Trim(*v), "middle") || SameTextAscii(Trim(*v), "center"))
      par->Flags |= pfCellVCenter;
    else if (SameTextAscii(Trim(*v), "bottom"))
      par->Flags |= pfCellVBottom;
  }
  if (header) {
    TAttr a = CurrentAttr;
    a.Style |= afsBold;
    SetAttr(a);
  }
  t.Cells.push_back({par, t.Column, span, percent});
  t.Column = std::min(t.Column + span, kMaxColumns);
  t.Columns = std::max(t.Columns, t.Column);
  t.CellOpen = true;
  ctx_ = ParProps{};
  ctx_.Alignment = par->Alignment;
}

void TWPHTMLReader::TableEnd() {
  if (tables_.empty()) return;
  Table t = std::move(tables_.back());
  tables_.pop_back();
  if (!t.Built) {
    EndBlock();
    return;
  }
  FinishRow(t);
  if (t.Cells.empty()) {
    // A table without cells: nothing of it is kept.
    EndBlock();
    return;
  }
  // Widths in 255ths of the table: a column share each (a table whose rows hold no
  // cell counts one column), a cell given in percent its percentage.
  const int32_t columns = std::max(1, t.Columns);
  const int32_t share = kFullCellWidth / columns;
  // Column widths for every column give the edges of the column grid.
  std::vector<int32_t> edges;
  if (static_cast<int32_t>(t.ColWidths.size()) == columns &&
      std::none_of(t.ColWidths.begin(), t.ColWidths.end(), [](int32_t w) { return w < 0; })) {
    edges.push_back(0);
    for (int32_t w : t.ColWidths) edges.push_back(std::min(kFullCellWidth, edges.back() + w));
  }
  t.RowStarts.push_back(t.Cells.size());
  const size_t rows = t.RowStarts.size() - 1;
  for (size_t r = 0; r < rows; ++r) {
    int32_t left = 0;
    for (size_t i = t.RowStarts[r]; i < t.RowStarts[r + 1]; ++i) {
      const CellInfo& c = t.Cells[i];
      // A row span ends with the table.
      TWPCell& cell = *c.Par->Cell;
      cell.RowSpan = static_cast<uint16_t>(std::min<size_t>(cell.RowSpan, rows - 1 - r));
      int32_t w = c.Percent > 0 ? (c.Percent * kFullCellWidth + 50) / 100 : c.ColSpan * share;
      if (!edges.empty()) {
        const auto col = [&](int32_t k) {
          return edges[static_cast<size_t>(std::clamp(k, 0, columns))];
        };
        w = col(c.Column + c.ColSpan) - std::max(left, col(c.Column));
      }
      w = std::clamp(w, 0, kFullCellWidth - left);
      cell.Left = static_cast<uint8_t>(left);
      cell.Width = static_cast<uint8_t>(w);
      left += w;
    }
  }
  // The text goes on below the table.
  StartParagraph(ctx_);
}

// ---------------------------------------------------------------------------
// Objects

void TWPHTMLReader::HorizontalLine(const TWPHTMLAttrs& attrs) {
  auto line = std::make_shared<TWPOHorzLine>();
  const int64_t size = NumberAttr(attrs, "size", 0);
  if (size > 0) line->SetHeightTW(static_cast<int32_t>(std::clamp<int64_t>(size, 1, 1000) * 20));
  PlaceObject(std::move(line));
}

std::shared_ptr<TWPOImageObject> TWPHTMLReader::LoadPicture(const std::string& srcRaw) {
  const std::string src(Trim(srcRaw));
  if (src.empty()) return nullptr;
  const std::string scheme = UrlScheme(src);
  std::vector<uint8_t> bytes;
  bool haveBytes = false;
  std::string ext;
  fs::path path;
  const bool network =
      src.rfind("//", 0) == 0 || (!scheme.empty() && scheme != "file" && scheme != "data");
  if (OnHTMLBitmapRequest && OnHTMLBitmapRequest(src, bytes)) {
    haveBytes = true;
  } else if (scheme == "data") {
    // data:image/png;base64,....
    const size_t comma = src.find(',');
    const std::string_view head = std::string_view(src).substr(0, comma);
    if (comma != std::string::npos && head.find(";base64") != std::string_view::npos) {
      const size_t room = PictureBudget > pictureBytes_ ? PictureBudget - pictureBytes_ : 0;
      haveBytes = DecodeBase64(std::string_view(src).substr(comma + 1), bytes,
                               std::min(room, kMaxPictureFileBytes));
      if (!haveBytes) bytes.clear();
      const size_t slash = head.find('/');
      if (slash != std::string_view::npos) {
        std::string_view sub = head.substr(slash + 1);
        sub = sub.substr(0, sub.find(';'));
        ext = "." + std::string(sub);
        if (SameTextAscii(ext, ".jpeg")) ext = ".jpg";
      }
    }
  } else if (!network) {
    std::string local = src;
    if (scheme == "file") {
      local = local.substr(5);
      if (local.rfind("//", 0) == 0) {
        // file://host/path: only the local host.
        const size_t slash = local.find('/', 2);
        const std::string host =
            local.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") return nullptr;
        local = slash == std::string::npos ? std::string() : local.substr(slash);
      }
    }
    local = local.substr(0, local.find_first_of("?#"));
    path = fs::path(PercentDecoded(local));
    if (path.is_relative() && !BasePath.empty()) path = BasePath / path;
    ext = path.extension().string();
  }
  if (ext.empty() && !network)
    ext = fs::path(src.substr(0, src.find_first_of("?#"))).extension().string();
  std::string cls = TWPObjectClassRegistry::Instance().ClassForExtension(ext);
  if (cls.empty()) cls = "TWPOImage";
  std::unique_ptr<TWPObject> made = TWPObjectClassRegistry::Instance().Create(cls);
  auto* image = dynamic_cast<TWPOImageObject*>(made.get());
  if (!image) {
    made = TWPObjectClassRegistry::Instance().Create("TWPOImage");
    image = dynamic_cast<TWPOImageObject*>(made.get());
    if (!image) return nullptr;
  }
  std::shared_ptr<TWPOImageObject> obj(static_cast<TWPOImageObject*>(made.release()));
  obj->Color = clWindow;
  bool loaded = false;
  std::string error;
  if (haveBytes && pictureBytes_ + bytes.size() <= PictureBudget) {
    pictureBytes_ += bytes.size();
    const TWPPictureFormat f = SniffPictureFormat(bytes);
    loaded =
        obj->LoadData(f == TWPPictureFormat::Unknown ? "BMP" : PictureDataType(f), bytes, &error);
  } else if (!network && !path.empty()) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec && fs::is_regular_file(path, ec) && pictureBytes_ + size <= PictureBudget) {
      loaded = obj->LoadFromFile(path, &error);
      if (loaded) pictureBytes_ += static_cast<size_t>(size);
    }
  }
  // A picture that is not read keeps its name, so nothing of the page is lost.
  if (!loaded || obj->Picture().Empty() || !obj->Picture().Error().empty()) {
    obj->ClearPicture();
    obj->StreamName = scheme == "data" ? std::string() : src;
  }
  return obj;
}

void TWPHTMLReader::Image(const TWPHTMLAttrs& attrs) {
  const std::string* src = FindHTMLAttr(attrs, "src");
  if (!src) return;
  std::shared_ptr<TWPOImageObject> obj = LoadPicture(*src);
  if (!obj) return;
  // WIDTH and HEIGHT are pixels on the screen.
  const int32_t ppi = ScreenPixelsPerInch();
  auto pixels = [&](const char* name) -> int64_t {
    const std::string* v = FindHTMLAttr(attrs, name);
    int64_t n;
    bool sign, pct;
    if (!v || !ParseNumber(*v, n, sign, pct) || pct || sign || n <= 0) return 0;
    return std::min<int64_t>(n, 100000);
  };
  const int64_t w = pixels("width"), h = pixels("height");
  const int32_t nw = obj->Picture().NaturalWidthTW(), nh = obj->Picture().NaturalHeightTW();
  int64_t wt = w * 1440 / ppi, ht = h * 1440 / ppi;
  if (wt && !ht && nw > 0) ht = wt * nh / nw;
  if (ht && !wt && nh > 0) wt = ht * nw / nh;
  if (wt) obj->SetWidthTW(static_cast<int32_t>(wt));
  if (ht) obj->SetHeightTW(static_cast<int32_t>(ht));
  obj->TakeNaturalSize();
  int align = -1;
  if (const std::string* v = FindHTMLAttr(attrs, "align")) align = AlignmentWord(*v);
  const int32_t id = PlaceObject(obj);
  if (id && align >= paralLeft && align <= paralRight) {
    if (TTextObj* ref = Engine->ObjectRefs.Ref(id)) {
      const int32_t room = std::max(0, Engine->Header().TextWidth() - obj->WidthTW());
      ref->ObjType = wpotParagraph;
      ref->RelX = align == paralLeft ? 0 : align == paralCenter ? room / 2 : room;
    }
  }
}

void TWPHTMLReader::FormControl(std::string_view name, const TWPHTMLAttrs& attrs) {
  std::shared_ptr<TWPOFormControl> obj;
  if (name == "textarea") {
    obj = std::make_shared<TWPOMemo>();
  } else if (name == "select") {
    obj = std::make_shared<TWPOComboBox>();
  } else {
    const std::string* type = FindHTMLAttr(attrs, "type");
    const std::string_view t = type ? Trim(*type) : std::string_view();
    if (SameTextAscii(t, "hidden")) return;
    if (SameTextAscii(t, "checkbox"))
      obj = std::make_shared<TWPOCheckBox>();
    else
      obj = std::make_shared<TWPOEdit>();
  }
  obj->ReadHTMLStart(attrs, CurrentAttr.Size);
  PlaceObject(obj);
  if (obj->WantsContent()) form_ = std::move(obj);
}

}  // namespace lumaro
