// The editing control as a document window's editor.
#include "app/RichTextEditorHost.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

#include "control/WPRich.h"
#include "platform/WPAtomicFile.h"
#include "platform/WPExceptions.h"
#include "platform/WPStream.h"

namespace lumaro {

// The editor is created with the caller's parent, so the widget tree owns it and the host keeps
// only a pointer to it.
TRichTextEditorHost::TRichTextEditorHost(QWidget* parent) : editor_(new TWPRichText(parent)) {
  editor_->ApplyDocumentWindowDefaults();
  // The control's five change signals all feed the single OnChange callback, which may be left
  // unset. Each connection uses the editor as its context object, so it ends when the editor is
  // destroyed.
  auto notify = [this] {
    if (OnChange) OnChange();
  };
  QObject::connect(editor_, &TWPCustomRtfEdit::Change, editor_, notify);
  QObject::connect(editor_, &TWPCustomRtfEdit::ChangeModified, editor_, notify);
  QObject::connect(editor_, &TWPCustomRtfEdit::ChangeSelection, editor_, notify);
  QObject::connect(editor_, &TWPCustomRtfEdit::ChangeZooming, editor_, notify);
  QObject::connect(editor_, &TWPCustomRtfEdit::CharacterAttrChange, editor_, notify);
  // The band between pages shows the page number: page 3 gives " Body - Page 3".
  editor_->OnGetPageGapText = [](int page) { return QString(" Body - Page %1").arg(page); };
  // The visible text of a hyperlink opens when it is a web or mail address; nothing in a
  // document makes the program run or open anything else.
  QObject::connect(
      editor_, &TWPCustomRtfEdit::HyperLinkEvent, editor_,
      [](const QString& text, const QString&, int) {
        // Trimming the text and lower-casing the scheme let a link text written as "HTTPS" with
        // surrounding spaces still open. A file or relative link gives some other scheme, or an
        // empty one, and is ignored.
        const QUrl url(text.trimmed());
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto"))
          QDesktopServices::openUrl(url);
      });
}

TRichTextEditorHost::~TRichTextEditorHost() {
  // The lambdas connected in the constructor capture this. Removing every editor-to-editor
  // connection keeps the editor, which the widget tree may keep alive longer, from calling into a
  // destroyed host.
  QObject::disconnect(editor_, nullptr, editor_, nullptr);
}

QWidget* TRichTextEditorHost::Widget() {
  return editor_;
}

TWPRTFTextIo& TRichTextEditorHost::Document() {
  return editor_->Engine();
}

// An empty document takes the whole file, with its format detected automatically. A document that
// already has text gets the file inserted at the caret instead, and lastLoad_ then stays the empty
// report. In both cases fileName_ changes only when no exception was thrown.
void TRichTextEditorHost::LoadFromFile(const std::filesystem::path& path) {
  EnsureStandardFormats();
  // The report is reset first, so a failed call or an insertion never leaves the previous load's
  // report behind.
  lastLoad_ = {};
  if (editor_->Engine().IsEmpty()) {
    editor_->TextLoadFormat() = "AUTO";
    editor_->LoadFromFile(path);
    lastLoad_ = editor_->LastLoad();
    if (lastLoad_.Outcome == TWPLoadOutcome::Failed) throw EWPFileError(editor_->LastError());
  } else if (!editor_->InsertFile(path)) {
    throw EWPFileError(editor_->LastError());
  }
  fileName_ = path;
}

void TRichTextEditorHost::LoadFromBytes(std::string_view bytes,
                                        const std::filesystem::path& nameForFormat) {
  EnsureStandardFormats();
  lastLoad_ = {};
  TWPRTFTextInput& engine = editor_->Engine();
  if (!engine.IsEmpty()) {
    // Into a document with text the bytes go in at the caret, as an inserted file does,
    // read from a private folder that exists only while they are read.
    std::string ext = nameForFormat.extension().string();
    // Without an extension the bytes are sniffed: data starting "{\rtf1" is written as
    // inserted.rtf, and anything else as inserted.txt.
    if (ext.empty()) ext = bytes.starts_with("{\\rtf") ? ".rtf" : ".txt";
    // The temporary folder, and the file written into it, are removed when dir goes out of scope,
    // whether the method returns or throws.
    QTemporaryDir dir;
    const std::filesystem::path file =
        std::filesystem::path(dir.path().toStdString()) / ("inserted" + ext);
    if (!dir.isValid()) throw EWPFileError("The data could not be inserted");
    try {
      WPWriteFileAtomic(file, bytes);
    } catch (const EWPFileError& e) {
      throw EWPFileError(std::string("The data could not be inserted: ") + e.what());
    }
    if (!editor_->InsertFile(file))
      throw EWPFileError(editor_->LastError().empty() ? "The data could not be inserted"
                                                      : editor_->LastError());
    return;
  }
  // An empty document reads straight from the bytes, with nameForFormat guiding only the choice of
  // format. The control is then laid out again and repainted, because its engine was loaded
  // directly.
  TWPSpanStream stream(bytes.data(), bytes.size());
  engine.LoadFromStream(stream, nameForFormat);
  editor_->ReformatAll();
  editor_->viewport()->update();
  lastLoad_ = engine.LastLoad;
  if (lastLoad_.Outcome == TWPLoadOutcome::Failed)
    throw EWPFileError(engine.LastReadMessage.empty() ? "The data could not be read"
                                                      : engine.LastReadMessage);
}

void TRichTextEditorHost::SaveToFile(const std::filesystem::path& path) {
  EnsureStandardFormats();
  editor_->TextSaveFormat() = "AUTO";
  // fileName_ is set only after a successful save.
  if (!editor_->SaveToFile(path)) throw EWPFileError(editor_->LastError());
  fileName_ = path;
}

std::string TRichTextEditorHost::SaveToRtf() {
  EnsureStandardFormats();
  // Pending typed text is flushed first, so that it appears in the RTF.
  editor_->FlushTyping();
  TWPRTFTextInput& engine = editor_->Engine();
  // The user's save format is replaced by RTF only for this write. It is restored before the
  // result is checked, so a failed write also leaves it intact.
  const std::string keep = engine.TextSaveFormat;
  engine.TextSaveFormat = "RTF";
  TWPMemoryStream stream;
  const int r = engine.SaveToStream(stream);
  engine.TextSaveFormat = keep;
  if (r != wpioOK) throw EWPFileError("The document could not be written as RTF");
  return stream.ToString();
}

bool TRichTextEditorHost::Modified() const {
  return editor_->Modified();
}

void TRichTextEditorHost::SetModified(bool modified) {
  editor_->SetModified(modified);
}

// The caret's attributes come from start_, which ApplyStartSettings fills. Until that is called,
// start_ holds the TEditorSettings defaults.
void TRichTextEditorHost::NewDocument() {
  editor_->Clear();
  fileName_.clear();
  // A4 with the document window's margins, and the default font from the settings.
  TWPRTFTextInput& engine = editor_->Engine();
  TTextHeader& h = engine.Header();
  // Sizes are in twips, 1440 to the inch: 11906 × 16838 is 210 × 297 mm, and 760 is about 13.4 mm.
  h.SetPageWidth(11906);
  h.SetPageHeight(16838);
  h.SetLeftMargin(760);
  h.SetRightMargin(1880);
  h.SetTopMargin(760);
  h.SetBottomMargin(760);
  h.SetMarginHeader(254);
  h.SetMarginFooter(254);
  TAttr attr = engine.CurAttr;
  try {
    const int font = h.FindFontAny(start_.DefaultFontName);
    // TAttr stores the font index, size and colour indices as bytes. A font index outside 0..255
    // therefore leaves the current font, and the size is clamped to 1..255.
    if (font >= 0 && font < 256) attr.Font = static_cast<uint8_t>(font);
    attr.Size = static_cast<uint8_t>(std::clamp(start_.DefaultFontSize, 1, 255));
    // Black text (0) and a white background (0xFFFFFF) are the defaults and add no colour-table
    // entry. Any values assigned to attr before a throw stay in it.
    if (start_.DefaultFontColor != 0)
      attr.Color = static_cast<uint8_t>(h.ColorIndex(start_.DefaultFontColor));
    if (start_.DefaultFontBGColor != 0xFFFFFF)
      attr.BGColor = static_cast<uint8_t>(h.ColorIndex(start_.DefaultFontBGColor));
  } catch (const std::exception&) {
    // A colour the table cannot take leaves the default.
  }
  // Sets or clears one style bit, so each flag is forced either way rather than only turned on.
  auto set = [&attr](bool on, WrtStyle bit) {
    attr.Style = on ? (attr.Style | bit) : (attr.Style & ~bit);
  };
  set(start_.DefaultFontBold, afsBold);
  set(start_.DefaultFontItalic, afsItalic);
  set(start_.DefaultFontUnderline, afsUnderline);
  set(start_.DefaultStrikeout, afsStrikeOut);
  engine.CurAttr = attr;
  // The empty paragraph carries it, so the caret keeps it when it moves.
  if (TParagraph* first = engine.Body().First()) first->SetEndAttr(attr);
  editor_->ReformatAll();
}

void TRichTextEditorHost::CaretToStart() {
  editor_->SetCaretPosition(0);
}

// Scrollbars uses the TEditorSettings values: 0 shows both bars as needed, 1 only the horizontal
// bar, 3 only the vertical bar, and 2 none.
void TRichTextEditorHost::ApplyStartSettings(const TEditorSettings& s) {
  start_ = s;
  editor_->SetWordWrap(s.Wordwrap);
  const auto policy = [](bool on) { return on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; };
  editor_->setHorizontalScrollBarPolicy(policy(s.Scrollbars == 0 || s.Scrollbars == 1));
  editor_->setVerticalScrollBarPolicy(policy(s.Scrollbars == 0 || s.Scrollbars == 3));
}

// The end-of-document line is stored as a negative flag, so showing it clears
// wpNoEndOfDocumentLine. The options are written back only when something changed.
void TRichTextEditorHost::SetViewFlags(bool grayLines, bool endOfDocumentLine) {
  TWPViewOptions v = editor_->ViewOptions();
  v = grayLines ? (v | wpShowGridlines) : (v & ~wpShowGridlines);
  v = endOfDocumentLine ? (v & ~wpNoEndOfDocumentLine) : (v | wpNoEndOfDocumentLine);
  if (v != editor_->ViewOptions()) editor_->SetViewOptions(v);
}

bool TRichTextEditorHost::WordWrap() const {
  return editor_->WordWrap();
}

void TRichTextEditorHost::SetWordWrap(bool on) {
  editor_->SetWordWrap(on);
}

// Column starts as the offset from the paragraph start plus one. It becomes line-relative once the
// caret's line is known: offset 17 on a line that starts at 10 gives column 8.
TEditorStatus TRichTextEditorHost::Status() {
  TWPRTFTextInput& engine = editor_->Engine();
  TEditorStatus s;
  s.Column = engine.Cursor.Offset + 1;
  s.Pages = std::max(1, engine.KnownPageCount());
  TParagraph* par = engine.Cursor.Par;
  const int32_t line = engine.CaretLine();
  if (par && line >= 0 && line < par->LineCount()) {
    const TLine& l = par->Line(line);
    s.Column = engine.Cursor.Offset - l.Start + 1;
    s.Page = l.PageIndex + 1;
    // The caret's line counted from the first line of its page (a page holds few lines;
    // the walk is bounded all the same).
    TParagraph* p = nullptr;
    int32_t li = 0;
    // n counts lines from the first line of the page, so a caret on the page's third line gives 3.
    // Line stays unset when PageQuery fails or the walk runs past the last paragraph.
    if (engine.PageQuery(l.PageIndex, p, li)) {
      int32_t n = 1;
      while (p && !(p == par && li == line) && n < 100000) {
        if (++li >= p->LineCount()) {
          p = p->Next();
          li = 0;
        }
        ++n;
      }
      if (p) s.Line = n;
    }
  }
  // Pages is never less than the caret's page, even when the known page count is smaller.
  s.Pages = std::max(s.Pages, s.Page);
  s.Zoom = editor_->Zooming();
  s.Words = engine.WordCount();
  s.Modified = editor_->Modified();
  return s;
}

}  // namespace lumaro

namespace lumaro {

// The factory returns the host as IEditorHost, so callers depend only on the interface.
std::unique_ptr<IEditorHost> CreateEditorHost(QWidget* parent) {
  return std::make_unique<TRichTextEditorHost>(parent);
}

}  // namespace lumaro
