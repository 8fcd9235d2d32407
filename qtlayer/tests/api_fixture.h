// Loads the built libqtlayer.so from the plug-in directory, as kinetar does, and hands tests its
// routine table. Also a temporary directory per test for movie files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qtlayer/dispatch.h"

namespace qtl::testing {

std::string LibraryPath();
// The table of the loaded library (loaded once per process).
const QTDispatchTable& Table();

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const QTDispatchTable& qt = Table();
  std::filesystem::path dir;  // a fresh directory for this test's files
  std::string PathOf(const std::string& name) const { return (dir / name).string(); }
  FSSpec SpecOf(const std::string& name) const;
};

}  // namespace qtl::testing
