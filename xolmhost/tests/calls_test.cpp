// Calls as a host program makes them: argument and result forms, byref variables, overloads,
// properties, assignable methods, and the order of constructors and destructors.
#include "xolmhost/testing.h"

namespace xolmhost {
namespace {

class Calls : public testing::HostTest {
 protected:
  void SetUp() override {
    host.load(testing::PluginFile("test_probe"));
    host.call("ProbeClearTrace");
  }
  std::string trace() { return host.call("ProbeTrace").bytes(); }
};

TEST_F(Calls, ArgumentAndResultForms) {
  EXPECT_DOUBLE_EQ(host.call("ProbeSum", {7, 0.25, 0.5f, true, Color{0x10}}).d(), 7 + 0.25 + 0.5 + 1000 + 16);
  EXPECT_DOUBLE_EQ(host.call("ProbeSum", {-1, -0.5, 2.0f, false, Color{0}}).d(), 0.5);
  EXPECT_EQ(host.call("ProbeNot", {false}).b(), true);
  EXPECT_EQ(host.call("ProbeNot", {true}).b(), false);
  EXPECT_EQ(host.call("probekind", {3}).bytes(), "integer");
  EXPECT_EQ(host.call("ProbeKind", {"three"}).bytes(), "string");
  // A Double given for an Integer is truncated and clamped to the Integer range.
  EXPECT_DOUBLE_EQ(host.call("ProbeSum", {-2.9, 0.0, 0.0f, false, Color{0}}).d(), -2);
  EXPECT_DOUBLE_EQ(host.call("ProbeSum", {1e12, 0.0, 0.0f, false, Color{0}}).d(), INT32_MAX);
  EXPECT_DOUBLE_EQ(host.call("ProbeSum", {-1e12, 0.0, 0.0f, false, Color{0}}).d(), INT32_MIN);
  EXPECT_THROW(host.call("ProbeKind", {3, 4}), HostError);
  EXPECT_THROW(host.call("NoSuchGlobal"), HostError);
}

TEST_F(Calls, AReturnedStringCarriesOneReferenceForTheCaller) {
  String original = host.str("shared");
  {
    Value echoed = host.call("ProbeEcho", {Value(original)});
    EXPECT_EQ(echoed.str().get(), original.get());
    EXPECT_EQ(original.refs(), 2);
  }
  EXPECT_EQ(original.refs(), 1);
}

TEST_F(Calls, ByRefStringAndIntegerRoundTrip) {
  Value s = "abc";
  Value n = 21;
  String before = s.str();
  host.call("ProbeSwap", {ByRef(s), ByRef(n)});
  EXPECT_EQ(s.bytes(), "<abc>");
  EXPECT_EQ(n.i(), 42);
  EXPECT_EQ(before.bytes(), "abc");
  EXPECT_EQ(before.refs(), 1);  // the variable let go of the old string
  EXPECT_EQ(s.str().refs(), 1);
  Value nil = Nil;
  host.call("ProbeSwap", {ByRef(nil), ByRef(n)});
  EXPECT_EQ(nil.bytes(), "<>");
}

TEST_F(Calls, FieldAndAccessorProperties) {
  Object probe = host.newObject("ProbeBase");
  EXPECT_EQ(host.get(probe, "Count").i(), 100);  // set by the constructor
  host.set(probe, "count", 7);
  EXPECT_EQ(host.invoke(probe, "Bump", {5}).i(), 12);
  EXPECT_EQ(host.get(probe, "Count").i(), 12);

  EXPECT_TRUE(host.get(probe, "Label").isNil());
  host.set(probe, "Label", "tag");
  EXPECT_EQ(host.get(probe, "Label").bytes(), "tag");
  host.set(probe, "Label", Nil);
  EXPECT_TRUE(host.get(probe, "Label").isNil());
  host.set(probe, "Label", "kept until the destructor");

  EXPECT_THROW(host.set(probe, "FirstSlot", 1), HostError);  // read-only field
  host.assign(probe, "Slot", {0}, 99);
  EXPECT_EQ(host.invoke(probe, "Slot", {0}).i(), 99);
  EXPECT_EQ(host.get(probe, "FirstSlot").i(), 99);
}

TEST_F(Calls, ConstructorsRunBaseFirstAndDestructorsSubclassFirst) {
  {
    Object derived = host.newObject("ProbeDerived");
    EXPECT_DOUBLE_EQ(host.invoke(derived, "Weigh").d(), 0.5);
    EXPECT_EQ(host.invoke(derived, "Bump", {1}).i(), 101);  // inherited method and data
    EXPECT_EQ(trace(), "+base+derived");
  }
  EXPECT_EQ(trace(), "+base+derived-derived-base");
}

TEST_F(Calls, NewInstanceMatchesClassNamesWithoutRegardToCase) {
  Value made = host.call("ProbeMake", {"probederived"});
  ASSERT_FALSE(made.isNil());
  EXPECT_TRUE(made.obj().isA("ProbeBase"));
  EXPECT_EQ(made.obj().className(), "ProbeDerived");
  EXPECT_EQ(made.obj().refs(), 1);
  EXPECT_TRUE(host.call("ProbeMake", {"NoSuchClass"}).isNil());
  host.failNth("PluginNewInstance", 1);
  EXPECT_TRUE(host.call("ProbeMake", {"ProbeBase"}).isNil());
  EXPECT_FALSE(host.call("ProbeMake", {"ProbeBase"}).isNil());
}

using testing::HostTest;

// Lookups are remembered by name; a method added afterwards is still found.
TEST_F(HostTest, MethodsAddedAfterALookupAreFound) {
  EXPECT_THROW(host.call("ProbeClearTrace"), HostError);
  host.load(testing::PluginFile("test_probe"));
  EXPECT_TRUE(host.call("ProbeClearTrace").isNone());
  Object block = host.newMemoryBlock(1);
  EXPECT_THROW(host.invoke(block, "Twice", {2}), HostError);
  host.addNativeMethod("MemoryBlock", "Twice(v as Integer) as Integer",
                       [](Host&, const Object&, std::vector<Value>& args) { return Value{args.at(0).i() * 2}; });
  EXPECT_EQ(host.invoke(block, "twice", {2}).i(), 4);
}

}  // namespace
}  // namespace xolmhost
