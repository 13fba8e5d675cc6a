// A string-list view of a document's body: item i is the text of paragraph i.
#pragma once

#include <cstdint>
#include <string>

#include "model/WPRtfIO.h"

namespace lumaro {

class TWPRtfStrings {
 public:
  explicit TWPRtfStrings(TWPRTFTextIo& doc) : doc_(doc) {}

  // An empty document (one empty paragraph) counts 0 items.
  int32_t Count() const { return BodyEmpty() ? 0 : doc_.Body().Count(); }
  std::u32string Get(int32_t index) const;
  // Replaces paragraph `index`'s text, with the document's writing attribute.
  void Put(int32_t index, std::u32string_view text);
  // Inserts a paragraph at `index` (Count() appends).
  void Insert(int32_t index, std::u32string_view text);
  void Add(std::u32string_view text) { Insert(Count(), text); }
  void Delete(int32_t index);
  void Clear() { doc_.Clear(); }
  void BeginUpdate() { ++updating_; }
  // Ending the outermost update asks for a reformat of the document.
  void EndUpdate();

  // Clears the document and reads the stream with the load format "AUTO",
  // restoring the previous load format afterwards (also when reading fails).
  int LoadFromStream(TWPStream& stream);
  // Always writes plain text through the class named by WriterClass.
  int SaveToStream(TWPStream& stream);
  std::string WriterClass = "TWPTextWriter";

 private:
  bool BodyEmpty() const { return doc_.Body().Count() == 1 && doc_.Body().First()->Empty(); }
  TWPRTFTextIo& doc_;
  int updating_ = 0;
};

}  // namespace lumaro
