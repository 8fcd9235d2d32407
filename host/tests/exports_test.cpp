// Every plug-in of the build exports exactly one symbol, its entry point.
#include <filesystem>

#include "test_support/platform.h"
#include "xolmhost/dynamic_library.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

TEST(Exports, EveryPlugInExportsOnlyItsEntryPoint) {
  int checked = 0;
  const std::string noEntry = std::string("test_no_entry") + kPluginSuffix;
  for (const auto& entry : std::filesystem::directory_iterator(XOLM_PLUGIN_DIR)) {
    const std::string name = entry.path().filename().string();
    // The media stand-in is a support library; test_no_entry is deliberately no plug-in.
    if (entry.path().extension() != kPluginSuffix || name.rfind("lib", 0) == 0 || name == kMediaLibraryFile ||
        name == noEntry)
      continue;
    EXPECT_EQ(xolm::testing::ExportedNames(entry.path().string()), std::vector<std::string>{"XOLMPluginMain"})
        << name;
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

}  // namespace
}  // namespace xolmhost
