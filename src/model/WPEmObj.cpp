// Pictures, the horizontal line, text fields and tag fields; the registration of
// the standard object classes.
#include "model/WPEmObj.h"

#include <algorithm>
#include <cmath>

#include "model/WPRtfTxt.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"
#include "platform/WPUnits.h"

namespace lumaro {
namespace {

// Each byte is widened to one char32_t on its own, so only ASCII input keeps its meaning; the
// callers pass digit strings from std::to_string.
std::u32string Ascii(std::string_view s) {
  return std::u32string(s.begin(), s.end());
}

// The combined length is reserved first, so the three appends allocate at most once.
std::u32string Enclosed(std::u32string_view open, std::u32string_view text,
                        std::u32string_view close) {
  std::u32string r;
  r.reserve(open.size() + text.size() + close.size());
  r.append(open).append(text).append(close);
  return r;
}

// The data type a file extension stands for, for bytes no codec recognises.
std::string DataTypeForExtension(std::string ext) {
  // The extension is upper-cased, so ".jpg" and ".Jpg" match. Both JPEG spellings give "JPG" and
  // ".DIB" gives "BMP". Any other four-character extension such as ".png" gives its name without
  // the dot ("PNG"). Longer or shorter ones (".tiff", "") give an empty type.
  ext = UpperAscii(ext);
  if (ext == ".JPEG" || ext == ".JPG") return "JPG";
  if (ext == ".BMP" || ext == ".DIB") return "BMP";
  if (ext.size() == 4 && ext[0] == '.') return ext.substr(1);
  return {};
}

// Only "JPEG" is renamed, so a type given as "jpeg" is stored with the same spelling that
// PictureDataType uses.
std::string NormalizedDataType(std::string_view type) {
  std::string t = UpperAscii(type);
  return t == "JPEG" ? "JPG" : t;
}

// Counts of zero or less give 0 before MulDiv is reached, and the result is clamped at 0 as well.
// Example: 96 px on a 96-per-inch screen gives 1440 twips.
int32_t PixelsToTwips(int32_t px) {
  if (px <= 0) return 0;
  return std::max<int32_t>(0, MulDiv(px, kTwipsPerInch, ScreenPixelsPerInch()));
}

// The built-in rule with the document's hook in front; "<" name ">" when empty.
std::u32string ComposeFieldText(const TWPObjectField& field, const TWPFieldContext& context) {
  std::u32string text;
  bool answered = false;
  // The hook's text counts only when the hook returns true. A hook that answers with empty text
  // still ends in the "<" name ">" form below.
  if (TWPRTFText* doc = field.OwnerDocument())
    if (doc->ObjectRefs.OnTextFieldGetText)
      answered = doc->ObjectRefs.OnTextFieldGetText(field, context, text);
  if (!answered) text = field.BuiltInText(context);
  // Example: a field named "AUTHOR" that neither the hook nor the built-in rule knows shows
  // "<AUTHOR>".
  if (text.empty()) text = Enclosed(U"<", Utf8ToU32(field.FieldName), U">");
  return text;
}

std::u32string FormatClock(const char* format, const TWPFieldContext& context) {
  // A time given in the context is used in place of the current one, so every field formatted with
  // that context shows the same moment.
  std::time_t now = context.Now ? *context.Now : std::time(nullptr);
  std::tm parts{};
  // If the local time cannot be computed, the text is empty, and the caller then shows the "<"
  // name ">" form.
  if (!localtime_r(&now, &parts)) return {};
  char buf[128];
  // strftime returns 0 when the result does not fit in the 128-byte buffer, which also gives empty
  // text; %x and %X use the locale's date and time forms.
  size_t n = std::strftime(buf, sizeof buf, format, &parts);
  return Utf8ToU32(std::string_view(buf, n));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pictures

std::string PictureDataType(TWPPictureFormat format) {
  // Bmp and Dib share "BMP". Unknown and any other format give an empty name, which DataTypeName
  // replaces with the type the data came with.
  switch (format) {
    case TWPPictureFormat::Jpeg:
      return "JPG";
    case TWPPictureFormat::Png:
      return "PNG";
    case TWPPictureFormat::Gif:
      return "GIF";
    case TWPPictureFormat::Bmp:
    case TWPPictureFormat::Dib:
      return "BMP";
    case TWPPictureFormat::Wmf:
      return "WMF";
    case TWPPictureFormat::Emf:
      return "EMF";
    default:
      return {};
  }
}

bool IsNetworkName(std::string_view name) {
  return name.find("://") != std::string_view::npos;
}

// Assigning a default-constructed picture resets every member, including the mutable decode cache,
// the decode flag and the error text.
void TWPPicture::Clear() {
  *this = TWPPicture();
}

void TWPPicture::SetBytes(TWPBytes bytes) {
  // Clearing first means that no size, metafile header, raster or error from the previous picture
  // survives. Empty bytes leave an empty picture with no error.
  Clear();
  bytes_ = std::move(bytes);
  if (bytes_.empty()) return;
  format_ = SniffPictureFormat(bytes_);
  // Unrecognised bytes are still kept, so they are written back unchanged, but Error() explains
  // why no picture shows.
  if (format_ == TWPPictureFormat::Unknown) {
    error_ = "the data is no picture format that can be read";
    return;
  }
  // Metafiles return here, so their pixel size stays 0 and only the declared twip size is known.
  if (IsMetafile()) {
    auto m = ReadMetafileSize(bytes_);
    if (m) {
      meta_ = m.Value();
    } else {
      error_ = m.Error();
    }
    return;
  }
  // Only the header is read here; decoding waits for the first Image() call.
  auto info = ReadPictureInfo(bytes_);
  if (info) {
    pixelWidth_ = info->width;
    pixelHeight_ = info->height;
  } else {
    error_ = info.Error();
  }
}

// The bytes stay empty and the format stays Unknown. decodeTried_ is set so that Image() returns
// this raster and never tries to decode.
void TWPPicture::SetImage(TWPImage image) {
  Clear();
  if (image.Empty()) return;
  pixelWidth_ = image.width;
  pixelHeight_ = image.height;
  image_ = std::make_shared<const TWPImage>(std::move(image));
  decodeTried_ = true;
}

int32_t TWPPicture::NaturalWidthTW() const {
  // A metafile's declared size takes precedence, and a negative declared size becomes 0.
  if (meta_) return std::max<int32_t>(0, meta_->widthTwips);
  return PixelsToTwips(pixelWidth_);
}

int32_t TWPPicture::NaturalHeightTW() const {
  if (meta_) return std::max<int32_t>(0, meta_->heightTwips);
  return PixelsToTwips(pixelHeight_);
}

std::pair<int32_t, int32_t> PictureInsertSizeTW(const TWPPicture& picture) {
  const std::pair<int32_t, int32_t> natural{picture.NaturalWidthTW(), picture.NaturalHeightTW()};
  // Metafiles and rasters without file bytes keep their natural size; only file bytes can declare
  // a resolution.
  if (picture.IsMetafile() || picture.Bytes().empty()) return natural;
  auto info = ReadPictureInfo(picture.Bytes());
  if (!info || info->width <= 0 || info->height <= 0) return natural;
  // Values outside what screens, cameras and scanners use are no resolution (a JPEG
  // without units, a zero or absurd pHYs chunk).
  auto usable = [](double dpi) { return dpi >= 10 && dpi <= 10000; };
  // Example: a JPEG without units has dpiX 0 while dpiY is 300, so dpiX takes 300 and dpiY stays
  // 300. If neither value is usable, dpiX becomes 0 and the natural size is returned.
  double dpiX = info->dpiX, dpiY = info->dpiY;
  if (!usable(dpiX)) dpiX = usable(dpiY) ? dpiY : 0;
  if (!usable(dpiY)) dpiY = dpiX;
  if (dpiX <= 0) return natural;
  // Example: 600 px at 300 dpi gives lround(600 × 1440 / 300) = 2880 twips.
  auto twips = [](int pixels, double dpi) {
    return static_cast<int32_t>(std::lround(pixels * double(kTwipsPerInch) / dpi));
  };
  return {twips(info->width, dpiX), twips(info->height, dpiY)};
}

const TWPImage* TWPPicture::Image() const {
  if (image_) return image_.get();
  if (decodeTried_ || bytes_.empty() || IsMetafile() || format_ == TWPPictureFormat::Unknown)
    return nullptr;
  // The flag is set before decoding so that failing data is decoded only once. image_ and error_
  // are mutable so that const callers can fill the cache.
  decodeTried_ = true;
  auto decoded = DecodePicture(bytes_);
  if (!decoded) {
    error_ = decoded.Error();
    return nullptr;
  }
  image_ = std::make_shared<const TWPImage>(std::move(decoded).Value());
  return image_.get();
}

// Whether the bits of a BMP file follow its headers and colour table directly, so
// that the file without its 14-byte file header is a packed DIB.
static bool BitsFollowHeaders(const TWPBytes& b) {
  using picture_detail::Le16;
  using picture_detail::Le32;
  // The check needs the 14-byte file header plus 16 bytes of the info header: enough for offBits,
  // the header size and the bit count of the 12-byte form.
  if (b.size() < 14 + 16) return false;
  const uint64_t offBits = Le32(&b[10]);
  const uint32_t headerSize = Le32(&b[14]);
  uint64_t expected = 0;
  // In the 12-byte header form, only 8 or fewer bits per pixel carry a table of 3-byte entries.
  // Example: 8 bpp gives 14 + 12 + 256 × 3 = 794.
  if (headerSize == 12) {
    const uint32_t bpp = Le16(&b[14 + 10]);
    expected = 14 + 12 + (bpp <= 8 ? (uint64_t{1} << bpp) * 3 : 0);
  } else if (headerSize >= 40 && b.size() >= 14 + 40) {
    const uint32_t bpp = Le16(&b[14 + 14]);
    const uint32_t compression = Le32(&b[14 + 16]);
    const uint64_t used = Le32(&b[14 + 32]);
    // A nonzero colours-used field takes precedence over 2^bpp. Masks are counted only for a
    // 40-byte header with compression 3 (12 bytes) or 6 (16 bytes). Example: a 40-byte header, 24
    // bpp, compression 0 and no colours gives 54.
    const uint64_t colors = used ? used : (bpp <= 8 ? uint64_t{1} << bpp : 0);
    const uint64_t masks = headerSize == 40 ? (compression == 3   ? 12
                                               : compression == 6 ? 16
                                                                  : 0)
                                            : 0;
    expected = 14 + uint64_t{headerSize} + masks + colors * 4;
  } else {
    return false;
  }
  // The bits must begin exactly where the headers and table end, and at least one byte of bits
  // must follow.
  return offBits == expected && expected < b.size();
}

TWPBytes TWPPicture::DibBytes() const {
  constexpr size_t kFileHeader = 14;
  // Three sources, in order: DIB bytes as they are, BMP bytes without their file header when the
  // bits are packed, and otherwise the decoded raster encoded as a DIB. Bytes with an error never
  // take the first two paths.
  if (format_ == TWPPictureFormat::Dib && error_.empty()) return bytes_;
  if (format_ == TWPPictureFormat::Bmp && error_.empty() && BitsFollowHeaders(bytes_))
    return TWPBytes(bytes_.begin() + kFileHeader, bytes_.end());
  const TWPImage* img = Image();
  if (!img) return {};
  auto dib = EncodeDib(*img, TWPBmpEncodeOptions{img->transparent});
  return dib ? std::move(dib).Value() : TWPBytes{};
}

void TWPOImageObject::SetPictureBytes(TWPBytes bytes, std::string_view dataType) {
  picture_.SetBytes(std::move(bytes));
  dataType_ = NormalizedDataType(dataType);
  DropKeptData();
  // Changed runs last, after both the picture and its type are in place.
  Changed();
}

void TWPOImageObject::SetPictureImage(TWPImage image) {
  picture_.SetImage(std::move(image));
  // A raster without bytes has no stored type; DataTypeName reports "BMP" for it.
  dataType_.clear();
  DropKeptData();
  Changed();
}

void TWPOImageObject::ClearPicture() {
  picture_.Clear();
  dataType_.clear();
  Changed();
}

int32_t TWPOImageObject::DefaultWidth() const {
  int32_t w = picture_.NaturalWidthTW();
  // An unknown natural size (0), such as for damaged bytes, falls back to the base class default.
  return w > 0 ? w : TWPObject::DefaultWidth();
}

int32_t TWPOImageObject::DefaultHeight() const {
  int32_t h = picture_.NaturalHeightTW();
  return h > 0 ? h : TWPObject::DefaultHeight();
}

std::string TWPOImageObject::DataTypeName() const {
  // Empty gives no type, and a raster without bytes gives "BMP". The sniffed format comes next,
  // then the type the data was given with, for bytes that no codec recognises.
  if (picture_.Empty()) return {};
  if (picture_.Bytes().empty()) return "BMP";  // a raster without file bytes
  std::string t = PictureDataType(picture_.Format());
  return t.empty() ? dataType_ : t;
}

bool TWPOImageObject::LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) {
  static constexpr std::string_view kTypes[] = {"BMP", "WMF", "EMF", "PNG", "GIF", "JPG", "JPEG"};
  std::string t = UpperAscii(dataType);
  // The check ignores case. The stored type goes through SetPictureBytes, so "JPEG" becomes "JPG".
  // Damaged bytes are still taken and true is returned; Picture().Error() then says why.
  if (std::find(std::begin(kTypes), std::end(kTypes), t) == std::end(kTypes)) {
    if (error) *error = "pictures keep no data of type \"" + std::string(dataType) + "\"";
    return false;
  }
  SetPictureBytes(TWPBytes(data.begin(), data.end()), t);
  return true;
}

bool TWPOImageObject::SaveData(TWPBytes& out) const {
  if (picture_.Empty()) return false;
  // Bytes held from a file or stream are written unchanged. A raster without bytes is encoded as
  // BMP, keeping its transparency flag.
  if (!picture_.Bytes().empty()) {
    out = picture_.Bytes();
    return true;
  }
  const TWPImage* img = picture_.Image();
  if (!img) return false;
  auto bmp = EncodeBmp(*img, TWPBmpEncodeOptions{img->transparent});
  if (!bmp) return false;
  out = std::move(bmp).Value();
  return true;
}

bool TWPOImageObject::ReadPictureFile(const std::filesystem::path& path, std::string* error) {
  if (IsNetworkName(path.string())) {
    if (error) *error = "pictures are read only from local files: " + path.string();
    return false;
  }
  auto bytes = LoadPictureFile(path);
  if (!bytes) {
    if (error) *error = bytes.Error();
    return false;
  }
  // The file is read into a temporary picture, so a failure leaves the object's current picture
  // and type untouched.
  TWPPicture p;
  p.SetBytes(std::move(bytes).Value());
  if (!p.Error().empty()) {
    if (error) *error = path.string() + ": " + p.Error();
    return false;
  }
  picture_ = std::move(p);
  // The type comes from the file's extension and is used only when the bytes are of an unknown
  // format.
  dataType_ = DataTypeForExtension(path.extension().string());
  DropKeptData();
  Changed();
  return true;
}

bool TWPOImageObject::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  return ReadPictureFile(path, error);
}

bool TWPOImageObject::LoadLinkedPicture(const std::filesystem::path& basePath, std::string* error) {
  if (StreamName.empty()) {
    if (error) *error = "the picture is not linked to a file";
    return false;
  }
  std::filesystem::path path(StreamName);
  // A relative name is joined to basePath unless basePath is empty or the name points to the
  // network.
  if (path.is_relative() && !basePath.empty() && !IsNetworkName(StreamName)) path = basePath / path;
  if (ReadPictureFile(path, error)) return true;
  // On failure the picture is emptied, but StreamName stays, so the link is still written out.
  picture_.Clear();
  return false;
}

std::string TWPOImageObject::PlaceholderText() const {
  if (const TTextObj* ref = Reference(); ref && !ref->ObjText.empty()) return ref->ObjText;
  if (!ObjName.empty()) return ObjName;
  return "<Graphic>";
}

namespace {

// The UTF-16 code units of a character (RTF's \u keywords count in them).
std::u16string Utf16Units(char32_t c) {
  // Example: U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00.
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// A name in an RTF field instruction: a backslash is doubled for the field and
// again for RTF; braces are escaped; characters outside ASCII are \uN\'3f.
void AppendFieldName(std::string& out, std::string_view name) {
  for (char32_t c : Utf8ToU32(name)) {
    if (c == U'\\')
      out += "\\\\\\\\";
    else if (c == U'{' || c == U'}')
      out += '\\', out += static_cast<char>(c);
    else if (c >= 0x20 && c < 0x80)
      out += static_cast<char>(c);
    else
      for (char16_t unit : Utf16Units(c)) {
        // \uN takes a signed 16-bit number.
        out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "\\'3f";
      }
  }
}

// Pixels at 96 per inch in twips, as RTF's goal sizes take them.
int32_t Twips96(int32_t px) {
  // The resolution is fixed at 96 per inch whatever the screen, so 96 px is always 1440 twips.
  return std::max<int32_t>(0, MulDiv(px, kTwipsPerInch, 96));
}

// Width, height, planes and bits per pixel from a packed DIB's header.
bool DibHeader(const TWPBytes& dib, int32_t& w, int32_t& h, int32_t& planes, int32_t& bits) {
  using picture_detail::Le16;
  using picture_detail::Le32;
  if (dib.size() < 12) return false;
  const uint32_t size = Le32(dib.data());
  // The 12-byte header form has 16-bit fields. Other header sizes below 40, and data shorter than
  // 40 bytes, give false.
  if (size == 12) {
    w = Le16(&dib[4]), h = Le16(&dib[6]), planes = Le16(&dib[8]), bits = Le16(&dib[10]);
    return true;
  }
  if (size < 40 || dib.size() < 40) return false;
  w = static_cast<int32_t>(Le32(&dib[4]));
  h = static_cast<int32_t>(Le32(&dib[8]));
  // A negative height marks rows stored top-down. Its size is the absolute value, and INT32_MIN
  // maps to INT32_MAX because negating it would overflow.
  if (h < 0) h = h == INT32_MIN ? INT32_MAX : -h;  // top-down rows
  planes = Le16(&dib[12]);
  bits = Le16(&dib[14]);
  return true;
}

}  // namespace

TWPRTFPictureForm TWPOImageObject::RTFForm() const {
  TWPRTFPictureForm f;
  // A linked picture gives only a Head holding the field, with no Data and no Tail.
  if (!StreamName.empty()) {
    f.Head = "\r{\\field{\\*\\fldinst{INCLUDEPICTURE \"";
    AppendFieldName(f.Head, StreamName);
    f.Head += "\" MERGEFORMAT}}}";
    return f;
  }
  if (picture_.Empty()) return f;
  // The goal sizes are the object's current size, not the picture's natural one.
  const int32_t wTW = WidthTW(), hTW = HeightTW();
  std::string head = "{\\pict";
  // Only a reference anchored to the paragraph adds its position and wrap mode.
  if (const TTextObj* ref = Reference(); ref && ref->ObjType == wpotParagraph)
    head += "\\ppar\\relx" + std::to_string(ref->RelX) + "\\rely" + std::to_string(ref->RelY) +
            "\\picwrap" + std::to_string(ref->Wrap);
  auto goal = [&] {
    return "\\picwgoal" + std::to_string(wTW) + "\\pichgoal" + std::to_string(hTW) + "\r\n";
  };
  const TWPPictureFormat format = picture_.Format();
  if (format == TWPPictureFormat::Jpeg || format == TWPPictureFormat::Png) {
    head += format == TWPPictureFormat::Jpeg ? "\\jpegblip" : "\\pngblip";
    // For JPEG and PNG, \picw and \pich are the pixel size at 96 per inch, and the bytes follow
    // unchanged.
    head += "\\picw" + std::to_string(Twips96(picture_.PixelWidth())) + "\\pich" +
            std::to_string(Twips96(picture_.PixelHeight())) + goal();
    f.Data = picture_.Bytes();
  } else if (picture_.IsMetafile()) {
    const bool emf = format == TWPPictureFormat::Emf;
    head += emf ? "\\emfblip" : "\\wmetafile8";
    head += "\\picw" + std::to_string(MulDiv(wTW, 254, 144)) + "\\pich" +
            std::to_string(MulDiv(hTW, 254, 144)) + goal();
    const auto& meta = picture_.Metafile();
    // The 22 bytes are skipped only for WMF with a placeable header or a zero prefix. The min
    // keeps data shorter than that from being read past its end.
    const size_t skip = !emf && meta && (meta->placeable || meta->zeroPrefixed) ? 22 : 0;
    const TWPBytes& b = picture_.Bytes();
    f.Data.assign(b.begin() + static_cast<ptrdiff_t>(std::min(skip, b.size())), b.end());
  } else {
    TWPBytes dib = picture_.DibBytes();
    int32_t w = 0, h = 0, planes = 1, bits = 24;
    // A missing or unreadable DIB returns the form with an empty Head, which callers see as
    // Empty().
    if (dib.empty() || !DibHeader(dib, w, h, planes, bits)) return f;
    const int32_t wt = Twips96(w), ht = Twips96(h);
    auto scale = [](int32_t goalTW, int32_t natural) {
      // The scale is the object's size as a percentage of the natural size. Example: a 100 px wide
      // image is 1500 twips, so an object 3000 twips wide gives scale 200. A natural size of 0
      // gives 100.
      return natural > 0 ? std::max<int32_t>(0, MulDiv(goalTW, 100, natural)) : 100;
    };
    head += "\\dibitmap0\\wbmbitspixel" + std::to_string(bits) + "\\wbmplanes" +
            std::to_string(planes) + "\\wbmwidthbytes" +
            std::to_string((int64_t{w} * bits + 7) / 8) + "\\picw" + std::to_string(w) + "\\pich" +
            std::to_string(h) + "\\picscalex" + std::to_string(scale(wTW, wt)) + "\\picscaley" +
            std::to_string(scale(hTW, ht)) + "\\picwgoal" + std::to_string(wt) + "\\pichgoal" +
            std::to_string(ht) + "\r\n";
    f.Data = std::move(dib);
  }
  f.Head = std::move(head);
  f.Tail = "}";
  return f;
}

bool TWPOGifImage::IsTransparent() const {
  // The Transparent flag wins. Otherwise this may decode the picture on first call, and the
  // raster's own flag decides; no raster means false.
  if (Transparent) return true;
  const TWPImage* img = Picture().Image();
  return img && img->transparent;
}

// ---------------------------------------------------------------------------
// Horizontal line

TWPOHorzLine::TWPOHorzLine() {
  SetUsePageWidth(true);
  // The line follows the page width and starts 1440 × 40 twips.
  InitSize(1440, 40);
}

std::string TWPOHorzLine::HTMLText() const {
  // Example: a height of 40 gives (40 + 10) / 20 = 2, so "<hr SIZE=2/>"; a height of 29 gives
  // "<hr/>".
  if (HeightTW() < 30) return "<hr/>\r\n";
  return "<hr SIZE=" + std::to_string((HeightTW() + 10) / 20) + "/>\r\n";
}

// ---------------------------------------------------------------------------
// Fields

bool TWPObjectField::IsPageDependent() const {
  // The names are compared without regard to case.
  for (const char* n : {"PAGE", "NUMPAGES", "NEXTPAGE", "PRIORPAGE"})
    if (SameTextAscii(FieldName, n)) return true;
  return false;
}

std::u32string TWPObjectField::BuiltInText(const TWPFieldContext& c) const {
  const std::string name = UpperAscii(FieldName);
  // The page number is one-based plus the offset, computed in 64 bits so that a large offset
  // cannot overflow.
  const int64_t n = int64_t{c.PageIndex} + 1 + c.PageNumberOffset;
  const bool pageNumber = name == "PAGE" || name == "NEXTPAGE" || name == "PRIORPAGE";
  if (pageNumber && c.Measuring) {
    // As many 9s as the page count has digits: the widest number it can show.
    size_t digits = std::to_string(std::max<int32_t>(1, c.PageCount)).size();
    return std::u32string(digits, U'9');
  }
  if (name == "PAGE") return Ascii(std::to_string(n));
  if (name == "NEXTPAGE") return Ascii(std::to_string(n + 1));
  // On page 1 this gives a single space. Being non-empty, it is never replaced by the "<" name ">"
  // form.
  if (name == "PRIORPAGE") return n <= 1 ? U" " : Ascii(std::to_string(n - 1));
  if (name == "NUMPAGES") return Ascii(std::to_string(std::max<int32_t>(0, c.PageCount)));
  if (name == "DATE") return FormatClock("%x", c);
  if (name == "TIME") return FormatClock("%X", c);
  // PARNUM needs the context's paragraph; without one the text is empty, which later shows as
  // "<PARNUM>".
  if (name == "PARNUM" && c.Par) return Ascii(std::to_string(int64_t{c.Par->SeqNr} + 1));
  return {};
}

std::u32string TWPObjectField::FieldText(const TWPFieldContext& context) const {
  return ComposeFieldText(*this, context);
}

void TWPObjectField::SaveProperties(TWPPropertyWriter& out) const {
  TWPObject::SaveProperties(out);
  out.WriteString("FieldName", FieldName);
  // FieldName is always written, but FieldMask only when it is non-empty.
  if (!FieldMask.empty()) out.WriteString("FieldMask", FieldMask);
}

bool TWPObjectField::LoadProperty(std::string_view name, const TWPPropertyValue& v) {
  // Only string values are taken here; anything else, or any other name, goes to the base class.
  if (v.Type == TWPPropertyValue::Kind::String) {
    if (name == "FieldName") {
      FieldName = v.Bytes;
      return true;
    }
    if (name == "FieldMask") {
      FieldMask = v.Bytes;
      return true;
    }
  }
  return TWPObject::LoadProperty(name, v);
}

std::u32string TWPTagField::FieldText(const TWPFieldContext&) const {
  // The context is ignored: an empty tag shows "<>", and a tag "X" shows " X ".
  if (Tag.empty()) return U"<>";
  return Enclosed(U" ", Utf8ToU32(Tag), U" ");
}

std::u32string TWPTagField::OutputText(const TWPFieldContext&) const {
  // Written output is Code, not the shown tag text.
  return Utf8ToU32(Code);
}

void TWPTagField::SaveProperties(TWPPropertyWriter& out) const {
  TWPObjectField::SaveProperties(out);
  if (!Code.empty()) out.WriteString("Code", Code);
  if (!Tag.empty()) out.WriteString("Tag", Tag);
  // BoxOpt is written even when it holds the default.
  out.WriteInt("BoxOpt", BoxOpt);
}

bool TWPTagField::LoadProperty(std::string_view name, const TWPPropertyValue& v) {
  using K = TWPPropertyValue::Kind;
  if (name == "Code" && v.Type == K::String) {
    Code = v.Bytes;
    return true;
  }
  if (name == "Tag" && v.Type == K::String) {
    Tag = v.Bytes;
    return true;
  }
  // Only 0 to 31 (the five flag bits) is accepted; other values go to the base class.
  if (name == "BoxOpt" && v.Type == K::Int && v.Int >= 0 && v.Int < 32) {
    BoxOpt = static_cast<TWPObjectFieldFrameOpts>(v.Int);
    return true;
  }
  return TWPObjectField::LoadProperty(name, v);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterStandardObjectClasses(TWPObjectClassRegistry& r) {
  // Class names map to factories, and extensions map to class names; ".PNG" is handled by the
  // plain picture class.
  r.Register("TWPObject", [] { return std::make_unique<TWPObject>(); });
  r.Register("TWPObjectField", [] { return std::make_unique<TWPObjectField>(); });
  r.Register("TWPTagField", [] { return std::make_unique<TWPTagField>(); });
  r.Register("TWPOHorzLine", [] { return std::make_unique<TWPOHorzLine>(); });
  r.Register("TWPOImage", [] { return std::make_unique<TWPOImage>(); });
  r.Register("TWPOGifImage", [] { return std::make_unique<TWPOGifImage>(); });
  r.Register("TWPOJpgImage", [] { return std::make_unique<TWPOJpgImage>(); });
  r.RegisterExtension(".BMP", "TWPOImage");
  r.RegisterExtension(".WMF", "TWPOImage");
  r.RegisterExtension(".EMF", "TWPOImage");
  r.RegisterExtension(".PNG", "TWPOImage");
  r.RegisterExtension(".TXT", "TWPOMemo");
  r.RegisterExtension(".GIF", "TWPOGifImage");
  r.RegisterExtension(".JPG", "TWPOJpgImage");
  r.RegisterExtension(".JPEG", "TWPOJpgImage");
}

}  // namespace lumaro
