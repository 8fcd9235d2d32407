// A charset host for FastString tests, with the few helpers every FastString test needs.
#pragma once

#include <string>
#include <string_view>

#include "xolmhost/testing.h"

namespace charset_testing {

using xolmhost::Nil;
using xolmhost::Object;
using xolmhost::String;
using xolmhost::Value;

class FastStringTest : public xolmhost::testing::HostTest {
 protected:
  void SetUp() override { host.load(xolmhost::testing::PluginFile("charset")); }

  // A new FastString (class constructor only) holding `content`.
  Object Make(std::string_view content = {}) {
    Object fs = host.newObject("FastString");
    if (!content.empty()) host.invoke(fs, "AppendString", {Value(content)});
    return fs;
  }
  std::string Content(const Object& fs) { return host.invoke(fs, "GetString").bytes(); }
  int32_t Length(const Object& fs) { return host.get(fs, "Length").i(); }
  int32_t Size(const Object& fs) { return host.get(fs, "Size").i(); }
  int32_t Increment(const Object& fs) { return host.get(fs, "Increment").i(); }
  // The whole buffer (content and spare room), through the live Result block.
  std::string Buffer(const Object& fs) {
    const Value result = host.get(fs, "Result");
    return result.isNil() ? std::string() : result.obj().blockBytes();
  }
};

}  // namespace charset_testing
