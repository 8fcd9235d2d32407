// The plug-in side's resolver and service bindings, seen through a plug-in loaded by the host.
#include <algorithm>

#include "host/services.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

using testing::HostTest;
using testing::PluginFile;

// Keeps the Call entries in log order and drops the rest, so lookups made by lazy binding don't
// disturb checks on call order or count.
std::vector<LogEntry> Calls(const std::vector<LogEntry>& log) {
  std::vector<LogEntry> calls;
  std::copy_if(log.begin(), log.end(), std::back_inserter(calls),
               [](const LogEntry& e) { return e.kind == LogEntry::Call; });
  return calls;
}

// The entry point still runs here, but each binding gets null for its name and returns without
// calling, so no record reaches the host.
TEST_F(HostTest, AResolverThatKnowsNoNamesLeavesThePlugInUnregistered) {
  host.withholdAll(true);
  Plugin& plugin = host.load(PluginFile("test_probe"), /*freshCopy=*/true);
  EXPECT_TRUE(plugin.registrations.empty());
  EXPECT_TRUE(plugin.errors.empty());
  // Only globals that carry a plug-in record count; entries with a null record may be present.
  EXPECT_TRUE(std::none_of(host.globals().begin(), host.globals().end(),
                           [](const MethodInfo& m) { return m.record != nullptr; }));
  EXPECT_EQ(host.findClass("ProbeBase"), nullptr);
}

TEST(ServiceBindings, GiveTheirNeutralResultWhileTheResolverHasNothing) {
  // Sets the resolver linked into this test program, not a plug-in's. Null answers are not cached,
  // so these calls leave no binding bound.
  xolm::StoredResolver() = [](const char*) -> void* { return nullptr; };
  EXPECT_EQ(xolm::host::XOLMBuildString("x", 1), nullptr);
  EXPECT_EQ(xolm::host::PluginNewInstance("FastString"), nullptr);
  EXPECT_EQ(xolm::host::newMemoryBlock(16), nullptr);
  EXPECT_EQ(xolm::host::StringGetCString(nullptr), nullptr);
  EXPECT_EQ(xolm::host::XOLMenterMovies(), 0);
  xolm::host::XOLMUnlockString(nullptr);  // returns without doing anything
  // Back to the state before any entry point has run, since the pointer outlives this test.
  xolm::StoredResolver() = nullptr;
}

TEST_F(HostTest, AServiceThatAppearsLaterIsBoundOnFirstUseAfterItAppears) {
  host.withhold("XOLMBuildString");
  // Bound addresses live in statics of the loaded library, so an earlier copy could already hold
  // this one.
  host.load(PluginFile("test_probe"), /*freshCopy=*/true);
  // Switched on after loading, so lookups made during registration stay out of the log.
  host.setLogging(true);
  EXPECT_TRUE(host.call("ProbeBuild").isNil());
  // A lookup without a call: the binding returned a null string, which reads as nil.
  EXPECT_EQ(host.log(), (std::vector<LogEntry>{{LogEntry::Query, "XOLMBuildString"}}));

  host.provide("XOLMBuildString");
  host.clearLog();
  EXPECT_EQ(host.call("ProbeBuild").bytes(), "built");
  // The earlier miss was not remembered, so the name is asked for again and then called.
  EXPECT_EQ(host.log(), (std::vector<LogEntry>{{LogEntry::Query, "XOLMBuildString"},
                                               {LogEntry::Call, "XOLMBuildString"}}));
  host.clearLog();
  EXPECT_EQ(host.call("ProbeBuild").bytes(), "built");
  // The address is now cached: a call with no lookup before it.
  EXPECT_EQ(host.log(), (std::vector<LogEntry>{{LogEntry::Call, "XOLMBuildString"}}));
}

TEST_F(HostTest, TheInterfaceVersionIsDeclaredOnceBeforeTheFirstRegistration) {
  host.setLogging(true);
  Plugin& plugin = host.load(PluginFile("test_probe"), /*freshCopy=*/true);
  std::vector<LogEntry> calls = Calls(host.log());
  ASSERT_FALSE(calls.empty());
  // The unfiltered log would begin with the lookup of this name.
  EXPECT_EQ(calls.front(), (LogEntry{LogEntry::Call, "RegisterPluginVersion"}));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), LogEntry{LogEntry::Call, "RegisterPluginVersion"}), 1);
  ASSERT_FALSE(plugin.registrations.empty());
  EXPECT_EQ(plugin.registrations.front().kind, Registration::Version);
  EXPECT_EQ(plugin.registrations.front().version, 5);
}

}  // namespace
}  // namespace xolmhost
