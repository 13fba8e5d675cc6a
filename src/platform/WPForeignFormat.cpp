// Signatures of the foreign formats.
#include "platform/WPForeignFormat.h"

namespace lumaro {
namespace {

using namespace std::string_view_literals;

// True only when the whole run of bytes lies inside head, so a file shorter than a signature never
// matches and substr is never asked for bytes past the end.
bool Has(std::string_view head, size_t at, std::string_view bytes) {
  return head.size() >= at + bytes.size() && head.substr(at, bytes.size()) == bytes;
}

// Looks anywhere in the sniffed prefix; ZipKind uses it for part folder names, which sit in the
// entry headers near the start of a package.
bool Contains(std::string_view head, std::string_view bytes) {
  return head.find(bytes) != std::string_view::npos;
}

constexpr const char* kWriter = "libreoffice-writer";

// A ZIP archive: an OpenDocument file names its type in a first entry "mimetype" stored
// uncompressed; an Office Open XML file has its part folders among the first names.
TWPForeignFormat ZipKind(std::string_view head, std::string_view ext) {
  // 30 is the size of the fixed part of a ZIP local file header, so the first entry's name starts
  // at that offset.
  if (Has(head, 30, "mimetype")) {
    // 38 is 30 plus the eight bytes of "mimetype"; with no extra field in the header the stored
    // content follows the name directly. The tests below run from the specific types to the
    // generic "opendocument" one, which would otherwise catch them all.
    const std::string_view mime = head.substr(38);
    if (mime.starts_with("application/vnd.oasis.opendocument.text"))
      return {"an OpenDocument text (ODT)", kWriter};
    if (mime.starts_with("application/vnd.oasis.opendocument.spreadsheet"))
      return {"an OpenDocument spreadsheet (ODS)", {}};
    if (mime.starts_with("application/vnd.oasis.opendocument.presentation"))
      return {"an OpenDocument presentation (ODP)", {}};
    if (mime.starts_with("application/vnd.oasis.opendocument")) return {"an OpenDocument file", {}};
    if (mime.starts_with("application/epub+zip")) return {"an EPUB book", {}};
  }
  // The folder name wins over the extension, so a renamed DOCX is still found; the extensions help
  // when the folder name lies past the sniffed bytes.
  if (Contains(head, "word/") || ext == ".DOCX" || ext == ".DOCM" || ext == ".DOTX")
    return {"a Word document (DOCX)", kWriter};
  if (ext == ".ODT" || ext == ".OTT") return {"an OpenDocument text (ODT)", kWriter};
  if (Contains(head, "xl/")) return {"an Excel workbook (XLSX)", {}};
  if (Contains(head, "ppt/")) return {"a PowerPoint presentation (PPTX)", {}};
  return {"a ZIP archive", {}};
}

}  // namespace

TWPForeignFormat ForeignFormatOf(std::string_view head, std::string_view ext) {
  if (head.size() > kForeignSniffSize) head = head.substr(0, kForeignSniffSize);
  // head is cut to kForeignSniffSize first, so every Contains test sees the same bytes however
  // much the caller passed.
  if (Has(head, 0, "PK\x03\x04") || Has(head, 0, "PK\x05\x06")) return ZipKind(head, ext);
  // These bytes alone do not tell Word, Excel and PowerPoint apart, so the upper-case extension
  // decides, and any other extension counts as Word.
  if (Has(head, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    if (ext == ".XLS" || ext == ".XLT") return {"an Excel workbook (XLS)", {}};
    if (ext == ".PPT" || ext == ".PPS" || ext == ".POT")
      return {"a PowerPoint presentation (PPT)", {}};
    return {"a Word document (DOC)", kWriter};
  }
  if (Has(head, 0, "\xFFWPC")) return {"a WordPerfect document", kWriter};
  if (Has(head, 0, "%PDF-")) return {"a PDF document", {}};
  if (Has(head, 0, "\x89PNG\r\n\x1A\n")) return {"a PNG picture", {}};
  if (Has(head, 0, "\xFF\xD8\xFF")) return {"a JPEG picture", {}};
  if (Has(head, 0, "GIF87a") || Has(head, 0, "GIF89a")) return {"a GIF picture", {}};
  // The sv literals keep the embedded NUL; a plain char literal would end at it and the test would
  // compare only the bytes before it.
  if (Has(head, 0, "II*\0"sv) || Has(head, 0, "MM\0*"sv)) return {"a TIFF picture", {}};
  if (Has(head, 0, "RIFF") && Has(head, 8, "WEBP")) return {"a WebP picture", {}};
  if (Has(head, 0, "\x1F\x8B")) return {"a gzip-compressed file", {}};
  if (Has(head, 0, "7z\xBC\xAF\x27\x1C")) return {"a 7-Zip archive", {}};
  // Split into two literals so the hex escape stops after 7F and does not swallow the E that
  // follows.
  if (Has(head, 0,
          "\x7F"
          "ELF"))
    return {"a program", {}};
  // An empty description makes operator bool false: the file is not foreign.
  return {};
}

}  // namespace lumaro
