// The RTF reader's core: the main loop, groups, text decoding, storing characters
// and paragraphs, and the page values after reading. Property words are in
// WpReader_*.cpp, destinations in WPRtfDestinations*.cpp.
#include "formats/WpReader.h"

#include "formats/WpReader_Internal.h"
#include "model/WPRtfIO.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

using wpreader::Clamp32;

namespace {

// Paragraph flags that belong to one paragraph: cleared for each new one.
constexpr TParFlags kParOnlyFlags = pfKeep | pfKeepNext | pfHidden | pfNoWordWrap | pfProtected |
                                    pfNoParLines | pfMergeStart | pfMergeEnd | pfPageBreak;
constexpr TParFlags kCellFlags = pfCell | pfCellPrev | pfCellNext | pfCellVCenter | pfCellVBottom;

}  // namespace

// No room is reserved in new paragraphs: a paragraph's text reaches it from the pending
// buffer, mostly in one insertion, and is allocated at its size.
TWPRTFReader::TWPRTFReader() = default;
TWPRTFReader::~TWPRTFReader() = default;

void TWPRTFReader::Incomplete(const std::string& why) {
  if (result_ == wpioOK) Fail(wpioIncomplete, why);
}

// ---------------------------------------------------------------------------
// Main loop

int TWPRTFReader::ReadFromStream(TWPStream& stream) {
  if (!Engine) throw EWPEngineModeError(WPLoadStr("meNoEngine"));
  tok_ = std::make_unique<TWPRtfTokenizer>(stream);
  slotUsed_.assign(256, false);
  slotAdded_.assign(256, false);
  colorMap_.assign(256, 0);
  TWPRtfGroupState& s = St();
  s.Attr = CurrentAttr;
  s.Par = ParTemplate;
  s.Par.Flags &= ~(kParOnlyFlags | kCellFlags | pfReformat);
  attrDirty_ = true;
  StartTarget(Engine->Active(), ContinueIn);
  ProgressStart(std::max<int64_t>(0, stream.Size() - stream.Position()));
  try {
    Run();
    FinishRead();
  } catch (const std::bad_alloc&) {
    FlushPending();
    Fail(wpioFailed, "out of memory while reading");
  }
  ProgressStop();
  tok_->Finish();
  return result_;
}

void TWPRTFReader::Run() {
  TWPRtfToken t;
  bool started = false;
  bool textBefore = false;  // bytes before the first "{"
  int64_t nextProgress = 1 << 18;
  while (!stopped_) {
    tok_->Next(t);
    switch (t.kind) {
      case TWPRtfToken::kEnd:
        if (!started && textBefore) Incomplete("the file holds no RTF document");
        // Groups the file leaves open are closed as if their braces were there.
        CloseOpenGroups();
        return;
      case TWPRtfToken::kNul:
        OnNul();
        break;
      case TWPRtfToken::kBadHex:
        OnBadHex();
        break;
      case TWPRtfToken::kGroupOpen:
        started = true;
        OpenGroup();
        break;
      case TWPRtfToken::kGroupClose:
        if (stack_.Depth() == 0) {
          // More groups closed than opened: read on while the rest of the file
          // still belongs to the document.
          if (!RestBelongsToDocument()) return;
          break;
        }
        CloseGroup();
        break;
      case TWPRtfToken::kText:
        if (!started) textBefore = true;
        OnBytes(t.text);
        break;
      case TWPRtfToken::kTab:
        if (!SwallowFallback()) OnChar(U'\t', kWordChar);
        break;
      case TWPRtfToken::kHex:
        OnByte(t.byte, false);
        break;
      case TWPRtfToken::kWord:
        OnWord(t);
        break;
      case TWPRtfToken::kSymbol:
        OnSymbol(t.symbol);
        break;
    }
    if (started && stack_.Depth() == 0 && t.kind == TWPRtfToken::kGroupClose) {
      // The outermost group closed. What follows is no part of the document,
      // unless it closes more groups than it opens: then an extra "}" cut the
      // document short and the text there still belongs to it.
      if (RestBelongsToDocument()) continue;
      return;
    }
    if (tok_->Position() >= nextProgress) {
      ProgressAt(tok_->Position());
      nextProgress = tok_->Position() + (1 << 18);
    }
  }
}

void TWPRTFReader::CloseOpenGroups() {
  // A picture whose data the end cut short is no picture.
  if (St().Dest == rdPicture || St().Dest == rdNalvet) pic_.Truncated = true;
  while (stack_.Depth() > 0) CloseGroup();
}

void TWPRTFReader::OnNul() {
  // A NUL byte is never RTF: bytes of the file were lost there (a damaged disk
  // block, a file cut short and filled up). Reading goes on behind it.
  if (nulAt_ < 0) {
    nulAt_ = tok_->Position() - 1;
    Incomplete("the file holds NUL bytes from byte " + std::to_string(nulAt_) +
               " on, where text may have been");
  }
}

void TWPRTFReader::OnBadHex() {
  // "\'" without two hexadecimal digits: the escape is dropped, the bytes after
  // it are read as they stand. It stands for a fallback character when one is due.
  if (SwallowFallback()) return;
  Repaired("a hexadecimal escape with a bad digit was skipped");
}

bool TWPRTFReader::SwallowFallback() {
  if (fallbackLeft_ <= 0) return false;
  --fallbackLeft_;
  return true;
}

void TWPRTFReader::OnWord(const TWPRtfToken& t) {
  if (fallbackLeft_ > 0) {
    --fallbackLeft_;
    if (t.word == "bin" && t.hasParam && t.param > 0) tok_->ReadRaw(t.param, nullptr, 0);
    return;
  }
  const bool isUnicode = t.word == "u";
  FlushDecoder(isUnicode);
  const TWPRtfKeyword* kw = t.word.empty() ? nullptr : FindRtfKeyword(t.word);
  const bool star = ignorableNext_;
  ignorableNext_ = false;
  if (!kw) {
    if (!star) return;
    if (St().Dest == rdInfo) {
      infoName_ = std::string(t.word);
      BeginDestination(rdInfoText, -1);
    } else if (stack_.Depth() > 0) {
      SkipGroup();
    }
    return;
  }
  const int64_t param = (kw->Forced || !t.hasParam) ? kw->Default : t.param;
  switch (kw->Kind) {
    case TWPRtfKwKind::kChar:
      OnChar(kw->Action, kWordChar);
      break;
    case TWPRtfKwKind::kDestination:
      if (kw->Action == rdSkip) {
        if (stack_.Depth() > 0) SkipGroup();
      } else {
        BeginDestination(kw->Action, static_cast<int32_t>(param));
      }
      break;
    case TWPRtfKwKind::kProperty:
      ApplyProperty(kw->Action, param, t.hasParam);
      break;
    case TWPRtfKwKind::kSymbol:
      switch (kw->Action) {
        case rsFootnoteMark:
          // In the body a footnote mark shows the footnote's number; inside the
          // footnote it is the copy of the anchor and is left out.
          if (St().Dest == rdBody || St().Dest == rdField || St().Dest == rdHeader ||
              St().Dest == rdFooter) {
            for (char c : std::to_string(footnoteCount_ + 1)) StoreChar(static_cast<char32_t>(c));
          }
          break;
        case rsDateField:
          InsertTextField("DATE", "");
          break;
        case rsTimeField:
          InsertTextField("TIME", "");
          break;
        case rsPageField:
          InsertTextField("PAGE", "");
          break;
        default:
          break;
      }
      break;
  }
}

void TWPRTFReader::OnSymbol(char c) {
  if (SwallowFallback()) return;
  FlushDecoder();
  if (c == '*') {
    ignorableNext_ = true;
    return;
  }
  ignorableNext_ = false;
  if (c == '\n') {
    // A backslash before a line end is a paragraph end.
    ApplyProperty(rpPar, 0, false);
    return;
  }
  const TWPRtfKeyword* kw = FindRtfKeyword(std::string_view(&c, 1));
  if (kw && kw->Kind == TWPRtfKwKind::kChar) OnChar(kw->Action, kWordChar);
}

void TWPRTFReader::OpenGroup() {
  FlushDecoder();
  fallbackLeft_ = 0;
  ignorableNext_ = false;
  stack_.Push();
  if (St().Dest == rdStyleSheet && styleSheetDepth_ >= 0 && stack_.Depth() == styleSheetDepth_ + 1)
    StyleEntryStart();
}

void TWPRTFReader::CloseGroup() {
  FlushDecoder();
  fallbackLeft_ = 0;
  ignorableNext_ = false;
  if (!stack_.InOverflow()) {
    if (styleEntryOpen_ && stack_.Depth() == styleSheetDepth_ + 1) StyleEntryEnd();
    if (St().DestOwner) EndDestination(St());
  }
  const bool document = stack_.Depth() == 1;
  if (document) SettleNumberText(target_.Par);
  if (document && target_.Par && (ParagraphEmpty() || OnlySpanMarkers())) {
    // The document group ends: an empty last paragraph, or one of bookmark
    // markers alone, keeps what was given for it.
    target_.Par->SetEndAttrIndex(AttrIndex());
    docClosed_ = true;
  }
  if (stack_.Pop()) {
    AttrChanged();
    // A paragraph that holds nothing yet takes the restored properties.
    if (target_.Par && ParagraphEmpty() && !document) SyncParagraph();
    if (fontTableEnded_) {
      fontTableEnded_ = false;
      SetFont(defaultFont_);
    }
  }
}

void TWPRTFReader::SkipGroup() {
  // The current group is skipped as a whole, without copying any state for the
  // groups inside it.
  St().Dest = rdSkip;
  St().DestOwner = true;
  int64_t depth = 1;
  TWPRtfToken t;
  while (depth > 0) {
    tok_->Next(t);
    switch (t.kind) {
      case TWPRtfToken::kEnd:
        // The file ends inside the skipped group: Run closes the others.
        depth = 0;
        break;
      case TWPRtfToken::kNul:
        OnNul();
        break;
      case TWPRtfToken::kGroupOpen:
        ++depth;
        break;
      case TWPRtfToken::kGroupClose:
        --depth;
        break;
      case TWPRtfToken::kWord:
        if (t.word == "bin" && t.hasParam && t.param > 0) tok_->ReadRaw(t.param, nullptr, 0);
        break;
      default:
        break;
    }
  }
  CloseGroup();
  if (stack_.Depth() == 0 && !RestBelongsToDocument()) stopped_ = true;
}

bool TWPRTFReader::RestBelongsToDocument() {
  // Each look scans the rest of the input: after a few, a file whose braces are
  // this broken is read to its end.
  if (restScans_ >= kMaxRestScans) return true;
  ++restScans_;
  if (tok_->RestAfterDocument() != TWPRtfTokenizer::TRest::kDocument) return false;
  Repaired("an extra closing brace was ignored and the text after it kept");
  return true;
}

// ---------------------------------------------------------------------------
// Text decoding

int TWPRTFReader::CurrentCodePage() const {
  const TWPRtfGroupState& s = stack_.Top();
  if (s.Dest == rdFontTable && fontEntry_.Active) {
    if (fontEntry_.CodePage > 0) return fontEntry_.CodePage;
    if (fontEntry_.Charset >= 0 && fontEntry_.Charset != 1) {
      int cp = CharsetToCodePage(fontEntry_.Charset);
      if (cp >= 0) return cp;
    }
    return ansiCodePage_;
  }
  auto it = fonts_.find(s.RtfFont);
  if (it != fonts_.end() && it->second.CodePage >= 0) return it->second.CodePage;
  return ansiCodePage_;
}

TWPCodePageDecoder& TWPRTFReader::DecoderFor(int codePage) {
  auto& d = decoders_[codePage];
  if (!d) d = std::make_unique<TWPCodePageDecoder>(codePage);
  return *d;
}

void TWPRTFReader::FlushDecoder(bool keepSurrogate) {
  if (pendingDecoder_) {
    TWPCodePageDecoder* d = pendingDecoder_;
    pendingDecoder_ = nullptr;
    decoded_.clear();
    d->Flush(decoded_);
    const std::u32string chars = decoded_;
    for (char32_t c : chars) OnChar(c, kEscaped);
  }
  if (highSurrogate_ && !keepSurrogate) {
    highSurrogate_ = 0;
    OnChar(kReplacementChar, kEscaped);
  }
}

void TWPRTFReader::OnBytes(std::string_view bytes) {
  const uint16_t d = St().Dest;
  if (d == rdPicture || d == rdNalvet) {
    PictureData(bytes);
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (d == rdBody && fallbackLeft_ == 0 && !pendingDecoder_ && !highSurrogate_ &&
        b - 0x20u < 0x5Fu) {
      // Most text is printable ASCII in the body: such a run is stored in one step.
      size_t j = i + 1;
      while (j < bytes.size() && static_cast<uint8_t>(bytes[j]) - 0x20u < 0x5Fu) ++j;
      StoreAscii(bytes.substr(i, j - i));
      i = j - 1;
      continue;
    }
    if (fallbackLeft_ > 0) {
      --fallbackLeft_;
      continue;
    }
    if (b < 0x80 && !pendingDecoder_ && !highSurrogate_) {
      OnChar(b, kLiteral);
      continue;
    }
    OnByte(b, true);
  }
}

void TWPRTFReader::OnByte(uint8_t b, bool literal) {
  const uint16_t d = St().Dest;
  if (d == rdPicture || d == rdNalvet) {
    if (pic_.Data.size() < kMaxPictureBytes)
      pic_.Data.push_back(static_cast<char>(b));
    else
      pic_.TooLarge = true;
    return;
  }
  if (!literal && SwallowFallback()) return;
  if (highSurrogate_) FlushDecoder();
  const int cp = CurrentCodePage();
  if ((cp == 1252 || cp == kSymbolCodePage) && !pendingDecoder_) {
    OnChar(Cp1252ToUnicode(b), literal ? kLiteral : kEscaped);
    return;
  }
  TWPCodePageDecoder& dec = DecoderFor(cp);
  if (pendingDecoder_ && pendingDecoder_ != &dec) FlushDecoder();
  decoded_.clear();
  dec.Feed(b, decoded_);
  pendingDecoder_ = dec.HasPending() ? &dec : nullptr;
  const std::u32string chars = decoded_;
  for (char32_t c : chars) OnChar(c, literal && c < 0x80 ? kLiteral : kEscaped);
}

void TWPRTFReader::OnUnicode(int64_t value) {
  if (value < 0) value += 65536;
  char32_t c = value < 0 || value > 0x10FFFF ? kReplacementChar : static_cast<char32_t>(value);
  const int32_t skip = St().UnicodeSkip;
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (highSurrogate_) OnChar(kReplacementChar, kEscaped);
    highSurrogate_ = c;
    fallbackLeft_ = skip;
    return;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    c = highSurrogate_ ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00)
                       : kReplacementChar;
    highSurrogate_ = 0;
  } else if (highSurrogate_) {
    highSurrogate_ = 0;
    OnChar(kReplacementChar, kEscaped);
  }
  // Text in a symbol font: characters of the private area F000..F0FF stand for
  // the byte.
  const uint16_t d = St().Dest;
  if (c >= 0xF000 && c <= 0xF0FF &&
      (d == rdBody || d == rdHeader || d == rdFooter || d == rdField)) {
    auto it = fonts_.find(St().RtfFont);
    if (it != fonts_.end() && it->second.Symbol)
      c = Cp1252ToUnicode(static_cast<uint8_t>(c & 0xFF));
  }
  OnChar(c, kEscaped);
  fallbackLeft_ = skip;
}

void TWPRTFReader::OnChar(char32_t c, int origin) {
  switch (St().Dest) {
    case rdBody:
    case rdHeader:
    case rdFooter:
    case rdField:
    case rdNumberText:
      // Decoded line ends are no text: \line and \par make those.
      if (c == U'\r' || (c == U'\n' && origin != kWordChar)) return;
      StoreChar(c);
      return;
    default:
      DestinationChar(c, origin);
      return;
  }
}

// ---------------------------------------------------------------------------
// Storing

uint32_t TWPRTFReader::AttrIndex() {
  if (attrDirty_) {
    attrIndex_ = InternAttr(St().Attr);
    attrDirty_ = false;
  }
  return attrIndex_;
}

void TWPRTFReader::FlushPending() {
  if (pending_.empty() || !target_.Par) return;
  target_.Par->Insert(target_.Par->Length(), pending_, pendingAttrs_.data());
  pending_.clear();
  pendingAttrs_.clear();
}

void TWPRTFReader::StoreRaw(char32_t c, uint32_t attrIndex) {
  if (!target_.Par) return;
  pending_.push_back(c);
  pendingAttrs_.push_back(attrIndex);
  afterNalvet_ = false;
  if (!savedTargets_.empty()) hfStoredText_ = true;
}

void TWPRTFReader::StoreAscii(std::string_view run) {
  if (St().SkipNumberText) return;
  lastStoredSize_ = St().Attr.Size;
  if (!target_.Par) return;
  const uint32_t index = AttrIndex();
  pending_.append(run.begin(), run.end());
  pendingAttrs_.insert(pendingAttrs_.end(), run.size(), index);
  afterNalvet_ = false;
  if (!savedTargets_.empty()) hfStoredText_ = true;
}

void TWPRTFReader::StoreChar(char32_t c) {
  // NUL and CR are never text. Codes 1..3 stay plain characters: only objects
  // make object markers.
  if (c == 0 || c == U'\r') return;
  if (St().SkipNumberText) return;
  if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementChar;
  lastStoredSize_ = St().Attr.Size;
  if (!fields_.empty() && St().Dest == rdField && fields_.back().Evaluated) {
    TField& f = fields_.back();
    TAttr a = St().Attr;
    if (f.Inst.Kind == TWPRtfFieldKind::kHyperlink && f.ResultCount == 0 && linkEndPar_ &&
        linkEndPar_ == target_.Par && linkEndAt_ == target_.Par->Length() + pending_.size()) {
      TAttr h = a;
      h.Style = (h.Style | afsHidden) &
                ~(afsHyperLink | afsIsInsertpoint | afsAutomatic | afsIsObject | afsIsFootnote);
      h.Tag = 0;
      const uint32_t idx = InternAttr(h);
      for (char32_t t : linkEndText_) StoreRaw(t, idx);
    }
    linkEndPar_ = nullptr;
    bool store = true;
    FieldResultChar(f, c, a, store);
    if (store) StoreRaw(c, InternAttr(a));
    return;
  }
  StoreRaw(c, AttrIndex());
}

void TWPRTFReader::StoreObjectChar(char32_t marker, const TAttr& attr) {
  FlushPending();
  if (!target_.Par) return;
  target_.Par->Insert(target_.Par->Length(), std::u32string_view(&marker, 1), InternAttr(attr));
}

bool TWPRTFReader::ParagraphEmpty() const {
  return pending_.empty() && (!target_.Par || target_.Par->Empty());
}

bool TWPRTFReader::OnlySpanMarkers() const {
  const TParagraph* p = target_.Par;
  if (!pending_.empty() || !p) return false;
  for (int32_t i = 0; i < p->Length(); ++i)
    if ((p->Char(i) != kObjStart && p->Char(i) != kObjEnd) || !(p->Attr(i).Style & afsIsObject))
      return false;
  return true;
}

void TWPRTFReader::CopyTemplate(TParagraph* p) const {
  const TWPParFormat& t = stack_.Top().Par;
  const TParFlags keep = p->Flags & (kCellFlags | pfPageBreak | pfReformat);
  p->SetFormat(t);
  p->Flags = (t.Flags & ~(kCellFlags | pfReformat)) | keep | pfReformat;
}

void TWPRTFReader::SyncParagraph() {
  if (target_.Par && (St().Dest == rdBody || St().Dest == rdHeader || St().Dest == rdFooter ||
                      St().Dest == rdField || St().Dest == rdGroup))
    CopyTemplate(target_.Par);
}

void TWPRTFReader::StartTarget(TWPParagraphChain& chain, TParagraph* continueIn) {
  FlushPending();
  TParagraph* p;
  if (continueIn) {
    p = continueIn;
    p->Erase(0, p->Length());
    p->ResetLines();
    p->Flags &= ~(kCellFlags | pfPageBreak);
    p->Cell.reset();
  } else {
    p = chain.Append(Engine->CreateParagraph());
  }
  target_ = TTarget{&chain, p, false};
  CopyTemplate(p);
  p->SetEndAttrIndex(AttrIndex());
}

void TWPRTFReader::EndParagraph(int how) {
  const uint16_t d = St().Dest;
  if (d == rdFootnote) {
    DestinationChar(U'\n', kWordChar);
    return;
  }
  if (d != rdBody && d != rdHeader && d != rdFooter && d != rdField) return;
  if (!target_.Par) return;
  // Inside a table row a paragraph end is a line break: a cell is one paragraph.
  // A nested row is one line, so in its cells it is a blank.
  if (how != 2 && St().InTable) {
    StoreChar(NestedInCell() ? U' ' : 10);
    return;
  }
  FlushPending();
  TParagraph* p = target_.Par;
  if (how == 1 && p->Empty()) {
    p->Flags |= pfPageBreak;
    return;
  }
  if (how != 2) CopyTemplate(p);
  SettleNumberText(p);
  if (how != 2) {
    FinishNested(p, 0);
    CloseRow();
    outerRowOpen_ = false;
    nestMode_ = kNestUndecided;
    lastCell_ = nullptr;
    cellIndex_ = 0;
    usedShare_ = 0;
    tableNr_ = 0;
    pendingTable_ = TPendingTable{};
  }
  p->SetEndAttrIndex(AttrIndex());
  p->Shrink();
  St().Par.Flags &= ~kParOnlyFlags;
  St().TabsGiven = false;
  auto np = Engine->CreateParagraph();
  np->SetFormat(St().Par);
  np->Flags = (St().Par.Flags & ~kCellFlags) | pfReformat | (how == 1 ? pfPageBreak : 0);
  np->SetEndAttrIndex(AttrIndex());
  target_.Par = target_.Chain->InsertAfter(p, std::move(np));
  target_.CreatedByCell = how == 2;
  afterNalvet_ = false;
}

void TWPRTFReader::SettleNumberText(TParagraph* p) {
  if (!p || numberText_.Par != p) return;
  FlushPending();
  const TNumberText n = numberText_;
  numberText_ = TNumberText{};
  if (p->NumberStyle == 0 || n.Length <= 0 || n.Start + n.Length > p->Length()) return;
  p->Erase(n.Start, n.Length);
}

TTextObj* TWPRTFReader::PlaceObject(std::shared_ptr<TWPObject> object) {
  if (!object || !target_.Par) return nullptr;
  object->SetOwnerDocument(Engine);
  TTextObj* ref = Engine->ObjectRefs.AddForObject(std::move(object));
  TAttr a = St().Attr;
  a.Style &= ~(afsIsInsertpoint | afsIsFootnote | afsBookmark | afsHyperLink);
  a.Style |= afsIsObject;
  a.Tag = ref->Id;
  StoreObjectChar(kObjSingle, a);
  if (!fields_.empty()) fields_.back().ObjectMade = true;
  return ref;
}

int32_t TWPRTFReader::InsertPointNamed(const std::string& name) {
  if (insertPoints_.empty())
    for (int32_t i = 0; i < Engine->Insertpoints.Count(); ++i) {
      auto* ip = static_cast<TWPInsertpointItem*>(Engine->Insertpoints.Item(i));
      insertPoints_.try_emplace(ip->Name, ip->Id);
    }
  auto it = insertPoints_.find(name);
  if (it != insertPoints_.end() && Engine->Insertpoints.Find(it->second)) return it->second;
  auto* ip = static_cast<TWPInsertpointItem*>(Engine->Insertpoints.Add());
  ip->Name = name;
  insertPoints_[name] = ip->Id;
  return ip->Id;
}

// ---------------------------------------------------------------------------
// After reading

int32_t TWPRTFReader::TextWidth() const {
  const TTextHeader& h = Engine->Header();
  const int64_t w = paperW_ > 0 ? paperW_ : h.LayoutWidth();
  const int64_t l = margL_ >= 0 ? margL_ : h.LeftMargin();
  const int64_t r = margR_ >= 0 ? margR_ : h.RightMargin();
  return Clamp32(w - l - r, 0, kMaxTwips);
}

void TWPRTFReader::WritePageValues() {
  TTextHeader& h = Engine->Header();
  const TLoadOptions opts = h.LoadOptions;
  if (opts & loIgnorePageSize) return;
  h.BeginUpdate();
  const bool paperOk = paperW_ > 0 && paperH_ > 0 && paperW_ <= kMaxTwips && paperH_ <= kMaxTwips;
  if (paperOk || landscape_) {
    // The RTF page is the page as laid out: in landscape its width is the long side.
    const int64_t lw = paperOk ? paperW_ : h.LayoutWidth();
    const int64_t lh = paperOk ? paperH_ : h.LayoutHeight();
    h.SetLandscape(false);
    h.SetPageWidth(static_cast<int32_t>(landscape_ ? lh : lw));
    h.SetPageHeight(static_cast<int32_t>(landscape_ ? lw : lh));
    h.SetLandscape(landscape_);
  }
  if (!(opts & loIgnorePageMargins)) {
    const int64_t w = h.LayoutWidth(), ht = h.LayoutHeight();
    // Margins of 0 are margins; negative ones and margins wider than the page
    // are not taken.
    const int64_t l = margL_ >= 0 ? margL_ : h.LeftMargin(),
                  r = margR_ >= 0 ? margR_ : h.RightMargin();
    const int64_t t = margT_ >= 0 ? margT_ : h.TopMargin(),
                  b = margB_ >= 0 ? margB_ : h.BottomMargin();
    if ((margL_ >= 0 || margR_ >= 0) && l + r < w) {
      h.SetLeftMargin(static_cast<int32_t>(l));
      h.SetRightMargin(static_cast<int32_t>(r));
    }
    if ((margT_ >= 0 || margB_ >= 0) && t + b < ht) {
      h.SetTopMargin(static_cast<int32_t>(t));
      h.SetBottomMargin(static_cast<int32_t>(b));
    }
    if (margH_ > 0 && margH_ < ht) h.SetMarginHeader(static_cast<int32_t>(margH_));
    if (margF_ > 0 && margF_ < ht) h.SetMarginFooter(static_cast<int32_t>(margF_));
    if (mirror_) h.SetMarginMirror(true);
  }
  h.EndUpdate();
}

}  // namespace lumaro
