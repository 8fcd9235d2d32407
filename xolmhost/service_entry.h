// How every host service entry runs. Each entry is a plain cdecl function that a plug-in calls
// from noexcept code, so none lets an exception escape: an entry that fails (no host alive, no
// memory, a host hook that throws) records the fault and gives its neutral result, as a
// withheld or failing service would.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

#include "xolmhost/host.h"

namespace xolmhost {

// Runs one service call on the active host: counted for failNth and the log, then `body`.
// `neutral` is the result when there is no host, when failNth says so, or when it throws.
template <typename R, typename Body>
R Serve(const char* name, R neutral, Body body) noexcept {
  Host* host = Host::Active();
  if (!host) {
    std::fprintf(stderr, "xolmhost: %s called with no host alive\n", name);
    return neutral;
  }
  try {
    if (host->serviceCall(name)) return neutral;
    return body(*host);
  } catch (const std::exception& e) {
    host->serviceFault(name, e.what());
  } catch (...) {
    host->serviceFault(name, "unknown exception");
  }
  return neutral;
}

// The same for services without a result.
template <typename Body>
void ServeVoid(const char* name, Body body) noexcept {
  Serve(name, 0, [&](Host& host) {
    body(host);
    return 0;
  });
}

}  // namespace xolmhost
