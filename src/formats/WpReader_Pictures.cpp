// The RTF reader's pictures and stored objects: their property words, data and
// placement.
#include "formats/WPRtfEscape.h"
#include "formats/WpReader.h"
#include "formats/WpReader_Internal.h"
#include "model/WPEmObj.h"
#include "model/WPTextObj.h"
#include "platform/WPPicture.h"

namespace lumaro {

using wpreader::Clamp32;
using wpreader::Trim;
using wpreader::Utf8;

// ---------------------------------------------------------------------------
// Picture properties

void TWPRTFReader::ApplyPictureProperty(uint16_t prop, int64_t param) {
  // Lengths are clamped once here to ±kMaxTwips, so a huge parameter such as 10^12 becomes
  // kMaxTwips. The kind, scale and bitmap cases use the raw parameter instead.
  const int64_t v = std::clamp<int64_t>(param, -kMaxTwips, kMaxTwips);
  switch (prop) {
    case rpPicKind:
      // Only the low byte of the parameter is kept, and MakePicture matches it against the rpk
      // values.
      pic_.Kind = static_cast<uint8_t>(param);
      return;
    case rpPicWidth:
      pic_.PicW = v;
      return;
    case rpPicHeight:
      pic_.PicH = v;
      return;
    case rpPicGoalWidth:
      pic_.GoalW = v;
      return;
    case rpPicGoalHeight:
      pic_.GoalH = v;
      return;
    case rpPicScaleX:
      // The scales are bounded to 0..10000, and EndPicture combines them with the goal sizes
      // through RtfScaledGoal.
      pic_.ScaleX = std::clamp<int64_t>(param, 0, 10000);
      return;
    case rpPicScaleY:
      pic_.ScaleY = std::clamp<int64_t>(param, 0, 10000);
      return;
    // This word is accepted but changes nothing.
    case rpBitmapFile:
      return;
    case rpPicBitsPixel:
      pic_.BitsPixel = std::clamp<int64_t>(param, 0, 32);
      return;
    case rpPicWidthBytes:
      pic_.WidthBytes = std::clamp<int64_t>(param, 0, 1 << 20);
      return;
    case rpPicFollows:
      // PictGiven records that the word appeared at all. EndPicture checks it when deciding
      // whether the picture after a stored object is dropped.
      place_.PictGiven = true;
      place_.PictFollows = param != 0;
      return;
    case rpObjTag:
      // The tag reaches the object only when TagGiven is set, so a tag of 0 still counts when it
      // was written.
      place_.Tag = Clamp32(param);
      place_.TagGiven = true;
      return;
    case rpObjWidth:
      // Sizes are never negative. ApplyPlace uses them only when they are above 0, so 0 leaves the
      // object's own size in place.
      place_.Width = Clamp32(v, 0);
      return;
    case rpObjHeight:
      place_.Height = Clamp32(v, 0);
      return;
    case rpPicWrap:
      place_.Wrap = static_cast<uint8_t>(std::clamp<int64_t>(param, 0, 3));
      return;
    case rpPosParagraph:
      place_.ObjType = wpotParagraph;
      return;
    case rpPosPage:
      place_.ObjType = wpotPage;
      return;
    case rpRelX:
      place_.RelX = Clamp32(v);
      return;
    case rpRelY:
      place_.RelY = Clamp32(v);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Pictures and stored objects

void TWPRTFReader::PictureData(std::string_view hex) {
  // Every two hex digits become one byte. Other characters, such as line breaks, are skipped
  // without breaking a pair.
  std::string& data = pic_.Data;
  for (char ch : hex) {
    int v;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      v = ch - 'A' + 10;
    else
      continue;
    // Nibble is -1 while no high half is pending. It lives in pic_, so a pair split across two
    // calls still joins: "4" and then "1" give 0x41.
    if (pic_.Nibble < 0) {
      pic_.Nibble = v;
      continue;
    }
    // Past kMaxPictureBytes, bytes are dropped and TooLarge makes EndPicture leave the picture
    // out.
    if (data.size() < kMaxPictureBytes)
      data.push_back(static_cast<char>(pic_.Nibble * 16 + v));
    else
      pic_.TooLarge = true;
    pic_.Nibble = -1;
  }
}

// The bytes are moved out of pic.Data, and the kind picks the extension and the type name. It
// returns null only when no object can be made for either that extension or ".BMP". A load failure
// still returns the object, with its raw data kept.
std::shared_ptr<TWPObject> TWPRTFReader::MakePicture(TPicture& pic, std::string* error) {
  TWPBytes bytes(pic.Data.begin(), pic.Data.end());
  pic.Data.clear();
  std::string ext, type;
  switch (pic.Kind) {
    case rpkPng:
      ext = ".PNG";
      type = "PNG";
      break;
    case rpkJpeg:
      ext = ".JPG";
      type = "JPG";
      break;
    case rpkDib:
      ext = ".BMP";
      type = "BMP";
      break;
    case rpkEmf:
      ext = ".EMF";
      type = "EMF";
      break;
    case rpkWmf:
      ext = ".WMF";
      type = "WMF";
      // The metafile is stored behind 22 zero bytes, where a placeable header goes.
      if (!(bytes.size() >= 4 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 &&
            bytes[3] == 0x9A))
        bytes.insert(bytes.begin(), 22, 0);
      break;
    // The bits are decoded with the width, height, row bytes and bits per pixel that the property
    // words gave.
    case rpkBmp: {
      ext = ".BMP";
      type = "BMP";
      TWPDeviceBitmapParams params;
      params.width = static_cast<int>(std::clamp<int64_t>(pic.PicW, 0, 65535));
      params.height = static_cast<int>(std::clamp<int64_t>(pic.PicH, 0, 65535));
      params.widthBytes = static_cast<int>(std::clamp<int64_t>(pic.WidthBytes, 0, 1 << 20));
      // A missing or 0 bits-per-pixel counts as 1.
      params.bitsPerPixel =
          static_cast<int>(pic.BitsPixel > 0 ? std::min<int64_t>(pic.BitsPixel, 32) : 1);
      auto image = DecodeDeviceBitmap(params, bytes);
      if (image) {
        auto obj = std::shared_ptr<TWPObject>(CreateObjectForExtension(ext));
        if (auto* img = dynamic_cast<TWPOImageObject*>(obj.get()))
          img->SetPictureImage(std::move(*image));
        // A decoded bitmap returns at once, without LoadData. On failure, the error is passed out
        // and the raw bytes go through the ".BMP" path below.
        return obj;
      }
      if (error) *error = image.Error();
      break;
    }
    default: {
      // For an unknown kind, the format is sniffed from the bytes. When the sniffed format gives
      // no type name, the data is handled as WMF.
      const TWPPictureFormat f = SniffPictureFormat(bytes);
      type = PictureDataType(f);
      if (type.empty()) type = "WMF";
      ext = "." + type;
      break;
    }
  }
  std::shared_ptr<TWPObject> obj(CreateObjectForExtension(ext));
  if (!obj) obj = std::shared_ptr<TWPObject>(CreateObjectForExtension(".BMP"));
  if (!obj) return nullptr;
  std::string why;
  // When loading fails, KeepData still stores the bytes with their type name, and the reason is
  // handed to the caller.
  if (!obj->LoadData(type, bytes, &why)) {
    obj->KeepData(type, bytes);
    if (error) *error = why;
  }
  return obj;
}

// The checks run in a fixed order: size and truncation first, then a stored object, then the
// picture that echoes a stored object, and last a plain picture.
void TWPRTFReader::EndPicture(bool nalvet) {
  if (pic_.TooLarge) {
    Incomplete("a picture is larger than the reader takes; it was left out");
    pic_ = TPicture{};
    return;
  }
  if (pic_.Truncated) {
    Incomplete("the file ends inside the data of a picture; the picture was left out");
    pic_ = TPicture{};
    return;
  }
  // The data is a stored-object record rather than an image.
  if (nalvet) {
    TWPByteSpan record(reinterpret_cast<const uint8_t*>(pic_.Data.data()), pic_.Data.size());
    TWPObjectReadResult r = ReadStoredObject(record);
    pic_.Data.clear();
    if (!r.Ok()) {
      Incomplete("a stored object could not be read: " + r.Error);
      return;
    }
    std::shared_ptr<TWPObject> obj(std::move(r.Object));
    // An object read before (same name, same stored form) is shared, not copied.
    if (!obj->ObjName.empty()) {
      auto& same = namedObjects_[obj->ObjName];
      const TWPBytes form = SaveStoredObject(*obj);
      // Ids whose reference or object is gone are skipped.
      for (int32_t id : same)
        if (TTextObj* existing = Engine->ObjectRefs.Ref(id);
            existing && existing->Obj && SaveStoredObject(*existing->Obj) == form) {
          obj = existing->Obj;
          break;
        }
    }
    if (place_.TagGiven) obj->ObjTag = place_.Tag;
    // An image that names a stream but has no picture yet loads it relative to BasePath.
    if (auto* img = dynamic_cast<TWPOImageObject*>(obj.get());
        img && !img->StreamName.empty() && img->Picture().Empty())
      img->LoadLinkedPicture(BasePath, nullptr);
    TTextObj* ref = PlaceObject(obj);
    if (ref && !obj->ObjName.empty()) {
      auto& same = namedObjects_[obj->ObjName];
      // At most 8 ids are kept per name, which bounds the comparisons for each later object.
      if (same.size() < 8) same.push_back(ref->Id);
    }
    ApplyPlace(ref);
    // The object's RTF form may follow: it is the same object.
    afterNalvet_ =
        place_.PictFollows || (!place_.PictGiven && dynamic_cast<TWPOImageObject*>(obj.get()));
    place_ = TObjectPlace{};
    return;
  }
  // The picture after a stored object is dropped once, and the flag is cleared for the next one.
  if (afterNalvet_) {
    afterNalvet_ = false;
    pic_ = TPicture{};
    return;
  }
  // A group with no data and no kind places nothing.
  if (pic_.Data.empty() && pic_.Kind == rpkNone) return;
  std::string why;
  std::shared_ptr<TWPObject> obj = MakePicture(pic_, &why);
  if (!obj) {
    Incomplete("a picture could not be read: " + why);
    return;
  }
  // Only positive scaled goal sizes are set on the object.
  const int64_t w = RtfScaledGoal(pic_.GoalW, pic_.ScaleX);
  const int64_t h = RtfScaledGoal(pic_.GoalH, pic_.ScaleY);
  if (w > 0) obj->SetWidthTW(static_cast<int32_t>(w));
  if (h > 0) obj->SetHeightTW(static_cast<int32_t>(h));
  obj->TakeNaturalSize();
  // A picture that came in RTF form alone goes back in that form.
  obj->WriteRTFMode = wobOnlyRTF;
  // ApplyPlace ignores a null result from PlaceObject.
  ApplyPlace(PlaceObject(obj));
  place_ = TObjectPlace{};
  pic_ = TPicture{};
}

// This copies the placement words to the text reference, and the sizes only when they are above 0.
void TWPRTFReader::ApplyPlace(TTextObj* ref) {
  if (!ref) return;
  ref->ObjType = place_.ObjType;
  ref->RelX = place_.RelX;
  ref->RelY = place_.RelY;
  ref->Wrap = place_.Wrap;
  if (place_.Width > 0) ref->WidthTW = place_.Width;
  if (place_.Height > 0) ref->HeightTW = place_.Height;
}

void TWPRTFReader::InsertPictureFile(const std::u32string& name, int64_t width, int64_t height) {
  const std::string file = Utf8(Trim(name));
  // Empty names and network names are ignored, and a relative name is resolved against BasePath
  // when one is set.
  if (file.empty() || IsNetworkName(file)) return;
  std::filesystem::path path(file);
  if (path.is_relative() && !BasePath.empty()) path = BasePath / path;
  std::string why;
  std::unique_ptr<TWPObject> obj = CreateObjectForFile(path, true, &why);
  // A file that cannot be made into an object is skipped without any message.
  if (!obj) return;
  if (width > 0) obj->SetWidthTW(static_cast<int32_t>(width));
  if (height > 0) obj->SetHeightTW(static_cast<int32_t>(height));
  PlaceObject(std::shared_ptr<TWPObject>(std::move(obj)));
}

}  // namespace lumaro
