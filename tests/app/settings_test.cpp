// The settings file's sections, keys and defaults; recent files; placement.
#include "app/Settings.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace lumaro {
namespace {

TEST(Settings, DefaultsWhenAbsentAndRoundTrip) {
  auto dir = test::ScratchDir();
  // No settings file exists yet, so every getter returns its default.
  TLumaroSettings s{TWPIniFile(dir / "lumaro.ini")};
  EXPECT_EQ(s.Editor(), TEditorSettings{});
  EXPECT_EQ(s.Pdf(), TPdfSettings{});
  EXPECT_EQ(s.MaxMRU(), 5);
  EXPECT_EQ(s.MenuStyle(), 1);
  // With the key absent, ShowGaugeAtPDF returns the default passed to it.
  EXPECT_TRUE(s.ShowGaugeAtPDF(true));
  EXPECT_FALSE(s.ShowGaugeAtPDF(false));
  EXPECT_EQ(s.NewVersionOption(), 2);

  TEditorSettings e;
  e.DefaultFontName = "Times New Roman";
  e.DefaultFontSize = 14;
  e.DefaultFontColor = 0x0000FF;
  e.GrayLines = false;
  e.Indent = 1.5;
  e.Scrollbars = 2;
  s.SetEditor(e);
  EXPECT_EQ(s.Editor(), e);
  std::string text = test::ReadFile(dir / "lumaro.ini");
  EXPECT_NE(text.find("Gray lines=0"), std::string::npos) << text;
  // Colours are written by name. 0x0000FF is written as clRed, so the low byte holds red.
  EXPECT_NE(text.find("DefaultFontColor=clRed"), std::string::npos) << text;
  EXPECT_EQ(e.IndentTwips(), 850);
}

TEST(Settings, BadValuesFallBackWithoutSkippingLaterKeys) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "lumaro.ini",
                  "[Editor]\nIndent=1,5\nGray lines=0\nDefaultFontSize=abc\nScrollbars=9\n"
                  "DefaultFontColor=$000000FF\n[Common]\nMaxMRU=99\n");
  // Each bad value falls back on its own: "1,5" to 1.0, "abc" to 11, 9 scrollbars to 0, and MaxMRU
  // 99 is cut to 32.
  TLumaroSettings s{TWPIniFile(dir / "lumaro.ini")};
  TEditorSettings e = s.Editor();
  EXPECT_EQ(e.Indent, 1.0);
  EXPECT_FALSE(e.GrayLines) << "keys after a bad float are still read";
  EXPECT_EQ(e.DefaultFontSize, 11);
  EXPECT_EQ(e.Scrollbars, 0);
  EXPECT_EQ(e.DefaultFontColor, 0x0000FFu) << "$000000FF is red";
  EXPECT_EQ(s.MaxMRU(), 32);
}

TEST(Settings, PasswordsAreNeverStored) {
  auto dir = test::ScratchDir();
  test::WriteFile(dir / "lumaro.ini", "[PDF]\nOwnerPW=secret\nUserPW=also\n");
  TLumaroSettings s{TWPIniFile(dir / "lumaro.ini")};
  // Writing the PDF section removes password keys already in the file.
  s.SetPdf(TPdfSettings{});
  std::string text = test::ReadFile(dir / "lumaro.ini");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("PW="), std::string::npos);
}

TEST(Settings, RecentFilesKeepSixteenAcrossRestarts) {
  auto dir = test::ScratchDir();
  TLumaroSettings s{TWPIniFile(dir / "lumaro.ini")};
  TRecentFiles mru(20);
  // A list of 20 keeps the newest 20 of 25 names. Adding f10 again moves it to the front without a
  // duplicate, so f24 comes second.
  for (int i = 0; i < 25; ++i) mru.Add("/docs/f" + std::to_string(i) + ".rtf");
  mru.Add("/docs/f10.rtf");
  ASSERT_EQ(mru.Items().size(), 20u);
  EXPECT_EQ(mru.Items()[0], "/docs/f10.rtf");
  EXPECT_EQ(mru.Items()[1], "/docs/f24.rtf");
  s.SetRecentFiles(mru.Items());
  auto back = s.RecentFiles();
  // The settings file keeps 16 names, and a list of 5 takes the first 5 of them.
  ASSERT_EQ(back.size(), 16u);
  EXPECT_EQ(back[0], "/docs/f10.rtf");
  TRecentFiles again(5);
  again.Assign(back);
  EXPECT_EQ(again.Items().size(), 5u);
  EXPECT_EQ(again.Items()[0], "/docs/f10.rtf");
}

TEST(Settings, FormStateParsing) {
  // Right and Bottom come from the last two fields. A first field other than 200, six or eight
  // fields, or a non-number is refused.
  auto s = TFormState::Parse("200,0,1,10,20,810,620");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Right, 810);
  EXPECT_EQ(TFormState::Parse(s->ToString())->Bottom, 620);
  for (const char* bad : {"", "100,0,1,10,20,810,620", "200,0,1,10,20,810", "200,0,1,x,20,810,620",
                          "200,0,1,10,20,810,620,5"})
    EXPECT_FALSE(TFormState::Parse(bad)) << bad;
  TFormState f = *s;
  // FitInto pulls the form inside 800 by 600: Right drops from 810 to 800, Left ends at 0, and
  // Bottom drops from 620 to 600.
  f.FitInto(800, 600);
  EXPECT_EQ(f.Right, 800);
  EXPECT_EQ(f.Left, 0);
  EXPECT_EQ(f.Bottom, 600);
}

}  // namespace
}  // namespace lumaro
