// The HTML reader's objects: pictures (files, data URLs), horizontal lines and
// form controls.
#include <algorithm>
#include <filesystem>

#include "formats/WPReadHT.h"
#include "formats/WPReadHT_Values.h"
#include "model/WPEmObj.h"
#include "model/WPFormCtl.h"
#include "model/WPObj.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Returns the value of one hexadecimal digit, either case, or -1 for any other character, so that
// callers can reject a malformed escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes %XX escapes in a file URL or path. A '%' not followed by two hex digits is copied as it
// stands, so "100%" and "%zz" pass through unchanged; "a%20b" becomes "a b".
std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist and be hex; only then are the three characters replaced by one byte
    // and the loop skips the two digits.
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The scheme of a URL ("http", "data", "file"); empty for a plain path. A single
// letter is a drive, not a scheme.
std::string UrlScheme(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' ||
                          s[i] == '-' || s[i] == '.'))
    ++i;
  if (i < 2 || i >= s.size() || s[i] != ':' || !std::isalpha(static_cast<unsigned char>(s[0])))
    return {};
  std::string scheme(s.substr(0, i));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// Decodes base64 in either the standard or the URL-safe alphabet, skipping whitespace and stopping
// at the first '='. Returns false on any other character or once output would pass maxBytes, which
// is how the picture budget is enforced while decoding.
bool DecodeBase64(std::string_view in, std::vector<uint8_t>& out, size_t maxBytes) {
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+' || c == '-')
      v = 62;
    else if (c == '/' || c == '_')
      v = 63;
    else if (c == '=')
      break;
    else if (std::isspace(static_cast<unsigned char>(c)))
      continue;
    else
      return false;
    // Six bits are added per character and a byte is taken whenever eight are held. Four
    // characters "QUJD" give 24 bits, which is three bytes "ABC".
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (out.size() >= maxBytes) return false;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return true;
}

}  // namespace

using namespace htmlread;

void TWPHTMLReader::HorizontalLine(const TWPHTMLAttrs& attrs) {
  auto line = std::make_shared<TWPOHorzLine>();
  // The size attribute is read as points and stored in twips: size=2 gives 40 twips, and values
  // above 1000 are held at 1000.
  const int64_t size = NumberAttr(attrs, "size", 0);
  if (size > 0) line->SetHeightTW(static_cast<int32_t>(std::clamp<int64_t>(size, 1, 1000) * 20));
  PlaceObject(std::move(line));
}

// Finds a picture's bytes and makes an image object for them. The order is the OnHTMLBitmapRequest
// callback, then a base64 data URL, then a local file. Network names are never fetched; their
// object only keeps the name. Returns nullptr for an empty name, a foreign file host or when no
// image class can be made.
std::shared_ptr<TWPOImageObject> TWPHTMLReader::LoadPicture(const std::string& srcRaw) {
  const std::string src(Trim(srcRaw));
  if (src.empty()) return nullptr;
  const std::string scheme = UrlScheme(src);
  std::vector<uint8_t> bytes;
  bool haveBytes = false;
  std::string ext;
  fs::path path;
  // A name starting with "//", or with any scheme other than file or data, counts as network.
  const bool network =
      src.rfind("//", 0) == 0 || (!scheme.empty() && scheme != "file" && scheme != "data");
  // The callback is asked before anything else, including for network names, and its bytes are
  // still counted against PictureBudget below.
  if (OnHTMLBitmapRequest && OnHTMLBitmapRequest(src, bytes)) {
    haveBytes = true;
  } else if (scheme == "data") {
    // data:image/png;base64,....
    const size_t comma = src.find(',');
    const std::string_view head = std::string_view(src).substr(0, comma);
    if (comma != std::string::npos && head.find(";base64") != std::string_view::npos) {
      // Decoding stops at whichever limit is smaller: the budget this read has left, or the size
      // cap for one picture. An oversized picture therefore fails to decode and keeps no bytes.
      const size_t room = PictureBudget > pictureBytes_ ? PictureBudget - pictureBytes_ : 0;
      haveBytes = DecodeBase64(std::string_view(src).substr(comma + 1), bytes,
                               std::min(room, kMaxPictureFileBytes));
      if (!haveBytes) bytes.clear();
      // The MIME subtype gives the extension that picks the object class: "data:image/png;base64"
      // gives ".png".
      const size_t slash = head.find('/');
      if (slash != std::string_view::npos) {
        std::string_view sub = head.substr(slash + 1);
        sub = sub.substr(0, sub.find(';'));
        ext = "." + std::string(sub);
        if (SameTextAscii(ext, ".jpeg")) ext = ".jpg";
      }
    }
  } else if (!network) {
    std::string local = src;
    // Removes "file:". A following "//" means a host part, and only an empty host or "localhost"
    // is accepted.
    if (scheme == "file") {
      local = local.substr(5);
      if (local.rfind("//", 0) == 0) {
        // file://host/path: only the local host.
        const size_t slash = local.find('/', 2);
        const std::string host =
            local.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") return nullptr;
        local = slash == std::string::npos ? std::string() : local.substr(slash);
      }
    }
    // A query or fragment is cut off before percent-decoding, so "a.png?v=2" names the file a.png.
    local = local.substr(0, local.find_first_of("?#"));
    path = fs::path(PercentDecoded(local));
    // A relative name is resolved against BasePath, the folder the page comes from.
    if (path.is_relative() && !BasePath.empty()) path = BasePath / path;
    ext = path.extension().string();
  }
  // For callback bytes the extension comes from the name as written, again without its query.
  if (ext.empty() && !network)
    ext = fs::path(src.substr(0, src.find_first_of("?#"))).extension().string();
  // The registered class for the extension is used. If that class is unknown or is not an image
  // object, the generic "TWPOImage" is made instead.
  std::string cls = TWPObjectClassRegistry::Instance().ClassForExtension(ext);
  if (cls.empty()) cls = "TWPOImage";
  std::unique_ptr<TWPObject> made = TWPObjectClassRegistry::Instance().Create(cls);
  auto* image = dynamic_cast<TWPOImageObject*>(made.get());
  if (!image) {
    made = TWPObjectClassRegistry::Instance().Create("TWPOImage");
    image = dynamic_cast<TWPOImageObject*>(made.get());
    if (!image) return nullptr;
  }
  // Safe to cast statically: the dynamic_cast above has confirmed the type. Ownership moves from
  // the unique_ptr into the shared_ptr.
  std::shared_ptr<TWPOImageObject> obj(static_cast<TWPOImageObject*>(made.release()));
  obj->Color = clWindow;
  bool loaded = false;
  std::string error;
  // The bytes are only loaded if they fit in what is left of PictureBudget. The format is sniffed
  // from the content, with "BMP" used when it is unknown.
  if (haveBytes && pictureBytes_ + bytes.size() <= PictureBudget) {
    pictureBytes_ += bytes.size();
    const TWPPictureFormat f = SniffPictureFormat(bytes);
    loaded =
        obj->LoadData(f == TWPPictureFormat::Unknown ? "BMP" : PictureDataType(f), bytes, &error);
  } else if (!network && !path.empty()) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A file is loaded only if it is regular and its size fits the remaining budget. The budget
    // grows only by files that actually loaded.
    if (!ec && fs::is_regular_file(path, ec) && pictureBytes_ + size <= PictureBudget) {
      loaded = obj->LoadFromFile(path, &error);
      if (loaded) pictureBytes_ += static_cast<size_t>(size);
    }
  }
  // A picture that is not read keeps its name, so nothing of the page is lost.
  if (!loaded || obj->Picture().Empty() || !obj->Picture().Error().empty()) {
    obj->ClearPicture();
    // Data URLs keep no name, since the name would be the whole encoded picture.
    obj->StreamName = scheme == "data" ? std::string() : src;
  }
  return obj;
}

void TWPHTMLReader::Image(const TWPHTMLAttrs& attrs) {
  const std::string* src = FindHTMLAttr(attrs, "src");
  if (!src) return;
  std::shared_ptr<TWPOImageObject> obj = LoadPicture(*src);
  if (!obj) return;
  // WIDTH and HEIGHT are pixels on the screen.
  const int32_t ppi = ScreenPixelsPerInch();
  // Gives a positive pixel count, or 0 for a value that is missing, signed, a percentage or
  // unparsable. Values are capped at 100000.
  auto pixels = [&](const char* name) -> int64_t {
    const std::string* v = FindHTMLAttr(attrs, name);
    int64_t n;
    bool sign, pct;
    if (!v || !ParseNumber(*v, n, sign, pct) || pct || sign || n <= 0) return 0;
    return std::min<int64_t>(n, 100000);
  };
  const int64_t w = pixels("width"), h = pixels("height");
  const int32_t nw = obj->Picture().NaturalWidthTW(), nh = obj->Picture().NaturalHeightTW();
  // Converts pixels to twips at the screen resolution: 192 pixels at 96 ppi gives 2880 twips.
  int64_t wt = w * 1440 / ppi, ht = h * 1440 / ppi;
  // If only one side is given, the other follows the natural aspect ratio. A natural size of
  // 1440x720 twips with width 2880 gives height 1440.
  if (wt && !ht && nw > 0) ht = wt * nh / nw;
  if (ht && !wt && nh > 0) wt = ht * nw / nh;
  if (wt) obj->SetWidthTW(static_cast<int32_t>(wt));
  if (ht) obj->SetHeightTW(static_cast<int32_t>(ht));
  obj->TakeNaturalSize();
  int align = -1;
  if (const std::string* v = FindHTMLAttr(attrs, "align")) align = AlignmentWord(*v);
  const int32_t id = PlaceObject(obj);
  // align left, center or right anchors the object to its paragraph. It is placed horizontally in
  // the space the text width leaves beside it: nothing for left, half for center, all of it for
  // right.
  if (id && align >= paralLeft && align <= paralRight) {
    if (TTextObj* ref = Engine->ObjectRefs.Ref(id)) {
      const int32_t room = std::max(0, Engine->Header().TextWidth() - obj->WidthTW());
      ref->ObjType = wpotParagraph;
      ref->RelX = align == paralLeft ? 0 : align == paralCenter ? room / 2 : room;
    }
  }
}

void TWPHTMLReader::FormControl(std::string_view name, const TWPHTMLAttrs& attrs) {
  std::shared_ptr<TWPOFormControl> obj;
  if (name == "textarea") {
    obj = std::make_shared<TWPOMemo>();
  } else if (name == "select") {
    obj = std::make_shared<TWPOComboBox>();
  } else {
    const std::string* type = FindHTMLAttr(attrs, "type");
    const std::string_view t = type ? Trim(*type) : std::string_view();
    // Hidden inputs produce no object. Checkboxes get their own class; every other input type
    // becomes an edit field.
    if (SameTextAscii(t, "hidden")) return;
    if (SameTextAscii(t, "checkbox"))
      obj = std::make_shared<TWPOCheckBox>();
    else
      obj = std::make_shared<TWPOEdit>();
  }
  // The control reads its own attributes, given the current font size.
  obj->ReadHTMLStart(attrs, CurrentAttr.Size);
  PlaceObject(obj);
  // A control that asks for content (such as a textarea or select) is kept in form_ after it has
  // been placed.
  if (obj->WantsContent()) form_ = std::move(obj);
}

}  // namespace lumaro
