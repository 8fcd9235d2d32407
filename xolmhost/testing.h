// GoogleTest support: a fixture whose host's accounting must be clean when each test ends.
// Keep every String/Object handle local to the test body so it is released before TearDown.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "xolmhost/host.h"

namespace xolmhost::testing {

// Path of a built plug-in by name ("charset" -> .../plugins/charset.so).
inline std::string PluginFile(const std::string& name) { return PluginPath(XOLM_PLUGIN_DIR, name); }

class HostTest : public ::testing::Test {
 protected:
  // Reported here with the test's name; accepted afterwards so that the host's own shutdown
  // check (which aborts) does not report it a second time.
  void TearDown() override {
    EXPECT_EQ(host.accountingReport(), "") << "host accounting not clean";
    host.clearFaults();
    host.markBaseline();
  }
  Host host;
};

}  // namespace xolmhost::testing
