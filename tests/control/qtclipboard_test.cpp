// The Qt clipboard as the engine sees it: the blocks it offers and reads back,
// zero bytes, UTF-16 HTML, pictures, and a paste through the system clipboard.
#include "qt/QtClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "editing/WpRtfInp.h"
#include "qt/QtTestApp.h"

namespace lumaro {
namespace {

TEST(QtClipboardTest, BlocksGoOutAndComeBack) {
  test::QtTestApp();
  const std::map<std::string, std::string> blocks = {{kMimeRtf, "{\\rtf1 r}"},
                                                     {kMimeRtfApp, "{\\rtf1 r}"},
                                                     {kMimeHtml, "<p>h\xc3\xa9</p>"},
                                                     {kMimeText, "t\xc3\xa9xt"}};
  auto mime = BlocksToMime(blocks);
  QtMimeReader reader(mime.get());
  for (const auto& [type, bytes] : blocks) {
    SCOPED_TRACE(type);
    EXPECT_EQ(reader.Get(type).value_or("<none>"), bytes);
  }
  EXPECT_EQ(reader.Get("text/plain").value_or(""), "t\xc3\xa9xt");
  EXPECT_FALSE(reader.Get(kMimePng));
  EXPECT_TRUE(reader.CanPaste());
  QtMimeReader none(nullptr);
  EXPECT_FALSE(none.Get(kMimeRtf));
  EXPECT_FALSE(none.CanPaste());
}

TEST(QtClipboardTest, BlocksEndAtZeroBytesAndHtmlMayBeUtf16) {
  test::QtTestApp();
  QMimeData mime;
  mime.setData(kMimeRtf, QByteArray("{\\rtf1 ab}\0garbage", 18));
  // "<b>é</b>" in UTF-16 little endian behind its byte order mark, odd byte at the end.
  const QString html = QStringLiteral("<b>\u00e9</b>");
  QByteArray utf16("\xff\xfe", 2);
  utf16.append(reinterpret_cast<const char*>(html.utf16()), html.size() * 2);
  utf16.append('\x01');
  mime.setData(kMimeHtml, utf16);
  QtMimeReader reader(&mime);
  EXPECT_EQ(reader.Get(kMimeRtf).value_or(""), "{\\rtf1 ab}");
  EXPECT_EQ(reader.Get(kMimeHtml).value_or(""), "<b>\xc3\xa9</b>");
}

TEST(QtClipboardTest, PicturesArriveAsPngAndPaste) {
  test::QtTestApp();
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  QMimeData mime;
  mime.setImageData(image);
  QtMimeReader reader(&mime);
  const auto png = reader.Get(kMimePng);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  EXPECT_TRUE(reader.CanPaste());

  // Through the system clipboard into an engine.
  QtClipboard clipboard;
  clipboard.SetBlocks({{kMimeText, "from the system"}});
  EXPECT_TRUE(clipboard.HasContent());
  TWPRTFTextInput engine;
  engine.SetClipboard(&clipboard);
  ASSERT_TRUE(engine.PasteFromClipboard()) << engine.LastError;
  EXPECT_EQ(engine.PlainText(), U"from the system");
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  engine.SetClipboard(nullptr);
}

}  // namespace
}  // namespace lumaro
