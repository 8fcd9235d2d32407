// The xolmhost command line as a user meets it: help and version on standard output, and one
// line naming what was wrong for each mistake.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support/command.h"
#include "test_support/scratch_directory.h"
#include "test_support/platform.h"
#include "xolmhost/dynamic_library.h"

namespace {

using xolm::testing::RunCommand;

struct CommandCase {
  const char* name;
  std::string arguments;  // after "xolmhost"; placeholders as Substituted has them
  int status;
  std::string output;     // expected at the start of standard output (and error, for mistakes)
  bool oneLine;           // a mistake is told in exactly one line
};
void PrintTo(const CommandCase& c, std::ostream* out) { *out << "xolmhost " << c.arguments; }

const std::string kPlugins = XOLM_PLUGIN_DIR;

const CommandCase kCases[] = {
    {"Help", "--help", 0, "usage: xolmhost inspect PLUGIN...\n", false},
    {"HelpCommand", "help", 0, "usage: xolmhost inspect PLUGIN...\n", false},
    {"InspectHelp", "inspect --help", 0, "usage: xolmhost inspect PLUGIN...\n\nLoads each", false},
    {"RunHelp", "run --help", 0, "usage: xolmhost run [--plugins DIR]", false},
    {"Version", "--version", 0, "xolmhost " XOLM_TEST_VERSION " (plug-in interface version 5)\n", true},
    {"NoCommand", "", 1, "xolmhost: no command given (xolmhost --help shows the usage)\n", true},
    {"BadOption", "--frob", 1, "xolmhost: no option --frob (xolmhost --help shows the usage)\n", true},
    {"BadInspectOption", "inspect -x", 1, "xolmhost: inspect has no option -x", true},
    {"BadRunOption", "run --frob a.bas", 1, "xolmhost: run has no option --frob", true},
    {"BadRunOptionWithValue", "run --frob=1 a.bas", 1, "xolmhost: run has no option --frob=1", true},
    {"SecondScript", "run a.bas b.bas", 1, "xolmhost: one script at a time: a.bas and b.bas were given", true},
    {"MissingScript", "run {dir}/none.bas", 1, "xolmhost: cannot read {dir}/none.bas: No such file", true},
    {"FolderAsScript", "run {dir}", 1, "xolmhost: cannot read {dir}: is a folder, not a script\n", true},
    {"DeviceAsScript", "run {device}", 1, "xolmhost: cannot read {device}: is a device, not a script\n", true},
    {"BareNameIsAPath", "inspect test_probe{suffix}", 0, "test_probe{suffix}\ninterface version 5\n", false},
    {"LeakWhileRegistering", "inspect test_leaky{suffix}", 1,
     "test_leaky{suffix}\ninterface version 5\nxolmhost: test_leaky{suffix}: reference accounting after registration:\n"
     "live string #1 refs 1 length 9 \"forgotten\"\n", false},
};

// The platform's names in a case: {dir} is the scratch folder and {dir}/NAME a file in it (with
// the platform's separator), each path as `form` gives it; {device} a device, {suffix} the
// plug-in file suffix.
std::string Substituted(std::string text, const xolm::testing::ScratchDirectory& dir,
                        std::string (*form)(const std::string&)) {
  const auto replace = [&text](const std::string& placeholder, const std::string& name) {
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), name);
  };
  replace("{device}", xolm::testing::kDeviceName);
  replace("{suffix}", xolmhost::kPluginSuffix);
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    size_t end = at + 5;
    std::string path = dir.path();
    if (text.compare(end, 1, "/") == 0) {
      end = std::min(text.find_first_of(" :\n", end), text.size());
      path = dir.file(text.substr(at + 6, end - at - 6));
    }
    text.replace(at, end - at, form(path));
  }
  return text;
}

std::string AsIs(const std::string& text) { return text; }

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, AnswersOnTheRightStreamWithItsStatus) {
  const CommandCase& c = GetParam();
  xolm::testing::ScratchDirectory dir("xolmhost-command");
  // Run from the plug-in folder, so that a bare file name there is a file of the current folder.
  const std::string command = "cd '" + kPlugins + "' && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" '" +
                              std::string(XOLM_BIN_DIR) + "/xolmhost' " +
                              Substituted(c.arguments, dir, xolm::testing::ShellQuotedAsIs);
  const auto out = RunCommand(command + " 2>/dev/null");
  const auto all = RunCommand(command + " 2>&1");
  const std::string expected = Substituted(c.output, dir, AsIs);
  EXPECT_EQ(all.status, c.status) << all.output;
  EXPECT_EQ(all.output.substr(0, expected.size()), expected);
  if (c.status == 0) {
    EXPECT_EQ(out.output, all.output) << "help and results go to standard output only";
  }
  if (c.oneLine) {
    EXPECT_EQ(std::count(all.output.begin(), all.output.end(), '\n'), 1) << all.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
