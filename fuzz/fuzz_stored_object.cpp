// Fuzz target for the stored-object reader: any bytes give an object or a reason,
// never a read past the record; an object that was read writes a record that
// reads back to an object writing the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/WPEmObj.h"
#include "model/WPObj.h"

using namespace lumaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWPObjectReadResult r = ReadStoredObject(TWPByteSpan(data, size));
  if (!r.Ok()) {
    if (r.Error.empty()) std::abort();  // a rejection always says why
    return 0;
  }
  TWPObject& obj = *r.Object;
  const TWPBytes once = SaveStoredObject(obj);
  TWPObjectReadResult again = ReadStoredObject(once);
  if (!again.Ok() || SaveStoredObject(*again.Object) != once) std::abort();

  // Queries the layout and the writers make on whatever was read.
  (void)obj.WidthTW();
  (void)obj.DefaultWidth();
  (void)obj.DefaultHeight();
  (void)obj.DataTypeName();
  obj.TakeNaturalSize();
  TWPFieldContext context;
  context.Now = 0;
  context.PageCount = 12;
  if (auto* field = dynamic_cast<TWPObjectField*>(&obj)) {
    (void)field->FieldText(context);
    context.Measuring = true;
    (void)field->OutputText(context);
  }
  if (auto* image = dynamic_cast<TWPOImageObject*>(&obj)) {
    (void)image->Picture().NaturalWidthTW();
    (void)image->Picture().NaturalHeightTW();
    (void)image->PlaceholderText();
    // The RTF form decodes rasters it cannot pass through; keep those small here.
    const TWPPicture& pic = image->Picture();
    if (int64_t{pic.PixelWidth()} * pic.PixelHeight() <= (1 << 20)) (void)image->RTFForm();
  }
  if (auto* line = dynamic_cast<TWPOHorzLine*>(&obj)) (void)line->HTMLText();
  return 0;
}
