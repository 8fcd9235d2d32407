// What the host keeps of a plug-in's records, what `xolmhost inspect` prints of them, and the
// records and files it refuses.
#include "test_support/command.h"
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

using xolm::testing::CommandResult;
using testing::HostTest;
using testing::PluginFile;
using xolm::testing::RunCommand;

const std::string kXolmhost = std::string(XOLM_BIN_DIR) + "/xolmhost";

TEST_F(HostTest, InstanceDataAreasFollowTheChainAndWordFiveHoldsEachOffset) {
  host.load(PluginFile("test_probe"));
  const ClassInfo* base = host.findClass("probebase");
  const ClassInfo* derived = host.findClass("ProbeDerived");
  ASSERT_TRUE(base && derived);
  EXPECT_EQ(derived->super, base);
  EXPECT_EQ(base->record->dataOffset, base->dataOffset);
  EXPECT_EQ(derived->record->dataOffset, derived->dataOffset);
  EXPECT_GE(base->dataOffset, static_cast<int32_t>(sizeof(ObjectValue)));
  EXPECT_GE(derived->dataOffset, base->dataOffset + base->dataSize);
}

TEST(Registration, MalformedRecordsAreRefusedWithTheirReasons) {
  Host host;
  try {
    host.load(PluginFile("test_malformed"));
    FAIL() << "loaded a plug-in with malformed records";
  } catch (const HostError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Broken(x as ) as"), std::string::npos) << message;
    EXPECT_NE(message.find("superclass NeverRegistered is not registered"), std::string::npos) << message;
    EXPECT_NE(message.find("field property Far lies outside the instance data"), std::string::npos) << message;
    EXPECT_NE(message.find("field property Wrapped lies outside the instance data"), std::string::npos) << message;
    EXPECT_NE(message.find("class Vast: instance data too large"), std::string::npos) << message;
  }
}

TEST(Inspect, ListsEveryRecordInRegistrationOrder) {
  CommandResult r = RunCommand(kXolmhost + " inspect " + PluginFile("test_probe"));
  ASSERT_EQ(r.status, 0);
  const char* expected[] = {
      "interface version 5\n",
      "global ProbeTrace() as String\n",
      "global ProbeLeak\n",
      "class ProbeBase: instance data 24 bytes, constructor yes, destructor yes\n",
      "  property Count as Integer: field, writable, flags 0, offset 0\n",
      "  property Label as String: accessor, writable, flags 0\n",
      "  property FirstSlot as integer: field, read-only, flags 1, offset 8\n",
      "  method Slot(index as Integer) as Integer [assignable]\n",
      "class ProbeDerived inherits ProbeBase: instance data 8 bytes, constructor yes, destructor yes\n",
      "  method Weigh as Double\n",
  };
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = r.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << r.output;
    at = found;
  }
}

TEST(Inspect, RefusesFilesThatAreNotPlugIns) {
  const std::string cases[] = {
      std::string(XOLM_SOURCE_DIR) + "/README.md",  // not a shared library
      PluginFile("test_malformed"),                // malformed records
  };
  for (const std::string& file : cases) {
    CommandResult r = RunCommand(kXolmhost + " inspect " + file + " 2>&1");
    EXPECT_NE(r.status, 0) << file;
    EXPECT_NE(r.output.find("xolmhost: " + file), std::string::npos) << r.output;
  }
}

// A support library among the plug-ins (the media library beside them, as a shell's *.so gives
// it) is named as no plug-in, and the files after it are still listed.
TEST(Inspect, NamesALibraryWithoutAnEntryPointAndListsTheRest) {
  const std::string noEntry = PluginFile("test_no_entry");
  CommandResult r = RunCommand(kXolmhost + " inspect " + noEntry + " " + PluginFile("test_probe") + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.rfind(noEntry + ": not a plug-in (it exports no XOLMPluginMain)\n\n" + PluginFile("test_probe") +
                               "\ninterface version 5\n",
                           0),
            0u)
      << r.output;
}

}  // namespace
}  // namespace xolmhost
