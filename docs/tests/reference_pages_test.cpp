// The reference pages in docs/ stay complete: every name a plug-in registers (classes,
// extensions, properties, methods, globals) appears in its plug-in's page.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "xolmhost/registration_listing.h"
#include "xolmhost/testing.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The registered names from a listing such as `xolmhost inspect` prints: the word after
// "class", "extension", "property", "method" or "global", up to a blank, '(' or ':'.
std::set<std::string> RegisteredNames(const std::string& listing) {
  std::set<std::string> names;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    if (kind != "class" && kind != "extension" && kind != "property" && kind != "method" &&
        kind != "global")
      continue;
    names.insert(name.substr(0, name.find_first_of("(:")));
  }
  return names;
}

// A name counts as documented when it stands in the page as a word of its own.
bool Mentions(const std::string& page, const std::string& name) {
  auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = page.find(name); at != std::string::npos; at = page.find(name, at + 1)) {
    const bool startsWord = at == 0 || !isWordByte(page[at - 1]);
    const size_t end = at + name.size();
    if (startsWord && (end == page.size() || !isWordByte(page[end]))) return true;
  }
  return false;
}

class ReferencePages : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferencePages, NameEveryRegisteredName) {
  const std::string plugin = GetParam();
  const std::string page = ReadFile(std::string(XOLM_SOURCE_DIR) + "/docs/" + plugin + ".md");
  ASSERT_FALSE(page.empty()) << "docs/" << plugin << ".md is missing";
  std::ostringstream listing;
  {
    xolmhost::Host host;
    xolmhost::PrintRegistrations(host.load(xolmhost::testing::PluginFile(plugin)), host, listing);
  }
  const std::set<std::string> names = RegisteredNames(listing.str());
  ASSERT_FALSE(names.empty()) << listing.str();
  for (const std::string& name : names) {
    EXPECT_TRUE(Mentions(page, name)) << name << " is registered by " << plugin
                                      << " but not described in docs/" << plugin << ".md";
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, ReferencePages,
                         ::testing::Values("charset", "kinetar", "pipewick", "kestrune", "ombrel"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
