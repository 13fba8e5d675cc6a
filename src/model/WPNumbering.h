// Numbering styles of a document (bullets, plain number lists, outline groups of
// nine levels), the number texts they produce, and renumbering of a paragraph
// chain. Paragraphs refer to a style by its Number (TParagraph::NumberStyle) and
// to an outline level by NumberLevel; renumbering keeps TParagraph::ListNumber.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WPFontSpec.h"

namespace lumaro {

class TParagraph;
class TWPParagraphChain;
class TWPRTFText;
class TWPRTFNumberingStyleCollection;

// The kind of a numbering style. Values are stored in files.
enum TWPNumberStyle : uint8_t {
  wp_none = 0,
  wp_bullet = 1,
  wp_lg_a = 2,  // A B C
  wp_a = 3,     // a b c
  wp_lg_i = 4,  // I II III
  wp_i = 5,     // i ii iii
  wp_1 = 6,     // 1 2 3
};

// TWPRTFNumberingStyleLocked, a set over these masks.
using TWPRTFNumberingStyleLocked = uint8_t;
// The style survives ResetDefaults / ClearUnlocked (and so a document clear).
inline constexpr TWPRTFNumberingStyleLocked wpClearDoesNotDelete = 1u << 0;
// The RTF reader must not overwrite the style.
inline constexpr TWPRTFNumberingStyleLocked wpLoadDoesNotOverride = 1u << 1;

// Process-wide bullet defaults (character 108 of the WingDings font).
inline std::string DefaultBulletChar = "l";
inline std::string DefaultBulletFont = "WingDings";

// Numbers below this are reserved for the default styles 1..6.
inline constexpr int32_t kFirstFreeNumberStyle = 20;
// Outline levels run 1..kMaxNumberLevel.
inline constexpr int32_t kMaxNumberLevel = 9;

// The number n written in a numbering kind, without the style's texts.
// Never empty for the number kinds: letters count a..z, aa..zz, aaa.. without
// wrapping, roman numerals run to 3999, and what a kind cannot write (0,
// negative numbers, roman numbers above 3999) is written in decimal. Bullets
// and wp_none give "".
std::string FormatListNumber(TWPNumberStyle kind, int32_t n);

class TWPRTFNumberingStyle {
 public:
  explicit TWPRTFNumberingStyle(TWPRTFNumberingStyleCollection* collection = nullptr)
      : collection_(collection) {}
  TWPRTFNumberingStyle(const TWPRTFNumberingStyle&) = delete;
  TWPRTFNumberingStyle& operator=(const TWPRTFNumberingStyle&) = delete;

  // ---- published properties (UTF-8 texts)
  std::string TextB;  // before the number
  std::string TextA;  // after the number
  std::string Font;   // empty = the font of the paragraph's first character
  int32_t Size = 0;   // points; 0 = the size of the first character
  TWPNumberStyle Style = wp_none;
  int32_t Indent = 0;        // hanging indent of the number, twips
  bool UsePrev = false;      // outline: prefix the numbers of the outer levels
  int32_t Number = 0;        // identity, referred to by TParagraph::NumberStyle
  int32_t Group = 0;         // 0 = plain list; >= 1 = outline group
  int32_t LevelInGroup = 0;  // 1..9 within the group
  TWPRTFNumberingStyleLocked Locked = 0;

  // ---- run-time fields
  int32_t Counter = 0;  // running count while renumbering
  int32_t ListId = 0;   // RTF list that last defined the style; 0 = none

  bool HasGroup() const { return Group > 0; }
  bool IsNumberKind() const { return Style != wp_none && Style != wp_bullet; }
  // TextB + the number n in the style's kind + TextA.
  std::string NumberText(int32_t n) const;
  // The font the number is drawn in: `paragraphFont` with Font and Size applied
  // where they are set.
  TWPFontSpec NumberFont(const TWPFontSpec& paragraphFont) const;
  // The name shown in lists and designers: number, sample text, the texts of
  // the group's levels and notes about reserved numbers, unused levels and locks.
  std::string GetDisplayName() const;
  // Copies every published property, Number included.
  void Assign(const TWPRTFNumberingStyle& source);
  TWPRTFNumberingStyleCollection* Collection() const { return collection_; }

 private:
  TWPRTFNumberingStyleCollection* collection_;
};

class TWPRTFNumberingStyleCollection {
 public:
  explicit TWPRTFNumberingStyleCollection(TWPRTFText* owner = nullptr) : owner_(owner) {}
  TWPRTFNumberingStyleCollection(const TWPRTFNumberingStyleCollection&) = delete;
  TWPRTFNumberingStyleCollection& operator=(const TWPRTFNumberingStyleCollection&) = delete;

  TWPRTFText* Owner() const { return owner_; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TWPRTFNumberingStyle* Item(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].get() : nullptr;
  }

  // A new style with Number = max(20, highest Number + 1), all else empty.
  TWPRTFNumberingStyle* Add();
  // The first style whose Number is `number`, or nullptr.
  TWPRTFNumberingStyle* Find(int32_t number) const;
  void Clear() { items_.clear(); }
  // Copies all styles (published properties).
  void Assign(const TWPRTFNumberingStyleCollection& source);

  // The Number of the first style that matches (texts exactly, the font
  // without regard to case, Indent and Size only when given > 0), else of a new
  // style made from the values.
  int32_t FindOrAddNumberStyle(TWPNumberStyle kind, std::string_view textB, int32_t levelInGroup,
                               int32_t group, bool usePrev, int32_t size, int32_t indent,
                               std::string_view font, std::string_view textA);
  // The first style of `group` at `level`, added when missing. Raises
  // EWPEngineError for group <= 0 or a level outside 1..9.
  TWPRTFNumberingStyle* GetLevelStyle(int32_t group, int32_t level);
  // The style a paragraph with these NumberStyle and NumberLevel values uses:
  // a negative number means outline group 1; a style of a group is exchanged for
  // the group's style of `level` when there is one.
  TWPRTFNumberingStyle* StyleForParagraph(int32_t numberStyle, int32_t level) const;
  TWPRTFNumberingStyle* StyleForParagraph(const TParagraph& par) const;
  // Fills LevelTable()[1..9] with the first style of `group` at each level and
  // answers how many levels have one.
  int32_t CollectGroupLevels(int32_t group);
  const std::array<TWPRTFNumberingStyle*, kMaxNumberLevel + 1>& LevelTable() const {
    return levelTable_;
  }
  // Frees every style without wpClearDoesNotDelete.
  void ClearUnlocked();
  // Removes the unlocked styles and adds the default styles (1..6, three more
  // bullets, outline group 1) unless `keep` is set and styles remain.
  void ResetDefaults(bool keep);

  // The document's default hanging indent of numbers, twips; the default styles
  // use its magnitude.
  int32_t DefaultNumberIndent = -360;

 private:
  TWPRTFText* owner_;
  std::vector<std::unique_ptr<TWPRTFNumberingStyle>> items_;
  std::array<TWPRTFNumberingStyle*, kMaxNumberLevel + 1> levelTable_{};
};

// The outline level of a paragraph (low nibble of NumberLevel), 0 = none.
int32_t ParagraphLevel(const TParagraph& par);

// The number text of a paragraph (empty when it is not numbered), and through
// `style` the numbering style used (nullptr when none: such a paragraph shows
// its ListNumber followed by "."). Outline styles with UsePrev prefix the
// numbers of the outer levels found walking back from the paragraph.
std::string ParagraphNumberText(const TParagraph& par, const TWPRTFNumberingStyleCollection& styles,
                                const TWPRTFNumberingStyle** style = nullptr);

// Recomputes ListNumber of every paragraph of `chain` and the styles' Counter.
// `typing`, when given, is the empty paragraph that is about to receive its
// first typed character; it counts although it is empty. Counts never wrap:
// they stop at the largest int32.
void Renumber(TWPParagraphChain& chain, TWPRTFNumberingStyleCollection& styles,
              const TParagraph* typing = nullptr);
// Renumbers the document's active text block with its numbering styles.
void Renumber(TWPRTFText& doc, const TParagraph* typing = nullptr);

}  // namespace lumaro
