// The RTF reader's property words: the dispatch of every property word (document,
// font and colour table, style sheet and page words here) and the character
// properties.
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"

namespace lumaro {

using wpreader::Clamp32;

// ---------------------------------------------------------------------------
// Properties

void TWPRTFReader::MarkStyleKey(int charKey, int parKey) {
  // The bits record which attributes a style entry sets, and only while an entry is open. A key of
  // -1 marks nothing.
  if (!styleEntryOpen_) return;
  // Character keys 0..6 are used: bold, italic, underline, font, size, colour and background.
  if (charKey >= 0) styleEntry_.CharMask |= static_cast<uint8_t>(1u << charKey);
  if (parKey >= 0) styleEntry_.ParMask |= 1u << parKey;
}

// Numbers outside 0..255 give 0. Before a colour table is seen, the number passes through
// unchanged (3 gives 3); after that, it goes through colorMap_.
uint8_t TWPRTFReader::MapColor(int64_t n) const {
  if (n < 0 || n > 255) return 0;
  if (!colorTableSeen_) return static_cast<uint8_t>(n);
  return colorMap_[static_cast<size_t>(n)];
}

// Colour 0 and pure white both count as no shading.
bool TWPRTFReader::IsEmptyShading(uint8_t c) const {
  if (c == 0) return true;
  const TWPColorEntry& e = Engine->Header().ColorEntry(c);
  return e.R == 255 && e.G == 255 && e.B == 255;
}

// An unknown number falls back to the default font, and when that is unknown too, the current
// index stays. The slot is marked used even when loIgnoreFonts keeps the attribute unchanged.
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

// Document words are handled here. The rest are routed by ranges of the property numbers, so the
// routing depends on their order: character, table, page, picture and numbering words, and
// paragraph words for everything else.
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
      // Only code pages 1..99999 are taken; any other value keeps the previous one.
      if (param > 0 && param < 100000) ansiCodePage_ = static_cast<int>(param);
      return;
    case rpCharsetAnsi:
      // The charset words set the code pages 1252, 10000, 437 and 850.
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
      // The font words change only the active entry inside the font table.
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
      // The components are held in red_, green_ and blue_ for the colour entry being read.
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
        // room is kMaxPictureBytes while the data is below that size, and 0 once it reaches it.
        const size_t room = kMaxPictureBytes > pic_.Data.size() ? kMaxPictureBytes : 0;
        // Getting fewer bytes than asked for means the file ended.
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
        // Style numbers are never negative, while BasedOn and Next allow -1.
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
  // Any word in this range sets pageGiven_. The flag words set their flag whatever the parameter
  // is.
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

// A parameter of 0 turns a bit off, and any other value turns it on. Font words return early
// because SetFont already calls AttrChanged.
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
      // Plain resets every attribute and the number-text skip, then selects the default font
      // again.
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
      // Superscript and subscript exclude each other.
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
      // Turning either on restores the size to lastStoredSize_ when that is set.
      if (on && lastStoredSize_) a.Size = lastStoredSize_;
      break;
    case rpFont:
      // In the font table, this word starts a new entry instead of selecting a font.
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
      // Returning here skips the AttrChanged below, because SetFont has already called it.
      return;
    case rpFontSize:
      if (St().Dest == rdListLevel) {
        // Sizes count half points: 24 gives 12.
        pn_.Size = Clamp32(param / 2, 0, 255);
        return;
      }
      if (!(Engine->Header().LoadOptions & loIgnoreFontSize))
        a.Size = param / 2 <= 0 ? 10 : static_cast<uint8_t>(std::min<int64_t>(param / 2, 255));
      MarkStyleKey(4, -1);
      break;
    case rpColor:
      // Without WideColors, one byte holds both colours: the text colour in the low nibble and the
      // background in the high one. Setting colour 5 on 0x21 gives 0x25.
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
        // Parameter 7 names the point "TAG7". A « character carries the marked copy of the
        // attribute, and the group's own attribute is left unchanged.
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
        // Turning automatic off also clears the tag.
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
        // Bytes are read one at a time until they end with \wprtf0. Reading also stops at the end
        // of the file or past 64 << 20 bytes.
        for (;;) {
          std::string chunk;
          if (tok_->ReadRaw(1, &chunk, 1) < 1) break;
          raw += chunk;
          if (raw.size() >= kEnd.size() &&
              raw.compare(raw.size() - kEnd.size(), kEnd.size(), kEnd) == 0) {
            // The closing word is removed from the text, and the blank after it is skipped.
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
        // CR, LF and NUL bytes are dropped, and each remaining byte is read as code page 1252.
        for (unsigned char c : raw)
          if (c != '\r' && c != '\n' && c != 0) StoreRaw(Cp1252ToUnicode(c), idx);
        a.Style &= ~afsIsRTFCode;
      } else {
        a.Style &= ~afsIsRTFCode;
      }
      break;
    case rpNumberText:
      // Plain clears this flag again.
      St().SkipNumberText = true;
      break;
    default:
      break;
  }
  AttrChanged();
}

}  // namespace lumaro
