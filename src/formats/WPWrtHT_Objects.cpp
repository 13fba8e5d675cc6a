// The HTML writer's objects: picture files and data URLs, images, form
// controls, bookmarks and footnotes.
#include <algorithm>

#include "formats/WPReadHT.h"
#include "formats/WPWrtHT.h"
#include "model/WPEmObj.h"
#include "model/WPHTMLText.h"
#include "model/WPTextObj.h"
#include "platform/WPAtomicFile.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Picture bytes written to their file unchanged, by format; nullptr for those
// encoded anew.
const char* KeptExtension(TWPPictureFormat f) {
  // Only these formats keep their stored bytes in the file; any other gets nullptr, and
  // PictureSource encodes its raster anew. Each extension returned here also needs an entry in the
  // MIME map used for data URLs.
  switch (f) {
    case TWPPictureFormat::Jpeg:
      return ".jpg";
    case TWPPictureFormat::Gif:
      return ".gif";
    case TWPPictureFormat::Png:
      return ".png";
    case TWPPictureFormat::Wmf:
      return ".wmf";
    case TWPPictureFormat::Emf:
      return ".emf";
    default:
      return nullptr;
  }
}

// Every 3 input bytes become 4 characters of the standard alphabet. A tail of one byte gives 2
// characters and "==", a tail of two bytes gives 3 characters and "=". For example, 4 bytes
// reserve (4+2)/3*4 = 8 characters: one triple, then a one-byte tail.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Only full triples pass this test. With 5 bytes, i=0 is encoded, then 3+2 < 5 fails and the
  // 2-byte tail is handled below.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A comment that cannot end early or hold markup.
std::string CommentText(std::string_view text) {
  // A text already wrapped as a comment is unwrapped first so the result is not nested; "<!---->"
  // (exactly 7 characters) leaves nothing.
  if (text.size() >= 7 && text.substr(0, 4) == "<!--" && text.substr(text.size() - 3) == "-->")
    text = text.substr(4, text.size() - 7);
  // Text that is not valid UTF-8 is read as Windows-1252.
  std::u32string chars = IsValidUtf8(text) ? Utf8ToU32(text) : Cp1252ToU32(text);
  std::string out = "<!--";
  char32_t prev = 0;
  for (char32_t c : chars) {
    // A space goes between two hyphens in a row, so "--" never appears inside: "a--b" becomes "a-
    // -b".
    if (c == U'-' && prev == U'-') out += ' ';
    if (c == U'<')
      out += "&lt;";
    else if (c == U'>')
      out += "&gt;";
    else if (c >= 0x80)
      out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    else if (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r')
      out += static_cast<char>(c);
    prev = c;
  }
  // A trailing hyphen would run into the closing "-->", so a space separates them.
  if (prev == U'-') out += ' ';
  out += "-->";
  return out;
}

}  // namespace

std::optional<fs::path> TWPHTMLWriter::PictureFolder() const {
  // An explicit ImagePath wins. Next is the folder of the RTF engine's last file name, used only
  // when both that name and a file extension are set; a bare file name gives ".". nullopt makes
  // PictureSource write data URLs.
  if (!ImagePath.empty()) return ImagePath;
  if (const auto* io = dynamic_cast<const TWPRTFTextIo*>(Engine))
    if (!io->FileExtension.empty() && !io->LastFileName.empty()) {
      fs::path dir = io->LastFileName.parent_path();
      return dir.empty() ? fs::path(".") : dir;
    }
  return std::nullopt;
}

std::string TWPHTMLWriter::PictureSource(const TWPOImageObject& image) {
  // Results are cached by object address for the whole save, empty ones too, so a picture is
  // written once and a failed one is not retried.
  if (auto it = pictures_.find(&image); it != pictures_.end()) return it->second;
  std::string src;
  const TWPPicture& pic = image.Picture();
  // A picture with a stream name keeps it. For an empty picture or with CreateImages off, the SRC
  // is StreamName, which may be empty; ImageElement then writes nothing.
  if (!image.StreamName.empty() || pic.Empty() || !CreateImages) {
    src = image.StreamName;
    pictures_[&image] = src;
    return src;
  }
  // The picture's own bytes where browsers read them, else the raster encoded.
  std::vector<uint8_t> bytes;
  std::string ext;
  if (const char* kept = KeptExtension(pic.Format())) {
    bytes = pic.Bytes();
    ext = kept;
  } else if (const TWPImage* img = pic.Image()) {
    // The extension is compared lower-cased, so ".JPG" selects JPEG; anything else, empty
    // included, gets PNG. If the encoder fails, bytes stay empty.
    std::string want = image.DefaultExtension();
    for (char& ch : want) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (want == ".jpg" || want == ".jpeg") {
      if (auto r = EncodeJpeg(*img)) bytes = std::move(r).Value(), ext = ".jpg";
    } else if (want == ".gif") {
      if (auto r = EncodeGif(*img)) bytes = std::move(r).Value(), ext = ".gif";
    } else if (auto r = EncodePng(*img)) {
      bytes = std::move(r).Value();
      ext = ".png";
    }
  }
  // Nothing to write: the cached SRC is empty.
  if (bytes.empty()) {
    pictures_[&image] = src;
    return src;
  }
  const std::optional<fs::path> folder = PictureFolder();
  if (!folder) {
    // at() throws for an extension not listed, so each extension chosen above has an entry here.
    static const std::map<std::string, const char*> kMime = {{".jpg", "image/jpeg"},
                                                             {".gif", "image/gif"},
                                                             {".png", "image/png"},
                                                             {".wmf", "image/wmf"},
                                                             {".emf", "image/emf"}};
    src = std::string("data:") + kMime.at(ext) + ";base64," + Base64(bytes);
    pictures_[&image] = src;
    return src;
  }
  // A new file: never one that exists already.
  for (int tries = 0; tries < 100000; ++tries, ++nextPicture_) {
    const std::string name = "PIC" + std::to_string(nextPicture_) + ext;
    const fs::path path = *folder / name;
    try {
      WPWriteFileAtomic(path,
                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        {.NoReplace = true});
    } catch (const EWPFileExistsError&) {
      continue;
    } catch (const EWPFileError&) {
      break;  // the picture stays without a file
    }
    ++nextPicture_;
    created_.push_back(path);
    // Without ImagePath the file lies beside the page, so the bare name is the SRC; otherwise the
    // full path with forward slashes.
    if (ImagePath.empty()) {
      src = name;
    } else {
      src = path.generic_string();
    }
    break;
  }
  pictures_[&image] = src;
  return src;
}

std::string TWPHTMLWriter::ImageElement(const TWPOImageObject& image, const TTextObj& ref) {
  const std::string src = PictureSource(image);
  if (src.empty()) return {};
  // Sizes are in twips (1440 per inch) and become screen pixels: 2880 twips at 96 ppi gives 192.
  // The product is 64-bit so it cannot overflow.
  const int32_t ppi = ScreenPixelsPerInch();
  std::string s = "<IMG SRC=\"";
  AppendHTMLEscaped(s, src);
  s += "\" WIDTH=\"" + std::to_string(static_cast<int64_t>(image.WidthTW()) * ppi / 1440) +
       "\" HEIGHT=\"" + std::to_string(static_cast<int64_t>(image.HeightTW()) * ppi / 1440) + "\"";
  // Only paragraph-anchored objects get ALIGN. RelX is placed within the free room (text width
  // minus image width, at least 0). With room 6000: RelX ≤ 1500 is left, ≥ 4500 is right, else
  // center.
  if (ref.ObjType == wpotParagraph) {
    const int32_t room = std::max(0, Engine->Header().TextWidth() - image.WidthTW());
    const char* align = ref.RelX <= room / 4       ? "left"
                        : ref.RelX >= room * 3 / 4 ? "right"
                                                   : "center";
    s += std::string(" ALIGN=\"") + align + "\"";
  }
  s += '>';
  return s;
}

int TWPHTMLWriter::WriteObject(char32_t marker, int32_t id) {
  // Start and end markers of objects write nothing here.
  if (marker != kObjSingle) return wpioOK;
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref) return wpioOK;
  const THTMLStoreOptions opts = Engine->Header().HTMLStoreOptions;
  // An object inside link text belongs to the link.
  const bool linked = (lastAttr_.Style & afsHyperLink) && !(lastAttr_.Style & afsHidden);
  // Entering link text writes any pending link and starts a new one; leaving link text writes the
  // open one. soOnlyFieldTags writes no links.
  if (!(opts & soOnlyFieldTags)) {
    if (link_ != lsText && linked) {
      if (int r = WriteLink()) return r;
      if (int r = StartLink()) return r;
    } else if (link_ != lsNone && !linked) {
      if (int r = WriteLink()) return r;
    }
  }
  const TWPObject* obj = ref->Obj.get();
  if (dynamic_cast<const TWPObjectField*>(obj)) {
    // The field's output text is trimmed of whitespace at both ends; text of whitespace only
    // becomes empty.
    std::u32string text = Engine->ObjectRefs.OutputText(id, FieldContext(par_, pos_));
    const size_t b = text.find_first_not_of(U" \t\r\n");
    const size_t e = text.find_last_not_of(U" \t\r\n");
    text = b == std::u32string::npos ? std::u32string() : text.substr(b, e - b + 1);
    std::string s;
    // With soOnlyFieldTags the field goes straight to Out as UTF-8, bypassing link collection, in
    // angle brackets unless already tagged: "NAME" becomes "<NAME>".
    if (opts & soOnlyFieldTags) {
      const bool tagged = text.size() >= 2 && text.front() == U'<' && text.back() == U'>';
      if (!tagged) s += '<';
      for (char32_t c : text) AppendUtf8(c, s);
      if (!tagged) s += '>';
      return Out(s);
    }
    // The field's text also counts as plain link text, which serves as the target when none
    // follows.
    if (link_ == lsText) linkPlain_ += text;
    AppendHTMLEscaped(s, std::u32string_view(text));
    return Emit(s);
  }
  // Under soOnlyFieldTags, and for a reference without an object, nothing else is written.
  if (!obj || (opts & soOnlyFieldTags)) return wpioOK;
  if (int r = CloseInline()) return r;
  if (const auto* image = dynamic_cast<const TWPOImageObject*>(obj))
    return Emit(ImageElement(*image, *ref));
  return Emit(obj->HTMLText());
}

int TWPHTMLWriter::WritePairedObject(char32_t marker, int32_t id) {
  // Only a bookmark's start writes an anchor; its end marker writes nothing.
  if (marker == kObjEnd) return wpioOK;
  const TTextObj* ref = Engine->ObjectRefs.Ref(id);
  if (!ref || !ref->IsBookmark() || (Engine->Header().HTMLStoreOptions & soOnlyFieldTags))
    return wpioOK;
  if (link_ == lsText) {
    // Inside link text the name goes onto the link itself.
    anchor_ = ref->CodeName;
    return wpioOK;
  }
  std::string s = "<a name=\"";
  AppendHTMLEscaped(s, ref->CodeName);
  s += "\"></a>";
  return Emit(s);
}

int TWPHTMLWriter::WriteFootnote(int32_t id) {
  if (Engine->Header().HTMLStoreOptions & soOnlyFieldTags) return wpioOK;
  const auto* item = static_cast<const TWPFootnoteItem*>(Engine->Footnotes.Find(id));
  // A footnote id that is not found writes nothing.
  if (!item) return wpioOK;
  // A footnote is written as a comment (the reader reads comments as footnotes);
  // its text can neither end the comment early nor hold markup.
  return Emit(CommentText(item->Text));
}

}  // namespace lumaro
