// The exception unwinder linked into each program and DLL finds a frame's unwind entry (FDE) by
// halving its table sorted by start address. An entry of length zero that starts where a real
// one starts can hide it: an exception unwinding through that frame then aborts the process
// without a word. GCC emits such entries for the empty cold parts of split functions, which the
// Windows build therefore does not split; no binary may hold one.
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/command.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;

struct UnwindEntries {
  size_t count = 0;
  std::vector<std::string> emptyAt;  // start addresses, as the tool prints them
};

UnwindEntries UnwindEntriesOf(const fs::path& file) {
  const auto listing = xolm::testing::RunCommand("i686-w64-mingw32-objdump --dwarf=frames " +
                                                 xolm::testing::ShellQuoted(file.string()) + " | grep ' FDE '");
  static const std::regex range(R"( pc=([0-9a-f]+)\.\.([0-9a-f]+))");
  std::istringstream lines(listing.output);
  UnwindEntries entries;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, range)) continue;
    ++entries.count;
    if (m[1] == m[2]) entries.emptyAt.push_back(m[1]);
  }
  return entries;
}

TEST(UnwindTables, NoProgramOrDllHoldsAnEmptyEntry) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(XOLM_BIN_DIR))
    if (entry.path().extension() == ".exe") files.push_back(entry.path());
  for (const auto& entry : fs::directory_iterator(XOLM_PLUGIN_DIR))
    if (entry.path().extension() == ".dll") files.push_back(entry.path());
  ASSERT_GE(files.size(), 8u);
  for (const fs::path& file : files) {
    const UnwindEntries entries = UnwindEntriesOf(file);
    EXPECT_GT(entries.count, 0u) << file;
    EXPECT_EQ(entries.emptyAt, std::vector<std::string>{}) << file;
  }
}

}  // namespace
}  // namespace xolmhost
