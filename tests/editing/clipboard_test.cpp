// Copy, cut and paste through the in-memory clipboard: RTF, HTML and plain
// text round trips, pasting into cells, refusals and bad data.
#include <gtest/gtest.h>

#include "editing/EditTestDoc.h"
#include "editing/WPClipboard.h"

namespace lumaro::test {
namespace {

TEST(Clipboard, CopyOffersRtfHtmlAndText) {
  EditDoc d({U"alpha beta", U"gamma"});
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  EXPECT_FALSE(d.doc->CopyToClipboard());  // nothing selected
  // SelectRange takes a start and a length over the whole document, a paragraph end counting as
  // one character: from offset 6, the "b" of "beta", 8 characters are "beta", the end and "gam".
  d.doc->SelectRange(6, 8);
  ASSERT_TRUE(d.doc->CopyToClipboard());
  EXPECT_EQ(clip.Get(kMimeText).value_or(""), "beta\ngam");
  EXPECT_NE(clip.Get(kMimeRtf).value_or("").find("{\\rtf"), std::string::npos);
  // The RTF is offered under two MIME types with the same bytes.
  EXPECT_EQ(clip.Get(kMimeRtf), clip.Get(kMimeRtfApp));
  EXPECT_NE(clip.Get(kMimeHtml).value_or("").find("beta"), std::string::npos);
}

TEST(Clipboard, PlainTextIsTheVisibleText) {
  // Hidden text (a link's target) used to be copied with the visible text.
  EditDoc d({U"see link target end", U"next"});
  // Offsets 9 to 15 hide "target ", so the text block reads "see link end"; the 24 characters are
  // the 19 of the first paragraph, its end and "next".
  for (int32_t i = 9; i < 16; ++i) d.P(0)->SetAttr(i, EditDoc::Attr(afsHidden));
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  d.doc->SelectRange(0, 24);
  ASSERT_TRUE(d.doc->CopyToClipboard());
  EXPECT_EQ(clip.Get(kMimeText).value_or(""), "see link end\nnext");
  EditDoc greek({U"\u00e9\u03b1xt"});
  greek.doc->SetClipboard(&clip);
  greek.doc->SelectRange(0, 4);
  ASSERT_TRUE(greek.doc->CopyToClipboard());
  EXPECT_EQ(clip.Get(kMimeText).value_or(""), "\u00e9\u03b1xt") << "UTF-8 in every case";
}

TEST(Clipboard, RtfRoundTripKeepsParagraphsAndAttributes) {
  EditDoc src({U"one two", U"three", U"four five"});
  src.P(1)->SetAttr(0, EditDoc::Attr(afsBold));
  src.P(1)->SetAttr(1, EditDoc::Attr(afsBold));
  TWPMemoryClipboard clip;
  src.doc->SetClipboard(&clip);
  // From offset 4 of "one two", 14 characters are "two", its end, "three", its end and "four".
  src.doc->SelectRange(4, 14);  // "two" .. "four"
  ASSERT_TRUE(src.doc->CopyToClipboard());

  EditDoc dst({U"[]"});
  dst.doc->SetClipboard(&clip);
  dst.At(0, 1);
  const std::string before = dst.Rtf();
  ASSERT_TRUE(dst.doc->PasteFromClipboard()) << dst.doc->LastError;
  EXPECT_EQ(dst.Text(), U"[two\nthree\nfour]");
  EXPECT_TRUE(dst.doc->CheckInvariants());
  EXPECT_TRUE(dst.P(1)->Attr(0).Has(afsBold));
  EXPECT_FALSE(dst.P(1)->Attr(2).Has(afsBold));
  // The caret ends after the last pasted character, offset 4 of "four]" in the third paragraph.
  EXPECT_EQ(dst.Pos(), std::make_pair(2, 4));
  const std::string after = dst.Rtf();
  dst.doc->Undo();
  EXPECT_EQ(dst.Rtf(), before);
  dst.doc->Redo();
  EXPECT_EQ(dst.Rtf(), after);
}

TEST(Clipboard, HtmlAndPlainTextPaste) {
  EditDoc d({U"xy"});
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  clip.SetBlocks({{kMimeText, "line one\nline two"}});
  d.At(0, 1);
  ASSERT_TRUE(d.doc->PasteFromClipboard());
  // Each line feed of plain text starts a new paragraph, so "x" ends up in the first paragraph and
  // "y" in the second.
  EXPECT_EQ(d.Text(), U"xline one\nline twoy");
  EXPECT_EQ(d.doc->Body().Count(), 2);

  EditDoc h({U""});
  h.doc->SetClipboard(&clip);
  // With this option the HTML block is read in preference to the text block, which would paste
  // "wrong".
  h.doc->ClipboardOptions = wpcoPasteHTMLWhenAvailable;
  clip.SetBlocks(
      {{kMimeHtml, "<html><body><p>Hi <b>there</b></p></body></html>"}, {kMimeText, "wrong"}});
  ASSERT_TRUE(h.doc->PasteFromClipboard()) << h.doc->LastError;
  EXPECT_EQ(h.Text(), U"Hi there");
  // Offset 4 is the "h" of "there", inside the bold run.
  EXPECT_TRUE(h.P(0)->Attr(4).Has(afsBold));
  // Without fragment markers, only the part from <HTML> to </HTML> is read.
  h.Set({U""});
  clip.SetBlocks(
      {{kMimeHtml, "Version:0.9\r\nStartHTML:0000000105\r\n<HTML><BODY>in</BODY></HTML>out"}});
  ASSERT_TRUE(h.doc->PasteFromClipboard()) << h.doc->LastError;
  // The text "out" lies after the closing tag and is left out.
  EXPECT_EQ(h.Text(), U"in");
  // Marked fragments: only what lies between the markers.
  h.Set({U""});
  clip.SetBlocks({{kMimeHtml,
                   "<html><body>before<!--StartFragment--><i>frag</i><!--EndFragment-->after"
                   "</body></html>"}});
  ASSERT_TRUE(h.doc->PasteFromClipboard()) << h.doc->LastError;
  EXPECT_EQ(h.Text(), U"frag");
  EXPECT_TRUE(h.P(0)->Attr(0).Has(afsItalic));
}

TEST(Clipboard, HtmlPasteKeepsTheCssOfTheHeadAndTheSpans) {
  // A browser's clipboard page: the style sheet stands in the head, outside the
  // marked fragment.
  EditDoc h({U""});
  TWPMemoryClipboard clip;
  h.doc->SetClipboard(&clip);
  h.doc->ClipboardOptions = wpcoPasteHTMLWhenAvailable;
  // Class k is defined only in the head's style sheet, yet the span using it turns bold; the
  // inline style of the second span gives italic and size 18.
  clip.SetBlocks({{kMimeHtml,
                   "<html><head><style>.k{font-weight:700}</style></head><body>"
                   "<!--StartFragment--><p><span class=k>bold</span> "
                   "<span style=\"font-style:italic;font-size:18pt\">it</span></p>"
                   "<!--EndFragment--></body></html>"}});
  ASSERT_TRUE(h.doc->PasteFromClipboard()) << h.doc->LastError;
  EXPECT_EQ(h.Text(), U"bold it");
  EXPECT_TRUE(h.P(0)->Attr(0).Has(afsBold));
  // Offset 5 is the "i" of "it": italic and 18 but not bold, as the class applies only to the
  // first span.
  EXPECT_FALSE(h.P(0)->Attr(5).Has(afsBold));
  EXPECT_TRUE(h.P(0)->Attr(5).Has(afsItalic));
  EXPECT_EQ(h.P(0)->Attr(5).Size, 18);
}

TEST(Clipboard, CutAndPasteIntoACell) {
  EditDoc d({U"ab", U"cd"});
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  d.doc->SelectAll();
  ASSERT_TRUE(d.doc->CutToClipboard());
  // Cutting everything empties the document while the clipboard keeps "ab", the paragraph end and
  // "cd".
  EXPECT_EQ(d.Text(), U"");
  ASSERT_TRUE(d.doc->InsertTable(2, 1));
  TParagraph* cell = d.FirstCell();
  ASSERT_NE(cell, nullptr);
  const int32_t count = d.doc->Body().Count();
  d.doc->SetCaret(cell, 0);
  ASSERT_TRUE(d.doc->PasteFromClipboard());
  EXPECT_EQ(d.doc->Body().Count(), count);  // the cell keeps one paragraph
  // The paragraph end of the clip becomes a line feed inside the cell.
  EXPECT_EQ(d.doc->Cursor.Par->Text(), U"ab\ncd");
}

TEST(Clipboard, RefusalsAndBadData) {
  EditDoc d({U"keep"});
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  std::string error;
  d.doc->OnError = [&](const std::string& e) { error = e; };
  // RTF whose final braces are missing is closed as a file's would be.
  clip.SetBlocks({{kMimeRtf, "{\\rtf1\\ansi {\\b bold"}});
  d.At(0, 2);
  EXPECT_TRUE(d.doc->PasteFromClipboard());
  // The unclosed RTF still pastes "bold" at offset 2 of "keep".
  EXPECT_EQ(d.Text(), U"keboldep");
  // An unknown reader class.
  EXPECT_FALSE(d.doc->PasteData("x", "TNoSuchReader"));
  // OnError receives "Wrong Arguments!" followed by the reader class name.
  EXPECT_EQ(error, "Wrong Arguments!TNoSuchReader");
  // Data ends at its first zero byte.
  clip.SetBlocks({{kMimeText, std::string("ab\0cd", 5)}});
  ASSERT_TRUE(d.doc->PasteFromClipboard());
  // Only "ab", before the zero byte, is pasted at the caret left after "bold", offset 6.
  EXPECT_EQ(d.Text(), U"keboldabep");
  // A read-only editor refuses pastes and cuts.
  d.doc->ReadOnly = true;
  EXPECT_FALSE(d.doc->PasteFromClipboard());
  d.doc->SelectAll();
  EXPECT_FALSE(d.doc->CutToClipboard());
  EXPECT_EQ(d.Text(), U"keboldabep");
}

TEST(Clipboard, FailedPasteIsTakenBack) {
  EditDoc d({U"one", U"two"});
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  clip.SetBlocks({{kMimeText, "a\nb\nc"}});
  d.At(0, 1);
  const std::string before = d.Rtf();
  d.doc->OnEditStep = [](const char* s) {
    // OnEditStep is called with the name of each edit step; throwing at "paste" makes the paste
    // fail.
    if (std::string(s) == "paste") throw std::runtime_error("disk on fire");
  };
  EXPECT_FALSE(d.doc->PasteFromClipboard());
  // The exception's message ends in LastError, and the RTF and the caret are as before the paste.
  EXPECT_EQ(d.doc->LastError, "disk on fire");
  EXPECT_EQ(d.Rtf(), before);
  EXPECT_EQ(d.Pos(), std::make_pair(0, 1));
  EXPECT_TRUE(d.doc->CheckInvariants());
}

}  // namespace
}  // namespace lumaro::test

#include "model/WPEmObj.h"
#include "platform/WPPicturePng.h"

namespace lumaro::test {
namespace {

TEST(Clipboard, PicturesArePastedScaledIntoTheTextArea) {
  EditDoc d({U"ab"});  // text area 1000 twips wide
  TWPMemoryClipboard clip;
  d.doc->SetClipboard(&clip);
  clip.SetBlocks({{"image/png", TestPng(200, 100)}});
  d.At(0, 1);
  ASSERT_TRUE(d.doc->PasteFromClipboard()) << d.doc->LastError;
  ASSERT_TRUE(d.P(0)->Attr(1).Has(afsIsObject));
  // The object character's Tag is the id under which ObjectRefs keeps the picture's reference.
  const TTextObj* ref = d.doc->ObjectRefs.Ref(d.P(0)->Attr(1).Tag);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->WidthTW, 1000);  // 3000 twips at 96 dpi, scaled down
  // The ratio is kept: 100 pixels are 1500 twips at 96 dpi, and a third of that is 500.
  EXPECT_EQ(ref->HeightTW, 500);
  // Bytes that are no picture are refused.
  clip.SetBlocks({{"image/png", "not a png"}});
  EXPECT_FALSE(d.doc->PasteFromClipboard());
  EXPECT_FALSE(d.doc->LastError.empty());
  // The refused paste leaves "a", the picture and "b".
  EXPECT_EQ(d.P(0)->Length(), 3);
}

}  // namespace
}  // namespace lumaro::test
