// A plug-in that breaks the reference discipline on purpose, for the script runner's tests:
// `xolmhost run` must report what the host finds at the end and exit with status 2.
#include "host/plugin_main.h"
#include "host/services.h"

namespace {

using xolm::StringRef;

// Releases the borrowed argument, so the caller's own release is one too many.
void ReleaseArgument(StringRef s) noexcept { xolm::host::XOLMUnlockString(s); }

// Locks the argument once more than it ever releases.
void KeepForever(StringRef s) noexcept { xolm::host::XOLMLockString(s); }

xolm::MethodRecord releaseRecord{xolm::Fn(&ReleaseArgument), nullptr, "ReleaseArgument(s as String)"};
xolm::MethodRecord keepRecord{xolm::Fn(&KeepForever), nullptr, "KeepForever(s as String)"};

}  // namespace

void xolm::RegisterDeliverable() {
  host::PluginRegisterMethod(&releaseRecord);
  host::PluginRegisterMethod(&keepRecord);
}
