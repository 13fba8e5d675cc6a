// Tests of the LibreOffice converter as a process: a stand-in `soffice` first on the PATH
// records what it was given and writes RTF the way the real one does, so the argument
// vector, the time limit, the private folder and insert versus replace are checked without
// LibreOffice; the real program is used when it is installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QStandardPaths>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ShellTestSupport.h"
#include "app/RichTextEditorHost.h"
#include "control/WPRich.h"
#include "model/WPRtfIO.h"
#include "platform/WPCodePage.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

// The stand-in: records its arguments one per line in args.log beside itself and the mode of
// the folder above --outdir in mode.log, then runs `action` (shell text; $out is the out
// folder, $base the input's name without its extension).
const char* kFakeHead = R"sh(#!/bin/sh
here=$(dirname "$0")
: > "$here/args.log"
for a in "$@"; do printf '%s\n' "$a" >> "$here/args.log"; done
out=""; prev=""
for a in "$@"; do [ "$prev" = "--outdir" ] && out="$a"; prev="$a"; done
stat -c %a "$(dirname "$out")" > "$here/mode.log"
eval last=\${$#}
base=$(basename -- "$last"); base=${base%.*}
)sh";

const char* kWritesRtf = R"(printf '{\\rtf1\\ansi converted text\\par}' > "$out/$base.rtf")";

// Puts a folder holding the stand-in first on the PATH for the life of the object.
class TFakeSoffice {
 public:
  TFakeSoffice(fs::path dir, const std::string& action) : dir_(std::move(dir)) {
    test::QtTestApp();
    fs::create_directories(dir_);
    WriteFile(dir_ / "soffice", std::string(kFakeHead) + action + "\n");
    fs::permissions(dir_ / "soffice", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~TFakeSoffice() { setenv("PATH", oldPath_.c_str(), 1); }

  std::vector<std::string> Args() const {
    std::vector<std::string> out;
    std::ifstream in(dir_ / "args.log");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::string Log(const char* name) const {
    return fs::exists(dir_ / name) ? ReadFile(dir_ / name) : std::string();
  }
  fs::path Dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string oldPath_;
};

// The value after `option` in the recorded arguments.
std::string After(const std::vector<std::string>& args, const std::string& option) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return {};
}

bool ProcessGone(const std::string& pid) {
  // Gone, or a zombie waiting for a parent that does not reap it.
  for (int i = 0; i < 100; ++i) {
    const fs::path stat = "/proc/" + pid + "/stat";
    if (!fs::exists(stat)) return true;
    const std::string text = ReadFile(stat);
    const size_t paren = text.rfind(')');
    if (paren != std::string::npos && text.substr(paren + 2, 1) == "Z") return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(ConverterProcess, ArgumentsReachTheProgramAsTheyAreAndTheFolderIsRemoved) {
  const fs::path dir = test::ScratchDir();
  TFakeSoffice fake(dir / "bin", kWritesRtf);
  // Blanks, quotes, a semicolon and a command substitution, none of which may be interpreted.
  const fs::path input = dir / "we \"said\"; $(touch pwned) 'x' `id`.doc";
  WriteFile(input, "a foreign document");
  TLibreOfficeConverters converters;
  const auto list = converters.ImportConverters();
  ASSERT_FALSE(list.empty());
  std::string rtf;
  QString message;
  ASSERT_TRUE(converters.ForeignToRtf(list[0], input, rtf, message)) << message.toStdString();
  EXPECT_EQ(rtf, "{\\rtf1\\ansi converted text\\par}");

  const std::vector<std::string> args = fake.Args();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), input.string());
  EXPECT_EQ(After(args, "--convert-to"), "rtf");
  EXPECT_NE(std::find(args.begin(), args.end(), "--headless"), args.end());
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  // The output and the profile live in one private folder that is gone afterwards.
  const fs::path out = After(args, "--outdir");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(fake.Log("mode.log"), "700\n");
  EXPECT_EQ(args[0], "-env:UserInstallation=file://" + (out.parent_path() / "profile").string());
  EXPECT_FALSE(fs::exists(out.parent_path()));
}

TEST(ConverterProcess, FailuresAreReportedAsFailedAndLeaveNothingBehind) {
  const fs::path dir = test::ScratchDir();
  const fs::path input = dir / "report.doc";
  WriteFile(input, "x");
  struct Case {
    const char* name;
    std::string action;
  } cases[] = {
      {"non-zero exit", std::string(kWritesRtf) + "\nexit 3"},
      {"no output file", "exit 0"},
      {"output that is not RTF", R"(printf 'PK zip bytes' > "$out/$base.rtf")"},
      {"killed by a signal", "kill -9 $$"},
      // Runs past the limit with a helper process of its own, as soffice does.
      {"time limit", R"(sleep 300 & echo $! > "$here/child.log"; wait)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    TFakeSoffice fake(dir / ("bin" + std::to_string(++n)), c.action);
    // Long enough for the fake converter on a busy machine; the slow one sleeps far longer.
    TLibreOfficeConverters converters({}, 3s);
    std::string rtf;
    QString message;
    EXPECT_FALSE(converters.ForeignToRtf(converters.ImportConverters()[0], input, rtf, message))
        << c.name;
    EXPECT_TRUE(rtf.empty()) << c.name;
    EXPECT_FALSE(message.isEmpty()) << c.name;
    const fs::path out = After(fake.Args(), "--outdir");
    ASSERT_FALSE(out.empty()) << c.name;
    EXPECT_FALSE(fs::exists(out.parent_path())) << c.name;
    if (std::string child = fake.Log("child.log"); !child.empty()) {
      child.erase(child.find_last_not_of('\n') + 1);
      EXPECT_TRUE(ProcessGone(child)) << c.name << ": helper " << child << " still runs";
    }
  }
}

TEST(ConverterProcess, TheShellInsertsOrReplacesAndFailsSilently) {
  test::TShellFixture f;
  TFakeSoffice fake(f.Dir / "bin", kWritesRtf);
  // Long enough for the fake converter on a busy machine; the slow one sleeps far longer.
  TLibreOfficeConverters converters({}, 3s);
  TfrmMain frame(f.Settings, f.Dialogs, converters, f.ConfigDir);
  WriteFile(f.Dir / "report.doc", "x");
  WriteFile(f.Dir / "other.odt", "x");
  auto text = [](TfrmChild* c) { return U32ToUtf8(c->Editor().Document().PlainText()); };

  // Open replaces: a new window with the converted text and the foreign file's name.
  f.Dialogs.OpenNames = {f.Path("report.doc")};
  frame.FileOpen();
  TfrmChild* opened = frame.ActiveChild();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Caption(), "report.doc");
  EXPECT_EQ(text(opened), "converted text\n");
  EXPECT_EQ(opened->Editor().FileName(), f.Dir / "report.doc");
  EXPECT_NE(f.Dialogs.OpenFilters.back().indexOf("*.docx"), -1);

  // Insert file goes in at the caret of a document that has text.
  frame.FileNew();
  TfrmChild* typed = frame.ActiveChild();
  auto& host = static_cast<TRichTextEditorHost&>(typed->Editor());
  host.Control().InputString(U"Before ");
  host.Control().FlushTyping();
  f.Dialogs.OpenNames = {f.Path("other.odt")};
  frame.InsertFile();
  EXPECT_EQ(text(typed), "Before converted text\n");
  // Loading without insert into that window replaces its text.
  frame.LoadIntoWindow(typed, f.Dir / "other.odt", false);
  EXPECT_EQ(text(typed), "converted text\n");
  EXPECT_TRUE(f.Dialogs.Shown.empty());

  // A converter that runs out of time: an empty window, no message.
  TFakeSoffice slow(f.Dir / "slow", "sleep 300");
  f.Dialogs.OpenNames = {f.Path("report.doc")};
  frame.FileOpen();
  EXPECT_EQ(frame.ActiveChild()->Caption(), "report.doc");
  EXPECT_TRUE(frame.ActiveChild()->Editor().Document().IsEmpty());
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  for (TfrmChild* c : frame.Children()) c->CloseApproved = true;
}

TEST(ConverterProcess, RealLibreOffice) {
  test::QtTestApp();
  if (QStandardPaths::findExecutable("soffice").isEmpty())
    GTEST_SKIP() << "soffice is not on the PATH";
  const fs::path dir = test::ScratchDir();
  const fs::path input = dir / "flat document.fodt";
  WriteFile(input, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Converted by LibreOffice</text:p></office:text></office:body>
</office:document>
)");
  TLibreOfficeConverters converters;
  const auto list = converters.ImportConverters();
  auto odt = std::find_if(list.begin(), list.end(), [](auto& c) { return c.Handles(".FODT"); });
  ASSERT_NE(odt, list.end());
  std::string rtf;
  QString message;
  ASSERT_TRUE(converters.ForeignToRtf(*odt, input, rtf, message)) << message.toStdString();
  EXPECT_TRUE(rtf.starts_with("{\\rtf"));
  EXPECT_NE(rtf.find("Converted by LibreOffice"), std::string::npos);
}

}  // namespace
}  // namespace lumaro
