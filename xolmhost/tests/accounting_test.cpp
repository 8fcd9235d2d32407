// The host's reference accounting catches a plug-in that releases what it does not own and one
// that forgets what it made.
#include <gmock/gmock.h>

#include <functional>
#include <new>

#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

TEST(Accounting, AReleaseOfADeadStringIsReportedAtOnce) {
  Host host;
  host.load(testing::PluginFile("test_probe"));
  {
    Value s = "only the caller holds this";
    host.call("ProbeOverRelease", {s});  // frees the string the variable still names
    EXPECT_TRUE(host.faults().empty());
  }
  ASSERT_EQ(host.faults().size(), 1u);
  EXPECT_NE(host.faults()[0].find("dead string"), std::string::npos) << host.faults()[0];
  EXPECT_NE(host.accountingReport().find("fault:"), std::string::npos);
  host.clearFaults();
}

TEST(Accounting, AStringLeftAliveIsListed) {
  Host host;
  host.load(testing::PluginFile("test_probe"));
  host.call("ProbeLeak");
  EXPECT_EQ(host.liveStrings(), 1u);
  std::string report = host.accountingReport();
  EXPECT_NE(report.find("live string"), std::string::npos) << report;
  EXPECT_NE(report.find("\"leaked\""), std::string::npos) << report;
  host.markBaseline();  // accepted here so that shutdown stays quiet
  EXPECT_EQ(host.accountingReport(), "");
}

TEST(Accounting, ObjectsAreCountedUntilTheirLastReferenceGoes) {
  Host host;
  host.load(testing::PluginFile("test_probe"));
  {
    Object a = host.newObject("ProbeBase");
    Object b = a;
    EXPECT_EQ(a.refs(), 2);
    EXPECT_EQ(host.liveObjects(), 1u);
  }
  EXPECT_EQ(host.liveObjects(), 0u);
  EXPECT_EQ(host.accountingReport(), "");
}

// The host's own fault paths, reached through the service entries a plug-in calls. Each must be
// reported as a fault and leave the accounting clean once the fault is accepted.
struct FaultCase {
  const char* name;
  std::function<void(Host&)> act;
  const char* fault;
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

template <typename Entry>
Entry Service(Host& host, const char* name) { return reinterpret_cast<Entry>(host.resolve(name)); }
using ObjectService = void (*)(ObjectValue*);
using StringService = void (*)(StringValue*);

// A host class whose destructor does `finalize` to its own object.
Object MakeWithFinalizer(Host& host, const std::string& name, std::function<void(Host&, ObjectValue*)> finalize) {
  host.addHostClass(name).hostFinalize = std::move(finalize);
  return host.newObject(name);
}

const FaultCase kFaultCases[] = {
    {"ReleaseOfADeadObject",
     [](Host& host) {
       ObjectValue* dead = host.newObject("MemoryBlock").get();
       Service<ObjectService>(host, "XOLMUnlockObject")(dead);
     },
     "release of a dead object"},
    {"LockOfADeadString",
     [](Host& host) {
       StringValue* dead = host.str("gone").get();
       Service<StringService>(host, "XOLMLockString")(dead);
     },
     "lock of a dead string"},
    {"LockOfADeadObject",
     [](Host& host) {
       ObjectValue* dead = host.newObject("MemoryBlock").get();
       Service<ObjectService>(host, "XOLMLockObject")(dead);
     },
     "lock of a dead object"},
    {"ReleasePastZeroInsideADestructor",
     [](Host& host) {
       MakeWithFinalizer(host, "OverReleaser", [](Host& h, ObjectValue* self) {
         Service<ObjectService>(h, "XOLMUnlockObject")(self);
       });
     },
     "release of an object whose destructors run"},
    {"ADestructorThatKeepsAReferenceToItsObject",
     [](Host& host) {
       MakeWithFinalizer(host, "SelfKeeper", [](Host& h, ObjectValue* self) {
         Service<ObjectService>(h, "XOLMLockObject")(self);
       });
     },
     "kept a reference to itself in its destructor"},
};

class HostFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HostFaults, AreReportedAtOnce) {
  Host host;
  GetParam().act(host);
  ASSERT_EQ(host.faults().size(), 1u) << host.accountingReport();
  EXPECT_NE(host.faults()[0].find(GetParam().fault), std::string::npos) << host.faults()[0];
  host.clearFaults();
  EXPECT_EQ(host.accountingReport(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// However a test or command ends, a host that goes away with a leak or a fault does not pass.
TEST(AccountingDeathTest, AHostDestroyedWithALiveValueOrAFaultAbortsWithItsReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Host host;
        host.str("left behind").release();
      },
      // Matchers rather than a regular expression: GoogleTest's on Windows are the simple kind.
      ::testing::AllOf(::testing::HasSubstr("accounting at shutdown is not clean:\n"),
                       ::testing::HasSubstr("\nlive string #"),
                       ::testing::HasSubstr(" refs 1 length 11 \"left behind\"\n")));
  EXPECT_DEATH(
      {
        Host host;
        StringValue* dead = host.str("twice").get();
        Service<StringService>(host, "XOLMUnlockString")(dead);
      },
      "fault: release of a dead string");
}

// A service entry never lets an exception into the plug-in: it records the fault and gives its
// neutral result, also when no host is alive at all.
TEST(ServiceEntries, FailToTheirNeutralResultInsteadOfThrowing) {
  using NewInstance = ObjectValue* (*)(const char*);
  NewInstance newInstance;
  {
    Host host;
    newInstance = Service<NewInstance>(host, "PluginNewInstance");
    host.addHostClass("Unbuildable").hostInit = [](Host&, ObjectValue*) { throw std::bad_alloc(); };
    EXPECT_EQ(newInstance("Unbuildable"), nullptr);
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find("PluginNewInstance"), std::string::npos) << host.faults()[0];
    EXPECT_EQ(host.liveObjects(), 0u);  // the half-made object went away
    host.clearFaults();
  }
  EXPECT_EQ(newInstance("MemoryBlock"), nullptr);
}

}  // namespace
}  // namespace xolmhost
