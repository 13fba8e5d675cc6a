// The RTF reader's core: the main loop, groups, text decoding, storing
// characters and paragraphs, and the character, paragraph, table, section and
// picture properties. The structured groups are in WPRtfDestinations.cpp.
#include "formats/WpReader.h"

#include <algorithm>
#include <climits>

#include "model/WPRtfIO.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

// Paragraph flags that belong to one paragraph: cleared for each new one.
constexpr TParFlags kParOnlyFlags = pfKeep | pfKeepNext | pfHidden | pfNoWordWrap | pfProtected |
                                    pfNoParLines | pfMergeStart | pfMergeEnd | pfPageBreak;
constexpr TParFlags kCellFlags = pfCell | pfCellPrev | pfCellNext | pfCellVCenter | pfCellVBottom;

int32_t Clamp32(int64_t v, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) {
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

}  // namespace

TWPRTFReader::TWPRTFReader() {
  InitialCapacity = 400;
}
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
  target_.Par->Insert(target_.Par->Length(), pending_, pendingAttr_);
  pending_.clear();
}

void TWPRTFReader::StoreRaw(char32_t c, uint32_t attrIndex) {
  if (!target_.Par) return;
  if (attrIndex != pendingAttr_ && !pending_.empty()) FlushPending();
  pendingAttr_ = attrIndex;
  pending_.push_back(c);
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
    auto np = Engine->CreateParagraph();
    np->Reserve(static_cast<size_t>(InitialCapacity));
    p = chain.Append(std::move(np));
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
  np->Reserve(static_cast<size_t>(InitialCapacity));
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
// Properties

void TWPRTFReader::MarkStyleKey(int charKey, int parKey) {
  if (!styleEntryOpen_) return;
  if (charKey >= 0) styleEntry_.CharMask |= static_cast<uint8_t>(1u << charKey);
  if (parKey >= 0) styleEntry_.ParMask |= 1u << parKey;
}

uint8_t TWPRTFReader::MapColor(int64_t n) const {
  if (n < 0 || n > 255) return 0;
  if (!colorTableSeen_) return static_cast<uint8_t>(n);
  return colorMap_[static_cast<size_t>(n)];
}

bool TWPRTFReader::IsEmptyShading(uint8_t c) const {
  if (c == 0) return true;
  const TWPColorEntry& e = Engine->Header().ColorEntry(c);
  return e.R == 255 && e.G == 255 && e.B == 255;
}

void TWPRTFReader::SetFont(int64_t rtfNumber) {
  TWPRtfGroupState& s = St();
  s.RtfFont = rtfNumber;
  auto it = fonts_.find(rtfNumber);
  if (it == fonts_.end()) it = fonts_.find(defaultFont_);
  const int index = it != fonts_.end() ? it->second.DocIndex : s.Attr.Font;
  if (index >= 0 && index < 256) slotUsed_[static_cast<size_t>(index)] = true;
  if (Engine->Header().LoadOptions & loIgnoreFonts) return;
  s.Attr.Font = static_cast<uint8_t>(index);
  AttrChanged();
}

void TWPRTFReader::ApplyProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  switch (prop) {
    case rpUnicode:
      OnUnicode(param);
      return;
    case rpUnicodeSkip:
      s.UnicodeSkip = Clamp32(param, 0, 16);
      return;
    case rpAnsiCodePage:
      if (param > 0 && param < 100000) ansiCodePage_ = static_cast<int>(param);
      return;
    case rpCharsetAnsi:
      ansiCodePage_ = 1252;
      return;
    case rpCharsetMac:
      ansiCodePage_ = 10000;
      return;
    case rpCharsetPc:
      ansiCodePage_ = 437;
      return;
    case rpCharsetPca:
      ansiCodePage_ = 850;
      return;
    case rpDefaultFont:
      defaultFont_ = param;
      return;
    case rpFontCharset:
      if (s.Dest == rdFontTable && fontEntry_.Active) fontEntry_.Charset = Clamp32(param, 0, 255);
      return;
    case rpFontCodePage:
      if (s.Dest == rdFontTable && fontEntry_.Active && param > 0 && param < 100000)
        fontEntry_.CodePage = static_cast<int>(param);
      return;
    case rpFontFamily:
      if (s.Dest == rdFontTable && fontEntry_.Active) fontEntry_.Family = static_cast<int>(param);
      return;
    case rpRed:
      red_ = Clamp32(param, 0, 255);
      return;
    case rpGreen:
      green_ = Clamp32(param, 0, 255);
      return;
    case rpBlue:
      blue_ = Clamp32(param, 0, 255);
      return;
    case rpBin: {
      // Raw bytes: picture data, or dropped. Memory grows only with bytes read.
      const int64_t n = std::max<int64_t>(0, param);
      if (s.Dest == rdPicture || s.Dest == rdNalvet) {
        const size_t room = kMaxPictureBytes > pic_.Data.size() ? kMaxPictureBytes : 0;
        if (tok_->ReadRaw(n, &pic_.Data, room) < n) Incomplete("the file ends inside binary data");
        if (pic_.Data.size() >= kMaxPictureBytes && n > 0) pic_.TooLarge = true;
      } else if (tok_->ReadRaw(n, nullptr, 0) < n) {
        Incomplete("the file ends inside binary data");
      }
      return;
    }
    case rpPropType:
      propType_ = Clamp32(param, 0, 1000);
      return;
    case rpCharStyle:
      if (styleEntryOpen_) {
        styleEntry_.Kind = TWPRtfStyleKind::kCharacter;
        styleEntry_.Number = Clamp32(param, 0);
      }
      return;
    case rpBasedOn:
      if (styleEntryOpen_) styleEntry_.BasedOn = Clamp32(param, -1);
      return;
    case rpNextStyle:
      if (styleEntryOpen_) styleEntry_.Next = Clamp32(param, -1);
      return;
    case rpStyleNoEffect:
    case rpNoEffect:
      return;
    default:
      break;
  }
  if (prop <= rpNumberText) {
    ApplyCharProperty(prop, param, hasParam);
    return;
  }
  if (prop >= rpInTable && prop <= rpTableRight) {
    ApplyTableProperty(prop, param, hasParam);
    return;
  }
  if (prop >= rpPaperWidth && prop <= rpFootnoteNumber) {
    switch (prop) {
      case rpPaperWidth:
        paperW_ = param;
        break;
      case rpPaperHeight:
        paperH_ = param;
        break;
      case rpMarginLeft:
        margL_ = param;
        break;
      case rpMarginRight:
        margR_ = param;
        break;
      case rpMarginTop:
        margT_ = param;
        break;
      case rpMarginBottom:
        margB_ = param;
        break;
      case rpMarginHeader:
        margH_ = param;
        break;
      case rpMarginFooter:
        margF_ = param;
        break;
      case rpLandscape:
        landscape_ = true;
        break;
      case rpFacingPages:
        facingPages_ = true;
        break;
      case rpTitlePage:
        titlePage_ = true;
        break;
      case rpMarginMirror:
        mirror_ = true;
        break;
      case rpSpecialHeaderFooter:
        specialHF_ = true;
        break;
      default:
        break;
    }
    pageGiven_ = true;
    return;
  }
  if (prop >= rpPicKind && prop <= rpRelY) {
    ApplyPictureProperty(prop, param);
    return;
  }
  if (prop >= rpPnLevel && prop <= rpListLevelNr) {
    ApplyNumberingProperty(prop, param, hasParam);
    return;
  }
  ApplyParProperty(prop, param, hasParam);
}

void TWPRTFReader::ApplyCharProperty(uint16_t prop, int64_t param, bool hasParam) {
  TAttr& a = St().Attr;
  const bool on = param != 0;
  auto setBit = [&](WrtStyle bit) {
    if (on)
      a.Style |= bit;
    else
      a.Style &= ~bit;
  };
  switch (prop) {
    case rpPlain: {
      a = TAttr{};
      St().SkipNumberText = false;
      SetFont(defaultFont_);
      break;
    }
    case rpBold:
      setBit(afsBold);
      MarkStyleKey(0, -1);
      break;
    case rpItalic:
      setBit(afsItalic);
      MarkStyleKey(1, -1);
      break;
    case rpUnderline:
      setBit(afsUnderline);
      MarkStyleKey(2, -1);
      break;
    case rpUnderlineNone:
      a.Style &= ~afsUnderline;
      MarkStyleKey(2, -1);
      break;
    case rpHyperlink:
      setBit(afsHyperLink);
      break;
    case rpStrike:
      setBit(afsStrikeOut);
      break;
    case rpHidden:
      setBit(afsHidden);
      break;
    case rpProtected:
      setBit(afsProtected);
      break;
    case rpSuper:
      setBit(afsSuper);
      if (on) a.Style &= ~afsSub;
      break;
    case rpSub:
      setBit(afsSub);
      if (on) a.Style &= ~afsSuper;
      break;
    case rpNoSuperSub:
      a.Style &= ~(afsSuper | afsSub);
      break;
    case rpUp:
    case rpDown:
      if (prop == rpUp) {
        setBit(afsSuper);
        if (on) a.Style &= ~afsSub;
      } else {
        setBit(afsSub);
        if (on) a.Style &= ~afsSuper;
      }
      if (on && lastStoredSize_) a.Size = lastStoredSize_;
      break;
    case rpFont:
      if (St().Dest == rdFontTable) {
        FontEntryStart(param);
        return;
      }
      if (St().Dest == rdListLevel || St().Dest == rdPn || St().Dest == rdPnSecLvl) {
        // The font of a number definition.
        auto it = fonts_.find(param);
        if (it != fonts_.end()) {
          pn_.Font = Engine->Header().Font(it->second.DocIndex).Name;
          slotUsed_[static_cast<size_t>(it->second.DocIndex)] = true;
        }
        return;
      }
      SetFont(param);
      MarkStyleKey(3, -1);
      return;
    case rpFontSize:
      if (St().Dest == rdListLevel) {
        pn_.Size = Clamp32(param / 2, 0, 255);
        return;
      }
      if (!(Engine->Header().LoadOptions & loIgnoreFontSize))
        a.Size = param / 2 <= 0 ? 10 : static_cast<uint8_t>(std::min<int64_t>(param / 2, 255));
      MarkStyleKey(4, -1);
      break;
    case rpColor:
      if (Engine->WideColors)
        a.Color = MapColor(param);
      else
        a.Color = static_cast<uint8_t>((a.Color & 0xF0) | (MapColor(param) & 0x0F));
      MarkStyleKey(5, -1);
      break;
    case rpBackColor:
      if (Engine->WideColors)
        a.BGColor = MapColor(param);
      else
        a.Color = static_cast<uint8_t>((a.Color & 0x0F) | ((MapColor(param) & 0x0F) << 4));
      MarkStyleKey(6, -1);
      break;
    case rpInsertPoint:
      if (hasParam) {
        const int32_t id = InsertPointNamed("TAG" + std::to_string(param));
        TAttr m = a;
        m.Style = (m.Style | afsIsInsertpoint) & ~afsAutomatic;
        m.Tag = id;
        StoreRaw(U'\u00AB', InternAttr(m));
      } else {
        a.Style &= ~afsIsInsertpoint;
      }
      break;
    case rpAutomatic:
      if (on) {
        a.Style = (a.Style | afsAutomatic) & ~afsIsInsertpoint;
      } else {
        a.Style &= ~afsAutomatic;
        a.Tag = 0;
      }
      break;
    case rpRawRtf:
      if (on) {
        // Raw RTF code: the bytes up to "\wprtf0" are text as they are.
        static constexpr std::string_view kEnd = "\\wprtf0";
        std::string raw;
        TWPRtfToken t;
        bool found = false;
        for (;;) {
          std::string chunk;
          if (tok_->ReadRaw(1, &chunk, 1) < 1) break;
          raw += chunk;
          if (raw.size() >= kEnd.size() &&
              raw.compare(raw.size() - kEnd.size(), kEnd.size(), kEnd) == 0) {
            raw.resize(raw.size() - kEnd.size());
            tok_->SkipBlank();
            found = true;
            break;
          }
          if (raw.size() > (64u << 20)) break;
        }
        if (!found) Repaired("raw RTF code that \\wprtf0 never ended was kept as text");
        TAttr r = a;
        r.Style |= afsIsRTFCode;
        const uint32_t idx = InternAttr(r);
        for (unsigned char c : raw)
          if (c != '\r' && c != '\n' && c != 0) StoreRaw(Cp1252ToUnicode(c), idx);
        a.Style &= ~afsIsRTFCode;
      } else {
        a.Style &= ~afsIsRTFCode;
      }
      break;
    case rpNumberText:
      St().SkipNumberText = true;
      break;
    default:
      break;
  }
  AttrChanged();
}

TWPBorder* TWPRTFReader::BorderTarget() {
  const int16_t cell = St().BorderCell;
  if (cell == -2) return nullptr;
  if (cell >= 0) return &RowDefTarget().Pending().Border;
  return &St().Par.Border;
}

void TWPRTFReader::ApplyBorder(int64_t kind) {
  constexpr uint8_t kSides[5] = {0, brdTop, brdLeft, brdBottom, brdRight};
  constexpr uint8_t kAllSides = brdTop | brdLeft | brdBottom | brdRight;
  if (kind == 0 || (kind >= 1 && kind <= 4)) St().BorderCell = -1;
  TWPBorder* b = BorderTarget();
  if (!b) return;
  switch (kind) {
    case 0:
      b->Lines |= brdPresent | brdBox | kAllSides;
      St().BorderSide = 0;
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      b->Lines |= brdPresent | kSides[kind];
      St().BorderSide = static_cast<uint8_t>(kind);
      break;
    case 5:
      b->Lines |= brdDouble;
      break;
    case 6:
      b->Kind |= 1;
      break;
    case 9:
      b->Kind |= 1u << 6;
      break;
    case 10:
      b->Kind |= 2;
      break;
    case 11: {
      const uint8_t side = St().BorderSide;
      if (side >= 1 && side <= 4)
        b->Lines &= static_cast<uint8_t>(~kSides[side]);
      else
        b->Lines &= static_cast<uint8_t>(~(kAllSides | brdBox));
      if (!(b->Lines & (kAllSides | brdBox))) b->Lines &= static_cast<uint8_t>(~brdPresent);
      break;
    }
    case 12:
      b->Kind |= 4;
      break;
    default:
      break;
  }
  MarkStyleKey(-1, eaBrdLines);
}

void TWPRTFReader::ApplyParProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  TWPParFormat& p = s.Par;
  const bool on = param != 0;
  auto flag = [&](TParFlags f, bool set) {
    if (set)
      p.Flags |= f;
    else
      p.Flags &= ~f;
  };
  switch (prop) {
    case rpPard: {
      // Paragraph flags stay (a paragraph end clears them); the identifier and
      // the outline level start again like every other value.
      const TParFlags keep = p.Flags & ~pfMultSpace;
      p = TWPParFormat{};
      p.Flags = keep;
      s.InTable = false;
      s.TableLevel = 0;
      s.TabsGiven = false;
      s.TabKind = 0;
      s.BorderSide = 0;
      s.BorderCell = -1;
      s.ShadingGiven = s.ShadingColorGiven = false;
      s.ListOverride = 0;
      s.ListLevel = -1;
      // A paragraph the last \cell opened becomes a paragraph of its own.
      target_.CreatedByCell = false;
      break;
    }
    case rpIndentLeft:
      p.IndentLeft = Clamp32(param, 0, kMaxTwips);
      MarkStyleKey(-1, eaIndentLeft);
      break;
    case rpIndentRight:
      p.IndentRight = Clamp32(param, -kMaxTwips, kMaxTwips);
      MarkStyleKey(-1, eaIndentRight);
      break;
    case rpIndentFirst:
      p.IndentFirst = Clamp32(param, -kMaxTwips, kMaxTwips);
      MarkStyleKey(-1, eaIndentFirst);
      break;
    case rpSpaceBefore:
      p.SpaceBefore = Clamp32(param, 0, kMaxTwips);
      MarkStyleKey(-1, eaSpaceBefore);
      break;
    case rpSpaceAfter:
      p.SpaceAfter = Clamp32(param, 0, kMaxTwips);
      MarkStyleKey(-1, eaSpaceAfter);
      break;
    case rpLineSpacing:
      p.SpaceBetween = Clamp32(param, -kMaxTwips, kMaxTwips);
      p.Flags &= ~pfMultSpace;
      MarkStyleKey(-1, eaSpaceBetween);
      break;
    case rpLineMultiple:
      flag(pfMultSpace, on);
      MarkStyleKey(-1, eaMultSpaceBetween);
      break;
    case rpAlign:
      p.Alignment = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 3));
      MarkStyleKey(-1, eaAlign);
      break;
    case rpKeepNext:
      flag(pfKeepNext, true);
      MarkStyleKey(-1, eaKeepWithNext);
      break;
    case rpKeep:
      if (!s.InTable) flag(pfKeep, true);
      MarkStyleKey(-1, eaKeepTogther);
      break;
    case rpTabKind:
      s.TabKind = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 3));
      break;
    case rpTabPos: {
      if (!s.TabsGiven) {
        p.TabSet = TWPTabSet{};
        s.TabsGiven = true;
      }
      if (param > 0 && param <= kMaxTwips) {
        TTextHeader& h = Engine->Header();
        h.NoTabRounding = true;
        const int slot = h.AddTab(static_cast<int32_t>(param), s.TabKind);
        h.NoTabRounding = false;
        p.TabSet.Add(slot);
      }
      s.TabKind = 0;
      MarkStyleKey(-1, eaTabs);
      break;
    }
    case rpDefaultTab:
      if (param > 0 && param <= kMaxTwips &&
          !(Engine->Header().LoadOptions & loIgnoreDefaultTabstop))
        Engine->Header().SetDefaultTabstop(static_cast<int32_t>(param));
      return;
    case rpBorder:
      ApplyBorder(param);
      break;
    case rpBorderWidth:
      if (TWPBorder* b = BorderTarget())
        b->Width = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 255));
      MarkStyleKey(-1, eaBrdWidth);
      break;
    case rpBorderSpace:
      if (TWPBorder* b = BorderTarget())
        b->Space = static_cast<uint8_t>(std::clamp<int64_t>(param / 20, 0, 255));
      MarkStyleKey(-1, eaBrdSpace);
      break;
    case rpBorderColor:
      if (TWPBorder* b = BorderTarget()) {
        const uint8_t c = MapColor(param);
        switch (s.BorderSide) {
          case 1:
            b->ColorTop = c;
            break;
          case 2:
            b->ColorLeft = c;
            break;
          case 3:
            b->ColorBottom = c;
            break;
          case 4:
            b->ColorRight = c;
            break;
          default:
            b->ColorTop = b->ColorLeft = b->ColorBottom = b->ColorRight = c;
            break;
        }
      }
      MarkStyleKey(-1, eaBrdColor);
      break;
    case rpBorderBetween:
      return;
    case rpShading:
      p.ParShading = static_cast<uint8_t>(std::clamp<int64_t>(100 - param / 100, 0, 100));
      s.ShadingGiven = true;
      MarkStyleKey(-1, eaShading);
      break;
    case rpShadingBack:
    case rpShadingFore: {
      const uint8_t c = MapColor(param);
      // The background colour wins over a pattern colour; the first real colour
      // given wins over white and automatic.
      const bool back = prop == rpShadingBack;
      if (back ? (!s.ShadingColorGiven || IsEmptyShading(p.ParColor))
               : (!s.ShadingColorGiven && IsEmptyShading(p.ParColor))) {
        p.ParColor = c;
        if (!s.ShadingGiven) p.ParShading = 100;
      }
      if (back) s.ShadingColorGiven = true;
      MarkStyleKey(-1, eaColor);
      break;
    }
    case rpStyle:
      if (styleEntryOpen_) {
        styleEntry_.Kind = TWPRtfStyleKind::kParagraph;
        styleEntry_.Number = Clamp32(param, 0);
        return;
      }
      p.StyleNr = Clamp32(param, 0);
      break;
    case rpPar:
      EndParagraph(0);
      return;
    case rpPage:
    case rpSect:
      EndParagraph(1);
      return;
    case rpPageBreakBefore:
      flag(pfPageBreak, on);
      break;
    case rpParId:
      p.ParId = Clamp32(param);
      break;
    case rpNumberStyleNr:
      if (s.Dest == rdPn) {
        pn_.Id = Clamp32(param, 0);  // the writer's number for the style
        return;
      }
      p.NumberStyle = Clamp32(param);
      break;
    case rpOutlineLevel:
      p.OutlineLevel = Clamp32(param, -1000, 1000);
      break;
    case rpParHidden:
      flag(pfHidden, on);
      break;
    case rpParNoWrap:
      flag(pfNoWordWrap, on);
      break;
    case rpParFlag:
      switch (param) {
        case 1:
          flag(pfNoParLines, true);
          break;
        case 2:
          flag(pfProtected, true);
          break;
        case 3:
          flag(pfMergeStart, true);
          break;
        case 4:
          flag(pfMergeEnd, true);
          break;
        default:
          break;
      }
      break;
    case rpToc:
    case rpFormatted:
    case rpLineWidth:
    case rpLinePage:
    default:
      return;
  }
  SyncParagraph();
}

void TWPRTFReader::ApplyTableProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  switch (prop) {
    case rpInTable:
      s.InTable = param != 0;
      s.TableLevel = param != 0 ? std::max<uint8_t>(s.TableLevel, 1) : 0;
      return;
    case rpTableLevel:
      s.InTable = param >= 1;
      s.TableLevel = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 255));
      return;
    case rpCell:
      // Other programs fill nested rows that are short of cells with \cell.
      if (s.TableLevel >= 2 && nestMode_ == kNestInCell)
        NestCell();
      else
        EndCell();
      return;
    case rpRow:
      EndRow();
      return;
    case rpNestCell:
      NestCell();
      return;
    case rpNestRow:
      NestRow();
      return;
    case rpNestTableProps:
      s.NestProps = true;
      return;
    case rpRowDefault: {
      TWPRtfRowDef& def = RowDefTarget();
      if (&def == &row_ && !s.NestProps && s.TableLevel < 2) outerRowOpen_ = true;
      def.Clear();
      s.InTable = true;
      s.BorderCell = -1;
      return;
    }
    case rpCellX:
      RowDefTarget().AddEdge(param);
      s.BorderCell = -1;
      return;
    case rpCellShare:
      RowDefTarget().Pending().Share = Clamp32(param, 0, 255);
      return;
    case rpCellSpan:
      RowDefTarget().Pending().Span = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 255));
      return;
    case rpCellMerge:
      RowDefTarget().MergeNext();
      return;
    case rpCellMergeFirst:
      return;
    case rpCellVMergeFirst:
      RowDefTarget().Pending().VMergeFirst = true;
      return;
    case rpCellVMerge:
      RowDefTarget().Pending().VMergeCovered = true;
      return;
    case rpRowLeft:
      RowDefTarget().Left = Clamp32(param, -kMaxTwips, kMaxTwips);
      return;
    case rpRowGap:
      RowDefTarget().Gap = Clamp32(param, 0, kMaxTwips);
      return;
    case rpRowAlign:
      RowDefTarget().Alignment = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 2));
      return;
    case rpCellBorder: {
      if (param == 0) {
        s.BorderCell = -2;  // row borders: not kept
        return;
      }
      constexpr uint8_t kSides[5] = {0, brdTop, brdLeft, brdBottom, brdRight};
      s.BorderCell = 0;
      s.BorderSide = static_cast<uint8_t>(std::clamp<int64_t>(param, 1, 4));
      RowDefTarget().Pending().Border.Lines |= brdPresent | kSides[s.BorderSide];
      return;
    }
    case rpCellShadingBack:
    case rpCellShadingFore: {
      TWPRtfCellDef& c = RowDefTarget().Pending();
      const uint8_t col = MapColor(param);
      const bool back = prop == rpCellShadingBack;
      if (back ? (!c.ShadingColorGiven || IsEmptyShading(c.ShadingColor))
               : (!c.ShadingColorGiven && IsEmptyShading(c.ShadingColor))) {
        c.ShadingColor = col;
        if (!c.ShadingGiven) c.Shading = 100;
      }
      if (back) c.ShadingColorGiven = true;
      return;
    }
    case rpCellShading: {
      TWPRtfCellDef& c = RowDefTarget().Pending();
      c.Shading = static_cast<uint8_t>(std::clamp<int64_t>(100 - param / 100, 0, 100));
      c.ShadingGiven = true;
      return;
    }
    case rpCellVAlign:
      RowDefTarget().Pending().VertAlign = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 2));
      return;
    case rpCellFrame:
      cellFrame_ = Clamp32(param);
      return;
    case rpTableLeft:
      if (s.Dest == rdTableName) pendingTable_.Left = Clamp32(param, -kMaxTwips, kMaxTwips);
      return;
    case rpTableRight:
      if (s.Dest == rdTableName) pendingTable_.Right = Clamp32(param, -kMaxTwips, kMaxTwips);
      return;
    default:
      return;
  }
}

void TWPRTFReader::ApplyPictureProperty(uint16_t prop, int64_t param) {
  const int64_t v = std::clamp<int64_t>(param, -kMaxTwips, kMaxTwips);
  switch (prop) {
    case rpPicKind:
      pic_.Kind = static_cast<uint8_t>(param);
      return;
    case rpPicWidth:
      pic_.PicW = v;
      return;
    case rpPicHeight:
      pic_.PicH = v;
      return;
    case rpPicGoalWidth:
      pic_.GoalW = v;
      return;
    case rpPicGoalHeight:
      pic_.GoalH = v;
      return;
    case rpPicScaleX:
      pic_.ScaleX = std::clamp<int64_t>(param, 0, 10000);
      return;
    case rpPicScaleY:
      pic_.ScaleY = std::clamp<int64_t>(param, 0, 10000);
      return;
    case rpBitmapFile:
      return;
    case rpPicBitsPixel:
      pic_.BitsPixel = std::clamp<int64_t>(param, 0, 32);
      return;
    case rpPicWidthBytes:
      pic_.WidthBytes = std::clamp<int64_t>(param, 0, 1 << 20);
      return;
    case rpPicFollows:
      place_.PictGiven = true;
      place_.PictFollows = param != 0;
      return;
    case rpObjTag:
      place_.Tag = Clamp32(param);
      place_.TagGiven = true;
      return;
    case rpObjWidth:
      place_.Width = Clamp32(v, 0);
      return;
    case rpObjHeight:
      place_.Height = Clamp32(v, 0);
      return;
    case rpPicWrap:
      place_.Wrap = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 3));
      return;
    case rpPosParagraph:
      place_.ObjType = wpotParagraph;
      return;
    case rpPosPage:
      place_.ObjType = wpotPage;
      return;
    case rpRelX:
      place_.RelX = Clamp32(v);
      return;
    case rpRelY:
      place_.RelY = Clamp32(v);
      return;
    default:
      return;
  }
}

void TWPRTFReader::ApplyNumberingProperty(uint16_t prop, int64_t param, bool hasParam) {
  TWPRtfGroupState& s = St();
  const uint16_t d = s.Dest;
  const bool inDef = d == rdPn || d == rdPnSecLvl || d == rdListLevel;
  switch (prop) {
    case rpPnLevel:
      if (inDef) pn_.Level = Clamp32(param, 0, 9);
      return;
    case rpPnLevelBody:
      if (inDef) pn_.Level = 0;
      return;
    case rpPnKind: {
      static constexpr TWPNumberStyle kKinds[7] = {wp_1, wp_bullet, wp_1, wp_lg_a,
                                                   wp_a, wp_lg_i,   wp_i};
      if (inDef) pn_.Kind = kKinds[std::clamp<int64_t>(param, 0, 6)];
      if (inDef && param == 1) pn_.Level = 0;
      return;
    }
    case rpPnIndent:
    case rpLevelIndent:
      if (inDef)
        pn_.Indent =
            Clamp32(std::abs(std::clamp<int64_t>(param, -kMaxTwips, kMaxTwips)), 0, kMaxTwips);
      return;
    case rpPnFont: {
      auto it = fonts_.find(param);
      if (inDef && it != fonts_.end()) {
        pn_.Font = Engine->Header().Font(it->second.DocIndex).Name;
        slotUsed_[static_cast<size_t>(it->second.DocIndex)] = true;
      }
      return;
    }
    case rpPnFontSize:
      if (inDef) pn_.Size = Clamp32(param / 2, 0, 255);
      return;
    case rpPnPrev:
    case rpLevelPrev:
      if (inDef) pn_.UsePrev = param != 0;
      return;
    case rpListId:
      if (d == rdList) {
        lists_.SetListId(param);
      } else if (d == rdListOverride) {
        overrideListId_ = param;
      }
      return;
    case rpLevelNfc:
      if (d == rdListLevel) {
        switch (param) {
          case 1:
            pn_.Kind = wp_lg_i;
            break;
          case 2:
            pn_.Kind = wp_i;
            break;
          case 3:
            pn_.Kind = wp_lg_a;
            break;
          case 4:
            pn_.Kind = wp_a;
            break;
          case 23:
            pn_.Kind = wp_bullet;
            break;
          case 255:
            pn_.Kind = wp_none;
            break;
          default:
            pn_.Kind = wp_1;
            break;
        }
      }
      return;
    case rpLevelJc:
      return;
    case rpListOverrideNr:
      if (d == rdListOverride) {
        overrideNr_ = param;
        return;
      }
      s.ListOverride = Clamp32(param, 0);
      ResolveListNumbering();
      return;
    case rpListLevelNr:
      s.ListLevel = Clamp32(param, 0, 8);
      ResolveListNumbering();
      return;
    case rpNumberLevel:
      s.Par.NumberLevel = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 15));
      SyncParagraph();
      return;
    default:
      return;
  }
}

void TWPRTFReader::ResolveListNumbering() {
  TWPRtfGroupState& s = St();
  if (s.ListOverride <= 0) return;
  int32_t level = 0;
  const int32_t nr =
      lists_.StyleForList(*Engine, s.ListOverride, std::max(0, s.ListLevel), level,
                          (Engine->Header().LoadOptions & loIgnoreOutlineStyles) != 0);
  if (nr == 0) return;
  s.Par.NumberStyle = nr;
  s.Par.NumberLevel = static_cast<uint8_t>(level);
  MarkStyleKey(-1, eaNumber);
  SyncParagraph();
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
