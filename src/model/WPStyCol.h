// The paragraph style collection shared by all editors of the application:
// finding, applying and defining styles, and reading and writing the whole
// collection in its INI and CSS text forms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/WPParStyle.h"
#include "model/WPStyleLink.h"

namespace lumaro {

class TWPStream;
class TWPStyleCollection;

enum TWPStyleCollectionSaveMode : uint8_t { wpSaveCSSFormat, wpSaveINIFormat };

using TWPParStyleApplyEvent = std::function<void(TWPStyleCollection& sender, TWPParStyle& style,
                                                 TParagraph& par, TWPRTFText* doc, bool& ignore)>;
// `next` may be changed to another style (or nullptr).
using TWPParStyleStateEventCol =
    std::function<void(TWPStyleCollection& sender, TWPParStyle* current, TWPParStyle*& next,
                       TParagraph& par, TWPRTFText* doc, bool& ignore)>;
using TWPStyleCollectionChangeStyleEvent =
    std::function<void(TWPStyleCollection& sender, TWPParStyle* style)>;
using TWPParStyleSaveCSSEvent = std::function<void(const TWPStyleCollection& sender,
                                                   const TWPParStyle& style, std::string& cssLine)>;

// What the editors and the readers see of a style collection: the attached
// documents, the destination being styled and the abstract operations.
class TWPCustomStyleCollection {
 public:
  TWPCustomStyleCollection() = default;
  virtual ~TWPCustomStyleCollection();
  TWPCustomStyleCollection(const TWPCustomStyleCollection&) = delete;
  TWPCustomStyleCollection& operator=(const TWPCustomStyleCollection&) = delete;

  // True while styles are re-applied because a paragraph's style changed.
  bool Updating = false;

  // The documents attached through their StyleLink.
  const std::vector<TWPStyleLink*>& Attached() const { return links_; }
  // The document whose text is being styled, or nullptr.
  TWPRTFText* Destination() const;

  virtual TWPCustomStyleCollectionItem* FindStyle(std::string_view name) const = 0;
  virtual void AddStyleDefinition(TWPRTFText& doc, const TWPStyleDefinition& def, bool overwrite,
                                  bool create) = 0;
  virtual void InternUpdateStart(TWPRTFText& doc) = 0;
  virtual void ApplyStyleNr(TParagraph* par, int32_t nr) = 0;
  virtual void ApplyNextStyle(TWPRTFText& doc, TParagraph& par) = 0;
  virtual void GetStyleNames(std::vector<std::string>& names) const = 0;
  virtual void SaveToStream(TWPStream& stream) const = 0;
  virtual void LoadFromStream(TWPStream& stream) = 0;

  // Makes `doc` the destination for the lifetime of the guard.
  class ScopedDestination {
   public:
    ScopedDestination(TWPCustomStyleCollection& col, TWPRTFText* doc);
    ~ScopedDestination();
    ScopedDestination(const ScopedDestination&) = delete;
    ScopedDestination& operator=(const ScopedDestination&) = delete;

   private:
    TWPCustomStyleCollection& col_;
  };

 protected:
  void SetDestination(TWPRTFText* doc);

 private:
  friend class TWPStyleLink;
  void SetDestinationLink(TWPStyleLink* link);
  // A document link refers back to every collection that refers to it.
  void Ref(TWPStyleLink* link);
  void Unref(TWPStyleLink* link);

  TWPStyleLink* destination_ = nullptr;
  // Destinations to restore when the scoped ones end (nullptr once a document died).
  std::vector<TWPStyleLink*> savedDestinations_;
  std::vector<TWPStyleLink*> links_;
};

// The styles of a collection, in collection order. Names are unique without
// regard to case; empty names are allowed but never found by name.
class TWPParStyles {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TWPParStyle* Items(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].get() : nullptr;
  }
  TWPParStyle* operator[](int32_t i) const { return Items(i); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  int32_t IndexOf(const TWPParStyle* style) const;

  // A new style named "Style N", N being the count after insertion plus one,
  // or the next number that is free.
  TWPParStyle& Add();
  // A new style with this name; raises EWPEngineModeError when it is taken.
  TWPParStyle& Add(std::string_view name);
  void Delete(int32_t index);
  void Clear();

 private:
  friend class TWPStyleCollection;
  explicit TWPParStyles(TWPStyleCollection* owner) : owner_(owner) {}
  TWPStyleCollection* owner_;
  std::vector<std::unique_ptr<TWPParStyle>> items_;
};

class TWPStyleCollection final : public TWPCustomStyleCollection {
 public:
  TWPStyleCollection();
  ~TWPStyleCollection() override;

  TWPParStyles& Styles() { return styles_; }
  const TWPParStyles& Styles() const { return styles_; }
  int32_t StyleCount() const { return styles_.Count(); }

  // ---- settings
  TWPStyleCollectionSaveMode SaveToStreamFormat = wpSaveCSSFormat;
  // Applying a style first drops the explicit marks of the paragraphs and characters.
  bool OverwriteAttributes = false;
  // Applying a style clears the paragraph values and character bits it does not define.
  bool AssignDefaultAttr = true;
  std::string CSSFileName;

  // ---- events
  TWPParStyleApplyEvent OnApplyEvent;
  TWPParStyleStateEventCol OnNewParagraph;
  std::function<void(TWPStyleCollection& sender)> OnChangeStyleList;
  TWPStyleCollectionChangeStyleEvent OnChangeStyle;
  TWPParStyleSaveCSSEvent OnStyleSaveCSS;

  // ---- finding
  TWPParStyle* FindStyle(std::string_view name) const override;
  TWPParStyle& FindOrAddStyle(std::string_view name);
  // The style marked IsDefaultStyle, or nullptr.
  TWPParStyle* DefaultStyle() const;
  TWPParStyle* LastChangedStyle() const { return lastChanged_; }
  void GetStyleNames(std::vector<std::string>& names) const override;

  // ---- applying
  // Makes `doc` the destination and marks every style stale; precedes ApplyStyleNr.
  void InternUpdateStart(TWPRTFText& doc) override;
  // Applies the style named by the paragraph's StyleNr (or by `nr` for every
  // paragraph of that style when `par` is nullptr) in the destination. Raises
  // EWPEngineModeError 'Missing "_InternUpdateStart()"' without a destination.
  void ApplyStyleNr(TParagraph* par, int32_t nr) override;
  // Applies the named style to the selected cells, else the selected
  // paragraphs, else the cursor paragraph of `doc`; `asExplicit` marks the
  // style's keys as explicit.
  void ApplyStyle(TWPRTFText& doc, std::string_view name, bool asExplicit);
  void ApplyStyleToParagraph(TWPRTFText& doc, TParagraph& par, TWPParStyle& style);
  // Gives a paragraph created by a split the next style of its style (or the
  // default style when it has none) and ends numbering that came with the old
  // style; the writing attribute then follows the paragraph's end mark.
  void ApplyNextStyle(TWPRTFText& doc, TParagraph& par) override;
  // Adds or rebuilds a style from a definition read by the RTF reader.
  void AddStyleDefinition(TWPRTFText& doc, const TWPStyleDefinition& def, bool overwrite,
                          bool create) override;

  // ---- text forms
  // Writes the collection in SaveToStreamFormat.
  void SaveToStream(TWPStream& stream) const override;
  // Reads INI or CSS (chosen by the content) in place of every style. Raises
  // EWPEngineError when the text cannot be taken (the collection is unchanged).
  void LoadFromStream(TWPStream& stream) override;
  std::string SaveToString(TWPStyleCollectionSaveMode mode) const;
  void LoadFromString(std::string_view text);
  // The CSS selector of a style: its name when that holds "." or "#", else the
  // names of its based-on chain from the outermost base, joined by ".".
  std::string CSSSelector(const TWPParStyle& style) const;

  // ---- change reports (deferred while updating)
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  // Reports OnChangeStyleList.
  void Changed();

  // Checks the invariants (unique names, name index, line invariants); for
  // tests and fuzzing.
  bool CheckInvariants(std::string* why = nullptr) const;

 private:
  friend class TWPParStyle;
  friend class TWPParStyles;
  void StyleChanged(TWPParStyle* style);
  void StyleRemoved(TWPParStyle* style);
  void RenameStyle(TWPParStyle& style, std::string name);
  void IndexStyle(TWPParStyle& style);
  bool NameTaken(std::string_view name, const TWPParStyle* except) const;

  TWPParStyles styles_{this};
  // Upper-case name -> style (empty names are not indexed).
  std::unordered_map<std::string, TWPParStyle*> index_;
  TWPParStyle* lastChanged_ = nullptr;
  int updateCount_ = 0;
  bool listChangePending_ = false;
  bool styleChangePending_ = false;
};

}  // namespace lumaro
