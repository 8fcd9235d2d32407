#include "pipewick/shell.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/references.h"
#include "pipewick/runner.h"

namespace pipewick {
namespace {

using xolm::ObjectRef;
using xolm::StringRef;

// Instance data; the host reads and writes all three fields itself.
struct ShellData {
  int32_t errorCode;  // status of the last Execute, a RunStatus value
  int32_t timeOut;    // longest wait in milliseconds, taken as unsigned (-1: no limit)
  StringRef result;   // output or message of the last Execute; owned by the object
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ShellData) == 12);
static_assert(offsetof(ShellData, errorCode) == 0 && offsetof(ShellData, timeOut) == 4 &&
              offsetof(ShellData, result) == 8);
#endif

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

constexpr int32_t kReadOnlyField = 2;

const xolm::PropertyRecord kProperties[] = {
    {.name = "ErrorCode", .type = "Integer", .flags = kReadOnlyField, .getter = xolm::kFieldAccess,
     .setter = nullptr, .param = offsetof(ShellData, errorCode)},
    {.name = "TimeOut", .type = "Integer", .flags = 0, .getter = xolm::kFieldAccess,
     .setter = xolm::kFieldAccess, .param = offsetof(ShellData, timeOut)},
    {.name = "Result", .type = "String", .flags = kReadOnlyField, .getter = xolm::kFieldAccess,
     .setter = nullptr, .param = offsetof(ShellData, result)},
};

const xolm::MethodRecord kMethods[] = {
    {xolm::Fn(&Execute), nullptr, "Execute(command as String)"},
};

}  // namespace

xolm::ClassRecord kShellClass = {
    .name = "Shell",
    .dataSize = sizeof(ShellData),
    .constructor = xolm::Fn(&Construct),
    .destructor = xolm::Fn(&Destruct),
    .properties = kProperties,
    .propertyCount = xolm::CountOf(kProperties),
    .methods = kMethods,
    .methodCount = xolm::CountOf(kMethods),
};

}  // namespace pipewick
