// TWPRTFTextPaint: the layout layer of the engine. It owns the metrics cache, the
// line formatter, the paginator and the painter, formats lazily (four window
// heights at once, the rest on demand), paginates, answers page queries and
// paints pages and view rectangles through a Canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "layout/WPLayoutTypes.h"
#include "layout/WPLineFormatter.h"
#include "layout/WPMetricsCache.h"
#include "layout/WPPaginator.h"
#include "layout/WPPainter.h"
#include "model/WPRtfIO.h"
#include "platform/WPMeasurer.h"

namespace lumaro {

class TWPRTFTextPaint : public TWPRTFTextIo {
 public:
  // Measures with `measurer` (not owned; it must outlive the engine), or with an
  // own FreeType measurer at 1440 units per inch when none is given.
  explicit TWPRTFTextPaint(IWPMeasurer* measurer = nullptr);
  ~TWPRTFTextPaint() override;

  // ---- settings: change them, then call SettingsChanged (reformats everything)
  TWPLayoutSettings& Settings() { return settings_; }
  const TWPLayoutSettings& Settings() const { return settings_; }
  void SettingsChanged();
  IWPMeasurer& Measurer() const { return *measurer_; }

  // The layout's parts; usable through a const engine too (their caches change).
  TWPMetricsCache& Metrics() const { return *cache_; }
  TWPLineFormatter& Formatter() const { return *formatter_; }
  TWPPaginator& Paginator() const { return *paginator_; }
  TWPPainter& Painter() const { return *painter_; }

  // ---- formatting (the editing layer calls these after each change)
  // Selects the metrics of every character run (fills the cache); with nullptr the
  // metrics of CurAttr.
  void MeasureParagraph(TParagraph* par);
  // Rebuilds a paragraph's lines; answers the change code (TWPChangeCode). Codes 2
  // and 3 leave later line tops stale until Paginate runs (ReformatAfterEdit does).
  int FormatParagraph(TParagraph* par, bool compare = true);
  // FormatParagraph and, for codes 2 and 3, pagination. Answers the code.
  int ReformatAfterEdit(TParagraph* par);
  bool ComputeLineHeight(TParagraph* par, int32_t line);
  int64_t NextTabPosition(TParagraph* par, int32_t line, int64_t x, int32_t index);
  // Geometry of formatted lines: x from the text area's left edge (layout units).
  int32_t CharToX(const TParagraph* par, int32_t line, int32_t index);
  int32_t XToChar(const TParagraph* par, int32_t line, int32_t x);

  // Marks every paragraph for formatting, formats the first four window heights,
  // paginates what is formatted. Runs after loading and settings changes.
  void ReformatAll();
  // Formats every paragraph still marked, then paginates. Reports progress when
  // more than 100 paragraphs wait.
  void FormatPending(bool measure = true);
  // Formats until the body is laid out down to view y `bottom` (layout units).
  void EnsureFormatted(int64_t bottom);
  bool HasPending() const;

  // ---- pages
  // Paginates the formatted part of the body (all of it when nothing is pending).
  int64_t Paginate();
  // The same after a change from body paragraph `changedFrom` on (no paragraph
  // removed since the last pass): starts at a page the change cannot move.
  int64_t Paginate(int32_t changedFrom);
  // Exact page count (formats what is pending first); at least 1.
  int32_t PageCount();
  // Pages found so far without formatting more (an estimate while pending).
  int32_t KnownPageCount() const;
  // First paragraph and line of a page; false for an index out of range.
  bool PageQuery(int32_t page, TParagraph*& par, int32_t& line);
  const TWPPageInfo* PageInfo(int32_t page);
  // Height of the laid-out document in the current mode, layout units.
  int64_t DocumentHeight();
  // The body line at view y (layout units; x from the text area's left edge picks
  // the cell of a table row): the last line starting at or above y, the first
  // line above the document. False for an empty body.
  bool LineAt(int32_t x, int64_t y, TParagraph*& par, int32_t& line);

  // ---- painting
  // Page `page` with the paper's top-left corner at the canvas origin, in layout
  // units (scale the canvas for the device). Formats and paginates as needed.
  void PaintPage(Canvas& canvas, int32_t page, const TWPPaintOptions& options = {});
  // The part `rect` of the view (layout units, view coordinates).
  void PaintRect(Canvas& canvas, const TWPRect& rect, const TWPPaintOptions& options = {});

  // Counts for tests and benchmarks.
  int64_t FormattedParagraphs() const { return formatted_; }

  // Called for every paragraph the layout has just formatted (live spelling
  // checks its words there). It may change character attributes that do not
  // change widths; it must not change text.
  std::function<void(TParagraph&)> OnParagraphFormatted;

 protected:
  void OnCleared() override;
  void OnLoaded() override;
  // Page queries paginate again before they answer.
  void OnParagraphRemoved(TParagraph* par) override;

 private:
  int32_t FirstPending() const;
  // The sum of the line heights `par` had when it was last paginated; -1 when
  // unknown.
  int64_t LaidOutHeight(const TParagraph& par) const;
  int64_t WindowHeight() const;
  void FormatRange(int32_t from, int64_t untilHeight);
  // Formats one paragraph, counts it and calls OnParagraphFormatted.
  int FormatOne(TParagraph& par, bool compare);

  std::unique_ptr<IWPMeasurer> ownMeasurer_;
  IWPMeasurer* measurer_;
  TWPLayoutSettings settings_;
  std::unique_ptr<TWPMetricsCache> cache_;
  std::unique_ptr<TWPLineFormatter> formatter_;
  std::unique_ptr<TWPPaginator> paginator_;
  std::unique_ptr<TWPPainter> painter_;
  bool busy_ = false;        // re-entry guard
  int32_t pendingFrom_ = 0;  // body paragraphs before this are formatted
  bool paginated_ = false;
  int64_t formatted_ = 0;
};

}  // namespace lumaro
