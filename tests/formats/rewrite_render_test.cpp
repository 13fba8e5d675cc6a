// A file and its RTF rewrite hold and show the same: the style sheet's
// definitions and the headers and footers with their pages come back, and both
// are laid out and painted page by page on a recording canvas where every
// drawing call (text, positions, font, colours, lines, fills, pictures) must
// match. Runs over the shared corpus and over the small fixtures in data/rewrite/.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "layout/WPRtfPA.h"
#include "model/WPHeaderFooter.h"
#include "model/WPParStyle.h"
#include "model/WPStyCol.h"
#include "platform/WPCodePage.h"
#include "platform/WPFakeMeasurer.h"
#include "platform/WPRecordingCanvas.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

std::string Rgb(TWPColor c) {
  return std::to_string(c.R) + ',' + std::to_string(c.G) + ',' + std::to_string(c.B);
}

// One drawing call as text, with the state it was drawn with.
std::string Describe(const TWPCanvasOp& op) {
  std::ostringstream s;
  s << static_cast<int>(op.Kind);
  const TWPCanvasState& st = op.State;
  switch (op.Kind) {
    case TWPCanvasOpKind::DrawText:
      s << " text \"" << U32ToUtf8(op.Text) << "\" at";
      for (int32_t x : op.X) s << ' ' << x;
      s << " base " << op.Baseline << " font " << st.Font.Family << ' ' << st.Font.SizeTwips
        << (st.Font.Bold ? " bold" : "") << (st.Font.Italic ? " italic" : "") << " colour "
        << Rgb(op.Color);
      if (st.TextBackground) s << " on " << Rgb(*st.TextBackground);
      break;
    case TWPCanvasOpKind::DrawImage:
      s << " image " << op.ImageWidth << 'x' << op.ImageHeight;
      break;
    default:
      s << " pen " << st.Pen.Width << ' ' << static_cast<int>(st.Pen.Style) << ' '
        << Rgb(st.Pen.Color) << " colour " << Rgb(op.Color);
      break;
  }
  s << " rect " << op.Rect.Left << ',' << op.Rect.Top << ',' << op.Rect.Right << ','
    << op.Rect.Bottom;
  for (const TWPPoint& p : op.Points) s << " (" << p.X << ',' << p.Y << ')';
  return s.str();
}

// Every page of the document as the list of its drawing calls.
std::vector<std::vector<std::string>> Pages(TWPRTFTextPaint& doc) {
  doc.ReformatAll();
  doc.FormatPending();
  std::vector<std::vector<std::string>> pages;
  for (int32_t page = 0; page < doc.PageCount(); ++page) {
    TWPRecordingCanvas canvas;
    doc.PaintPage(canvas, page, {.Printing = true});
    std::vector<std::string> ops;
    for (const TWPCanvasOp& op : canvas.DrawOps()) ops.push_back(Describe(op));
    pages.push_back(std::move(ops));
  }
  return pages;
}

// A document read as the converter and the window read it: with a style
// collection of its own attached.
struct TLoaded {
  TWPFakeMeasurer measurer;
  TWPStyleCollection styles;
  TWPRTFTextPaint doc{&measurer};
  TLoaded() {
    doc.StyleLink.Attach(&styles);
    doc.HasStyleCollection = true;
  }
};

std::string WriteRtf(TWPRTFTextIo& doc) {
  TWPMemoryStream out;
  doc.TextSaveFormat = "RTF";
  EXPECT_EQ(doc.SaveToStream(out), wpioOK);
  return out.ToString();
}

// Every style of the collection with its value lines, in name order.
std::vector<std::string> StyleLines(const TWPStyleCollection& styles) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < styles.StyleCount(); ++i) {
    const TWPParStyle& style = *styles.Styles().Items(i);
    std::vector<std::string> lines = style.Values().Lines();
    std::sort(lines.begin(), lines.end());
    std::string all = style.Name() + ":";
    for (const std::string& line : lines) all += " " + line;
    out.push_back(all);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every header and footer: its kind, the pages it is for and its text.
std::vector<std::string> HeaderLines(TWPRTFText& doc) {
  std::vector<std::string> out;
  const TWPHeaderFooterCollection& items = doc.HeaderFooters();
  for (int32_t i = 0; i < items.Count(); ++i) {
    const TWPSpecialTextProperty& item = *items.Item(i);
    if (!item.HasText()) continue;
    std::string text;
    for (int32_t k = 0; k < item.Chain().Count(); ++k)
      text += U32ToUtf8(item.Chain().At(k)->Text()) + "|";
    out.push_back(std::to_string(static_cast<int>(item.Kind)) + " " +
                  std::to_string(static_cast<int>(item.Range)) + " " + text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The lines only one side has, marked "file:" or "rewrite:".
std::string Difference(const std::vector<std::string>& file,
                       const std::vector<std::string>& rewrite) {
  std::string s;
  for (const std::string& line : file)
    if (!std::binary_search(rewrite.begin(), rewrite.end(), line)) s += "\n  file:    " + line;
  for (const std::string& line : rewrite)
    if (!std::binary_search(file.begin(), file.end(), line)) s += "\n  rewrite: " + line;
  return s;
}

// Empty when `file` and its rewrite hold and paint the same; else the first difference.
std::string CompareWithRewrite(const fs::path& file) {
  TLoaded original;
  const int read = original.doc.LoadFromFile(file);
  if (read != wpioOK && read != wpioIncomplete)
    return "does not load: " + original.doc.LastReadMessage;
  const std::string rtf = WriteRtf(original.doc);
  TLoaded rewrite;
  TWPSpanStream in(rtf);
  if (rewrite.doc.LoadFromStream(in) != wpioOK)
    return "the rewrite does not load: " + rewrite.doc.LastReadMessage;
  if (StyleLines(original.styles) != StyleLines(rewrite.styles))
    return "styles:" + Difference(StyleLines(original.styles), StyleLines(rewrite.styles));
  if (HeaderLines(original.doc) != HeaderLines(rewrite.doc))
    return "headers and footers:" + Difference(HeaderLines(original.doc), HeaderLines(rewrite.doc));
  const auto before = Pages(original.doc);
  const auto after = Pages(rewrite.doc);
  if (before.size() != after.size())
    return std::to_string(before.size()) + " pages, the rewrite " + std::to_string(after.size());
  for (size_t page = 0; page < before.size(); ++page) {
    const auto& a = before[page];
    const auto& b = after[page];
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const std::string x = i < a.size() ? a[i] : "(nothing)";
      const std::string y = i < b.size() ? b[i] : "(nothing)";
      if (x != y)
        return "page " + std::to_string(page + 1) + ", call " + std::to_string(i) +
               ":\n  file:    " + x + "\n  rewrite: " + y;
    }
  }
  return {};
}

void CompareFolder(const fs::path& dir) {
  int files = 0;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".rtf") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    EXPECT_EQ(CompareWithRewrite(path), "") << path.filename();
    ++files;
  }
  EXPECT_GT(files, 0) << dir;
}

TEST(RewriteRender, FixturesLookTheSameAfterRewrite) {
  CompareFolder(test::DataDir() / "rewrite");
}

// The texts drawn on each page, one string per page.
std::vector<std::string> PageTexts(TWPRTFTextPaint& doc) {
  std::vector<std::string> pages;
  doc.ReformatAll();
  doc.FormatPending();
  for (int32_t page = 0; page < doc.PageCount(); ++page) {
    TWPRecordingCanvas canvas;
    doc.PaintPage(canvas, page, {.Printing = true});
    std::string text;
    for (const TWPCanvasOp& op : canvas.OpsOf(TWPCanvasOpKind::DrawText))
      text += U32ToUtf8(op.Text) + " ";
    pages.push_back(text);
  }
  return pages;
}

TEST(RewriteRender, FirstPageHeaderStaysOnTheFirstPage) {
  struct Case {
    const char* file;
    bool titlePage;
  };
  for (const Case& c :
       {Case{"first_page_header.rtf", true}, Case{"first_page_header_titlepg_late.rtf", true},
        Case{"first_page_header_without_titlepg.rtf", false}}) {
    SCOPED_TRACE(c.file);
    TLoaded original;
    ASSERT_EQ(original.doc.LoadFromFile(test::DataDir() / "rewrite" / c.file), wpioOK);
    TLoaded rewrite;
    const std::string rtf = WriteRtf(original.doc);
    TWPSpanStream in(rtf);
    ASSERT_EQ(rewrite.doc.LoadFromStream(in), wpioOK);
    for (TLoaded* loaded : {&original, &rewrite}) {
      const std::vector<std::string> pages = PageTexts(loaded->doc);
      ASSERT_GE(pages.size(), 2u) << rtf;
      const bool title = pages[0].find("Title page header") != std::string::npos;
      EXPECT_EQ(title, c.titlePage) << pages[0];
      EXPECT_EQ(pages[0].find("Title page footer") != std::string::npos, c.titlePage) << pages[0];
      EXPECT_EQ(pages[0].find("Running header") != std::string::npos, !c.titlePage) << pages[0];
      for (size_t k = 1; k < pages.size(); ++k) {
        EXPECT_NE(pages[k].find("Running header"), std::string::npos) << pages[k];
        EXPECT_EQ(pages[k].find("Title page"), std::string::npos) << pages[k];
      }
    }
  }
}

TEST(RewriteRender, StyleSheetDefinitionsAreWrittenBack) {
  TLoaded original;
  ASSERT_EQ(original.doc.LoadFromFile(test::DataDir() / "rewrite" / "style_sheet_definitions.rtf"),
            wpioOK);
  const std::string rtf = WriteRtf(original.doc);
  EXPECT_NE(rtf.find("\\b1\\f1\\fs32\\sbasedon"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\snext"), std::string::npos) << rtf;
}

TEST(RewriteRender, CorpusFilesLookTheSameAfterRewrite) {
  const fs::path corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is not beside the checkout";
  CompareFolder(corpus / "rtf");
}

}  // namespace
}  // namespace lumaro
