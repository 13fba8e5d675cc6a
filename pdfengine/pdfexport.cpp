// The PDF engine: cairo draws the pages (glyph runs from the font files the layout
// measured with, embedded as subsets with their text, pictures, links, named
// destinations, metadata); qpdf then applies what cairo cannot (encryption and
// permissions, page mode, opening zoom, producer, compression choice) while the
// finished file is handed to the caller piece by piece.
#include "pdfexport.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// Only the std::shared_ptr interface of qpdf is used.
#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Twips are 1/20 of a point, so 1440 twips (one inch) become 72 points.
constexpr double kTwipsPerPoint = 20.0;
// The thinnest line drawn, points (a hairline on paper).
constexpr double kMinLineWidth = 0.5;

// Converts a layout length in twips to PDF points; positions are converted too, with no y flip,
// because cairo's page space is also top-left and y down.
double Pt(double twips) {
  return twips / kTwipsPerPoint;
}

// Splits a 0xAARRGGBB value into cairo's 0..1 channels. For example, 0x80FF0000 gives red 1, green
// 0, blue 0 and alpha 128/255, about 0.502.
void SetColor(cairo_t* cr, uint32_t argb) {
  const double a = ((argb >> 24) & 0xFF) / 255.0;
  const double r = ((argb >> 16) & 0xFF) / 255.0;
  const double g = ((argb >> 8) & 0xFF) / 255.0;
  const double b = (argb & 0xFF) / 255.0;
  cairo_set_source_rgba(cr, r, g, b, a);
}

// FreeType is shared by every engine of the process; opening faces is serialised.
FT_Library SharedFreeType() {
  // The library is created once, on first use, by a thread-safe static initialiser. A failed
  // FT_Init_FreeType leaves it null, and WPPDF_Initialize then refuses to start an engine.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}
// This one mutex guards every FT_New_Face and FT_Done_Face on the shared library, since several
// engines may open and close faces at once.
std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

// Only the address of this key matters. It ties each FreeType face to the cairo font face built on
// it, so the face is released when cairo drops that font face.
const cairo_user_data_key_t kFaceKey{};

// Destroy callback for the user data set in Font. It takes the FreeType lock because faces are
// opened and closed against the shared library.
void DoneFace(void* face) {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Done_Face(static_cast<FT_Face>(face));
}

// Quotes a value for a cairo tag attribute string.
std::string TagString(const std::string& value) {
  // Wraps the value in single quotes and escapes quotes and backslashes, so it's becomes 'it\'s'
  // and cannot end the attribute early.
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// sizeof kChars counts the closing NUL, so the last valid index is sizeof - 2 (61). The 32
// characters come from std::random_device, one draw each.
std::string RandomPassword() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string password;
  for (int i = 0; i < 32; ++i) password += kChars[pick(device)];
  return password;
}

// qpdf's output goes to the caller's callback.
class CallbackPipeline : public Pipeline {
 public:
  // The pipeline has no next stage, so write is the only place output goes.
  CallbackPipeline(WPPDF_Callback callback, void* owner)
      : Pipeline("lumaro output", nullptr), callback_(callback), owner_(owner) {}
  // Sends data in pieces of at most 1 MiB, so each length fits the callback's int. A 2.5 MiB write
  // becomes pieces of 1 MiB, 1 MiB and 0.5 MiB, in order.
  void write(unsigned char const* data, size_t len) override {
    while (len > 0) {
      const size_t piece = std::min<size_t>(len, 1 << 20);
      callback_(owner_, WPPDF_CB_OUTPUT, static_cast<int>(piece), data);
      data += piece;
      len -= piece;
    }
  }
  void finish() override {}

 private:
  WPPDF_Callback callback_;
  void* owner_;
};

// One document export. Properties persist across Open and Release, while the cairo surface,
// context, font cache and collected bytes live only from Open to Release. After Close, cr is null
// and closed is true, which Write requires.
struct Engine {
  WPPDF_Callback callback = nullptr;
  void* owner = nullptr;
  // Integer and string properties keyed by the WPPDF_I_ and WPPDF_S_ ids. They are read in Open
  // and Write, so they must be set before those actions.
  std::map<int, int> iprops;
  std::map<int, std::string> sprops;

  std::string pdf;  // what cairo wrote
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // failed stays set until the next Open, so any failure during drawing makes Write refuse the
  // document.
  bool closed = false;
  bool failed = false;
  // Starts at Letter height and is replaced by each page set-up; WPPDF_YPOS flips y with it.
  double pageHeight = 792;  // points
  // Keyed by file, face index and the two synthetic flags, because the synthesis is set on the
  // cairo font face itself. A null entry is cached as well, so an unreadable font is not opened
  // again and fails on each run that uses it.
  std::map<std::tuple<std::string, int, bool, bool>, cairo_font_face_t*> fonts;

  ~Engine() { Release(); }

  // A property that was never set reads as 0.
  int I(int id) const {
    auto it = iprops.find(id);
    return it == iprops.end() ? 0 : it->second;
  }
  // An unset string property reads as a shared empty string, which callers treat as not given.
  const std::string& S(int id) {
    static const std::string empty;
    auto it = sprops.find(id);
    return it == sprops.end() ? empty : it->second;
  }

  // Every failure path funnels here: it marks the document failed, reports the reason through the
  // callback when there is one, and answers 1.
  int Fail(const std::string& message) {
    failed = true;
    if (callback) callback(owner, WPPDF_CB_MESSAGE, 0, message.c_str());
    return 1;
  }

  // cairo keeps an error on its context once one happens, so after the first drawing error every
  // later check reports it again.
  int CheckCairo() {
    if (!cr) return Fail("No PDF document is open");
    const cairo_status_t status = cairo_status(cr);
    if (status != CAIRO_STATUS_SUCCESS)
      return Fail(std::string("PDF drawing failed: ") + cairo_status_to_string(status));
    return 0;
  }

  // Destroys the context before the surface it draws on. Swapping with a temporary frees the
  // collected PDF's memory, not just its length.
  void Release() {
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
    for (auto& [key, face] : fonts) cairo_font_face_destroy(face);
    fonts.clear();
    std::string().swap(pdf);
  }

  // Stream callback for the PDF surface: cairo's output is gathered in memory so that qpdf can
  // rework it in Write.
  static cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<Engine*>(closure)->pdf.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }

  // The Letter size (612 x 792 points) only applies until StartPage sets each page's real size.
  int Open() {
    Release();
    closed = failed = false;
    surface = cairo_pdf_surface_create_for_stream(&Collect, this, 612, 792);
    cr = cairo_create(surface);
    // cairo_create on a failed surface gives a context in the error state, so CheckCairo reports
    // the surface's error.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return CheckCairo();
    struct {
      int id;
      cairo_pdf_metadata_t key;
    } const meta[] = {
        {WPPDF_S_TITLE, CAIRO_PDF_METADATA_TITLE},
        {WPPDF_S_AUTHOR, CAIRO_PDF_METADATA_AUTHOR},
        {WPPDF_S_SUBJECT, CAIRO_PDF_METADATA_SUBJECT},
        {WPPDF_S_KEYWORDS, CAIRO_PDF_METADATA_KEYWORDS},
        {WPPDF_S_CREATOR, CAIRO_PDF_METADATA_CREATOR},
    };
    // Only metadata that was set is passed on; empty strings are skipped.
    for (const auto& m : meta)
      if (!S(m.id).empty()) cairo_pdf_surface_set_metadata(surface, m.key, S(m.id).c_str());
    auto isoDate = [](const std::string& d) {
      // "D:YYYYMMDD[HHMMSS]" -> "YYYY-MM-DDTHH:MM:SS"
      std::string s = d.rfind("D:", 0) == 0 ? d.substr(2) : d;
      // Fewer than 8 characters give no date, so that metadata entry is left out; the time part is
      // added only when at least 14 characters are present.
      if (s.size() < 8) return std::string();
      std::string out = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
      if (s.size() >= 14)
        out += "T" + s.substr(8, 2) + ":" + s.substr(10, 2) + ":" + s.substr(12, 2);
      return out;
    };
    if (std::string d = isoDate(S(WPPDF_S_DATE)); !d.empty())
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, d.c_str());
    if (std::string d = isoDate(S(WPPDF_S_MODDATE)); !d.empty())
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, d.c_str());
    // Asks cairo to embed page thumbnails of 106 x 137 pixels.
    if (I(WPPDF_I_THUMBNAILS)) cairo_pdf_surface_set_thumbnail_size(surface, 106, 137);
    return CheckCairo();
  }

  // The size is in points and must be strictly between 0 and 14400 on both sides. It applies to
  // the page drawn next, so this must come before any drawing on that page.
  int StartPage(const WPPDF_PageSetup& setup) {
    if (!cr || closed) return Fail("No PDF document is open");
    if (!(setup.width > 0 && setup.height > 0 && setup.width < 14400 && setup.height < 14400))
      return Fail("The page size is not valid");
    cairo_pdf_surface_set_size(surface, setup.width, setup.height);
    pageHeight = setup.height;
    return CheckCairo();
  }

  // A font face is built at most once per key. FT_New_Face runs under the shared lock; afterwards
  // the cairo font face owns the FreeType face through its user data.
  cairo_font_face_t* Font(const WPPDF_GlyphRun& run) {
    const auto key = std::make_tuple(std::string(run.font_file), run.face_index,
                                     run.synthetic_bold != 0, run.synthetic_italic != 0);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    FT_Face face = nullptr;
    {
      std::lock_guard<std::mutex> guard(FreeTypeLock());
      FT_Library lib = SharedFreeType();
      if (!lib || FT_New_Face(lib, run.font_file, run.face_index, &face) != 0) face = nullptr;
    }
    cairo_font_face_t* font = nullptr;
    if (face) {
      font = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
      // If attaching the face fails, nothing would ever free it, so the cairo font face is dropped
      // and the face closed here.
      if (cairo_font_face_set_user_data(font, &kFaceKey, face, &DoneFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(font);
        DoneFace(face);
        font = nullptr;
      } else {
        unsigned int synth = 0;
        if (run.synthetic_bold) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
        if (run.synthetic_italic) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
        if (synth) cairo_ft_font_face_set_synthesize(font, synth);
      }
    }
    fonts.emplace(key, font);
    return font;
  }

  // A run with no glyphs or missing arrays answers 1 and draws nothing. An unreadable font marks
  // the document failed and answers 0.
  int Text(const WPPDF_GlyphRun& run) {
    if (!cr || closed) return 0;
    if (run.glyph_count <= 0 || !run.glyphs || !run.x || !run.font_file) return 1;
    cairo_font_face_t* font = Font(run);
    if (!font) {
      Fail(std::string("The font file ") + run.font_file + " cannot be read");
      return 0;
    }
    cairo_set_font_face(cr, font);
    // Glyphs are placed at the caller's x positions and baseline, and hinting is off both when
    // loading and in the font options, so outlines are not snapped to a grid.
    cairo_set_font_size(cr, Pt(run.em_size));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    SetColor(cr, run.color);
    std::vector<cairo_glyph_t> glyphs(static_cast<size_t>(run.glyph_count));
    for (int i = 0; i < run.glyph_count; ++i)
      glyphs[static_cast<size_t>(i)] = {run.glyphs[i], Pt(run.x[i]), Pt(run.baseline)};
    // Clusters tie the glyphs to their text, so the PDF's text can be extracted.
    bool clustersValid = run.utf8 && run.clusters && run.cluster_count > 0;
    std::vector<cairo_text_cluster_t> clusters;
    if (clustersValid) {
      int bytes = 0, count = 0;
      // Clusters are pairs (bytes, glyphs). For example, "fi" shown as one ligature glyph is the
      // single cluster {2, 1}. If the sums do not match utf8_length and glyph_count, the glyphs
      // are drawn without text.
      for (int i = 0; i < run.cluster_count; ++i) {
        clusters.push_back({run.clusters[2 * i], run.clusters[2 * i + 1]});
        bytes += run.clusters[2 * i];
        count += run.clusters[2 * i + 1];
      }
      clustersValid = bytes == run.utf8_length && count == run.glyph_count;
    }
    if (clustersValid) {
      cairo_show_text_glyphs(cr, run.utf8, run.utf8_length, glyphs.data(), run.glyph_count,
                             clusters.data(), static_cast<int>(clusters.size()),
                             static_cast<cairo_text_cluster_flags_t>(0));
    } else {
      cairo_show_glyphs(cr, glyphs.data(), run.glyph_count);
    }
    return CheckCairo() == 0 ? 1 : 0;
  }

  // Builds a fresh open path from the points, moving to the first and drawing lines to each later
  // one, in points.
  void Path(const WPPDF_Point* points, int count) {
    cairo_new_path(cr);
    for (int i = 0; i < count; ++i) {
      if (i == 0)
        cairo_move_to(cr, Pt(points[i].x), Pt(points[i].y));
      else
        cairo_line_to(cr, Pt(points[i].x), Pt(points[i].y));
    }
  }

  void RectPath(const WPPDF_Rect& r) {
    cairo_rectangle(cr, Pt(r.left), Pt(r.top), Pt(r.right - r.left), Pt(r.bottom - r.top));
  }

  // A picture with no size or no pixels answers 0 without drawing.
  int Image(const WPPDF_Rect& dest, const WPPDF_Image& image) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels) return 0;
    const cairo_format_t format = image.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    cairo_surface_t* picture = cairo_image_surface_create(format, image.width, image.height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(picture);
      return Fail("The picture is too large");
    }
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      const uint32_t* src = image.pixels + static_cast<size_t>(y) * image.width;
      for (int x = 0; x < image.width; ++x) {
        const uint32_t p = src[x];
        const uint32_t a = p >> 24;
        // Opaque pixels get alpha forced to 0xFF; the RGB24 format ignores that byte anyway. Other
        // pixels are premultiplied as cairo requires. For example, with alpha 128, a channel of
        // 255 becomes (255*128+127)/255 = 128.
        if (!image.transparent || a == 255) {
          row[x] = p | 0xFF000000u;
        } else {
          auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
          row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) |
                   mul(p & 0xFF);
        }
      }
    }
    cairo_surface_mark_dirty(picture);
    // cairo takes the copy and frees it with std::free when the surface drops it. Transparent
    // pictures skip this because JPEG carries no alpha.
    if (image.jpeg && image.jpeg_size > 0 && !image.transparent) {
      // The JPEG file itself goes into the PDF (DCTDecode), not a re-encoding.
      auto* copy = static_cast<unsigned char*>(std::malloc(image.jpeg_size));
      if (copy) {
        std::memcpy(copy, image.jpeg, image.jpeg_size);
        cairo_surface_set_mime_data(picture, CAIRO_MIME_TYPE_JPEG, copy, image.jpeg_size,
                                    &std::free, copy);
      }
    }
    cairo_save(cr);
    cairo_translate(cr, Pt(dest.left), Pt(dest.top));
    // Maps one pixel to the destination's size in points. A 100-pixel-wide image in a 1440-twip
    // box (72 pt) is scaled by 0.72.
    cairo_scale(cr, Pt(dest.right - dest.left) / image.width,
                Pt(dest.bottom - dest.top) / image.height);
    // No extend mode: PDF has no padded images, and cairo would rasterize the page.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
    return CheckCairo();
  }

  // FILL and STROKE with too few points, and an empty image, answer 0 without drawing.
  int Graphic(const WPPDF_Graphic& g) {
    if (!cr || closed) return Fail("No PDF document is open");
    switch (g.kind) {
      case WPPDF_G_FILL_POLYGON:
        if (g.point_count < 3 || !g.points) return 0;
        Path(g.points, g.point_count);
        cairo_close_path(cr);
        SetColor(cr, g.color);
        cairo_fill(cr);
        break;
      case WPPDF_G_STROKE_POLYLINE: {
        if (g.point_count < 2 || !g.points) return 0;
        Path(g.points, g.point_count);
        // The width in points is never below 0.5. Dash lengths are given in line widths, so with a
        // 1 pt line the dashes {3, 1} become 3 pt on and 1 pt off.
        const double width = std::max(kMinLineWidth, Pt(g.line_width));
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        std::vector<double> dashes;
        for (int i = 0; i < g.dash_count && g.dashes; ++i) dashes.push_back(g.dashes[i] * width);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        SetColor(cr, g.color);
        cairo_stroke(cr);
        // Dashing is reset, so later strokes are solid unless they set their own.
        cairo_set_dash(cr, nullptr, 0, 0);
        break;
      }
      case WPPDF_G_IMAGE:
        return Image(g.rect, g.image);
      // CLIP and EXCLUDE_CLIP each push a cairo state, and RESTORE_CLIP pops one, so they must be
      // paired in order.
      case WPPDF_G_CLIP:
        cairo_save(cr);
        cairo_new_path(cr);
        RectPath(g.rect);
        cairo_clip(cr);
        break;
      case WPPDF_G_EXCLUDE_CLIP:
        cairo_save(cr);
        cairo_new_path(cr);
        // With the even-odd rule, a huge rectangle around the page plus the given rectangle clips
        // to everything outside that rectangle. The winding rule is then restored so later fills
        // are not affected.
        cairo_rectangle(cr, -1e5, -1e5, 2e5, 2e5);
        RectPath(g.rect);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        break;
      case WPPDF_G_RESTORE_CLIP:
        cairo_restore(cr);
        break;
      default:
        return Fail("Unknown drawing operation");
    }
    return CheckCairo();
  }

  // The link is a rectangle in points with a uri attribute, for example rect=[72.00 72.00 100.00
  // 12.00] uri='…'; an empty target draws nothing and answers 0.
  int Link(const WPPDF_Rect& r, const char* target) {
    if (!cr || closed || !target || !*target) return 0;
    char attrs[512];
    std::snprintf(attrs, sizeof attrs, "rect=[%.2f %.2f %.2f %.2f] ", Pt(r.left), Pt(r.top),
                  Pt(r.right - r.left), Pt(r.bottom - r.top));
    const std::string all = attrs + std::string("uri=") + TagString(target);
    cairo_tag_begin(cr, CAIRO_TAG_LINK, all.c_str());
    cairo_tag_end(cr, CAIRO_TAG_LINK);
    return CheckCairo();
  }

  // The destination name is quoted by TagString, and its position is in points on the current
  // page.
  int Destination(const WPPDF_Point& at, const char* name) {
    if (!cr || closed || !name || !*name) return 0;
    char pos[128];
    std::snprintf(pos, sizeof pos, " x=%.2f y=%.2f", Pt(at.x), Pt(at.y));
    const std::string all = "name=" + TagString(name) + pos;
    cairo_tag_begin(cr, CAIRO_TAG_DEST, all.c_str());
    cairo_tag_end(cr, CAIRO_TAG_DEST);
    return CheckCairo();
  }

  // The context is destroyed before the surface is finished, and finishing flushes the rest of the
  // file into pdf through Collect. The status is read before the surface is destroyed.
  int Close() {
    if (!cr || closed) return Fail("No PDF document is open");
    cairo_destroy(cr);
    cr = nullptr;
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    surface = nullptr;
    closed = true;
    if (status != CAIRO_STATUS_SUCCESS)
      return Fail(std::string("The PDF could not be finished: ") + cairo_status_to_string(status));
    return 0;
  }

  // qpdf rewrites cairo's file with the document's options.
  int Write() {
    // Needs Close to have run and no failure since Open. qpdf reads from the memory of pdf, which
    // stays in place while doc exists.
    if (!closed || failed) return Fail("The PDF document was not finished");
    try {
      QPDF doc;
      doc.setSuppressWarnings(true);
      doc.processMemoryFile("export.pdf", pdf.data(), pdf.size());
      QPDFObjectHandle trailer = doc.getTrailer();
      QPDFObjectHandle info = trailer.getKey("/Info");
      // cairo's file may have no /Info dictionary; one is made so the producer can be set.
      if (!info.isDictionary()) {
        info = doc.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
      }
      if (!S(WPPDF_S_PRODUCER).empty())
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(S(WPPDF_S_PRODUCER)));
      QPDFObjectHandle root = doc.getRoot();
      static const char* const kModes[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen"};
      const int mode = I(WPPDF_I_PAGEMODE);
      // Mode 0 and values outside 1..3 leave /PageMode out.
      if (mode > 0 && mode <= 3)
        root.replaceKey("/PageMode", QPDFObjectHandle::newName(kModes[mode]));
      const int zoom = I(WPPDF_I_ZOOMMODE);
      std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
      // The open action names the first page. /Fit takes no more operands, while /FitV and /FitH
      // take one coordinate, given as null.
      if (zoom > 0 && zoom <= 3 && !pages.empty()) {
        QPDFObjectHandle action = QPDFObjectHandle::newArray();
        action.appendItem(pages.front().getObjectHandle());
        static const char* const kZoom[] = {"", "/Fit", "/FitV", "/FitH"};
        action.appendItem(QPDFObjectHandle::newName(kZoom[zoom]));
        if (zoom != 1) action.appendItem(QPDFObjectHandle::newNull());
        root.replaceKey("/OpenAction", action);
      }
      CallbackPipeline out(callback, owner);
      QPDFWriter writer(doc);
      writer.setOutputPipeline(&out);
      // Any nonzero compression value takes the second branch.
      if (I(WPPDF_I_COMPRESSION) == 0) {
        // Every stream that is only compressed is written plain.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_generalized);
      } else {
        // cairo's own flate streams are kept as they are.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setObjectStreamMode(qpdf_o_generate);
      }
      const int enc = I(WPPDF_I_ENCRYPTION);
      if (enc & 1) {
        std::string ownerPw = S(WPPDF_S_OWNERPW);
        // Without an owner password anyone could lift the restrictions: make one
        // that nobody knows.
        if (ownerPw.empty()) ownerPw = RandomPassword();
        // Bits follow WPPDF_I_ENCRYPTION: 2 print, 4 change, 8 copy, 16 forms. Accessibility and
        // metadata encryption are always on, and change also allows assembly, annotation and other
        // changes.
        const bool print = enc & 2, change = enc & 4, copy = enc & 8, forms = enc & 16;
        writer.setR6EncryptionParameters(S(WPPDF_S_USERPW).c_str(), ownerPw.c_str(), true, copy,
                                         change, change, change || forms, change,
                                         print ? qpdf_r3p_full : qpdf_r3p_none, true);
        // The owner password is cleared from memory once qpdf has it.
        std::fill(ownerPw.begin(), ownerPw.end(), '\0');
      }
      // Output passes through CallbackPipeline as it is produced. Any qpdf exception, from reading
      // or writing, becomes a failure message.
      writer.write();
    } catch (const std::exception& e) {
      return Fail(std::string("The PDF could not be written: ") + e.what());
    }
    return 0;
  }
};

Engine* Get(WPPDF_Handle h) {
  return static_cast<Engine*>(h);
}

}  // namespace

extern "C" {

WPPDF_Handle WPPDF_Initialize(int attr_size, int par_size, int line_size, int version,
                              WPPDF_Callback callback, void* owner) {
  // Only interface version 1 is accepted. A missing callback or a FreeType that failed to start
  // answers NULL.
  if (version != 1 || !callback || !SharedFreeType()) return nullptr;
  try {
    auto* engine = new Engine;
    engine->callback = callback;
    engine->owner = owner;
    return engine;
  } catch (...) {
    return nullptr;
  }
}

// Deleting the engine runs Release, so it may be called with a document still open.
void WPPDF_Finalize(WPPDF_Handle engine) {
  delete Get(engine);
}

int WPPDF_SetSProp(WPPDF_Handle engine, int id, const char* value) {
  if (!engine) return 1;
  // A null value is stored as an empty string, which later reads as not set.
  Get(engine)->sprops[id] = value ? value : "";
  return 0;
}

int WPPDF_SetIProp(WPPDF_Handle engine, int id, int value) {
  if (!engine) return 1;
  Get(engine)->iprops[id] = value;
  return 0;
}

int WPPDF_StartNalvetPage(WPPDF_Handle engine, int flags, const WPPDF_PageSetup* setup) {
  if (!engine) return 1;
  if (!setup) return Get(engine)->Fail("No page set-up was given");
  return Get(engine)->StartPage(*setup);
}

// Exceptions from cairo or std containers are turned into failure messages, so none cross the C
// interface.
int WPPDF_Action(WPPDF_Handle engine, int action, const void* data, const char* text) {
  if (!engine) return 1;
  Engine& e = *Get(engine);
  try {
    switch (action) {
      case WPPDF_ACTION_OPEN:
        return e.Open();
      case WPPDF_ACTION_CLOSE:
        return e.Close();
      case WPPDF_ACTION_START_PAGE:
        // START_PAGE only checks that a document is open; the page size comes from
        // WPPDF_StartNalvetPage.
        return e.cr && !e.closed ? 0 : e.Fail("No PDF document is open");
      case WPPDF_ACTION_END_PAGE:
        if (!e.cr || e.closed) return e.Fail("No PDF document is open");
        cairo_show_page(e.cr);
        return e.CheckCairo();
      case WPPDF_ACTION_WRITE:
        return e.Write();
      case WPPDF_ACTION_RELEASE:
        e.Release();
        return 0;
      case WPPDF_ACTION_LINK:
        return data ? e.Link(*static_cast<const WPPDF_Rect*>(data), text) : 1;
      case WPPDF_ACTION_DEST:
        return data ? e.Destination(*static_cast<const WPPDF_Point*>(data), text) : 1;
      case WPPDF_ACTION_GRAPHIC:
        return data ? e.Graphic(*static_cast<const WPPDF_Graphic*>(data)) : 1;
      default:
        return e.Fail("Unknown PDF engine action " + std::to_string(action));
    }
  } catch (const std::bad_alloc&) {
    return e.Fail("Out of memory");
  } catch (const std::exception& x) {
    return e.Fail(x.what());
  }
}

double WPPDF_XPOS(WPPDF_Handle engine, double twips) {
  return Pt(twips);
}

// Flips y for a bottom-up space. On a 792 pt page, 1440 twips (72 pt) down gives 720. Without an
// engine the Letter height is used.
double WPPDF_YPOS(WPPDF_Handle engine, double twips) {
  const double height = engine ? Get(engine)->pageHeight : 792;
  return height - Pt(twips);
}

// Unlike the other entry points, 0 here means not drawn and 1 means done.
int _WPPDF_NALVETEXEC(WPPDF_Handle engine, const WPPDF_GlyphRun* run) {
  if (!engine || !run) return 0;
  try {
    return Get(engine)->Text(*run);
  } catch (const std::exception& x) {
    Get(engine)->Fail(x.what());
    return 0;
  }
}

}  // extern "C"
