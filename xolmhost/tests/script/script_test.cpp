// Runs `xolmhost run` on every script test (xolmhost/tests/script/*.bas) and every example
// (examples/*.bas) and compares what it prints and how it exits.
//
// A script test states what it expects in comments, on the line they concern:
//   ' expect: TEXT      the next line of standard output is TEXT
//   ' error: MESSAGE    the run stops here: standard error is "SCRIPT:THIS LINE: MESSAGE", status 1
//   ' exit: N           the exit status is N (with ' stderr: TEXT, standard error contains TEXT)
//   ' plugin: NAME      the test plug-in NAME is loaded as well
// Without error or exit, the run must exit 0 with nothing on standard error, which also means the
// host's reference accounting was clean. An example NAME.bas prints exactly NAME.out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support/command.h"
#include "test_support/scratch_directory.h"
#include "xolmhost/dynamic_library.h"

namespace xolmhost::testing {
namespace {

namespace fs = std::filesystem;
using xolm::testing::CommandResult;
using xolm::testing::RunCommand;

struct ScriptCase {
  std::string name;
  std::string path;
  bool example = false;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.path; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<ScriptCase> Discover() {
  std::vector<ScriptCase> cases;
  auto add = [&](const fs::path& dir, const std::string& prefix, bool example) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (entry.path().extension() != ".bas") continue;
      if (example && !fs::exists(fs::path(entry.path()).replace_extension(".out"))) continue;
      std::string name = prefix + entry.path().stem().string();
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      cases.push_back({name, entry.path().string(), example});
    }
  };
  add(fs::path(XOLM_SOURCE_DIR) / "xolmhost/tests/script", "", false);
  add(fs::path(XOLM_SOURCE_DIR) / "examples", "example_", true);
  std::sort(cases.begin(), cases.end(), [](const ScriptCase& a, const ScriptCase& b) { return a.name < b.name; });
  return cases;
}

struct Expectation {
  std::string output;
  std::string error;        // whole standard error when set
  std::string errorPart;    // a part of standard error
  int status = 0;
  std::vector<std::string> plugins;
};

Expectation ExpectationOf(const ScriptCase& c) {
  Expectation e;
  if (c.example) {
    e.output = ReadFile(fs::path(c.path).replace_extension(".out"));
    return e;
  }
  std::istringstream lines(ReadFile(c.path));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto after = [&](const std::string& tag, std::string& rest) {
      size_t at = line.find("' " + tag + ":");
      if (at == std::string::npos) return false;
      rest = line.substr(at + tag.size() + 3);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      return true;
    };
    std::string rest;
    if (after("expect", rest)) e.output += rest + "\n";
    if (after("error", rest)) {
      e.error = c.path + ":" + std::to_string(number) + ": " + rest + "\n";
      e.status = 1;
    }
    if (after("exit", rest)) e.status = std::stoi(rest);
    if (after("stderr", rest)) e.errorPart = rest;
    if (after("plugin", rest)) e.plugins.push_back(rest);
  }
  return e;
}

class ScriptTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  xolm::testing::ScratchDirectory dir{"xolm-script"};
};

TEST_P(ScriptTest, Runs) {
  const ScriptCase& c = GetParam();
  Expectation expected = ExpectationOf(c);
  // A run that ends in a reported leak leaves that memory behind on purpose: LeakSanitizer (in
  // sanitizer builds) is told not to count it.
  std::string environment = expected.status == 2 ? "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " : "";
  std::string command = "cd " + Quote(dir.path()) + " && " + environment +
                        Quote(std::string(XOLM_BIN_DIR) + "/xolmhost") + " run --plugins " + Quote(XOLM_PLUGIN_DIR);
  for (const std::string& p : expected.plugins) command += " --plugin " + Quote(std::string(XOLM_PLUGIN_DIR) + "/" + p + kPluginSuffix);
  fs::path errors = dir / "stderr.txt";
  command += " " + Quote(c.path) + " 2>" + Quote(errors.string());
  CommandResult result = RunCommand(command);
  std::string stderrText = ReadFile(errors);
  EXPECT_EQ(result.output, expected.output);
  EXPECT_EQ(result.status, expected.status) << stderrText;
  if (!expected.errorPart.empty()) {
    EXPECT_NE(stderrText.find(expected.errorPart), std::string::npos) << stderrText;
  } else {
    EXPECT_EQ(stderrText, expected.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, ::testing::ValuesIn(Discover()),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// The script can come from standard input; --help says how plug-ins are chosen and where the
// language is described; a folder without plug-ins is worth one warning.
TEST(ScriptCommand, ReadsStandardInputAndExplainsItself) {
  std::string xolmhost = Quote(std::string(XOLM_BIN_DIR) + "/xolmhost");
  CommandResult piped = RunCommand("printf 'Print 6 * 7\\n' | " + xolmhost + " run -");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, "42\n");
  CommandResult help = RunCommand(xolmhost + " run --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("test_*"), std::string::npos);
  EXPECT_NE(help.output.find("examples/README.md"), std::string::npos);
  xolm::testing::ScratchDirectory empty{"xolm-no-plugins"};
  CommandResult warned = RunCommand("printf 'Print 1\\n' | " + xolmhost + " run --plugins=" +
                                    xolm::testing::ShellQuotedAsIs(empty.path()) + " - 2>&1");
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.output, "xolmhost: warning: no plug-in in " + empty.path() + "\n1\n");
  CommandResult missing = RunCommand(xolmhost + " run no-such-script.bas 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("cannot read no-such-script.bas"), std::string::npos);
  CommandResult noFolder = RunCommand("printf 'Print 1\\n' | " + xolmhost + " run --plugins no-such-folder - 2>&1");
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_EQ(noFolder.output, "xolmhost: no plug-in folder no-such-folder\n");
}

// A script writes every byte value through a BinaryStream and reads the file back; the file is
// the one Python writes from the same bytes.
TEST(ScriptCommand, BinaryStreamWritesEveryByteValueAsPythonDoes) {
  xolm::testing::ScratchDirectory dir{"xolm-bytes"};
  {
    std::ofstream script(dir / "bytes.bas", std::ios::binary);
    script << "Dim f As FolderItem = GetFolderItem(\"script.bin\")\n"
              "Dim out As BinaryStream = f.CreateBinaryFile()\n"
              "For i As Integer = 0 To 255\n"
              "  out.Write(ChrB(i))\n"
              "Next\n"
              "out.Close()\n"
              "Dim back As BinaryStream = f.OpenAsBinaryFile(False)\n"
              "Dim same As Boolean = back.Length = 256\n"
              "For i As Integer = 0 To 255\n"
              "  same = same And back.Read(1) = ChrB(i)\n"
              "Next\n"
              "Print same And back.EOF\n";
  }
  const std::string in = "cd " + Quote(dir.path()) + " && ";
  CommandResult run = RunCommand(in + Quote(std::string(XOLM_BIN_DIR) + "/xolmhost") + " run bytes.bas");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "True\n");
  CommandResult python = RunCommand(in + "python3 -c \"open('python.bin', 'wb').write(bytes(range(256)))\"");
  ASSERT_EQ(python.status, 0);
  CommandResult compared = RunCommand(in + "cmp script.bin python.bin");
  EXPECT_EQ(compared.status, 0) << compared.output;
}

}  // namespace
}  // namespace xolmhost::testing
