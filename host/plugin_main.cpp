#include "plugin_main.h"

// Called once by the host after loading: store the resolver, declare interface version 5,
// register this deliverable's records.
extern "C" void XOLMPluginMain(xolm::Resolver resolver) {
  xolm::StoredResolver() = resolver;
  xolm::host::RegisterPluginVersion(5);
  xolm::RegisterDeliverable();
}
