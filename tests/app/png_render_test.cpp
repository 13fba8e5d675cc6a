// Page pictures of small documents compared with stored images (tests/app/data/
// render-*.png), allowing for anti-aliasing. On a mismatch the new picture is
// written beside the stored one as render-NAME-FAILED.png. Set
// LUMARO_UPDATE_RENDERS=1 to store new pictures after checking them by eye.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <functional>

#include "app/Convert.h"
#include "app/ConvertPng.h"
#include "layout/WPRtfPA.h"
#include "model/WPEmObj.h"
#include "model/WPTables.h"
#include "model/WPTextObj.h"
#include "qt/QtCanvas.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// A 4 x 3 inch page with half-inch margins.
std::unique_ptr<TWPRTFTextPaint> SmallDoc() {
  // Sizes are in twips, 1440 to the inch: 5760 by 4320 is 4 by 3 inches, and 720 is half an inch.
  auto doc = std::make_unique<TWPRTFTextPaint>();
  TTextHeader& h = doc->Header();
  h.SetPageWidth(5760);
  h.SetPageHeight(4320);
  // Pointers to the setter members let one loop give all four margins 720 twips.
  for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetRightMargin,
                   &TTextHeader::SetTopMargin, &TTextHeader::SetBottomMargin})
    (h.*set)(720);
  // The header and footer sit 300 twips from the page edge.
  h.SetMarginHeader(300);
  h.SetMarginFooter(300);
  return doc;
}

// Builds a character attribute from a font family looked up in the document header; the family's
// index must fit in a byte. Size is in points, as the test texts show, and style and colour
// default to 0.
TAttr Font(TWPRTFTextPaint& doc, const char* family, uint8_t size, WrtStyle style = 0,
           uint8_t color = 0) {
  TAttr a;
  a.Font = static_cast<uint8_t>(doc.Header().FindFont(family, -1));
  a.Size = size;
  a.Style = style;
  a.Color = color;
  return a;
}

TParagraph* Para(TWPRTFTextPaint& doc, std::u32string_view text, const TAttr& a,
                 bool first = false) {
  // With first set, the body's existing first paragraph is reused. Otherwise a new paragraph is
  // added after the last one and given a default format. Either way its text is replaced, the
  // attribute interned and the end attribute set, and its lines are reset before it is returned
  // for further changes.
  TParagraph* p = doc.Body().First();
  if (!first) {
    p = doc.Body().Last();
    doc.NewParagraph(p);
    p->SetFormat(TWPParFormat{});
  }
  p->Erase(0, p->Length());
  p->Insert(0, text, InternAttr(a));
  p->SetEndAttr(a);
  p->ResetLines();
  return p;
}

// Compares red, green and blue separately, ignoring alpha; each channel must lie within the
// tolerance.
bool Close(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels differ by more than a small step in at most 0.5% of the picture, and
// nowhere by a whole shade unless a neighbour of the stored picture matches
// (glyph edges may move by a pixel).
void CompareWithStored(const QImage& image, const std::string& name) {
  const fs::path stored = test::DataDir() / ("render-" + name + ".png");
  const fs::path failed = test::DataDir() / ("render-" + name + "-FAILED.png");
  // With the variable set, the new picture is saved as the stored one and nothing is compared.
  if (std::getenv("LUMARO_UPDATE_RENDERS")) {
    fs::create_directories(stored.parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(stored.string()), "PNG"));
    return;
  }
  QImage expected(QString::fromStdString(stored.string()));
  auto fail = [&](const std::string& why) {
    image.save(QString::fromStdString(failed.string()), "PNG");
    ADD_FAILURE() << name << ": " << why << "; see " << failed;
  };
  // fail returns nothing, so return fail(...) records the failure, saves the new picture and ends
  // the comparison.
  if (expected.isNull()) return fail("no stored picture");
  if (expected.size() != image.size()) return fail("size differs");
  // Both pictures are converted to RGB32 so their pixel() values compare channel by channel in the
  // same layout.
  expected = expected.convertToFormat(QImage::Format_RGB32);
  const QImage actual = image.convertToFormat(QImage::Format_RGB32);
  int64_t soft = 0, hard = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y);
      // A pixel within 40 per channel matches. Otherwise it counts as soft, and also as hard
      // unless it is within 60 of one of the nine stored pixels around it, itself included.
      if (Close(a, expected.pixel(x, y), 40)) continue;
      ++soft;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < actual.width() && ny < actual.height())
            near = Close(a, expected.pixel(nx, ny), 60);
        }
      if (!near) ++hard;
    }
  }
  // A 4 by 3 inch page at 96 dpi is 384 by 288 = 110592 pixels, so at most 552 soft and 55 hard
  // differences pass.
  const int64_t total = int64_t{actual.width()} * actual.height();
  if (hard > total / 2000 || soft > total / 200)
    return fail(std::to_string(soft) + " pixels differ, " + std::to_string(hard) +
                " beyond a neighbour");
  // On a pass, a failure picture left by an earlier run is removed. The error code keeps a missing
  // file from throwing.
  std::error_code ec;
  fs::remove(failed, ec);
}

class PngRender : public ::testing::Test {
 protected:
  // The offscreen application is created once, before any test in the suite paints.
  static void SetUpTestSuite() { EnsureOffscreenGuiApplication(); }
  // Layout is redone before rendering so paragraphs the test changed are measured. Pages count
  // from 0 and are drawn at 96 dpi.
  void Render(TWPRTFTextPaint& doc, const std::string& name, int page = 0) {
    doc.ReformatAll();
    CompareWithStored(RenderPage(doc, page, 96), name);
  }
};

TEST_F(PngRender, FontsStylesColoursAndAlignment) {
  auto doc = SmallDoc();
  TParagraph* first =
      Para(*doc, U"Arial 12 pt in black, then bold and italic.", Font(*doc, "Arial", 12), true);
  // Ranges are an offset and a length in characters. In the first sentence "bold" starts at 27 and
  // "italic" at 36. In the second, "underlined" covers 16 to 25, "struck" 28 to 33, and "red" 39
  // to 41 with colour 1.
  first->SetAttrRange(27, 4, InternAttr(Font(*doc, "Arial", 12, afsBold)));
  first->SetAttrRange(36, 6, InternAttr(Font(*doc, "Arial", 12, afsItalic)));
  TParagraph* serif =
      Para(*doc, U"Times New Roman underlined, struck and red.", Font(*doc, "Times New Roman", 12));
  serif->SetAttrRange(16, 10, InternAttr(Font(*doc, "Times New Roman", 12, afsUnderline)));
  serif->SetAttrRange(28, 6, InternAttr(Font(*doc, "Times New Roman", 12, afsStrikeOut)));
  serif->SetAttrRange(39, 3, InternAttr(Font(*doc, "Times New Roman", 12, 0, 1)));
  Para(*doc, U"Centred Courier", Font(*doc, "Courier New", 11))->Alignment = paralCenter;
  Para(*doc, U"Right aligned", Font(*doc, "Arial", 10, afsItalic))->Alignment = paralRight;
  TParagraph* just = Para(*doc,
                          U"Justified text fills every line but the last one of its paragraph, so "
                          U"both edges are straight.",
                          Font(*doc, "Arial", 10));
  just->Alignment = paralBlock;
  // SpaceBefore is in twips; 120 is a twelfth of an inch.
  just->SpaceBefore = 120;
  TParagraph* shaded = Para(*doc, U"Shaded and boxed", Font(*doc, "Arial", 10));
  shaded->ParColor = 3;
  shaded->ParShading = 20;
  shaded->Border.Lines = brdPresent | brdBox;
  shaded->Border.Space = 2;
  Render(*doc, "styles");
}

TEST_F(PngRender, TableWithBordersAndShading) {
  auto doc = SmallDoc();
  Para(*doc, U"A table:", Font(*doc, "Arial", 10), true);
  for (int row = 0; row < 3; ++row) {
    TParProps cells[3];
    for (int c = 0; c < 3; ++c) {
      // Row 0 is the bold, shaded heading. Cell text is built from row and column, so the body
      // rows read "Cell 2a" to "Cell 3c": U'1' + row is '2' for row 1.
      cells[c].Attr = Font(*doc, "Arial", 10, row == 0 ? afsBold : 0);
      cells[c].Text = row == 0
                          ? U"Head " + std::u32string(1, U'A' + c)
                          : U"Cell " + std::u32string(1, U'1' + row) + std::u32string(1, U'a' + c);
      cells[c].Border.Lines = brdPresent | brdBox;
      if (row == 0) {
        cells[c].ParColor = 14;
        cells[c].ParShading = 30;
      }
    }
    cells[2].Alignment = paralRight;
    // Each row goes after the current last body paragraph, so rows follow one another and the
    // closing paragraph comes after the table.
    InsertRow(*doc, doc->Body().Last(), cells);
  }
  Para(*doc, U"After the table.", Font(*doc, "Arial", 10));
  Render(*doc, "table");
}

TEST_F(PngRender, ListsHeaderFooterAndPageFields) {
  auto doc = SmallDoc();
  Para(*doc, U"Numbered list:", Font(*doc, "Arial", 10), true);
  for (const char32_t* t :
       {U"first item", U"second item that is long enough to wrap onto a second line",
        U"third item"}) {
    TParagraph* p = Para(*doc, t, Font(*doc, "Arial", 10));
    p->NumberStyle = wp_1;  // default style 6: decimal numbers
    // A left indent of 360 with a first-line indent of -360 hangs the number at the margin and
    // starts the text a quarter inch in.
    p->IndentLeft = 360;
    p->IndentFirst = -360;
  }
  for (const char32_t* t : {U"a bullet", U"another bullet"}) {
    TParagraph* p = Para(*doc, t, Font(*doc, "Arial", 10));
    p->NumberStyle = wp_bullet;
    p->IndentLeft = 360;
    p->IndentFirst = -360;
  }
  // Numbers are assigned once every list paragraph has its style.
  Renumber(*doc);
  auto* header = doc->AddHeaderFooter(wpraOnAllPages, wpIsHeader);
  // Header and footer paragraphs are created apart from the body and moved into their block's
  // chain.
  auto hp = doc->CreateParagraph();
  const TAttr small = Font(*doc, "Arial", 8, afsItalic, 14);
  hp->Insert(0, U"Header text", InternAttr(small));
  hp->SetEndAttr(small);
  hp->Alignment = paralRight;
  hp->ResetLines();
  header->Chain().Append(std::move(hp));
  auto* footer = doc->AddHeaderFooter(wpraOnAllPages, wpIsFooter);
  auto fp = doc->CreateParagraph();
  fp->Insert(0, U"Page ", InternAttr(small));
  fp->SetEndAttr(small);
  fp->Alignment = paralCenter;
  fp->ResetLines();
  TParagraph* fpar = footer->Chain().Append(std::move(fp));
  auto field = std::make_shared<TWPObjectField>();
  field->FieldName = "PAGE";
  // The field is inserted through Active(), at the end of the footer text "Page ". So another
  // block is made active for the insertion, and block 0 is made active again before rendering.
  doc->ActivateBlock(2, wpraOnAllPages);
  InsertObject(*doc, doc->Active().First(), fpar->Length(), field, &small);
  doc->ActivateBlock(0);
  Render(*doc, "lists");
}

TEST_F(PngRender, PicturesStandOnTheBaseline) {
  auto doc = SmallDoc();
  TParagraph* p = Para(*doc, U"Picture: ", Font(*doc, "Arial", 12), true);
  auto picture = std::make_shared<TWPOImage>();
  // A 48 by 32 picture in 8-pixel squares: a pixel takes the second colour when x/8 + y/8 is odd.
  // So (8, 0) does, and (0, 0) keeps the first colour.
  TWPImage img = TWPImage::Filled(48, 32, 0xFF3060C0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      if ((x / 8 + y / 8) % 2) img.pixels[static_cast<size_t>(y) * 48 + x] = 0xFFF0C030;
  picture->SetPictureImage(img);
  // 720 by 480 twips is half an inch by a third, which at 96 dpi is 48 by 32 pixels: one picture
  // pixel per screen pixel.
  picture->SetWidthTW(720);
  picture->SetHeightTW(480);
  InsertObject(*doc, p, p->Length(), picture);
  // More text follows the picture, and the lines are reset again after the insert.
  p->Insert(p->Length(), U" after it.", InternAttr(Font(*doc, "Arial", 12)));
  p->ResetLines();
  Render(*doc, "picture");
}

TEST_F(PngRender, FullLayoutViewShowsPagesGapsAndGrayHeaders) {
  auto doc = SmallDoc();
  doc->Settings().LayoutMode = wplayFullLayout;
  // Offsets of 144 twips, a tenth of an inch, move the page right and down in the view.
  doc->Settings().LeftTextOffset = 144;
  doc->Settings().YOffset = 144;
  doc->Settings().ViewOptions = kWPDocumentWindowViewOptions | wpShowCR;
  for (int i = 0; i < 14; ++i)
    Para(*doc, U"Paragraph " + std::u32string(1, U'A' + i) + U" of the view.",
         Font(*doc, "Arial", 12), i == 0);
  auto* header = doc->AddHeaderFooter(wpraOnAllPages, wpIsHeader);
  auto hp = doc->CreateParagraph();
  const TAttr a = Font(*doc, "Arial", 9);
  hp->Insert(0, U"Gray header", InternAttr(a));
  hp->SetEndAttr(a);
  hp->ResetLines();
  header->Chain().Append(std::move(hp));
  doc->ReformatAll();
  // After layout, the first nine characters ("Paragraph") of the paragraph at index 1 are
  // selected, so the selection is painted too.
  doc->SelStart = {doc->Body().At(1), 0};
  doc->SelEnd = {doc->Body().At(1), 9};
  // Twips map to pixels at 96/1440, one fifteenth. The canvas is 6048 by 9216 twips: page width
  // plus both offsets, by two pages each 288 twips taller than the page. That gives a 403 by 614
  // picture.
  const double scale = 96.0 / 1440;
  const int32_t width = 5760 + 2 * 144;
  const int32_t height = 2 * (4320 + 288);
  QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter);
    canvas.Scale(scale, scale);
    doc->PaintRect(canvas, {0, 0, width, height});
  }
  CompareWithStored(image, "fullview");
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

// The converter writes its messages to a temporary file, which is read back whole after the run
// and returned through err when given. The result is the converter's exit code.
int RunPng(std::vector<std::string> args, std::string* err = nullptr) {
  std::FILE* f = std::tmpfile();
  const int code = RunConverter(args, f, WritePagePngs);
  std::rewind(f);
  char buf[512];
  size_t n;
  std::string text;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  if (err) *err = text;
  return code;
}

TEST(PngConverter, WritesOnePicturePerPageAtTheAskedResolution) {
  const fs::path dir = test::ScratchDir();
  std::string text;
  // 120 short lines fill at least two pages but fewer than four.
  for (int i = 0; i < 120; ++i) text += "Line " + std::to_string(i) + "\n";
  test::WriteFile(dir / "doc.txt", text);
  std::string err;
  ASSERT_EQ(RunPng({"--convert-to", "png", "--outdir", (dir / "out").string(),
                    (dir / "doc.txt").string()},
                   &err),
            0)
      << err;
  ASSERT_TRUE(fs::exists(dir / "out" / "doc-1.png"));
  ASSERT_TRUE(fs::exists(dir / "out" / "doc-2.png"));
  EXPECT_FALSE(fs::exists(dir / "out" / "doc-4.png"));
  QImage page(QString::fromStdString((dir / "out" / "doc-1.png").string()));
  // The height, 1056, is 11 inches at 96 dpi.
  EXPECT_EQ(page.width(), 816);  // US Letter, 8.5 in at 96 dpi
  EXPECT_EQ(page.height(), 1056);
  // The --option=value spelling is accepted too. Half the resolution halves the width to 408.
  ASSERT_EQ(RunPng({"--convert-to=png", "--dpi", "48", "--outdir", (dir / "low").string(),
                    (dir / "doc.txt").string()}),
            0);
  EXPECT_EQ(QImage(QString::fromStdString((dir / "low" / "doc-1.png").string())).width(), 408);
  // A --dpi value that is not a number ends with the usage code and a message naming the option.
  EXPECT_EQ(RunPng({"--convert-to", "png", "--dpi", "zero", (dir / "doc.txt").string()}, &err),
            kConvertUsage);
  EXPECT_NE(err.find("--dpi"), std::string::npos);
}

}  // namespace
}  // namespace lumaro
