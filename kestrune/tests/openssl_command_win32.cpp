// The openssl command for the Windows build under Wine: the machine's own tool, run through its
// shell on files this process writes and reads.
#include "kestrune/tests/openssl_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kestrune/tests/hex.h"
#include "testing/platform.h"

namespace kestrune::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<std::string> OpenSslBlowfishEcb(const std::string& key, const std::string& data,
                                              bool decrypt, std::string& error) {
  const fs::path scratch = xolm::testing::NewScratchDirectory("kestrune-openssl");
  if (scratch.empty()) {
    error = "no scratch directory";
    return std::nullopt;
  }
  const fs::path in = scratch / "in", out = scratch / "out", messages = scratch / "messages";
  std::ofstream(in, std::ios::binary) << data;
  using xolm::testing::ShellQuoted;
  const auto result = xolm::testing::RunCommand(
      std::string("openssl enc ") + (decrypt ? "-d" : "-e") +
      " -bf-ecb -nopad -provider legacy -provider default -K " + ToHex(key) + " -in " +
      ShellQuoted(in.string()) + " -out " + ShellQuoted(out.string()) + " 2>" + ShellQuoted(messages.string()));
  std::optional<std::string> encrypted;
  if (result.status == 0) encrypted = ReadFile(out);
  else error = "openssl enc failed: " + ReadFile(messages);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return encrypted;
}

}  // namespace kestrune::testing
