// The declaration forms plug-ins register, and the ones the host must refuse.
#include <gtest/gtest.h>

#include "xolmhost/declaration.h"

namespace xolmhost {
namespace {

struct Accepted {
  const char* text;
  const char* name;
  std::vector<std::tuple<const char*, Kind, bool>> parameters;  // name, kind, byref
  std::optional<Kind> result;
};

TEST(Declaration, ParsesTheRegisteredForms) {
  const Accepted cases[] = {
      {"Execute(command as String)", "Execute", {{"command", Kind::String, false}}, std::nullopt},
      {"Decrypt(Data as String,Password as String,Offset as integer)", "Decrypt",
       {{"Data", Kind::String, false}, {"Password", Kind::String, false}, {"Offset", Kind::Integer, false}},
       std::nullopt},
      {"InStrB(Start as Integer, s as String) As Integer", "InStrB",
       {{"Start", Kind::Integer, false}, {"s", Kind::String, false}}, Kind::Integer},
      {"Swap(byref s as String, ByRef n as Integer)", "Swap",
       {{"s", Kind::String, true}, {"n", Kind::Integer, true}}, std::nullopt},
      {"RequestSettings As Boolean", "RequestSettings", {}, Kind::Boolean},
      {"Compact", "Compact", {}, std::nullopt},
      {"Result() as MemoryBlock", "Result", {}, Kind::Object},
      {"  Mix ( a as double , b AS single , c as COLOR )  as Double ", "Mix",
       {{"a", Kind::Double, false}, {"b", Kind::Single, false}, {"c", Kind::Color, false}}, Kind::Double},
  };
  for (const Accepted& c : cases) {
    std::string error;
    auto d = ParseDeclaration(c.text, &error);
    ASSERT_TRUE(d) << c.text << ": " << error;
    EXPECT_EQ(d->name, c.name);
    ASSERT_EQ(d->parameters.size(), c.parameters.size()) << c.text;
    for (size_t i = 0; i < c.parameters.size(); ++i) {
      EXPECT_EQ(d->parameters[i].name, std::get<0>(c.parameters[i])) << c.text;
      EXPECT_EQ(d->parameters[i].type.kind, std::get<1>(c.parameters[i])) << c.text;
      EXPECT_EQ(d->parameters[i].byRef, std::get<2>(c.parameters[i])) << c.text;
    }
    EXPECT_EQ(d->result.has_value(), c.result.has_value()) << c.text;
    if (d->result && c.result) {
      EXPECT_EQ(d->result->kind, *c.result) << c.text;
    }
  }
  auto d = ParseDeclaration("Result() as MemoryBlock", nullptr);
  EXPECT_EQ(d->result->className, "MemoryBlock");
}

TEST(Declaration, RefusesMalformedText) {
  const char* refused[] = {
      "",                              // no name
      "(x as Integer)",                // no name
      "F(x as Integer",                // unclosed
      "F(x Integer)",                  // no 'as'
      "F(x as )",                      // no type
      "F(as Integer)",                 // no parameter name
      "F(x as Integer,)",              // empty parameter
      "F(x as Integer) as",            // no result type
      "F(x as Integer) Integer",       // no 'as' before the result
      "F(x as Integer) as Integer x",  // trailing text
      "F(x as 9lives)",                // not a type name
      "F x as Integer",                // parameters need parentheses
  };
  for (const char* text : refused) {
    std::string error;
    EXPECT_FALSE(ParseDeclaration(text, &error)) << "accepted \"" << text << "\"";
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace xolmhost
