// Paragraph text, attributes and line ranges.
#include "model/WPParagraph.h"

#include <algorithm>
#include <cassert>

#include "model/WPParChain.h"

namespace lumaro {

// Starts with one empty line, so even an empty paragraph meets the rule that its lines cover the
// text.
TParagraph::TParagraph() {
  lines_.emplace_back();
}
TParagraph::~TParagraph() = default;

// The copy gets its SeqNr as a plain number because TWPSeqNr cannot be copied; its chain_ stays
// null, so Next and Prev on the copy answer nullptr.
std::unique_ptr<TParagraph> TParagraph::Clone() const {
  auto p = std::make_unique<TParagraph>();
  p->SetFormat(Format());
  p->Id = Id;
  p->ListNumber = ListNumber;
  p->SeqNr = static_cast<int32_t>(SeqNr);
  p->LinesBefore = LinesBefore;
  if (Cell) p->Cell = std::make_unique<TWPCell>(*Cell);
  for (const auto& o : ParObjects) p->ParObjects.push_back(o->Clone());
  p->text_ = text_;
  p->attrs_ = attrs_;
  p->endAttr_ = endAttr_;
  p->lines_ = lines_;
  return p;
}

TParagraph* TParagraph::Next() const {
  return chain_ ? chain_->After(*this) : nullptr;
}
TParagraph* TParagraph::Prev() const {
  return chain_ ? chain_->Before(*this) : nullptr;
}

// A scratch line per thread, reset to defaults on each call, so values written through an earlier
// out-of-range Line call do not show up in a later one.
TLine& TParagraph::NoLine() {
  thread_local TLine none;
  none = TLine{};
  return none;
}

std::u32string_view TParagraph::Text(int32_t from, int32_t count) const {
  // Both arguments are clamped, e.g. with length 5, Text(3, 10) answers the last 2 characters.
  from = std::clamp(from, 0, Length());
  count = std::clamp(count, 0, Length() - from);
  return std::u32string_view(text_).substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

void TParagraph::SetAttr(int32_t i, const TAttr& a) {
  SetAttrIndex(i, InternAttr(a));
}

void TParagraph::SetAttrIndex(int32_t i, uint32_t index) {
  // An index outside the text is ignored without marking the paragraph for reformatting.
  if (i < 0 || i >= Length()) return;
  attrs_[static_cast<size_t>(i)] = index;
  Flags |= pfReformat;
}

void TParagraph::SetAttrRange(int32_t from, int32_t count, uint32_t index) {
  from = std::clamp(from, 0, Length());
  count = std::clamp(count, 0, Length() - from);
  std::fill_n(attrs_.begin() + from, count, index);
  Flags |= pfReformat;
}

// text_ and attrs_ grow by the same count, keeping their sizes equal; LengthChanged then widens
// the line ranges.
void TParagraph::Insert(int32_t pos, std::u32string_view chars, uint32_t attrIndex) {
  if (chars.empty()) return;
  pos = std::clamp(pos, 0, Length());
  text_.insert(static_cast<size_t>(pos), chars);
  attrs_.insert(attrs_.begin() + pos, chars.size(), attrIndex);
  LengthChanged(pos, static_cast<int32_t>(chars.size()));
}

// attrIndexes must hold at least chars.size() entries.
void TParagraph::Insert(int32_t pos, std::u32string_view chars, const uint32_t* attrIndexes) {
  if (chars.empty()) return;
  pos = std::clamp(pos, 0, Length());
  text_.insert(static_cast<size_t>(pos), chars);
  attrs_.insert(attrs_.begin() + pos, attrIndexes, attrIndexes + chars.size());
  LengthChanged(pos, static_cast<int32_t>(chars.size()));
}

void TParagraph::Erase(int32_t pos, int32_t count) {
  pos = std::clamp(pos, 0, Length());
  // E.g. with length 5, Erase(3, 10) removes 2 characters; a zero count returns before any line or
  // chain update.
  count = std::clamp(count, 0, Length() - pos);
  if (count == 0) return;
  text_.erase(static_cast<size_t>(pos), static_cast<size_t>(count));
  attrs_.erase(attrs_.begin() + pos, attrs_.begin() + pos + count);
  LengthChanged(pos, -count);
}

void TParagraph::ReplaceChar(int32_t pos, char32_t ch, uint32_t attrIndex) {
  if (pos < 0 || pos >= Length()) return;
  text_[static_cast<size_t>(pos)] = ch;
  attrs_[static_cast<size_t>(pos)] = attrIndex;
  // The length is unchanged, so only the line holding pos is marked changed.
  lines_[static_cast<size_t>(LineOfOffset(pos))].LineFlags |= lfTextChanged;
  Flags |= pfReformat;
}

void TParagraph::Reserve(size_t chars) {
  text_.reserve(chars);
  attrs_.reserve(chars);
}

void TParagraph::Shrink() {
  text_.shrink_to_fit();
  attrs_.shrink_to_fit();
  lines_.shrink_to_fit();
}

// Keeps the line ranges covering the text after `delta` characters were
// inserted (positive) or removed (negative) at `pos`.
void TParagraph::LengthChanged(int32_t pos, int32_t delta) {
  Flags |= pfReformat;
  if (delta > 0) {
    // An insertion at a line boundary extends the earlier line, like typing at
    // the end of a line.
    auto it = std::lower_bound(lines_.begin(), lines_.end(), pos,
                               [](const TLine& l, int32_t p) { return l.End() < p; });
    // Falls back to the last line when no line ends at or after pos.
    if (it == lines_.end()) --it;
    it->Len += delta;
    it->LineFlags |= lfTextChanged;
    for (++it; it != lines_.end(); ++it) it->Start += delta;
  } else if (delta < 0) {
    // The removed range is [pos, end); with lines [0,4) and [4,8), erasing 4 characters at 2 cuts
    // 2 from each, giving lengths 2 and 2, and then starts 0 and 2.
    const int32_t end = pos - delta;
    std::vector<TLine> kept;
    kept.reserve(lines_.size());
    for (TLine line : lines_) {
      int32_t removed = std::max(0, std::min(line.End(), end) - std::max(line.Start, pos));
      if (removed > 0) line.LineFlags |= lfTextChanged;
      line.Len -= removed;
      if (line.Len > 0) kept.push_back(line);
    }
    // When every line vanished, one empty line is kept so the paragraph never has zero lines.
    if (kept.empty()) {
      kept.push_back(lines_.front());
      kept.front().Len = 0;
      kept.front().LineFlags |= lfTextChanged;
    }
    kept.front().Start = 0;
    // Starts are rebuilt end to end, so the kept lines stay contiguous.
    for (size_t j = 1; j < kept.size(); ++j) kept[j].Start = kept[j - 1].End();
    lines_.swap(kept);
  }
  // The chain hears of the change only after the lines cover the new text.
  if (chain_) chain_->LengthChanged(*this);
}

int32_t TParagraph::LineOfOffset(int32_t pos) const {
  // Binary search for the last line whose start is <= pos.
  auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                             [](int32_t p, const TLine& l) { return p < l.Start; });
  if (it == lines_.begin()) return 0;
  return static_cast<int32_t>(it - lines_.begin()) - 1;
}

void TParagraph::ResetLines() {
  TLine line;
  line.Len = Length();
  line.LineFlags = lfTextChanged;
  lines_.assign(1, line);
  Flags |= pfReformat;
}

void TParagraph::SetLines(std::vector<TLine> lines) {
  // An empty result becomes a single line instead of breaking the line invariant; a non-empty one
  // is only checked by assert.
  if (lines.empty()) {
    ResetLines();
    return;
  }
  lines_ = std::move(lines);
  assert(CheckInvariants());
}

size_t TParagraph::MemoryUsage() const {
  return sizeof(TParagraph) + text_.capacity() * sizeof(char32_t) +
         attrs_.capacity() * sizeof(uint32_t) + lines_.capacity() * sizeof(TLine) +
         (Cell ? sizeof(TWPCell) : 0);
}

bool TParagraph::CheckInvariants(std::string* why) const {
  auto fail = [&](const char* m) {
    if (why) *why = m;
    return false;
  };
  // Checks run in order and the first failing rule's message goes to why.
  if (text_.size() != attrs_.size()) return fail("text and attribute sizes differ");
  if (lines_.empty()) return fail("paragraph without lines");
  int32_t at = 0;
  for (const TLine& l : lines_) {
    if (l.Start != at) return fail("lines leave a gap or overlap");
    if (l.Len < 0) return fail("negative line length");
    at += l.Len;
  }
  if (at != Length()) return fail("lines do not cover the text");
  return true;
}

}  // namespace lumaro
