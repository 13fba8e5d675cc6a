// The string-list view of a document.
#include "formats/WPRtfStrings.h"

#include "platform/WPExceptions.h"
#include "platform/WPStrings.h"

namespace lumaro {

std::u32string TWPRtfStrings::Get(int32_t index) const {
  const TParagraph* p = doc_.Body().At(index);
  if (!p) throw EWPEngineError("list index out of bounds (" + std::to_string(index) + ")");
  return std::u32string(p->Text());
}

void TWPRtfStrings::Put(int32_t index, std::u32string_view text) {
  TParagraph* p = doc_.Body().At(index);
  if (!p) throw EWPEngineError("list index out of bounds (" + std::to_string(index) + ")");
  p->Erase(0, p->Length());
  p->Append(text, InternAttr(doc_.CurAttr));
  p->ResetLines();
}

void TWPRtfStrings::Insert(int32_t index, std::u32string_view text) {
  // Count() itself is a valid index and appends. In an empty document, Count() is 0.
  if (index < 0 || index > Count())
    throw EWPEngineError("list index out of bounds (" + std::to_string(index) + ")");
  // An empty document's single paragraph takes the first string.
  if (BodyEmpty() && index == 0) {
    Put(0, text);
    return;
  }
  auto p = doc_.CreateParagraph();
  // The end attribute is set as well as the text attribute, so the paragraph mark matches the
  // inserted text.
  p->SetEndAttr(doc_.CurAttr);
  p->Append(text, InternAttr(doc_.CurAttr));
  p->ResetLines();
  doc_.Body().InsertAt(index, std::move(p));
}

void TWPRtfStrings::Delete(int32_t index) {
  TParagraph* p = doc_.Body().At(index);
  if (!p) throw EWPEngineError("list index out of bounds (" + std::to_string(index) + ")");
  doc_.DeleteParagraph(p);
}

void TWPRtfStrings::EndUpdate() {
  // Only the call that brings the nesting back to 0 reformats. A surplus EndUpdate at 0 does
  // nothing.
  if (updating_ > 0 && --updating_ == 0) {
    for (int32_t i = 0; i < doc_.Body().Count(); ++i) doc_.Body().At(i)->MarkReformat();
    if (doc_.Owner) doc_.Owner->RequestReformat();
  }
}

int TWPRtfStrings::LoadFromStream(TWPStream& stream) {
  // The destructor restores the earlier load format on return and also when LoadFromStream throws.
  struct Restore {
    TWPRTFTextIo& doc;
    std::string format;
    ~Restore() { doc.TextLoadFormat = format; }
  } restore{doc_, doc_.TextLoadFormat};
  doc_.TextLoadFormat = "AUTO";
  return doc_.LoadFromStream(stream);
}

int TWPRtfStrings::SaveToStream(TWPStream& stream) {
  EnsureStandardFormats();
  // A writer is created up front so that an unknown class name throws before the document's
  // attached writer is replaced.
  auto writer = TWPIOClassRegistry::Instance().CreateWriter(WriterClass);
  if (!writer) throw EWPIOClassError(WPLoadStr("meWriterClassNotFound") + WriterClass);
  struct Restore {
    TWPRTFTextIo& doc;
    TWPWriterFactory saved;
    ~Restore() { doc.AttachedWriter = saved; }
  } restore{doc_, doc_.AttachedWriter};
  // The factory captures a copy of the name, so it keeps using the class chosen here even if
  // WriterClass changes during the save.
  std::string cls = WriterClass;
  doc_.AttachedWriter = [cls] { return TWPIOClassRegistry::Instance().CreateWriter(cls); };
  return doc_.SaveToStream(stream);
}

}  // namespace lumaro
