#include "pipewick/shell.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/references.h"
#include "host/services.h"
#include "pipewick/runner.h"

namespace pipewick {
namespace {

constexpr int32_t kDefaultTimeOut = 2000;

constexpr char kNoShellMessage[] = "No shell available";
constexpr char kTimedOutMessage[] = "Shell timed out";
constexpr char kUnreadableMessage[] = "Error: opening temp file";

ShellData& DataOf(ObjectRef self) { return xolm::DataOf<ShellData>(self, kShellClass); }

template <size_t N>
StringRef Message(const char (&text)[N]) {
  return xolm::host::XOLMBuildString(text, static_cast<int32_t>(N - 1));
}

// A new host string for what the run left: the output, or the message of its status.
StringRef ResultOf(RunStatus status, const std::string& output) {
  switch (status) {
    case RunStatus::kFinished:
      return xolm::host::XOLMBuildString(output.data(), static_cast<int32_t>(output.size()));
    case RunStatus::kNoShell:
      return Message(kNoShellMessage);
    case RunStatus::kTimedOut:
      return Message(kTimedOutMessage);
    case RunStatus::kOutputUnreadable:
      return Message(kUnreadableMessage);
  }
  return nullptr;
}

}  // namespace

void Construct(ObjectRef self) noexcept { DataOf(self).timeOut = kDefaultTimeOut; }

void Destruct(ObjectRef self) noexcept { xolm::Drop(DataOf(self).result); }

void Execute(ObjectRef self, StringRef command) noexcept {
  ShellData& data = DataOf(self);
  xolm::Drop(data.result);
  const char* text = xolm::host::StringGetCString(command);
  // Without the command's text there is nothing to run; nil and empty run as empty commands.
  if (text == nullptr && xolm::LengthOf(command) == 0) text = "";
  std::string output;
  const RunStatus status = text ? RunShellCommand(text, static_cast<uint32_t>(data.timeOut), output)
                                : RunStatus::kNoShell;
  data.errorCode = static_cast<int32_t>(status);
  data.result = ResultOf(status, output);
}

}  // namespace pipewick
