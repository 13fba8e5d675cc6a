// The RTF writer's paragraphs: borders and shading, numbering, tab stops and
// paragraph values, and the start and end of each paragraph or cell.
#include "formats/WPwrtRTF_Internal.h"
#include "model/WPTextObj.h"

namespace lumaro {

using wpwrtrtf::ClampTwips;
using wpwrtrtf::kMaxTwips;
using wpwrtrtf::RowEnds;
using wpwrtrtf::TrimAscii;

// ---------------------------------------------------------------------------
// Borders and shading

void TWPRTFWriter::WriteBorder(const TWPBorder& b, bool cell) {
  constexpr uint8_t kSides = brdTop | brdBottom | brdLeft | brdRight;
  const bool box = !cell && (b.Lines & brdBox);
  const uint8_t sides = (b.Lines & kSides) | ((b.Lines & brdBox) ? kSides : 0);
  if (!box && !sides) return;
  const char* style = (b.Lines & brdDouble) ? "brdrdb" : "brdrs";
  if (box) {
    Word("box");
    Word(style);
    if (ColorNumber(b.ColorLeft)) WordN("brdrcf", ColorNumber(b.ColorLeft));
  } else {
    struct Side {
      uint8_t bit;
      const char* word;
      const char* cellWord;
      uint8_t color;
    };
    const Side kOrder[4] = {{brdTop, "brdrt", "clbrdrt", b.ColorTop},
                            {brdBottom, "brdrb", "clbrdrb", b.ColorBottom},
                            {brdLeft, "brdrl", "clbrdrl", b.ColorLeft},
                            {brdRight, "brdrr", "clbrdrr", b.ColorRight}};
    for (const Side& s : kOrder) {
      if (!(sides & s.bit)) continue;
      Word(cell ? s.cellWord : s.word);
      Word(style);
      if (ColorNumber(s.color)) WordN("brdrcf", ColorNumber(s.color));
    }
  }
  if (!cell && (b.Kind & 4)) Word("brdrbar");
  if (!cell && (b.Kind & (1u << 6))) Word("brdrtablin");
  if (b.Kind & 2) Word("brdrhair");
  if (b.Width) WordN("brdrw", b.Width);
  if (b.Space) WordN("brsp", int64_t{b.Space} * 20);
  if (b.Kind & 1) Word("brdrdot");
}

void TWPRTFWriter::WriteShading(uint8_t color, uint8_t percent, bool cell) {
  const int p = std::min<int>(percent, 100);
  if (!ColorNumber(color) && !p) return;
  WordN(cell ? "clshdng" : "shading", 10000 - 100 * p);
  WordN(cell ? "clcbpat" : "cbpat", ColorNumber(color));
  WordN(cell ? "clcfpat" : "cfpat", whiteNumber_ >= 0 ? whiteNumber_ : ColorNumber(color));
}

// ---------------------------------------------------------------------------
// Paragraphs

void TWPRTFWriter::WriteNumbering(const TParagraph& p) {
  if (!p.NumberStyle) return;
  if (p.Empty() && !p.IsCell() && p.Chain() && (!p.Next() || To.Par == &p)) {
    // Bookmarks still open end in this paragraph, so it is read back not empty,
    // and counts.
    const bool closes = std::any_of(openPaired_.begin(), openPaired_.end(), [&](int32_t id) {
      const TTextObj* ref = Engine->ObjectRefs.Ref(id);
      return ref && ref->IsBookmark() && !TrimAscii(ref->CodeName).empty();
    });
    if (closes) Renumber(*p.Chain(), Engine->NumberStyles, &p);
  }
  const TWPRTFNumberingStyle* s = nullptr;
  const std::string text = ParagraphNumberText(p, Engine->NumberStyles, &s);
  if (!s) return;
  const TStoreOptions so = Engine->Header().StoreOptions;
  // The number's font, else the font of the first character the text writes.
  int font = p.EndAttr().Font;
  if (!s->Font.empty()) {
    font = FontSlotOf(s->Font);
  } else {
    for (int32_t i = 0; i < p.Length(); ++i) {
      const char32_t c = p.Char(i);
      const TAttr& a = p.Attr(i);
      if (c >= 1 && c <= 3 && (a.Style & afsIsObject)) {
        // An object writes its look; span markers write nothing.
        const TTextObj* ref = Engine->ObjectRefs.Ref(a.Tag);
        if (c != kObjSingle || !ref || !ref->Obj || ref->IsPaired()) continue;
      }
      font = a.Font;
      break;
    }
  }
  auto compat = [&](const char* word) {
    // The number as text for readers that do not number: in a group that this
    // program skips, or (simple form) as text of the paragraph.
    const bool simple = (so & soSimpleNumberCompatibilityText) && !std::string_view(word).empty() &&
                        std::string_view(word) == "pntext";
    if (!simple) {
      Raw("{");
      Word(word);
    }
    WordN("f", FontNumber(font));
    Raw(" ");
    wordEnded_ = false;
    TextUtf8(text, FontTakesCp1252(font));
    Word("tab");
    if (!simple) Raw("}");
  };
  const bool list = s->HasGroup() && std::find(listGroups_.begin(), listGroups_.end(), s->Group) !=
                                         listGroups_.end();
  if (list) {
    if (!(so & soNoNumberCompatibilityText)) compat("listtext");
    WordN("ls", s->Group);
    WordN("ilvl", std::clamp(s->LevelInGroup, 1, kMaxNumberLevel) - 1);
    // A paragraph whose own level is not its style's level says so.
    if (ParagraphLevel(p) != std::clamp(s->LevelInGroup, 1, kMaxNumberLevel))
      WordN("wpnumlevel", ParagraphLevel(p));
    return;
  }
  if (!(so & soNoNumberCompatibilityText) || (so & soOnlyNumberCompatibilityText)) compat("pntext");
  if (so & soOnlyNumberCompatibilityText) return;
  Raw("{");
  Word("*");
  Word("pn");
  if (!s->HasGroup()) {
    // Equal definitions of different styles stay apart when read back.
    auto it = pnIds_.try_emplace(s->Number, static_cast<int32_t>(pnIds_.size() + 1)).first;
    WordN("wpsnr", it->second);
  }
  if (s->HasGroup())
    WordN("pnlvl", std::clamp(s->LevelInGroup, 1, kMaxNumberLevel));
  else if (s->Style != wp_bullet)
    Word("pnlvlbody");
  WriteNumberDefinition(*s);
  Raw("}");
  const int level = s->HasGroup() ? std::clamp(s->LevelInGroup, 1, kMaxNumberLevel) : 0;
  if (ParagraphLevel(p) != level) WordN("wpnumlevel", ParagraphLevel(p));
}

void TWPRTFWriter::WriteTabStops(const TWPTabSet& tabs) {
  // Tab stops in position order, then by kind (the reader numbers them as they
  // come, so stops at one position come in an order of their own).
  const TTextHeader& h = Engine->Header();
  std::vector<int32_t> stops;
  for (int32_t slot : h.TabOrder())
    if (tabs.Has(slot) && h.TabPos(slot) > 0) stops.push_back(slot);
  std::stable_sort(stops.begin(), stops.end(), [&h](int32_t a, int32_t b) {
    return std::pair(h.TabPos(a), h.TabKind(a)) < std::pair(h.TabPos(b), h.TabKind(b));
  });
  for (int32_t slot : stops) {
    switch (h.TabKind(slot)) {
      case 1:
        Word("tqr");
        break;
      case 2:
        Word("tqc");
        break;
      case 3:
        Word("tqdec");
        break;
      default:
        break;
    }
    WordN("tx", std::min<int64_t>(h.TabPos(slot), kMaxTwips));
  }
}

void TWPRTFWriter::WriteParagraphValues(const TParagraph& p, bool cell) {
  WriteTabStops(p.TabSet);
  WriteNumbering(p);
  static const char* kAlign[4] = {"ql", "qc", "qr", "qj"};
  Word(kAlign[p.Alignment <= 3 ? p.Alignment : 0]);
  if (cell && (p.Flags & pfKeepNext)) Word("wpkeepn");
  if (p.ParId) WordN("wpparid", p.ParId);
  if (p.Flags & pfHidden) Word("wpparhide");
  if (p.Flags & pfNoWordWrap) Word("wpparnowwrap");
  WordN("li", ClampTwips(p.IndentLeft, 0));
  WordN("fi", ClampTwips(p.IndentFirst, -kMaxTwips));
  WordN("ri", ClampTwips(p.IndentRight, 0));
  WordN("sb", ClampTwips(p.SpaceBefore, 0));
  if (p.SpaceBetween) {
    WordN("sl", ClampTwips(p.SpaceBetween, -kMaxTwips));
    if (p.Flags & pfMultSpace) WordN("slmult", 1);
  }
  WordN("sa", ClampTwips(p.SpaceAfter, 0));
  if (p.OutlineLevel) WordN("wplevel", std::clamp(p.OutlineLevel, -1000, 1000));
}

int TWPRTFWriter::WriteParagraphStart() {
  lastAttr_ = TAttr{};
  attrValid_ = false;
  attrPending_ = false;
  pendingAttr_ = TAttr{};
  attrWritten_ = false;
  hiddenWritten_ = false;
  onlyMarkers_ = !par_->Empty();
  for (int32_t i = 0; i < par_->Length() && onlyMarkers_; ++i)
    onlyMarkers_ = (par_->Char(i) == kObjStart || par_->Char(i) == kObjEnd) &&
                   (par_->Attr(i).Style & afsIsObject);
  cursor_ = (From.Par == par_) ? From.Offset : 0;
  if (!whole_ && !rangeGroupOpen_) {
    Raw("{");
    rangeGroupOpen_ = true;
  }
  const TParagraph& p = *par_;
  if (p.IsCell()) {
    WriteCellStart();
    return Pass();
  }
  if (rowOpen_) CloseRow();
  lastTable_ = -1;
  if (p.Flags & pfPageBreak) Word("page");
  Word("pard");
  if (int s = StyleNumberOf(p.StyleNr)) WordN("s", s);
  const TStoreOptions so = Engine->Header().StoreOptions;
  WriteBorder(p.Border, false);
  if (!(so & soNoShadingInformation)) WriteShading(p.ParColor, p.ParShading, false);
  if (p.Flags & pfMergeStart) Word("wpmergestart");
  if (p.Flags & pfMergeEnd) Word("wpmergeend");
  if (p.Flags & pfKeep) Word("keep");
  if (p.Flags & pfKeepNext) Word("keepn");
  if (p.Flags & pfNoParLines) Word("wpnoparlines");
  if (p.Flags & pfProtected) Word("wpparprot");
  WriteParagraphValues(p, false);
  Sp();
  return Pass();
}

int TWPRTFWriter::WriteLineEnd() {
  // With hard line breaks every wrapped line ends as a paragraph.
  if ((Engine->Header().StoreOptions & soHardLineBreaks) && line_ &&
      par_->LineIndex(line_) + 1 < par_->LineCount()) {
    FlushAttr();
    CloseFields();
    Word("par");
    Sp();
  }
  return Pass();
}

int TWPRTFWriter::WriteParagraphEnd() {
  if (par_->Empty()) attrPending_ = false;  // its end's look is given below
  FlushAttr();
  CloseFields();
  // Span markers alone write no text: their look would be taken for the end's.
  const bool onlyMarkers = onlyMarkers_;
  onlyMarkers_ = false;  // markers closed after the end give no look of their own
  if (!attrWritten_ || onlyMarkers) {
    // A paragraph that wrote no text still gives its own attribute, as an empty
    // one does: the reader takes it for the paragraph end.
    TAttr a = par_->EndAttr();
    a.Tag = 0;
    a.Style &= ~(afsIsInsertpoint | afsIsObject | afsHyperLink);
    // Bookmarks still open end after the last paragraph and take this look,
    // which a bookmark never has hidden or automatic.
    if (!hasSuccessor_ && !openPaired_.empty()) a.Style &= ~(afsHidden | afsAutomatic);
    EmitAttr(a);
  }
  const TParagraph& p = *par_;
  if (p.IsCell()) {
    const TWPCell* c = p.Cell.get();
    if (c && !c->CellName.empty()) {
      Raw("{");
      Word("*");
      Word("wpcellname");
      Raw("{");
      TextUtf8(c->CellName, false);
      Raw("}}");
    }
    if (c && !c->CellCommand.empty()) {
      Raw("{");
      Word("*");
      Word("wpcellcom");
      Raw("{");
      TextUtf8(c->CellCommand, false);
      Raw("}}");
    }
    if (c && c->CellFormat) WordN("wpcellfrm", c->CellFormat);
    Word("cell");
    Raw("}");
    cellGroupOpen_ = false;
    if (RowEnds(p)) Word("row");
    Raw("\r\n");
  } else if (hasSuccessor_) {
    if (hiddenWritten_ && !p.Empty()) Word("plain");
    Word("par");
    Raw("\r\n");
  }
  return Pass();
}

}  // namespace lumaro
