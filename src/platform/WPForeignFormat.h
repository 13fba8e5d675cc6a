// Recognising files that none of the engine's readers can read (office packages, OLE2
// documents, PDF, pictures, archives) by their first bytes, so that they are never
// loaded as text and the user is told what the file is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumaro {

struct TWPForeignFormat {
  // What the file is, for messages: "a Word document (DOCX)". Empty: not foreign.
  std::string Description;
  // The Debian package of LibreOffice that reads it ("libreoffice-writer"), empty when
  // LibreOffice does not turn it into a text document.
  std::string LibreOfficePackage;

  explicit operator bool() const { return !Description.empty(); }
};

// The number of leading bytes ForeignFormatOf looks at.
inline constexpr size_t kForeignSniffSize = 4096;

// The foreign format of a file that starts with `head` (up to kForeignSniffSize bytes);
// `upperExtension` (".DOC") only tells apart what the bytes cannot (the OLE2 documents of
// Word, Excel and PowerPoint). Text of any encoding, RTF and HTML are not foreign.
TWPForeignFormat ForeignFormatOf(std::string_view head, std::string_view upperExtension = {});

}  // namespace lumaro
