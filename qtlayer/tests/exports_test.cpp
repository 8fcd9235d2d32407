// The library's dynamic symbol table holds exactly the three entry points, and the table it
// hands out carries this protocol's version and size.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "qtlayer/tests/api_fixture.h"

namespace qtl::testing {
namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), pipe) != nullptr) {
    // "address type name"; only code and data symbols are entry points.
    char type = 0;
    char name[400] = {0};
    if (sscanf(line.data(), "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'D' ||
                                                                    type == 'B' || type == 'R'))
      names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(QtlayerExports, ExactlyTheThreeEntryPoints) {
  EXPECT_EQ(DefinedDynamicSymbols(LibraryPath()),
            (std::set<std::string>{"_CallComponent", "_CallComponentFunctionWithStorage",
                                   "theQuickTimeDispatcher"}));
}

TEST(QtlayerExports, TableCarriesVersionAndSize) {
  const QTDispatchTable& table = Table();
  EXPECT_EQ(table.version, QTL_DISPATCH_VERSION);
  EXPECT_EQ(table.size, sizeof(QTDispatchTable));
  // Every routine slot is filled.
  const auto* slots = reinterpret_cast<void* const*>(&table.EnterMovies);
  const size_t count = (sizeof(QTDispatchTable) - offsetof(QTDispatchTable, EnterMovies)) / sizeof(void*);
  for (size_t i = 0; i < count; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

}  // namespace
}  // namespace qtl::testing
