// Pipewick's whole surface: the Shell class (12 bytes of instance data, the host's own field
// properties ErrorCode, TimeOut and Result, one method), registered with one call.
#include "host/plugin_main.h"
#include "pipewick/shell.h"

namespace pipewick {
namespace {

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

void xolm::RegisterDeliverable() { host::PluginRegisterClass(&pipewick::kShellClass); }
