// The standard embedded objects: pictures (any raster the codecs read, JPEG kept
// byte for byte, metafiles kept with their declared size), the horizontal line,
// text fields (page numbers, date, time ...) and tag fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/WPObj.h"
#include "platform/WPPictureMeta.h"
#include "platform/WPPictureTypes.h"

namespace lumaro {

// A picture as an object holds it: the bytes it came as (written back unchanged,
// which keeps JPEG and metafiles intact), what their header says, and the decoded
// raster, made on first use. Damaged bytes are kept as well; they show no picture
// and Error() says why.
class TWPPicture {
 public:
  void SetBytes(TWPBytes bytes);
  // A raster without file bytes (stored as a bitmap).
  void SetImage(TWPImage image);
  void Clear();

  bool Empty() const { return bytes_.empty() && !image_; }
  // The sniffed format of the bytes; Unknown for an image without bytes and for
  // bytes no codec recognises.
  TWPPictureFormat Format() const { return format_; }
  const TWPBytes& Bytes() const { return bytes_; }
  bool IsMetafile() const {
    return format_ == TWPPictureFormat::Wmf || format_ == TWPPictureFormat::Emf;
  }
  // The size the header declares, pixels; 0 when unknown (and for metafiles).
  int32_t PixelWidth() const { return pixelWidth_; }
  int32_t PixelHeight() const { return pixelHeight_; }
  // A metafile's header; empty for other pictures.
  const std::optional<TWPMetafileSize>& Metafile() const { return meta_; }
  // Natural size in twips: pixels x 1440 / screen resolution for rasters, the
  // declared size of a metafile; 0 when unknown.
  int32_t NaturalWidthTW() const;
  int32_t NaturalHeightTW() const;
  // The decoded raster, or nullptr (metafiles, damaged data: Error() says why).
  const TWPImage* Image() const;
  // Why the bytes show no picture; empty while they do.
  const std::string& Error() const { return error_; }
  // The raster as a packed DIB (a BMP without its 14-byte file header), for RTF;
  // empty when there is no raster.
  TWPBytes DibBytes() const;

 private:
  TWPBytes bytes_;
  TWPPictureFormat format_ = TWPPictureFormat::Unknown;
  int32_t pixelWidth_ = 0, pixelHeight_ = 0;
  std::optional<TWPMetafileSize> meta_;
  mutable std::shared_ptr<const TWPImage> image_;
  mutable bool decodeTried_ = false;
  mutable std::string error_;
};

// The size a picture comes in at when it is inserted, dropped or pasted, twips: its
// pixels at the resolution the file declares (one axis's stands for both when only
// one is declared), else at the screen's; a metafile's declared size. {0, 0} when
// the size is unknown. The ratio is the picture's own; the editor scales it down
// into the text area.
std::pair<int32_t, int32_t> PictureInsertSizeTW(const TWPPicture& picture);

// The data type name of a picture format ("BMP", "JPG", "PNG", "GIF", "WMF",
// "EMF"); empty for Unknown.
std::string PictureDataType(TWPPictureFormat format);

// Whether a name asks for something other than a local file ("http://..."). Such
// names are never opened.
bool IsNetworkName(std::string_view name);

// The RTF form of a picture: Head, then Data through the writer's data output
// (hexadecimal), then Tail. Everything empty when there is nothing to write.
struct TWPRTFPictureForm {
  std::string Head;
  TWPBytes Data;
  std::string Tail;
  bool Empty() const { return Head.empty(); }
};

// A picture object. It holds its data, or links it through StreamName: then the
// stored form carries no data and the picture is read from the file on request.
class TWPOImageObject : public TWPObject {
 public:
  std::string_view ClassName() const override { return "TWPOImageObject"; }

  const TWPPicture& Picture() const { return picture_; }
  // Replaces the picture and tells the document (Changed).
  void SetPictureBytes(TWPBytes bytes, std::string_view dataType = {});
  void SetPictureImage(TWPImage image);
  void ClearPicture();

  int32_t DefaultWidth() const override;
  int32_t DefaultHeight() const override;
  std::string DataTypeName() const override;
  bool HasData() const override { return StreamName.empty() && !picture_.Empty(); }
  // Takes "BMP", "WMF", "EMF", "PNG", "GIF", "JPG" and "JPEG" (any case); the
  // bytes decide the format.
  bool LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) override;
  bool SaveData(TWPBytes& out) const override;
  // Reads a local regular file of at most kMaxPictureFileBytes; names that point
  // to the network are refused. A file that is no picture leaves the object empty.
  bool LoadFromFile(const std::filesystem::path& path, std::string* error) override;
  // Reads the file StreamName names (relative names from `basePath`), keeping the
  // link. False, with the picture left empty and the name kept, when it cannot.
  bool LoadLinkedPicture(const std::filesystem::path& basePath, std::string* error);

  // Whether the picture is painted transparently.
  virtual bool IsTransparent() const { return Transparent; }
  // The text a picture without a bitmap or metafile shows: the reference's
  // ObjText, else ObjName, else "<Graphic>".
  std::string PlaceholderText() const;

  // The picture as RTF. A linked picture is an INCLUDEPICTURE field; otherwise a
  // "pict" group: JPEG (and PNG) bytes as they are, a WMF without its 22-byte
  // placeable header, an EMF as "emfblip", any other raster as a packed DIB.
  // Positioned pictures carry their placement. Scales never divide by zero.
  TWPRTFPictureForm RTFForm() const;

 private:
  bool ReadPictureFile(const std::filesystem::path& path, std::string* error);
  TWPPicture picture_;
  std::string dataType_;  // the type the data came with, for bytes of unknown format
};

// The picture class for ".BMP", ".WMF", ".EMF" (and ".PNG").
class TWPOImage : public TWPOImageObject {
 public:
  std::string_view ClassName() const override { return "TWPOImage"; }
  std::string DefaultExtension() const override { return ".BMP"; }
};

// GIF pictures: the GIF bytes are kept and written back; the decoded image's
// transparency makes the picture transparent.
class TWPOGifImage : public TWPOImage {
 public:
  std::string_view ClassName() const override { return "TWPOGifImage"; }
  std::string DefaultExtension() const override { return ".GIF"; }
  bool IsTransparent() const override;
};

// JPEG pictures: the JPEG bytes are kept as read and written back unchanged.
class TWPOJpgImage : public TWPOImage {
 public:
  std::string_view ClassName() const override { return "TWPOJpgImage"; }
  std::string DefaultExtension() const override { return ".JPG"; }
};

// A horizontal line as wide as the text, 40 twips high by default.
class TWPOHorzLine : public TWPObject {
 public:
  TWPOHorzLine();
  std::string_view ClassName() const override { return "TWPOHorzLine"; }
  // "<hr/>" below 30 twips, else "<hr SIZE=" (height + 10) div 20 "/>"; then CR LF.
  std::string HTMLText() const override;
};

// A text field: its text comes from the document's field hook, else from the
// built-in rule for FieldName (PAGE, NUMPAGES, NEXTPAGE, PRIORPAGE, DATE, TIME,
// PARNUM).
class TWPObjectField : public TWPObject {
 public:
  std::string_view ClassName() const override { return "TWPObjectField"; }
  std::string FieldName;
  std::string FieldMask;

  // The built-in rule alone; empty for a name it does not know.
  std::u32string BuiltInText(const TWPFieldContext& context) const;
  // The page fields change from page to page; the layout recomputes them per page.
  bool IsPageDependent() const;
  // The text the field shows: the owner document's OnTextFieldGetText first, then
  // the built-in rule; an empty result shows "<" FieldName ">".
  virtual std::u32string FieldText(const TWPFieldContext& context) const;
  std::u32string OutputText(const TWPFieldContext& context) const override {
    return FieldText(context);
  }

  void SaveProperties(TWPPropertyWriter& out) const override;
  bool LoadProperty(std::string_view name, const TWPPropertyValue& value) override;
};

// The frame options of a tag field.
using TWPObjectFieldFrameOpts = uint8_t;
inline constexpr TWPObjectFieldFrameOpts wpfoBox = 1u << 0;
inline constexpr TWPObjectFieldFrameOpts wpfoCornersLeft = 1u << 1;
inline constexpr TWPObjectFieldFrameOpts wpfoCornersRight = 1u << 2;
inline constexpr TWPObjectFieldFrameOpts wpfoBackColor = 1u << 3;
inline constexpr TWPObjectFieldFrameOpts wpfoFrameColor = 1u << 4;

// A tag field shows " " Tag " " (or "<>") in a frame; written out, it gives its
// Code unchanged.
class TWPTagField : public TWPObjectField {
 public:
  std::string_view ClassName() const override { return "TWPTagField"; }
  std::string Code;
  std::string Tag;
  TWPObjectFieldFrameOpts BoxOpt =
      wpfoCornersLeft | wpfoCornersRight | wpfoBackColor | wpfoFrameColor;
  TColor FrameBackColor = clBtnFace;
  TColor FrameColor = 0;  // black

  std::u32string FieldText(const TWPFieldContext& context) const override;
  std::u32string OutputText(const TWPFieldContext& context) const override;

  void SaveProperties(TWPPropertyWriter& out) const override;
  bool LoadProperty(std::string_view name, const TWPPropertyValue& value) override;
};

}  // namespace lumaro
