// Every script example of the reference pages (docs/*.md, examples/README.md) runs as written
// through `xolmhost run`, and prints what the page says it prints.
//
// How a page marks its examples:
//   - A fenced block (``` on a line of its own, indented or not) with no word after the fence is
//     a script. It runs verbatim, in an empty folder that holds clip.mov (a one-second movie of
//     ten 64x48 frames made by ffmpeg, with the comment "a test clip"), with every plug-in of the
//     build loaded. It must exit 0 with nothing on standard error, so also with the host's
//     reference accounting clean.
//   - ```basic given DECLARATION; DECLARATION ...   a fragment: the test puts "Dim DECLARATION"
//     before it for each one (`binaryData As String = ChrB(0) + "A"`), then runs it as above.
//   - What it prints: a ```output block right after the script (only blank lines between) holds
//     its whole standard output. Without one, each Print line that ends in a comment says what
//     it prints (`Print x   ' 8` prints the line "8"), and the output is those lines in order.
//     A script with a Print line that says nothing, or with no Print line, and no output block
//     fails: an example shows what it does.
//   - Any other word after the fence (```text, ```console ...) is not a script and is not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/command.h"
#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using xolm::testing::CommandResult;
using xolm::testing::RunCommand;
using xolm::testing::ShellQuoted;

struct Example {
  std::string name;       // page and line, for the test's name
  std::string page;       // path under the source folder
  int line = 0;           // of the opening fence
  std::string script;     // what runs: the given declarations, then the block
  std::string expected;   // standard output
  bool saysWhatItPrints = true;
};

void PrintTo(const Example& e, std::ostream* out) { *out << e.page << ":" << e.line; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where the comment of a script line starts (a ' outside string literals), or npos.
size_t CommentStart(const std::string& line) {
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inString = !inString;
    else if (line[i] == '\'' && !inString) return i;
  }
  return std::string::npos;
}

// True when the code part of a line holds a Print statement.
bool HasPrint(const std::string& code) {
  const std::string lowered = Lowered(code);
  for (size_t at = lowered.find("print"); at != std::string::npos; at = lowered.find("print", at + 1)) {
    const bool starts = at == 0 || lowered[at - 1] == ' ' || lowered[at - 1] == '\t';
    const bool ends = at + 5 == lowered.size() || lowered[at + 5] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// The Dim lines of "given A As T = v; B As U".
std::string Declarations(const std::string& given) {
  std::string dims;
  std::istringstream items(given);
  for (std::string item; std::getline(items, item, ';');)
    if (!Trimmed(item).empty()) dims += "Dim " + Trimmed(item) + "\n";
  return dims;
}

// What the Print lines' comments say the block prints; false when a Print line says nothing or
// there is none.
bool CommentedOutput(const std::string& block, std::string& expected) {
  std::istringstream lines(block);
  bool any = false;
  for (std::string line; std::getline(lines, line);) {
    const size_t comment = CommentStart(line);
    if (!HasPrint(line.substr(0, comment))) continue;
    if (comment == std::string::npos) return false;
    expected += Trimmed(line.substr(comment + 1)) + "\n";
    any = true;
  }
  return any;
}

void AddExamplesOf(const std::string& page, std::vector<Example>& examples) {
  std::istringstream lines(ReadFile(fs::path(XOLM_SOURCE_DIR) / page));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all.push_back(line);
  }
  // A fence, also one indented inside a list item.
  auto isFence = [&all](size_t at) { return Trimmed(all[at]).rfind("```", 0) == 0; };
  // A fenced block from `open`: its info words and text (without the fence's indentation), and
  // the line after its closing fence.
  auto blockAt = [&all, &isFence](size_t open, std::string& info, std::string& text) {
    const size_t indent = all[open].find("```");
    info = Trimmed(all[open].substr(indent + 3));
    text.clear();
    size_t at = open + 1;
    for (; at < all.size() && !isFence(at); ++at)
      text += all[at].substr(std::min(indent, all[at].find_first_not_of(' '))) + "\n";
    return at + 1;
  };
  for (size_t at = 0; at < all.size();) {
    if (!isFence(at)) {
      ++at;
      continue;
    }
    std::string info, text;
    const size_t after = blockAt(at, info, text);
    const bool fragment = info.rfind("basic given ", 0) == 0;
    if (!info.empty() && !fragment) {
      at = after;
      continue;
    }
    Example e;
    e.page = page;
    e.line = static_cast<int>(at + 1);
    e.name = page + "_" + std::to_string(e.line);
    std::replace_if(e.name.begin(), e.name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    e.script = (fragment ? Declarations(info.substr(12)) : "") + text;
    size_t next = after;
    while (next < all.size() && Trimmed(all[next]).empty()) ++next;
    std::string outputInfo, output;
    if (next < all.size() && isFence(next) && (blockAt(next, outputInfo, output), outputInfo == "output")) {
      e.expected = output;
      at = blockAt(next, outputInfo, output);
    } else {
      e.saysWhatItPrints = CommentedOutput(text, e.expected);
      at = after;
    }
    examples.push_back(e);
  }
}

std::vector<Example> Discover() {
  std::vector<Example> examples;
  std::vector<std::string> pages{"examples/README.md"};
  for (const auto& entry : fs::directory_iterator(fs::path(XOLM_SOURCE_DIR) / "docs"))
    if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
  std::sort(pages.begin(), pages.end());
  for (const std::string& page : pages) AddExamplesOf(page, examples);
  return examples;
}

class PageExamples : public ::testing::TestWithParam<Example> {
 protected:
  xolm::testing::ScratchDirectory dir{"xolm-page-example"};
};

TEST_P(PageExamples, RunAsWrittenAndPrintWhatThePageSays) {
  const Example& e = GetParam();
  const CommandResult movie =
      RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -pix_fmt yuv420p "
                 "-metadata comment='a test clip' " + ShellQuoted(dir / "clip.mov"));
  ASSERT_EQ(movie.status, 0);
  {
    std::ofstream script(dir / "example.bas", std::ios::binary);
    script << e.script;
  }
  const std::string errors = dir / "stderr.txt";
  const CommandResult run = RunCommand("cd " + ShellQuoted(dir.path()) + " && " +
                                       ShellQuoted(std::string(XOLM_BIN_DIR) + "/xolmhost") + " run --plugins " +
                                       ShellQuoted(XOLM_PLUGIN_DIR) + " example.bas 2>" + ShellQuoted(errors));
  const std::string where = e.page + ":" + std::to_string(e.line);
  EXPECT_EQ(run.status, 0) << where;
  EXPECT_EQ(ReadFile(errors), "") << where;
  if (e.saysWhatItPrints) {
    EXPECT_EQ(run.output, e.expected) << where;
  } else {
    ADD_FAILURE() << where << ": the page does not say what the example prints (it printed \"" << run.output
                  << "\"): give it Print lines that end in a comment saying what they print, or an ```output "
                     "block after it";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageExamples, ::testing::ValuesIn(Discover()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

}  // namespace
