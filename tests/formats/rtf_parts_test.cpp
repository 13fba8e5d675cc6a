// The parts the RTF reader is built from: tokenizer, keyword table, row
// definitions and field instructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/WPRtfField.h"
#include "formats/WPRtfKeywords.h"
#include "formats/WPRtfRowDef.h"
#include "formats/WPRtfTokenizer.h"
#include "platform/WPStream.h"

namespace lumaro {
namespace {

// The tokens of `rtf` as short strings: "{", "}", "w:name=param", "s:c", "x:hh", "t:text".
std::vector<std::string> Tokens(const std::string& rtf) {
  TWPSpanStream in(rtf);
  TWPRtfTokenizer tok(in);
  std::vector<std::string> out;
  TWPRtfToken t;
  for (tok.Next(t); t.kind != TWPRtfToken::kEnd; tok.Next(t)) {
    switch (t.kind) {
      case TWPRtfToken::kGroupOpen:
        out.push_back("{");
        break;
      case TWPRtfToken::kGroupClose:
        out.push_back("}");
        break;
      case TWPRtfToken::kWord:
        out.push_back("w:" + std::string(t.word) +
                      (t.hasParam ? "=" + std::to_string(t.param) : ""));
        break;
      case TWPRtfToken::kSymbol:
        out.push_back(std::string("s:") + (t.symbol == '\n' ? "LF" : std::string(1, t.symbol)));
        break;
      case TWPRtfToken::kHex:
        out.push_back("x:" + std::to_string(t.byte));
        break;
      case TWPRtfToken::kText:
        out.push_back("t:" + std::string(t.text));
        break;
      case TWPRtfToken::kNul:
        out.push_back("NUL");
        break;
      case TWPRtfToken::kTab:
        out.push_back("TAB");
        break;
      case TWPRtfToken::kBadHex:
        out.push_back("BADHEX");
        return out;
      default:
        break;
    }
  }
  return out;
}

TEST(RtfTokenizer, CutsBracesWordsParametersSymbolsHexAndText) {
  struct Case {
    std::string in;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"{\\b1 bold}", {"{", "w:b=1", "t:bold", "}"}},
      {"\\li-720\\fi", {"w:li=-720", "w:fi"}},
      {"\\u8364?", {"w:u=8364", "t:?"}},
      {"\\b-x", {"w:b", "t:x"}},  // a "-" without digits is dropped
      {"\\'e9\\'FF", {"x:233", "x:255"}},
      {"\\{\\}\\\\\\~\\*", {"s:{", "s:}", "s:\\", "s:~", "s:*"}},
      {"a\r\nb\tc", {"t:a", "t:b", "TAB", "t:c"}},  // line ends are no text; a TAB is a tab
      {"\\\r\n\\\n", {"s:LF", "s:LF"}},             // a backslash before a line end is \par
      {"\\par\\par x", {"w:par", "w:par", "t:x"}},
      {std::string("a\0b", 3), {"t:a", "NUL", "t:b"}},
      {"\\'4g", {"BADHEX"}},
      {"\\fs99999999999999999999999", {"w:fs=" + std::to_string(TWPRtfTokenizer::kMaxParam)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.in), c.tokens) << c.in;
}

TEST(RtfTokenizer, OverlongWordsMatchNothing) {
  const std::string word(40, 'b');
  EXPECT_EQ(Tokens("\\" + word + "1 x"), (std::vector<std::string>{"w:=1", "t:x"}));
}

TEST(RtfTokenizer, RawBytesAreReadOnlyAsFarAsTheyExist) {
  // \bin with a huge count reserves nothing: memory grows with what is read.
  std::string rtf = "\\bin999999999999 abc";
  TWPSpanStream in(rtf);
  TWPRtfTokenizer tok(in);
  TWPRtfToken t;
  tok.Next(t);
  ASSERT_EQ(t.kind, TWPRtfToken::kWord);
  std::string data;
  EXPECT_EQ(tok.ReadRaw(t.param, &data, 1u << 20), 3);
  EXPECT_EQ(data, "abc");
  EXPECT_LT(data.capacity(), 4096u);
}

TEST(RtfTokenizer, TellsWhatFollowsTheDocument) {
  using R = TWPRtfTokenizer::TRest;
  struct Case {
    std::string rest;
    R expect;
  };
  const Case cases[] = {{"", R::kBlank},
                        {" \r\n", R::kBlank},
                        {std::string("\0", 1), R::kBlank},
                        {"more", R::kOther},
                        {"{\\rtf1 x}", R::kOther},
                        {"\\} text", R::kOther},
                        {"\\par }", R::kDocument},
                        {"{a}}", R::kDocument},
                        {"}b}", R::kDocument},  // text after a surplus brace
                        {"\n}\n", R::kStrayBraces},
                        {"} } }", R::kStrayBraces}};
  for (const Case& c : cases) {
    std::string rtf = "{x}" + c.rest;
    TWPSpanStream in(rtf);
    TWPRtfTokenizer tok(in);
    TWPRtfToken t;
    for (int i = 0; i < 3; ++i) tok.Next(t);
    EXPECT_EQ(tok.RestAfterDocument(), c.expect) << c.rest;
    tok.Next(t);  // the position is kept
    if (!c.rest.empty() && c.expect != R::kBlank) EXPECT_NE(t.kind, TWPRtfToken::kEnd) << c.rest;
  }
}

TEST(RtfKeywords, FirstEntryWinsAndWordsAreCaseSensitive) {
  const TWPRtfKeyword* k = FindRtfKeyword("ldblquote");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->Kind, TWPRtfKwKind::kChar);
  EXPECT_EQ(k->Action, 0x201C);
  ASSERT_TRUE(FindRtfKeyword("pict"));
  EXPECT_EQ(FindRtfKeyword("pict")->Kind, TWPRtfKwKind::kDestination);
  ASSERT_TRUE(FindRtfKeyword("tab"));
  EXPECT_EQ(FindRtfKeyword("tab")->Kind, TWPRtfKwKind::kChar);
  EXPECT_EQ(FindRtfKeyword("PAR"), nullptr);
  EXPECT_EQ(FindRtfKeyword("nosuchword"), nullptr);
  EXPECT_EQ(FindRtfKeyword("ql")->Forced, true);
}

TEST(RtfRowDef, SharesFollowTheEdges) {
  TWPRtfRowDef row;
  row.AddEdge(2000);
  row.AddEdge(4000);
  // 255 x 2000 / 4000 = 127.5 rounds to 128; the second takes the rest.
  EXPECT_EQ(row.Share(0, 0, 0), 128);
  EXPECT_EQ(row.Share(1, 128, 0), 127);
  EXPECT_EQ(row.Share(2, 255, 0), 10) << "a cell beyond the edges";
  // \clmrg adds the cell's width to the cell before it.
  TWPRtfRowDef merged;
  merged.AddEdge(1000);
  merged.MergeNext();
  merged.AddEdge(3000);
  merged.AddEdge(4000);
  EXPECT_EQ(merged.CellCount(), 2);
  EXPECT_EQ(merged.Share(0, 0, 0), 191);
  // A row whose left edge equals its only edge divides by nothing.
  TWPRtfRowDef flat;
  flat.Left = 500;
  flat.AddEdge(500);
  EXPECT_EQ(flat.Share(0, 0, 0), 10);
  EXPECT_EQ(flat.Share(0, 0, -5), 10);
  // Edges left of 0 count from a row that starts there; more than 101 cells are dropped.
  TWPRtfRowDef many;
  many.Left = -108;
  for (int i = 0; i < 150; ++i) many.AddEdge(i == 0 ? -100 : i * 10);
  EXPECT_EQ(many.CellCount(), TWPRtfRowDef::kMaxCells);
  EXPECT_EQ(many.Cell(0)->Edge, -100);
  EXPECT_EQ(many.Share(0, 0, 1000), 2) << "8 of 1000 twips";
  // A share given as it is wins over the edge.
  TWPRtfRowDef given;
  given.Pending().Share = 7;
  given.AddEdge(4000);
  EXPECT_EQ(given.Share(0, 0, 0), 7);
}

TEST(RtfField, InstructionsParse) {
  TWPRtfFieldInstruction f = ParseFieldInstruction(U" HYPERLINK \"http://a.b/c d\" \\o \"tip\"");
  EXPECT_EQ(f.Kind, TWPRtfFieldKind::kHyperlink);
  EXPECT_EQ(f.Argument, U"http://a.b/c d");
  f = ParseFieldInstruction(U"HYPERLINK \\l \"top\"");
  EXPECT_EQ(f.Argument, U"#top");
  f = ParseFieldInstruction(U"HYPERLINK \"C:\\\\dir\\\\x \\\"q\\\"\"");
  EXPECT_EQ(f.Argument, U"C:\\dir\\x \"q\"");
  f = ParseFieldInstruction(U"MERGEFIELD \"First Name\" \\* MERGEFORMAT");
  EXPECT_EQ(f.Kind, TWPRtfFieldKind::kMergeField);
  EXPECT_EQ(f.Argument, U"First Name");
  f = ParseFieldInstruction(U"SYMBOL 183 \\f \"Symbol\" \\s 12");
  EXPECT_EQ(f.Kind, TWPRtfFieldKind::kSymbol);
  EXPECT_EQ(f.SymbolCode, 183);
  EXPECT_EQ(f.SymbolFont, U"Symbol");
  EXPECT_EQ(f.SymbolSize, 12);
  f = ParseFieldInstruction(U"INCLUDEPICTURE \"C:\\\\pics\\\\a.png\" \\d");
  EXPECT_EQ(f.Kind, TWPRtfFieldKind::kIncludePicture);
  EXPECT_EQ(f.Argument, U"C:\\pics\\a.png");
  f = ParseFieldInstruction(U"DATE \\@ \"dd.MM.yyyy\"");
  EXPECT_EQ(f.Kind, TWPRtfFieldKind::kText);
  EXPECT_EQ(f.Name, U"DATE");
  EXPECT_EQ(f.Mask, U"dd.MM.yyyy");
  EXPECT_EQ(ParseFieldInstruction(U"PRIVATE stuff").Kind, TWPRtfFieldKind::kPrivate);
  EXPECT_EQ(ParseFieldInstruction(U"   ").Kind, TWPRtfFieldKind::kNone);
  // What the writer quotes reads back as it was.
  const std::u32string odd = U"a \"b\" \\c";
  EXPECT_EQ(ParseFieldInstruction(U"HYPERLINK " + QuoteFieldArgument(odd, true)).Argument, odd);
}

}  // namespace
}  // namespace lumaro
