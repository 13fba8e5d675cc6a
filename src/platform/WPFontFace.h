// FreeType faces opened once per font file, and the face set of a family + style:
// which face and glyph draws each character (symbol-font mapping and the fallback
// face for characters the face lacks). Measuring and every canvas use these, so
// what is drawn is what was measured.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/WPFontResolver.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace lumaro {

// Vertical metrics of a face in font units (y grows upwards), chosen as Windows GDI
// reports them: ascent and descent from the OS/2 usWinAscent/usWinDescent (hhea
// when those are 0), external leading = max(0, hhea lineGap - ((winAscent +
// winDescent) - (hhea ascender - hhea descender))).
struct TWPFaceMetrics {
  int32_t UnitsPerEm = 2048;
  int32_t Ascent = 0;   // above the baseline, positive
  int32_t Descent = 0;  // below the baseline, positive
  int32_t ExternalLeading = 0;
  int32_t UnderlinePosition = 0;  // top of the underline, negative below the baseline
  int32_t UnderlineThickness = 0;
  int32_t StrikeoutPosition = 0;  // top of the strike-out stroke above the baseline
  int32_t StrikeoutSize = 0;
};

// Receives a glyph outline in font units, y up.
class TWPGlyphPathSink {
 public:
  virtual ~TWPGlyphPathSink() = default;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void QuadTo(double cx, double cy, double x, double y) = 0;
  virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
  virtual void Close() = 0;
};

class TWPFontFace {
 public:
  ~TWPFontFace();
  TWPFontFace(const TWPFontFace&) = delete;
  TWPFontFace& operator=(const TWPFontFace&) = delete;

  const TWPFontFile& File() const { return file_; }
  const TWPFaceMetrics& Metrics() const { return metrics_; }
  // Glyph of a character through the face's Unicode map; 0 (.notdef) when missing.
  uint32_t GlyphIndex(char32_t c) const;
  // Unhinted design advance of a glyph in font units.
  int32_t Advance(uint32_t glyph) const;
  // Decomposes a glyph's outline; false when the glyph has none (space, bitmap).
  bool Outline(uint32_t glyph, TWPGlyphPathSink& sink) const;
  // The FreeType face, for renderers that take one (cairo). Owned by this object.
  FT_FaceRec_* FreeTypeFace() const { return face_; }

 private:
  friend class TWPFontFaces;
  TWPFontFace(TWPFontFile file, FT_FaceRec_* face);

  TWPFontFile file_;
  FT_FaceRec_* face_ = nullptr;
  TWPFaceMetrics metrics_;
};

// Which face draws a character.
enum class TWPFaceSlot : uint8_t {
  Primary,   // the resolved face
  Fallback,  // the fallback face (the resolved face lacks the character)
  Missing,   // neither has it: the primary face's .notdef glyph
};

struct TWPGlyphRef {
  char32_t Char = 0;                  // the character drawn (after symbol mapping)
  const TWPFontFace* Face = nullptr;  // null only when no font file exists at all
  uint32_t Glyph = 0;
  TWPFaceSlot Slot = TWPFaceSlot::Missing;
};

// The faces of one family + style.
class TWPFaceSet {
 public:
  const TWPResolvedFont& Resolved() const { return *resolved_; }
  const TWPFontFace* Primary() const { return primary_; }
  const TWPFontFace* FallbackFace() const { return fallback_; }

  // The face and glyph for a character. Symbol fonts map their codes first;
  // control characters (below U+0020) are drawn and measured as spaces.
  TWPGlyphRef Map(char32_t c) const;

 private:
  friend class TWPFontFaces;
  TWPGlyphRef FindGlyph(char32_t c) const;

  const TWPResolvedFont* resolved_ = nullptr;
  const TWPFontFace* primary_ = nullptr;
  const TWPFontFace* fallback_ = nullptr;
  const TWPFontFace* wide_ = nullptr;  // wide-coverage fallback (CJK), may be null
};

// Owns the FreeType library and every open face; each file + face index is opened
// once. Not thread-safe: the engine runs on one thread.
class TWPFontFaces {
 public:
  explicit TWPFontFaces(TWPFontResolver& resolver = TWPFontResolver::Shared());
  ~TWPFontFaces();
  TWPFontFaces(const TWPFontFaces&) = delete;
  TWPFontFaces& operator=(const TWPFontFaces&) = delete;

  static TWPFontFaces& Shared();

  TWPFontResolver& Resolver() { return resolver_; }
  // The face in a file; null when the file cannot be opened.
  const TWPFontFace* Face(const TWPFontFile& file);
  // Primary and fallback face of a family + style (cached).
  // `pitchFamily`: the document's family kind of the face (TWPFontSpec::PitchFamily).
  const TWPFaceSet& FaceSet(std::string_view family, bool bold, bool italic,
                            int32_t pitchFamily = 0);

  // How many font files were opened, for tests.
  int OpenCount() const { return open_count_; }

 private:
  TWPFontResolver& resolver_;
  FT_LibraryRec_* library_ = nullptr;
  std::map<std::pair<std::string, int>, std::unique_ptr<TWPFontFace>> faces_;
  std::unordered_map<std::string, TWPFaceSet> sets_;
  int open_count_ = 0;
};

}  // namespace lumaro
