// The Shell class's registration and the paths that do not depend on the platform's commands.
#include "pipewick/tests/shell_fixture.h"

namespace {

using namespace pipewick::testing;

TEST_F(PipewickShell, RegistersOneClassOfTwelveBytesWithItsFieldProperties) {
  const auto& registrations = host.plugins().back()->registrations;
  // Stops the test here on a mismatch, because the next line indexes the second entry.
  ASSERT_EQ(registrations.size(), 2u);  // the version, then the class
  EXPECT_EQ(registrations[1].kind, xolmhost::Registration::Class);
  const xolmhost::ClassInfo* cls = host.findClass("Shell");
  ASSERT_NE(cls, nullptr);
  // Three fields at offsets 0, 4 and 8, four bytes each, fill the 12 bytes.
  EXPECT_EQ(cls->dataSize, 12);
  EXPECT_EQ(cls->super, nullptr);
  ASSERT_EQ(cls->properties.size(), 3u);
  // For a field property, param holds the field's offset in the object's data. The two read-only
  // properties carry flags 2, the writable one 0.
  const struct {
    const char* name;
    int32_t flags;
    bool writable;
    int32_t offset;
  } expected[] = {{"ErrorCode", 2, false, 0}, {"TimeOut", 0, true, 4}, {"Result", 2, false, 8}};
  for (size_t i = 0; i < 3; ++i) {
    const xolmhost::PropertyInfo& p = cls->properties[i];
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_TRUE(p.field) << p.name;
    EXPECT_EQ(p.flags, expected[i].flags) << p.name;
    EXPECT_EQ(p.writable, expected[i].writable) << p.name;
    EXPECT_EQ(p.param, expected[i].offset) << p.name;
  }
  ASSERT_EQ(cls->methods.size(), 1u);
  EXPECT_EQ(cls->methods[0].decl.text, "Execute(command as String)");
}

TEST_F(PipewickShell, ANewShellWaitsTwoSecondsAndHasNoResultYet) {
  EXPECT_EQ(host.get(shell, "TimeOut").i(), 2000);
  EXPECT_EQ(host.get(shell, "ErrorCode").i(), 0);
  EXPECT_TRUE(host.get(shell, "Result").isNil());
  // Scripts can read the outcome but not set it; the host refuses the write with an exception.
  EXPECT_THROW(host.set(shell, "ErrorCode", 5), xolmhost::HostError);
  EXPECT_THROW(host.set(shell, "Result", "x"), xolmhost::HostError);
}

TEST_F(PipewickShell, NoShellWhenTheHostGivesNoTextForTheCommand) {
  // Makes the next request for the command's text fail, so Execute reports no shell and leaves no
  // file behind.
  host.failNth("StringGetCString", 1);
  EXPECT_EQ(Execute("echo never"), std::make_pair(kNoShell, std::string("No shell available")));
  EXPECT_TRUE(scratch.entries().empty());
  // A nil command needs no text: it runs as an empty one.
  host.failNth("StringGetCString", 1);
  // Invoked directly because the fixture's Execute wraps its argument in a string. The failure is
  // armed again, so kFinished shows that no text was requested.
  host.invoke(shell, "Execute", {xolmhost::Nil});
  EXPECT_EQ(host.get(shell, "ErrorCode").i(), kFinished);
  EXPECT_EQ(host.get(shell, "Result").bytes(), "");
}

}  // namespace
