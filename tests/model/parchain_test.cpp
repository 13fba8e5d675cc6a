// The paragraph chain on its own: numbering, neighbours and the position index, checked
// against a plain vector through thousands of random inserts, removals and joins.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/WPParChain.h"

namespace lumaro {
namespace {

std::unique_ptr<TParagraph> Par(int32_t id, int32_t length) {
  auto p = std::make_unique<TParagraph>();
  p->Id = id;
  p->Insert(0, std::u32string(static_cast<size_t>(length), U'x'), uint32_t{0});
  return p;
}

// Compares the chain with the oracle: order, numbers, neighbours, positions.
void ExpectSame(const TWPParagraphChain& chain, const std::vector<TParagraph*>& oracle) {
  std::string why;
  ASSERT_TRUE(chain.CheckInvariants(&why)) << why;
  ASSERT_EQ(chain.Count(), static_cast<int32_t>(oracle.size()));
  int64_t pos = 0;
  const TParagraph* prev = nullptr;
  for (size_t i = 0; i < oracle.size(); ++i) {
    const int32_t seq = static_cast<int32_t>(i);
    TParagraph* p = oracle[i];
    ASSERT_EQ(chain.At(seq), p) << "At " << seq;
    ASSERT_EQ(p->SeqNr, seq);
    ASSERT_EQ(p->Prev(), prev);
    if (prev) ASSERT_EQ(prev->Next(), p);
    ASSERT_EQ(chain.StartOf(seq), pos);
    int32_t offset = -1;
    ASSERT_EQ(chain.FindPosition(pos + p->Length(), offset), p)
        << "the paragraph end belongs to it";
    ASSERT_EQ(offset, p->Length());
    pos += p->Length() + 1;
    prev = p;
  }
  if (prev) EXPECT_EQ(prev->Next(), nullptr);
  EXPECT_EQ(chain.TotalLength(), pos);
  EXPECT_EQ(chain.First(), oracle.empty() ? nullptr : oracle.front());
  EXPECT_EQ(chain.Last(), oracle.empty() ? nullptr : oracle.back());
}

TEST(ParagraphChain, EmptyChainAnswersSafely) {
  TWPParagraphChain chain;
  int32_t offset = 7;
  EXPECT_EQ(chain.At(0), nullptr);
  EXPECT_EQ(chain.At(-1), nullptr);
  EXPECT_EQ(chain.First(), nullptr);
  EXPECT_EQ(chain.FindPosition(5, offset), nullptr);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(chain.TotalLength(), 0);
  EXPECT_EQ(chain.Detach(nullptr), nullptr);
  chain.EraseRange(0, 5);
  EXPECT_EQ(chain.Count(), 0);
}

TEST(ParagraphChain, PositionsOutsideTheTextClamp) {
  TWPParagraphChain chain;
  TParagraph* a = chain.Append(Par(1, 3));
  TParagraph* b = chain.Append(Par(2, 2));
  int32_t offset = -1;
  EXPECT_EQ(chain.FindPosition(-5, offset), a);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(chain.FindPosition(4, offset), b)
      << "the start of the second is the first's length + 1";
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(chain.FindPosition(1000, offset), b);
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(chain.StartOf(-3), 0);
  EXPECT_EQ(chain.StartOf(99), chain.TotalLength());
}

TEST(ParagraphChain, DetachedParagraphKeepsAPlainNumber) {
  TWPParagraphChain chain;
  for (int i = 0; i < 5; ++i) chain.Append(Par(i, 1));
  std::unique_ptr<TParagraph> p = chain.Detach(chain.At(3));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Chain(), nullptr);
  EXPECT_EQ(p->SeqNr, 3);
  EXPECT_EQ(p->Next(), nullptr);
  EXPECT_EQ(chain.At(3)->Id, 4);
  TWPParagraphChain other;
  EXPECT_EQ(other.Detach(chain.At(0)), nullptr) << "a paragraph of another chain is refused";
}

// Thousands of random edits against a std::vector: inserts at random places and behind
// a paragraph, removals, joins (text moved into the previous paragraph, then the
// paragraph removed), range erases, length changes and appending a whole chain. The
// sizes cross the block limits many times, so splits and merges are exercised.
TEST(ParagraphChain, RandomEditsMatchAPlainVector) {
  std::mt19937 rng(20);
  TWPParagraphChain chain;
  std::vector<TParagraph*> oracle;
  int32_t nextId = 0;
  auto rnd = [&](int32_t n) {
    return n <= 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
  };
  for (int step = 0; step < 6000; ++step) {
    const int32_t n = static_cast<int32_t>(oracle.size());
    const int kind = rnd(n < 300 ? 6 : 10);  // grow first, then also shrink
    if (kind <= 1 || n == 0) {
      const int32_t at = rnd(n + 1);
      TParagraph* p = chain.InsertAt(at, Par(nextId++, rnd(20)));
      oracle.insert(oracle.begin() + at, p);
    } else if (kind == 2) {
      // A run of paragraphs typed one behind the other (Enter held down).
      const int32_t at = rnd(n);
      TParagraph* after = oracle[static_cast<size_t>(at)];
      const int run = 1 + rnd(700);
      for (int k = 0; k < run; ++k) {
        after = chain.InsertAfter(after, Par(nextId++, rnd(5)));
        oracle.insert(oracle.begin() + at + 1 + k, after);
      }
    } else if (kind == 3) {
      TParagraph* p = oracle[static_cast<size_t>(rnd(n))];
      p->Insert(rnd(p->Length() + 1), U"abc", uint32_t{0});
      if (p->Length() > 4) p->Erase(0, 2);
    } else if (kind == 4 && n > 1) {
      // Join: the paragraph's text goes to the end of the previous one.
      const int32_t at = 1 + rnd(n - 1);
      TParagraph* p = oracle[static_cast<size_t>(at)];
      TParagraph* prev = p->Prev();
      ASSERT_EQ(prev, oracle[static_cast<size_t>(at - 1)]);
      prev->Append(p->Text(), uint32_t{0});
      std::unique_ptr<TParagraph> gone = chain.Detach(p);
      ASSERT_EQ(gone.get(), p);
      oracle.erase(oracle.begin() + at);
    } else if (kind == 5) {
      const int32_t at = rnd(n);
      chain.Detach(oracle[static_cast<size_t>(at)]);
      oracle.erase(oracle.begin() + at);
    } else if (kind <= 7) {
      const int32_t from = rnd(n), count = rnd(std::min(n - from, 900) + 1);
      chain.EraseRange(from, count);
      oracle.erase(oracle.begin() + from, oracle.begin() + from + count);
    } else if (kind == 8) {
      TWPParagraphChain other;
      for (int k = 0; k < rnd(40); ++k) oracle.push_back(other.Append(Par(nextId++, rnd(9))));
      chain.TakeAll(other);
      EXPECT_TRUE(other.Empty());
    } else {
      const int32_t at = rnd(n);
      TParagraph* p = oracle[static_cast<size_t>(at)];
      p->Erase(0, p->Length());
    }
    if (step % 50 == 0 || oracle.size() < 20) ExpectSame(chain, oracle);
    if (HasFatalFailure()) FAIL() << "after step " << step;
  }
  ExpectSame(chain, oracle);
  chain.Clear();
  ExpectSame(chain, {});
}

}  // namespace
}  // namespace lumaro
