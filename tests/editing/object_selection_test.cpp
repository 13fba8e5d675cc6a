// A picture selected as an object: selecting it by reference and by a point,
// copying it (its own picture data for other programs, RTF for documents),
// cutting and deleting it with undo and redo, and what wpObjectDeletion
// allows.
#include <gtest/gtest.h>

#include <functional>

#include "editing/EditTestDoc.h"
#include "editing/WPClipboard.h"
#include "model/WPEmObj.h"
#include "model/WPTextObj.h"
#include "platform/WPPicture.h"

namespace lumaro::test {
namespace {

// "a", a picture, "b"; undo cleared. Answers the picture's reference id.
int32_t WithPicture(EditDoc& d, TWPMemoryClipboard& clip) {
  d.Set({U"ab", U"cd"});
  d.doc->SetClipboard(&clip);
  d.doc->EditOptions |= wpObjectSelecting | wpObjectDeletion;
  clip.SetBlocks({{"image/png", TestPng(20, 10)}});
  d.At(0, 1);
  if (!d.doc->PasteFromClipboard() || !d.P(0)->Attr(1).Has(afsIsObject)) return 0;
  d.doc->ReformatAll();
  d.doc->UndoLink().ClearUndo();
  return d.P(0)->Attr(1).Tag;
}

TEST(ObjectSelection, SelectsByReferenceAndPointAndCopiesThePicture) {
  EditDoc d;
  TWPMemoryClipboard clip;
  const int32_t id = WithPicture(d, clip);
  ASSERT_NE(id, 0);
  // By point: the picture's extent selects it, the text beside it does not.
  int32_t li = 0;
  while (li + 1 < d.P(0)->LineCount() && d.P(0)->Line(li).End() <= 1) ++li;
  const TLine& l = d.P(0)->Line(li);
  const int64_t y = l.Top + l.Height / 2;
  const int32_t x0 = d.doc->CharToX(d.P(0), li, 1 - l.Start);
  const int32_t x1 = d.doc->CharToX(d.P(0), li, 2 - l.Start);
  ASSERT_LT(x0, x1);
  EXPECT_EQ(d.doc->ObjectAt((x0 + x1) / 2, y), id);
  EXPECT_EQ(d.doc->ObjectAt(x1 + 50, y), 0);
  EXPECT_FALSE(d.doc->SelectObjectAt(x1 + 50, y));
  EXPECT_EQ(d.doc->SelectedObject(), 0);
  ASSERT_TRUE(d.doc->SelectObjectAt((x0 + x1) - 1, y));
  EXPECT_EQ(d.doc->SelectedObject(), id);
  EXPECT_EQ(d.doc->SelLength(), 1);
  // Moving the caret ends the object selection; no such reference selects nothing.
  d.doc->Move(TWPMove::CharRight);
  EXPECT_EQ(d.doc->SelectedObject(), 0);
  EXPECT_FALSE(d.doc->SelectTextObject(id + 100));
  EXPECT_FALSE(d.doc->HasSelection());

  ASSERT_TRUE(d.doc->SelectTextObject(id));
  ASSERT_TRUE(d.doc->CopyToClipboard());
  EXPECT_EQ(clip.Get("image/png").value_or(""), TestPng(20, 10));
  EXPECT_FALSE(clip.Get(kMimeText).has_value());
  EXPECT_FALSE(clip.Get(kMimeHtml).has_value());
  // Pasted into another document, it is a picture again (through the RTF).
  EditDoc other({U"xy"});
  other.doc->SetClipboard(&clip);
  other.At(0, 1);
  ASSERT_TRUE(other.doc->PasteFromClipboard()) << other.doc->LastError;
  ASSERT_EQ(other.P(0)->Length(), 3);
  ASSERT_TRUE(other.P(0)->Attr(1).Has(afsIsObject));
  const TTextObj* ref = other.doc->ObjectRefs.Ref(other.P(0)->Attr(1).Tag);
  ASSERT_TRUE(ref && ref->Obj);
  const auto* image = dynamic_cast<const TWPOImageObject*>(ref->Obj.get());
  ASSERT_NE(image, nullptr);
  TWPBytes bytes;
  ASSERT_TRUE(image->SaveData(bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), TestPng(20, 10));
}

TEST(ObjectSelection, DeletingCommandsRemoveTheObjectWithUndo) {
  struct Case {
    const char* name;
    std::function<void(EditDoc&)> act;
  };
  const Case cases[] = {
      {"Delete", [](EditDoc& d) { d.doc->InputString(U"\x7f"); }},
      {"Backspace", [](EditDoc& d) { d.doc->InputString(U"\b"); }},
      {"DeleteSelection", [](EditDoc& d) { d.doc->DeleteSelection(); }},
      {"Cut", [](EditDoc& d) { d.doc->CutToClipboard(); }},
      {"typing over it", [](EditDoc& d) { d.doc->InputString(U"x"); }},
  };
  for (const Case& c : cases) {
    for (bool allowed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (allowed ? "" : " without wpObjectDeletion"));
      EditDoc d;
      TWPMemoryClipboard clip;
      const int32_t id = WithPicture(d, clip);
      ASSERT_NE(id, 0);
      if (!allowed) d.doc->EditOptions &= ~wpObjectDeletion;
      clip.Clear();
      const std::string before = d.Rtf();
      ASSERT_TRUE(d.doc->SelectTextObject(id));
      c.act(d);
      const bool typed = std::string(c.name) == "typing over it";
      if (!allowed) {
        // The object stays; typed text goes in behind it.
        EXPECT_EQ(d.P(0)->Length(), typed ? 4 : 3);
        EXPECT_TRUE(d.P(0)->Attr(1).Has(afsIsObject));
        if (typed) EXPECT_EQ(d.P(0)->Char(2), U'x');
        EXPECT_TRUE(clip.Blocks().empty());
        continue;
      }
      EXPECT_EQ(std::u32string(d.P(0)->Text()), typed ? U"axb" : U"ab");
      EXPECT_EQ(d.doc->SelectedObject(), 0);
      EXPECT_EQ(clip.Get("image/png").has_value(), std::string(c.name) == "Cut");
      const std::string after = d.Rtf();
      d.doc->Undo();
      EXPECT_EQ(d.Rtf(), before);
      EXPECT_TRUE(d.P(0)->Attr(1).Has(afsIsObject));
      d.doc->Redo();
      EXPECT_EQ(d.Rtf(), after);
      EXPECT_TRUE(d.doc->CheckInvariants());
    }
  }
}

}  // namespace
}  // namespace lumaro::test
