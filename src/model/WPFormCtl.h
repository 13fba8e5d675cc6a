// Form controls as embedded objects (edit field, check box, drop-down list, text
// area): the data they keep, how they read themselves from an HTML element and
// write themselves back as HTML. Painting and live platform controls are the
// layers above.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPHTMLText.h"
#include "model/WPObj.h"

namespace lumaro {

// The common part of the four form controls: reading from an HTML element.
class TWPOFormControl : public TWPObject {
 public:
  // The element's start tag. `fontSize` is the size in points of the text around
  // the element (used where the tag gives a size in characters).
  virtual void ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t fontSize) = 0;
  // Whether the element's content belongs to the object (text up to its end tag).
  virtual bool WantsContent() const { return false; }
  // Content characters of the element (UTF-8), in order.
  virtual void AddHTMLContent(std::string_view text) {}
  // A tag inside the element's content (e.g. "option"), lower case.
  virtual void HTMLContentTag(std::string_view name, const TWPHTMLAttrs& attrs) {}
  // The element ended: trims what the content left.
  virtual void EndHTML() {}
  std::string DataTypeName() const override { return "TXT"; }
};

// A one-line edit field.
class TWPOEdit : public TWPOFormControl {
 public:
  TWPOEdit();
  std::string_view ClassName() const override { return "TWPOEdit"; }
  std::string DataTypeName() const override { return {}; }
  void ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t fontSize) override;
  std::string HTMLText() const override;
};

// A check box with a caption (its text).
class TWPOCheckBox : public TWPOFormControl {
 public:
  TWPOCheckBox();
  std::string_view ClassName() const override { return "TWPOCheckBox"; }
  std::string DataTypeName() const override { return {}; }
  bool Checked = false;
  bool BoxAtRight = false;  // the caption stands left of the box
  // Caption and value: the box is checked when the value is "1", ".T.", "TRUE",
  // "YES", "X" or "JA" (ignoring case).
  void SetCaptionAndValue(std::string_view caption, std::string_view value);
  void ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t fontSize) override;
  std::string HTMLText() const override;
  void SaveProperties(TWPPropertyWriter& out) const override;
  bool LoadProperty(std::string_view name, const TWPPropertyValue& value) override;
};

enum TComboBoxStyle : uint8_t {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};

// A drop-down list: items and the selected one.
class TWPOComboBox : public TWPOFormControl {
 public:
  TWPOComboBox();
  std::string_view ClassName() const override { return "TWPOComboBox"; }
  TComboBoxStyle ComboboxStyle = csDropDown;
  int32_t ItemIndex = -1;
  std::vector<std::string> Items;
  // Sets the text and selects the item of that text when it is one at a position
  // above 0, or when the style is csDropDownList.
  void SetTextFromString(std::string_view text) override;

  void ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t fontSize) override;
  bool WantsContent() const override { return true; }
  void AddHTMLContent(std::string_view text) override;
  void HTMLContentTag(std::string_view name, const TWPHTMLAttrs& attrs) override;
  void EndHTML() override;
  std::string HTMLText() const override;

  bool HasData() const override { return !Items.empty(); }
  bool LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) override;
  bool SaveData(TWPBytes& out) const override;
  void SaveProperties(TWPPropertyWriter& out) const override;
  bool LoadProperty(std::string_view name, const TWPPropertyValue& value) override;

 private:
  int32_t selected_ = -1;  // item marked "selected" while reading HTML
};

// A multi-line text area; its text holds the lines separated by line feeds.
class TWPOMemo : public TWPOFormControl {
 public:
  TWPOMemo();
  std::string_view ClassName() const override { return "TWPOMemo"; }
  void ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t fontSize) override;
  bool WantsContent() const override { return true; }
  void AddHTMLContent(std::string_view text) override;
  std::string HTMLText() const override;

  bool HasData() const override { return !GetText().empty(); }
  bool LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) override;
  bool SaveData(TWPBytes& out) const override;

 private:
  bool atStart_ = false;  // a line feed right after the start tag is not content
};

// Registers the four classes with the object class registry (idempotent).
void RegisterFormControlClasses(TWPObjectClassRegistry& registry);

}  // namespace lumaro
