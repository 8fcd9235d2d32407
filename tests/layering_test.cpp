// The layering of the source tree (ARCHITECTURE.md): every folder of shipped code is a wing that
// includes only the wings the table below gives it; plug-ins see the host interface alone and
// kinetar the media library only through its routine table; test support is for tests; platform
// code stands only in *_posix / *_win32 files. Read from the include lines of every source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Wing (a folder, or one file that is the top of its folder) -> the folders and single files
// its sources may include. A folder's own files are always allowed.
const std::map<std::string, std::vector<std::string>> kRules = {
    {"host", {}},
    {"charset", {"host"}},
    {"pipewick", {"host"}},
    {"kestrune", {"host"}},
    {"ombrel", {"host"}},
    {"kinetar", {"host", "qtlayer/dispatch.h"}},
    {"qtlayer/core", {"qtlayer/dispatch.h"}},
    {"qtlayer/movies", {"qtlayer/dispatch.h", "qtlayer/core"}},
    {"qtlayer/imaging", {"qtlayer/dispatch.h", "qtlayer/core"}},
    {"qtlayer/codecs", {"qtlayer/dispatch.h", "qtlayer/core", "qtlayer/movies", "qtlayer/imaging"}},
    {"qtlayer/sound", {"qtlayer/dispatch.h", "qtlayer/core", "qtlayer/movies"}},
    {"qtlayer",
     {"qtlayer/core", "qtlayer/movies", "qtlayer/imaging", "qtlayer/codecs", "qtlayer/sound"}},
    {"xolmhost", {"host"}},
    {"xolmhost/classes", {"xolmhost", "host", "qtlayer/dispatch.h"}},
    {"xolmhost/script", {"xolmhost"}},
    {"xolmhost/main.cpp", {"xolmhost/script"}},
    {"test_support", {}},
};

// Files outside the platform pairs that may test the platform: the calling convention of the
// routine table.
const std::set<std::string> kPlatformExceptions = {"qtlayer/dispatch.h"};

bool IsSource(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

// Tests, benchmarks and fuzz targets may include whatever they exercise.
bool IsTestCode(const std::string& relative) {
  const std::string slashed = "/" + relative;
  return slashed.find("/tests/") != std::string::npos || relative.rfind("bench/", 0) == 0 ||
         relative.rfind("qtlayer/fuzz/", 0) == 0;
}

bool IsPlatformFile(const std::string& relative) {
  const std::string stem = fs::path(relative).stem().string();
  auto endsWith = [&](const std::string& s) {
    return stem.size() > s.size() && stem.compare(stem.size() - s.size(), s.size(), s) == 0;
  };
  return endsWith("_posix") || endsWith("_win32");
}

std::string Folder(const std::string& relative) {
  return fs::path(relative).parent_path().generic_string();
}

// The source files under `root`, as paths relative to it with forward slashes (build trees and
// hidden folders left out).
std::vector<std::string> Sources(const fs::path& root) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSource(it->path()))
      found.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out.empty() ? "nothing but its own folder" : out;
}

// Every broken rule under `root`, one message each: the file and line, what it includes, and the
// rule.
std::vector<std::string> Violations(const fs::path& root) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  static const std::regex kSystemInclude(R"(^\s*#\s*include\s*<([^>]+)>)");
  static const std::regex kPlatformTest(R"(^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|_MSC_VER|__MINGW32__)\b)");
  static const std::regex kPlatformHeader(
      R"(^(windows\.h|unistd\.h|sys/.*|dlfcn\.h|spawn\.h|fcntl\.h|signal\.h|poll\.h|pthread\.h|io\.h|direct\.h|psapi\.h|winsock2\.h|winbase\.h)$)");
  std::vector<std::string> broken;
  for (const std::string& file : Sources(root)) {
    const bool test = IsTestCode(file);
    const bool platform = IsPlatformFile(file) || kPlatformExceptions.count(file) > 0;
    // The wing: the file itself when it has a rule of its own, else its folder.
    std::string wing = kRules.count(file) ? file : Folder(file);
    if (!test && !kRules.count(wing)) {
      broken.push_back(file + ": the folder " + wing + " has no layering rule (add it to the table "
                       "in tests/layering_test.cpp and to ARCHITECTURE.md)");
      continue;
    }
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.find('#') == std::string::npos) continue;
      const std::string where = file + ":" + std::to_string(number) + ": ";
      std::smatch m;
      if (!platform && !test && std::regex_search(line, m, kPlatformTest))
        broken.push_back(where + "tests the platform (" + m[2].str() +
                         "): platform code belongs in a *_posix / *_win32 file");
      if (!platform && !test && std::regex_search(line, m, kSystemInclude) &&
          std::regex_match(m[1].str(), kPlatformHeader))
        broken.push_back(where + "includes <" + m[1].str() +
                         ">: platform code belongs in a *_posix / *_win32 file");
      if (!std::regex_search(line, m, kInclude)) continue;
      std::string target = m[1].str();
      // A name without a folder is a file of the including folder.
      if (target.find('/') == std::string::npos && !Folder(file).empty())
        target = Folder(file) + "/" + target;
      const std::string targetFolder = Folder(target);
      if (targetFolder == "test_support" && !test && Folder(file) != "test_support") {
        broken.push_back(where + "includes \"" + m[1].str() + "\": only tests include test support");
        continue;
      }
      if (test) continue;
      const std::vector<std::string>& allowed = kRules.at(wing);
      const bool own = targetFolder == Folder(file);
      const bool granted = std::find(allowed.begin(), allowed.end(), targetFolder) != allowed.end() ||
                           std::find(allowed.begin(), allowed.end(), target) != allowed.end();
      if (!own && !granted)
        broken.push_back(where + "includes \"" + m[1].str() + "\": " + wing + " may include only " +
                         Join(allowed) + " besides its own folder");
    }
  }
  return broken;
}

std::string Lines(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& message : messages) out += message + "\n";
  return out;
}

TEST(Layering, EveryIncludeFollowsTheWingRules) {
  const std::vector<std::string> broken = Violations(XOLM_SOURCE_DIR);
  EXPECT_TRUE(broken.empty()) << Lines(broken);
  EXPECT_GT(Sources(XOLM_SOURCE_DIR).size(), 100u) << "the source tree was not found";
}

// The check itself: a planted tree with one fault of each kind.
TEST(Layering, PlantedFaultsAreReportedWithFileLineAndRule) {
  xolm::testing::ScratchDirectory tree("xolm-layering");
  ASSERT_FALSE(tree.path().empty());
  const fs::path root = tree.path();
  auto plant = [&](const std::string& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  plant("qtlayer/core/handles.cpp", "#include \"qtlayer/dispatch.h\"\n#include \"qtlayer/movies/atoms.h\"\n");
  plant("kinetar/movie.cpp", "#include \"qtlayer/core/handles.h\"\n");
  plant("charset/fast_string.cpp", "#include \"test_support/command.h\"\n");
  plant("ombrel/cipher.cpp", "#include <unistd.h>\n#ifdef _WIN32\n#endif\n");
  plant("ombrel/cipher_posix.cpp", "#include <unistd.h>\n");
  plant("newwing/thing.cpp", "");
  plant("charset/tests/any_test.cpp", "#include \"qtlayer/core/handles.h\"\n#include \"test_support/command.h\"\n");
  const std::vector<std::string> expected = {
      "charset/fast_string.cpp:1: includes \"test_support/command.h\": only tests include test support",
      "kinetar/movie.cpp:1: includes \"qtlayer/core/handles.h\": kinetar may include only host, "
      "qtlayer/dispatch.h besides its own folder",
      "newwing/thing.cpp: the folder newwing has no layering rule (add it to the table in "
      "tests/layering_test.cpp and to ARCHITECTURE.md)",
      "ombrel/cipher.cpp:1: includes <unistd.h>: platform code belongs in a *_posix / *_win32 file",
      "ombrel/cipher.cpp:2: tests the platform (_WIN32): platform code belongs in a *_posix / *_win32 file",
      "qtlayer/core/handles.cpp:2: includes \"qtlayer/movies/atoms.h\": qtlayer/core may include only "
      "qtlayer/dispatch.h besides its own folder",
  };
  EXPECT_EQ(Lines(Violations(root)), Lines(expected));
}

}  // namespace
