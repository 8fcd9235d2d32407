// The host's reference accounting catches a plug-in that releases what it does not own and one
// that forgets what it made.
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

}  // namespace
}  // namespace xolmhost
