// Paragraph styles: parsing value lines into templates, computing a style with
// its bases, applying it to paragraphs and characters, and taking values from
// a paragraph.
#include "model/WPParStyle.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/WPNumbering.h"
#include "model/WPRtfTxt.h"
#include "model/WPStyCol.h"
#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

// Each constructed style takes the next number from this counter, but Assign copies the source's
// styleId_, so two styles can end up with the same id.
std::atomic<int32_t> gNextStyleId{1};

// The array index is the TWPCharStyleKey value: CharKeyIndex answers it, and ParseCharKey uses it
// as the bit position in the 8-bit charMask_, which the seven keys fit.
constexpr const char* kCharKeys[ckCount] = {"Bold", "Italic",    "Underline",  "Font",
                                            "Size", "FontColor", "FontBGColor"};

// Indexed by TWPExtraStyleDisplayTypes: CSSDisplay compares the stored text against these four
// names, and SetCSSDisplay writes them back.
constexpr const char* kDisplayNames[] = {"block", "inline", "list-item", "none"};
// Indexed by TWXMLDefaultStyleMode from wp_xml_None up to wp_xml_TD, the range both XML mode
// accessors stay within.
constexpr const char* kXmlModeNames[] = {
    "wp_xml_None",         "wp_xml_Disabled", "wp_xml_ExportStyle", "wp_xmlhtml_ExportStyle",
    "wp_html_ExportStyle", "wp_xml_body",     "wp_xml_P",           "wp_xml_UL",
    "wp_xml_OL",           "wp_xml_LI",       "wp_xml_TD"};

// Paragraph lengths are kept within the range of the file formats' 16-bit fields.
constexpr int32_t kMaxTwips = 32767;
// More tab entries than this in one line cannot be meant (the table has 64 slots).
constexpr int kMaxTabEntries = 4096;

// Answers the TWPExplicitAttr index whose key matches under WPSameText, or -1; Parse tries these
// paragraph keys before the character keys.
int ParKeyIndex(std::string_view key) {
  for (int i = 0; i < eaCount; ++i)
    if (WPSameText(ExplicitAttrKey(static_cast<TWPExplicitAttr>(i)), key)) return i;
  return -1;
}

int CharKeyIndex(std::string_view key) {
  for (int i = 0; i < ckCount; ++i)
    if (WPSameText(kCharKeys[i], key)) return i;
  return -1;
}

// These keys are stored as indexes into the destination document's colour, tab or numbering
// tables, so Parse answers NoDestination for them when there is no document rather than
// dereferencing a null pointer.
bool ParKeyNeedsDocument(int key) {
  return key == eaBrdColor || key == eaColor || key == eaTabs || key == eaNumber ||
         key == eaNumLevel;
}

bool CharKeyNeedsDocument(int key) {
  return key == ckFont || key == ckFontColor || key == ckFontBGColor;
}

// Applies the lower bound first and then the upper, so Clamp(40000, -32767, 32767) gives 32767 and
// Clamp(-5, 0, 9) gives 0.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return std::min(std::max(v, lo), hi);
}

void SetFlag(TParFlags& flags, TParFlags bit, bool on) {
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
}

void SetStyleBit(TAttr& a, WrtStyle bit, bool on) {
  if (on)
    a.Style |= bit;
  else
    a.Style &= ~bit;
}

// Answers 0 when the text is not a colour, the header's FindColor fails, or the index would not
// fit the 8-bit fields; ParseParKey then treats 0 as no paragraph colour.
uint8_t ColourIndex(TWPRTFText& doc, std::string_view text) {
  TColor c;
  if (!WPStringToColor(text, c)) return 0;
  int index = 0;
  if (!doc.Header().FindColor(c, doc.WideColors, index) || index < 0 || index > 255) return 0;
  return static_cast<uint8_t>(index);
}

std::string ColourText(const TWPRTFText& doc, int index) {
  return WPColorToString(doc.Header().ColorOf(index));
}

// Reads a tab list ("r1440;c2880;720", entries may be quoted) into the
// document's tab table and answers the set of slots used.
TWPTabSet ReadTabs(TWPRTFText& doc, std::string_view text) {
  // The entry counter also counts entries that are skipped, so at most kMaxTabEntries tokens are
  // examined whatever the text's length. For "r1440;c2880;720" the loop reads 1440 with kind 1,
  // 2880 with kind 2 and 720 with kind 0, adding each slot AddTab answers.
  TWPTabSet set;
  size_t i = 0, n = text.size();
  for (int entries = 0; i < n && entries < kMaxTabEntries; ++entries) {
    while (i < n && (text[i] == ';' || text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    std::string_view entry;
    // A quoted entry runs to the next quote, or to the end of the text when the quote is never
    // closed; i then moves past the closing quote.
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      size_t stop = close == std::string_view::npos ? n : close;
      entry = text.substr(i + 1, stop - i - 1);
      i = stop < n ? stop + 1 : n;
    } else {
      size_t b = i;
      while (i < n && text[i] != ';' && text[i] != ' ' && text[i] != '\t') ++i;
      entry = text.substr(b, i - b);
    }
    entry = WPTrimBlanks(entry);
    // Kind 0 has no letter, then 1 for r, 2 for c and 3 for d: the same order as kKind in
    // TabsText, so a list written there reads back to the same kinds.
    int kind = 0;
    if (!entry.empty()) {
      char k = entry[0];
      if (k == 'r' || k == 'R') kind = 1;
      if (k == 'c' || k == 'C') kind = 2;
      if (k == 'd' || k == 'D') kind = 3;
      if (kind) entry.remove_prefix(1);
    }
    int32_t pos = WPStyleNumber(entry);
    // Positions of zero or less, and entries that are not numbers, are skipped without ending the
    // loop.
    if (pos <= 0) continue;
    int slot = doc.Header().AddTab(pos, kind);
    // Slots already added stay in the answered set.
    if (slot < 0) break;  // the tab table is full
    set.Add(slot);
  }
  return set;
}

// Walks the slots in slot order, not in the order the tabs were read, and skips unused slots or
// those with no positive position; `& 3` keeps the kind within kKind's four entries.
std::string TabsText(const TWPRTFText& doc, const TWPTabSet& set) {
  std::string out;
  for (int slot = 0; slot < kMaxTabs; ++slot) {
    if (!set.Has(slot) || doc.Header().TabPos(slot) <= 0) continue;
    if (!out.empty()) out += ";";
    static constexpr const char* kKind[] = {"", "r", "c", "d"};
    out += kKind[doc.Header().TabKind(slot) & 3];
    out += std::to_string(doc.Header().TabPos(slot));
  }
  return out;
}

// Cuts a UTF-8 text to at most `max` bytes without splitting a character.
std::string CutUtf8(std::string_view s, size_t max) {
  // Backs up from byte `max` while it is a UTF-8 continuation byte, so the cut falls before a lead
  // byte. For "aé" (61 C3 A9) and max 2, byte 2 is A9, so n becomes 1 and "a" is answered; s[n] is
  // in range because the text is longer than max.
  if (s.size() <= max) return std::string(s);
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

}  // namespace

// Keys outside the table answer an empty text.
const char* CharStyleKey(TWPCharStyleKey key) {
  return key < ckCount ? kCharKeys[key] : "";
}

TWPParStyle::TWPParStyle(CreateKey, TWPStyleCollection* owner, std::string name)
    : owner_(owner), name_(std::move(name)), styleId_(gNextStyleId++) {}

TWPParStyle::~TWPParStyle() = default;

// name_ is not written here; the collection's RenameStyle does the renaming.
void TWPParStyle::SetName(std::string_view name) {
  owner_->RenameStyle(*this, std::string(name));
}

// ---------------------------------------------------------------------------
// Properties kept as lines

std::string TWPParStyle::BasedOnStyle() const {
  // These properties live only in the value lines and are read through GetValue each time, so they
  // follow every SetValue or DeleteValue at once.
  return std::string(WPTrimBlanks(GetValue("StyleBaseOn")));
}

int32_t TWPParStyle::Tag() const {
  return WPStyleNumber(GetValue("StyleTag"));
}

void TWPParStyle::SetTag(int32_t tag) {
  // Tag 0 is written as an empty value rather than "0".
  SetValue("StyleTag", tag == 0 ? std::string() : std::to_string(tag));
}

int32_t TWPParStyle::NumberLevel() const {
  // The stored level is clamped, so NumLevel=12 reads as 9 and a negative value as 0.
  return Clamp(WPStyleNumber(GetValue("NumLevel")), 0, 9);
}

void TWPParStyle::SetNumberLevel(int32_t level) {
  level = Clamp(level, 0, 9);
  SetValue("NumLevel", level == 0 ? std::string() : std::to_string(level));
}

bool TWPParStyle::IsOutline() const {
  return WPStyleNumber(GetValue("IsOutline")) == 1;
}

void TWPParStyle::SetIsOutline(bool on) {
  SetValue("IsOutline", on ? "1" : "");
}

bool TWPParStyle::IsDefaultStyle() const {
  return WPStyleNumber(GetValue("IsDefault")) == 1;
}

// Keeps at most one default style in the collection: turning the flag on removes IsDefault from
// every other style that has it. The catch runs EndUpdate once and rethrows, so an exception never
// leaves the collection inside an update.
void TWPParStyle::SetIsDefaultStyle(bool on) {
  owner_->BeginUpdate();
  try {
    if (on)
      for (const auto& s : owner_->Styles())
        if (s.get() != this && s->values_.HasKey("IsDefault")) s->DeleteValue("IsDefault");
    SetValue("IsDefault", on ? "1" : "");
  } catch (...) {
    owner_->EndUpdate();
    throw;
  }
  owner_->EndUpdate();
}

TWPExtraStyleDisplayTypes TWPParStyle::CSSDisplay() const {
  const std::string text = GetValue("CSSDisplay");
  std::string_view v = WPTrimBlanks(text);
  for (int i = 0; i < 4; ++i)
    if (WPSameText(v, kDisplayNames[i])) return static_cast<TWPExtraStyleDisplayTypes>(i);
  // A missing or unknown value reads as block.
  return wpstBlock;
}

void TWPParStyle::SetCSSDisplay(TWPExtraStyleDisplayTypes display) {
  // Block and out-of-range values are stored as empty text, which CSSDisplay reads back as block.
  SetValue("CSSDisplay", display == wpstBlock || display > wpstNone ? "" : kDisplayNames[display]);
}

TWXMLDefaultStyleMode TWPParStyle::XMLDefaultStyleMode() const {
  const std::string text = GetValue("XMLDefaultStyleMode");
  std::string_view v = WPTrimBlanks(text);
  for (int i = 0; i <= wp_xml_TD; ++i)
    if (WPSameText(v, kXmlModeNames[i])) return static_cast<TWXMLDefaultStyleMode>(i);
  return wp_xml_None;
}

void TWPParStyle::SetXMLDefaultStyleMode(TWXMLDefaultStyleMode mode) {
  // An out-of-range mode is stored as None, which is written as empty text.
  if (mode > wp_xml_TD) mode = wp_xml_None;
  owner_->BeginUpdate();
  try {
    // The body, P and TD modes are held by one style at a time: every other style with the same
    // mode is set to Disabled (not None), and this style loses its base.
    if (mode == wp_xml_body || mode == wp_xml_P || mode == wp_xml_TD) {
      for (const auto& s : owner_->Styles())
        if (s.get() != this && s->XMLDefaultStyleMode() == mode)
          s->SetValue("XMLDefaultStyleMode", kXmlModeNames[wp_xml_Disabled]);
      SetBasedOnStyle("");
    }
    SetValue("XMLDefaultStyleMode", mode == wp_xml_None ? "" : kXmlModeNames[mode]);
  } catch (...) {
    owner_->EndUpdate();
    throw;
  }
  owner_->EndUpdate();
}

// ---------------------------------------------------------------------------
// Value lines

void TWPParStyle::SetValues(const TWPValueList& values) {
  // The copy is built first and then moved in, so values_ is replaced in one step and
  // ValuesChanged runs once.
  TWPParStyleValues copy;
  for (const auto& line : values) copy.Add(line);
  values_ = std::move(copy);
  ValuesChanged();
}

void TWPParStyle::AddLine(std::string line) {
  values_.Add(std::move(line));
  ValuesChanged();
}

void TWPParStyle::SetValue(std::string_view key, std::string_view value) {
  values_.SetValue(key, value);
  ValuesChanged();
}

void TWPParStyle::DeleteValue(std::string_view key) {
  values_.DeleteValue(key);
  ValuesChanged();
}

// Unlike the other setters, this also empties the templates and masks at once instead of waiting
// for the next Recompute.
void TWPParStyle::ClearValues() {
  values_.Clear();
  ResetComputed();
  ValuesChanged();
}

void TWPParStyle::ResetComputed() {
  parTemplate_ = TWPParFormat{};
  charTemplate_ = TAttr{};
  parMask_ = 0;
  charMask_ = 0;
}

void TWPParStyle::ValuesChanged() {
  // Refreshes nextStyle_, clears computed_ so ApplyToText rebuilds the templates before using
  // them, and tells the collection which style changed.
  nextStyle_ = std::string(WPTrimBlanks(GetValue("StyleNextName")));
  computed_ = false;
  owner_->StyleChanged(this);
}

// ---------------------------------------------------------------------------
// Parsing and computing

void TWPParStyle::ParseLine(std::string_view line) {
  // Done and Ignored pass silently; each failure kind becomes an EWPEngineModeError with its own
  // message.
  switch (Parse(line, *this)) {
    case Parsed::Syntax:
      throw EWPEngineModeError(WPLoadStr("meStyleSyntax"));
    case Parsed::NoDestination:
      throw EWPEngineModeError(WPLoadStr("meStyleNoDestination"));
    case Parsed::Failed:
      throw EWPEngineModeError(WPLoadStr("meNumberingGroupLevel"));
    default:
      break;
  }
}

// Writes into this style's templates; `source` is the style the line belongs to, used for the
// numbering text lines. "IndentLeft = 720" gives key IndentLeft, value "720" and number 720, while
// "Bold=" is a syntax error because the value is empty, and an unknown key is Ignored.
TWPParStyle::Parsed TWPParStyle::Parse(std::string_view line, const TWPParStyle& source) {
  std::string_view text = WPTrimBlanks(line);
  if (text.empty()) return Parsed::Ignored;
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return Parsed::Syntax;
  std::string_view key = WPTrimBlanks(text.substr(0, eq));
  std::string_view value = WPTrimBlanks(text.substr(eq + 1));
  if (value.empty()) return Parsed::Syntax;
  // The number is derived once for every key, also for keys that use the text itself.
  int32_t number = WPStyleNumber(value);
  TWPRTFText* doc = owner_->Destination();

  if (int pk = ParKeyIndex(key); pk >= 0) {
    if (ParKeyNeedsDocument(pk) && !doc) return Parsed::NoDestination;
    // Only an EWPError from the paragraph keys becomes Failed; ParseCharKey is not wrapped, so its
    // exceptions reach the caller.
    try {
      ParseParKey(pk, value, number, source, doc);
    } catch (const EWPError&) {
      return Parsed::Failed;
    }
    return Parsed::Done;
  }
  if (int ck = CharKeyIndex(key); ck >= 0) {
    if (CharKeyNeedsDocument(ck) && !doc) return Parsed::NoDestination;
    ParseCharKey(ck, value, number, doc);
    return Parsed::Done;
  }
  // StyleNextName has no template field; during Recompute the last such line parsed sets
  // nextStyle_.
  if (WPSameText(key, "StyleNextName")) {
    nextStyle_ = std::string(value);
    return Parsed::Done;
  }
  return Parsed::Ignored;
}

void TWPParStyle::ParseParKey(int key, std::string_view value, int32_t number,
                              const TWPParStyle& source, TWPRTFText* doc) {
  TWPParFormat& t = parTemplate_;
  // The mask bit is set at the end only for keys the switch handles; the default case and the
  // skipped Number line return before it.
  const uint32_t bit = 1u << key;
  switch (key) {
    case eaIndentLeft:
      // Indents and spaces are clamped to plus or minus kMaxTwips, so IndentLeft=40000 is stored
      // as 32767.
      t.IndentLeft = Clamp(number, -kMaxTwips, kMaxTwips);
      break;
    case eaIndentRight:
      t.IndentRight = Clamp(number, -kMaxTwips, kMaxTwips);
      break;
    case eaIndentFirst:
      t.IndentFirst = Clamp(number, -kMaxTwips, kMaxTwips);
      break;
    case eaSpaceBefore:
      t.SpaceBefore = Clamp(number, -kMaxTwips, kMaxTwips);
      break;
    case eaSpaceBetween:
      t.SpaceBetween = Clamp(number, -kMaxTwips, kMaxTwips);
      break;
    case eaSpaceAfter:
      t.SpaceAfter = Clamp(number, -kMaxTwips, kMaxTwips);
      break;
    case eaMultSpaceBetween:
      SetFlag(t.Flags, pfMultSpace, number != 0);
      break;
    case eaBrdLines: {
      // Bits 1, 2, 4, 8 and 16 of the value select left, top, right, bottom and box, and any of
      // them adds brdPresent: BrdLines=5 gives left, right and present. TakeFromParagraph writes
      // the same code back.
      uint8_t lines = 0;
      if (number & 1) lines |= brdLeft;
      if (number & 2) lines |= brdTop;
      if (number & 4) lines |= brdRight;
      if (number & 8) lines |= brdBottom;
      if (number & 16) lines |= brdBox;
      if (lines) lines |= brdPresent;
      t.Border.Lines = lines;
      t.Border.Kind = 0;
      break;
    }
    case eaBrdWidth:
      t.Border.Width = static_cast<uint8_t>(Clamp(number, 0, 255));
      break;
    case eaBrdSpace:
      t.Border.Space = static_cast<uint8_t>(Clamp(number, 0, 255));
      break;
    case eaAlign:
      // Values outside 0..3 give alignment 0.
      t.Alignment = number >= 0 && number <= 3 ? static_cast<uint8_t>(number) : 0;
      break;
    case eaBrdColor: {
      uint8_t c = ColourIndex(*doc, value);
      // One colour line sets all four sides alike.
      t.Border.ColorLeft = t.Border.ColorTop = t.Border.ColorRight = t.Border.ColorBottom = c;
      break;
    }
    case eaColor:
      t.ParColor = ColourIndex(*doc, value);
      // A colour also sets full shading; because templates accumulate line by line, a Shading line
      // parsed later overrides this and one parsed earlier is overwritten.
      if (t.ParColor != 0) t.ParShading = 100;
      break;
    case eaShading:
      t.ParShading = static_cast<uint8_t>(Clamp(number, 0, 100));
      break;
    case eaTabs:
      t.TabSet = ReadTabs(*doc, value);
      break;
    case eaNumber: {
      // Once NumLevel has been parsed (in this style or an earlier one in the chain) it also holds
      // the Number bit, so any later Number line is dropped. Kinds are clamped to 0..6, with 0
      // removing the numbering, and the numbering text lines come from the line's own style, not
      // from the combined result.
      if (parMask_ & ExplicitBit(eaNumLevel)) return;  // the outline level decides
      int32_t kind = Clamp(number, 0, 6);
      if (kind != 0) {
        t.NumberStyle = doc->NumberStyles.FindOrAddNumberStyle(
            static_cast<TWPNumberStyle>(kind), source.GetValue("nTextB"), 0, 0, false, 0, 0,
            source.GetValue("nFont"), source.GetValue("nTextA"));
        t.NumberLevel = 0;
      } else {
        t.NumberStyle = 0;
      }
      break;
    }
    case eaNumLevel:
      // Level 0 leaves the number style alone and only sets the level to 0; any other level takes
      // its style from the level table and marks Number as defined too.
      if (number != 0) {
        // Raises for a level outside 1..9; the line is then dropped.
        t.NumberStyle = doc->NumberStyles.GetLevelStyle(1, number)->Number;
        parMask_ |= ExplicitBit(eaNumber);
      }
      t.NumberLevel = static_cast<uint8_t>(number);
      break;
    case eaIsOutline:
      SetFlag(t.Flags, pfOutline, number == 1);
      break;
    case eaKeepTogther:
      SetFlag(t.Flags, pfKeep, number == 1);
      break;
    case eaKeepWithNext:
      SetFlag(t.Flags, pfKeepNext, number == 1);
      break;
    default:
      return;
  }
  parMask_ |= bit;
}

void TWPParStyle::ParseCharKey(int key, std::string_view value, int32_t number, TWPRTFText* doc) {
  TAttr& a = charTemplate_;
  switch (key) {
    case ckBold:
      SetStyleBit(a, afsBold, number != 0);
      break;
    case ckItalic:
      SetStyleBit(a, afsItalic, number != 0);
      break;
    case ckUnderline:
      SetStyleBit(a, afsUnderline, number != 0);
      break;
    case ckFont:
      // The font table index is truncated to 8 bits.
      a.Font = static_cast<uint8_t>(doc->Header().FindFontAny(std::string(value)));
      break;
    case ckSize:
      a.Size = static_cast<uint8_t>(Clamp(number, 0, 255));
      break;
    case ckFontColor:
      a.Color = ColourIndex(*doc, value);
      break;
    case ckFontBGColor:
      a.BGColor = ColourIndex(*doc, value);
      break;
    default:
      return;
  }
  // Records which character keys the style defines; CopyCharKeys copies only these unless asked to
  // clear.
  charMask_ |= static_cast<uint8_t>(1u << key);
}

void TWPParStyle::Recompute(bool includeBases) {
  ResetComputed();
  nextStyle_.clear();
  // The chain from this style to its outermost base, walked without recursion.
  std::vector<TWPParStyle*> chain{this};
  TWPParStyle* cutCycle = nullptr;
  if (includeBases) {
    std::unordered_set<const TWPParStyle*> seen{this};
    for (TWPParStyle* cur = this;;) {
      std::string baseName = cur->BasedOnStyle();
      if (baseName.empty()) break;
      TWPParStyle* base = owner_->FindStyle(baseName);
      if (!base) break;
      if (!seen.insert(base).second) {
        // The line is removed from values_ directly, without ValuesChanged, so no notification
        // fires during the walk; the notification follows once parsing is done.
        cur->values_.DeleteValue("StyleBaseOn");  // the chain closes a cycle here
        cutCycle = cur;
        break;
      }
      chain.push_back(base);
      cur = base;
    }
  }
  // Parsing runs from the outermost base to this style, so this style's lines override its bases',
  // and within one style a later line overrides an earlier one. A line that answers Syntax or
  // Failed is blanked in its own style for good, so it is ignored from then on; NoDestination
  // lines stay.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TWPParStyle& source = **it;
    for (size_t i = 0; i < source.values_.Count(); ++i) {
      Parsed r = Parse(source.values_[i], source);
      if (r == Parsed::Syntax || r == Parsed::Failed) source.values_.SetLine(i, std::string());
    }
  }
  computed_ = true;
  TWPRTFText* doc = owner_->Destination();
  // ApplyToText compares this document serial to decide whether the templates are still usable; 0
  // is stored when there is no document.
  computedFor_ = doc ? doc->StyleLink.Serial() : 0;
  if (cutCycle) {
    // Another style whose base line was cut has changed values and must be recomputed; when the
    // cut was in this style, computed_ stays true.
    if (cutCycle != this) cutCycle->computed_ = false;
    owner_->StyleChanged(cutCycle);
  }
}

// ---------------------------------------------------------------------------
// Applying

void TWPParStyle::CopyParagraphKeys(TParagraph& par, bool clear) const {
  // For each key not explicit on the paragraph: a defined key takes the template value, an
  // undefined key is reset when `clear` is set and left alone otherwise. Border lines, border
  // space and the keep flags are never reset, and table cells keep their border width and colours.
  const TWPParFormat& t = parTemplate_;
  auto defined = [this](int key) {
    return (parMask_ & ExplicitBit(static_cast<TWPExplicitAttr>(key))) != 0;
  };
  for (int key = 0; key < eaCount; ++key) {
    // Explicit bits protect values set on the paragraph itself from every style application.
    if (par.ExplicitAttr & (1u << key)) continue;
    const bool def = defined(key);
    if (!def && !clear) continue;
    switch (key) {
      case eaIndentLeft:
        par.IndentLeft = def ? t.IndentLeft : 0;
        break;
      case eaIndentRight:
        par.IndentRight = def ? t.IndentRight : 0;
        break;
      case eaIndentFirst:
        par.IndentFirst = def ? t.IndentFirst : 0;
        break;
      case eaSpaceBefore:
        par.SpaceBefore = def ? t.SpaceBefore : 0;
        break;
      case eaSpaceBetween:
        par.SpaceBetween = def ? t.SpaceBetween : 0;
        break;
      case eaSpaceAfter:
        par.SpaceAfter = def ? t.SpaceAfter : 0;
        break;
      case eaMultSpaceBetween:
        SetFlag(par.Flags, pfMultSpace, def && (t.Flags & pfMultSpace));
        break;
      case eaBrdLines:  // never cleared
        if (def) {
          par.Border.Lines = t.Border.Lines;
          par.Border.Kind = t.Border.Kind;
        }
        break;
      case eaBrdWidth:
        if (def)
          par.Border.Width = t.Border.Width;
        else if (!par.IsCell())
          par.Border.Width = 0;
        break;
      case eaBrdColor:
        if (def || !par.IsCell()) {
          par.Border.ColorLeft = def ? t.Border.ColorLeft : 0;
          par.Border.ColorTop = def ? t.Border.ColorTop : 0;
          par.Border.ColorRight = def ? t.Border.ColorRight : 0;
          par.Border.ColorBottom = def ? t.Border.ColorBottom : 0;
        }
        break;
      case eaAlign:
        par.Alignment = def ? t.Alignment : uint8_t{paralLeft};
        break;
      case eaColor:
        if (def) {
          par.ParColor = t.ParColor;
          // A defined colour with no template shading gets 100 so it shows; an undefined colour is
          // cleared and the shading is left to the Shading case.
          par.ParShading = t.ParShading ? t.ParShading : 100;
        } else {
          par.ParColor = 0;
        }
        break;
      case eaShading:
        if (def)
          par.ParShading = t.ParShading;
        else if (!defined(eaColor))
          par.ParShading = 0;
        break;
      case eaTabs:
        par.TabSet = def ? t.TabSet : TWPTabSet{};
        break;
      case eaNumber:
        if (def) {
          par.NumberStyle = t.NumberStyle;
          par.NumberLevel = t.NumberLevel;
        } else if (!defined(eaNumLevel)) {
          par.NumberStyle = 0;
        }
        break;
      case eaNumLevel:
        if (def) {
          par.NumberLevel = t.NumberLevel;
          // Level 0 ends outline numbering, unless the style has a list of its own.
          if (t.NumberLevel != 0)
            par.NumberStyle = t.NumberStyle;
          else if (!defined(eaNumber))
            par.NumberStyle = 0;
        } else if (!defined(eaNumber)) {
          par.NumberLevel = 0;
        }
        break;
      case eaIsOutline:
        SetFlag(par.Flags, pfOutline, def && (t.Flags & pfOutline));
        break;
      case eaBrdSpace:  // never cleared
        if (def) par.Border.Space = t.Border.Space;
        break;
      case eaKeepTogther:  // never cleared
        if (def) SetFlag(par.Flags, pfKeep, t.Flags & pfKeep);
        break;
      case eaKeepWithNext:  // never cleared
        if (def) SetFlag(par.Flags, pfKeepNext, t.Flags & pfKeepNext);
        break;
      default:
        break;
    }
  }
}

// Keys whose explicit bit is set in `explicitBits` are skipped; with `clear` the three style bits
// and both colours are reset, while font and size always stay when undefined.
void TWPParStyle::CopyCharKeys(TAttr& a, WrtStyle explicitBits, bool clear) const {
  const TAttr& t = charTemplate_;
  for (int key = 0; key < ckCount; ++key) {
    if (explicitBits & CharKeyExplicitBit(key)) continue;
    const bool def = (charMask_ >> key) & 1;
    if (!def && !clear) continue;
    switch (key) {
      case ckBold:
        SetStyleBit(a, afsBold, def && t.Has(afsBold));
        break;
      case ckItalic:
        SetStyleBit(a, afsItalic, def && t.Has(afsItalic));
        break;
      case ckUnderline:
        SetStyleBit(a, afsUnderline, def && t.Has(afsUnderline));
        break;
      case ckFont:  // font and size stay when the style does not define them
        if (def) a.Font = t.Font;
        break;
      case ckSize:
        if (def) a.Size = t.Size;
        break;
      case ckFontColor:
        a.Color = def ? t.Color : 0;
        break;
      case ckFontBGColor:
        a.BGColor = def ? t.BGColor : 0;
        break;
      default:
        break;
    }
  }
}

void TWPParStyle::ApplyToParagraph(TParagraph& par, bool reset) {
  TWPRTFText* doc = owner_->Destination();
  // Without a destination document nothing is changed.
  if (!doc) return;
  bool ignore = false;
  // The collection's handler runs first and the style's own only if the first did not set
  // `ignore`; either one can cancel the whole application.
  if (owner_->OnApplyEvent) owner_->OnApplyEvent(*owner_, *this, par, doc, ignore);
  if (!ignore && OnApplyEvent) OnApplyEvent(*owner_, *this, par, doc, ignore);
  if (ignore) return;
  // A paragraph with no style number gets its explicit bits dropped as well.
  if (!reset && par.StyleNr == 0) reset = true;
  // Undefined keys are reset to defaults only while the collection is not inside an update.
  const bool clear = owner_->AssignDefaultAttr && !owner_->Updating;

  par.Flags |= pfReformat;
  if (reset) par.ExplicitAttr = 0;
  if (parMask_ != 0) {
    CopyParagraphKeys(par, clear);
    // With asExplicit_, the keys this style set become explicit on the paragraph, so a later
    // application without reset leaves them alone.
    if (asExplicit_) par.ExplicitAttr |= parMask_;
    // Keeps the first line from starting left of zero, summed in 64 bits so the addition cannot
    // overflow: IndentLeft 200 with IndentFirst -500 gives IndentFirst -200.
    if (static_cast<int64_t>(par.IndentLeft) + par.IndentFirst < 0)
      par.IndentFirst = -par.IndentLeft;
  }

  // The end mark takes the style alone.
  TAttr end = par.EndAttr();
  // Clearing every style bit also drops the end mark's explicit bits, so each defined key is
  // copied onto it.
  end.Style = 0;
  CopyCharKeys(end, 0, clear);
  par.SetEndAttr(end);
  // When the cursor is in this paragraph, the typing attributes follow the end mark's new style
  // bits.
  if (doc->Cursor.Par == &par) doc->CurAttr.Style = end.Style;

  // Characters keep what was set on them explicitly. Equal attributes are
  // shared, so each distinct index is converted once.
  const WrtStyle maskBits = CharMaskExplicitBits(charMask_);
  // Maps each old attribute index to its converted one; lastIn and lastOut skip the lookup inside
  // runs of equal indexes. For indexes 3, 3, 3, 7, 3 the map is looked up at characters 0, 3 and
  // 4, and index 3 is converted once.
  std::unordered_map<uint32_t, uint32_t> converted;
  uint32_t lastIn = 0, lastOut = 0;
  bool haveLast = false;
  for (int32_t i = 0; i < par.Length(); ++i) {
    uint32_t in = par.AttrIndex(i);
    if (!haveLast || in != lastIn) {
      auto it = converted.find(in);
      if (it == converted.end()) {
        TAttr a = AttrOf(in);
        // On reset, characters lose their explicit flags only for keys the style defines; flags
        // for other keys stay.
        if (reset) a.Style &= ~maskBits;
        // Passing the attribute's own style bits skips every key still explicit on it, and with
        // clear false undefined keys are kept.
        CopyCharKeys(a, a.Style, false);
        if (asExplicit_) a.Style |= maskBits;
        it = converted.emplace(in, InternAttr(a)).first;
      }
      lastIn = in;
      lastOut = it->second;
      haveLast = true;
    }
    // Characters are only written when their index actually changes.
    if (lastOut != in) par.SetAttrIndex(i, lastOut);
  }
}

void TWPParStyle::ApplyToText(TWPRTFText& doc, TParagraph* par) {
  // The guard makes `doc` the collection's destination for this call, which Parse and
  // ApplyToParagraph read through Destination().
  TWPCustomStyleCollection::ScopedDestination guard(*owner_, &doc);
  // Templates hold indexes into one document's tables, and a based-on style
  // may have changed since: recompute unless computed for this document.
  if (!BasedOnStyle().empty() || computedFor_ != doc.StyleLink.Serial()) computed_ = false;
  int32_t nr = doc.StyleNumber(name_);
  if (!computed_) Recompute(true);
  // Whole attribute sets are reset only with OverwriteAttributes and outside an update.
  const bool reset = owner_->OverwriteAttributes && !owner_->Updating;
  if (par) {
    // A given paragraph gets this style's number, even 0, and only it is styled; otherwise every
    // paragraph of the active chain with this number is.
    par->StyleNr = nr;
    ApplyToParagraph(*par, reset);
    return;
  }
  if (nr == 0) return;  // an unnamed style has no paragraphs
  TWPParagraphChain& chain = doc.Active();
  for (int32_t i = 0; i < chain.Count(); ++i)
    if (TParagraph* p = chain.At(i); p->StyleNr == nr) ApplyToParagraph(*p, reset);
}

// ---------------------------------------------------------------------------
// Taking values from paragraphs; definitions

void TWPParStyle::TakeFromParagraph(const TWPParFormat* par, const TAttr* attr, uint8_t charMask,
                                    uint32_t parMask, bool onlyExplicit, TWPRTFText* doc) {
  // A non-zero mask selects selective mode: only masked keys are taken, written over existing
  // lines, and their bits added to the masks. Otherwise the lines and templates are emptied and
  // every key (or only the paragraph's explicit ones with onlyExplicit) is appended as a new line.
  const bool selective = parMask != 0 || charMask != 0;
  // Work is done on a copy that replaces values_ only at the end.
  TWPParStyleValues v = values_;
  if (!selective) {
    v.Clear();
    ResetComputed();
  }
  auto put = [&](const char* key, const std::string& text) {
    // Empty texts, such as an empty font name or colour text, are not written, so in selective
    // mode the old line for that key remains.
    if (text.empty()) return;
    if (selective)
      v.SetValue(key, text);
    else
      v.Add(std::string(key) + "=" + text);
  };
  TWPParFormat& t = parTemplate_;
  if (par && doc) {
    for (int key = 0; key < eaCount; ++key) {
      const uint32_t bit = 1u << key;
      bool take = selective ? (parMask & bit) != 0 : (!onlyExplicit || (par->ExplicitAttr & bit));
      if (!take) continue;
      const char* name = ExplicitAttrKey(static_cast<TWPExplicitAttr>(key));
      switch (key) {
        case eaIndentLeft:
          // Each assignment inside to_string fills the template and gives the text in one step.
          put(name, std::to_string(t.IndentLeft = par->IndentLeft));
          break;
        case eaIndentRight:
          put(name, std::to_string(t.IndentRight = par->IndentRight));
          break;
        case eaIndentFirst:
          put(name, std::to_string(t.IndentFirst = par->IndentFirst));
          break;
        case eaSpaceBefore:
          put(name, std::to_string(t.SpaceBefore = par->SpaceBefore));
          break;
        case eaSpaceBetween:
          put(name, std::to_string(t.SpaceBetween = par->SpaceBetween));
          break;
        case eaSpaceAfter:
          put(name, std::to_string(t.SpaceAfter = par->SpaceAfter));
          break;
        case eaMultSpaceBetween:
          SetFlag(t.Flags, pfMultSpace, par->Flags & pfMultSpace);
          put(name, par->Flags & pfMultSpace ? "1" : "0");
          break;
        case eaBrdLines: {
          uint8_t l = par->Border.Lines;
          // The inverse of the BrdLines code in ParseParKey: left and bottom give 9.
          int code = (l & brdLeft ? 1 : 0) | (l & brdTop ? 2 : 0) | (l & brdRight ? 4 : 0) |
                     (l & brdBottom ? 8 : 0) | (l & brdBox ? 16 : 0);
          t.Border.Lines = l;
          t.Border.Kind = par->Border.Kind;
          put(name, std::to_string(code));
          break;
        }
        case eaBrdWidth:
          put(name, std::to_string(t.Border.Width = par->Border.Width));
          break;
        case eaBrdColor:
          t.Border.ColorLeft = par->Border.ColorLeft;
          t.Border.ColorTop = par->Border.ColorTop;
          t.Border.ColorRight = par->Border.ColorRight;
          t.Border.ColorBottom = par->Border.ColorBottom;
          // Only the left colour is written; parsing gives it to all four sides.
          put(name, ColourText(*doc, par->Border.ColorLeft));
          break;
        case eaAlign:
          put(name, std::to_string(t.Alignment = par->Alignment));
          break;
        case eaColor:
          put(name, ColourText(*doc, t.ParColor = par->ParColor));
          break;
        case eaShading:
          put(name, std::to_string(t.ParShading = par->ParShading));
          break;
        case eaTabs:
          t.TabSet = par->TabSet;
          put(name, TabsText(*doc, par->TabSet));
          break;
        case eaNumber: {
          t.NumberStyle = par->NumberStyle;
          const TWPRTFNumberingStyle* ns = doc->NumberStyles.Find(par->NumberStyle);
          if (ns) {
            // Numbering is written with SetValue in both modes, together with its font and text
            // lines; a number style not found in the document removes any Number line.
            v.SetValue("Number", std::to_string(static_cast<int>(ns->Style)));
            v.SetValue("nFont", ns->Font);
            v.SetValue("nTextB", ns->TextB);
            v.SetValue("nTextA", ns->TextA);
          } else {
            v.DeleteValue("Number");
          }
          break;
        }
        case eaNumLevel:
          put(name, std::to_string(t.NumberLevel = par->NumberLevel));
          break;
        case eaIsOutline:
          SetFlag(t.Flags, pfOutline, par->Flags & pfOutline);
          put(name, par->Flags & pfOutline ? "1" : "0");
          break;
        default:
          break;  // border distance and keep flags are not taken from paragraphs
      }
    }
    // In full mode the masks stay as ResetComputed left them.
    if (selective) parMask_ |= parMask;
  }
  if (attr && doc) {
    TAttr& a = charTemplate_;
    for (int key = 0; key < ckCount; ++key) {
      bool take = selective ? ((charMask >> key) & 1) != 0
                            : (!onlyExplicit || (attr->Style & CharKeyExplicitBit(key)));
      if (!take) continue;
      const char* name = kCharKeys[key];
      switch (key) {
        case ckBold:
          SetStyleBit(a, afsBold, attr->Has(afsBold));
          put(name, attr->Has(afsBold) ? "1" : "0");
          break;
        case ckItalic:
          SetStyleBit(a, afsItalic, attr->Has(afsItalic));
          put(name, attr->Has(afsItalic) ? "1" : "0");
          break;
        case ckUnderline:
          SetStyleBit(a, afsUnderline, attr->Has(afsUnderline));
          put(name, attr->Has(afsUnderline) ? "1" : "0");
          break;
        case ckFont: {
          std::string face = doc->Header().Font(attr->Font).Name;
          // Removes the first " Standard" from the face name: "Arial Standard" is written as
          // "Arial".
          if (size_t at = face.find(" Standard"); at != std::string::npos) face.erase(at, 9);
          a.Font = attr->Font;
          put(name, face);
          break;
        }
        case ckSize:
          put(name, std::to_string(a.Size = attr->Size));
          break;
        case ckFontColor:
          put(name, ColourText(*doc, a.Color = attr->Color));
          break;
        case ckFontBGColor:
          put(name, ColourText(*doc, a.BGColor = attr->BGColor));
          break;
        default:
          break;
      }
    }
    if (selective) charMask_ |= charMask;
  }
  // ValuesChanged calls into the collection; the templates and masks built here are saved and
  // restored after it, so they hold whatever that call does.
  TWPParFormat keepPar = parTemplate_;
  TAttr keepChar = charTemplate_;
  uint32_t keepParMask = parMask_;
  uint8_t keepCharMask = charMask_;
  values_ = std::move(v);
  ValuesChanged();
  parTemplate_ = keepPar;
  charTemplate_ = keepChar;
  parMask_ = keepParMask;
  charMask_ = keepCharMask;
}

bool TWPParStyle::GetDefinition(TWPRTFText& doc, TWPStyleDefinition& def, bool includeBases) {
  try {
    // Any exception, from here or Recompute, makes the answer false; `def` is only replaced after
    // Recompute succeeds.
    owner_->InternUpdateStart(doc);
    Recompute(includeBases);
    def = TWPStyleDefinition{};
    // Names are cut to 60 bytes on a UTF-8 character boundary.
    def.Name = CutUtf8(name_, 60);
    def.BasedOn = CutUtf8(BasedOnStyle(), 60);
    def.NextStyle = CutUtf8(nextStyle_, 60);
    def.ParTemplate = parTemplate_;
    def.CharTemplate = charTemplate_;
    def.ParMask = parMask_;
    def.CharMask = charMask_;
    return true;
  } catch (...) {
    return false;
  }
}

void TWPParStyle::Assign(const TWPParStyle* source) {
  if (source == this) return;
  owner_->BeginUpdate();
  try {
    if (!source) {
      // A null source empties the values, templates and name.
      values_.Clear();
      ResetComputed();
      SetName("");
    } else {
      SetName(source->name_);  // raises before anything changed when the name is taken
      // Only the value lines, name and id are copied; the templates are rebuilt later, since
      // ValuesChanged clears computed_.
      values_ = source->values_;
      styleId_ = source->styleId_;
    }
    ValuesChanged();
    // A copied IsDefault line also removes the flag from every other style, keeping a single
    // default.
    if (IsDefaultStyle()) SetIsDefaultStyle(true);
  } catch (...) {
    owner_->EndUpdate();
    throw;
  }
  owner_->EndUpdate();
}

}  // namespace lumaro
