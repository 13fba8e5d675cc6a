// The system clipboard and drag data as the editing engine's clipboard.
#include "qt/QtClipboard.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QStringDecoder>

namespace lumaro {
namespace {

// Formats that count as RTF when checking for pasteable data.
constexpr const char* kRtfTypes[] = {kMimeRtf, kMimeRtfApp};

// The bytes of one block up to its first zero byte, never beyond its size.
std::string Block(const QByteArray& data) {
  // Without a zero byte the whole array is kept; the bytes a, b, zero, c give "ab".
  const qsizetype nul = data.indexOf('\0');
  const qsizetype n = nul < 0 ? data.size() : nul;
  return std::string(data.constData(), static_cast<size_t>(n));
}

std::string HtmlBytes(const QByteArray& data) {
  if (data.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(data[0]);
    const auto b1 = static_cast<unsigned char>(data[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      // UTF-16 behind its byte order mark; an odd last byte is dropped.
      QStringDecoder dec(b0 == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
      // Seven bytes give the mark plus four bytes, so the fifth byte after the mark is dropped.
      // The decoded text is cut at its first zero once it is UTF-8.
      const QString s = dec(data.mid(2, (data.size() - 2) & ~qsizetype{1}));
      return Block(s.toUtf8());
    }
  }
  // Without a byte order mark the bytes pass unchanged, up to the first zero byte.
  return Block(data);
}

// The engine's own plain-text name and the standard one are both served from the system text.
bool IsPlainText(const std::string& mime) {
  return mime == kMimeText || mime == "text/plain";
}

}  // namespace

std::optional<std::string> QtMimeReader::Get(const std::string& type) const {
  if (!mime_) return std::nullopt;
  if (IsPlainText(type)) {
    if (!mime_->hasText()) return std::nullopt;
    return Block(mime_->text().toUtf8());
  }
  if (type == kMimeHtml) {
    if (!mime_->hasFormat(kMimeHtml)) return std::nullopt;
    return HtmlBytes(mime_->data(kMimeHtml));
  }
  if (type == kMimePng) {
    if (!mime_->hasImage()) return std::nullopt;
    // Any image the data holds is encoded anew as PNG, so the engine sees PNG bytes whatever the
    // source format.
    const QImage image = qvariant_cast<QImage>(mime_->imageData());
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return std::string(png.constData(), static_cast<size_t>(png.size()));
  }
  const QString q = QString::fromStdString(type);
  if (!mime_->hasFormat(q)) return std::nullopt;
  const std::string bytes = Block(mime_->data(q));
  // An empty block is reported as missing, unlike text and HTML, which may come back empty.
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

bool QtMimeReader::CanPaste() const {
  if (!mime_) return false;
  for (const char* type : kRtfTypes)
    if (mime_->hasFormat(type)) return true;
  return mime_->hasHtml() || mime_->hasText() || mime_->hasImage();
}

std::unique_ptr<QMimeData> BlocksToMime(const std::map<std::string, std::string>& blocks) {
  auto mime = std::make_unique<QMimeData>();
  // Both plain-text names go to setText, so when both are present the one that sorts later wins;
  // PNG bytes are decoded into an image.
  for (const auto& [type, bytes] : blocks) {
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (IsPlainText(type)) {
      mime->setText(QString::fromUtf8(data));
    } else if (type == kMimePng) {
      mime->setImageData(QImage::fromData(data, "PNG"));
    } else if (type == kMimeHtml) {
      mime->setHtml(QString::fromUtf8(data));
    } else {
      mime->setData(QString::fromStdString(type), data);
    }
  }
  return mime;
}

const QMimeData* QtClipboard::Mime() const {
  return QGuiApplication::clipboard()->mimeData(mode_);
}

void QtClipboard::SetBlocks(const std::map<std::string, std::string>& blocks) {
  // The clipboard takes ownership of the released mime data.
  QGuiApplication::clipboard()->setMimeData(BlocksToMime(blocks).release(), mode_);
}

std::optional<std::string> QtClipboard::Get(const std::string& mime) const {
  // The clipboard's current data is read anew on every call, so no copy is kept between calls.
  return QtMimeReader(Mime()).Get(mime);
}

bool QtClipboard::HasContent() const {
  return QtMimeReader(Mime()).CanPaste();
}

}  // namespace lumaro
