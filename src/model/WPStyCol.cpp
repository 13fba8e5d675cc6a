// The paragraph style collection: the styles and their name index, the links to
// documents, applying styles, and the INI and CSS text forms of the collection.
#include "model/WPStyCol.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "model/WPRtfTxt.h"
#include "platform/WPExceptions.h"
#include "platform/WPStream.h"
#include "platform/WPStrings.h"

namespace lumaro {
namespace {

// Each TWPStyleLink constructor takes the next value, so every link gets its own serial; the
// counter is atomic, so links made on different threads still get distinct numbers.
std::atomic<uint64_t> gNextDocumentSerial{1};

// SaveToString writes this as the first line of the INI form; LoadFromString compares the start of
// the text with it through WPSameText to choose ReadIni over ReadCss.
constexpr std::string_view kIniHeader = "[NALVET-STYLES]";

// Style names never hold line breaks (the INI form is line based).
std::string CleanName(std::string_view name) {
  // Each CR or LF becomes one space, so the length stays the same: "A\r\nB" becomes "A  B" with
  // two spaces. Add, RenameStyle and the lookups all pass names through here.
  std::string out(name);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// A selector read from CSS as a style name: blanks of any kind become spaces,
// and the ends are trimmed.
std::string SelectorName(std::string_view sel) {
  // Every byte below 0x20 (tab, CR, LF and the like) becomes a space before trimming, so "\n
  // Heading 1\t" gives "Heading 1". A selector made only of blanks gives an empty name, which
  // ReadCss skips.
  std::string out(sel);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = out.find_last_not_of(' ');
  return out.substr(b, e - b + 1);
}

std::string RemoveComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find("/*", i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos) break;  // an open comment runs to the end
    i = close + 2;
  }
  return out;
}

// Styles as read from a text form, before they replace the collection's.
class PendingStyles {
 public:
  // `budget` is the byte limit for the whole parse. Charge throws once the running total goes over
  // it, and this happens before LoadFromString touches the collection.
  explicit PendingStyles(size_t budget) : budget_(budget) {}

  // Names are matched through their ASCII upper-case form, so "Title" and "TITLE" merge into the
  // first item's values. An empty name is never indexed, so each call with one appends a new
  // unnamed item. Every new item costs its name length plus 64 bytes.
  TWPParStyleValues& FindOrAdd(const std::string& name) {
    if (!name.empty()) {
      auto [it, added] = index_.try_emplace(WPAsciiUpper(name), items_.size());
      if (!added) return items_[it->second].Values;
    }
    items_.push_back({name, {}});
    Charge(name.size() + 64);
    return items_.back().Values;
  }
  void Charge(size_t bytes) {
    used_ += bytes;
    if (used_ > budget_) throw EWPEngineError(WPLoadStr("meStyleSheetTooLarge"));
  }
  // Clamped to the amount already used, so releasing more than was charged leaves zero instead of
  // wrapping the unsigned counter.
  void Release(size_t bytes) { used_ -= std::min(used_, bytes); }

  struct Item {
    std::string Name;
    TWPParStyleValues Values;
  };
  std::vector<Item>& Items() { return items_; }

 private:
  std::vector<Item> items_;
  std::unordered_map<std::string, size_t> index_;
  size_t budget_;
  size_t used_ = 0;
};

// The first line is always skipped as the header, whatever it holds. Value lines that come before
// any "[name]" line are dropped because `current` is still null. Each value line is charged its
// length plus 2 bytes.
void ReadIni(std::string_view text, PendingStyles& out) {
  TWPParStyleValues* current = nullptr;
  size_t i = 0;
  bool header = true;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    i = end;
    // CRLF, a lone CR and a lone LF each count as one line break; "\r\n" consumes both characters,
    // so it never produces an extra empty line.
    if (i < text.size() && text[i] == '\r') {
      if (++i < text.size() && text[i] == '\n') ++i;
    } else if (i < text.size()) {
      ++i;
    }
    if (header) {  // the "[NALVET-STYLES]" line
      header = false;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '[') {
      // The name runs to the last "]", so names holding "]" read back whole.
      size_t close = line.rfind(']');
      // Traces: "[A]B]" gives "A]B", "[Name" with no "]" gives "Name", and "[]" gives an empty
      // name, which FindOrAdd adds as a fresh unnamed item.
      std::string_view name = close == std::string_view::npos || close == 0
                                  ? line.substr(1)
                                  : line.substr(1, close - 1);
      current = &out.FindOrAdd(std::string(name));
    } else if (current) {
      out.Charge(line.size() + 2);
      current->Add(std::string(line));
    }
  }
}

// A rule is the selector text before "{" plus the block up to the next unquoted "}". Nested braces
// are not counted, and a block with no closing brace runs to the end of the text.
void ReadCss(std::string_view source, PendingStyles& out) {
  std::string text = RemoveComments(source);
  TWPCSSInterface css;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string::npos) break;
    std::string_view selectors = std::string_view(text).substr(i, open - i);
    size_t close = open + 1;
    // A double quote toggles `quoted`, so a "}" inside a quoted value does not end the block.
    for (bool quoted = false; close < text.size(); ++close) {
      if (text[close] == '"')
        quoted = !quoted;
      else if (!quoted && text[close] == '}')
        break;
    }
    std::string_view block = std::string_view(text).substr(open + 1, close - open - 1);
    // Moves past the "}", or to the end when the block was unterminated, so the loop stops after
    // this rule.
    i = close < text.size() ? close + 1 : text.size();

    TWPParStyleValues values;
    // The block is converted once and then copied to every selector of the rule.
    css.CSSToValues(block, values);
    size_t from = 0;
    // The test uses "<=" so the text after the last comma is read too. Trace for "h1, h2": "h1" is
    // read, then " h2" becomes "h2", then `from` is past the end. For "h1," the trailing empty
    // selector is skipped.
    while (from <= selectors.size()) {
      size_t comma = selectors.find(',', from);
      if (comma == std::string_view::npos) comma = selectors.size();
      std::string name = SelectorName(selectors.substr(from, comma - from));
      from = comma + 1;
      if (name.empty()) continue;
      TWPParStyleValues& target = out.FindOrAdd(name);
      // The old values' size is released before they are overwritten, so a selector that repeats
      // does not charge twice. The later rule replaces the earlier values whole; the two are not
      // merged.
      out.Release(target.ByteSize());
      target = values;
      // A dotted selector keeps its full name and takes the part before the first dot as its base.
      // "Normal.Heading" gives the style "Normal.Heading" based on "Normal", and "A.B.C" is based
      // on "A". A selector without a dot gets an empty base.
      size_t dot = name.find('.');
      target.SetValue("StyleBaseOn",
                      dot == std::string::npos ? std::string() : name.substr(0, dot));
      out.Charge(target.ByteSize());
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Links between documents and collections

TWPStyleLink::TWPStyleLink(TWPRTFText* document)
    : document_(document), serial_(gNextDocumentSerial++) {}

// Detaching from the collection first removes this link from its links_. The loop then nulls every
// destination and saved-destination slot that points here, so no collection or ScopedDestination
// keeps a dangling link.
TWPStyleLink::~TWPStyleLink() {
  Attach(nullptr);
  for (TWPCustomStyleCollection* col : destinationOf_) {
    if (col->destination_ == this) col->destination_ = nullptr;
    for (auto& saved : col->savedDestinations_)
      if (saved == this) saved = nullptr;
  }
}

// Keeps the collection's links_ in step with collection_. Attaching to the current collection
// again returns early, so a link is never listed twice.
void TWPStyleLink::Attach(TWPCustomStyleCollection* collection) {
  if (collection == collection_) return;
  if (collection_) std::erase(collection_->links_, this);
  collection_ = collection;
  if (collection_) collection_->links_.push_back(this);
}

// Nulls each link's back pointer and drops this collection's references from the current and saved
// destination links, so no link keeps a pointer to the freed collection.
TWPCustomStyleCollection::~TWPCustomStyleCollection() {
  for (TWPStyleLink* link : links_) link->collection_ = nullptr;
  links_.clear();
  Unref(destination_);
  destination_ = nullptr;
  for (TWPStyleLink* saved : savedDestinations_) Unref(saved);
  savedDestinations_.clear();
}

TWPRTFText* TWPCustomStyleCollection::Destination() const {
  return destination_ ? destination_->Document() : nullptr;
}

// destinationOf_ holds one entry per reference, so the same collection can appear more than once;
// Unref removes exactly one entry, which keeps each Ref/Unref pair balanced.
void TWPCustomStyleCollection::Ref(TWPStyleLink* link) {
  if (link) link->destinationOf_.push_back(this);
}

void TWPCustomStyleCollection::Unref(TWPStyleLink* link) {
  if (!link) return;
  auto& v = link->destinationOf_;
  if (auto it = std::find(v.begin(), v.end(), this); it != v.end()) v.erase(it);
}

// Setting the same link again returns early, so the reference is not recorded twice.
void TWPCustomStyleCollection::SetDestinationLink(TWPStyleLink* link) {
  if (link == destination_) return;
  Unref(destination_);
  destination_ = link;
  Ref(link);
}

void TWPCustomStyleCollection::SetDestination(TWPRTFText* doc) {
  SetDestinationLink(doc ? &doc->StyleLink : nullptr);
}

// Saves the current destination and takes an extra reference on it. If that link is destroyed
// while the scope is open, its destructor nulls the saved slot. Scopes nest in LIFO order through
// savedDestinations_.
TWPCustomStyleCollection::ScopedDestination::ScopedDestination(TWPCustomStyleCollection& col,
                                                               TWPRTFText* doc)
    : col_(col) {
  col.savedDestinations_.push_back(col.destination_);
  col.Ref(col.destination_);
  col.SetDestination(doc);
}

// SetDestinationLink references the saved link again, and the Unref then drops the extra reference
// the constructor took. A saved slot that was nulled restores a null destination.
TWPCustomStyleCollection::ScopedDestination::~ScopedDestination() {
  TWPStyleLink* saved = col_.savedDestinations_.back();
  col_.savedDestinations_.pop_back();
  col_.SetDestinationLink(saved);
  col_.Unref(saved);
}

// ---------------------------------------------------------------------------
// The styles

int32_t TWPParStyles::IndexOf(const TWPParStyle* style) const {
  // A linear search by pointer; a style from another list gives -1.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == style) return static_cast<int32_t>(i);
  return -1;
}

TWPParStyle& TWPParStyles::Add() {
  // Default names start at count plus 2. With 3 styles it tries "Style 5", and moves on to "Style
  // 6" if that name is taken.
  int64_t n = Count() + 2;
  while (owner_->NameTaken("Style " + std::to_string(n), nullptr)) ++n;
  return Add("Style " + std::to_string(n));
}

// The name is cleaned, and a name already in use in any letter case throws. An empty name is never
// counted as taken, so several unnamed styles can exist side by side.
TWPParStyle& TWPParStyles::Add(std::string_view name) {
  std::string clean = CleanName(name);
  if (owner_->NameTaken(clean, nullptr))
    throw EWPEngineModeError(WPFormat(WPLoadStr("meStyleNameTaken"), clean));
  items_.push_back(std::make_unique<TWPParStyle>(TWPParStyle::CreateKey{}, owner_, clean));
  TWPParStyle& style = *items_.back();
  owner_->IndexStyle(style);
  owner_->Changed();
  return style;
}

// An out-of-range index is ignored. StyleRemoved runs before the erase because it still reads the
// style's name and compares its pointer.
void TWPParStyles::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  owner_->StyleRemoved(items_[static_cast<size_t>(index)].get());
  items_.erase(items_.begin() + index);
  owner_->Changed();
}

// An empty list sends no report; otherwise each style is unindexed first and a single Changed
// follows.
void TWPParStyles::Clear() {
  if (items_.empty()) return;
  for (const auto& s : items_) owner_->StyleRemoved(s.get());
  items_.clear();
  owner_->Changed();
}

// ---------------------------------------------------------------------------
// The collection

TWPStyleCollection::TWPStyleCollection() = default;

TWPStyleCollection::~TWPStyleCollection() {
  // No reports while the styles go.
  OnChangeStyleList = nullptr;
  OnChangeStyle = nullptr;
}

// `except` lets a style keep its own name in another case: renaming "Body" to "BODY" finds the
// entry, but it points to the style itself, so the name is not taken.
bool TWPStyleCollection::NameTaken(std::string_view name, const TWPParStyle* except) const {
  if (name.empty()) return false;
  auto it = index_.find(WPAsciiUpper(name));
  return it != index_.end() && it->second != except;
}

// Only named styles are indexed. An existing entry under the same key would be overwritten, which
// is why Add and RenameStyle check NameTaken first.
void TWPStyleCollection::IndexStyle(TWPParStyle& style) {
  if (!style.name_.empty()) index_[WPAsciiUpper(style.name_)] = &style;
}

// The old entry is erased only if it points to this style, and then the style is indexed under its
// new name. An unchanged cleaned name returns with no report.
void TWPStyleCollection::RenameStyle(TWPParStyle& style, std::string name) {
  name = CleanName(name);
  if (name == style.name_) return;
  if (NameTaken(name, &style))
    throw EWPEngineModeError(WPFormat(WPLoadStr("meStyleNameTaken"), name));
  if (!style.name_.empty()) {
    auto it = index_.find(WPAsciiUpper(style.name_));
    if (it != index_.end() && it->second == &style) index_.erase(it);
  }
  style.name_ = std::move(name);
  IndexStyle(style);
  Changed();
}

// Also forgets a pending style change for this style, so EndUpdate never reports a style that has
// been freed.
void TWPStyleCollection::StyleRemoved(TWPParStyle* style) {
  if (!style->name_.empty()) {
    auto it = index_.find(WPAsciiUpper(style->name_));
    if (it != index_.end() && it->second == style) index_.erase(it);
  }
  if (lastChanged_ == style) {
    lastChanged_ = nullptr;
    styleChangePending_ = false;
  }
}

TWPParStyle* TWPStyleCollection::FindStyle(std::string_view name) const {
  if (name.empty()) return nullptr;
  auto it = index_.find(WPAsciiUpper(name));
  return it == index_.end() ? nullptr : it->second;
}

// Looks up the cleaned name. An empty name never matches, so each call with one adds another
// unnamed style. The update bracket defers Add's list report to EndUpdate, and it is closed on the
// throw path too.
TWPParStyle& TWPStyleCollection::FindOrAddStyle(std::string_view name) {
  if (TWPParStyle* s = FindStyle(CleanName(name))) return *s;
  BeginUpdate();
  try {
    TWPParStyle& s = styles_.Add(name);
    EndUpdate();
    return s;
  } catch (...) {
    EndUpdate();
    throw;
  }
}

// Returns the first style that calls itself the default, or null when none does.
TWPParStyle* TWPStyleCollection::DefaultStyle() const {
  for (const auto& s : styles_)
    if (s->IsDefaultStyle()) return s.get();
  return nullptr;
}

void TWPStyleCollection::GetStyleNames(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& s : styles_) names.push_back(s->Name());
}

// Extra calls at count zero do nothing harmful. When the outermost update ends, the list report
// fires first and then one style report, for the last style changed.
void TWPStyleCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ > 0) return;
  if (listChangePending_) {
    listChangePending_ = false;
    if (OnChangeStyleList) OnChangeStyleList(*this);
  }
  if (styleChangePending_) {
    styleChangePending_ = false;
    if (OnChangeStyle) OnChangeStyle(*this, lastChanged_);
  }
}

// Inside an update the report is only marked pending; otherwise it is sent at once.
void TWPStyleCollection::Changed() {
  if (updateCount_ > 0)
    listChangePending_ = true;
  else if (OnChangeStyleList)
    OnChangeStyleList(*this);
}

// lastChanged_ is updated even while reports are deferred, so a batch reports only the most recent
// style.
void TWPStyleCollection::StyleChanged(TWPParStyle* style) {
  lastChanged_ = style;
  if (updateCount_ > 0)
    styleChangePending_ = true;
  else if (OnChangeStyle)
    OnChangeStyle(*this, style);
}

// ---------------------------------------------------------------------------
// Applying

void TWPStyleCollection::InternUpdateStart(TWPRTFText& doc) {
  // Required before ApplyStyleNr, which throws without a destination. It also marks every style as
  // not computed, so each one recomputes against this document.
  SetDestination(&doc);
  for (const auto& s : styles_) s->computed_ = false;
}

// With a paragraph, its own StyleNr is used and `nr` is ignored. The number becomes a name through
// the document's StyleNames; 0, an out-of-range number or an unknown name applies nothing.
void TWPStyleCollection::ApplyStyleNr(TParagraph* par, int32_t nr) {
  TWPRTFText* doc = Destination();
  if (!doc) throw EWPEngineModeError(WPLoadStr("meStyleMissingUpdateStart"));
  if (TWPParStyle* style = FindStyle(doc->StyleNameOf(par ? par->StyleNr : nr)))
    style->ApplyToText(*doc, par);
}

void TWPStyleCollection::ApplyStyleToParagraph(TWPRTFText& doc, TParagraph& par,
                                               TWPParStyle& style) {
  style.ApplyToText(doc, &par);
}

// Targets are chosen in order: paragraphs flagged pfCellSelected in the active chain, then the
// selection's paragraphs when both ends lie in that chain, then the cursor paragraph. A selection
// from SeqNr 7 back to 4 applies the style to 4, 5, 6 and 7.
void TWPStyleCollection::ApplyStyle(TWPRTFText& doc, std::string_view name, bool asExplicit) {
  TWPParStyle* style = FindStyle(name);
  if (!style) return;
  TWPParagraphChain& chain = doc.Active();
  std::vector<TParagraph*> targets;
  for (int32_t i = 0; i < chain.Count(); ++i)
    if (chain.At(i)->Flags & pfCellSelected) targets.push_back(chain.At(i));
  if (targets.empty()) {
    if (doc.HasSelection() && doc.SelStart.Par->Chain() == &chain &&
        doc.SelEnd.Par->Chain() == &chain) {
      int32_t a = std::min(doc.SelStart.Par->SeqNr, doc.SelEnd.Par->SeqNr);
      int32_t b = std::max(doc.SelStart.Par->SeqNr, doc.SelEnd.Par->SeqNr);
      for (int32_t i = a; i <= b; ++i) targets.push_back(chain.At(i));
    } else if (doc.Cursor.Par && doc.Cursor.Par->Chain() == &chain) {
      targets.push_back(doc.Cursor.Par);
    }
  }
  // asExplicit_ holds only while this call applies the style, and it is reset on both the normal
  // and the exception path.
  style->computed_ = false;
  style->asExplicit_ = asExplicit;
  try {
    for (TParagraph* p : targets) ApplyStyleToParagraph(doc, *p, *style);
  } catch (...) {
    style->asExplicit_ = false;
    throw;
  }
  style->asExplicit_ = false;
  // A reformat is requested only when at least one paragraph was styled.
  if (doc.Owner && !targets.empty()) doc.Owner->RequestReformat();
}

void TWPStyleCollection::ApplyNextStyle(TWPRTFText& doc, TParagraph& par) {
  // The guard makes `doc` the destination for this call and restores the previous one on every
  // exit.
  ScopedDestination guard(*this, &doc);
  TWPParStyle* current = nullptr;
  // A paragraph without a style takes the default style, if there is one, and returns without any
  // next-style logic.
  if (par.StyleNr > 0) {
    current = FindStyle(doc.StyleNameOf(par.StyleNr));
  } else if (TWPParStyle* def = DefaultStyle()) {
    par.StyleNr = doc.StyleNumber(def->Name());
    InternUpdateStart(doc);
    ApplyStyleNr(&par, par.StyleNr);
    if (par.StyleNr > 0) doc.CurAttr = par.EndAttr();
    return;
  }
  if (current) current->Recompute(true);
  TWPParStyle* next =
      current && !current->NextStyle().empty() ? FindStyle(current->NextStyle()) : nullptr;
  // The collection's OnNewParagraph handler can set `ignore` to keep the paragraph's current
  // style.
  bool ignore = false;
  if (OnNewParagraph) OnNewParagraph(*this, current, next, par, &doc, ignore);
  if (ignore || !next) return;
  // The number is remembered to detect whether applying `next` actually changed the paragraph's
  // style.
  const int32_t oldNr = par.StyleNr;
  if (next->OnNewParagraph) next->OnNewParagraph(*next, par, &doc);
  next->computed_ = false;
  next->ApplyToText(doc, &par);
  if (par.StyleNr != oldNr && current) {
    // Numbering that came with the old style ends with it.
    const TWPParFormat& cur = current->ParTemplate();
    const TWPParFormat& nxt = next->ParTemplate();
    // Example: a paragraph at level 2 whose old style has level 2, while the next style has level
    // 0, drops to level 0 and takes the next template's NumberStyle. Otherwise, a NumberStyle that
    // came from the old template is cleared when the next template has none.
    if (par.NumberLevel != 0 && par.NumberLevel == current->NumberLevel() &&
        next->NumberLevel() == 0) {
      par.NumberLevel = 0;
      par.NumberStyle = nxt.NumberStyle;
    } else if (par.NumberStyle == cur.NumberStyle && nxt.NumberStyle == 0) {
      par.NumberStyle = 0;
      par.NumberLevel = 0;
    }
  }
  // Typing continues with the attribute at the end of the restyled paragraph.
  if (par.StyleNr > 0) doc.CurAttr = par.EndAttr();
}

// Without `create`, a missing style is left alone. A new style, or an existing one when
// `overwrite` is set, is cleared and refilled from the templates. BasedOn and NextStyle are set
// only when non-empty, even on an existing style that was not overwritten.
void TWPStyleCollection::AddStyleDefinition(TWPRTFText& doc, const TWPStyleDefinition& def,
                                            bool overwrite, bool create) {
  TWPParStyle* style = FindStyle(CleanName(def.Name));
  if (!style && !create) return;
  BeginUpdate();
  try {
    bool rebuild = overwrite;
    if (!style) {
      style = &styles_.Add(def.Name);
      rebuild = true;
    }
    if (rebuild) {
      style->ClearValues();
      // Empty masks would make TakeFromParagraph take every key: a definition
      // that sets nothing gives a style without value lines.
      if (def.ParMask != 0 || def.CharMask != 0)
        style->TakeFromParagraph(&def.ParTemplate, &def.CharTemplate, def.CharMask, def.ParMask,
                                 false, &doc);
    }
    if (!def.BasedOn.empty()) style->SetBasedOnStyle(def.BasedOn);
    if (!def.NextStyle.empty()) style->SetNextStyle(def.NextStyle);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---------------------------------------------------------------------------
// Text forms

std::string TWPStyleCollection::CSSSelector(const TWPParStyle& style) const {
  // A name already holding "." or "#" is written unchanged. Otherwise the selector lists the
  // based-on chain from root to style, so "Sub" based on "Heading" based on "Normal" gives
  // "Normal.Heading.Sub". The walk stops at a missing base or at a repeat, so a cycle cannot loop.
  const std::string& name = style.Name();
  if (name.find_first_of(".#") != std::string::npos) return name;
  std::vector<const TWPParStyle*> chain{&style};
  std::unordered_set<const TWPParStyle*> seen{&style};
  for (const TWPParStyle* cur = &style;;) {
    const TWPParStyle* base = FindStyle(cur->BasedOnStyle());
    if (!base || !seen.insert(base).second) break;
    chain.push_back(base);
    cur = base;
  }
  std::string selector;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!selector.empty()) selector += ".";
    selector += (*it)->Name();
  }
  return selector;
}

// The INI form is the header, then a "[name]" line followed by the value lines for each style, all
// ending in CRLF. In the CSS form each style is one rule, and OnStyleSaveCSS may rewrite the
// declaration text first.
std::string TWPStyleCollection::SaveToString(TWPStyleCollectionSaveMode mode) const {
  std::string out;
  if (mode == wpSaveINIFormat) {
    out.append(kIniHeader).append("\r\n");
    for (const auto& s : styles_) {
      out.append("[").append(s->Name()).append("]\r\n");
      // Empty lines carry nothing and would not read back.
      for (const auto& line : s->Values())
        if (!line.empty()) out.append(line).append("\r\n");
    }
    return out;
  }
  TWPCSSInterface css;
  for (const auto& s : styles_) {
    TWPExtraStyleDisplayTypes display = s->CSSDisplay();
    std::string line = css.ValuesToCSS(s->Values(), &display);
    if (OnStyleSaveCSS) OnStyleSaveCSS(*this, *s, line);
    out.append(CSSSelector(*s)).append("{").append(line).append("}\r\n");
  }
  return out;
}

void TWPStyleCollection::SaveToStream(TWPStream& stream) const {
  std::string text = SaveToString(SaveToStreamFormat);
  // A failed write throws EWPFileError instead of leaving a short stream unnoticed.
  if (!stream.WriteString(text))
    throw EWPFileError(WPFormat(WPLoadStr("meWriteError"), "(style collection)"));
}

void TWPStyleCollection::LoadFromString(std::string_view text) {
  // Reading never takes more than a fixed multiple of the text: a CSS rule
  // with many selectors copies its block to each of them.
  PendingStyles pending(16 * text.size() + 65536);
  // The budget is 16 times the input size plus 65536 bytes; a 1000-byte text may use 81536.
  size_t start = 0;
  // A UTF-8 byte order mark and any leading bytes below "!" (spaces, tabs, line breaks) are
  // skipped before the header test.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  while (start < text.size() && static_cast<unsigned char>(text[start]) < '!') ++start;
  std::string_view rest = text.substr(start);
  if (rest.size() >= kIniHeader.size() && WPSameText(rest.substr(0, kIniHeader.size()), kIniHeader))
    ReadIni(rest, pending);
  else
    ReadCss(text.substr(start), pending);

  // The old styles are cleared only after parsing has succeeded, so a parse that goes over its
  // budget leaves the collection as it was.
  BeginUpdate();
  try {
    styles_.Clear();
    for (auto& item : pending.Items()) {
      TWPParStyle& s = styles_.Add(item.Name);
      // The parsed values are moved in whole, and ValuesChanged lets the style react to its new
      // lines.
      s.values_ = std::move(item.Values);
      s.ValuesChanged();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TWPStyleCollection::LoadFromStream(TWPStream& stream) {
  std::string text;
  char buf[65536];
  // Reads in 64 KiB chunks until Read returns 0, then parses the whole text at once.
  for (size_t got; (got = stream.Read(buf, sizeof buf)) > 0;) text.append(buf, got);
  LoadFromString(text);
}

bool TWPStyleCollection::CheckInvariants(std::string* why) const {
  auto fail = [why](const std::string& m) {
    if (why) *why = m;
    return false;
  };
  size_t named = 0;
  std::unordered_set<std::string> names;
  for (const auto& s : styles_) {
    // Checked for every style: it belongs to this collection, its name has no line break, no two
    // names match in any case, and the index finds it.
    if (&s->Collection() != this) return fail("style owned elsewhere: " + s->Name());
    if (s->Name().find_first_of("\r\n") != std::string::npos) return fail("line break in a name");
    if (!s->Name().empty()) {
      ++named;
      if (!names.insert(WPAsciiUpper(s->Name())).second) return fail("duplicate name " + s->Name());
      if (FindStyle(s->Name()) != s.get()) return fail("index misses " + s->Name());
    }
    for (const auto& line : s->Values()) {
      if (line.find_first_of("\r\n") != std::string::npos) return fail("line break in a line");
      // A value line starting with "[" would read back as a section header in the INI form.
      if (!line.empty() && line[0] == '[') return fail("line begins with [");
    }
  }
  // Every named style was found in the index above, so a larger index can only hold stale entries.
  if (index_.size() != named) return fail("stale index entries");
  return true;
}

// ---------------------------------------------------------------------------
// The document's side: style names and explicit marks

int32_t TWPRTFText::StyleNumber(std::string_view name) {
  // Names are stored in lower case and searched linearly. Starting from an empty list, "Heading"
  // is appended and gives 1; "HEADING" later also gives 1.
  if (name.empty()) return 0;
  std::string lower = WPAsciiLower(name);
  for (size_t i = 0; i < StyleNames.size(); ++i)
    if (StyleNames[i] == lower) return static_cast<int32_t>(i + 1);
  StyleNames.push_back(std::move(lower));
  return static_cast<int32_t>(StyleNames.size());
}

std::string TWPRTFText::StyleNameOf(int32_t nr) const {
  // 0, negative numbers and numbers past the end all give the empty name.
  if (nr <= 0 || static_cast<size_t>(nr) > StyleNames.size()) return std::string();
  return StyleNames[static_cast<size_t>(nr - 1)];
}

void TWPRTFText::MarkStyleDifferences(const TAttr& tmpl, uint8_t charMask, TParagraph* par) {
  // The plain-text memory format has nothing to mark.
  if (!par || MemoryFormat() == fmPlainText) return;
  // Maps each attribute index to its marked index, so characters that share an attribute are
  // converted only once.
  std::unordered_map<uint32_t, uint32_t> converted;
  for (int32_t i = 0; i < par->Length(); ++i) {
    uint32_t in = par->AttrIndex(i);
    auto it = converted.find(in);
    if (it == converted.end()) {
      TAttr a = AttrOf(in);
      auto differs = [&](int key) {
        switch (key) {
          case ckBold:
            return a.Has(afsBold) != tmpl.Has(afsBold);
          case ckItalic:
            return a.Has(afsItalic) != tmpl.Has(afsItalic);
          case ckUnderline:
            return a.Has(afsUnderline) != tmpl.Has(afsUnderline);
          case ckFont:
            return a.Font != tmpl.Font;
          case ckSize:
            return a.Size != tmpl.Size;
          case ckFontColor:
            return a.Color != tmpl.Color;
          // Any key not listed above is compared as the background colour.
          default:
            return a.BGColor != tmpl.BGColor;
        }
      };
      for (int key = 0; key < ckCount; ++key)
        if ((charMask >> key) & 1 && differs(key)) a.Style |= CharKeyExplicitBit(key);
      it = converted.emplace(in, InternAttr(a)).first;
    }
    // A character is written back only when its resulting index differs from the one it already
    // had.
    if (it->second != in) par->SetAttrIndex(i, it->second);
  }
}

}  // namespace lumaro
