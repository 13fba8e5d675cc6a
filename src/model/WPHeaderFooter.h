// Header and footer texts: each item owns a paragraph chain of its own and says
// on which pages it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/WPParChain.h"

namespace lumaro {

enum TWPPagePropertyKind : uint8_t { wpIsHeader, wpIsFooter };
enum TWPPagePropertyRange : uint8_t {
  wpraOnAllPages,
  wpraOnOddPages,
  wpraOnEvenPages,
  wpraOnFirstPage,
  wpraOnLastPage,
  wpraNotOnFirstAndLastPages,
  wpraNamed,
  wpraIgnored
};

struct TWPSavedCursor {
  TParagraph* Par = nullptr;
  int32_t Offset = 0;
};

class TWPSpecialTextProperty {
 public:
  TWPSpecialTextProperty();
  std::string Name;
  TWPPagePropertyKind Kind = wpIsHeader;
  TWPPagePropertyRange Range = wpraIgnored;
  int32_t TextId() const { return textId_; }
  TWPParagraphChain& Chain() { return chain_; }
  const TWPParagraphChain& Chain() const { return chain_; }
  // True when some paragraph holds a character.
  bool HasText() const;
  int32_t TextHeight = 0;  // device units, kept by the layout

  // In-place editing state (the document's chain and cursor while locked).
  bool EditLocked = false;
  TWPSavedCursor SavedCursor;
  int SavedBlock = 0;

 private:
  int32_t textId_;
  TWPParagraphChain chain_;
};

class TWPHeaderFooterCollection {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TWPSpecialTextProperty* Item(int32_t i) const { return items_[static_cast<size_t>(i)].get(); }
  TWPSpecialTextProperty* Add();
  void Remove(TWPSpecialTextProperty* item);
  void Clear() { items_.clear(); }
  TWPSpecialTextProperty* FindById(int32_t id) const;

 private:
  std::vector<std::unique_ptr<TWPSpecialTextProperty>> items_;
};

}  // namespace lumaro
