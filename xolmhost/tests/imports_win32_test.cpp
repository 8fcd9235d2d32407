// Every DLL and program of the Windows build is linked statically: it imports only system DLLs.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "test_support/platform.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

namespace fs = std::filesystem;

std::set<std::string> ImportedDlls(const fs::path& file) {
  const auto listing = xolm::testing::RunCommand("i686-w64-mingw32-objdump -p " + xolm::testing::ShellQuoted(file.string()));
  std::istringstream lines(listing.output);
  std::set<std::string> dlls;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("DLL Name: ");
    if (at == std::string::npos) continue;
    std::string dll = line.substr(at + 10);
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
    dlls.insert(dll);
  }
  return dlls;
}

TEST(Imports, EveryDllAndTheHostImportOnlySystemDlls) {
  const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll",
                                        "ws2_32.dll",   "gdi32.dll",  "crypt32.dll", "bcrypt.dll"};
  std::vector<fs::path> files = {fs::path(XOLM_BIN_DIR) / "xolmhost.exe"};
  for (const auto& entry : fs::directory_iterator(XOLM_PLUGIN_DIR))
    if (entry.path().extension() == ".dll") files.push_back(entry.path());
  ASSERT_GE(files.size(), 7u);
  for (const fs::path& file : files) {
    const std::set<std::string> dlls = ImportedDlls(file);
    EXPECT_TRUE(dlls.count("kernel32.dll")) << file;
    for (const std::string& dll : dlls) EXPECT_TRUE(system.count(dll)) << file << " imports " << dll;
  }
}

}  // namespace
}  // namespace xolmhost
