// FreeType faces, their GDI-style vertical metrics, and per-character face choice.
#include "platform/WPFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>

#include "platform/WPFontSpec.h"

namespace lumaro {
namespace {

TWPFaceMetrics ReadMetrics(FT_Face face) {
  TWPFaceMetrics m;
  // A face reporting zero units per em gets 2048, the same default TWPFaceMetrics holds.
  m.UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // The hhea descender is negative below the baseline, so it is negated to a positive depth;
  // FreeType's own face fields stand in when the face has no hhea table.
  int32_t hhea_ascent = hhea ? hhea->Ascender : face->ascender;
  int32_t hhea_descent = hhea ? -hhea->Descender : -face->descender;
  // Without hhea, the line gap is whatever part of face->height ascent plus descent leave
  // uncovered, never negative.
  int32_t line_gap =
      hhea ? hhea->Line_Gap : std::max(0, face->height - (hhea_ascent + hhea_descent));
  // FreeType marks a missing OS/2 table with version 0xFFFF; the Windows ascent and descent are
  // used only when they add up to more than zero.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    m.Ascent = os2->usWinAscent;
    m.Descent = os2->usWinDescent;
  } else {
    m.Ascent = hhea_ascent;
    m.Descent = hhea_descent;
  }
  // The line gap shrinks by however much the Windows cell exceeds the hhea cell; e.g. hhea 1800 +
  // 500 with gap 100 and Windows 1900 + 600 leaves max(0, 100 - 200) = 0.
  m.ExternalLeading =
      std::max(0, line_gap - ((m.Ascent + m.Descent) - (hhea_ascent + hhea_descent)));
  m.UnderlinePosition = face->underline_position;
  // A face without underline thickness gets one twentieth of the em, e.g. 2048 / 20 = 102.
  m.UnderlineThickness =
      face->underline_thickness > 0 ? face->underline_thickness : m.UnitsPerEm / 20;
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.StrikeoutPosition = os2->yStrikeoutPosition;
    m.StrikeoutSize = os2->yStrikeoutSize;
  } else {
    m.StrikeoutSize = m.UnderlineThickness;
    // Default strike-out sits a third of the ascent up plus half its size; e.g. ascent 1800 and
    // size 102 give 600 + 51 = 651.
    m.StrikeoutPosition = m.Ascent / 3 + m.StrikeoutSize / 2;
  }
  return m;
}

// Carries the sink through FreeType's void* user pointer; Open records whether a contour has
// begun, because FreeType signals no contour end.
struct OutlineContext {
  TWPGlyphPathSink* Sink;
  bool Open = false;
};

// A new move closes the contour before it; returning 0 lets decomposition go on.
int OnMove(const FT_Vector* to, void* user) {
  auto* ctx = static_cast<OutlineContext*>(user);
  if (ctx->Open) ctx->Sink->Close();
  ctx->Sink->MoveTo(to->x, to->y);
  ctx->Open = true;
  return 0;
}
int OnLine(const FT_Vector* to, void* user) {
  static_cast<OutlineContext*>(user)->Sink->LineTo(to->x, to->y);
  return 0;
}
int OnConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<OutlineContext*>(user)->Sink->QuadTo(c->x, c->y, to->x, to->y);
  return 0;
}
int OnCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<OutlineContext*>(user)->Sink->CubicTo(c1->x, c1->y, c2->x, c2->y, to->x, to->y);
  return 0;
}

}  // namespace

TWPFontFace::TWPFontFace(TWPFontFile file, FT_FaceRec_* face)
    : file_(std::move(file)), face_(face), metrics_(ReadMetrics(face)) {}

TWPFontFace::~TWPFontFace() {
  if (face_) FT_Done_Face(face_);
}

uint32_t TWPFontFace::GlyphIndex(char32_t c) const {
  return FT_Get_Char_Index(face_, c);
}

int32_t TWPFontFace::Advance(uint32_t glyph) const {
  FT_Fixed advance = 0;
  // With FT_LOAD_NO_SCALE the advance comes back in font units.
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int32_t>(advance);
}

bool TWPFontFace::Outline(uint32_t glyph, TWPGlyphPathSink& sink) const {
  // Loaded unscaled, unhinted and without bitmaps, so the outline is in the same font units as
  // Advance; a glyph with no points (a space) answers false.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face_->glyph->outline.n_points == 0) {
    return false;
  }
  FT_Outline_Funcs funcs{};
  funcs.move_to = OnMove;
  funcs.line_to = OnLine;
  funcs.conic_to = OnConic;
  funcs.cubic_to = OnCubic;
  OutlineContext ctx{&sink};
  if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &ctx) != 0) return false;
  // The last contour is closed here, as no further move arrives to close it.
  if (ctx.Open) sink.Close();
  return true;
}

TWPGlyphRef TWPFaceSet::Map(char32_t c) const {
  char32_t u = MapSymbolChar(resolved_->Symbols, c);
  if (u < 0x20) u = U' ';
  TWPGlyphRef found = FindGlyph(u);
  // A look-alike is tried only for symbol fonts and only when no face has the character; if the
  // look-alike is missing too, the original missing reference is returned.
  if (found.Slot == TWPFaceSlot::Missing && resolved_->Symbols != TWPSymbolSet::None) {
    // A symbol picture the faces lack may have a look-alike they have.
    if (char32_t alike = SymbolLookAlike(u); alike != 0) {
      TWPGlyphRef other = FindGlyph(alike);
      if (other.Slot != TWPFaceSlot::Missing) return other;
    }
  }
  return found;
}

// Tries primary, then fallback, then wide, skipping a face already tried; the wide face also
// reports the Fallback slot. When none has the glyph, glyph 0 of the primary (or the fallback) is
// given.
TWPGlyphRef TWPFaceSet::FindGlyph(char32_t c) const {
  TWPGlyphRef ref;
  ref.Char = c;
  if (primary_) {
    ref.Glyph = primary_->GlyphIndex(ref.Char);
    if (ref.Glyph != 0) {
      ref.Face = primary_;
      ref.Slot = TWPFaceSlot::Primary;
      return ref;
    }
  }
  if (fallback_ && fallback_ != primary_) {
    ref.Glyph = fallback_->GlyphIndex(ref.Char);
    if (ref.Glyph != 0) {
      ref.Face = fallback_;
      ref.Slot = TWPFaceSlot::Fallback;
      return ref;
    }
  }
  if (wide_ && wide_ != primary_ && wide_ != fallback_) {
    ref.Glyph = wide_->GlyphIndex(ref.Char);
    if (ref.Glyph != 0) {
      ref.Face = wide_;
      ref.Slot = TWPFaceSlot::Fallback;
      return ref;
    }
  }
  ref.Face = primary_ ? primary_ : fallback_;
  ref.Glyph = 0;
  ref.Slot = TWPFaceSlot::Missing;
  return ref;
}

// When FreeType fails to start, library_ stays null and Face answers null for every file.
TWPFontFaces::TWPFontFaces(TWPFontResolver& resolver) : resolver_(resolver) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

TWPFontFaces::~TWPFontFaces() {
  // Face sets hold raw pointers into faces_, so they are cleared first.
  sets_.clear();
  faces_.clear();  // faces before the library that made them
  if (library_) FT_Done_FreeType(library_);
}

TWPFontFaces& TWPFontFaces::Shared() {
  static TWPFontFaces faces;
  return faces;
}

const TWPFontFace* TWPFontFaces::Face(const TWPFontFile& file) {
  if (!file.IsValid() || !library_) return nullptr;
  auto key = std::make_pair(file.Path, file.FaceIndex);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second.get();
  // Counts each open attempt, failed ones included; a cached failure is not counted again.
  ++open_count_;
  FT_Face face = nullptr;
  std::unique_ptr<TWPFontFace> opened;
  if (FT_New_Face(library_, file.Path.c_str(), file.FaceIndex, &face) == 0) {
    // Only scalable faces give design advances; a bitmap-only face is unusable.
    if (FT_IS_SCALABLE(face)) {
      // The Unicode charmap makes GlyphIndex take code points directly.
      FT_Select_Charmap(face, FT_ENCODING_UNICODE);
      opened.reset(new TWPFontFace(file, face));
    } else {
      FT_Done_Face(face);
    }
  }
  // A file that failed stays in the table as null so it is not tried again.
  return faces_.emplace(std::move(key), std::move(opened)).first->second.get();
}

const TWPFaceSet& TWPFontFaces::FaceSet(std::string_view family, bool bold, bool italic,
                                        int32_t pitchFamily) {
  std::string key = FontStyleKey(family, bold, italic, pitchFamily);
  auto it = sets_.find(key);
  if (it != sets_.end()) return it->second;
  TWPFaceSet set;
  set.resolved_ = &resolver_.Resolve(family, bold, italic, pitchFamily);
  set.primary_ = Face(set.resolved_->File);
  set.fallback_ = Face(resolver_.Fallback(bold, italic).File);
  set.wide_ = Face(resolver_.WideFallback().File);
  // When the resolved file cannot be opened, the fallback face stands in as primary, and FindGlyph
  // then skips the fallback as a duplicate.
  if (!set.primary_) set.primary_ = set.fallback_;
  // References into an unordered_map survive rehashing, so the returned set stays valid while the
  // cache keeps it.
  return sets_.emplace(std::move(key), set).first->second;
}

}  // namespace lumaro
