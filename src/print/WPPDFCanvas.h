// The canvas of a PDF page: everything the painter draws goes to the PDF engine
// library. Text becomes glyph runs of the faces measuring used, each with the text
// its glyphs stand for; device units are twips on the page.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pdfexport.h"
#include "platform/WPCanvas.h"
#include "platform/WPFontFace.h"
#include "platform/WPFreeTypeMeasurer.h"

namespace lumaro {

// The engine's entry points that drawing needs.
struct TWPPDFDrawCalls {
  WPPDF_Handle Engine = nullptr;
  decltype(&WPPDF_Action) Action = nullptr;
  decltype(&_WPPDF_NALVETEXEC) Text = nullptr;
};

class TWPPDFCanvas : public Canvas {
 public:
  explicit TWPPDFCanvas(TWPPDFDrawCalls calls, TWPFontFaces& faces = TWPFontFaces::Shared());
  ~TWPPDFCanvas() override;
  TWPPDFCanvas(const TWPPDFCanvas&) = delete;
  TWPPDFCanvas& operator=(const TWPPDFCanvas&) = delete;

  // Called with the result of every engine call that failed.
  std::function<void()> OnFailure;

  const TWPCanvasState& State() const override { return state_; }
  void Save() override;
  void Restore() override;
  void Translate(double dx, double dy) override { state_.Transform.Translate(dx, dy); }
  void Scale(double sx, double sy) override { state_.Transform.Scale(sx, sy); }
  void SetUnitsPerInch(int32_t unitsPerInch) override;
  void PushClip(const TWPRect& rect) override;
  void ExcludeClip(const TWPRect& rect) override;
  void PopClip() override;
  void SetFont(const TWPFontSpec& font) override { state_.Font = font; }
  void SetTextColor(TWPColor color) override { state_.TextColor = color; }
  void SetTextBackground(std::optional<TWPColor> color) override { state_.TextBackground = color; }
  void DrawText(std::u32string_view text, std::span<const int32_t> x, int32_t baseline) override;
  void SetPen(const TWPPen& pen) override { state_.Pen = pen; }
  void DrawLine(TWPPoint from, TWPPoint to) override;
  void DrawPolyline(std::span<const TWPPoint> points) override;
  void FrameRect(const TWPRect& rect) override;
  void FillRect(const TWPRect& rect, TWPColor color) override;
  void FillPolygon(std::span<const TWPPoint> points, TWPColor color) override;
  void DrawImage(const TWPRect& dest, const TWPImage& image) override;
  void DrawPicture(const TWPRect& dest, const TWPImage& image, TWPPictureFormat format,
                   TWPByteSpan bytes) override;
  void AddLink(const TWPRect& rect, std::u32string_view target) override;
  void AddDestination(std::string_view name, TWPPoint at) override;

 private:
  WPPDF_Point Map(TWPPoint p) const;
  WPPDF_Rect MapRect(const TWPRect& r) const;
  void Graphic(const WPPDF_Graphic& g);
  void Stroke(const std::vector<WPPDF_Point>& points);
  void PopClipEntry();

  TWPPDFDrawCalls calls_;
  TWPFontFaces& faces_;
  std::unique_ptr<TWPFreeTypeMeasurer> metrics_;
  TWPCanvasState state_;
  // Open clip entries (each one save on the engine side); saved states keep the
  // count they were made at.
  std::vector<bool> clips_;  // true: an exclusion
  std::vector<std::pair<TWPCanvasState, size_t>> saved_;
};

}  // namespace lumaro
