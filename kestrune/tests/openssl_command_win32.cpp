// The openssl command for the Windows build under Wine: the machine's own tool, run through its
// shell on files this process writes and reads.
#include "kestrune/tests/openssl_command.h"

#include <filesystem>
#include <fstream>

#include "kestrune/tests/hex.h"
#include "test_support/scratch_directory.h"
#include "test_support/platform.h"

namespace kestrune::testing {
namespace fs = std::filesystem;
using xolm::testing::ReadWholeFile;

std::optional<std::string> OpenSslBlowfishEcb(const std::string& key, const std::string& data,
                                              bool decrypt, std::string& error) {
  const xolm::testing::ScratchDirectory scratchDirectory("kestrune-openssl");
  if (scratchDirectory.path().empty()) {
    error = "no scratch directory";
    return std::nullopt;
  }
  const fs::path scratch = scratchDirectory.path();
  const fs::path in = scratch / "in", out = scratch / "out", messages = scratch / "messages";
  std::ofstream(in, std::ios::binary) << data;
  using xolm::testing::ShellQuoted;
  const auto result = xolm::testing::RunCommand(
      std::string("openssl enc ") + (decrypt ? "-d" : "-e") +
      " -bf-ecb -nopad -provider legacy -provider default -K " + ToHex(key) + " -in " +
      ShellQuoted(in.string()) + " -out " + ShellQuoted(out.string()) + " 2>" + ShellQuoted(messages.string()));
  std::optional<std::string> encrypted;
  if (result.status == 0) encrypted = ReadWholeFile(out.string());
  else error = "openssl enc failed: " + ReadWholeFile(messages.string());
  return encrypted;
}

}  // namespace kestrune::testing
