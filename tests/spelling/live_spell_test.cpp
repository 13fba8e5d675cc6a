// Live spelling marks on an editing engine with a word list standing in for
// the checker: the word walk, marks set while formatting and in idle slices,
// the word being typed, occurrences, and that marks are no edit.
#include <gtest/gtest.h>

#include <set>

#include "editing/EditTestDoc.h"
#include "model/WPDocumentUndo.h"
#include "spelling/WPLiveSpell.h"

namespace lumaro {
namespace {

using test::EditDoc;

std::vector<std::u32string> Words(const TParagraph& par) {
  std::vector<std::u32string> out;
  ForEachSpellWord(par, [&](TWPWordSpan w) {
    out.emplace_back(par.Text(w.Start, w.End - w.Start));
    return true;
  });
  return out;
}

// The words of `par` marked misspelled.
std::vector<std::u32string> Marked(const TParagraph& par) {
  std::vector<std::u32string> out;
  ForEachSpellWord(par, [&](TWPWordSpan w) {
    if (par.Attr(w.Start).Has(afsMisSpelled)) out.emplace_back(par.Text(w.Start, w.End - w.Start));
    return true;
  });
  return out;
}

struct LiveDoc {
  std::set<std::u32string> known{U"the", U"cat", U"sat", U"on", U"mat", U"don't"};
  EditDoc d;
  int checks = 0;
  TWPLiveSpelling live{*d.doc, [this](std::u32string_view w) {
                         ++checks;
                         return known.count(std::u32string(w)) > 0;
                       }};
  explicit LiveDoc(std::vector<std::u32string> pars) : d(std::move(pars), 100000) {}
};

TEST(SpellWords, WordsAddressesApostrophesAndHiddenText) {
  EditDoc d({U"Don't 'quote' x2 see www.example.com or mail@example.org, https://a.b/c then",
             U"wo#rd café—naïve"});
  d.P(1)->SetAttrRange(2, 1, InternAttr(EditDoc::Attr(afsHidden)));
  EXPECT_EQ(Words(*d.P(0)),
            (std::vector<std::u32string>{U"Don't", U"quote", U"x2", U"see", U"or", U"then"}));
  EXPECT_EQ(Words(*d.P(1)), (std::vector<std::u32string>{U"wo", U"rd", U"café", U"naïve"}));
}

TEST(LiveSpelling, MarksOnStartAndWhileFormattingWithoutAnEdit) {
  LiveDoc t({U"the catt sat", U"on teh mat"});
  t.d.doc->Modified = false;
  t.live.Start(true);
  EXPECT_EQ(Marked(*t.d.P(0)), std::vector<std::u32string>{U"catt"});
  EXPECT_EQ(Marked(*t.d.P(1)), std::vector<std::u32string>{U"teh"});
  EXPECT_FALSE(t.d.doc->Modified);
  EXPECT_FALSE(t.d.doc->CanUndo());
  // Marks change no width: the paragraphs stay laid out, so the painter (which
  // stops at a paragraph waiting for layout) still draws them.
  EXPECT_FALSE(t.d.P(0)->Flags & pfReformat);
  EXPECT_FALSE(t.d.P(1)->Flags & pfReformat);
  // Checked words are not checked again.
  const int before = t.checks;
  t.d.doc->FormatParagraph(t.d.P(0));
  EXPECT_EQ(t.checks, before);
}

TEST(LiveSpelling, TheWordBeingTypedWaitsUntilTheCaretLeaves) {
  LiveDoc t({U""});
  t.live.Start();
  t.d.doc->InputString(U"the caat");
  EXPECT_TRUE(Marked(*t.d.P(0)).empty());  // "caat" is still being typed
  t.d.doc->InputString(U" ");
  EXPECT_EQ(Marked(*t.d.P(0)), std::vector<std::u32string>{U"caat"});
  t.d.doc->InputString(U"sa");
  t.d.doc->Move(TWPMove::DocStart);
  EXPECT_TRUE(t.live.CaretMoved());  // "sa" checked now
  EXPECT_EQ(Marked(*t.d.P(0)), (std::vector<std::u32string>{U"caat", U"sa"}));
  // Correcting the word in its middle checks it again at once.
  t.d.doc->SetCaret(t.d.P(0), 6);
  t.d.doc->InputString(U"\b");
  EXPECT_EQ(Marked(*t.d.P(0)), std::vector<std::u32string>{U"sa"});
}

TEST(LiveSpelling, IdleSlicesCheckTheRestAndStopClearsTheMarks) {
  std::vector<std::u32string> pars(300, U"the mat");
  pars.back() = U"the matt";
  LiveDoc t(pars);
  t.live.Start();
  while (t.live.CheckIdle(1000)) {
  }
  EXPECT_EQ(Marked(*t.d.P(299)), std::vector<std::u32string>{U"matt"});
  t.live.Stop();
  EXPECT_TRUE(Marked(*t.d.P(299)).empty());
  EXPECT_TRUE(t.d.P(299)->Attr(5).Has(afsWasChecked));
  EXPECT_EQ(t.d.doc->OnParagraphFormatted, nullptr);
}

TEST(LiveSpelling, OccurrencesWholeWordsWithoutRegardToCase) {
  LiveDoc t({U"Zorp zorp; zorpish ZORP.", U"zorp"});
  t.live.Start(true);
  ASSERT_EQ(Marked(*t.d.P(0)).size(), 4u);
  t.live.UpdateOccurrences(U"zorp", true);
  EXPECT_EQ(Marked(*t.d.P(0)), std::vector<std::u32string>{U"zorpish"});
  EXPECT_TRUE(Marked(*t.d.P(1)).empty());
  EXPECT_TRUE(t.d.P(1)->Attr(0).Has(afsWasChecked));
  // Not checked: cleared, so that live spelling looks at them again.
  t.live.UpdateOccurrences(U"zorpish", false);
  EXPECT_FALSE(t.d.P(0)->Attr(12).Has(afsMisSpelled | afsWasChecked));
  t.known.insert(U"zorpish");
  t.known.insert(U"zorp");
  while (t.live.CheckIdle(1000)) {
  }
  EXPECT_TRUE(t.d.P(0)->Attr(12).Has(afsWasChecked));
  EXPECT_TRUE(Marked(*t.d.P(0)).empty());
}

}  // namespace
}  // namespace lumaro
