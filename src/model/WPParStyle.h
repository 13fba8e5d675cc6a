// A paragraph style: named value lines for paragraph and character properties,
// computed (with the styles it is based on) into a paragraph template and a
// character template, and applied to paragraphs without touching the properties
// that were set on a paragraph or character explicitly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/WPCSSint.h"
#include "model/WPDefs.h"
#include "model/WPParagraph.h"
#include "model/WPValueList.h"

namespace lumaro {

class TWPRTFText;
class TWPStyleCollection;
class TWPParStyles;

// Character keys of styles: bit j of CharMask; key j corresponds to the
// character's explicit bit afsParStyleBold << j.
enum TWPCharStyleKey : uint8_t {
  ckBold,
  ckItalic,
  ckUnderline,
  ckFont,
  ckSize,
  ckFontColor,
  ckFontBGColor,
  ckCount
};
const char* CharStyleKey(TWPCharStyleKey key);
inline constexpr WrtStyle CharKeyExplicitBit(int key) {
  return afsParStyleBold << key;
}
// The afsParStyle... bits of the character keys in `charMask`.
inline constexpr WrtStyle CharMaskExplicitBits(uint8_t charMask) {
  return static_cast<WrtStyle>(charMask & 0x7F) << 21;
}

// The element a style stands for in markup export.
enum TWXMLDefaultStyleMode : uint8_t {
  wp_xml_None,
  wp_xml_Disabled,
  wp_xml_ExportStyle,
  wp_xmlhtml_ExportStyle,
  wp_html_ExportStyle,
  wp_xml_body,
  wp_xml_P,
  wp_xml_UL,
  wp_xml_OL,
  wp_xml_LI,
  wp_xml_TD
};

// A style as handed between the collection and the RTF reader and writer.
struct TWPStyleDefinition {
  std::string Name, BasedOn, NextStyle;  // at most 60 bytes each
  TWPParFormat ParTemplate;
  TAttr CharTemplate;
  uint32_t ParMask = 0;  // bits of the 20 paragraph keys (TWPExplicitAttr)
  uint8_t CharMask = 0;  // bits of the 7 character keys (TWPCharStyleKey)
};

// The operations every style item offers to the editors and the readers.
class TWPCustomStyleCollectionItem {
 public:
  virtual ~TWPCustomStyleCollectionItem() = default;
  virtual void TakeFromParagraph(const TWPParFormat* par, const TAttr* attr, uint8_t charMask,
                                 uint32_t parMask, bool onlyExplicit, TWPRTFText* doc) = 0;
  virtual void ApplyToText(TWPRTFText& doc, TParagraph* par) = 0;
  virtual bool GetDefinition(TWPRTFText& doc, TWPStyleDefinition& def, bool includeBases) = 0;
};

class TWPParStyle final : public TWPCustomStyleCollectionItem {
  struct CreateKey {
   private:
    CreateKey() = default;
    friend class TWPParStyles;
  };

 public:
  // Styles are made by their collection (TWPParStyles::Add).
  TWPParStyle(CreateKey, TWPStyleCollection* owner, std::string name);
  ~TWPParStyle() override;
  TWPParStyle(const TWPParStyle&) = delete;
  TWPParStyle& operator=(const TWPParStyle&) = delete;

  TWPStyleCollection& Collection() const { return *owner_; }

  // ---- properties (all but Name are kept as value lines, so the INI form
  // carries the whole style)
  const std::string& Name() const { return name_; }
  // Raises EWPEngineModeError when another style of the collection has the name
  // (compared without regard to case). CR and LF become blanks.
  void SetName(std::string_view name);
  // Line "StyleBaseOn".
  std::string BasedOnStyle() const;
  void SetBasedOnStyle(std::string_view name) { SetValue("StyleBaseOn", name); }
  // Line "StyleNextName"; after Recompute also a value inherited from a base.
  const std::string& NextStyle() const { return nextStyle_; }
  void SetNextStyle(std::string_view name) { SetValue("StyleNextName", name); }
  // Line "StyleTag" (0 removes it).
  int32_t Tag() const;
  void SetTag(int32_t tag);
  // Line "NumLevel", 0..9 (larger values become 9; 0 removes it).
  int32_t NumberLevel() const;
  void SetNumberLevel(int32_t level);
  // Line "IsOutline" = 1.
  bool IsOutline() const;
  void SetIsOutline(bool on);
  // Line "IsDefault" = 1; setting it removes the line from every other style.
  bool IsDefaultStyle() const;
  void SetIsDefaultStyle(bool on);
  // Line "CSSDisplay" (absent = wpstBlock).
  TWPExtraStyleDisplayTypes CSSDisplay() const;
  void SetCSSDisplay(TWPExtraStyleDisplayTypes display);
  // Line "XMLDefaultStyleMode" (absent = wp_xml_None). Setting wp_xml_body,
  // wp_xml_P or wp_xml_TD disables every other style holding that value and
  // clears this style's BasedOnStyle.
  TWXMLDefaultStyleMode XMLDefaultStyleMode() const;
  void SetXMLDefaultStyleMode(TWXMLDefaultStyleMode mode);

  // ---- value lines
  const TWPParStyleValues& Values() const { return values_; }
  void SetValues(const TWPValueList& values);
  void AddLine(std::string line);
  std::string GetValue(std::string_view key) const { return values_.GetValue(key); }
  // An empty value deletes the line.
  void SetValue(std::string_view key, std::string_view value);
  void DeleteValue(std::string_view key);
  // Empties the lines, both templates and both masks.
  void ClearValues();

  // ---- events
  // Called before the style is applied to a paragraph, after the collection's.
  std::function<void(TWPStyleCollection& sender, TWPParStyle& style, TParagraph& par,
                     TWPRTFText* doc, bool& ignore)>
      OnApplyEvent;
  // Called when this style becomes the style of a paragraph created by a split.
  std::function<void(TWPParStyle& style, TParagraph& par, TWPRTFText* doc)> OnNewParagraph;

  // ---- computed values
  const TWPParFormat& ParTemplate() const { return parTemplate_; }
  const TAttr& CharTemplate() const { return charTemplate_; }
  uint32_t ParMask() const { return parMask_; }
  uint8_t CharMask() const { return charMask_; }
  bool Computed() const { return computed_; }
  void SetComputed(bool on) { computed_ = on; }
  // True only while the collection's ApplyStyle runs.
  bool AsExplicit() const { return asExplicit_; }
  // Process-wide unique number (copied by Assign).
  int32_t StyleId() const { return styleId_; }

  // Parses one value line into the templates and masks. Raises
  // EWPEngineModeError "Stylesyntax: Name=Value" for a line without "=" or
  // without a value, "Destination richtext unknown" for a key that needs the
  // document when the collection has no destination, and passes on numbering
  // failures (a level outside 1..9).
  void ParseLine(std::string_view line);
  // Computes the templates from this style's lines, after those of its bases
  // when `includeBases`. A based-on cycle is broken by clearing the BasedOnStyle
  // of the style that closes it; a line that does not parse is emptied. Keys
  // that need the destination are skipped while there is none (their lines
  // stay).
  void Recompute(bool includeBases);
  // Applies the computed style to one paragraph; `reset` first drops the
  // paragraph's explicit marks. Nothing happens without a destination.
  void ApplyToParagraph(TParagraph& par, bool reset);
  // Applies the style in `doc` to `par` (setting its StyleNr), or with nullptr
  // to every paragraph of the active text block that has this style.
  void ApplyToText(TWPRTFText& doc, TParagraph* par) override;
  // Makes value lines from a paragraph's format and a character attribute:
  // the keys in the masks (selective), else all keys or, with `onlyExplicit`,
  // the keys marked explicit (the style is emptied first when not selective).
  void TakeFromParagraph(const TWPParFormat* par, const TAttr* attr, uint8_t charMask,
                         uint32_t parMask, bool onlyExplicit, TWPRTFText* doc) override;
  // Computes the style for `doc` and fills `def`; false on any failure.
  bool GetDefinition(TWPRTFText& doc, TWPStyleDefinition& def, bool includeBases) override;
  // Copies name, value lines and StyleId; nullptr clears the style and its name.
  void Assign(const TWPParStyle* source);

 private:
  friend class TWPParStyles;
  friend class TWPStyleCollection;
  enum class Parsed { Done, Ignored, Syntax, NoDestination, Failed };

  // Parses a line of `source` (this style or one of its bases) into this style.
  Parsed Parse(std::string_view line, const TWPParStyle& source);
  void ParseParKey(int key, std::string_view value, int32_t number, const TWPParStyle& source,
                   TWPRTFText* doc);
  void ParseCharKey(int key, std::string_view value, int32_t number, TWPRTFText* doc);
  void CopyParagraphKeys(TParagraph& par, bool clear) const;
  void CopyCharKeys(TAttr& a, WrtStyle explicitBits, bool clear) const;
  void ValuesChanged();
  void ResetComputed();

  TWPStyleCollection* owner_;
  std::string name_;
  std::string nextStyle_;
  TWPParStyleValues values_;
  TWPParFormat parTemplate_;
  TAttr charTemplate_;
  uint32_t parMask_ = 0;
  uint8_t charMask_ = 0;
  bool computed_ = false;
  uint64_t computedFor_ = 0;  // serial of the document the templates refer to
  bool asExplicit_ = false;
  int32_t styleId_;
};

}  // namespace lumaro
