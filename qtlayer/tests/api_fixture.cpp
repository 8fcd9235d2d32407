#include "qtlayer/tests/api_fixture.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qtl::testing {

std::string LibraryPath() { return std::string(XOLM_PLUGIN_DIR) + "/libqtlayer.so"; }

const QTDispatchTable& Table() {
  static const QTDispatchTable* table = [] {
    void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) std::abort();
    auto dispatcher = reinterpret_cast<QTDispatcherProc>(dlsym(library, "theQuickTimeDispatcher"));
    if (dispatcher == nullptr) std::abort();
    return dispatcher();
  }();
  return *table;
}

void ApiTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qtlayer-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir = pattern;
}

void ApiTest::TearDown() {
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}

FSSpec ApiTest::SpecOf(const std::string& name) const {
  FSSpec spec{};
  EXPECT_EQ(qt.NativePathNameToFSSpec(PathOf(name).c_str(), &spec, 0), noErr);
  return spec;
}

}  // namespace qtl::testing
