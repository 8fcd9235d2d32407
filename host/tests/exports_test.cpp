// Every plug-in of the build exports exactly one symbol, its entry point.
#include <filesystem>

#include "test_support/command.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

TEST(Exports, EveryPlugInExportsOnlyItsEntryPoint) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(XOLM_PLUGIN_DIR)) {
    const std::string name = entry.path().filename().string();
    // lib*.so are support libraries (the media stand-in), test_no_entry is deliberately no plug-in.
    if (entry.path().extension() != ".so" || name.rfind("lib", 0) == 0 || name == "test_no_entry.so") continue;
    xolm::testing::CommandResult r =
        xolm::testing::RunCommand("nm -D --defined-only " + entry.path().string() + " | awk '{print $3}'");
    ASSERT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.output, "XOLMPluginMain\n") << name;
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

}  // namespace
}  // namespace xolmhost
