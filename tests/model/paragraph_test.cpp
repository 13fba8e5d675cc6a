// The paragraph store on its own: text, attribute indexes and line ranges checked
// against a plain string and vector through random edits, and reads outside the text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/WPParagraph.h"

namespace lumaro {
namespace {

TEST(Paragraph, ReadsOutsideTheTextAreNeutral) {
  TParagraph p;
  TAttr end;
  end.Size = 13;
  p.SetEndAttr(end);
  TAttr bold;
  bold.Style = afsBold;
  p.Insert(0, U"ab", InternAttr(bold));
  for (int32_t i : {-1, 2, 3, 1 << 30, -(1 << 30)}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.Char(i), U'\0');
    EXPECT_EQ(p.AttrIndex(i), p.EndAttrIndex()) << "the end mark's attribute";
    EXPECT_EQ(p.Attr(i).Size, 13);
  }
  EXPECT_EQ(p.Char(1), U'b');
  EXPECT_EQ(p.Attr(1).Style, afsBold);
  const TParagraph& cp = p;
  for (int32_t i : {-1, 1, 99}) {
    EXPECT_EQ(cp.Line(i).Len, 0);
    EXPECT_EQ(p.Line(i).Len, 0);
  }
  // A write through an out-of-range line reaches no real line.
  p.Line(5).Len = 99;
  EXPECT_EQ(p.Line(0).Len, 2);
  EXPECT_EQ(p.Line(5).Len, 0);
  EXPECT_TRUE(p.CheckInvariants());
}

// Random inserts, erases, overwrites and attribute ranges against a plain model; the
// lines are split at random points in between, as the formatter would, and must keep
// covering the text.
TEST(Paragraph, RandomEditsMatchAPlainModel) {
  std::mt19937 rng(22);
  auto rnd = [&](int32_t n) {
    return n <= 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
  };
  TParagraph p;
  std::u32string text;
  std::vector<uint32_t> attrs;
  for (int step = 0; step < 5000; ++step) {
    const int32_t n = static_cast<int32_t>(text.size());
    switch (rnd(6)) {
      case 0:
      case 1: {
        const int32_t at = rnd(n + 1);
        std::u32string chars(static_cast<size_t>(1 + rnd(6)),
                             static_cast<char32_t>(U'a' + rnd(26)));
        const uint32_t a = static_cast<uint32_t>(rnd(3));
        p.Insert(at, chars, a);
        text.insert(static_cast<size_t>(at), chars);
        attrs.insert(attrs.begin() + at, chars.size(), a);
        break;
      }
      case 2: {
        const int32_t at = rnd(n + 1), count = rnd(8);
        p.Erase(at, count);
        const int32_t k = std::min(count, n - at);
        text.erase(static_cast<size_t>(at), static_cast<size_t>(k));
        attrs.erase(attrs.begin() + at, attrs.begin() + at + k);
        break;
      }
      case 3: {
        const int32_t at = rnd(n + 2) - 1;
        p.ReplaceChar(at, U'#', 2);
        if (at >= 0 && at < n) {
          text[static_cast<size_t>(at)] = U'#';
          attrs[static_cast<size_t>(at)] = 2;
        }
        break;
      }
      case 4: {
        const int32_t from = rnd(n + 1), count = rnd(10);
        p.SetAttrRange(from, count, 1);
        for (int32_t i = from; i < std::min(n, from + count); ++i)
          attrs[static_cast<size_t>(i)] = 1;
        break;
      }
      default: {
        // Lines as a formatter would set them: consecutive ranges covering the text.
        std::vector<TLine> lines;
        int32_t at = 0;
        do {
          TLine l;
          l.Start = at;
          l.Len = std::min(n - at, 1 + rnd(12));
          at += l.Len;
          lines.push_back(l);
        } while (at < n);
        p.SetLines(std::move(lines));
        break;
      }
    }
    std::string why;
    ASSERT_TRUE(p.CheckInvariants(&why)) << why << " after step " << step;
    ASSERT_EQ(p.Text(), text) << "after step " << step;
    ASSERT_EQ(std::vector<uint32_t>(p.AttrIndexes(), p.AttrIndexes() + p.Length()), attrs);
    const int32_t len = p.Length();
    const int32_t probe = rnd(len + 4) - 2;
    const bool inside = probe >= 0 && probe < len;
    ASSERT_EQ(p.Char(probe), inside ? text[static_cast<size_t>(probe)] : U'\0');
    ASSERT_EQ(p.AttrIndex(probe), inside ? attrs[static_cast<size_t>(probe)] : p.EndAttrIndex());
    const int32_t line = p.LineOfOffset(std::clamp(probe, 0, len));
    ASSERT_GE(line, 0);
    ASSERT_LT(line, p.LineCount());
  }
}

}  // namespace
}  // namespace lumaro
