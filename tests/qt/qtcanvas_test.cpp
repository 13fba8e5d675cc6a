// QtCanvas drawing on a QImage without a display: text at the layout's positions
// from the measured font file, pens, clipping and pictures.
#include "qt/QtCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "platform/WPFreeTypeMeasurer.h"
#include "qt/QtTestApp.h"

namespace lumaro {
namespace {

constexpr double kPixelsPerTwip = 96.0 / 1440.0;

bool Inked(QRgb p) {
  return qRed(p) < 160 || qGreen(p) < 160 || qBlue(p) < 160;
}

// Bounding box of the non-white pixels; empty when there are none.
QRect InkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (Inked(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

class QtCanvasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::QtTestApp(); }

  // Paints on a white image; the canvas maps twips to 96 dpi pixels.
  QImage Paint(const std::function<void(Canvas&)>& draw, QSize size = {240, 80}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
      QtCanvas canvas(painter);
      canvas.Scale(kPixelsPerTwip, kPixelsPerTwip);
      draw(canvas);
    }
    painter.end();
    return image;
  }

  // Draws `text` at x0 on a baseline with the measured widths; returns the
  // positions used.
  std::vector<int32_t> DrawRun(Canvas& c, const TWPFontSpec& font, std::u32string_view text,
                               int32_t x0, int32_t baseline) {
    std::vector<int32_t> widths(text.size());
    measurer_.Widths(font, text, widths);
    std::vector<int32_t> x = AdvancesToPositions(x0, widths);
    c.SetFont(font);
    c.DrawText(text, x, baseline);
    return x;
  }

  TWPFreeTypeMeasurer measurer_;
};

TEST_F(QtCanvasTest, TextIsInkedInsideItsCellAndNowhereElse) {
  const TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 24);
  const TWPFontMetrics m = measurer_.Metrics(arial);
  std::vector<int32_t> x;
  QImage image = Paint([&](Canvas& c) { x = DrawRun(c, arial, U"Hello", 300, 900); });
  QRect ink = InkBox(image);
  ASSERT_FALSE(ink.isEmpty());
  // The cell: from the run's left to its right edge, ascent above and descent below.
  QRect cell(std::floor(300 * kPixelsPerTwip) - 1,
             std::floor((900 - m.Ascent) * kPixelsPerTwip) - 1,
             (x.back() - 300) * kPixelsPerTwip + 3, m.Height() * kPixelsPerTwip + 3);
  EXPECT_TRUE(cell.contains(ink)) << "ink " << ink.x() << "," << ink.y() << " " << ink.width()
                                  << "x" << ink.height();
  // 'H' starts at the run's left; the glyphs reach close to the right edge.
  EXPECT_LE(std::abs(ink.left() - 300 * kPixelsPerTwip), 3);
  EXPECT_GE(ink.right(), x.back() * kPixelsPerTwip - 4);
  // Nothing below the baseline: "Hello" has no descenders.
  EXPECT_LE(ink.bottom(), 900 * kPixelsPerTwip + 1);
  // Cap height of 24 pt Arial is about 0.72 em = 23 px.
  EXPECT_NEAR(ink.height(), 0.72 * 32, 3);
}

TEST_F(QtCanvasTest, GlyphsStandAtTheGivenPositions) {
  // Two "l"s far apart: two separate vertical strokes, each where it was put.
  const TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 24);
  QImage image = Paint([&](Canvas& c) {
    c.SetFont(arial);
    const int32_t x[] = {300, 2400, 2600};
    c.DrawText(U"ll", x, 900);
  });
  QRect left = InkBox(image.copy(0, 0, 100, 80));
  QRect right = InkBox(image.copy(100, 0, 140, 80)).translated(100, 0);
  ASSERT_FALSE(left.isEmpty());
  ASSERT_FALSE(right.isEmpty());
  EXPECT_NEAR(right.left() - left.left(), (2400 - 300) * kPixelsPerTwip, 1.5);

  // Characters without a position are not drawn; nothing is read past the array.
  QImage partial = Paint([&](Canvas& c) {
    c.SetFont(arial);
    c.SetTextBackground(kWPBlack);
    const int32_t x[] = {300};
    c.DrawText(U"lllll", x, 900);
    c.DrawText(U"lllll", {}, 900);
  });
  EXPECT_EQ(InkBox(partial.copy(100, 0, 140, 80)), QRect());
}

TEST_F(QtCanvasTest, SymbolFontsDrawTheMappedPicture) {
  // Symbol 'a' is alpha, drawn from the fallback face exactly as alpha itself.
  auto draw = [&](const char* family, char32_t c) {
    return Paint([&](Canvas& canvas) {
      DrawRun(canvas, TWPFontSpec::FromPoints(family, 24), std::u32string(1, c), 300, 900);
    });
  };
  QImage symbol = draw("Symbol", U'a');
  EXPECT_FALSE(InkBox(symbol).isEmpty());
  EXPECT_EQ(symbol, draw("DejaVu Sans", U'\u03B1'));
  EXPECT_NE(symbol, draw("DejaVu Sans", U'a'));
  // A character Liberation Sans lacks comes from the fallback face.
  QImage fallback = draw("Arial", U'\u21B2');
  EXPECT_FALSE(InkBox(fallback).isEmpty());
  EXPECT_EQ(fallback, draw("DejaVu Sans", U'\u21B2'));
}

TEST_F(QtCanvasTest, SyntheticStylesChangeTheGlyphs) {
  auto draw = [&](bool bold, bool italic) {
    return Paint([&](Canvas& c) {
      DrawRun(c, TWPFontSpec::FromPoints("DejaVu Math TeX Gyre", 24, bold, italic), U"I", 300, 900);
    });
  };
  QImage plain = draw(false, false);
  QImage bold = draw(true, false);
  QImage italic = draw(false, true);
  int plainInk = 0, boldInk = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      plainInk += Inked(plain.pixel(x, y));
      boldInk += Inked(bold.pixel(x, y));
    }
  }
  EXPECT_GT(boldInk, plainInk);
  // The slanted stroke leans right: its top row starts further right than its bottom.
  QRect box = InkBox(italic);
  auto firstInk = [&](int y) {
    for (int x = 0; x < italic.width(); ++x) {
      if (Inked(italic.pixel(x, y))) return x;
    }
    return -1;
  };
  EXPECT_GT(firstInk(box.top() + 1), firstInk(box.bottom() - 1));
}

TEST_F(QtCanvasTest, TextBackgroundFillsTheCell) {
  const TWPFontSpec arial = TWPFontSpec::FromPoints("Arial", 24);
  const TWPFontMetrics m = measurer_.Metrics(arial);
  QImage image = Paint([&](Canvas& c) {
    c.SetTextBackground(TWPColor::Rgb(0, 0, 255));
    c.SetFont(arial);
    const int32_t x[] = {300, 1500};
    c.DrawText(U" ", x, 900);  // a space: only the background shows
  });
  QRect ink = InkBox(image);
  EXPECT_EQ(ink, QRect(QPoint(20, std::lround((900 - m.Ascent) * kPixelsPerTwip)),
                       QPoint(99, std::lround((900 + m.Descent) * kPixelsPerTwip) - 1)));
  EXPECT_EQ(image.pixel(50, 55), qRgb(0, 0, 255));
}

TEST_F(QtCanvasTest, ZigZagLineRisesAndFalls) {
  QImage image = Paint([&](Canvas& c) {
    c.Scale(1 / kPixelsPerTwip, 1 / kPixelsPerTwip);  // work in pixels
    c.SetPen({TWPColor::Rgb(255, 0, 0), 1, TWPPenStyle::ZigZag, 3, 2});
    c.DrawLine({20, 40}, {120, 40});
  });
  QRect ink = InkBox(image);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 19);
  EXPECT_LE(ink.right(), 121);
  EXPECT_GE(ink.top(), 38);
  EXPECT_LE(ink.bottom(), 43);
  EXPECT_GE(ink.height(), 2);  // not a straight line
  // Every column along the way carries ink, in red.
  for (int x = 22; x < 118; ++x) {
    bool any = false;
    for (int y = 36; y < 46; ++y) any |= Inked(image.pixel(x, y));
    EXPECT_TRUE(any) << x;
  }
  EXPECT_GT(qRed(image.pixel(ink.center())) + 1, qGreen(image.pixel(ink.center())));
}

TEST_F(QtCanvasTest, PensFramesAndDashes) {
  QImage image = Paint([&](Canvas& c) {
    c.Scale(1 / kPixelsPerTwip, 1 / kPixelsPerTwip);
    c.SetPen({kWPBlack, 2, TWPPenStyle::Solid});
    c.FrameRect({10, 10, 50, 40});
    c.SetPen({kWPBlack, 1, TWPPenStyle::Dot});
    c.DrawLine({60, 20}, {200, 20});
    c.SetPen({kWPBlack, 1, TWPPenStyle::Clear});
    c.DrawLine({60, 60}, {200, 60});
  });
  // The frame lies inside the rectangle, two pixels wide; the inside stays white.
  EXPECT_EQ(InkBox(image.copy(0, 0, 55, 80)), QRect(10, 10, 40, 30));
  EXPECT_TRUE(Inked(image.pixel(11, 25)));
  EXPECT_FALSE(Inked(image.pixel(12, 25)));
  EXPECT_FALSE(Inked(image.pixel(30, 25)));
  // A dotted line has gaps.
  int inked = 0;
  for (int x = 62; x < 198; ++x) inked += Inked(image.pixel(x, 20));
  EXPECT_GT(inked, 30);
  EXPECT_LT(inked, 110);
  // A clear pen draws nothing.
  for (int x = 60; x < 200; ++x) EXPECT_FALSE(Inked(image.pixel(x, 60)));
}

TEST_F(QtCanvasTest, ClipsNarrowAndPopBack) {
  QImage image = Paint([&](Canvas& c) {
    c.Scale(1 / kPixelsPerTwip, 1 / kPixelsPerTwip);
    c.PushClip({0, 0, 100, 80});
    c.ExcludeClip({40, 0, 60, 80});
    c.FillRect({0, 0, 240, 40}, kWPBlack);
    c.PopClip();
    c.FillRect({0, 40, 240, 80}, kWPBlack);
  });
  EXPECT_TRUE(Inked(image.pixel(10, 10)));
  EXPECT_FALSE(Inked(image.pixel(50, 10)));  // excluded hole
  EXPECT_TRUE(Inked(image.pixel(70, 10)));
  EXPECT_FALSE(Inked(image.pixel(150, 10)));  // outside the clip
  EXPECT_TRUE(Inked(image.pixel(50, 60)));    // after PopClip: no clip
  EXPECT_TRUE(Inked(image.pixel(150, 60)));
}

TEST_F(QtCanvasTest, SaveRestoreBringsBackTransformAndClip) {
  QImage image = Paint([&](Canvas& c) {
    c.Scale(1 / kPixelsPerTwip, 1 / kPixelsPerTwip);
    c.Save();
    c.Translate(100, 0);
    c.PushClip({0, 0, 20, 20});
    c.FillRect({0, 0, 100, 100}, kWPBlack);  // only 100..120 x 0..20
    c.Restore();
    c.FillRect({0, 60, 10, 70}, kWPBlack);
  });
  EXPECT_EQ(InkBox(image.copy(50, 0, 190, 50)).translated(50, 0), QRect(100, 0, 20, 20));
  EXPECT_EQ(InkBox(image.copy(0, 50, 50, 30)).translated(0, 50), QRect(0, 60, 10, 10));
}

TEST_F(QtCanvasTest, PicturesAndPolygons) {
  TWPImage picture = TWPImage::Filled(2, 2, 0xFFFF0000);
  picture.pixels[3] = 0xFF0000FF;  // bottom right blue
  TWPImage broken;
  broken.width = 100;
  broken.height = 100;  // no pixels: must be ignored, not read
  QImage image = Paint([&](Canvas& c) {
    c.Scale(1 / kPixelsPerTwip, 1 / kPixelsPerTwip);
    c.DrawImage({10, 10, 50, 50}, picture);
    c.DrawImage({0, 0, 240, 80}, broken);
    const TWPPoint triangle[] = {{100, 10}, {140, 10}, {100, 50}};
    c.FillPolygon(triangle, TWPColor::Rgb(0, 128, 0));
  });
  EXPECT_EQ(image.pixel(15, 15), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(45, 45), qRgb(0, 0, 255));
  EXPECT_FALSE(Inked(image.pixel(55, 55)));
  EXPECT_EQ(image.pixel(105, 15), qRgb(0, 128, 0));
  EXPECT_FALSE(Inked(image.pixel(135, 45)));
}

}  // namespace
}  // namespace lumaro
