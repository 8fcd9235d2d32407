#include "kestrune/tests/openssl_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "kestrune/tests/hex.h"
#include "test_support/scratch_directory.h"
#include "test_support/platform.h"

extern char** environ;

namespace kestrune::testing {

std::optional<std::string> OpenSslBlowfishEcb(const std::string& key, const std::string& data,
                                              bool decrypt, std::string& error) {
  xolm::testing::ScratchDirectory scratch("kestrune-openssl");
  if (scratch.path().empty()) {
    error = "no scratch directory";
    return std::nullopt;
  }
  const std::string in = scratch / "in";
  const std::string out = scratch / "out";
  const std::string messages = scratch / "messages";
  std::ofstream(in, std::ios::binary) << data;

  std::vector<std::string> args = {"openssl", "enc", decrypt ? "-d" : "-e", "-bf-ecb", "-nopad",
                                   "-provider", "legacy", "-provider", "default",
                                   "-K", ToHex(key), "-in", in, "-out", out};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = "cannot start the openssl command";
    return std::nullopt;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "openssl enc failed: " + xolm::testing::ReadWholeFile(messages);
    return std::nullopt;
  }
  return xolm::testing::ReadWholeFile(out);
}

}  // namespace kestrune::testing
