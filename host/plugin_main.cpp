#include "plugin_main.h"

// Called once by the host after loading: store the resolver, declare interface version 5,
// register this deliverable's records. Nothing thrown below may reach the host.
extern "C" void XOLMPluginMain(xolm::Resolver resolver) noexcept {
  xolm::StoredResolver() = resolver;
  xolm::host::RegisterPluginVersion(5);
  try {
    xolm::RegisterDeliverable();
  } catch (...) {
    // A registration that failed part way leaves the rest of the records unregistered.
  }
}
