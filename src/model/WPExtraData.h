// Document variables (the RTF writer's document information and user variables):
// named text or binary values with options that say how they are saved, loaded
// and cleared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

enum TWPRTFExtraSubType : uint8_t { wpxDefault, wpxString, wpxNumber, wpxBoolean, wpxDate };

using TWPRTFExtraDataOptions = uint8_t;
inline constexpr TWPRTFExtraDataOptions wpxSaveToRTF = 1u << 0;
inline constexpr TWPRTFExtraDataOptions wpxLoadFromRTF = 1u << 1;
inline constexpr TWPRTFExtraDataOptions wpxDoNotClear = 1u << 2;
inline constexpr TWPRTFExtraDataOptions wpxDoNotRemoveOnClear = 1u << 3;
inline constexpr TWPRTFExtraDataOptions wpxInvisible = 1u << 4;

class TWPRTFExtraDataItem {
 public:
  std::string Name;
  std::string Text;           // the text value (UTF-8)
  std::vector<uint8_t> Data;  // the binary value
  uint8_t Mode = 0;           // 0 text value, 1 binary value
  TWPRTFExtraSubType SubType = wpxDefault;
  TWPRTFExtraDataOptions Options = wpxSaveToRTF | wpxLoadFromRTF;

  // Empties text and data.
  void ClearValue();
  // `Name = "text"` for a text value, `Name (n Bytes)` for a binary one,
  // `Name <empty>` otherwise.
  std::string DisplayName() const;
  // One of the names the RTF writer puts into the document information group.
  bool IsDocumentInformation() const;
};

class TWPRTFExtraDataCollection {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TWPRTFExtraDataItem* Item(int32_t i) const { return items_[static_cast<size_t>(i)].get(); }
  TWPRTFExtraDataItem* Add(std::string_view name);
  void Delete(int32_t index);
  void Clear() { items_.clear(); }
  // The first variable of that name (ignoring case); nullptr when none.
  TWPRTFExtraDataItem* Find(std::string_view name) const;

  // The text of the first text variable of that name; empty when none.
  std::string GetVariable(std::string_view name) const;
  // Sets the first text variable of that name; adds one when none exists and the
  // value is not empty.
  void SetVariable(std::string_view name, std::string_view value);
  // Sets, or with `append` appends to, the text of the variable, adding it when
  // missing.
  void AppendVariable(std::string_view name, std::string_view value, bool append);

  // What clearing the document does: from the last to the first, a variable
  // without wpxDoNotClear loses its value and one without wpxDoNotRemoveOnClear
  // is removed.
  void ClearForDocument();

 private:
  TWPRTFExtraDataItem* FindText(std::string_view name) const;
  std::vector<std::unique_ptr<TWPRTFExtraDataItem>> items_;
};

// Whether `name` is one of the document information variables ("Title",
// "Subject", "Author", "Keywords", "Operator", "DocComm", "Manager", "Company",
// "Category", "HLinkBase"), ignoring case.
bool IsDocumentInformationName(std::string_view name);

}  // namespace lumaro
